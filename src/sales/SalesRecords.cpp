/*
 * Writes a finished sale as one bill across five tables (header in Jzzd, payments in Fkmx, item
 * lines in lbxf, one refraction row in YGDGL, one binocular row in Emp_Tv), and voids a bill by
 * adding a reversal bill with negated amounts. Money is computed in whole fen: unit prices are
 * first rounded to hundredths, rates and quantities are scaled to fixed decimals, multiplied as
 * 128-bit integers and divided once with half-away-from-zero rounding. The refraction and
 * binocular tables give both the columns of the generated insert statements and the cell labels.
 * post prepares customer, time, amounts and payment rows before any write, then writes the
 * numbered header and, once its number stands, every other row under that number.
 */
#include "sales/SalesRecords.h"

#include "core/Clock.h"
#include "data/Numbering.h"
#include "data/Pdm.h"
#include "util/DisplayFormat.h"
#include "util/Pinyin.h"

#include <optional>
#include <QStringList>
#include <cmath>

namespace SalesRecords {

namespace {

// Text for a text column: never NULL (a null QString binds as NULL, and the sales
// queries' LIKE filters then lose the row).
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// The mnemonic stored beside every name written here (zdxmjp, Fkxmjp, khjp, YG_khjp, and jp for
// item names); text() turns a null result into an empty string.
QString initials(const QString &trimmedName) { return text(PinyinCode(trimmedName, 2, 255)); }

// A number as plain text: 500, 12.5.
QString plain(double v) { return QString::number(v, 'g', 15); }

// v as an integer count of 10^-decimals units (v has at most 15 significant digits).
__int128 scaled(double v, int decimals) { return __int128(std::llround(v * std::pow(10.0, decimals))); }

// n / 10^shift, rounded half away from zero, as fen.
double fenOf(__int128 n, int shift) { return double(static_cast<long long>(DivideRounded(n, shift))) / 100.0; }

// Rates and quantities are exact to these decimals.
constexpr int kRateDecimals = 6;
// Quantities scale by 10^4, so 1.25 becomes 12500 units; finer decimals are rounded away by
// llround before any multiplication.
constexpr int kQuantityDecimals = 4;

// The 44 refraction cells, 11 per row: the third value runs 0 to 3 and picks the row label, the
// fourth runs 0 to 10 and picks the column label. The first value is the YGDGL column that post
// fills from bill.refraction and that refractionInsert lists.
const std::array<RefractionCell, 44> kRefraction = {{
    {"YG_RQJ", "RzComboBox1", 0, 0},      {"YG_RZJ", "RzComboBox3", 0, 1},     {"YG_RGZ", "RzComboBox5", 0, 2},
    {"YG_TJ", "RzMemo1", 0, 3},           {"YG_RLJ", "RzEdit4", 0, 4},         {"YG_RJD", "RzEdit1", 0, 5},
    {"YG_RJZ", "RzComboBox7", 0, 6},      {"YG_RLY", "RzComboBox9", 0, 7},     {"YG_RAdd", "RzEdit6", 0, 8},
    {"YG_JY_RTJ", "RzEdit33", 0, 9},      {"YG_JY_RJH", "RzEdit37", 0, 10},

    {"YG_LQJ", "RzComboBox2", 1, 0},      {"YG_LZJ", "RzComboBox4", 1, 1},     {"YG_LGZ", "RzComboBox6", 1, 2},
    {"YG_LTJ", "RzEdit10", 1, 3},         {"YG_LLJ", "RzEdit5", 1, 4},         {"YG_LJD", "RzEdit3", 1, 5},
    {"YG_LJZ", "RzComboBox8", 1, 6},      {"YG_LLY", "RzComboBox10", 1, 7},    {"YG_LAdd", "RzEdit7", 1, 8},
    {"YG_JY_LTJ", "RzEdit34", 1, 9},      {"YG_JY_LJH", "RzEdit38", 1, 10},

    {"YG_YY_RQJ", "RzComboBox15", 2, 0},  {"YG_YY_RZJ", "RzComboBox18", 2, 1}, {"YG_YY_RGZ", "RzComboBox19", 2, 2},
    {"YG_YY_TJ", "RzMemo3", 2, 3},        {"YG_YY_RLJ", "RzEdit27", 2, 4},     {"YG_YY_RJD", "RzEdit30", 2, 5},
    {"YG_YY_RJZ", "RzComboBox21", 2, 6},  {"YG_YY_RLY", "RzComboBox24", 2, 7}, {"YG_YY_RAdd", "RzEdit31", 2, 8},
    {"YG_YY_RTJ", "RzEdit35", 2, 9},      {"YG_YY_RJH", "RzEdit39", 2, 10},

    {"YG_YY_LQJ", "RzComboBox16", 3, 0},  {"YG_YY_LZJ", "RzComboBox17", 3, 1}, {"YG_YY_LGZ", "RzComboBox20", 3, 2},
    {"YG_YY_LT", "RzEdit11", 3, 3},       {"YG_YY_LLJ", "RzEdit28", 3, 4},     {"YG_YY_LJD", "RzEdit29", 3, 5},
    {"YG_YY_LJZ", "RzComboBox22", 3, 6},  {"YG_YY_LLY", "RzComboBox23", 3, 7}, {"YG_YY_LAdd", "RzEdit32", 3, 8},
    {"YG_YY_LTJ", "RzEdit36", 3, 9},      {"YG_YY_LJH", "RzEdit40", 3, 10},
}};

// Indexed by a cell's row value; RefractionRowLabel reads it only for an index inside the array.
const char *const kRowLabels[RefractionRows] = {"近用R", "近用L", "远用R", "远用L"};
// Indexed by a cell's column value, in the same order as the cells within each row of kRefraction.
const char *const kColumnLabels[RefractionColumns] = {"球    镜", "柱    镜", "光    轴", "瞳    距", "棱    镜", "基    底",
                                                      "矫正视力", "裸眼视力", "ADD",      "瞳高",     "基弧"};

// Group captions shared by many entries of kBinocular; the three macros are undefined right after
// the table so they reach no other code.
#define BV "双眼视功能检查"
#define TJ "调节功能"
#define FZ "辐辏功能"
// The binocular fields written to Emp_Tv. The last value marks the three check-box fields, which
// post binds as 1 or 0; all others are bound as text.
const std::array<BinocularField, 46> kBinocular = {{
    {"Tv_yg_wd", "RzEdit73", BV, "远 Worth4-dot", false},
    {"Tv_yg_lts", "RzEdit75", BV, "远 立体视", false},
    {"Tv_jjg_wd", "RzEdit74", BV, "近 Worth4-dot", false},
    {"Tv_jg_lts", "RzEdit76", BV, "近 立体视", false},
    {"Tv_sp_xs1", "RzEdit77", BV, "隐斜视 水平1", false},
    {"Tv_sp_xs2", "RzEdit79", BV, "隐斜视 水平2", false},
    {"Tv_cz_xs1", "RzEdit78", BV, "隐斜视 垂直1", false},
    {"Tv_cz_xs2", "RzEdit80", BV, "隐斜视 垂直2", false},
    {"Tv_td_ac", "RzEdit81", BV, "AC/A 梯度法", false},
    {"Tv_Js_ac", "RzEdit82", BV, "AC/A 计算法", false},
    {"Tv_Js_jg", "RzEdit83", BV, "检查结果", false},
    {"Tv_tj_bcc", "RzEdit84", TJ, "近点双眼交叉轴径(BCC)", false},
    {"Tv_tj_mem", "RzEdit85", TJ, "单眼估计检影法(MEM)", false},
    {"Tv_tj_tjod", "RzEdit86", TJ, "调节幅度 OD", false},
    {"Tv_tj_tjos", "RzEdit87", TJ, "调节幅度 OS", false},
    {"Tv_tj_up", "RzCheckBox4", TJ, "方法 Push up", true},
    {"Tv_tj_aw", "RzCheckBox5", TJ, "方法 Push away", true},
    {"Tv_tj_lens", "RzCheckBox6", TJ, "方法 Minus lens", true},
    {"Tv_tj_fx", "RzEdit88", TJ, "负相对调节(NRA)", false},
    {"Tv_tj_zx", "RzEdit89", TJ, "正相对调节(PRA)", false},
    {"Tv_tj_bzod", "RzEdit90", TJ, "调节灵敏度 标准Facility OD", false},
    {"Tv_tj_bzos", "RzEdit91", TJ, "调节灵敏度 标准Facility OS", false},
    {"Tv_tj_bzou", "RzEdit92", TJ, "调节灵敏度 标准Facility OU", false},
    {"Tv_tj_jsod", "RzEdit93", TJ, "调节灵敏度 接受Facility OD", false},
    {"Tv_tj_jsos", "RzEdit94", TJ, "调节灵敏度 接受Facility OS", false},
    {"Tv_tj_jsou", "RzEdit95", TJ, "调节灵敏度 接受Facility OU", false},
    {"Tv_tj_jsyz", "RzMemo4", TJ, "调节灵敏度 有无抑制", false},
    {"Tv_fz_pl", "RzEdit96", FZ, "辐辏近点(NPC) 破裂点", false},
    {"Tv_fz_hf", "RzEdit97", FZ, "辐辏近点(NPC) 恢复点", false},
    {"Tv_fz_fxysp", "RzEdit98", FZ, "负相对性调节(NRV) 远 水平", false},
    {"Tv_fz_fxycz", "RzEdit99", FZ, "负相对性调节(NRV) 远 垂直", false},
    {"Tv_fz_fxjsp", "RzEdit100", FZ, "负相对性调节(NRV) 近 水平", false},
    {"Tv_fz_fxjcz", "RzEdit101", FZ, "负相对性调节(NRV) 近 垂直", false},
    {"Tv_fz_zxysp", "RzEdit102", FZ, "正相对性调节(PRV) 远 水平", false},
    {"Tv_fz_zxycz", "RzEdit103", FZ, "正相对性调节(PRV) 远 垂直", false},
    {"Tv_fz_zxjsp", "RzEdit104", FZ, "正相对性调节(PRV) 近 水平", false},
    {"Tv_fz_zxjcz", "RzEdit105", FZ, "正相对性调节(PRV) 近 垂直", false},
    {"Tv_fz_bdx", "RzEdit106", FZ, "不等像检查", false},
    {"Tv_fz_zdy", "RzEdit107", FZ, "主导眼", false},
    {"Tv_fz_bzod", "RzEdit108", FZ, "集合灵敏度 标准Facility OD", false},
    {"Tv_fz_bzos", "RzEdit109", FZ, "集合灵敏度 标准Facility OS", false},
    {"Tv_fz_bzou", "RzEdit110", FZ, "集合灵敏度 标准Facility OU", false},
    {"Tv_fz_jsod", "RzEdit111", FZ, "集合灵敏度 接受Facility OD", false},
    {"Tv_fz_jsos", "RzEdit112", FZ, "集合灵敏度 接受Facility OS", false},
    {"Tv_fz_jsou", "RzEdit113", FZ, "集合灵敏度 接受Facility OU", false},
    {"Tv_fz_ywyz", "RzMemo5", FZ, "集合灵敏度 有无抑制", false},
}};
#undef BV
#undef TJ
#undef FZ

// "Insert into T(a,b,…) values(:a,:b,…)" for the fixed columns followed by the table's ones.
template <typename Cells>
QString insertStatement(const char *table, const QStringList &fixed, const Cells &cells)
{
    // The fixed columns come first, then each cell's column in table order; parameter names equal
    // column names, so post's hashes keyed by column bind directly.
    QStringList cols = fixed;
    for (const auto &c : cells)
        cols << QString::fromLatin1(c.column);
    QStringList params;
    for (const QString &c : cols)
        params << QLatin1Char(':') + c;
    // For example, table "Emp_Tv" with fixed {"Tv_emid","Tv_Dh"} gives "Insert into
    // Emp_Tv(Tv_emid,Tv_Dh,Tv_yg_wd,…) values(:Tv_emid,:Tv_Dh,:Tv_yg_wd,…)".
    return QStringLiteral("Insert into %1(%2) values(%3)")
        .arg(QLatin1String(table), cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

const QString &refractionInsert()
{
    // Built on first use and kept for the program's life; the ten fixed columns are the ones post
    // puts into its yg hash before adding the 44 cells.
    static const QString sql = insertStatement(
        "YGDGL",
        {"YG_zdh", "YG_khid", "YG_khxm", "YG_khjp", "YG_YGs", "YG_DGy", "YG_sj", "YG_czy", "YGDBZ", "YG_syd"},
        kRefraction);
    return sql;
}

const QString &binocularInsert()
{
    // Two fixed columns, the customer number and the bill number, then the 46 fields of
    // kBinocular.
    static const QString sql = insertStatement("Emp_Tv", {"Tv_emid", "Tv_Dh"}, kBinocular);
    return sql;
}

// The column list and the parameter list run in the same order; writeHeader binds every one of the
// 24 parameters.
const QString kHeaderInsert = QStringLiteral(
    "Insert into Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,jzsj,Users,ZKms,jbsj,jbbc,"
    "Blh,rjsj,zdcwmc,zdsyd,zdsb,zdtrade,jzbz) values(:Zdh,:zdkhbh,:zdkhxm,:zdxmjp,:Cfdh,:xfje,:yhje,:zsje,:mlje,"
    ":ysje,:ssje,:zlje,:jzsj,:Users,:ZKms,:jbsj,:jbbc,:Blh,:rjsj,:zdcwmc,:zdsyd,:zdsb,:zdtrade,:jzbz)");

// Written once per entry of post's payment list, all under the bill's number.
const QString kPaymentInsert = QStringLiteral(
    "Insert into Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,jbsj,jbbc,gzCode,gzxm) "
    "values(:fkZdh,:fkcode,:fkmc,:fkje,:Fkkhbh,:Fkkhxm,:Fkxmjp,:Created,:Users,:syd,:symxbm,:jbsj,:jbbc,:gzCode,:gzxm)");

// Item name, category, type, unit, cost and model (xfgg) come from the item and its
// category; one row per line (a category code held twice in xmlb still gives one row).
const QString kLineInsert = QStringLiteral(
    "Insert into lbxf(JZdh,xmbm,xmmc,jp,lbbm,lbmc,xmsx,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,ysgh,Hsgh,khbh,khxm,jbbc,"
    "jzsj,khjp,Kcid,xfbz,xmcb,xmck,xfgg,LbZD1,LbZD2,LbZD3,LbZD4,LbZD5,LbZD6,LbSyd) "
    "select :JZdh,Xmbm,Nz(xmmc,''),:jp,Nz(xmlb,''),"
    "Nz((select top 1 kindname from xmlb where kinid=xfxm.xmlb),''),Nz(xmfl,''),:xsdj,:dzbl,:dqdj,Nz(Xmdw,''),"
    ":xssl,:xfje,:Users,:ysgh,:Hsgh,:khbh,:khxm,:jbbc,:jzsj,:khjp,:Kcid,:xfbz,Nz(xmcbj,0),:xmck,Nz(xmgg,''),"
    ":LbZD1,:LbZD2,:LbZD3,:LbZD4,:LbZD5,:LbZD6,:LbSyd from xfxm "
    "where Xmbm=:xmbm and exists (select kinid from xmlb where kinid=xfxm.xmlb)");

// One sale line with its amounts already in fen; line points into bill.lines and stays valid only
// while that bill does, which holds inside post.
struct PreparedLine {
    const SaleLine *line;
    // price is the unit price rounded to hundredths, discounted the unit price after the rate,
    // amount the line total taken from the exact product rather than from discounted × quantity.
    double price, discounted, amount;
};

} // namespace

// ---- Numbers ---------------------------------------------------------------------------

QString BillNumberPrefix(TFdm *dm)
{
    // Shop code (from LoadSaleParameters) trimmed, then today's date as six digits year, month,
    // day from Clock; sale bills, points bills and reversals all draw under this prefix.
    return dm->Session.shopCode.trimmed() + Clock::now().date().toString(QStringLiteral("yyMMdd"));
}

QString NextBillNumber(TFdm *dm)
{
    // Draws the next serial of Jzzd.Zdh under the day's prefix; post itself numbers through
    // InsertWithNextSerial with the same arguments.
    return NextSerial(dm, QStringLiteral("Zdh"), QStringLiteral("Jzzd"), QStringLiteral("0000"), BillNumberPrefix(dm));
}

QString NextPointsBillNumber(TFdm *dm)
{
    // Same prefix as sale bills, but counted among jfmx.jfzdh, so points bills keep their own
    // serials.
    return NextSerial(dm, QStringLiteral("jfzdh"), QStringLiteral("jfmx"), QStringLiteral("0000"),
                      BillNumberPrefix(dm));
}

// ---- Examination records ---------------------------------------------------------------

const std::array<RefractionCell, 44> &RefractionCells() { return kRefraction; }

QString RefractionRowLabel(int row)
{
    // A row outside the table gives a null QString rather than failing.
    return row >= 0 && row < RefractionRows ? QString::fromUtf8(kRowLabels[row]) : QString();
}

QString RefractionColumnLabel(int col)
{
    return col >= 0 && col < RefractionColumns ? QString::fromUtf8(kColumnLabels[col]) : QString();
}

const std::array<BinocularField, 46> &BinocularFields() { return kBinocular; }

// ---- Amounts ---------------------------------------------------------------------------

__int128 DivideRounded(__int128 n, int shift)
{
    // div becomes 10^shift; shift 0 leaves 1, so n comes back unchanged.
    __int128 div = 1;
    for (int i = 0; i < shift; ++i)
        div *= 10;
    // Rounding works on the magnitude so halves go away from zero on both sides: n = -125, shift 1
    // gives (125 + 5) / 10 = 13, returned as -13.
    const bool minus = n < 0;
    if (minus)
        n = -n;
    const __int128 q = (n + div / 2) / div;
    return minus ? -q : q;
}

// Rounds to hundredths. A value already nearest to its hundredths, such as 12.5, returns as it is;
// 0.1 + 0.2 (0.30000000000000004) fails the test and is formatted with "0.00" and read back.
double Amount(double value)
{
    // A value that already is the double nearest to some hundredths formats as exactly
    // those hundredths and reads back as itself.
    if (value != 0 && std::round(value * 100) / 100 == value)
        return value;
    return DisplayFormat::number(QStringLiteral("0.00"), value).toDouble();
}

double DiscountedPrice(double unitPrice, double rate)
{
    // Unit price 12.5 at rate 0.85: 1250 × 850000 = 1062500000, divided by 10^6 with rounding
    // gives 1063, so 10.63.
    return fenOf(scaled(Amount(unitPrice), 2) * scaled(rate, kRateDecimals), kRateDecimals);
}

double LineAmount(double quantity, double unitPrice, double rate)
{
    // Quantity 3, price 12.5, rate 0.85: 30000 × 1250 × 850000 = 31875000000000, divided by 10^10
    // gives 3187.5, rounded to 3188, so 31.88, which is one fen less than 3 × 10.63.
    return fenOf(scaled(quantity, kQuantityDecimals) * scaled(Amount(unitPrice), 2) * scaled(rate, kRateDecimals),
                 kQuantityDecimals + kRateDecimals);
}

// ---- Posting ---------------------------------------------------------------------------

namespace {

// Writes one bill and returns its number, time and remark. fixedNumber, when not empty, is used as
// the bill number as it stands; otherwise a number is drawn. Throws SalesRefusal when a line's
// item or category no longer exists.
PostedBill post(TFdm *dm, const Bill &bill, const QString &fixedNumber)
{
    const AppSession &s = dm->Session;
    // Session values pass through text() so none of them binds as NULL.
    const QString operatorCode = text(s.operatorCode);
    const QString pos = text(s.posCode);
    const QString warehouse = text(s.warehouseCode);

    const QString number0 = bill.customerNo.trimmed();
    // A blank customer number or the walk-in number makes a walk-in sale; its name is then
    // WalkInName, whatever bill.customerName holds.
    const bool walkIn = number0.isEmpty() || number0 == WalkInNumber;
    const QString customerNo = walkIn ? WalkInNumber : number0;
    const QString name = walkIn ? WalkInName : text(bill.customerName.trimmed());
    const QString jp = initials(name);

    // Without a valid bill time the server time is used; all rows of the bill carry this same
    // time.
    QDateTime t = bill.billTime.isValid() ? bill.billTime : dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss"));
    // Milliseconds are dropped, so 10:15:30.750 is written as 10:15:30 in every time column.
    t = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));

    // Points are redeemed only by a member.
    const bool points = !walkIn && (Amount(bill.pointsAmount) != 0 || bill.pointsCount != 0);
    // pointsCount 500 gives the text "扣除500积分" (plain prints no trailing zeros); it goes into the
    // header's jzbz and the points payment row, while bills without points carry "*".
    const QString remark = points ? QStringLiteral("扣除") + plain(bill.pointsCount) + QStringLiteral("积分")
                                  : QStringLiteral("*");

    // Amounts are computed once before any write, from the bill's own rate for every line.
    QList<PreparedLine> lines;
    lines.reserve(bill.lines.size());
    for (const SaleLine &l : bill.lines)
        lines.append({&l, Amount(l.unitPrice), DiscountedPrice(l.unitPrice, bill.rate),
                      LineAmount(l.quantity, l.unitPrice, bill.rate)});

    // The payment rows in their order: method, amount, remark.
    struct Pay {
        QString method;
        double amount;
        QString remark;
    };
    // Payment rows in this order: card (members only), points, each custom method, cash,
    // round-off. A zero amount after rounding to fen adds no row.
    QList<Pay> pays;
    if (!walkIn && Amount(bill.card) != 0)
        pays.append({CardMethod, Amount(bill.card), QStringLiteral("*")});
    if (points)
        pays.append({PointsMethod, Amount(bill.pointsAmount), remark});
    for (const CustomPayment &c : bill.custom)
        if (Amount(c.amount) != 0)
            pays.append({text(c.method.trimmed()), Amount(c.amount), QStringLiteral("*")});
    if (Amount(bill.cash) != 0)
        pays.append({CashMethod, Amount(bill.cash), QStringLiteral("*")});
    if (Amount(bill.roundOff) != 0)
        pays.append({RoundOffMethod, Amount(bill.roundOff), QStringLiteral("*")});

    // The header carries the unique number: it alone is written under the numbering's
    // savepoint (a collision draws again), the rest once the number stands.
    const auto writeHeader = [&](const QString &no) {
        // The three time columns jzsj, jbsj and rjsj all take t; zsje is always 0, and Cfdh and
        // Blh are written empty.
        dm->execute(kHeaderInsert, {{QStringLiteral("Zdh"), no},
                                    {QStringLiteral("zdkhbh"), customerNo},
                                    {QStringLiteral("zdkhxm"), name},
                                    {QStringLiteral("zdxmjp"), jp},
                                    {QStringLiteral("Cfdh"), QStringLiteral("")},
                                    {QStringLiteral("xfje"), Amount(bill.total)},
                                    {QStringLiteral("yhje"), Amount(bill.discount)},
                                    {QStringLiteral("zsje"), 0},
                                    {QStringLiteral("mlje"), Amount(bill.roundOff)},
                                    {QStringLiteral("ysje"), Amount(bill.receivable)},
                                    {QStringLiteral("ssje"), Amount(bill.tendered)},
                                    {QStringLiteral("zlje"), Amount(bill.change)},
                                    {QStringLiteral("jzsj"), t},
                                    {QStringLiteral("Users"), operatorCode},
                                    {QStringLiteral("ZKms"), text(bill.discountScheme)},
                                    {QStringLiteral("jbsj"), t},
                                    {QStringLiteral("jbbc"), QStringLiteral("*")},
                                    {QStringLiteral("Blh"), QStringLiteral("")},
                                    {QStringLiteral("rjsj"), t},
                                    {QStringLiteral("zdcwmc"), text(bill.cashierCaption)},
                                    {QStringLiteral("zdsyd"), pos},
                                    {QStringLiteral("zdsb"), text(bill.scanReference)},
                                    {QStringLiteral("zdtrade"), text(bill.scanTrade)},
                                    {QStringLiteral("jzbz"), remark}});
    };
    // Runs once the header number is final: payments, then item lines, then one refraction row and
    // one binocular row, written even when the bill holds no examination data.
    const auto writeRows = [&](const QString &no) {
        for (const Pay &p : pays)
            dm->execute(kPaymentInsert, {{QStringLiteral("fkZdh"), no},
                                         {QStringLiteral("fkcode"), QStringLiteral("")},
                                         {QStringLiteral("fkmc"), p.method},
                                         {QStringLiteral("fkje"), p.amount},
                                         {QStringLiteral("Fkkhbh"), customerNo},
                                         {QStringLiteral("Fkkhxm"), name},
                                         {QStringLiteral("Fkxmjp"), jp},
                                         {QStringLiteral("Created"), t},
                                         {QStringLiteral("Users"), operatorCode},
                                         {QStringLiteral("syd"), pos},
                                         {QStringLiteral("symxbm"), p.remark},
                                         {QStringLiteral("jbsj"), t},
                                         {QStringLiteral("jbbc"), QStringLiteral("*")},
                                         {QStringLiteral("gzCode"), customerNo},
                                         {QStringLiteral("gzxm"), name}});

        for (const PreparedLine &pl : lines) {
            const SaleLine &l = *pl.line;
            const QString code = l.itemCode.trimmed();
            // The line is an insert-select from xfxm, so n counts the rows it produced: 1 for an
            // item whose category exists, 0 when either is gone.
            const int n = dm->execute(kLineInsert, {{QStringLiteral("JZdh"), no},
                                                    {QStringLiteral("xmbm"), code},
                                                    {QStringLiteral("jp"), initials(l.itemName.trimmed())},
                                                    {QStringLiteral("xsdj"), pl.price},
                                                    {QStringLiteral("dzbl"), bill.rate},
                                                    {QStringLiteral("dqdj"), pl.discounted},
                                                    {QStringLiteral("xssl"), l.quantity},
                                                    {QStringLiteral("xfje"), pl.amount},
                                                    {QStringLiteral("Users"), operatorCode},
                                                    {QStringLiteral("ysgh"), text(bill.fitter)},
                                                    {QStringLiteral("Hsgh"), text(bill.inspector)},
                                                    {QStringLiteral("khbh"), customerNo},
                                                    {QStringLiteral("khxm"), name},
                                                    {QStringLiteral("jbbc"), QStringLiteral("*")},
                                                    {QStringLiteral("jzsj"), t},
                                                    {QStringLiteral("khjp"), jp},
                                                    {QStringLiteral("Kcid"), l.stockId >= 0 ? l.stockId : -1},
                                                    {QStringLiteral("xfbz"), text(bill.remark)},
                                                    {QStringLiteral("xmck"), warehouse},
                                                    {QStringLiteral("LbZD1"), text(l.attributes[0])},
                                                    {QStringLiteral("LbZD2"), text(l.attributes[1])},
                                                    {QStringLiteral("LbZD3"), text(l.attributes[2])},
                                                    {QStringLiteral("LbZD4"), text(l.attributes[3])},
                                                    {QStringLiteral("LbZD5"), text(l.attributes[4])},
                                                    {QStringLiteral("LbZD6"), text(l.attributes[5])},
                                                    {QStringLiteral("LbSyd"), pos}});
            // Throwing leaves the bill incomplete; the savepoint, or the caller's transaction when
            // the bill joined it, takes the rows back.
            if (n != 1)
                throw SalesRefusal(QStringLiteral("商品“%1 %2”的资料或分类已不存在，单据未保存！")
                                       .arg(code, l.itemName.trimmed()));
        }

        // Keys match the parameter names of refractionInsert; cells missing from bill.refraction
        // are written as empty strings, because text() turns the null QString that value() returns
        // into "".
        QHash<QString, QVariant> yg{{QStringLiteral("YG_zdh"), no},
                                    {QStringLiteral("YG_khid"), customerNo},
                                    {QStringLiteral("YG_khxm"), name},
                                    {QStringLiteral("YG_khjp"), jp},
                                    {QStringLiteral("YG_YGs"), text(bill.optometrist)},
                                    {QStringLiteral("YG_DGy"), text(bill.assistant)},
                                    {QStringLiteral("YG_sj"), t},
                                    {QStringLiteral("YG_czy"), operatorCode},
                                    {QStringLiteral("YGDBZ"), text(bill.remark)},
                                    {QStringLiteral("YG_syd"), pos}};
        for (const RefractionCell &c : kRefraction) {
            const QString col = QString::fromLatin1(c.column);
            yg.insert(col, text(bill.refraction.value(col)));
        }
        dm->execute(refractionInsert(), yg);

        QHash<QString, QVariant> tv{{QStringLiteral("Tv_emid"), customerNo}, {QStringLiteral("Tv_Dh"), no}};
        // A field missing from bill.binocular gives an invalid QVariant: a flag field is then
        // written as 0 and a text field as "".
        for (const BinocularField &f : kBinocular) {
            const QString col = QString::fromLatin1(f.column);
            const QVariant v = bill.binocular.value(col);
            if (f.flag)
                tv.insert(col, v.toBool() ? 1 : 0);
            else
                tv.insert(col, text(v.toString()));
        }
        dm->execute(binocularInsert(), tv);
    };

    PostedBill out;
    out.time = t;
    out.remark = remark;
    // Inside a caller's transaction on SQLite the bill joins it: a failure propagates and the
    // caller's transaction takes everything back, and a savepoint of its own would copy every
    // page the bill touches into its journal. A failing first statement (the header, e.g. a
    // number taken) writes nothing, so the caller may still go on. On PostgreSQL any failed
    // statement spoils the transaction, so there the bill keeps its (cheap) savepoint.
    std::optional<DbTransaction> tx;
    // tx stays empty only inside a caller's SQLite transaction; then nothing here commits, and the
    // caller's commit or rollback decides for the whole bill.
    if (dm->transactionDepth() == 0 || dm->isPostgres())
        tx.emplace(dm);
    // A fixed number is written once, with no fresh draw: if it is taken, the header insert fails
    // and post throws.
    if (!fixedNumber.isEmpty()) {
        writeHeader(fixedNumber);
        out.number = fixedNumber;
    } else {
        // InsertWithNextSerial hands each number it draws to writeHeader and returns the number
        // that was written.
        out.number = InsertWithNextSerial(dm, QStringLiteral("Zdh"), QStringLiteral("Jzzd"), QStringLiteral("0000"),
                                          BillNumberPrefix(dm), writeHeader);
    }
    // Only after the header stands, so every payment, line and examination row carries the
    // header's number.
    writeRows(out.number);
    if (tx)
        tx->commit();
    return out;
}

} // namespace

// Draws a fresh number for the bill.
PostedBill PostBill(TFdm *dm, const Bill &bill) { return post(dm, bill, QString()); }

PostedBill PostBillAs(TFdm *dm, const Bill &bill, const QString &number)
{
    // The number is trimmed first; a number that is blank after trimming makes post draw one, as
    // PostBill does.
    return post(dm, bill, number.trimmed());
}

// ---- Voiding ---------------------------------------------------------------------------

QString VoidBill(TFdm *dm, const QString &billNo)
{
    // The trimmed number is used in the update, in the lookup, in the copy queries and in the
    // refusal texts.
    const QString b = billNo.trimmed();
    const QHash<QString, QVariant> billParam{{QStringLiteral("b"), b}};
    // Marking the bill first makes the check and the change one statement: a bill voided
    // already (here or at another workstation) is refused, never voided twice.
    if (dm->execute(QStringLiteral("update Jzzd set zdwt=0 where Zdh=:b and Nz(zdwt,1)<>0"), billParam) == 0) {
        // No row was marked: either no bill has this number or it is voided already; the lookup
        // below tells which refusal to raise.
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        dm->execute(QStringLiteral("select Zdh from Jzzd where Zdh=:b"), billParam, &fields, &rows);
        if (rows.isEmpty())
            throw SalesRefusal(QStringLiteral("单据%1不存在！").arg(b));
        throw SalesRefusal(QStringLiteral("单据%1已经作废，不能再次作废！").arg(b));
    }
    // One server time for the reversal header's jzsj and the payment rows' Created; copied lines
    // keep the original jzsj.
    const QDateTime t = dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss"));

    // The reversal is a bill of its own, numbered like a sale under the day's prefix, and its
    // number is returned.
    return InsertWithNextSerial(
        dm, QStringLiteral("Zdh"), QStringLiteral("Jzzd"), QStringLiteral("0000"), BillNumberPrefix(dm),
        [&](const QString &no) {
            // n is the reversal's number, b the voided bill's; jzbz records which bill this one
            // reverses.
            const QHash<QString, QVariant> p{{QStringLiteral("n"), no},
                                             {QStringLiteral("b"), b},
                                             {QStringLiteral("t"), t},
                                             {QStringLiteral("jzbz"), QStringLiteral("作废单据") + b}};
            // The header copy negates every amount and writes zdwt 0, so a later void of the
            // reversal fails the update's condition and is refused as already voided. zdsb and
            // zdtrade are left empty.
            dm->execute(QStringLiteral(
                            "Insert into Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,jzbz,"
                            "jzsj,Users,ZKms,jbsj,jbbc,Blh,rjsj,zdcwmc,zdsyd,zdsb,zdtrade,zdwt) "
                            "select :n,zdkhbh,zdkhxm,zdxmjp,Cfdh,-xfje,-yhje,-zsje,-mlje,-ysje,-ssje,-zlje,:jzbz,"
                            ":t,Users,ZKms,jbsj,jbbc,Blh,rjsj,zdcwmc,zdsyd,'','',0 from Jzzd where Zdh=:b"),
                        p);
            // Lines are copied with quantity and amount negated: a line of 3 at 31.88 gets a
            // partner of -3 at -31.88. The six attribute columns are written empty.
            dm->execute(QStringLiteral(
                            "Insert into lbxf(JZdh,xmbm,xmmc,jp,lbbm,lbmc,xmsx,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,"
                            "ysgh,Hsgh,khbh,khxm,jbbc,jzsj,khjp,Kcid,xfbz,xmcb,xmck,xfgg,LbZD1,LbZD2,LbZD3,LbZD4,"
                            "LbZD5,LbZD6,LbSyd) "
                            "select :n,xmbm,xmmc,jp,lbbm,lbmc,xmsx,xsdj,dzbl,dqdj,xsdw,-xssl,-xfje,Users,ysgh,Hsgh,"
                            "khbh,khxm,jbbc,jzsj,khjp,Kcid,xfbz,xmcb,xmck,xfgg,'','','','','','',LbSyd "
                            "from lbxf where JZdh=:b"),
                        p);
            // Payments are copied with negated amounts and the reversal's time, so the payments of
            // both bills together sum to zero per method.
            dm->execute(QStringLiteral(
                            "Insert into Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,"
                            "jbsj,jbbc,gzCode,gzxm) "
                            "select :n,fkcode,fkmc,-fkje,Fkkhbh,Fkkhxm,Fkxmjp,:t,Users,syd,symxbm,jbsj,jbbc,gzCode,"
                            "gzxm from Fkmx where fkZdh=:b"),
                        p);
        });
}

} // namespace SalesRecords
