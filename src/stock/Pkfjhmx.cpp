/*
 * Lists purchase records ("JH" documents) of the session's warehouse between two whole days,
 * filtered by supplier and by text, and registers the dialog for opening. It works in two modes
 * chosen by RzComboBox2. In document mode, DBGridEh1 shows documents from ADOQcxfx, and each
 * change of the current document refills the header labels and loads that document's lines into
 * ADOQcxfx1 for DBGridEh2. In line mode, DBGridEh1 is hidden and ADOQcxfx1 holds the matching
 * lines directly. Both queries belong to the data module and are closed when the dialog ends.
 */
#include "stock/Pkfjhmx.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/Navigation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

namespace {

// Construction runs inside guarded, so a database error while building the form skips the modal
// run. The unique_ptr deletes the form once execModal returns.
FormRegistrar registerHistory(QStringLiteral("RzBmpButton22"), [](TFdm *dm, QWidget *mainWindow) {
    std::unique_ptr<TFkfjhmx> form;
    if (!guarded(dm, [&] { form = std::make_unique<TFkfjhmx>(dm, mainWindow); }))
        return;
    Ui::instance().execModal(form.get());
});

// Builds an OR of LIKE tests over five columns, each name being the prefix plus a suffix. For
// example, prefix "hdmx" and text "ab" give "((hdmxbm like '%ab%')or(hdmxmc like '%ab%')or…)". The
// bare "or" between the parts parses because each part is parenthesized.
QString textCondition(const QString &prefix, const QString &text)
{
    const QString like = TFdm::Quoted(QLatin1Char('%') + text + QLatin1Char('%'));
    QStringList parts;
    for (const char *c : {"bm", "mc", "jp", "bz", "ph"})
        parts << QStringLiteral("(%1%2 like %3)").arg(prefix, QLatin1String(c), like);
    return QLatin1Char('(') + parts.join(QStringLiteral("or")) + QLatin1Char(')');
}

} // namespace

