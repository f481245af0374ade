#pragma once
// The operator rights in one table: the Userqx column, the check box that edits it in
// the operator editor (caption, group, visibility, shared boxes) and the main-window
// button it governs. The editor, the operator list and the rights loader all use it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QWidget;
class TFdm;

struct RightDef {
    QString column;    // Userqx column
    QString box;       // column whose check box edits this right; empty: no box (never written)
    QString caption;   // check box caption (on the box's own row)
    QString group;     // group box of the editor
    QStringList buttons; // buttons enabled by this right (main window, sale screen)
    bool hiddenBox = false;
};

namespace Rights {
// Every right in the column order of a Userqx row (Usercode excluded).
const QVector<RightDef> &table();
QStringList columns();
const RightDef *find(const QString &column);
// The group captions in the order the editor shows them.
QStringList groups();
// objectName of the check box that edits a right column ("chk" + box column).
QString boxName(const QString &boxColumn);

// Creates the check boxes, grouped, under parent's layout; boxes receives them keyed by
// box column. Hidden boxes are created hidden.
QWidget *createBoxes(QWidget *parent, QHash<QString, QCheckBox *> &boxes);

// Steps 1 and 2 of loading an operator's rights into dm->Session: every flag true, then
// the Userqx row read into the flags. Without exactly one row, tells the operator that
// loading failed, ends the program and returns false.
bool Load(TFdm *dm, const QString &code);
} // namespace Rights
