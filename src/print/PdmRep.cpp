/*
 * Fills a receipt template for one stored bill, prints it, and registers itself in the startup and
 * report hooks. receiptData runs four queries keyed by bill or customer number and derives text
 * variables: amounts, capitals, and per-class item variables. buildReceipt reads the paper's
 * template, renders it with that data and sets the HTML. printReceipt lays the document out and
 * sends it to the preview, a device path as a raster, or a print queue, then may pulse the drawer.
 * One TFDMRep is kept per data module as a named child.
 */
#include "print/PdmRep.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "print/CashDrawer.h"
#include "print/EscPos.h"
#include "print/Pmbsj.h"
#include "util/Capitals.h"
#include "widgets/DbGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>

#include <cmath>

namespace {
// Rounds a decimal amount to whole fen; unparsable or non-finite text counts as 0. For example, "
// 12.34 " gives 1234.
qint64 toFen(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::llround(v * 100) : 0;
}

qint64 toFen(double v) { return std::isfinite(v) ? std::llround(v * 100) : 0; }

// Always gives two decimals, with a minus for negatives: -5 gives -0.05 and 123456 gives 1234.56.
QString fenText(qint64 fen)
{
    const QString sign = fen < 0 ? QStringLiteral("-") : QString();
    const qint64 a = fen < 0 ? -fen : fen;
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Null becomes empty. Double and float values are rounded through fen, so 3.1 shows as 3.10; other
// types use QVariant's string form.
QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return fenText(toFen(v.toDouble()));
    return v.toString();
}

// Binds the single parameter :aa and returns each row as field name to text. A repeated field name
// keeps the later column's value.
QList<QHash<QString, QString>> dataset(TFdm *dm, const QString &sql, const QString &key)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, {{QStringLiteral("aa"), key}}, &fields, &rows);
    QList<QHash<QString, QString>> out;
    for (const auto &row : rows) {
        QHash<QString, QString> r;
        for (int i = 0; i < fields.size(); ++i)
            r.insert(fields.at(i), cellText(row.value(i)));
        out.append(r);
    }
    return out;
}

// Document units are pixels at the default resolution of text layout.
qreal layoutDpi()
{
    // The result is the rounded logical DPI of the primary screen, or 96 without a screen; layout
    // multiplies millimetres by it over 25.4.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qreal(qRound(screen->logicalDotsPerInchX())) : 96.0;
}
} // namespace

// The sign is dropped. The six lowest digits fill 分 up to 仟. For example, 1234567 fen gives 分 柒, 角
// 陆, 元 伍, 拾 肆, 佰 叁, 仟 贰, leaving 1 for 万, formatted by AmountInCapitals with a trailing 元整
// removed.
QHash<QString, QString> perDigitCapitals(qint64 fen, const QString &prefix)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const char16_t *places[] = {u"分", u"角", u"元", u"拾", u"佰", u"仟"};
    if (fen < 0)
        fen = -fen;
    QHash<QString, QString> out;
    qint64 rest = fen;
    for (const char16_t *place : places) {
        out.insert(prefix + QString::fromUtf16(place), digits.at(int(rest % 10)));
        rest /= 10;
    }
    QString wan = QStringLiteral("零");
    if (rest > 0) {
        wan = AmountInCapitals(double(rest));
        if (wan.endsWith(QStringLiteral("元整")))
            wan.chop(2);
    }
    out.insert(prefix + QStringLiteral("万"), wan);
    return out;
}

// Owned by dm as its parent; the object name is what `of` looks for.
TFDMRep::TFDMRep(TFdm *dm) : QObject(dm), m_dm(dm) { setObjectName(QStringLiteral("TFDMRep")); }

TFDMRep *TFDMRep::of(TFdm *dm)
{
    // Only direct children are searched, so repeated calls reuse one instance per data module.
    if (auto *existing = dm->findChild<TFDMRep *>(QStringLiteral("TFDMRep"), Qt::FindDirectChildrenOnly))
        return existing;
    return new TFDMRep(dm);
}

