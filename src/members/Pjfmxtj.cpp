/*
 * Dialog that lists the points ledger (jfmx joined to Emp_jbzl) for a time range, with an optional
 * category and keyword. searchSql turns the current filters into a statement and named parameters.
 * Find runs them on dm's ADOQcxfx with fetch-on-demand. The grid is built on dm's DScxfx rather
 * than a query of its own, so the constructor closes ADOQcxfx and done closes it again and turns
 * fetch-on-demand back off. Export hands the grid to ExportGrid. The form registers itself as the
 * opener for a navigation button.
 */
#include "members/Pjfmxtj.h"

#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "data/QueryModel.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/GridExport.h"
#include "widgets/Navigation.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

TFjfmxtj::TFjfmxtj(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFjfmxtj"));
    setWindowTitle(QStringLiteral("积分明细统计"));
    // The default range is the whole of the server's current day, from 00:00:00 to 23:59:59.
    const QDate today = dm->ServerTime(QStringLiteral("yyyy-mm-dd")).date();
    const auto timeEdit = [](const char *name, const QTime &t) {
        auto *e = named(new QTimeEdit(t), name);
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return e;
    };
    RzDateTimePicker1 = named(new DateEdit, "RzDateTimePicker1");
    RzDateTimePicker1->setDate(today);
    RzDateTimePicker2 = timeEdit("RzDateTimePicker2", QTime(0, 0, 0));
    RzDateTimePicker3 = named(new DateEdit, "RzDateTimePicker3");
    RzDateTimePicker3->setDate(today);
    RzDateTimePicker4 = timeEdit("RzDateTimePicker4", QTime(23, 59, 59));
    // This combo has a single item. searchSql always filters on jfsj.
    RzComboBox1 = named(new QComboBox, "RzComboBox1");
    RzComboBox1->addItem(QStringLiteral("积分时间"));
    RzComboBox2 = named(new QComboBox, "RzComboBox2");
    RzComboBox2->addItems({QStringLiteral("所有类别"), QStringLiteral("结账积分"), QStringLiteral("扣减积分"),
                           QStringLiteral("增加积分")});
    RzEdit1 = named(new QLineEdit, "RzEdit1");
    RzEdit1->setPlaceholderText(QStringLiteral("卡号/姓名/拼音码"));

    // The grid shows dm's DScxfx. Closing ADOQcxfx at the end of the constructor makes the dialog
    // open with no rows until Find is used.
    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), "DBGridEh1");
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("jfzdh"), QStringLiteral("单号")).withWidth(130).countFooter(),
        DBGridColumn(QStringLiteral("jfsj"), QStringLiteral("积分时间")).withWidth(140),
        DBGridColumn(QStringLiteral("EmpCard"), QStringLiteral("卡自编号")).withWidth(110),
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("会员姓名")).withWidth(90),
        DBGridColumn(QStringLiteral("zdjf"), QStringLiteral("积分")).withWidth(80).format(QStringLiteral("0.00")).sumFooter(),
        DBGridColumn(QStringLiteral("Users"), QStringLiteral("操作员")).withWidth(60),
        DBGridColumn(QStringLiteral("jfbm"), QStringLiteral("充值类别")).withWidth(80),
        DBGridColumn(QStringLiteral("jfbz"), QStringLiteral("备注")).withWidth(220),
    });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("起始时间：")));
    filters->addWidget(RzDateTimePicker1);
    filters->addWidget(RzDateTimePicker2);
    filters->addWidget(new QLabel(QStringLiteral("截至时间：")));
    filters->addWidget(RzDateTimePicker3);
    filters->addWidget(RzDateTimePicker4);
    filters->addStretch();
    auto *filters2 = new QHBoxLayout;
    filters2->addWidget(new QLabel(QStringLiteral("统计时间类型：")));
    filters2->addWidget(RzComboBox1);
    filters2->addWidget(new QLabel(QStringLiteral("积分类别：")));
    filters2->addWidget(RzComboBox2);
    filters2->addWidget(RzEdit1, 1);
    auto *buttons = buttonRow(this, {{"RzBitBtn1", QStringLiteral("查找")}, {"RzBitBtn2", QStringLiteral("导出")},
                                     {"RzBitBtn3", QStringLiteral("关闭")}});
    filters2->addLayout(buttons);
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    RzBitBtn3 = findChild<QPushButton *>(QStringLiteral("RzBitBtn3"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(filters2);
    layout->addWidget(DBGridEh1, 1);
    resize(980, 600);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFjfmxtj::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFjfmxtj::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFjfmxtj::RzBitBtn1Click);
    dm->ADOQcxfx->Close();
}