TFkfjhmx::TFkfjhmx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fkfjhmx"));
    setWindowTitle(QStringLiteral("库房进货明细"));
    resize(1200, 640);

    RzDateTimePicker1 = named(new DateEdit(this), QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker2 = named(new DateEdit(this), QStringLiteral("RzDateTimePicker2"));
    // Both pickers start on the server's date rather than the local clock. If that call fails,
    // guarded stops the step and the pickers are not set here.
    guarded(dm, [&] {
        const QDate today = dm->ServerTime(QStringLiteral("yyyy-mm-dd")).date();
        RzDateTimePicker1->setDate(today);
        RzDateTimePicker2->setDate(today);
    });
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    RzComboBox1->addItem(QStringLiteral("所有供货商"));
    // Only suppliers whose Gh_syd equals the session's posCode are listed. Their codes go into
    // m_supplierCodes in the same order, so combo index i maps to m_supplierCodes[i-1].
    guarded(dm, [&] {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        dm->execute(QStringLiteral("select Ghscode,ghsname from Ghs where Gh_syd=") + TFdm::Quoted(dm->Session.posCode),
                    {}, &fields, &rows);
        for (const auto &r : rows) {
            m_supplierCodes << r.value(0).toString();
            RzComboBox1->addItem(r.value(1).toString());
        }
    });
    RzComboBox2 = named(new QComboBox(this), QStringLiteral("RzComboBox2"));
    RzComboBox2->addItems({QStringLiteral("货单号"), QStringLiteral("货单明细")});
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("统计"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));

    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({DBGridColumn(QStringLiteral("hdsj"), QStringLiteral("日期")).withWidth(150)
                               .format(QStringLiteral("yyyy-mm-dd hh:nn:ss")),
                           DBGridColumn(QStringLiteral("hddjh"), QStringLiteral("单号")).withWidth(120)});
    const QString money = QStringLiteral("0.00");
    DBGridEh2 = named(new DBGrid(dm->DScxfx1, this), QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns({
        DBGridColumn(QStringLiteral("hdmxbm"), QStringLiteral("编码")).withWidth(90),
        DBGridColumn(QStringLiteral("hdmxmc"), QStringLiteral("名称")).withWidth(140),
        DBGridColumn(QStringLiteral("hdmxsl"), QStringLiteral("数量")).withWidth(55).sumFooter(),
        DBGridColumn(QStringLiteral("hdmxdj"), QStringLiteral("进价")).withWidth(60).format(money),
        DBGridColumn(QStringLiteral("hdmxje"), QStringLiteral("金额")).withWidth(70).format(money).sumFooter(money),
        DBGridColumn(QStringLiteral("hdmxgg"), QStringLiteral("型号")).withWidth(70),
        DBGridColumn(QStringLiteral("hdmxys"), QStringLiteral("颜色")).withWidth(60),
        DBGridColumn(QStringLiteral("hdmxjm"), QStringLiteral("加膜")).withWidth(60),
        DBGridColumn(QStringLiteral("hdmxcz"), QStringLiteral("材质")).withWidth(60),
        DBGridColumn(QStringLiteral("hdmxyxq"), QStringLiteral("有效期")).withWidth(80).format(QStringLiteral("yyyy-mm-dd")),
        DBGridColumn(QStringLiteral("hdmxph"), QStringLiteral("批号")).withWidth(70),
        DBGridColumn(QStringLiteral("HdZD1"), QStringLiteral("屈光")).withWidth(50),
        DBGridColumn(QStringLiteral("HdZD2"), QStringLiteral("散光")).withWidth(50),
    });

    auto label = [this](const char *name) {
        auto *l = named(new QLabel(this), QLatin1String(name));
        l->setMinimumWidth(80);
        return l;
    };
    labdh = label("labdh");
    labje = label("labje");
    labghs = label("labghs");
    labbz = label("labbz");
    labczy = label("labczy");

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("从"), this));
    top->addWidget(RzDateTimePicker1);
    top->addWidget(new QLabel(QStringLiteral("到"), this));
    top->addWidget(RzDateTimePicker2);
    top->addWidget(new QLabel(QStringLiteral("供货商"), this));
    top->addWidget(RzComboBox1);
    top->addWidget(RzComboBox2);
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    top->addWidget(RzEdit1, 1);
    top->addWidget(RzBitBtn1);
    top->addWidget(RzBitBtn2);

    auto *info = new QGridLayout;
    const QPair<const char *, QLabel *> infos[] = {{"单号：", labdh}, {"金额：", labje}, {"供货商：", labghs},
                                                   {"备注：", labbz}, {"操作员：", labczy}};
    int col = 0;
    for (const auto &[caption, l] : infos) {
        info->addWidget(new QLabel(QString::fromUtf8(caption), this), 0, col++);
        info->addWidget(l, 0, col++);
    }
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(info);
    rightLayout->addWidget(DBGridEh2, 1);
    auto *split = new QSplitter(this);
    split->addWidget(DBGridEh1);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({280, 900});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkfjhmx::RunClick);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Only in document mode does moving through ADOQcxfx reload the lines. In line mode ADOQcxfx1
    // is itself the result list and must not be replaced.
    connect(m_dm->ADOQcxfx, &Query::currentChanged, this, [this] {
        if (RzComboBox2->currentIndex() == 0)
            ShowDocument();
    });
}

// Closing both data-module queries here keeps their results from staying open after the dialog is
// gone.
void TFkfjhmx::done(int result)
{
    m_dm->ADOQcxfx->Close();
    m_dm->ADOQcxfx1->Close();
    QDialog::done(result);
}

