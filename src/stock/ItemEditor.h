#pragma once
// What the two item editors share: the fields, their set-up, Enter moving along them,
// the save checks and the posting. Tfxfxmxx (lenses, reading glasses, contact lenses)
// fills the mnemonic from the name and copies the purchase price into the reference
// cost as it is typed; Tfjjcpsz (everything else) has the "更多型号" box instead.
//
// The mode is told by the code field: enabled when adding. In edit mode the fields are
// loaded from the current row of the item list (the data module's ADOQcxfx).
#include "stock/CatalogueOps.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TFdm;

class TItemEditor : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Lens, Other };

    // preferredCategory: in add mode the category to preselect when it is offered (the
    // list's selected leaf, or the first child of the selected category).
    TItemEditor(TFdm *dm, Kind kind, bool adding, const QString &preferredCategory, QWidget *parent);

    bool adding() const;

    QLineEdit *RzEdit1;        // 编码
    QLineEdit *RzEdit2;        // 项目名称
    QComboBox *RzComboBox1;    // 计量单位
    QPushButton *RzBitBtn3;    // 更多 (units)
    QComboBox *RzComboBox2;    // 项目类别
    QLineEdit *RzEdit3;        // 销售价格
    QLineEdit *RzEdit4;        // 进货价格
    QLineEdit *RzEdit5;        // 参考成本
    QLineEdit *RzEdit6;        // 当前库存 (read-only)
    QLineEdit *RzEdit7;        // 拼音码
    QLineEdit *RzEdit8;        // 条形码
    QSpinBox *RzSpinEdit1;     // 库存上限
    QSpinBox *RzSpinEdit2;     // 库存下限
    QComboBox *RzComboBox3;    // 生产厂家
    QPushButton *RzBitBtn4;    // 更多 (manufacturers)
    QLineEdit *RzEdit9;        // 批准文号
    QLineEdit *RzEdit10 = nullptr;  // 更多型号 (Tfjjcpsz only)
    QCheckBox *RzCheckBox1;    // 停止消费
    QCheckBox *RzCheckBox2;    // 支持库存
    QCheckBox *RzCheckBox3;    // 参与积分
    QCheckBox *RzCheckBox4;    // 参与折扣
    QCheckBox *RzCheckBox5;    // 参与提成
    QCheckBox *RzCheckBox6;    // 是消耗品
    QPushButton *RzBitBtn1;    // 确认
    QPushButton *RzBitBtn2;    // 退出

    // Category codes parallel to RzComboBox2.
    QStringList CategoryCodes;

    // The hint shown in an empty "更多型号" box; it is never stored.
    static QString modelsHint();

    // Saves as "确认" does; true when the item was written.
    bool Save();

signals:
    // An item was added or changed (the list refreshes itself).
    void saved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QString &preferredCategory);
    void FillUnits();
    void FillManufacturers();
    void LoadRow();
    void NameChanged();
    void PurchasePriceEdited();
    void UnitsMoreClick();
    void ManufacturersMoreClick();
    QList<QWidget *> enterOrder() const;

    TFdm *m_dm;
    Kind m_kind;
    // The code as drawn for this form; a code that still reads so may be drawn again
    // when another workstation took it meanwhile.
    QString m_drawnCode;
    // Edit mode: the code of the item being edited (the code field cannot change it).
    QString m_editCode;
};
