// System.ini: defaults, encodings, case rules and writes.
#include "core/SystemIni.h"
#include "util/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Each private slot runs as its own test case, and every case that touches disk uses its own
// QTemporaryDir, so no case sees another's System.ini.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultsForMissingAndEmptyFile();
    void readsGbkAndKeepsItWhenWriting();
    void readsUtf8AndKeepsIt();
    void sectionsAndKeysIgnoreCase();
    void booleansAreOneAndZero();
    void writeKeepsOtherLinesAndComments();
    void unchangedLinesKeepTheirBytes();
    void unreadableFileIsNeverWrittenOver();
    void batchWritesOnceOrNotAtAll();
};

namespace {
// Opens without the Text flag, so the bytes come back exactly as stored, \r\n pairs included; the
// byte-for-byte comparisons below depend on that.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// WriteOnly creates the file or truncates an old one without newline translation, so the test sets
// every byte the loader sees, down to a zero-byte file.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
} // namespace

void TestConfig::defaultsForMissingAndEmptyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    // Pass 0 runs with no file at all and pass 1 with a zero-byte file; both must yield the same
    // defaults.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            writeAll(path, "");
        // Built inside the loop so the second pass reads the file afresh instead of reusing values
        // loaded in the first.
        SystemIni ini(path);
        QCOMPARE(ini.Asyd(), QString("000"));
        QCOMPARE(ini.BASE(), QString("000"));
        QCOMPARE(ini.SY_CAll(), 30);
        QCOMPARE(ini.GL_WORK_NET(), 0);
        QCOMPARE(ini.WinTime_ZD(), false);
        QCOMPARE(ini.Print_count(), 1);
        QCOMPARE(ini.Print_FM(), 3);
        QCOMPARE(ini.CUS_COM(), 1);
        QCOMPARE(ini.CUS_PORT(), QString("2400"));
        QCOMPARE(ini.EMPBIRTH(), -1);
        QCOMPARE(ini.EMPREASH(), 15);
        QCOMPARE(ini.KCYXQ(), 0);
        QCOMPARE(ini.Brithday(), 1);
        QCOMPARE(ini.Font(), 9);
        // The argument is the value to fall back on; with no entry stored, the 747 given comes
        // straight back.
        QCOMPARE(ini.Barwith1(747), 747);
        QCOMPARE(ini.Ffkfsmx_Title(), QString("收费明细统计"));
        QVERIFY(ini.Dbpath1().endsWith("眼镜店数据备份"));
        QCOMPARE(ini.dbPassword(), QString("plumtreewalks"));
        QCOMPARE(ini.sydPrint(), QString());
    }
}

void TestConfig::readsGbkAndKeepsItWhenWriting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    writeAll(path, Gbk::encode("[Title1]\r\nTitle1=明亮眼镜店\r\n[Asyd]\r\nAsyd=001\r\n"));
    SystemIni ini(path);
    QCOMPARE(ini.encoding(), IniFile::Encoding::Gbk);
    QCOMPARE(ini.Title1(), QString("明亮眼镜店"));
    QCOMPARE(ini.Asyd(), QString("001"));
    QVERIFY(ini.writeString("last1", "last1", "谢谢惠顾"));
    const QByteArray bytes = readAll(path);
    // Still not valid UTF-8 after the write, so the file was saved as GBK again rather than
    // converted.
    QVERIFY(!Gbk::isValidUtf8(bytes));
    QVERIFY(bytes.contains(Gbk::encode("谢谢惠顾")));
    QVERIFY(bytes.contains(Gbk::encode("明亮眼镜店")));
    // A second SystemIni rereads the disk, so the value is shown to round-trip through the GBK
    // file, not just through the first object's memory.
    QCOMPARE(SystemIni(path).last1(), QString("谢谢惠顾"));
}

void TestConfig::readsUtf8AndKeepsIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    writeAll(path, QString("[Title2]\nTitle2=欢迎光临\n").toUtf8());
    SystemIni ini(path);
    QCOMPARE(ini.encoding(), IniFile::Encoding::Utf8);
    QCOMPARE(ini.Title2(), QString("欢迎光临"));
    ini.writeString("Title1", "Title1", "眼镜");
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.contains(QString("眼镜").toUtf8()));
    QVERIFY(bytes.contains("\nTitle2="));
    // The file used bare \n endings and the new lines must follow them, so no \r\n may appear
    // anywhere.
    QVERIFY(!bytes.contains("\r\n"));
}

