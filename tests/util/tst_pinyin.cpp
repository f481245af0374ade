/*
 * Qt Test cases for PinyinCode, which turns text into a code of pinyin initials or whole
 * syllables, for PinyinCodeOfGbk on raw GBK bytes, and for the PinyinTable lookup tables. As the
 * rows show, flag value 1 gives whole syllables instead of initials, value 2 writes "?" for a GBK
 * symbol without a reading, and value 4 keeps punctuation, hyphens and spaces. The result is cut
 * to maxLength as a plain prefix of the full code. The table tests check that kSyllables holds 393
 * sorted main syllables, an empty entry at 394 and extras after it, and that every kIndex entry
 * names one of them or is 0.
 */
#include "util/Gbk.h"
#include "util/Pinyin.h"
#include "util/PinyinTable.h"

#include <QtTest>

class TestPinyin : public QObject {
    Q_OBJECT
private slots:
    void code_data();
    void code();
    void gbkBytes_data();
    void gbkBytes();
    void fixedReadings_data();
    void fixedReadings();
    void neverLongerThanMaximum_data();
    void neverLongerThanMaximum();
    void syllableTable();
    void level1Coverage();
    void indexOnlyNamesSyllables();
};

void TestPinyin::code_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");

    // With flags 2 each character gives one capital letter; ASCII letters and digits pass through,
    // and lower case is raised to upper.
    QTest::newRow("initials") << "张三" << 2 << 255 << "ZS";
    QTest::newRow("shop") << "眼镜店" << 2 << 255 << "YJD";
    QTest::newRow("letters and digits kept") << "王小明A1" << 2 << 255 << "WXMA1";
    QTest::newRow("lower case raised") << "li明b" << 2 << 255 << "LIMB";
    QTest::newRow("hyphen dropped") << "李-丽" << 2 << 255 << "LL";
    QTest::newRow("hyphen kept with bit 2") << "李-丽" << 6 << 255 << "L-L";
    // Full-width letters and digits come out as plain ASCII with their case kept, unlike ASCII
    // letters, which are raised.
    QTest::newRow("full-width keeps case") << "ａｂ１" << 2 << 255 << "ab1";
    QTest::newRow("full-width punctuation dropped") << "ａ！Ｂ" << 2 << 255 << "aB";
    QTest::newRow("full-width punctuation kept") << "ａ！Ｂ" << 4 << 255 << "a!B";
    QTest::newRow("circled number") << "②号" << 2 << 255 << "2H";
    QTest::newRow("whole syllables") << "张三" << 1 << 255 << "ZHANGSAN";
    QTest::newRow("whole syllable lv") << "绿色" << 1 << 255 << "LVSE";
    QTest::newRow("empty") << "" << 2 << 255 << "";
    // An ASCII "?" counts as punctuation: flags 2 drops it and only value 4 keeps it, so a "?" in
    // the output does not always mark a symbol without a reading.
    QTest::newRow("question marks dropped") << "???" << 2 << 255 << "";
    QTest::newRow("question marks kept") << "???" << 4 << 255 << "???";
    QTest::newRow("space kept with bit 2") << "a b" << 4 << 255 << "A B";
    QTest::newRow("ordinary") << "啊张王李眼镜店" << 1 << 255 << "AZHANGWANGLIYANJINGDIAN";
    // Symbols without a reading: "?" only with bit 1.
    QTest::newRow("symbol marked") << "张、三" << 2 << 255 << "Z?S";
    QTest::newRow("symbol dropped") << "张、三" << 0 << 255 << "ZS";
    // The emoji is outside GBK and vanishes even with value 2, which marks only GBK symbols that
    // have no reading.
    QTest::newRow("not in GBK") << QString::fromUtf8("张\xF0\x9F\x98\x80") << 2 << 255 << "Z";
    // Numbered symbols (row 0xA2).
    QTest::newRow("small roman") << "ⅰⅹ" << 2 << 255 << "110";
    QTest::newRow("dotted") << "⒈⒛" << 2 << 255 << "120";
    QTest::newRow("bracketed") << "⑴⒇" << 2 << 255 << "120";
    QTest::newRow("circled") << "①⑩" << 2 << 255 << "110";
    QTest::newRow("ideographic") << "㈠㈩" << 2 << 255 << "110";
    QTest::newRow("roman") << "ⅠⅫ" << 2 << 255 << "112";
    // Greek (row 0xA6).
    QTest::newRow("greek upper") << "ΑΘΦΧΨΩ" << 0 << 255 << "ATHPHKHPSO";
    QTest::newRow("greek lower") << "αβγδεζηικλμνξοπρστυ" << 0 << 255 << "ABGDEZEIKLMNXOPRSTU";
    QTest::newRow("greek whole") << "θω" << 1 << 255 << "THO";
    // Cutting.
    QTest::newRow("cut initials") << "眼镜店" << 2 << 2 << "YJ";
    // maxLength cuts the finished code, not whole syllables: ZHANGSAN cut to 3 gives ZHA.
    QTest::newRow("cut inside a syllable") << "张三" << 1 << 3 << "ZHA";
    QTest::newRow("cut digits of a symbol") << "⒛" << 2 << 1 << "2";
    // A maximum of 0 gives an empty code, whatever the text.
    QTest::newRow("maximum zero") << "张三" << 2 << 0 << "";
}

