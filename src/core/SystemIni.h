/*
 * Gives each System.ini setting its own reader and setter, each a one-line call to the inherited
 * IniFile methods with a fixed section, key and default. Most keys sit in a section of the same
 * name; WIN, SYD, XFXMZDY, Database and Programs group several keys, and Dbpath1 sits in section
 * Dbpth. Readers see only the lines loaded so far, so an edit made on disk is seen after load runs
 * again. Setters go through writeString: outside a batch each one rewrites the file at once and
 * returns false when that failed.
 */
#pragma once
// System.ini of this workstation: one typed accessor per key, each with its default.
// Booleans are written "1"/"0". Keys not listed here are read with the IniFile calls.
#include "core/IniFile.h"

// The inherited constructors load the path at once; an empty path gives an object without a file,
// whose setters change memory only.
class SystemIni : public IniFile {
public:
    using IniFile::IniFile;

    // The default backup folder: "眼镜店数据备份" in the user's home folder.
    static QString defaultBackupFolder();

    // No default is given, so a missing ver1 reads as an empty string.
    QString ver1() const { return readString("ver", "ver1"); }
    QString Asyd() const { return readString("Asyd", "Asyd", "000"); }
    QString BASE() const { return readString("BASE", "BASE", "000"); }
    // The section name differs from the key. The default is built on every call, so it follows the
    // current home folder.
    QString Dbpath1() const { return readString("Dbpth", "Dbpath1", defaultBackupFolder()); }
    int GL_WORK_NET() const { return readInteger("GL_WORK_NET", "GL_WORK_NET", 0); }
    int GL_WORK_ZD() const { return readInteger("GL_WORK_ZD", "GL_WORK_ZD", 0); }
    // Section and key are matched without case, so [sy_call] with sy_call=45 reads 45.
    int SY_CAll() const { return readInteger("SY_CAll", "SY_CAll", 30); }
    // Both WinTime keys share the WIN section, as the three SYD keys share SYD.
    bool WinTime_ZD() const { return readBool("WIN", "WinTime_ZD", false); }
    bool WinTime_JH() const { return readBool("WIN", "WinTime_JH", false); }
    bool SYD_YY() const { return readBool("SYD", "SYD_YY", false); }
    bool SYD_KF() const { return readBool("SYD", "SYD_KF", false); }
    bool SYD_KFSEE() const { return readBool("SYD", "SYD_KFSEE", false); }
    QString sydPrint() const { return readString("sydPrint", "sydPrint"); }
    QString Title1() const { return readString("Title1", "Title1"); }
    QString Title2() const { return readString("Title2", "Title2"); }
    QString last1() const { return readString("last1", "last1"); }
    QString last2() const { return readString("last2", "last2"); }
    bool Print() const { return readBool("Print", "Print", false); }
    // There is no range check, so a stored 0 or a negative count is returned as written.
    int Print_count() const { return readInteger("Print_count", "Print_count", 1); }
    int Print_FM() const { return readInteger("Print_FM", "Print_FM", 3); }
    bool MeMony_box() const { return readBool("MeMony_box", "MeMony_box", false); }
    bool CUS_SHOW() const { return readBool("CUS_SHOW", "CUS_SHOW", false); }
    int CUS_COM() const { return readInteger("CUS_COM", "CUS_COM", 1); }
    // Kept as text although it holds a number, so whatever the file holds comes back unparsed.
    QString CUS_PORT() const { return readString("CUS_PORT", "CUS_PORT", "2400"); }
    // Defaults to -1, and a value that is not a number also reads as -1.
    int EMPBIRTH() const { return readInteger("EMPBIRTH", "EMPBIRTH", -1); }
    int EMPREASH() const { return readInteger("EMPREASH", "EMPREASH", 15); }
    int KCYXQ() const { return readInteger("KCYXQ", "KCYXQ", 0); }
    int Brithday() const { return readInteger("Brithday", "Brithday", 1); }
    // Captions of the six member custom fields, n = 1..6.
    QString ZDY(int n) const { return readString(key("ZDY", n), key("ZDY", n)); }
    // Captions of the six item custom attributes, n = 1..6; def is the reader's own default.
    QString XFXMZDY(int n, const QString &def = QString()) const
    {
        // All six captions share the XFXMZDY section as keys XFXMZDY1 to XFXMZDY6, whereas ZDY
        // uses one section per field, named like its key.
        return readString("XFXMZDY", key("XFXMZDY", n), def);
    }
    bool YGJLDSX() const { return readBool("YGJLDSX", "YGJLDSX", false); }
    bool Symx() const { return readBool("Symx", "Symx", false); }
    bool BXSTZXM() const { return readBool("BXSTZXM", "BXSTZXM", false); }
    bool Fontcheck() const { return readBool("Fontcheck", "Fontcheck", false); }
    bool Fontcheck1() const { return readBool("Fontcheck1", "Fontcheck1", false); }
    // Font and Font1 give 9 when the key is missing or not a number.
    int Font() const { return readInteger("Font", "Font", 9); }
    int Font1() const { return readInteger("Font1", "Font1", 9); }
    // The caller supplies the default, so two readers may see different values for a missing key.
    int Barwith1(int def) const { return readInteger("Barwith1", "Barwith1", def); }
    QString Ffkfsmx_Title() const { return readString("Ffkfsmx_Title", "Ffkfsmx_Title", QStringLiteral("收费明细统计")); }

