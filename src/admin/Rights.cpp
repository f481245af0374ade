/*
 * Turns the static kRows table of Userqx columns into RightDef records and serves them. table()
 * builds the vector once, and every other function reads from it. columns() and find() look
 * columns up, and createBoxes() makes one check box per box column inside the group boxes named by
 * groups(). Load() fills the session's rights from the operator's Userqx row. The kRows order is
 * the column order that table() and columns() report.
 */
#include "admin/Rights.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {
// One right as written in kRows, as plain C strings that buildTable converts to QString once.
struct Row {
    const char *column;
    const char *box;       // "" none, "=" own box, else the shared box's column
    const char *caption;
    const char *group;
    const char *buttons;   // space-separated
    bool hidden;
};

// Userqx column order. Groups: 日常业务, 系统设置, 客户信息管理, 查询报表, 基础资料设置, 库房设置.
const Row kRows[] = {
    {"QT_SFJZ", "QT_Wtd", "收费结账", "日常业务", "RzBitBtn7", false},
    {"QT_Wtd", "=", "收费结账", "日常业务", "", false},
    {"WH_CS", "=", "系统参数设置", "系统设置", "", false},
    {"WH_SJ", "=", "数据维护", "系统设置", "", false},
    {"KH_TJ", "=", "客户登记", "客户信息管理", "RzBmpButton4 RzBitBtn10", false},
    {"KH_XG", "=", "修改客户信息", "客户信息管理", "", false},
    {"KH_SC", "=", "删除客户信息", "客户信息管理", "", false},
    {"KH_yfk", "=", "预付款充值", "客户信息管理", "RzBmpButton6", false},
    {"KH_CJJF", "=", "积分换购", "客户信息管理", "RzBmpButton5", false},
    {"KH_ZHTJ", "=", "客户统计", "客户信息管理", "RzBmpButton7", false},
    {"CX_XsMX", "=", "项目销售查询", "查询报表", "RzBmpButton10", false},
    {"CX_FKFS", "=", "付款方式明细", "查询报表", "RzBmpButton11", false},
    {"CX_CZD", "=", "充值单查询", "查询报表", "RzBmpButton9", false},
    {"JC_JP", "=", "镜片管理", "基础资料设置", "RzBmpButton14", false},
    {"JC_JJ", "=", "镜架管理", "基础资料设置", "RzBmpButton13", false},
    {"JC_TYJ", "=", "太阳镜管理", "基础资料设置", "RzBmpButton15", false},
    {"JC_LHJ", "=", "老花镜管理", "基础资料设置", "RzBmpButton16", false},
    {"JC_HL", "=", "护理品管理", "基础资料设置", "RzBmpButton12", false},
    {"JC_YX", "=", "隐形镜片管理", "基础资料设置", "RzBmpButton17", false},
    {"JC_YGZL", "=", "员工档案", "基础资料设置", "RzBmpButton21", false},
    {"JC_KHLB", "=", "客户类别", "基础资料设置", "RzBmpButton20", false},
    {"JC_FKFS", "=", "付款方式设置", "基础资料设置", "RzBmpButton18", false},
    {"JC_CKSZ", "=", "仓库设置", "基础资料设置", "RzBmpButton32", false},
    {"JC_GHS", "JC_TCFA", "供货商设置", "基础资料设置", "RzBmpButton26", false},
    {"JC_TCFA", "=", "供货商设置", "基础资料设置", "", false},
    {"JC_CZY", "=", "用户设置", "基础资料设置", "RzBmpButton19", false},
    {"KF_JH", "=", "采购进货", "库房设置", "RzBmpButton24", false},
    {"KF_JHCX", "=", "采购查询", "库房设置", "RzBmpButton22", false},
    {"KF_BS", "=", "库房报损", "库房设置", "", true},
    {"KF_BSCX", "=", "报损查询", "库房设置", "", true},
    {"KF_PD", "=", "库房盘点", "库房设置", "RzBmpButton30", false},
    {"KF_PDCX", "=", "盘点查询", "库房设置", "RzBmpButton31", false},
    {"KF_DB", "=", "库房调拨", "库房设置", "RzBmpButton29", false},
    {"KF_DBCX", "=", "调拨查询", "库房设置", "RzBmpButton46", false},
    {"KF_KC", "=", "当前库存", "库房设置", "RzBmpButton23", false},
    {"KF_KCBJ", "=", "库存报警", "库房设置", "RzBmpButton48", false},
    {"KF_YXQ", "=", "有效期报警", "库房设置", "RzBmpButton25", false},
    {"KF_CK", "", "", "库房设置", "", false},
    {"KF_GHS", "", "", "库房设置", "", false},
    {"KF_LY", "=", "库房领用", "库房设置", "", true},
    {"KF_LYCX", "=", "领用查询", "库房设置", "", true},
    {"KF_KCPHB", "=", "验收记录单", "库房设置", "RzBmpButton49", false},
    {"Cx_jfdh", "=", "积分换购历史", "查询报表", "RzBmpButton40", false},
    {"Cx_xsph", "=", "销售排行", "查询报表", "RzBmpButton27", false},
    {"Cx_lrfx", "=", "利润分析", "查询报表", "RzBmpButton37", true},
    {"Cx_khph", "=", "客户排行", "查询报表", "RzBmpButton28", true},
};

