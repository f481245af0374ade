#pragma once
// The sale screen "日常业务": the customer strip with its member lookup, the examination
// tabs, the item picker, the sale lines with their in-place editor, the staff, dates and
// remark with stored phrases, and "确认收费[End]", which hands the sale to the checkout.
// The screen writes nothing to the database itself.
#include "widgets/Hooks.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class DBGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFdm;

class SaleScreen : public QWidget {
    Q_OBJECT
public:
    explicit SaleScreen(TFdm *dm, QWidget *parent = nullptr);

    // Columns of RzListView1: the row number, then the line's sub-items 0 … 14.
    enum ListColumn {
        ColNo = 0, ColCode, ColName, ColType, ColQty, ColPrice, ColAmount, ColAttr1,
        ColExpiry = ColAttr1 + 6, ColBatch, ColStockId, ListColumns
    };

    // Showing the main window: the editor hidden, the shop code and sale parameters read.
    void prepareSaleList();
    // Showing in normal mode: staff lists, sale parameters, value lists, focus on RzEdit8.
    void loadSaleScreen();
    // Fills the four staff drop-downs and the staff code list from the point of sale.
    void LoadStaffLists();
    // Empties the screen after a posted sale.
    void ResetSaleScreen();

    // Examination controls by YGDGL / Emp_Tv column: texts as typed (bool for a check box).
    QHash<QString, QVariant> examination() const;
    // Puts the values given by column into the controls (columns not given stay as they are).
    void applyExamination(const QHash<QString, QVariant> &values);
    // The control that holds an examination column (nullptr for an unknown column).
    QWidget *examinationControl(const QString &column) const;

    // The member the screen shows: Empid, empty when none.
    QString shownCustomer() const { return m_customerNo; }
    QStringList staffCodes() const { return m_staffCodes; }
    // Runs the searches that wait for the typing pause now.
    void flushSearches();
    // The sale lines' total in fen.
    qint64 totalFen() const;

    // Customer strip.
    QFrame *skpanel;
    QLineEdit *RzEdit2;
    QPushButton *SpeedButton2;   // 查找
    QPushButton *RzBitBtn9;      // 清除信息[F3]
    QPushButton *RzBitBtn10;     // 增加客户
    QPushButton *RzBitBtn65;     // 配镜历史[F4]
    QPushButton *RzBitBtn73;     // 问题单处理
    QPushButton *RzBitBtn14;     // 佩戴记录
    QLabel *zbhlab, *xmlab, *xblab, *srlab, *jflab, *yelab;
    QLabel *zdylab[6];
    QLabel *zdlab[6];            // zd1lab … zd6lab
    QFrame *Llhypanel;
    DBGrid *DBGridEh4;
    QPushButton *SpeedButton12;  // 确定
    QPushButton *SpeedButton13;  // 关闭
    QFrame *PMpanel;

    // Examination.
    QTabWidget *RzPageControl2;

    // Item picking.
    QComboBox *RzComboBox33;
    QLineEdit *RzEdit8;
    QPushButton *RzBitBtn8;      // 浏览项目
    QFrame *Xmkcpan;
    DBGrid *DBGridEh5;
    QPushButton *RzBitBtn11;     // 确定
    QPushButton *RzBitBtn12;     // 关闭

    // Sale lines.
    QTreeWidget *RzListView1;
    QLineEdit *RzEdit9;
    QPushButton *RzBitBtn13;     // 全部清理
    QMenu *PopupMenu1;
    QAction *N1;                 // 删除记录
    QLabel *labzje;              // the total, two decimals

    // Staff, dates, remark.
    QComboBox *RzComboBox11, *RzComboBox12, *RzComboBox13, *RzComboBox14;
    QSpinBox *RzSpinEdit1;
    QCheckBox *RzCheckBox1;
    QDateEdit *RzDateTimePicker1;
    QDateEdit *RzDateTimePicker3;
    QPlainTextEdit *RzMemo2;
    QFrame *pan_Re;
    DBGrid *DBGridEh2;
    QPushButton *RzBitBtn1;      // 确定
    QPushButton *RzBitBtn2;      // 取消
    QPushButton *RzBitBtn3;      // 新增
    QMenu *PopupMenu2;
    QAction *N2;                 // 删除

    QPushButton *RzBitBtn7;      // 确认收费[End]

    // Handlers (public so that the window's keys and the tests reach them).
    void SpeedButton2Click();
    void SpeedButton12Click();
    void RzBitBtn9Click();
    void RzBitBtn10Click();
    void RzBitBtn65Click();
    void RzBitBtn73Click();
    void RzBitBtn14Click();
    void RzBitBtn8Click();
    void RzBitBtn11Click();
    void RzBitBtn12Click();
    void RzBitBtn13Click();
    void RzBitBtn1Click();
    void RzBitBtn3Click();
    void RzBitBtn7Click();
    void deleteSelectedLine();
    void deletePhrase();

    // Opens the line editor over a cell (quantity or unit price) of a line.
    void openEditor(QTreeWidgetItem *line, int column);
    void closeEditor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildCustomerStrip();
    QWidget *buildExamination();
    QWidget *buildRefractionTab();
    QWidget *buildFieldTab(const char *tab);
    QWidget *buildPicking();
    QWidget *buildBottom();
    void buildFloatingPanels();
    void fillValueLists(double sphMin, double sphMax, double step, double cylMin, double cylMax);
    void updateCallPointButtons();
    void runMemberSearch(bool whole);
    void runItemSearch();
    void runPhraseSearch();
    void showMember(const QString &code, const QString &id);
    void clearMemberPanel();
    void addPickedLine();
    void recomputeTotal();
    void editorEdited(const QString &text);
    void moveEditor(int rowStep, int columnStep);
    bool enterInExamination(QWidget *w);
    bool keyOf(QObject *watched, QKeyEvent *event);
    QTreeWidgetItem *lineOf(int row) const;

    TFdm *m_dm;
    QString m_customerNo;                 // the member shown (Empid), walk-in number after a walk-in confirmation
    QStringList m_staffCodes;
    QHash<QString, QWidget *> m_examByColumn;   // lower-case column -> control
    QList<QWidget *> m_examinationControls;
    QHash<QWidget *, QWidget *> m_enterNext;
    QTimer *m_memberTimer;
    QTimer *m_itemTimer;
    QTreeWidgetItem *m_editLine = nullptr;
    int m_editColumn = -1;
    bool m_settingMemo = false;
};