    // The database connection. The SQLite file is always database/LNSDB.dat under
    // the program folder; a shop that shares one database between workstations
    // names a PostgreSQL server here.
    QString dbDriver() const { return readString("Database", "Driver", "QSQLITE"); }
    // Host, Port, Name and User sit beside Driver in the Database section, each with its own
    // default.
    QString dbHost() const { return readString("Database", "Host", "localhost"); }
    // Read as an integer, so "0x1538" also works and gives 5432; non-numeric text gives the
    // default 5432.
    int dbPort() const { return readInteger("Database", "Port", 5432); }
    QString dbName() const { return readString("Database", "Name", "lensora"); }
    QString dbUser() const { return readString("Database", "User", "lensora"); }
    // The fixed database password of the original program, kept as a setting.
    QString dbPassword() const { return readString("Database", "Password", "plumtreewalks"); }
    // The password of the PostgreSQL user: no built-in default. Empty lets libpq use its
    // usual sources (PGPASSWORD, ~/.pgpass, peer authentication on the local socket).
    QString dbServerPassword() const { return readString("Database", "Password"); }
    // How long a statement waits for another workstation's lock, in milliseconds.
    int dbBusyTimeout() const { return readInteger("Database", "BusyTimeout", 15000); }

    // Outside programs: the updater started by the title strip, and the one run after a restore.
    QString updaterCommand() const { return readString("Programs", "Updater", "KelvoUpdate.exe"); }
    // Returns the command text as stored; nothing here checks that the program exists.
    QString restoreCommand() const { return readString("Programs", "AfterRestore", "Update.exe"); }

