// The parameter dialog: load of every parameter code and workstation setting, the
// saves of its tabs, the shop code box, Ctrl+S, tab visibility by rights, the
// short-message account cipher, and the main-window button that opens it.
#include "TestEnv.h"
#include "admin/ParamOps.h"
#include "admin/WorkstationCipher.h"
#include "admin/pxtcssz.h"
#include "widgets/Navigation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace {

// Reads one System.ini value through the data module's config object. The "<missing>" default lets
// a test tell a key that was never written apart from a key written as an empty string.
QString ini(TestEnv &env, const char *section, const char *key)
{
    return env.dm->Config->readString(QLatin1String(section), QLatin1String(key), QStringLiteral("<missing>"));
}

// Every parameter row that the parameter tab writes, as text.
QList<QStringList> parameterRows(TestEnv &env)
{
    // Rows are ordered by code so the comparison against a literal list is stable. A column that
    // is NULL comes back from env.rows as the text "<null>", which is how the expected lists spell
    // it.
    return env.rows(QStringLiteral("select code,Zmvalue,Zmvalue1,Zmvalue3,Intvalue,Bitvalue1,Flvalue,Flvalue1 from xtcs "
                                   "order by code"));
}

// Seeds eight xtcs rows whose values differ from the dialog's design defaults, so a test can tell
// a loaded value from an untouched one. fieldCaptionsSave relies on the count of eight.
void seedParameters(TestEnv &env)
{
    // '-' with '0.0' loads as the cut-off box (RzCheckBox28) plus the keep-to-jiao box
    // (RzCheckBox2), as loadsEveryCode checks.
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1) values('JZYSJE','-','0.0')"));
    env.exec(QStringLiteral("insert into xtcs(code,Intvalue) values('HYJFBZ',25)"));
    // Intvalue 300 fills RzSpinEdit4 and the true Bitvalue1 ticks RzCheckBox9.
    env.exec(QStringLiteral("insert into xtcs(code,Intvalue,Bitvalue1) values('HYJFINS',300,True)"));
    // Each YGDGL value feeds one box and is shown with two decimals. Zmvalue '12' becomes RzEdit1
    // "12.00" and Zmvalue1 '-6.5' becomes RzEdit2 "-6.50". Flvalue1 6 becomes RzEdit3 "6.00",
    // Flvalue 0.5 becomes RzEdit4 "0.50", and Zmvalue3 '-4' becomes RzEdit24 "-4.00".
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1,Flvalue1,Flvalue,Zmvalue3) "
                            "values('YGDGL','12','-6.5',6,0.5,'-4')"));
    // Intvalue fills RzSpinEdit6 and Zmvalue selects the matching text in RzComboBox5.
    env.exec(QStringLiteral("insert into xtcs(code,Intvalue,Zmvalue) values('SFJZ_JIFD',100,'允许')"));
    // AHOT is the shop code shown in RzEdit19 on the maintenance tab.
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue) values('AHOT','QD')"));
    // The six caption columns fill customerFieldEdits in column order, Zmvalue to index 0 through
    // Zmvalue5 to index 5.
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5) "
                            "values('CUSTOMER_ZDY','职业','单位','爱好','QQ','微信','车牌')"));
    // The same six-column layout, read into itemFieldEdits.
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5) "
                            "values('XFXM_ZDY','球镜','柱镜','色号','型号','材料','膜层')"));
}

} // namespace

