/*
 * Posts a purchase document to the database and provides the number parsing, money formatting and
 * checks that callers use before posting. Amounts are kept as whole units: quantities and prices
 * as ten-thousandths, money as fen, with products rounded half away from zero through 128-bit
 * integers. Prepared wraps one translated Jet statement for repeated runs. StockLines uses four of
 * these to find, grow or create a stock line keyed by item, warehouse, batch, expiry and six
 * attributes. post checks every line first, then writes the header, lines, stock and item prices
 * and costs inside one transaction.
 */
#include "stock/StockPosting.h"

#include "core/Clock.h"
#include "data/DbError.h"
#include "data/JetSql.h"
#include "data/Numbering.h"
#include "data/Pdm.h"
#include "util/Pinyin.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {

// One Jet statement translated and prepared once, run many times with positional values
// (each parameter name appears once in the text, in the order the values are given).
class Prepared {
public:
    Prepared(TFdm *dm, const QString &jet) : m_jet(jet), m_q(dm->database())
    {
        const JetSql::Translation *tr;
        try {
            // The translation is looked up for the data module's engine; a translation error is
            // rethrown as a DbError that carries the Jet text.
            tr = &JetSql::translateCached(jet, dm->engine());
        } catch (const JetSqlError &e) {
            throw DbError(e.message(), jet);
        }
        // The parameter count fixes how many values run must receive.
        m_count = int(tr->params.size());
        // The query is forward-only because rows are only read once, in order.
        m_q.setForwardOnly(true);
        if (!m_q.prepare(tr->sql))
            throw DbError::fromSql(m_q.lastError(), jet, m_q.driver() && m_q.driver()->isOpen());
    }
    QSqlQuery &run(const QVariantList &values)
    {
        Q_ASSERT(values.size() == m_count);
        // Values are bound by position, so their order must follow the order of the parameters in
        // the text.
        for (int i = 0; i < m_count; ++i)
            m_q.bindValue(i, values.at(i));
        if (!m_q.exec())
            throw DbError::fromSql(m_q.lastError(), m_jet);
        return m_q;
    }
    // First column of the first row (invalid when none), the statement finished.
    QVariant scalar(const QVariantList &values)
    {
        QSqlQuery &q = run(values);
        QVariant v;
        if (q.next())
            v = q.value(0);
        // finish releases the result set so the same prepared query can be run again.
        q.finish();
        return v;
    }

private:
    QString m_jet;
    QSqlQuery m_q;
    int m_count = 0;
};

// Text for a column that is never NULL: trimmed, empty rather than null.
QVariant text(const QString &s)
{
    const QString t = s.trimmed();
    // An empty string is stored instead of a null value, so a key written by insert is matched by
    // the same empty value in find.
    return t.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(t);
}

// A decimal text as a whole number of ten-thousandths; false when it is no number.
bool parseScaled(const QString &input, qint64 *out)
{
    // The groups are sign, whole digits and decimals. At least one digit is required; a lone sign
    // or point falls through to the double path and fails there.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString s = input.trimmed();
    const auto m = plain.match(s);
    if (m.hasMatch() && (!m.captured(2).isEmpty() || !m.captured(3).isEmpty())) {
        // More than 14 whole digits is refused, so that whole*10000 stays within qint64.
        if (m.captured(2).size() > 14)
            return false;
        qint64 whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
        QString frac = m.captured(3);
        qint64 f = 0;
        int digits = 0;
        // Exactly four decimals are taken, padded with zeros: "2.5" gives f=5000 and v=25000.
        for (; digits < 4; ++digits)
            f = f * 10 + (digits < frac.size() ? frac.at(digits).digitValue() : 0);
        // A fifth decimal rounds half away from zero.
        if (frac.size() > 4 && frac.at(4).digitValue() >= 5)
            ++f;
        // For "-1.23456", f=2345 is rounded to 2346, v=12346, and the sign then gives -12346. The
        // rounding is applied to the magnitude, which makes it round away from zero.
        qint64 v = whole * 10000 + f;
        *out = m.captured(1) == QLatin1String("-") ? -v : v;
        return true;
    }
    // Text the pattern rejects, such as exponent forms, is read as a double. It is refused beyond
    // 1e14 in size and otherwise rounded to ten-thousandths.
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > 1e14)
        return false;
    *out = std::llround(d * 10000.0);
    return true;
}

qint64 roundDiv(__int128 num, __int128 den)
{
    // The sign is taken out so that half-up rounding of the magnitudes becomes half away from
    // zero: 15/10 gives 2 and -15/10 gives -2.
    const bool negative = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    const __int128 q = (num + den / 2) / den;
    return qint64(negative ? -q : q);
}