void TestPinyin::code()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    QCOMPARE(PinyinCode(text, flags, maxLength), expected);
}

void TestPinyin::gbkBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    // 张 = D5C5; a lone lead byte at the end is a single-byte character.
    QTest::newRow("lone lead dropped") << QByteArray("\xD5\xC5\xB0") << 2 << "Z";
    QTest::newRow("lone lead only") << QByteArray("\xB0") << 2 << "";
    // 0x31 is below the GBK trail byte range, so B0 stands alone and is dropped while the digit 1
    // is kept.
    QTest::newRow("lead before low byte") << QByteArray("\xB0\x31") << 2 << "1";
    // A low trail byte in row A2 is a symbol without a reading: "?" with value 2, nothing at flags
    // 0; the gap at A2E3 gives nothing even with value 2.
    QTest::newRow("row A2 low trail marked") << QByteArray("\xA2\x50") << 2 << "?";
    QTest::newRow("row A2 low trail dropped") << QByteArray("\xA2\x50") << 0 << "";
    QTest::newRow("row A2 gap") << QByteArray("\xA2\xE3") << 2 << "";
    QTest::newRow("row A6 outside the letters") << QByteArray("\xA6\xB9") << 2 << "?";
    QTest::newRow("unassigned code") << QByteArray("\xA1\x40") << 2 << "?";
}

void TestPinyin::gbkBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    // A maximum of 255 is long enough that none of these rows is cut.
    QCOMPARE(PinyinCodeOfGbk(bytes, flags, 255), expected);
}

void TestPinyin::fixedReadings_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("syllable");
    // Each character must give exactly this syllable; ü is written v in LV and NV but ue in LUE
    // and NUE, and 居 gives JU.
    const char *pairs[][2] = {
        {"行", "HANG"}, {"乐", "LE"}, {"朝", "CHAO"}, {"长", "ZHANG"}, {"重", "ZHONG"},
        {"曾", "CENG"}, {"单", "DAN"}, {"解", "JIE"}, {"会", "HUI"}, {"仇", "CHOU"},
        {"朴", "PU"}, {"区", "QU"}, {"沈", "SHEN"}, {"盖", "GAI"}, {"尉", "WEI"},
        {"都", "DOU"}, {"率", "LV"}, {"绿", "LV"}, {"女", "NV"}, {"略", "LUE"},
        {"虐", "NUE"}, {"居", "JU"}, {"嗯", "N"}};
    for (const auto &p : pairs)
        QTest::newRow(p[0]) << QString::fromUtf8(p[0]) << QString::fromLatin1(p[1]);
}

void TestPinyin::fixedReadings()
{
    QFETCH(QString, character);
    QFETCH(QString, syllable);
    // One row checks both modes: value 1 gives the whole syllable and value 2 its first letter, so
    // 嗯 gives N either way.
    QCOMPARE(PinyinCode(character, 1, 255), syllable);
    QCOMPARE(PinyinCode(character, 2, 255), syllable.left(1));
}

void TestPinyin::neverLongerThanMaximum_data()
{
    QTest::addColumn<int>("flags");
    QTest::newRow("initials") << 2;
    QTest::newRow("whole syllables") << 1;
    QTest::newRow("keep all") << 7;
}