// Each private slot is one QTest case, and a slot named with "_data" supplies its table of rows.
// Every case builds its own TestEnv, so nothing a case writes to the database or the ini file
// reaches the next case.
class TestPxtcssz : public QObject {
    Q_OBJECT

private slots:
    // ---- the rounding rule of the checkout ("JZYSJE") ----
    void savesRoundingRule_data()
    {
        // The five rounding boxes in order: RzCheckBox27, 28, 29, 1 and 2. The last two columns
        // are the expected Zmvalue (mode) and Zmvalue1 (precision) of the saved JZYSJE row.
        QTest::addColumn<bool>("round");    // 四舍五入
        QTest::addColumn<bool>("cut");      // 直接舍去
        QTest::addColumn<bool>("up");       // 进一法
        QTest::addColumn<bool>("yuan");     // 保留到元
        QTest::addColumn<bool>("jiao");     // 保留到角
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("precision");
        // With no mode ticked, Zmvalue is stored as NULL. With no precision ticked, the precision
        // falls back to two decimals, "0.00".
        QTest::newRow("nothing ticked") << false << false << false << false << false << "<null>" << "0.00";
        // Rounding and round-up both ticked store "45", so rounding takes precedence over "+".
        QTest::newRow("round and up") << true << false << true << false << false << "45" << "0.00";
        // Cut and round-up store "-", so cut takes precedence over round-up. The jiao box alone
        // gives one decimal, "0.0".
        QTest::newRow("cut and up") << false << true << true << false << true << "-" << "0.0";
        QTest::newRow("up") << false << false << true << false << false << "+" << "0.00";
        // Yuan and jiao both ticked store "0", so yuan takes precedence over jiao.
        QTest::newRow("yuan and jiao") << false << false << false << true << true << "<null>" << "0";
    }
    // Nothing is seeded, so the save has to create the JZYSJE row. Expecting exactly one row also
    // shows the row is not duplicated.
    void savesRoundingRule()
    {
        QFETCH(bool, round);
        QFETCH(bool, cut);
        QFETCH(bool, up);
        QFETCH(bool, yuan);
        QFETCH(bool, jiao);
        QFETCH(QString, mode);
        QFETCH(QString, precision);
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        child<QCheckBox>(&form, "RzCheckBox27")->setChecked(round);
        child<QCheckBox>(&form, "RzCheckBox28")->setChecked(cut);
        child<QCheckBox>(&form, "RzCheckBox29")->setChecked(up);
        child<QCheckBox>(&form, "RzCheckBox1")->setChecked(yuan);
        child<QCheckBox>(&form, "RzCheckBox2")->setChecked(jiao);
        // RzBitBtn1 saves the whole parameter tab. Success is reported with a
        // restart-to-take-effect message and is followed by one terminate call.
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.rows(QStringLiteral("select Zmvalue,Zmvalue1 from xtcs where code='JZYSJE'")),
                 (QList<QStringList>{{mode, precision}}));
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功,重启软件生效！"));
        QCOMPARE(env.ui.terminateCalls, 1);
    }

    // ---- the whole parameter tab ----
    void savesParameterTabAndEndsTheProgram()
    {
        // Sets every control the parameter tab writes, then compares each xtcs row and each
        // System.ini key against the typed values.
        TestEnv env;
        seedParameters(env);
        TFxtcssz form(env.dm.get());
        form.show();
        // The printer combo is editable (see loadsWorkstationSettings), so setCurrentText takes a
        // name even when no installed printer has it.
        child<QComboBox>(&form, "RzComboBox1")->setCurrentText(QStringLiteral("收银小票机"));
        child<QLineEdit>(&form, "RzEdit5")->setText(QStringLiteral("明视眼镜"));
        child<QLineEdit>(&form, "RzEdit6")->setText(QStringLiteral("欢迎光临"));
        child<QLineEdit>(&form, "RzEdit7")->setText(QStringLiteral("谢谢惠顾"));
        child<QLineEdit>(&form, "RzEdit8")->setText(QStringLiteral("电话 8888"));
        child<QCheckBox>(&form, "RzCheckBox11")->setChecked(true);
        child<QSpinBox>(&form, "RzSpinEdit1")->setValue(2);
        // Index 1 is written to Print_FM as "1", so the ini value is the combo index.
        child<QComboBox>(&form, "RzComboBox2")->setCurrentIndex(1);
        child<QLineEdit>(&form, "RzEdit33")->setText(QStringLiteral("/srv/备份"));
        child<QSpinBox>(&form, "RzSpinEdit2")->setValue(3);
        child<QSpinBox>(&form, "RzSpinEdit3")->setValue(30);
        // A negative value is accepted here and written to EMPREASH as "-1".
        child<QSpinBox>(&form, "RzSpinEdit7")->setValue(-1);
        child<QCheckBox>(&form, "RzCheckBox13")->setChecked(true);
        child<QCheckBox>(&form, "RzCheckBox18")->setChecked(true);
        // Index 2 is written to CUS_COM as "3": the port number is the index plus one, and
        // loadsWorkstationSettings maps 2 back to "COM2".
        child<QComboBox>(&form, "RzComboBox15")->setCurrentIndex(2);
        child<QLineEdit>(&form, "RzEdit18")->setText(QStringLiteral("9600"));
        // RzSpinEdit5 goes to the HYJFBZ Intvalue and RzSpinEdit4 to the HYJFINS Intvalue. The
        // unticked RzCheckBox9 that follows becomes HYJFINS Bitvalue1 "0".
        child<QSpinBox>(&form, "RzSpinEdit5")->setValue(5);
        child<QSpinBox>(&form, "RzSpinEdit4")->setValue(50);
        child<QCheckBox>(&form, "RzCheckBox9")->setChecked(false);
        // These five boxes become the YGDGL row. RzEdit1 and RzEdit2 keep their text ("8.00",
        // "-4.00"), RzEdit24 "-3.00" is stored as Zmvalue3 "-3", and RzEdit3 and RzEdit4 land in
        // the float columns as 6 and 0.25.
        child<QLineEdit>(&form, "RzEdit1")->setText(QStringLiteral("8.00"));
        child<QLineEdit>(&form, "RzEdit2")->setText(QStringLiteral("-4.00"));
        child<QLineEdit>(&form, "RzEdit3")->setText(QStringLiteral("6.00"));
        child<QLineEdit>(&form, "RzEdit4")->setText(QStringLiteral("0.25"));
        child<QLineEdit>(&form, "RzEdit24")->setText(QStringLiteral("-3.00"));
        child<QSpinBox>(&form, "RzSpinEdit6")->setValue(10);
        child<QComboBox>(&form, "RzComboBox5")->setCurrentText(QStringLiteral("不允许"));
        clickButton(&form, "RzBitBtn1");

        // Exactly one message is shown, so no warning or error is raised on the way to success.
        QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("保存成功,重启软件生效！")});
        QCOMPARE(env.ui.terminateCalls, 1);
        // The wait state is entered once, not nested, and is left again by the end (depth back to
        // 0).
        QCOMPARE(env.ui.maxWaitDepth, 1);
        QCOMPARE(env.ui.waitDepth, 0);
        // JZYSJE keeps '-' and '0.0' because the boxes loaded from it were not changed. AHOT,
        // CUSTOMER_ZDY and XFXM_ZDY are not part of this save and keep their seeded values.
        // CUSTOMER_ZDY and XFXM_ZDY show "QQ" and "型号" because parameterRows selects Zmvalue3.
        QCOMPARE(parameterRows(env),
                 (QList<QStringList>{
                     {"AHOT", "QD", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
                     {"CUSTOMER_ZDY", "职业", "单位", "QQ", "<null>", "<null>", "<null>", "<null>"},
                     {"HYJFBZ", "<null>", "<null>", "<null>", "5", "<null>", "<null>", "<null>"},
                     {"HYJFINS", "<null>", "<null>", "<null>", "50", "0", "<null>", "<null>"},
                     {"JZYSJE", "-", "0.0", "<null>", "<null>", "<null>", "<null>", "<null>"},
                     {"SFJZ_JIFD", "不允许", "<null>", "<null>", "10", "<null>", "<null>", "<null>"},
                     {"XFXM_ZDY", "球镜", "柱镜", "型号", "<null>", "<null>", "<null>", "<null>"},
                     {"YGDGL", "8.00", "-4.00", "-3", "<null>", "<null>", "0.25", "6"},
                 }));
        // Each pair is the value read back from System.ini and the value the form was given.
        // Ticked boxes read back as "1", and the backup folder sits under section Dbpth, key
        // Dbpath1.
        const QList<std::pair<QString, QString>> keys = {
            {ini(env, "sydPrint", "sydPrint"), "收银小票机"}, {ini(env, "Title1", "Title1"), "明视眼镜"},
            {ini(env, "Title2", "Title2"), "欢迎光临"},       {ini(env, "last1", "last1"), "谢谢惠顾"},
            {ini(env, "last2", "last2"), "电话 8888"},        {ini(env, "Print", "Print"), "1"},
            {ini(env, "Print_count", "Print_count"), "2"},    {ini(env, "Print_FM", "Print_FM"), "1"},
            {ini(env, "Dbpth", "Dbpath1"), "/srv/备份"},      {ini(env, "EMPBIRTH", "EMPBIRTH"), "3"},
            {ini(env, "KCYXQ", "KCYXQ"), "30"},              {ini(env, "MeMony_box", "MeMony_box"), "1"},
            {ini(env, "CUS_SHOW", "CUS_SHOW"), "1"},          {ini(env, "CUS_COM", "CUS_COM"), "3"},
            {ini(env, "CUS_PORT", "CUS_PORT"), "9600"},       {ini(env, "EMPREASH", "EMPREASH"), "-1"},
        };
        // QCOMPARE returns from the test on the first mismatch, so a failure names the first key
        // that differs.
        for (const auto &[actual, expected] : keys)
            QCOMPARE(actual, expected);
    }

    // Every row must end in "保存失败！" with both stores untouched. Two rows give a non-numeric step
    // or cylinder minimum. Five rows make the database refuse the INSERT of one code, and one row
    // makes the ini write fail.
    void failedSaveLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("cylinderMin");
        QTest::addColumn<QString>("failingCode");   // the xtcs insert that fails
        QTest::addColumn<bool>("iniFails");         // System.ini cannot be written
        QTest::newRow("step not a number") << "abc" << "-5.00" << "" << false;
        QTest::newRow("cylinder minimum not a number") << "0.25" << "x" << "" << false;
        // One row per code that the parameter save inserts into xtcs, named after that code.
        for (const char *code : {"JZYSJE", "HYJFBZ", "YGDGL", "HYJFINS", "SFJZ_JIFD"})
            QTest::newRow(qPrintable(QStringLiteral("insert %1 fails").arg(QLatin1String(code))))
                << "0.25" << "-5.00" << QString::fromLatin1(code) << false;
        QTest::newRow("System.ini cannot be written") << "0.25" << "-5.00" << "" << true;
    }
    void failedSaveLeavesEverythingAsItWas()
    {
        QFETCH(QString, step);
        QFETCH(QString, cylinderMin);
        QFETCH(QString, failingCode);
        QFETCH(bool, iniFails);
        TestEnv env;
        seedParameters(env);
        // A known old title lets the test check that the typed "新标题" never reaches System.ini.
        env.dm->Config->writeString(QStringLiteral("Title1"), QStringLiteral("Title1"), QStringLiteral("旧标题"));
        if (!failingCode.isEmpty()) {
            // Refuses inserts of just this code, so the save can fail after other codes were
            // already written. The row comparison below then proves that those earlier writes were
            // undone too.
            QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse", "INSERT", "xtcs", QStringLiteral("NEW.code = '%1'").arg(failingCode)));
        }
        // Makes the next ini file save fail, covering a failure that comes from the ini side
        // instead of the database.
        if (iniFails)
            IniFile::failNextSave();
        // The raw bytes are kept so the file can later be checked byte for byte, not only through
        // the config reader.
        QFile file(env.folder() + QStringLiteral("System.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray iniBefore = file.readAll();
        file.close();
        const auto before = parameterRows(env);
        TFxtcssz form(env.dm.get());
        form.show();
        // Changes land in both stores (a rounding box and a spin box in xtcs, a title in
        // System.ini), so a partial write on either side would show up.
        child<QCheckBox>(&form, "RzCheckBox27")->setChecked(true);
        child<QSpinBox>(&form, "RzSpinEdit5")->setValue(99);
        child<QLineEdit>(&form, "RzEdit5")->setText(QStringLiteral("新标题"));
        child<QLineEdit>(&form, "RzEdit4")->setText(step);
        child<QLineEdit>(&form, "RzEdit24")->setText(cylinderMin);
        clickButton(&form, "RzBitBtn1");

        QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("保存失败！")});
        // A failed save does not end the program, and the dialog stays open for another try.
        QCOMPARE(env.ui.terminateCalls, 0);
        QVERIFY(form.isVisible());
        // The rows are identical to the snapshot whichever step failed, including the case where
        // only the ini write failed.
        QCOMPARE(parameterRows(env), before);
        QCOMPARE(ini(env, "Title1", "Title1"), QStringLiteral("旧标题"));
        // The file is wholly as it was, and nothing was left beside it.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), iniBefore);
        file.close();
        // The filter on "System" catches any temporary or backup copy that a failed write might
        // leave in the folder.
        QCOMPARE(QDir(env.folder()).entryList(QDir::Files).filter(QStringLiteral("System")), QStringList{"System.ini"});
        // No database transaction is left open after the failure.
        QCOMPARE(env.dm->transactionDepth(), 0);
        QCOMPARE(env.ui.waitDepth, 0);
    }

    // ---- load ----
    void loadsEveryCode()
    {
        // Loads the seeded rows and checks that each one reaches its box. The expected values
        // follow the notes on seedParameters.
        TestEnv env;
        seedParameters(env);
        TFxtcssz form(env.dm.get());
        form.show();
        QVERIFY(!child<QCheckBox>(&form, "RzCheckBox27")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox28")->isChecked());
        QVERIFY(!child<QCheckBox>(&form, "RzCheckBox29")->isChecked());
        QVERIFY(!child<QCheckBox>(&form, "RzCheckBox1")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox2")->isChecked());
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit5")->value(), 25);
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit4")->value(), 300);
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox9")->isChecked());
        QCOMPARE(child<QLineEdit>(&form, "RzEdit1")->text(), QStringLiteral("12.00"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit2")->text(), QStringLiteral("-6.50"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit3")->text(), QStringLiteral("6.00"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit4")->text(), QStringLiteral("0.50"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit24")->text(), QStringLiteral("-4.00"));
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit6")->value(), 100);
        QCOMPARE(child<QComboBox>(&form, "RzComboBox5")->currentText(), QStringLiteral("允许"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit19")->text(), QStringLiteral("QD"));
        const QStringList customer = {"职业", "单位", "爱好", "QQ", "微信", "车牌"};
        const QStringList item = {"球镜", "柱镜", "色号", "型号", "材料", "膜层"};
        // The loop walks all six caption boxes of both lists in column order.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(form.customerFieldEdits.at(i)->text(), customer.at(i));
            QCOMPARE(form.itemFieldEdits.at(i)->text(), item.at(i));
        }
    }

    // Only JZYSJE is stored, with '+' and '0'. That ticks round-up (RzCheckBox29) and keep-to-yuan
    // (RzCheckBox1); every other control keeps the value it was built with.
    void missingCodesKeepTheDesignTexts()
    {
        TestEnv env;
        env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1) values('JZYSJE','+','0')"));
        TFxtcssz form(env.dm.get());
        form.show();
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox29")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox1")->isChecked());
        // With no YGDGL or HYJFBZ rows, the design defaults show: 10, 10.00, -5.00, 8.00, 0.25 and
        // -5.00. The ini-backed controls below show their own defaults.
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit5")->value(), 10);
        QCOMPARE(child<QLineEdit>(&form, "RzEdit1")->text(), QStringLiteral("10.00"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit2")->text(), QStringLiteral("-5.00"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit3")->text(), QStringLiteral("8.00"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit4")->text(), QStringLiteral("0.25"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit24")->text(), QStringLiteral("-5.00"));
        QCOMPARE(child<QComboBox>(&form, "RzComboBox5")->currentText(), QStringLiteral("不允许"));
        QCOMPARE(form.customerFieldEdits.at(0)->text(), QStringLiteral("自定义1"));
        QCOMPARE(form.itemFieldEdits.at(5)->text(), QStringLiteral("加膜情况"));
        // The default backup folder is the program folder followed by "Autobak/".
        QCOMPARE(child<QLineEdit>(&form, "RzEdit33")->text(), env.folder() + QStringLiteral("Autobak/"));
        // A missing Print_FM selects "普通", while a stored 0 selects "58" (see
        // loadsWorkstationSettings).
        QCOMPARE(child<QComboBox>(&form, "RzComboBox2")->currentText(), QStringLiteral("普通"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit18")->text(), QStringLiteral("2400"));
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit7")->value(), 15);
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit2")->value(), -1);
    }

    // Writes every workstation key the dialog reads before the dialog is built, then checks each
    // control.
    void loadsWorkstationSettings()
    {
        TestEnv env;
        SystemIni *c = env.dm->Config;
        c->writeString("sydPrint", "sydPrint", "前台打印机");
        c->writeString("Title1", "Title1", "标题一");
        c->writeString("Title2", "Title2", "标题二");
        c->writeString("last1", "last1", "尾注一");
        c->writeString("last2", "last2", "尾注二");
        c->writeBool("Print", "Print", true);
        c->writeInteger("Print_count", "Print_count", 3);
        c->writeInteger("Print_FM", "Print_FM", 0);
        c->writeString("Dbpth", "Dbpath1", "/data/bak");
        c->writeInteger("EMPBIRTH", "EMPBIRTH", 7);
        c->writeInteger("KCYXQ", "KCYXQ", 60);
        c->writeInteger("EMPREASH", "EMPREASH", 90);
        c->writeString("DXQM", "DXQM", "【明视】");
        c->writeInteger("InforCom", "InforCom", 4);
        c->writeBool("MeMony_box", "MeMony_box", true);
        c->writeBool("CUS_SHOW", "CUS_SHOW", true);
        c->writeInteger("CUS_COM", "CUS_COM", 2);
        c->writeString("CUS_PORT", "CUS_PORT", "4800");
        c->writeBool("SYD", "SYD_KFSEE", true);
        c->writeBool("SYD", "SYD_YY", true);
        c->writeBool("SYD", "SYD_KF", false);
        c->writeBool("WIN", "WinTime_ZD", true);
        c->writeBool("WIN", "WinTime_JH", true);
        TFxtcssz form(env.dm.get());
        form.show();
        // The combo lists the installed printers and still shows the stored name, which need not
        // be one of them.
        auto *printers = child<QComboBox>(&form, "RzComboBox1");
        QVERIFY(printers->isEditable());
        QStringList listed;
        for (int i = 0; i < printers->count(); ++i)
            listed << printers->itemText(i);
        QCOMPARE(listed, QPrinterInfo::availablePrinterNames());
        QCOMPARE(printers->currentText(), QStringLiteral("前台打印机"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit5")->text(), QStringLiteral("标题一"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit6")->text(), QStringLiteral("标题二"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit7")->text(), QStringLiteral("尾注一"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit8")->text(), QStringLiteral("尾注二"));
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox11")->isChecked());
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit1")->value(), 3);
        QCOMPARE(child<QComboBox>(&form, "RzComboBox2")->currentText(), QStringLiteral("58"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit33")->text(), QStringLiteral("/data/bak"));
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit2")->value(), 7);
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit3")->value(), 60);
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit7")->value(), 90);
        QCOMPARE(child<QLineEdit>(&form, "Edit1")->text(), QStringLiteral("【明视】"));
        QCOMPARE(child<QSpinBox>(&form, "RzSpinEdit14")->value(), 4);
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox13")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox18")->isChecked());
        // A stored CUS_COM of 2 selects "COM2".
        QCOMPARE(child<QComboBox>(&form, "RzComboBox15")->currentText(), QStringLiteral("COM2"));
        QCOMPARE(child<QLineEdit>(&form, "RzEdit18")->text(), QStringLiteral("4800"));
        // The five SYD and WIN switches are loaded from their keys, so SYD_KF=false leaves
        // RzCheckBox25 unticked.
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox31")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox24")->isChecked());
        QVERIFY(!child<QCheckBox>(&form, "RzCheckBox25")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox26")->isChecked());
        QVERIFY(child<QCheckBox>(&form, "RzCheckBox30")->isChecked());
        QVERIFY(!child<QCheckBox>(&form, "RzCheckBox104")->isChecked());   // never loaded
    }

    // ---- 数据维护 ----
    void shopCodeBoxTakesOnlyLetters()
    {
        // The shop code box accepts letters only and beeps on every rejected key.
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        auto *box = child<QLineEdit>(&form, "RzEdit19");
        QTest::keyClicks(box, QStringLiteral("Ab"));
        QCOMPARE(box->text(), QStringLiteral("Ab"));
        QCOMPARE(env.ui.beeps, 0);
        // A digit is dropped and counted as one beep.
        QTest::keyClick(box, Qt::Key_5, Qt::NoModifier);
        QCOMPARE(box->text(), QStringLiteral("Ab"));
        QCOMPARE(env.ui.beeps, 1);
        // The dash, the space and a CJK character are each rejected, so the beeps go from 1 to 4.
        QTest::keyClicks(box, QStringLiteral("- "));
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
        QCOMPARE(box->text(), QStringLiteral("Ab"));
        QCOMPARE(env.ui.beeps, 4);
        // Editing keys pass through without a beep.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("A"));
        QCOMPARE(env.ui.beeps, 4);
    }

    void shopCodeSaveTakesEffectAtOnce()
    {
        // Saving the shop code writes xtcs and also updates the session's shop code in memory.
        // Unlike the parameter save, it does not end the program.
        TestEnv env;
        env.exec(QStringLiteral("insert into xtcs(code,Zmvalue) values('AHOT','OLD')"));
        env.dm->Session.shopCode = QStringLiteral("OLD");
        TFxtcssz form(env.dm.get());
        form.show();
        // The surrounding spaces are trimmed before saving, so " NEW " is stored as "NEW".
        child<QLineEdit>(&form, "RzEdit19")->setText(QStringLiteral(" NEW "));
        clickButton(&form, "RzBitBtn6");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功！"));
        QCOMPARE(env.rows(QStringLiteral("select Zmvalue from xtcs where code='AHOT'")),
                 (QList<QStringList>{{"NEW"}}));
        QCOMPARE(env.dm->Session.shopCode, QStringLiteral("NEW"));
        QCOMPARE(env.ui.terminateCalls, 0);
    }

    void fieldCaptionsSave_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("code");
        // The two caption rows and their save buttons: RzBitBtn21 for customer captions,
        // RzBitBtn10 for item captions.
        QTest::newRow("customer") << "RzBitBtn21" << "CUSTOMER_ZDY";
        QTest::newRow("item") << "RzBitBtn10" << "XFXM_ZDY";
    }
    void fieldCaptionsSave()
    {
        QFETCH(QString, button);
        QFETCH(QString, code);
        TestEnv env;
        seedParameters(env);
        TFxtcssz form(env.dm.get());
        form.show();
        // Picks the caption list that the saved code belongs to.
        const QList<QLineEdit *> &edits = code == QLatin1String("XFXM_ZDY") ? form.itemFieldEdits : form.customerFieldEdits;
        // These values check trimming (" 甲 " becomes "甲"), a quote kept as typed ("丙's"), and an
        // empty box stored as an empty string, not NULL.
        const QStringList typed = {" 甲 ", "乙", "丙's", "丁", "", "己"};
        for (int i = 0; i < 6; ++i)
            edits.at(i)->setText(typed.at(i));
        clickButton(&form, button);
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功！"));
        QCOMPARE(env.rows(QStringLiteral("select Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5 from xtcs where code='")
                          + code + QStringLiteral("'")),
                 (QList<QStringList>{{"甲", "乙", "丙's", "丁", "", "己"}}));
        // After the save there are still eight xtcs rows: the code's row is replaced, not added
        // again.
        QCOMPARE(env.count(QStringLiteral("xtcs")), 8);
    }

    // Both the caption row and the shop code row are refused on INSERT. Each save then reports
    // failure, and the rows already in the table keep their old values.
    void failedCaptionSaveKeepsTheRow()
    {
        TestEnv env;
        seedParameters(env);
        QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse", "INSERT", "xtcs", "NEW.code IN ('AHOT', 'CUSTOMER_ZDY')"));
        env.dm->Session.shopCode = QStringLiteral("QD");
        TFxtcssz form(env.dm.get());
        form.show();
        form.customerFieldEdits.at(0)->setText(QStringLiteral("新"));
        clickButton(&form, "RzBitBtn21");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存失败！"));
        child<QLineEdit>(&form, "RzEdit19")->setText(QStringLiteral("NEW"));
        clickButton(&form, "RzBitBtn6");
        QCOMPARE(env.ui.messages(), (QStringList{"保存失败！", "保存失败！"}));
        QCOMPARE(env.scalar(QStringLiteral("select Zmvalue from xtcs where code='CUSTOMER_ZDY'")).toString(),
                 QStringLiteral("职业"));
        QCOMPARE(env.scalar(QStringLiteral("select Zmvalue from xtcs where code='AHOT'")).toString(), QStringLiteral("QD"));
        // The session's shop code changes only when the save succeeds.
        QCOMPARE(env.dm->Session.shopCode, QStringLiteral("QD"));
    }

    void warehouseChoice()
    {
        // Builds a warehouse list with a padded name and a duplicated code, then checks both the
        // selection and the save.
        TestEnv env;
        env.exec(QStringLiteral("delete from Base"));   // a new file holds the warehouse "000"
        // The padded name is shown trimmed in the combo.
        env.exec(QStringLiteral("insert into Base(code,mc) values('001',' 总店库 ')"));
        env.exec(QStringLiteral("insert into Base(code,mc) values('002','分店库')"));
        env.exec(QStringLiteral("insert into Base(code,mc) values('002','分店二库')"));
        // With the code stored as "002" matching two rows, the index check below shows the later
        // match is selected.
        env.dm->Config->writeString("BASE", "BASE", "002");
        TFxtcssz form(env.dm.get());
        form.show();
        auto *combo = child<QComboBox>(&form, "RzComboBox3");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("总店库"));
        QCOMPARE(combo->currentIndex(), 2);   // the last row with the code
        combo->setCurrentIndex(0);
        // RzBitBtn5 writes the code of the selected row, "001", not its name.
        clickButton(&form, "RzBitBtn5");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功！"));
        QCOMPARE(ini(env, "BASE", "BASE"), QStringLiteral("001"));
    }

    void warehouseWithoutMatchSelectsTheFirst()
    {
        TestEnv env;
        env.exec(QStringLiteral("insert into Base(code,mc) values('001','总店库')"));
        env.exec(QStringLiteral("insert into Base(code,mc) values('002','分店库')"));
        // When no row matches the stored code, the first row is selected.
        TFxtcssz form(env.dm.get());   // BASE defaults to "000"
        form.show();
        QCOMPARE(child<QComboBox>(&form, "RzComboBox3")->currentIndex(), 0);
    }

    // Each switch is written to System.ini the moment it is clicked, with no save button involved.
    void workstationSwitchesWrittenOnClick_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("库存不足不允许销售") << "RzCheckBox31" << "SYD" << "SYD_KFSEE";
        QTest::newRow("仅看本店营业数据") << "RzCheckBox24" << "SYD" << "SYD_YY";
        QTest::newRow("仅用本店库房") << "RzCheckBox25" << "SYD" << "SYD_KF";
        QTest::newRow("本机允许更改结算日期") << "RzCheckBox26" << "WIN" << "WinTime_ZD";
        QTest::newRow("本机允许更改进货日期") << "RzCheckBox30" << "WIN" << "WinTime_JH";
    }
    void workstationSwitchesWrittenOnClick()
    {
        QFETCH(QString, box);
        QFETCH(QString, section);
        QFETCH(QString, key);
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        auto *b = child<QCheckBox>(&form, box);
        b->click();
        // The switches are stored as "1" and "0", and a second click writes the value back.
        QCOMPARE(env.dm->Config->readString(section, key), QStringLiteral("1"));
        b->click();
        QCOMPARE(env.dm->Config->readString(section, key), QStringLiteral("0"));
    }

    // RzCheckBox24 and RzCheckBox25 start hidden, and each Ctrl+S toggles both. It works from the
    // dialog and from inside an edit box.
    void ctrlSTogglesTheHiddenBoxes()
    {
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        auto *yy = child<QCheckBox>(&form, "RzCheckBox24");
        auto *kf = child<QCheckBox>(&form, "RzCheckBox25");
        QVERIFY(yy->isHidden() && kf->isHidden());
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!yy->isHidden() && !kf->isHidden());
        // From inside a box too, the shop code box included (no beep there).
        QTest::keyClick(child<QLineEdit>(&form, "RzEdit19"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(yy->isHidden() && kf->isHidden());
        QCOMPARE(env.ui.beeps, 0);
        QTest::keyClick(child<QLineEdit>(&form, "RzEdit5"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!yy->isHidden() && !kf->isHidden());
    }

    // WH_CS controls tab 0 and WH_SJ controls tab 1, while tab 2 is always shown. The current tab
    // is the first visible one: 0, 0, 1 and 2 in the four rows.
    void tabsFollowTheRights_data()
    {
        QTest::addColumn<bool>("cs");
        QTest::addColumn<bool>("sj");
        QTest::addColumn<int>("current");
        QTest::newRow("both") << true << true << 0;
        QTest::newRow("parameters only") << true << false << 0;
        QTest::newRow("maintenance only") << false << true << 1;
        QTest::newRow("neither") << false << false << 2;
    }
    void tabsFollowTheRights()
    {
        QFETCH(bool, cs);
        QFETCH(bool, sj);
        QFETCH(int, current);
        TestEnv env;
        // The rights are set in the session before the form is built, because the tabs are hidden
        // while the form is being set up.
        env.dm->Session.rights.insert(QStringLiteral("WH_CS"), cs);
        env.dm->Session.rights.insert(QStringLiteral("WH_SJ"), sj);
        TFxtcssz form(env.dm.get());
        form.show();
        auto *tabs = child<QTabWidget>(&form, "RzPageControl1");
        QCOMPARE(tabs->tabText(0), QStringLiteral("参数设置"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("数据维护"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("其它设置"));
        QCOMPARE(tabs->isTabVisible(0), cs);
        QCOMPARE(tabs->isTabVisible(1), sj);
        QVERIFY(tabs->isTabVisible(2));
        QCOMPARE(tabs->currentIndex(), current);
    }

    void escAndCloseButtonsClose()
    {
        TestEnv env;
        // A fresh form is built for each way of closing. Each way must hide the dialog with a
        // Rejected result and no terminate call.
        for (const char *how : {"Esc", "RzBitBtn2", "RzBitBtn8"}) {
            TFxtcssz form(env.dm.get());
            form.show();
            if (qstrcmp(how, "Esc") == 0)
                QTest::keyClick(child<QLineEdit>(&form, "RzEdit5"), Qt::Key_Escape);
            else
                clickButton(&form, QLatin1String(how));
            QVERIFY2(!form.isVisible(), how);
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }
        QCOMPARE(env.ui.terminateCalls, 0);
    }

    void enterInABoxPressesNoButton()
    {
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        // Return in an edit box triggers no default button: nothing is saved, no message is shown
        // and the dialog stays open.
        QTest::keyClick(child<QLineEdit>(&form, "RzEdit5"), Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(env.ui.terminateCalls, 0);
        QVERIFY(env.ui.messages().isEmpty());
    }

    void chooseBackupFolder()
    {
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        auto *tabs = child<QTabWidget>(&form, "RzPageControl1");
        tabs->setCurrentIndex(2);
        // The fake UI hands out queued answers to file dialogs; once the queue is empty, a file
        // dialog counts as cancelled.
        env.ui.fileAnswers << QStringLiteral("/media/usb/眼镜店数据备份");
        clickButton(&form, "RzBitBtn37");
        QCOMPARE(child<QLineEdit>(&form, "RzEdit33")->text(), QStringLiteral("/media/usb/眼镜店数据备份"));
        // The folder chooser is opened with a filter for *.dat files.
        QCOMPARE(env.ui.fileDialogFilters.last(), QStringLiteral("数据库文件(*.dat)"));
        // Choosing a folder switches to tab 0, where RzEdit33 is shown.
        QCOMPARE(tabs->currentIndex(), 0);
        tabs->setCurrentIndex(1);
        // After a cancel the text stays as it was, but the dialog still switches from tab 1 to tab
        // 0.
        clickButton(&form, "RzBitBtn37");   // cancelled
        QCOMPARE(child<QLineEdit>(&form, "RzEdit33")->text(), QStringLiteral("/media/usb/眼镜店数据备份"));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void buttonsOfOtherFunctionsExistDisabled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("确认初始化") << "RzBitBtn30" << "确认初始化";
        QTest::newRow("全选") << "RzBitBtn33" << "全选";
        QTest::newRow("全不选") << "RzBitBtn34" << "全不选";
        QTest::newRow("数据备份") << "RzBitBtn31" << "数据备份";
        QTest::newRow("数据恢复") << "RzBitBtn32" << "数据恢复";
        QTest::newRow("确定清除") << "RzBitBtn3" << "确定清除";
        QTest::newRow("确定初始化") << "RzBitBtn4" << "确定初始化";
        QTest::newRow("导入客户资料") << "RzBitBtn35" << "导入客户资料";
    }
    // These buttons exist with their captions but are disabled. The form is not shown, so this is
    // checked straight after construction. The list of 17 initialise boxes is checked by first and
    // last caption.
    void buttonsOfOtherFunctionsExistDisabled()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        TestEnv env;
        TFxtcssz form(env.dm.get());
        auto *b = child<QPushButton>(&form, name);
        QCOMPARE(b->text(), caption);
        QVERIFY(!b->isEnabled());
        QCOMPARE(form.initBoxes.size(), 17);
        QCOMPARE(form.initBoxes.first()->text(), QStringLiteral("消费明细"));
        QCOMPARE(form.initBoxes.last()->text(), QStringLiteral("积分清零"));
    }

    // ---- 其它设置: short messages ----
    void modemModeWritesNoAccount()
    {
        // The platform account is typed first and the mode is then switched to modem, which flips
        // the page stack to modemPage. Saving in modem mode must not store the typed account
        // anywhere.
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        child<QRadioButton>(&form, "RzRadioButton9")->setChecked(true);
        child<QLineEdit>(&form, "RzEdit31")->setText(QStringLiteral("shop01"));
        child<QLineEdit>(&form, "RzEdit32")->setText(QStringLiteral("secret"));
        child<QRadioButton>(&form, "RzRadioButton10")->setChecked(true);
        QCOMPARE(child<QStackedWidget>(&form, "smsPages")->currentWidget()->objectName(), QStringLiteral("modemPage"));
        child<QLineEdit>(&form, "Edit1")->setText(QStringLiteral("【明视】"));
        child<QSpinBox>(&form, "RzSpinEdit14")->setValue(3);
        child<QCheckBox>(&form, "RzCheckBox104")->setChecked(true);
        // RzBitBtn7 saves the short-message settings. In modem mode InforWake is "1", the ticked
        // RzCheckBox104 writes DXQF "1", and the spin box writes InforCom.
        clickButton(&form, "RzBitBtn7");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功！"));
        QCOMPARE(ini(env, "DXQM", "DXQM"), QStringLiteral("【明视】"));
        QCOMPARE(ini(env, "InforWake", "InforWake"), QStringLiteral("1"));
        QCOMPARE(ini(env, "DXQF", "DXQF"), QStringLiteral("1"));
        QCOMPARE(ini(env, "InforCom", "InforCom"), QStringLiteral("3"));
        // The account keys are derived from the program folder, so the test asks the dialog for
        // their names instead of spelling them out.
        const QString nameKey = TFxtcssz::accountNameKey(env.folder());
        const QString passKey = TFxtcssz::accountPassKey(env.folder());
        QVERIFY(!env.dm->Config->hasKey(nameKey, nameKey));
        QVERIFY(!env.dm->Config->hasKey(passKey, passKey));
        QFile f(env.folder() + QStringLiteral("System.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The raw file is searched as well, in case the account was stored under some other key.
        QVERIFY(!f.readAll().contains("shop01"));
    }

    void platformModeEnciphersTheAccount()
    {
        // The block ends the first dialog before System.ini is read back, so its save is complete.
        TestEnv env;
        {
            TFxtcssz form(env.dm.get());
            form.show();
            child<QRadioButton>(&form, "RzRadioButton9")->setChecked(true);
            QCOMPARE(child<QStackedWidget>(&form, "smsPages")->currentWidget()->objectName(), QStringLiteral("platformPage"));
            child<QLineEdit>(&form, "RzEdit31")->setText(QStringLiteral(" shop01 "));
            child<QLineEdit>(&form, "RzEdit32")->setText(QStringLiteral("s3cret!"));
            child<QCheckBox>(&form, "RzCheckBox104")->setChecked(true);
            clickButton(&form, "RzBitBtn7");
            QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功！"));
        }
        // Platform mode writes InforWake "0".
        QCOMPARE(ini(env, "InforWake", "InforWake"), QStringLiteral("0"));
        QFile f(env.folder() + QStringLiteral("System.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        QVERIFY(!file.contains("shop01"));
        QVERIFY(!file.contains("s3cret"));
        const QString nameKey = TFxtcssz::accountNameKey(env.folder());
        // The stored name deciphers with this folder's key to "shop01", with the spaces typed
        // around it trimmed.
        QCOMPARE(WorkstationCipher::local(env.folder()).decipher(env.dm->Config->readString(nameKey, nameKey)),
                 QStringLiteral("shop01"));

        // Opened again: the platform page with the deciphered account; "启用短信群发" starts unticked.
        TFxtcssz again(env.dm.get());
        // InforWake "0" selects the platform button on load, and both fields come back deciphered.
        // Even though DXQF was saved as "1", RzCheckBox104 loads unticked.
        again.show();
        QVERIFY(child<QRadioButton>(&again, "RzRadioButton9")->isChecked());
        QCOMPARE(child<QStackedWidget>(&again, "smsPages")->currentWidget()->objectName(), QStringLiteral("platformPage"));
        QCOMPARE(child<QLineEdit>(&again, "RzEdit31")->text(), QStringLiteral("shop01"));
        QCOMPARE(child<QLineEdit>(&again, "RzEdit32")->text(), QStringLiteral("s3cret!"));
        QCOMPARE(child<QLineEdit>(&again, "RzEdit32")->echoMode(), QLineEdit::Password);
        QVERIFY(!child<QCheckBox>(&again, "RzCheckBox104")->isChecked());
    }

    void accountOfAnotherMachineLoadsEmpty()
    {
        TestEnv env;
        // An account enciphered with another key fails to decipher here, and both fields load
        // empty instead of showing garbage.
        const WorkstationCipher other(QByteArrayLiteral("0123456789abcdef0123456789abcdef"));
        const QString nameKey = TFxtcssz::accountNameKey(env.folder());
        const QString passKey = TFxtcssz::accountPassKey(env.folder());
        env.dm->Config->writeString(nameKey, nameKey, other.encipher(QStringLiteral("shop01")));
        env.dm->Config->writeString(passKey, passKey, other.encipher(QStringLiteral("s3cret")));
        // InforWake false selects platform mode on load, so the account fields are the ones
        // filled.
        env.dm->Config->writeBool("InforWake", "InforWake", false);
        env.dm->Config->writeBool("DXQF", "DXQF", true);
        TFxtcssz form(env.dm.get());
        form.show();
        QVERIFY(child<QRadioButton>(&form, "RzRadioButton9")->isChecked());
        QCOMPARE(child<QLineEdit>(&form, "RzEdit31")->text(), QString());
        QCOMPARE(child<QLineEdit>(&form, "RzEdit32")->text(), QString());
    }

    void platformModeNeedsNameAndPassword_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Text made of spaces only counts as empty. Each row must produce just its one message and
        // leave focus on the offending box.
        QTest::newRow("no name") << "  " << "x" << "账号不能为空！" << "RzEdit31";
        QTest::newRow("no password") << "shop01" << " " << "密码不能为空！" << "RzEdit32";
    }
    void platformModeNeedsNameAndPassword()
    {
        QFETCH(QString, name);
        QFETCH(QString, pass);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        child<QTabWidget>(&form, "RzPageControl1")->setCurrentIndex(2);
        child<QRadioButton>(&form, "RzRadioButton9")->setChecked(true);
        child<QLineEdit>(&form, "RzEdit31")->setText(name);
        child<QLineEdit>(&form, "RzEdit32")->setText(pass);
        clickButton(&form, "RzBitBtn7");
        QCOMPARE(env.ui.messages(), QStringList{message});
        QCOMPARE(form.focusWidget() ? form.focusWidget()->objectName() : QString(), focus);
        // A rejected save writes nothing, so InforWake is still absent.
        QCOMPARE(ini(env, "InforWake", "InforWake"), QStringLiteral("<missing>"));
    }

    // The key is random, kept in a file only the program's user can read, one per
    // program folder; the machine id (readable by every local user) opens nothing.
    void keyFileIsPrivateAndRandom()
    {
        // Two program folders give two independent ciphers. The key file is 32 bytes and has no
        // group or other read or write bits.
        TestEnv env;
        QTemporaryDir other;
        const WorkstationCipher here = WorkstationCipher::local(env.folder());
        const WorkstationCipher there = WorkstationCipher::local(other.path());
        QVERIFY(here.isValid() && there.isValid());
        const QString path = WorkstationCipher::keyFilePath(env.folder());
        QFile key(path);
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.size(), qint64(32));
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        const QString box = here.encipher(QStringLiteral("s3cret"));
        // Reloading the key from the same folder deciphers what the first instance enciphered.
        QCOMPARE(WorkstationCipher::local(env.folder()).decipher(box), QStringLiteral("s3cret"));   // the same key again
        // The other folder's key and the legacy cipher both fail on this ciphertext, and the
        // workstation tag differs from the legacy one.
        QCOMPARE(there.decipher(box), QString());
        QCOMPARE(WorkstationCipher::legacy().decipher(box), QString());
        QVERIFY(here.workstationTag() != WorkstationCipher::legacy().workstationTag());
    }

    // An account enciphered the old way is read once and written again under the new key.
    void legacyAccountIsReenciphered()
    {
        // Old entries sit under keys made of the cipher's workstation tag plus "name" and "Pass".
        TestEnv env;
        const WorkstationCipher legacy(QByteArrayLiteral("0123456789abcdef0123456789abcdef"));
        const QString oldName = legacy.workstationTag() + QStringLiteral("name");
        const QString oldPass = legacy.workstationTag() + QStringLiteral("Pass");
        SystemIni *ini = env.dm->Config;
        ini->writeString(oldName, oldName, legacy.encipher(QStringLiteral("shop01")));
        ini->writeString(oldPass, oldPass, legacy.encipher(QStringLiteral("s3cret")));
        QString name, pass;
        // Reading with the legacy cipher returns the account, removes the old keys and rewrites
        // the name under this folder's key. The legacy key can no longer decipher the new entry.
        QVERIFY(ShortMessageAccount::read(*ini, env.folder(), &name, &pass, legacy));
        QCOMPARE(name, QStringLiteral("shop01"));
        QCOMPARE(pass, QStringLiteral("s3cret"));
        QVERIFY(!ini->hasKey(oldName, oldName));
        QVERIFY(!ini->hasKey(oldPass, oldPass));
        const QString newName = TFxtcssz::accountNameKey(env.folder());
        QCOMPARE(WorkstationCipher::local(env.folder()).decipher(ini->readString(newName, newName)), QStringLiteral("shop01"));
        QCOMPARE(legacy.decipher(ini->readString(newName, newName)), QString());
        // From now on the old key is not needed.
        name.clear();
        // A cipher built from an empty key is passed here, and the name still comes back, so the
        // second read takes the new entry and needs no old key.
        QVERIFY(ShortMessageAccount::read(*ini, env.folder(), &name, &pass, WorkstationCipher(QByteArray())));
        QCOMPARE(name, QStringLiteral("shop01"));
        // The dialog shows it.
        ini->writeBool("InforWake", "InforWake", false);
        ini->writeBool("DXQF", "DXQF", true);
        TFxtcssz form(env.dm.get());
        QCOMPARE(child<QLineEdit>(&form, "RzEdit31")->text(), QStringLiteral("shop01"));
    }

    void cipherIsBoundToTheMachine()
    {
        // Two fixed keys that differ, used to check that the ciphertext is bound to its key.
        const WorkstationCipher a(QByteArrayLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
        const WorkstationCipher b(QByteArrayLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
        const QString box = a.encipher(QStringLiteral("账户 01"));
        QVERIFY(!box.isEmpty());
        // Enciphering the same text twice gives different ciphertexts.
        QVERIFY(box != a.encipher(QStringLiteral("账户 01")));   // a fresh nonce each time
        bool ok = false;
        // The optional ok flag reports success, and it is cleared when a different key fails.
        QCOMPARE(a.decipher(box, &ok), QStringLiteral("账户 01"));
        QVERIFY(ok);
        QCOMPARE(b.decipher(box, &ok), QString());
        QVERIFY(!ok);
        // One character in the middle is replaced, so the ciphertext is damaged but still decodes.
        // Decipher rejects it and returns an empty string.
        QString damaged = box;
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(a.decipher(damaged), QString());
        // Text that is not base64, and empty text, also give an empty result.
        QCOMPARE(a.decipher(QStringLiteral("not base64 !")), QString());
        QCOMPARE(a.decipher(QString()), QString());
        QVERIFY(a.workstationTag() != b.workstationTag());
        // The workstation tag does not contain the key text itself.
        QVERIFY(!a.workstationTag().contains(QStringLiteral("aaaa")));
        // A cipher with an empty key is invalid and enciphers to an empty string.
        const WorkstationCipher none{QByteArray()};
        QVERIFY(!none.isValid());
        QCOMPARE(none.encipher(QStringLiteral("x")), QString());
    }

    void machineIdFallsBack()
    {
        QTemporaryDir dir;
        // The first candidate path does not exist, so the reader moves on to the next one.
        const QString missing = dir.filePath(QStringLiteral("machine-id"));
        const QString dbus = dir.filePath(QStringLiteral("dbus-machine-id"));
        QFile f(dbus);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("feedfacefeedfacefeedfacefeedface\n");
        f.close();
        // The id is read from the second file with its trailing newline removed. If no candidate
        // exists, the result is an empty array.
        QCOMPARE(WorkstationCipher::readMachineId({missing, dbus}), QByteArrayLiteral("feedfacefeedfacefeedfacefeedface"));
        QCOMPARE(WorkstationCipher::readMachineId({missing}), QByteArray());
    }

    // ---- the main window's button ----
    void systemSettingsButtonOpensTheDialog()
    {
        TestEnv env;
        // The main window's button name is registered with Navigation, which returns a function
        // that opens the dialog for a data module and a parent.
        QVERIFY(Navigation::hasOpener(QStringLiteral("RzBmpButton3")));
        bool handled = false;
        // The fake UI calls this hook for each modal dialog. It checks the title and closes the
        // dialog with RzBitBtn2, so the opener returns instead of blocking.
        env.ui.onModal([&](QDialog *d) {
            handled = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("参数设置"));
            clickButton(d, "RzBitBtn2");
        });
        Navigation::opener(QStringLiteral("RzBmpButton3"))(env.dm.get(), nullptr);
        QVERIFY(handled);
        // The dialog is recorded by its class name, and exactly one dialog is shown.
        QCOMPARE(env.ui.modalsShown, QStringList{QStringLiteral("TFxtcssz")});
    }

    // Renders each tab; with LENSORA_SCREENS set, saves them there as issue5-<n>.png.
    void rendersEveryTab()
    {
        TestEnv env;
        // A warehouse row gives the warehouse combo an entry to draw.
        env.exec(QStringLiteral("insert into Base(code,mc) values('000','总店库')"));
        TFxtcssz form(env.dm.get());
        form.show();
        auto *tabs = child<QTabWidget>(&form, "RzPageControl1");
        const QString dir = qEnvironmentVariable("LENSORA_SCREENS");
        const char *names[] = {"params", "maintenance", "other"};
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Pending events are processed so the newly selected tab is laid out before it is
            // grabbed.
            QCoreApplication::processEvents();
            const QPixmap shot = form.grab();
            QVERIFY(!shot.isNull());
            // Each tab must render at least 800 pixels wide. Files are saved only when the
            // environment variable names a folder, which is created if needed.
            QVERIFY(shot.width() >= 800);
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                QVERIFY(shot.save(dir + QStringLiteral("/issue5-%1-%2.png").arg(i + 1).arg(QLatin1String(names[i]))));
            }
        }
    }
};

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestPxtcssz)
#include "tst_pxtcssz.moc"
