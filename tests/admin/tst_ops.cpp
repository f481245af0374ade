// The admin operations on their own, without their forms: parameters and operators.
#include "TestEnv.h"
#include "admin/OperatorOps.h"
#include "admin/ParamOps.h"
#include "admin/Password.h"
#include "admin/Rights.h"

#include <QtTest>

class TestOps : public QObject {
    Q_OBJECT
private slots:
    void parametersRoundTrip();
    void parametersOfANewShop();
    void operatorSaveRemoveAndPassword();
    void operatorSaveFailsWhole();
};

// Reads back through a second TFdm on the same folder, so the values come from storage and not
// from the saving module's memory. Shop code and captions come back trimmed, and the saving
// module's session takes the new shop code.
void TestOps::parametersRoundTrip()
{
    TestEnv env;
    ParamOps::ParameterTab v;
    v.sydPrint = "POS-58";
    v.Title1 = "明视眼镜";
    v.Print_FM = 2;
    v.EMPREASH = 30;
    v.CUS_PORT = "9600";
    v.roundingMode = QStringLiteral("45");
    v.roundingPrecision = "0.0";
    v.yuanPerPoint = 5;
    v.sphereMax = "12";
    v.sphereMin = "-20";
    v.cylinderMax = "0";
    v.step = "0.25";
    v.cylinderMin = "-6";
    v.referralPoints = 3;
    v.multiLevelReferral = true;
    v.pointsPerYuan = 100;
    v.manualPoints = "允许";
    ParamOps::saveParameterTab(env.dm.get(), v);
    ParamOps::saveShopCode(env.dm.get(), " AHOT ");
    ParamOps::saveFieldCaptions(env.dm.get(), "CUSTOMER_ZDY", {" 职业 ", "单位", "", "", "", ""});

    // Read back by a data module of its own, as the next start does.
    TFdm other(env.folder());
    const ParamOps::ParameterTab r = ParamOps::loadParameterTab(&other);
    QCOMPARE(r.sydPrint, QString("POS-58"));
    QCOMPARE(r.Title1, QString("明视眼镜"));
    QCOMPARE(r.Print_FM, 2);
    QCOMPARE(r.EMPREASH, 30);
    QCOMPARE(r.CUS_PORT, QString("9600"));
    // Each has* flag reports that its parameter group was found in storage.
    QVERIFY(r.hasRounding && r.hasYuanPerPoint && r.hasSpectacleRange && r.hasReferral && r.hasPointsPayment);
    QCOMPARE(r.roundingMode.toString(), QString("45"));
    QCOMPARE(r.roundingPrecision, QString("0.0"));
    QCOMPARE(r.yuanPerPoint, 5);
    QCOMPARE(r.stepValue.asFloat(), 0.25);
    QCOMPARE(r.cylinderMinValue.asString(), QString("-6"));
    QCOMPARE(r.referralPoints, 3);
    QVERIFY(r.multiLevelReferral);
    QCOMPARE(r.pointsPerYuan, 100);
    QCOMPARE(r.manualPoints, QString("允许"));
    QCOMPARE(r.shopCode, QString("AHOT"));
    QCOMPARE(r.customerCaptions.value(0), QString("职业"));
    // The four empty captions still count, giving six entries.
    QCOMPARE(r.customerCaptions.size(), 6);
    QCOMPARE(env.dm->Session.shopCode, QString("AHOT"));
}

void TestOps::parametersOfANewShop()
{
    TestEnv env;
    // With xtcs emptied, the groups stored there report absent, the shop code is null, and
    // Print_FM falls back to 3.
    env.exec("delete from xtcs");
    const ParamOps::ParameterTab r = ParamOps::loadParameterTab(env.dm.get());
    QVERIFY(!r.hasRounding && !r.hasSpectacleRange && !r.hasReferral);
    QVERIFY(r.shopCode.isNull());
    QCOMPARE(r.Print_FM, 3);   // System.ini's default
}

void TestOps::operatorSaveRemoveAndPassword()
{
    TestEnv env;
    OperatorData d;
    d.code = " C01 ";
    d.name = "收银一";
    d.posCode = "000";
    for (const RightDef &r : Rights::table())
        d.boxes.insert(r.box, false);
    // Only the first right in the table is granted; every other box is false.
    d.boxes.insert(Rights::table().first().box, true);
    OperatorOps::save(env.dm.get(), d);
    QVERIFY(OperatorOps::exists(env.dm.get(), "C01"));
    QCOMPARE(env.scalar("select user_ztmc from users where user_bh='C01'").toString(), QString("可用"));
    // The operator's rights are kept as a single Userqx row, whatever the number of boxes.
    QCOMPARE(env.count("Userqx where Usercode='C01'"), 1);

    // setPassword returns the number of operators changed: 1 for C01 and 0 for an unknown code.
    QCOMPARE(OperatorOps::setPassword(env.dm.get(), "C01", "secret"), 1);
    const QString stored = env.scalar("select user_pass from users where user_bh='C01'").toString();
    QVERIFY(stored != "secret");
    // The stored password differs from the typed text, yet the padded " secret " still matches, so
    // surrounding spaces do not matter to the check.
    QCOMPARE(Password::check(stored, " secret "), Password::Check::Match);
    QCOMPARE(OperatorOps::setPassword(env.dm.get(), "NOBODY", "x"), 0);

    OperatorOps::remove(env.dm.get(), "C01");
    QVERIFY(!OperatorOps::exists(env.dm.get(), "C01"));
    QCOMPARE(env.count("Userqx where Usercode='C01'"), 0);
    // Removing deletes both the users and Userqx rows and writes one xtrz entry of kind XGSC.
    QCOMPARE(env.count("xtrz where xtrz_lb='XGSC'"), 1);
}

// When inserting the rights row fails, save throws DbError and no users row remains either, with
// transaction depth back at 0. The operator and its rights are therefore written in one
// transaction that is rolled back as a whole.
void TestOps::operatorSaveFailsWhole()
{
    TestEnv env;
    QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse", "INSERT", "Userqx"));
    OperatorData d;
    d.code = "C02";
    d.name = "收银二";
    d.posCode = "000";
    QVERIFY_THROWS_EXCEPTION(DbError, OperatorOps::save(env.dm.get(), d));
    QVERIFY(!OperatorOps::exists(env.dm.get(), "C02"));
    QCOMPARE(env.dm->transactionDepth(), 0);
}

QTEST_MAIN(TestOps)
#include "tst_ops.moc"