void TestPinyin::neverLongerThanMaximum()
{
    QFETCH(int, flags);
    // The text mixes characters, ASCII, a numbered symbol, a full-width letter and punctuation,
    // Greek and a hyphen, so a cut falls inside each kind of output at some maximum.
    const QString text = QStringLiteral("壮观双创Zhuang庄⒛ｘ！α-θ");
    const QString full = PinyinCode(text, flags, 255);
    QVERIFY(full.size() > 10);
    // Each maximum must give exactly the prefix of the full code, and going two past the full
    // length checks that a large maximum returns the whole code unchanged.
    for (int max = 0; max <= full.size() + 2; ++max) {
        const QString cut = PinyinCode(text, flags, max);
        QCOMPARE(cut, full.left(max));
    }
}

void TestPinyin::syllableTable()
{
    using PinyinTable::kSyllables;
    // Entry 0 is not checked here; the main syllables run from 1 ("a") to 393 ("zuo"), 394 is
    // empty and the extras follow from 395.
    QCOMPARE(QString::fromLatin1(kSyllables[1]), QStringLiteral("a"));
    QCOMPARE(QString::fromLatin1(kSyllables[393]), QStringLiteral("zuo"));
    QCOMPARE(QString::fromLatin1(kSyllables[394]), QString());
    const QStringList tail = {"ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv"};
    for (int i = 0; i < tail.size(); ++i)
        QCOMPARE(QString::fromLatin1(kSyllables[395 + i]), tail.at(i));
    // Main syllables must be 1 to 6 lower-case ASCII letters, in sorted order, all different and
    // none of them an extra, so 393 distinct strings fill entries 1..393.
    const QRegularExpression syllable(QStringLiteral("^[a-z]{1,6}$"));
    QStringList main;
    for (int i = 1; i <= 393; ++i) {
        const QString s = QString::fromLatin1(kSyllables[i]);
        QVERIFY2(syllable.match(s).hasMatch(), qPrintable(s));
        QVERIFY2(!tail.contains(s), qPrintable(s));
        main << s;
    }
    QStringList sorted = main;
    sorted.sort();
    QCOMPARE(main, sorted);
    QCOMPARE(QSet<QString>(main.begin(), main.end()).size(), 393);
    QVERIFY(main.contains("lue") && main.contains("nue") && main.contains("ju"));
}

void TestPinyin::level1Coverage()
{
    // GB2312 level 1: B0A1-D7F9, trail bytes A1-FE.
    int checked = 0;
    // Level 1 spans 40 lead bytes of 94 trail bytes each, less D7FA–D7FE, so 40 * 94 - 5 = 3755
    // codes, which the final count confirms.
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9)
                break;
            QByteArray code;
            code.append(char(lead)).append(char(trail));
            // On failure the code is printed in hex, such as b0a1 for lead B0 and trail A1.
            QVERIFY2(PinyinTable::syllableOf(lead, trail) != 0,
                     qPrintable(QString::number(lead * 256 + trail, 16)));
            // The same through the text form, as callers use it.
            const QString initial = PinyinCode(Gbk::decode(code), 2, 255);
            QVERIFY2(initial.size() == 1 && initial.at(0).isUpper(),
                     qPrintable(QString::number(lead * 256 + trail, 16)));
            ++checked;
        }
    }
    QCOMPARE(checked, 3755);
}

void TestPinyin::indexOnlyNamesSyllables()
{
    int withReading = 0;
    // kIndex holds one syllable number per code in a grid of kRows by kColumns; 0 means no
    // reading, and 394, the empty entry, must never appear.
    for (int i = 0; i < PinyinTable::kRows * PinyinTable::kColumns; ++i) {
        const int s = PinyinTable::kIndex[i];
        QVERIFY(s >= 0 && s <= PinyinTable::kSyllableCount && s != 394);
        withReading += s != 0;
    }
    // About 20,700 codes carry a reading: the CJK ideographs of GBK.
    QVERIFY2(withReading > 20500 && withReading < 21100, qPrintable(QString::number(withReading)));
    // A lead byte or trail byte of FF is outside the GBK byte ranges, so lookup gives 0 for both
    // pairs.
    QCOMPARE(PinyinTable::syllableOf(0xFF, 0xA1), 0);
    QCOMPARE(PinyinTable::syllableOf(0xB0, 0xFF), 0);
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
