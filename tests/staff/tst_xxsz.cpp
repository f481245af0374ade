// Remark phrase editor.
#include "TestEnv.h"
#include "staff/Pxxsz.h"

#include <QPlainTextEdit>
#include <QtTest>

// Tests for the remark phrase editor TFxxsz. They check that blank text is refused, that typed
// text is stored unchanged, that an existing phrase is edited in place, that a failed save keeps
// the form open and that Escape closes it without saving.
class TestXxsz : public QObject {
    Q_OBJECT
private slots:
    void blankPhraseRefused_data()
    {
        QTest::addColumn<QString>("text");
        // All three rows must count as blank, so the check has to ignore spaces, tabs and line
        // breaks alike, not only an empty string.
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("blank lines") << " \n\t ";
    }
    void blankPhraseRefused()
    {
        QFETCH(QString, text);
        TestEnv env;
        TFxxsz form(env.dm.get());
        form.show();
        form.RzMemo1->setPlainText(text);
        clickButton(&form, "RzBitBtn1");
        // A refusal shows exactly one message and writes no row. The form stays open with focus
        // back in the memo, so the user can type at once.
        QCOMPARE(env.ui.messages(), QStringList({"请填写备注信息！"}));
        QCOMPARE(env.count("YGRemark"), 0);
        QVERIFY(form.isVisible());
        QCOMPARE(form.focusWidget(), form.RzMemo1);
    }

    // The phrase is stored exactly as typed, leading blanks and quotes included.
    void phraseStoredAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("leading blanks") << "  请按时复查";
        QTest::newRow("quote") << "it's 'ok'";
    }
    void phraseStoredAsTyped()
    {
        QFETCH(QString, text);
        TestEnv env;
        TFxxsz form(env.dm.get());
        form.show();
        form.RzMemo1->setPlainText(text);
        clickButton(&form, "RzBitBtn1");
        QVERIFY(env.ui.messages().isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The stored text must equal the typed text. Leading blanks are not trimmed, and single
        // quotes reach the row intact. Every phrase saved here gets YGLx "YG".
        QCOMPARE(env.rows("select YGnr, YGLx from YGRemark"), QList<QStringList>({{text, "YG"}}));
    }

    void editsTheCurrentPhrase()
    {
        TestEnv env;
        env.exec("Insert into YGRemark(YGnr,YGLx) values('第一句','YG')");
        env.exec("Insert into YGRemark(YGnr,YGLx) values('第二句','YG')");
        // The id below is read from ADOQcxfx2 after this open. The form then shows the second
        // phrase, so that is the row the id names.
        env.dm->OpenQuery(env.dm->ADOQcxfx2, "select * from YGRemark where YGLx='YG'", "第二句", "YGnr");
        TFxxsz form(env.dm.get());
        // The id is padded with blanks, so setPhraseId must tolerate surrounding whitespace.
        form.setPhraseId(" " + env.dm->ADOQcxfx2->FieldByName("YGid").asString() + " ");
        form.show();
        QCOMPARE(form.RzMemo1->toPlainText(), QStringLiteral("第二句"));
        form.RzMemo1->setPlainText(" 改过的");
        clickButton(&form, "RzBitBtn1");
        // Only the second row changes, and its leading blank is kept. The count of 2 shows the
        // save updated that row instead of inserting a new one.
        QCOMPARE(env.rows("select YGnr from YGRemark order by YGid"), QList<QStringList>({{"第一句"}, {" 改过的"}}));
        QCOMPARE(env.count("YGRemark"), 2);
    }

    void failedSaveStaysOpen()
    {
        TestEnv env;
        // Inserts into YGRemark are made to fail. The form must report the failure, stay open and
        // keep the typed text.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "noins", "INSERT", "YGRemark"));
        TFxxsz form(env.dm.get());
        form.show();
        form.RzMemo1->setPlainText("一句话");
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.ui.messages(), QStringList({"保存失败！"}));
        QVERIFY(form.isVisible());
        QCOMPARE(form.RzMemo1->toPlainText(), QStringLiteral("一句话"));
    }

    void closeDoesNotSave()
    {
        TestEnv env;
        TFxxsz form(env.dm.get());
        form.show();
        form.RzMemo1->setPlainText("一句话");
        // Escape closes the form, and the count of 0 shows that closing never saves.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(env.count("YGRemark"), 0);
    }
};

QTEST_MAIN(TestXxsz)
#include "tst_xxsz.moc"