TFjfmxtj::~TFjfmxtj() = default;

QString TFjfmxtj::searchSql(QHash<QString, QVariant> *params) const
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QString sql = QStringLiteral("select jfzdh,zdjf,EmpCard,Empname,Users,jfsj,jfbm,jfbz from jfmx,Emp_jbzl where Hyid=Empid "
                                 " and jfsj<=:aa and jfsj >=:ab ");
    // aa is the end and ab the start, both bound as "yyyy-MM-dd HH:mm:ss" text. An end time of
    // 23:59:59 keeps the last second of the end day inside the range.
    params->insert(QStringLiteral("aa"), QDateTime(RzDateTimePicker3->date(), RzDateTimePicker4->time()).toString(format));
    params->insert(QStringLiteral("ab"), QDateTime(RzDateTimePicker1->date(), RzDateTimePicker2->time()).toString(format));
    // Index 0 adds no condition, and index 1 filters on the jfbm value for settlement points.
    // Indexes 2 and 3 share one jfbm value and differ only by the sign of zdjf. The category
    // literals are fixed strings quoted by TFdm::Quoted.
    switch (RzComboBox2->currentIndex()) {
    case 1: sql += QStringLiteral(" and jfbm=") + TFdm::Quoted(QStringLiteral("结账积分")); break;
    case 2: sql += QStringLiteral(" and jfbm=") + TFdm::Quoted(QStringLiteral("冲减积分")) + QStringLiteral(" and zdjf<=0"); break;
    case 3: sql += QStringLiteral(" and jfbm=") + TFdm::Quoted(QStringLiteral("冲减积分")) + QStringLiteral(" and  zdjf>=0"); break;
    default: break;
    }
    const QString k = RzEdit1->text().trimmed();
    if (!k.isEmpty()) {
        sql += QStringLiteral(" and ((Emppym Like :ad)or(EmpCard Like :ae)or(Empname Like :af)or(EmpPhone Like :ag)"
                              "or(Emptel Like :ah)or(jfbz like :ac))");
        // The keyword is bound, never spliced into the SQL. For example, k = "138" binds "%138%"
        // to all six names ac to ah, one per searched column, so a match in any of them keeps the
        // row.
        const QString pattern = QLatin1Char('%') + k + QLatin1Char('%');
        for (const char *p : {"ac", "ad", "ae", "af", "ag", "ah"})
            params->insert(QLatin1String(p), pattern);
    }
    return sql;
}

void TFjfmxtj::RzBitBtn1Click()
{
    guarded(m_dm, [&] {
        QHash<QString, QVariant> params;
        const QString sql = searchSql(&params);
        // The query is closed before its SQL changes. Fetch-on-demand is switched on, the
        // parameters are bound, and only then is it opened. Any database error is handled by
        // guarded.
        Query *q = m_dm->ADOQcxfx;
        q->Close();
        q->setFetchOnDemand(true);
        q->setSQL(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q->setParam(it.key(), it.value());
        q->Open();
    });
}

void TFjfmxtj::RzBitBtn2Click() { ExportGrid(DBGridEh1, 0); }

// Accept, reject and Esc all end in done. So every way out closes dm's query and undoes the
// fetch-on-demand set by Find.
void TFjfmxtj::done(int result)
{
    m_dm->ADOQcxfx->Close();
    m_dm->ADOQcxfx->setFetchOnDemand(false);
    QDialog::done(result);
}

// Registers this form as the opener for navigation button "RzBmpButton40", shown as a stack-local
// modal.
static FormRegistrar reg("RzBmpButton40", [](TFdm *dm, QWidget *parent) {
    TFjfmxtj form(dm, parent);
    Ui::instance().execModal(&form);
});