TFDMRep::Paper TFDMRep::paperFor(int printFm)
{
    switch (printFm) {
    // Formats 0 and -1 share the 58 mm roll. Any other unknown value falls back to A4 with the
    // template 收费单 and is not a roll.
    case 0:
    case -1: return {QStringLiteral("收费单58"), 58, 48, 384, true};
    case 1: return {QStringLiteral("收费单76"), 76, 64, 512, true};
    case 2: return {QStringLiteral("收费单80"), 80, 72, 576, true};
    default: return {QStringLiteral("收费单"), 210, 190, 576, false};
    }
}

TFDMRep::Paper TFDMRep::paper() const
{
    Paper p = paperFor(m_dm->Config->Print_FM());
    // The raster width of the receipt printer, when it is not the usual one for the paper.
    const int dots = m_dm->Config->readInteger(QStringLiteral("sydPrint"), QStringLiteral("Dots") + p.templateName.mid(3), 0);
    if (dots >= 8 && dots <= 4096)
        p.dots = dots;
    return p;
}

ReportData TFDMRep::receiptData(const ReceiptArgs &a)
{
    ReportData d;
    auto &v = d.variables;
    // Merges one amount's per-digit capitals into the variables, overwriting keys that are already
    // there.
    const auto setCapitals = [&v](qint64 fen, const QString &prefix) {
        const auto caps = perDigitCapitals(fen, prefix);
        for (auto it = caps.cbegin(); it != caps.cend(); ++it)
            v.insert(it.key(), it.value());
    };

    // frxDBDtt1 holds up to 20 lines of the bill in rowid order, and frxDBDtt2 one YGDGL row for
    // the bill. frxDBDtt3 holds the customer, and frxDBDtt4 the payments summed per method in the
    // order each first appears.
    d.datasets.insert(QStringLiteral("frxDBDtt1"),
                      dataset(m_dm, QStringLiteral("select Top 20 * from lbxf where JZdh=:aa order by rowid"), a.billNo));
    d.datasets.insert(QStringLiteral("frxDBDtt2"),
                      dataset(m_dm, QStringLiteral("select top 1 * from YGDGL where YG_zdh=:aa"), a.billNo));
    d.datasets.insert(QStringLiteral("frxDBDtt3"),
                      dataset(m_dm,
                              QStringLiteral("select top 1 Empid,Empcode,EmpSex,Empname,EmpPhone,Emptel,Empjf,Empje "
                                             "from Emp_jbzl where Empid=:aa"),
                              a.customerNo));
    d.datasets.insert(QStringLiteral("frxDBDtt4"),
                      dataset(m_dm,
                              QStringLiteral("select sum(fkje) as je,fkmc from Fkmx where fkZdh=:aa "
                                             "group by fkmc order by min(Id)"),
                              a.billNo));

    // The item classes of the lines: the first type test that holds decides.
    struct Class {
        const char16_t *type, *prefix;
        int name, amount;
    };
    // Each class gives the Variable numbers for item name and amount plus the capitals prefix; the
    // array order decides ties. A type containing none of them goes to 其它 with 11 and 12.
    static const Class classes[] = {{u"镜架", u"架", 1, 2},   {u"镜片", u"片", 3, 4},   {u"老花", u"老花", 5, 6},
                                    {u"太阳", u"太阳", 7, 8}, {u"隐形", u"隐形", 9, 10}, {u"护理", u"护理", 13, 14}};
    static const Class other{nullptr, u"其它", 11, 12};
    qint64 lensSum = 0;
    for (const auto &line : d.datasets.value(QStringLiteral("frxDBDtt1"))) {
        const QString type = line.value(QStringLiteral("xmsx")).trimmed();
        const Class *c = &other;
        for (const Class &k : classes)
            if (type.contains(QString::fromUtf16(k.type))) {
                c = &k;
                break;
            }
        qint64 fen = toFen(line.value(QStringLiteral("xfje")));
        // Later lines of a class overwrite its variables, except that lens amounts accumulate.
        // Lens lines of 100.00 and 50.00 leave Variable4 at 150.00, while Variable3 names the
        // second lens.
        if (c->name == 3) {
            lensSum += fen;
            fen = lensSum;
        }
        v.insert(QStringLiteral("Variable%1").arg(c->name), line.value(QStringLiteral("xmmc")).trimmed());
        v.insert(QStringLiteral("Variable%1").arg(c->amount), fenText(fen));
        setCapitals(fen, QString::fromUtf16(c->prefix));
    }

    const qint64 total = toFen(a.total);
    const qint64 receivable = toFen(a.receivable);
    auto *ini = m_dm->Config;
    v.insert(QStringLiteral("账单号"), a.billNo);
    v.insert(QStringLiteral("收银员"), a.operatorCode);
    v.insert(QStringLiteral("时间"), a.billDate);
    // Assumes billDate has year, month and day at positions 0–3, 5–6 and 8–9; newestBill keeps the
    // first ten characters of jzsj.
    v.insert(QStringLiteral("年"), a.billDate.left(4));
    v.insert(QStringLiteral("月"), a.billDate.mid(5, 2));
    v.insert(QStringLiteral("日"), a.billDate.mid(8, 2));
    v.insert(QStringLiteral("消费额"), a.total);
    v.insert(QStringLiteral("优惠"), a.discount);
    v.insert(QStringLiteral("应付"), a.receivable);
    v.insert(QStringLiteral("付款"), a.tendered);
    v.insert(QStringLiteral("找零"), a.change);
    v.insert(QStringLiteral("备注"), a.remark);
    v.insert(QStringLiteral("本积分"), a.pointsEarned);
    v.insert(QStringLiteral("大写"), AmountInCapitals(double(total) / 100));
    v.insert(QStringLiteral("大应付"), AmountInCapitals(double(receivable) / 100));
    v.insert(QStringLiteral("标题1"), ini->Title1() + a.titleSuffix);
    v.insert(QStringLiteral("标题2"), ini->Title2());
    v.insert(QStringLiteral("尾注1"), ini->last1());
    v.insert(QStringLiteral("尾注2"), ini->last2());
    // The total's capitals use an empty prefix, so its keys are the bare place names such as 仟 and
    // 万.
    setCapitals(total, QString());
    return d;
}

