#pragma once
// The main window: title strip, the functional tabs with their navigation buttons,
// the status bar, the hotkeys, the collaborative-workstation layouts, the one-shot
// reminder timer, the rights loader and closing through the exit dialog.
#include <QDate>
#include <QMainWindow>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class TFdm;

class TFmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmain(TFdm *dm, QWidget *parent = nullptr);
    ~TFmain() override;

    TFdm *dm() const { return m_dm; }

    // Loads the operator's right flags, enables the guarded buttons and copies the shop's
    // custom captions into System.ini and the sale screen. False (after its message and
    // ending the program) when the operator has no rights row.
    bool LoadRights(const QString &code);

    // Every navigation button: name, caption, tab (0 = title strip).
    struct NavButton {
        QString name;
        QString caption;
        int tab;
        bool hidden;
    };
    static const QVector<NavButton> &navButtons();
    // Whether the current rights allow a navigation button.
    bool rightAllows(const QString &buttonName) const;
    // Enables each navigation button that has an opener and whose right allows it.
    void updateNavigation();

    void FormShow();
    void Timer1Timer();
    void RzPageControl1Change(int index);
    // Asks through the exit dialog; true when the window may close.
    bool FormCloseQuery();
    void RzBmpButton1Click();   // updater

    QDate followUpDate;          // follow-up date proposed by the sale screen

    QTabWidget *RzPageControl1 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createTitleStrip();
    QWidget *createNavPage(int tab);
    QWidget *createSaleStandIn();
    QWidget *createRolePage(int tab);
    void createStatusBar();
    void openFromButton(const QString &name);
    bool handleHotkey(int key);
    void setGridTitle(QWidget *grid, int column, const QString &title);
    void setTabShown(int tabSheet, bool shown);

    TFdm *m_dm;
    QTimer *m_clockTimer = nullptr;
    QLabel *m_clock = nullptr;
    bool m_shownOnce = false;
};