// Format of every date-time text written by post.
const char *kTime = "yyyy-MM-dd HH:mm:ss";

} // namespace

// ---- Stock lines -------------------------------------------------------------------

struct StockLines::Statements {
    // find's parameters run bh, CkNum, KcZD1, KcZD2, ph, yxq, then KcZD3 to KcZD6, which is the
    // order StockLines::find passes its values in.
    explicit Statements(TFdm *dm)
        : find(dm, QStringLiteral("select top 1 Kcmxid from kcmx where bh=:bh and CkNum=:ck and KcZD1=:z1 and "
                                  "KcZD2=:z2 and ph=:ph and yxq=:yxq and KcZD3=:z3 and KcZD4=:z4 and KcZD5=:z5 and "
                                  "KcZD6=:z6")),
          add(dm, QStringLiteral("Update kcmx set kc = kc + :kc where Kcmxid=:id")),
          insert(dm, QStringLiteral("Insert into kcmx(bh,kc,dw,yxq,scrq,ph,created,CkNum,Kcbszt,KcZD1,KcZD2,KcZD3,"
                                    "KcZD4,KcZD5,KcZD6) values(:bh,:kc,:dw,:yxq,:scrq,:ph,:ad,:CkNum,:Kcbszt,:KcZD1,"
                                    ":KcZD2,:KcZD3,:KcZD4,:KcZD5,:KcZD6)")),
          stock(dm, QStringLiteral("select sum(kc) as zsl from kcmx where bh=:bh"))
    {
    }
    Prepared find, add, insert, stock;
};

StockLines::StockLines(TFdm *dm) : m_dm(dm), m_st(std::make_unique<Statements>(dm)) {}

StockLines::~StockLines() = default;

qint64 StockLines::find(const StockLineKey &k)
{
    const QVariant id = m_st->find.scalar({text(k.code), text(k.warehouse), text(k.attrs[0]), text(k.attrs[1]),
                                           text(k.batch), text(k.expiry), text(k.attrs[2]), text(k.attrs[3]),
                                           text(k.attrs[4]), text(k.attrs[5])});
    // An empty result or a NULL id gives -1, which add reads as not found.
    return id.isValid() && !id.isNull() ? id.toLongLong() : -1;
}

qint64 StockLines::add(const StockLineKey &k, double quantity, const QString &created)
{
    const qint64 id = find(k);
    // An existing line has its quantity raised. Otherwise a new line is inserted with empty dw and
    // scrq, Kcbszt 0 and the given creation time.
    if (id >= 0) {
        m_st->add.run({quantity, id}).finish();
        return id;
    }
    QSqlQuery &q = m_st->insert.run({text(k.code), quantity, text(QString()), text(k.expiry), text(QString()), text(k.batch),
                                     created, text(k.warehouse), 0, text(k.attrs[0]), text(k.attrs[1]),
                                     text(k.attrs[2]), text(k.attrs[3]), text(k.attrs[4]), text(k.attrs[5])});
    // The new line's id comes from the driver's last insert id.
    const qint64 newId = q.lastInsertId().toLongLong();
    q.finish();
    return newId;
}

double StockLines::itemStock(const QString &code)
{
    // Sums the item over every warehouse. With no rows the sum is null, which gives 0.
    return m_st->stock.scalar({text(code)}).toDouble();
}

// ---- Purchases ---------------------------------------------------------------------