void TestConfig::sectionsAndKeysIgnoreCase()
{
    IniFile ini;
    // The text is parsed with no file behind it; the spaces around '=' in 'syd_kfsee = 1' must be
    // trimmed for the upper-case lookup below to find it.
    ini.parse("[win]\nwintime_zd=1\n[SYD]\nsyd_kfsee = 1\n");
    SystemIni s;
    s.parse("[win]\nwintime_zd=1\n");
    QCOMPARE(s.WinTime_ZD(), true);
    QCOMPARE(ini.readBool("SYD", "SYD_KFSEE", false), true);
    // Section and key are spelled differently from the stored ones, yet the existing entry is
    // replaced and keeps its spelling, so keys() still lists one lower-case key.
    ini.writeString("WIN", "WinTime_ZD", "0");
    QCOMPARE(ini.keys("win"), QStringList{"wintime_zd"});
    QCOMPARE(ini.readString("win", "WINTIME_ZD"), QString("0"));
}

void TestConfig::booleansAreOneAndZero()
{
    QTemporaryDir dir;
    SystemIni ini(dir.filePath("System.ini"));
    ini.writeBool("Print", "Print", true);
    ini.writeBool("MeMony_box", "MeMony_box", false);
    const QByteArray bytes = readAll(dir.filePath("System.ini"));
    QVERIFY(bytes.contains("Print=1"));
    QVERIFY(bytes.contains("MeMony_box=0"));
    QCOMPARE(SystemIni(dir.filePath("System.ini")).Print(), true);
}

void TestConfig::writeKeepsOtherLinesAndComments()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    writeAll(path, "; shop settings\r\n[BASE]\r\nBASE=002\r\n\r\n[CUS_PORT]\r\nCUS_PORT=9600\r\n");
    SystemIni ini(path);
    ini.writeString("BASE", "BASE", "003");
    ini.writeString("BASE", "extra", "x");
    // The comment, the blank line and the CRLF endings survive; the new key lands at the end of
    // its own section, before the blank line, not at the end of the file.
    QCOMPARE(readAll(path),
             QByteArray("; shop settings\r\n[BASE]\r\nBASE=003\r\nextra=x\r\n\r\n[CUS_PORT]\r\nCUS_PORT=9600\r\n"));
}

void TestConfig::unchangedLinesKeepTheirBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    // An odd section header and no line break at the end.
    writeAll(path, "[ Asyd ]  \r\nAsyd=001\r\n[BASE]\r\nBASE=002");
    SystemIni ini(path);
    // Only the BASE line changes; the spaced header and the missing final line break stay byte for
    // byte.
    QVERIFY(ini.setBASE("003"));
    QCOMPARE(readAll(path), QByteArray("[ Asyd ]  \r\nAsyd=001\r\n[BASE]\r\nBASE=003"));
}

void TestConfig::unreadableFileIsNeverWrittenOver()
{
    // A System.ini that cannot be read (here: a folder of that name) is left alone.
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    // A folder with content occupies the file's path, so the loader cannot read it; defaults are
    // still served while setters report failure.
    QVERIFY(QDir().mkpath(path + "/inside"));
    SystemIni ini(path);
    QVERIFY(ini.unreadable());
    QCOMPARE(ini.Asyd(), QString("000"));
    QVERIFY(!ini.setAsyd("009"));
    IniBatch batch(ini);
    ini.setBASE("004");
    // A batch over an unreadable file refuses at prepare, and the folder is left as it was.
    QVERIFY(!batch.prepare());
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFileInfo::exists(path + "/inside"));
}

void TestConfig::batchWritesOnceOrNotAtAll()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    writeAll(path, "[BASE]\r\nBASE=002\r\n");
    SystemIni ini(path);
    {
        // Inside a batch, setters change only memory; prepare still leaves the old file, and
        // commit writes both changes at once, the new Asyd section appended with the file's CRLF.
        IniBatch batch(ini);
        ini.setBASE("005");
        ini.setAsyd("007");
        QCOMPARE(readAll(path), QByteArray("[BASE]\r\nBASE=002\r\n"));   // nothing yet
        QVERIFY(batch.prepare());
        QCOMPARE(readAll(path), QByteArray("[BASE]\r\nBASE=002\r\n"));   // still the old file
        QVERIFY(batch.commit());
    }
    QCOMPARE(readAll(path), QByteArray("[BASE]\r\nBASE=005\r\n[Asyd]\r\nAsyd=007\r\n"));
    {
        IniBatch batch(ini);
        ini.setBASE("006");
        // Prepared but destroyed without commit: the values in memory go back too, as the BASE
        // check below shows.
        QVERIFY(batch.prepare());
        // Abandoned (the database transaction failed): file and values as before.
    }
    QCOMPARE(ini.BASE(), QString("005"));
    QCOMPARE(readAll(path), QByteArray("[BASE]\r\nBASE=005\r\n[Asyd]\r\nAsyd=007\r\n"));
    // The abandoned batch leaves no other file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"System.ini"});
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