QSizeF TFDMRep::layout(QTextDocument *document, const Paper &paper)
{
    // Converts millimetres to document units; at 96 DPI this is about 3.78 per millimetre.
    const qreal perMm = layoutDpi() / 25.4;
    if (!paper.roll) {
        // A4 pages with margins of 10 mm, laid out here (so no page numbers are added).
        document->setDocumentMargin(10 * perMm);
        document->setPageSize(QSizeF(210 * perMm, 297 * perMm));
        return QSizeF(210, 297);
    }
    // On a roll, half the unprintable width goes to each side, so 58 mm paper with 48 mm printable
    // gets 5 mm margins. The text width is set before the height is read, and the page is one unit
    // taller than the content, so the receipt fits on one page.
    document->setDocumentMargin((paper.widthMm - paper.printMm) / 2 * perMm);
    document->setTextWidth(paper.widthMm * perMm);
    const qreal height = document->size().height() + 1;
    document->setPageSize(QSizeF(paper.widthMm * perMm, height));
    return QSizeF(paper.widthMm, height / perMm);
}

bool TFDMRep::buildReceipt(const ReceiptArgs &args, const Paper &paper, QTextDocument *document)
{
    const QString path = reportTemplatePath(m_dm->ProgramFolder, paper.templateName);
    QString text;
    QFile file(path);
    // A missing template leaves the text empty and still renders. An existing file that cannot be
    // opened stops with its native path shown.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            m_dm->Inform(QStringLiteral("不能读取报表模板：%1").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        text = QString::fromUtf8(file.readAll());
    }
    ReportData data;
    // guarded has already shown a database error when it returns false.
    if (!guarded(m_dm, [&] { data = receiptData(args); }))
        return false;
    const RenderResult r = renderReportTemplate(text, data);
    if (!r.ok) {
        m_dm->Inform(QStringLiteral("报表模板有误：%1 第%2行，%3").arg(QDir::toNativeSeparators(path)).arg(r.line).arg(r.error));
        return false;
    }
    document->setHtml(r.html);
    return true;
}