namespace Purchase {

QString expiryText(const QString &cell)
{
    const QString s = cell.trimmed();
    if (s.isEmpty())
        return QStringLiteral("");
    QDate d;
    static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
    if (eight.match(s).hasMatch())
        d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    else
        d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

bool parseNumber(const QString &text, double *value)
{
    qint64 v = 0;
    if (!parseScaled(text, &v))
        return false;
    *value = double(v) / 10000.0;
    return true;
}

qint64 toFen(double amount) { return std::llround(amount * 100.0); }

QString money(qint64 fen)
{
    // The sign is printed apart from the magnitude: -5 fen gives "-0.05" and 12345 gives "123.45".
    const qint64 a = fen < 0 ? -fen : fen;
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

qint64 amountFen(double price, double quantity)
{
    // Both factors become ten-thousandths, so their product is in units of 1e-8 and dividing by
    // 1e6 gives fen. For example, price 12.5 and quantity 3 give 125000*30000/1000000 = 3750 fen.
    // The product is taken in 128 bits.
    const qint64 p = std::llround(price * 10000.0), q = std::llround(quantity * 10000.0);
    return roundDiv(__int128(p) * q, __int128(1000000));
}

QString amountText(const QString &price, const QString &quantity)
{
    qint64 p = 0, q = 0;
    // Any text that is not a number gives "0.00".
    if (!parseScaled(price, &p) || !parseScaled(quantity, &q))
        return QStringLiteral("0.00");
    return money(roundDiv(__int128(p) * q, __int128(1000000)));
}

qint64 averageCost(double stock, qint64 costFen, double quantity, qint64 priceFen)
{
    // Negative stock counts as zero. Stock 10 at 500 fen plus 5 bought at 800 fen gives (5*800 +
    // 10*500)/15 = 600 fen. When stock and quantity add up to 0 or less, the old cost is kept.
    const double weighed = stock > 0 ? stock : 0;
    const double total = quantity + weighed;
    if (total <= 0)
        return costFen;
    return std::llround((quantity * double(priceFen) + weighed * double(costFen)) / total);
}

QString badExpiryRows(const QVector<PurchaseLine> &lines)
{
    QString rows;
    // Rows are listed by the lines' own row numbers, each followed by a comma, for example "3,7,".
    for (const PurchaseLine &l : lines)
        if (expiryText(l.expiry).isNull())
            rows += QString::number(l.row) + QLatin1Char(',');
    return rows;
}

QString unknownCodeRows(TFdm *dm, const QVector<PurchaseLine> &lines)
{
    Prepared known(dm, QStringLiteral("select count(*) from xfxm where Xmbm=:bm"));
    QHash<QString, bool> seen;
    QString rows;
    for (const PurchaseLine &l : lines) {
        const QString code = l.code.trimmed();
        // Each distinct trimmed code is looked up once, and later lines reuse the answer.
        auto it = seen.constFind(code);
        if (it == seen.constEnd())
            it = seen.insert(code, known.scalar({code}).toInt() > 0);
        if (!*it)
            rows += QString::number(l.row) + QLatin1Char(',');
    }
    return rows;
}

QString check(TFdm *dm, const PurchaseDocument &doc)
{
    const QString expiry = badExpiryRows(doc.lines);
    // Bad dates are reported before codes are checked, and only one kind of error is returned at a
    // time.
    if (!expiry.isEmpty())
        return QStringLiteral("第") + expiry + QStringLiteral("行有效期不合法！");
    const QString codes = unknownCodeRows(dm, doc.lines);
    if (!codes.isEmpty())
        return QStringLiteral("第") + codes + QStringLiteral("行编码不存在！");
    return QString();
}

QStringList importTitles()
{
    return {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("材质"), QStringLiteral("规格"),
            QStringLiteral("加膜"), QStringLiteral("颜色"), QStringLiteral("数量"), QStringLiteral("单位"),
            QStringLiteral("屈光"), QStringLiteral("散光"), QStringLiteral("有效期至"), QStringLiteral("进价"),
            QStringLiteral("批号")};
}

bool linesFromSheet(const Workbook::Sheet &sheet, int firstRow, QVector<PurchaseLine> *lines, QString *badExpiry,
                    QString *error)
{
    // Every one of the 13 titles must be a column of the sheet. The first missing title stops the
    // read with an error and leaves lines unchanged.
    const QStringList titles = importTitles();
    QVector<int> col;
    for (const QString &t : titles) {
        const int c = sheet.column(t);
        if (c < 0) {
            if (error)
                *error = QStringLiteral("Execl文件缺少表头 ") + t + QStringLiteral(" ,请到Excel文件增加该表头！");
            return false;
        }
        col.append(c);
    }
    lines->clear();
    if (badExpiry)
        badExpiry->clear();
    for (int i = 0; i < sheet.rows.size(); ++i) {
        // cell(n) reads the column found for title n of importTitles, so the indexes below follow
        // that list.
        auto cell = [&](int title) { return sheet.cell(i, col.at(title)); };
        PurchaseLine l;
        // l.row is the sheet row offset by firstRow; the error texts report these numbers.
        l.row = firstRow + i;
        l.code = cell(0);
        l.name = cell(1);
        l.material = cell(2);
        l.model = cell(3);
        l.coating = cell(4);
        l.colour = cell(5);
        l.quantity = cell(6);
        l.sphere = cell(8);
        l.cylinder = cell(9);
        l.price = cell(11);
        l.batch = cell(12);
        const QString expiry = cell(10);
        static const QRegularExpression dateCell(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( .*)?$"));
        // A dashed date, with or without text after it, is read from its first ten characters, and
        // an eight-digit date is the fallback. A non-empty cell that is neither leaves expiry
        // empty and is listed in badExpiry.
        const QString asDate = dateCell.match(expiry).hasMatch() ? expiryText(expiry.left(10)) : QString();
        static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
        if (!asDate.isNull())
            l.expiry = asDate;
        else if (eight.match(expiry).hasMatch() && !expiryText(expiry).isNull())
            l.expiry = expiryText(expiry);
        else {
            l.expiry = QString();
            if (!expiry.isEmpty() && badExpiry)
                *badExpiry += QString::number(l.row) + QLatin1Char(',');
        }
        // Quality and packaging are fixed values for imported lines.
        l.quality = QStringLiteral("合格");
        l.packaging = QStringLiteral("完好");
        lines->append(l);
    }
    return true;
}

namespace {
// A line that passed every check, with its parsed numbers, its amounts in fen and its normalised
// expiry.
struct Ready {
    const PurchaseLine *line;
    double quantity;
    double price;
    qint64 priceFen;
    qint64 amountFen;
    QString expiry;
};

// The running figures of one item while its lines are posted; read marks that the stored values
// have been loaded.
struct ItemState {
    bool read = false;
    double stock = 0;
    qint64 costFen = 0;
    qint64 priceFen = 0;
    QString mnemonic;
};
} // namespace

PurchaseResult post(TFdm *dm, const PurchaseDocument &doc)
{
    // Every value is read before anything is written.
    QVector<Ready> ready;
    qint64 total = 0;
    for (const PurchaseLine &l : doc.lines) {
        // Lines without a code and lines with quantity 0 are skipped without error. Any other bad
        // number or date throws before anything is written.
        if (l.code.trimmed().isEmpty())
            continue;
        double q = 0, p = 0;
        if (!parseNumber(l.quantity, &q))
            throw PostingError("quantity is not a number");
        if (q == 0)
            continue;
        if (!parseNumber(l.price, &p))
            throw PostingError("price is not a number");
        const QString expiry = expiryText(l.expiry);
        if (expiry.isNull())
            throw PostingError("expiry is not a date");
        Ready r{&l, q, p, toFen(p), amountFen(p, q), expiry};
        total += r.amountFen;
        ready.append(r);
    }
    PurchaseResult result;
    // With nothing to post, an empty result is returned and no document number is taken.
    if (ready.isEmpty())
        return result;

    const QDateTime server = dm->ServerTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    // A valid doc.date sets the document's date, while created, the stock lines' creation time, is
    // always the server time.
    const QDateTime date = doc.date.isValid() ? doc.date : server;
    const QString when = date.toString(QLatin1String(kTime));
    const QString created = server.toString(QLatin1String(kTime));
    // The number prefix takes its date from the local clock, not from the server or the document.
    const QString prefix = QStringLiteral("JH") + Clock::now().date().toString(QStringLiteral("yyMMdd"));

    DbTransaction tx(dm);
    // InsertWithNextSerial hands the callback the number to insert the header with, and its result
    // is the number the lines are filed under. The header's hdys and hdss both hold the total in
    // yuan.
    const QString number = InsertWithNextSerial(dm, QStringLiteral("hddjh"), QStringLiteral("Hd"), QStringLiteral("0000"),
                                                prefix, [&](const QString &code) {
        dm->execute(QStringLiteral("Insert into Hd(hddjh,hdghsgm,hdghsmc,hdys,hdss,hdczy,hdbz,hdsj,hdlx,HdrK,HdcK) "
                                   "values(:hddjh,:hdghsgm,:hdghsmc,:hdys,:hdss,:hdczy,:hdbz,:hdsj,:hdlx,:HdrK,:HdcK)"),
                    {{QStringLiteral("hddjh"), code},
                     {QStringLiteral("hdghsgm"), doc.supplierCode},
                     {QStringLiteral("hdghsmc"), doc.supplierName},
                     {QStringLiteral("hdys"), double(total) / 100.0},
                     {QStringLiteral("hdss"), double(total) / 100.0},
                     {QStringLiteral("hdczy"), doc.operatorCode},
                     {QStringLiteral("hdbz"), doc.remark},
                     {QStringLiteral("hdsj"), when},
                     {QStringLiteral("hdlx"), QStringLiteral("JH")},
                     {QStringLiteral("HdrK"), doc.warehouse},
                     {QStringLiteral("HdcK"), QStringLiteral("*")}});
    });

    Prepared readItem(dm, QStringLiteral("select xmcbj,xmjhj,xmmc from xfxm where Xmbm=:bm"));
    Prepared insertLine(dm, QStringLiteral(
        "Insert into Hdmx(Hdmxdh,hdmxbm,hdmxmc,hdmxjp,hdmxsl,hdmxdj,hdmxje,hdmxghbm,hdmxghmc,hdmxbz,hdmxsj,hdmxczy,"
        "hdmxzl,hdmxyxq,hdmxph,hdmxck,hdmxgg,hdmxys,hdmxjm,hdmxcz,hdmxyssj,hdmxysr,hdmxzlqk,hdmxbzqk,HdZD1,HdZD2) "
        "values(:Hdmxdh,:hdmxbm,:hdmxmc,:hdmxjp,:hdmxsl,:hdmxdj,:hdmxje,:hdmxghbm,:hdmxghmc,:hdmxbz,:hdmxsj,:hdmxczy,"
        ":hdmxzl,:hdmxyxq,:hdmxph,:hdmxck,:hdmxgg,:hdmxys,:hdmxjm,:hdmxcz,:hdmxyssj,:hdmxysr,:hdmxzlqk,:hdmxbzqk,"
        ":HdZD1,:HdZD2)"));
    Prepared updateItem(dm, QStringLiteral("Update Xfxm set xmjhj=:ab,xmcbj=:ad where Xmbm=:bm"));
    StockLines stock(dm);

    // Per item: the stock over all warehouses and the cost, read once and carried from
    // line to line, so a line's cost starts from the stock before it.
    QHash<QString, ItemState> items;
    QStringList order;
    for (const Ready &r : ready) {
        const PurchaseLine &l = *r.line;
        const QString code = l.code.trimmed();
        ItemState &it = items[code];
        if (!it.read) {
            it.read = true;
            order << code;
            it.stock = stock.itemStock(code);
            // The stored cost is read from xmcbj, the first column, and converted to fen. The
            // mnemonic is built from the name on the item's first line.
            it.costFen = toFen(readItem.scalar({code}).toDouble());
            it.mnemonic = PinyinCode(l.name, PinyinMarkUnknown, 255);
        }
        // Each line is folded into the running average before its quantity joins the stock. For
        // example, stock 10 at 600 fen and a line of 5 at 900 fen give 700 fen.
        it.costFen = averageCost(it.stock, it.costFen, r.quantity, r.priceFen);
        it.stock += r.quantity;
        // The purchase price kept for the item is the price on its last line.
        it.priceFen = r.priceFen;

        // The values follow insertLine's column list one for one; an empty expiry goes in as NULL.
        insertLine
            .run({number, code, text(l.name), it.mnemonic, r.quantity, double(r.priceFen) / 100.0,
                  double(r.amountFen) / 100.0, text(doc.supplierCode), text(doc.supplierName), text(doc.remark),
                  when, text(doc.operatorCode), 1, r.expiry.isEmpty() ? QVariant() : QVariant(r.expiry),
                  text(l.batch), text(doc.warehouse), text(l.model), text(l.colour), text(l.coating),
                  text(l.material), when, text(doc.operatorCode), text(l.quality), text(l.packaging),
                  text(l.sphere), text(l.cylinder)})
            .finish();

        StockLineKey key;
        key.code = code;
        key.batch = l.batch;
        key.expiry = r.expiry;
        // The attributes fill KcZD1 to KcZD6 in this order, so a later purchase with the same
        // values adds to the same stock line.
        key.attrs = {l.sphere, l.cylinder, l.colour, l.model, l.material, l.coating};
        key.warehouse = doc.warehouse;
        stock.add(key, r.quantity, created);
    }
    // Each item is updated once, in the order it was first seen, with its last price and its final
    // average cost.
    for (const QString &code : order) {
        const ItemState &it = items.value(code);
        updateItem.run({double(it.priceFen) / 100.0, double(it.costFen) / 100.0, code}).finish();
    }
    tx.commit();

    result.number = number;
    result.totalFen = total;
    result.lines = int(ready.size());
    result.date = date;

    const QString hourFormat = QStringLiteral("yyyy-MM-dd HH");
    // The log row is written after commit, and only when the document's hour differs from the
    // server's.
    if (date.toString(hourFormat) != server.toString(hourFormat)) {
        try {
            dm->WriteLog(QStringLiteral("采购单") + number + QStringLiteral("更改日期从") + server.toString(hourFormat)
                             + QStringLiteral("到") + date.toString(hourFormat),
                         QStringLiteral("YC"));
        } catch (const DbError &) {
            // The document stands; a log row that could not be written does not undo it.
        }
    }
    return result;
}

} // namespace Purchase