    // Setters of the same keys: inside an IniBatch they are written together, once.
    bool setVer1(const QString &v) { return writeString("ver", "ver1", v); }
    // As with every setter, line breaks in v become spaces before it is stored.
    bool setAsyd(const QString &v) { return writeString("Asyd", "Asyd", v); }
    bool setBASE(const QString &v) { return writeString("BASE", "BASE", v); }
    bool setDbpath1(const QString &v) { return writeString("Dbpth", "Dbpath1", v); }
    // Written in decimal by writeInteger, so a value read from "0x10" is written back as 16.
    bool setGL_WORK_NET(int v) { return writeInteger("GL_WORK_NET", "GL_WORK_NET", v); }
    bool setGL_WORK_ZD(int v) { return writeInteger("GL_WORK_ZD", "GL_WORK_ZD", v); }
    bool setSY_CAll(int v) { return writeInteger("SY_CAll", "SY_CAll", v); }
    // When the WIN section is missing, writeString appends it at the end of the file.
    bool setWinTime_ZD(bool v) { return writeBool("WIN", "WinTime_ZD", v); }
    bool setWinTime_JH(bool v) { return writeBool("WIN", "WinTime_JH", v); }
    bool setSYD_YY(bool v) { return writeBool("SYD", "SYD_YY", v); }
    bool setSYD_KF(bool v) { return writeBool("SYD", "SYD_KF", v); }
    bool setSYD_KFSEE(bool v) { return writeBool("SYD", "SYD_KFSEE", v); }
    bool setSydPrint(const QString &v) { return writeString("sydPrint", "sydPrint", v); }
    bool setTitle1(const QString &v) { return writeString("Title1", "Title1", v); }
    bool setTitle2(const QString &v) { return writeString("Title2", "Title2", v); }
    bool setLast1(const QString &v) { return writeString("last1", "last1", v); }
    bool setLast2(const QString &v) { return writeString("last2", "last2", v); }
    bool setPrint(bool v) { return writeBool("Print", "Print", v); }
    bool setPrint_count(int v) { return writeInteger("Print_count", "Print_count", v); }
    bool setPrint_FM(int v) { return writeInteger("Print_FM", "Print_FM", v); }
    bool setMeMony_box(bool v) { return writeBool("MeMony_box", "MeMony_box", v); }
    bool setCUS_SHOW(bool v) { return writeBool("CUS_SHOW", "CUS_SHOW", v); }
    bool setCUS_COM(int v) { return writeInteger("CUS_COM", "CUS_COM", v); }
    bool setCUS_PORT(const QString &v) { return writeString("CUS_PORT", "CUS_PORT", v); }
    bool setEMPBIRTH(int v) { return writeInteger("EMPBIRTH", "EMPBIRTH", v); }
    bool setEMPREASH(int v) { return writeInteger("EMPREASH", "EMPREASH", v); }
    bool setKCYXQ(int v) { return writeInteger("KCYXQ", "KCYXQ", v); }
    bool setBrithday(int v) { return writeInteger("Brithday", "Brithday", v); }
    bool setYGJLDSX(bool v) { return writeBool("YGJLDSX", "YGJLDSX", v); }
    bool setSymx(bool v) { return writeBool("Symx", "Symx", v); }
    bool setBXSTZXM(bool v) { return writeBool("BXSTZXM", "BXSTZXM", v); }
    bool setFontcheck(bool v) { return writeBool("Fontcheck", "Fontcheck", v); }
    bool setFontcheck1(bool v) { return writeBool("Fontcheck1", "Fontcheck1", v); }
    bool setFont(int v) { return writeInteger("Font", "Font", v); }
    bool setFont1(int v) { return writeInteger("Font1", "Font1", v); }
    bool setFfkfsmx_Title(const QString &v) { return writeString("Ffkfsmx_Title", "Ffkfsmx_Title", v); }
    // The driver name is written unchecked, and the next dbDriver call returns it from memory at
    // once.
    bool setDbDriver(const QString &v) { return writeString("Database", "Driver", v); }
    bool setDbHost(const QString &v) { return writeString("Database", "Host", v); }
    bool setDbPort(int v) { return writeInteger("Database", "Port", v); }
    bool setDbName(const QString &v) { return writeString("Database", "Name", v); }
    bool setDbUser(const QString &v) { return writeString("Database", "User", v); }
    bool setDbPassword(const QString &v) { return writeString("Database", "Password", v); }
    bool setUpdaterCommand(const QString &v) { return writeString("Programs", "Updater", v); }
    bool setRestoreCommand(const QString &v) { return writeString("Programs", "AfterRestore", v); }
    // Writes section ZDYn and key ZDYn, as ZDY(n) reads them; n is not limited to 1..6.
    bool setZDY(int n, const QString &v) { return writeString(key("ZDY", n), key("ZDY", n), v); }
    // Uses the same key naming as XFXMZDY(n), so that reader returns what this writes.
    bool setXFXMZDY(int n, const QString &v) { return writeString("XFXMZDY", key("XFXMZDY", n), v); }
    bool setBarwith1(int v) { return writeInteger("Barwith1", "Barwith1", v); }

private:
    // Joins the name with the decimal number: ZDY with 3 gives ZDY3, and with 10 gives ZDY10.
    static QString key(const char *base, int n) { return QLatin1String(base) + QString::number(n); }
};
