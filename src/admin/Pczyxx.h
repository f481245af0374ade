#pragma once
// The operator editor: a staff member of this point of sale becomes an operator, or an
// operator's name and rights change.
#include <QDialog>
#include <QHash>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TFdm;

class TFczyxx : public QDialog {
    Q_OBJECT
public:
    explicit TFczyxx(TFdm *dm, QWidget *parent = nullptr);

    // Edit mode: the operator list's current row (ADOQcxfx), code fixed.
    void setEditMode();
    bool editMode() const { return m_edit; }

    void RzComboBox1Change(int index);
    void RzBitBtn2Click();   // 保存

    QHash<QString, QCheckBox *> boxes;   // keyed by box column

private:
    TFdm *m_dm;
    bool m_edit = false;
    QComboBox *RzComboBox1;
    QLineEdit *RzEdit2;
    QStringList m_names;
};