QVector<RightDef> buildTable()
{
    QVector<RightDef> out;
    for (const Row &r : kRows) {
        RightDef d;
        d.column = QString::fromUtf8(r.column);
        const QString box = QString::fromUtf8(r.box);
        // "=" becomes the row's own column, so KH_XG is edited by its own box, while QT_SFJZ is
        // edited by the QT_Wtd box; "" stays empty and gets no box.
        d.box = box == QLatin1String("=") ? d.column : box;
        d.caption = QString::fromUtf8(r.caption);
        d.group = QString::fromUtf8(r.group);
        // SkipEmptyParts turns "" into an empty list and "RzBmpButton4 RzBitBtn10" into two names.
        d.buttons = QString::fromUtf8(r.buttons).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        d.hiddenBox = r.hidden;
        out << d;
    }
    return out;
}
} // namespace

namespace Rights {
const QVector<RightDef> &table()
{
    // Built on the first call only; the returned reference and the pointers from find() stay valid
    // for the rest of the program.
    static const QVector<RightDef> t = buildTable();
    return t;
}

QStringList columns()
{
    QStringList out;
    for (const RightDef &d : table())
        out << d.column;
    return out;
}

// Scans table() in order with a case-insensitive match, so "cx_jfdh" finds Cx_jfdh; an unknown
// column gives nullptr.
const RightDef *find(const QString &column)
{
    for (const RightDef &d : table())
        if (d.column.compare(column, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// These are the group captions used in kRows; a row whose group is not listed here would get no
// check box.
QStringList groups()
{
    return {QStringLiteral("日常业务"), QStringLiteral("系统设置"), QStringLiteral("客户信息管理"),
            QStringLiteral("查询报表"), QStringLiteral("基础资料设置"), QStringLiteral("库房设置")};
}

QString boxName(const QString &boxColumn) { return QStringLiteral("chk") + boxColumn; }

QWidget *createBoxes(QWidget *parent, QHash<QString, QCheckBox *> &boxes)
{
    auto *panel = new QWidget(parent);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    // Group boxes follow the groups() order, and the boxes inside a group follow the table order.
    for (const QString &group : groups()) {
        auto *gb = new QGroupBox(group, panel);
        auto *grid = new QGridLayout(gb);
        int n = 0;
        for (const RightDef &d : table()) {
            // One box per box column, created at the row that owns it.
            if (d.group != group || d.box != d.column)
                continue;
            auto *cb = new QCheckBox(d.caption, gb);
            cb->setObjectName(boxName(d.box));
            boxes.insert(d.box, cb);
            // A hidden box is still created and put in the map, so its right can be read and
            // written, but it takes no grid cell.
            if (d.hiddenBox) {
                cb->hide();
                continue;
            }
            // Four boxes per grid row, counting visible boxes only: the sixth visible box (n 5)
            // goes to row 1, column 1.
            grid->addWidget(cb, n / 4, n % 4);
            ++n;
        }
        outer->addWidget(gb);
    }
    outer->addStretch();
    return panel;
}

bool Load(TFdm *dm, const QString &code)
{
    AppSession &s = dm->Session;
    // Every known right is set true first, so when the row check fails the session holds all
    // rights true while the program ends.
    s.rights.clear();
    for (const RightDef &d : table())
        s.rights.insert(d.column, true);
    dm->ADOQpub->Close();
    dm->ADOQpub->setSQL(QStringLiteral("select * from Userqx where Usercode=") + TFdm::Quoted(code));
    dm->ADOQpub->Open();
    // Zero rows for an unknown code and duplicate rows both count as failure.
    if (dm->ADOQpub->RecordCount() != 1) {
        Ui::instance().inform(QStringLiteral("加载参数失败,请与系统管理员联系！"));
        Ui::instance().terminate();
        return false;
    }
    // Each flag is read by its column name, and insert replaces the true set above.
    for (const RightDef &d : table())
        s.rights.insert(d.column, dm->ADOQpub->FieldByName(d.column).asBoolean());
    return true;
}
} // namespace Rights