void TFkfjhmx::RunClick()
{
    // Padding the dates to whole days means choosing the same day in both pickers covers 00:00:00
    // through 23:59:59 of that day.
    const QString from = RzDateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const QString to = RzDateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    // Index 0 is "所有供货商", which gives -1 and adds no supplier filter.
    const int supplier = RzComboBox1->currentIndex() - 1;
    const QString text = RzEdit1->text().trimmed();
    const QString warehouse = TFdm::Quoted(m_dm->Session.warehouseCode);
    guarded(m_dm, [&] {
        // Clears the header labels before each run, so an empty result in document mode leaves
        // them blank.
        for (QLabel *l : {labdh, labje, labghs, labbz, labczy})
            l->clear();
        m_dm->ADOQcxfx->Close();
        m_dm->ADOQcxfx1->Close();
        // In document mode the text filter keeps documents that have at least one line matching
        // it, through a subquery on hdmx.
        if (RzComboBox2->currentIndex() == 0) {
            DBGridEh1->show();
            QString sql = QStringLiteral("select * from hd where hdsj<=:ab and hdsj >=:aa and hdlx=")
                          + TFdm::Quoted(QStringLiteral("JH")) + QStringLiteral(" and hdrk=") + warehouse;
            if (supplier >= 0)
                sql += QStringLiteral(" and hdghsgm=") + TFdm::Quoted(m_supplierCodes.value(supplier));
            if (!text.isEmpty())
                sql += QStringLiteral(" and hddjh in(select Hdmxdh from hdmx where ") + textCondition(QStringLiteral("hdmx"), text)
                       + QLatin1Char(')');
            sql += QStringLiteral(" order by hdsj desc");
            Query *q = m_dm->ADOQcxfx;
            // Fetch on demand is set for the list queries. ShowDocument turns it off when it
            // reuses ADOQcxfx1 for one document's lines.
            q->setFetchOnDemand(true);
            q->setSQL(sql);
            q->setParam(QStringLiteral("aa"), from);
            q->setParam(QStringLiteral("ab"), to);
            q->Open();
            // Fills the right side from the first document straight after opening. On an empty
            // result it closes the line query instead.
            ShowDocument();
        } else {
            DBGridEh1->hide();
            // Line mode queries hdmx directly, filtered by hdmxzl=1, the warehouse in hdmxck and
            // the optional supplier in hdmxghbm.
            QString sql = QStringLiteral("select * from hdmx where hdmxsj<=:ab and hdmxsj>=:aa and hdmxzl=1 and hdmxck=")
                          + warehouse;
            if (supplier >= 0)
                sql += QStringLiteral(" and hdmxghbm=") + TFdm::Quoted(m_supplierCodes.value(supplier));
            if (!text.isEmpty())
                sql += QStringLiteral(" and ") + textCondition(QStringLiteral("hdmx"), text);
            sql += QStringLiteral(" order by hdmxsj desc");
            Query *q = m_dm->ADOQcxfx1;
            q->setFetchOnDemand(true);
            q->setSQL(sql);
            q->setParam(QStringLiteral("aa"), from);
            q->setParam(QStringLiteral("ab"), to);
            q->Open();
        }
    });
}

// With no usable current document (closed, empty or negative RecNo), only the line query is closed
// and the labels keep what they held.
void TFkfjhmx::ShowDocument()
{
    Query *docs = m_dm->ADOQcxfx;
    if (!docs->Active() || docs->IsEmpty() || docs->RecNo() < 0) {
        m_dm->ADOQcxfx1->Close();
        return;
    }
    const QString number = docs->FieldByName(QStringLiteral("hddjh")).asString();
    labdh->setText(number);
    // The amount is shown with two decimals; for example, 12.5 becomes "12.50".
    labje->setText(QString::number(docs->FieldByName(QStringLiteral("hdys")).asFloat(), 'f', 2));
    labghs->setText(docs->FieldByName(QStringLiteral("hdghsmc")).asString());
    labbz->setText(docs->FieldByName(QStringLiteral("hdbz")).asString());
    labczy->setText(docs->FieldByName(QStringLiteral("hdczy")).asString());
    guarded(m_dm, [&] {
        Query *q = m_dm->ADOQcxfx1;
        q->Close();
        q->setFetchOnDemand(false);
        // Loads every line whose Hdmxdh equals the current document's number, reusing the query
        // that line mode fills.
        q->setSQL(QStringLiteral("select * from hdmx where Hdmxdh=") + TFdm::Quoted(number));
        q->Open();
    });
}