bool TFDMRep::printReceipt(QWidget *parent, const ReceiptArgs &args)
{
    (void)parent;
    const Paper p = paper();
    QTextDocument document;
    if (!buildReceipt(args, p, &document))
        return false;
    const QString title = p.templateName;
    const QString printer = m_dm->Config->sydPrint().trimmed();
    bool ok = true;
    // With printing off, the receipt goes to the preview only; the drawer can still pulse
    // afterwards.
    if (!m_dm->Config->Print()) {
        Ui::instance().previewDocument(&document, title, layout(&document, p));
    } else if (printer.startsWith(QLatin1Char('/'))) {
        // A receipt printer on a device path gets the page as a raster at its dot width.
        Paper raster = p;
        // Narrowing the paper to its printable width makes the margins zero. renderDocument then
        // scales that width onto p.dots, for example 48 mm onto 384 dots.
        raster.widthMm = raster.printMm;
        layout(&document, raster);
        ok = CashDrawer::sendToReceiptPrinter(m_dm, EscPos::rasterJob(EscPos::renderDocument(&document, p.dots)));
    } else if (!printer.isEmpty() && !Ui::instance().printerNames().contains(printer)) {
        m_dm->Inform(QStringLiteral("不能启动打印机！"));
        ok = false;
    } else {
        ok = Ui::instance().printDocument(&document, printer, title, layout(&document, p));
        // An empty printer name shows no message here.
        if (!ok && !printer.isEmpty())
            m_dm->Inform(QStringLiteral("不能启动打印机！"));
    }
    if (ok && m_dm->Config->MeMony_box())
        CashDrawer::open(m_dm);
    return ok;
}

ReceiptArgs TFDMRep::newestBill()
{
    // With no row, the returned billNo stays empty. Amounts pass through fen, so they always carry
    // two decimals.
    ReceiptArgs a;
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    m_dm->execute(QStringLiteral("select top 1 Zdh,zdkhbh,xfje,yhje,ysje,ssje,zlje,jzbz,Users,jzsj from Jzzd "
                                 "order by jzsj desc, Zdh desc"),
                  {}, &fields, &rows);
    if (rows.isEmpty())
        return a;
    const auto &r = rows.first();
    const auto amount = [&r](int i) { return fenText(toFen(r.value(i).toDouble())); };
    a.billNo = r.value(0).toString();
    a.customerNo = r.value(1).toString();
    a.total = amount(2);
    a.discount = amount(3);
    a.receivable = amount(4);
    a.tendered = amount(5);
    a.change = amount(6);
    a.remark = r.value(7).toString();
    a.operatorCode = r.value(8).toString();
    a.billDate = r.value(9).toString().left(10);
    return a;
}

void TFDMRep::designTemplate(QWidget *parent, const QString &templateName)
{
    TFmbsj designer(m_dm, templateName, parent);
    Ui::instance().execModal(&designer);
}

namespace {
// Runs during static initialisation, filling the hooks before they are called. Every hook goes
// through of(dm), so each uses the data module's single instance.
[[maybe_unused]] const bool g_registered = [] {
    startupHooks().createReportModule = [](TFdm *dm) { TFDMRep::of(dm); };
    reportHooks().printReceipt = [](TFdm *dm, QWidget *parent, const ReceiptArgs &args) {
        return TFDMRep::of(dm)->printReceipt(parent, args);
    };
    reportHooks().designTemplate = [](TFdm *dm, QWidget *parent, const QString &name) {
        TFDMRep::of(dm)->designTemplate(parent, name);
    };
    return true;
}();
} // namespace
