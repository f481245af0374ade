#include "data/Pdm.h"
#include "core/Clock.h"
#include "core/OwnerOnly.h"
#include "core/Ui.h"
#include "data/EngineStatement.h"
#include "data/JetSql.h"
#include "data/ListCursor.h"
#include "data/QueryModel.h"
#include "data/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <QVarLengthArray>
#include <cmath>
#include <utility>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
TFdm *g_instance = nullptr;
// The advisory lock every writing transaction holds on PostgreSQL ("LNSW").
constexpr qint64 kWriterLock = 0x4c4e5357;
int g_connectionCounter = 0;

QVariant toDb(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return v;
    }
}

// The value of a named parameter (names compare without case). Throws DbError.
const QVariant &paramValue(const QHash<QString, QVariant> &params, const QString &name, const QString &jetSql)
{
    // Callers mostly spell a name as the statement does; then lower case; then any case.
    auto it = params.constFind(name);
    if (it == params.constEnd())
        it = params.constFind(name.toLower());
    if (it == params.constEnd()) {
        for (it = params.constBegin(); it != params.constEnd(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                break;
    }
    if (it == params.constEnd())
        throw DbError(QStringLiteral("参数 :%1 没有值").arg(name), jetSql);
    return it.value();
}

// Which parts of a date-time a Delphi format shows: 0 date, 1 hours, 2 minutes, 3 seconds.
int precisionOf(const QString &format)
{
    const QString f = format.toLower();
    if (f.contains(QLatin1Char('s')))
        return 3;
    if (f.contains(QLatin1Char('n')) || f.contains(QLatin1String("h:m")) || f.contains(QLatin1String("hm")))
        return 2;
    if (f.contains(QLatin1Char('h')))
        return 1;
    return 0;
}
} // namespace

// execute()'s statements on SQLite, prepared once per connection and run through the
// sqlite3 handle itself: QtSql's layer copies every text to UTF-16 and back and builds a
// record per run, which costs as much as the short statements of a posting themselves.
// Values bind and read back exactly as QtSql's SQLite driver binds and reads them.
namespace {
struct SqliteStatements {
    sqlite3 *db = nullptr;
    std::unordered_map<QString, sqlite3_stmt *> map;
    ~SqliteStatements() { clear(); }
    void clear()
    {
        for (auto &entry : map)
            sqlite3_finalize(entry.second);
        map.clear();
    }
    void drop(const QString &sql)
    {
        const auto it = map.find(sql);
        if (it != map.end()) {
            sqlite3_finalize(it->second);
            map.erase(it);
        }
    }
};

// The same on PostgreSQL through libpq: QtSql's driver sends each run of a prepared
// statement as the text "EXECUTE name (literals)", which the server parses every time.
// Here a statement is prepared once by the protocol and run with its values as text.
struct PgStatement {
    QByteArray name;
    std::vector<Oid> paramTypes;
};

struct PgStatements {
    PGconn *conn = nullptr;
    std::unordered_map<QString, PgStatement> map;
    quint64 serial = 0;
    // The server's clock as last read, and the time since on this workstation's steady clock.
    QDateTime clockRead;
    QElapsedTimer sinceClockRead;
    void clear()
    {
        // A statement lives as long as its connection; a failed or busy transaction refuses
        // DEALLOCATE, and then the names are only forgotten (they are never used again).
        const PGTransactionStatusType status = conn ? PQtransactionStatus(conn) : PQTRANS_UNKNOWN;
        if (status == PQTRANS_IDLE || status == PQTRANS_INTRANS) {
            for (auto &entry : map)
                PQclear(PQexec(conn, ("DEALLOCATE " + entry.second.name).constData()));
        }
        map.clear();
    }
};

// PostgreSQL: the connections that lists fetched as they scroll stream their rows over.
struct CursorConnections {
    QHash<const QSqlDriver *, QString> busy;  // connection name by the driver of its cursor
    QStringList idle;                         // kept for the next list
    int made = 0;
};

// The statements each data module runs directly (a data module lives and works on one thread).
struct DirectStatements {
    SqliteStatements sqlite;
    PgStatements pg;
    CursorConnections cursors;
};

std::unordered_map<const TFdm *, std::unique_ptr<DirectStatements>> &directRegistry()
{
    static std::unordered_map<const TFdm *, std::unique_ptr<DirectStatements>> all;
    return all;
}

DirectStatements &directOf(const TFdm *dm)
{
    auto &s = directRegistry()[dm];
    if (!s)
        s = std::make_unique<DirectStatements>();
    return *s;
}

SqliteStatements &sqliteOf(const TFdm *dm) { return directOf(dm).sqlite; }
PgStatements &pgOf(const TFdm *dm) { return directOf(dm).pg; }

// The libpq connection under a QtSql PostgreSQL driver (Qt names the type by libpq's struct).
PGconn *pgConnOf(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (handle.isValid()
        && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(handle.constData());
    return nullptr;
}

// Closes a list's connection and forgets it.
void dropListConnection(const QString &name)
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// A list's connection after its statement: a sound one (open, no transaction or statement
// left) waits for the next list, two at most; any other is closed.
void giveBackListConnection(CursorConnections &pool, const QString &name, bool sound)
{
    const PGconn *conn = pgConnOf(QSqlDatabase::database(name, false).driver());
    if (sound && conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE
        && pool.idle.size() < 2)
        pool.idle << name;
    else
        dropListConnection(name);
}

// Closes the idle list connections (the busy ones close as their lists let go).
void closeIdleCursorConnections(const TFdm *dm)
{
    auto it = directRegistry().find(dm);
    if (it == directRegistry().end() || !it->second)
        return;
    for (const QString &name : std::exchange(it->second->cursors.idle, {}))
        dropListConnection(name);
}

// The value of the session setting lensora.clock: the program clock's fixed instant, or
// empty for the real clock.
QString clockSetting()
{
    return Clock::isFixed() ? Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Before the connection closes or is replaced.
void forgetDirectOf(const TFdm *dm)
{
    DirectStatements &s = directOf(dm);
    s.sqlite.clear();
    s.sqlite.db = nullptr;
    s.pg.map.clear();   // they go with the connection
    s.pg.conn = nullptr;
    s.pg.clockRead = QDateTime();
}

bool executeSqlite(SqliteStatements &cache, const JetSql::Translation &tr, const QString &jetSql,
                   const QHash<QString, QVariant> &params, QStringList *fields, QVector<QVector<QVariant>> *rows,
                   int *affected);

enum class PgRun { Done, Failed, LeftToQt };
PgRun executePgValues(PgStatements &cache, const QString &sql, const QVarLengthArray<QVariant, 16> &values,
                      QStringList *fields, QVector<QVector<QVariant>> *rows, int *affected, QSqlError *error);
PgRun executePg(PgStatements &cache, const JetSql::Translation &tr, const QString &jetSql,
                const QHash<QString, QVariant> &params, QStringList *fields, QVector<QVector<QVariant>> *rows,
                int *affected, QSqlError *error);
} // namespace

TFdm::TFdm(const QString &programFolder, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Fdm"));
    QString folder = QDir(programFolder).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    ProgramFolder = folder;
    OwnerOnly::makePath(ProgramFolder);
    Config = new SystemIni(ProgramFolder + QStringLiteral("System.ini"));
    Session.posCode = Config->Asyd();
    Session.warehouseCode = Config->BASE();

    ADOQpub = makeQuery("ADOQpub");
    ADOQdh = makeQuery("ADOQdh");
    ADOQpub1 = makeQuery("ADOQpub1");
    ADOQpub2 = makeQuery("ADOQpub2");
    ADOQpub3 = makeQuery("ADOQpub3");
    ADOQpub4 = makeQuery("ADOQpub4");
    ADOQcxfx = makeQuery("ADOQcxfx", &DScxfx);
    ADOQcxfx1 = makeQuery("ADOQcxfx1", &DScxfx1);
    ADOQcxfx2 = makeQuery("ADOQcxfx2", &DScxfx2);
    ADOQcxfx3 = makeQuery("ADOQcxfx3", &DScxfx3);
    ADOQcxfx4 = makeQuery("ADOQcxfx4", &DScxfx4);
    ADOQcpxm = makeQuery("ADOQcpxm", &DScpxm);
    ADOQjldw = makeQuery("ADOQjldw", &DSjldw);
    DScxfx->setObjectName(QStringLiteral("DScxfx"));
    DScxfx1->setObjectName(QStringLiteral("DScxfx1"));
    DScxfx2->setObjectName(QStringLiteral("DScxfx2"));
    DScxfx3->setObjectName(QStringLiteral("DScxfx3"));
    DScxfx4->setObjectName(QStringLiteral("DScxfx4"));
    DScpxm->setObjectName(QStringLiteral("DScpxm"));
    DSjldw->setObjectName(QStringLiteral("DSjldw"));

    m_connectionName = QStringLiteral("lensora-%1").arg(++g_connectionCounter);
    if (!g_instance)
        g_instance = this;
    OpenConnection();
}

TFdm::~TFdm()
{
    for (Query *q : sharedQueries())
        q->Close();
    CloseConnection();
    directRegistry().erase(this);
    QSqlDatabase::removeDatabase(m_connectionName);
    delete Config;
    if (g_instance == this)
        g_instance = nullptr;
}

TFdm *TFdm::instance() { return g_instance; }

Query *TFdm::makeQuery(const char *name, QueryModel **source)
{
    auto *q = new Query(this, QLatin1String(name), this);
    if (source)
        *source = new QueryModel(q, this);
    return q;
}

QList<Query *> TFdm::sharedQueries() const
{
    return {ADOQpub, ADOQdh, ADOQpub1, ADOQpub2, ADOQpub3, ADOQpub4, ADOQcxfx, ADOQcxfx1,
            ADOQcxfx2, ADOQcxfx3, ADOQcxfx4, ADOQcpxm, ADOQjldw};
}

QString TFdm::databasePath() const { return ProgramFolder + QStringLiteral("database/LNSDB.dat"); }

QSqlDatabase TFdm::database() const { return QSqlDatabase::database(m_connectionName, false); }

bool TFdm::Connected() const
{
    const QSqlDatabase db = database();
    return db.isValid() && db.isOpen() && !m_lost;
}

bool TFdm::OpenConnection()
{
    m_openError.clear();
    m_openErrorDetail.clear();
    if (Connected())
        return true;
    if (m_lost) {
        // The server went away under an open connection: start afresh.
        CloseConnection();
        m_lost = false;
    }
    m_statements.clear();
    forgetDirectOf(this);
    m_clockKnown = false;
    const QString driver = Config->dbDriver().trimmed().toUpper();
    if (driver != QLatin1String("QSQLITE") && driver != QLatin1String("QPSQL")) {
        m_openError = QStringLiteral("不支持的数据库驱动：%1").arg(driver);
        return false;
    }
    // The same connection name may have held the other engine before the settings changed.
    if (QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).driverName() != driver)
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(driver, m_connectionName);
    if (!db.isValid()) {
        m_openError = QStringLiteral("数据库驱动 %1 没有安装。").arg(driver);
        return false;
    }
    m_engine = driver == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
    const bool ok = m_engine == Engine::PostgreSQL ? openPostgres(db) : openSqlite(db);
    if (ok)
        m_txDepth = 0;
    return ok;
}

bool TFdm::openSqlite(QSqlDatabase &db)
{
    const QString path = databasePath();
    const QString folder = ProgramFolder + QStringLiteral("database");
    if (!OwnerOnly::makePath(folder)) {
        m_openError = QStringLiteral("无法创建数据库文件夹 %1，请检查该位置是否可写。").arg(folder);
        return false;
    }
    const bool isNew = !QFileInfo::exists(path);
    if (!checkDatabaseFile(path, folder))
        return false;
    if (isNew)
        OwnerOnly::createFile(path);
    db.setDatabaseName(path);
    // A second workstation waits for a lock instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Config->dbBusyTimeout()));
    if (!db.open()) {
        m_openError = QStringLiteral("无法打开数据库文件 %1。").arg(path);
        m_openErrorDetail = db.lastError().text();
        return false;
    }
    sqlite3 *handleOpened = nullptr;
    try {
        QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            sqlite3 *h = *static_cast<sqlite3 **>(handle.data());
            if (h)
                JetSql::registerFunctions(h);
            handleOpened = h;
        }
        QSqlQuery q(db);
        // Asked before anything is written, so a refused file keeps every byte.
        if (!confirmForeignDatabase(db, path)) {
            db.close();
            return false;
        }
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF"}) {
            if (!q.exec(QLatin1String(pragma)))
                throw DbError::fromSql(q.lastError(), QString());
            q.finish();
        }
        Schema::upgrade(db);
    } catch (const DbError &e) {
        m_openError = openErrorText(e, path);
        m_openErrorDetail = e.message();
        db.close();
        return false;
    }
    sqliteOf(this).db = handleOpened;
    return true;
}

namespace {
// The settings of every PostgreSQL session of the program (the shared connection and the
// lists' own). Throws DbError.
void applySessionSettings(QSqlDatabase &db, int busyTimeout)
{
    QSqlQuery q(db);
    const QStringList settings = {
        QStringLiteral("SET client_min_messages = warning"),
        // A second workstation waits for a lock as long as on SQLite, then reports it.
        QStringLiteral("SET lock_timeout = %1").arg(std::max(0, busyTimeout)),
        QStringLiteral("SET standard_conforming_strings = on"),
        QStringLiteral("SET default_transaction_isolation = 'read committed'"),
        // A workstation's statements are short: starting parallel workers for a search
        // cost more than they saved (a member search walking 20,000 rows took 123 ms with
        // two workers and 26 ms without).
        QStringLiteral("SET max_parallel_workers_per_gather = 0"),
    };
    for (const QString &sql : settings) {
        if (!q.exec(sql))
            throw DbError::fromSql(q.lastError(), sql);
        q.finish();
    }
    // The real clock of the server session reads this workstation's time zone.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        QSqlQuery tz(db);
        tz.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
        tz.addBindValue(QString::fromLatin1(zone));
        tz.exec();   // a zone the server does not know leaves its own
    }
}
} // namespace

bool TFdm::openPostgres(QSqlDatabase &db)
{
    const QString host = Config->dbHost().trimmed();
    const QString name = Config->dbName().trimmed();
    const QString where = QStringLiteral("%1 (%2:%3)").arg(name, host).arg(Config->dbPort());
    db.setHostName(host);
    db.setPort(Config->dbPort());
    db.setDatabaseName(name);
    db.setUserName(Config->dbUser().trimmed());
    // No password in the file: libpq reads PGPASSWORD, ~/.pgpass or uses peer authentication.
    const QString password = Config->dbServerPassword();
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=lensora"));
    if (!db.open()) {
        m_openError = QStringLiteral("无法连接数据库服务器 %1，请检查服务器和网络。").arg(where);
        m_openErrorDetail = db.lastError().text();
        return false;
    }
    try {
        applySessionSettings(db, Config->dbBusyTimeout());
        if (!confirmForeignServerDatabase(db)) {
            db.close();
            return false;
        }
        Schema::upgrade(db);
        syncClock();
        // The translator asks the catalogue which table owns a column (multi-table UPDATE).
        const QString connection = m_connectionName;
        JetSql::setPostgresCatalog([connection](const QString &query, const QString &table) {
            QStringList out;
            QSqlQuery q(QSqlDatabase::database(connection, false));
            if (!q.prepare(query))
                return out;
            q.addBindValue(table);
            if (!q.exec())
                return out;
            while (q.next())
                out << q.value(0).toString();
            return out;
        });
    } catch (const DbError &e) {
        switch (e.kind()) {
        case DbError::Kind::Locked:
            m_openError = QStringLiteral("数据库 %1 正被其他工作站升级或占用，请稍后重试。").arg(where);
            break;
        case DbError::Kind::ReadOnly:
            m_openError = QStringLiteral("数据库 %1 是只读的，无法写入。请检查服务器上的权限。").arg(where);
            break;
        default:
            m_openError = QStringLiteral("无法打开数据库 %1：%2").arg(where, e.userText());
        }
        m_openErrorDetail = e.message();
        db.close();
        return false;
    }
    pgOf(this).conn = pgConnOf(db.driver());
    return true;
}

bool TFdm::confirmForeignServerDatabase(QSqlDatabase &db)
{
    // Tables of another program in the database (neither the version table nor "ver"):
    // ask before adding a shop's tables to it.
    QSqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT count(*), coalesce(sum(CASE WHEN lower(table_name) IN ('ver', 'lensora_schema_version') "
        "THEN 1 ELSE 0 END), 0) FROM information_schema.tables WHERE table_schema = current_schema()");
    if (!q.exec(sql) || !q.next())
        throw DbError::fromSql(q.lastError(), sql);
    const int tables = q.value(0).toInt();
    const bool ours = q.value(1).toInt() > 0;
    q.finish();
    if (tables == 0 || ours)
        return true;
    const QString name = Config->dbName().trimmed();
    if (Ui::instance().ask(QStringLiteral("数据库 %1 不是本程序的数据库。要在其中建立新的店铺数据吗？").arg(name)))
        return true;
    m_openError = QStringLiteral("数据库 %1 不是本程序的数据库，没有建立新的店铺数据。").arg(name);
    return false;
}

DbError TFdm::errorOf(const QSqlError &error, const QString &sql)
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return DbError(DbError::connectionLost(), sql, DbError::Kind::ConnectionLost);
    DbError e = DbError::fromSql(error, sql, true);
    if (m_engine == Engine::PostgreSQL && e.isConnectionLost())
        m_lost = true;
    if (m_engine == Engine::PostgreSQL && m_txDepth > 0)
        m_failedDepth = m_failedDepth == 0 ? m_txDepth : std::min(m_failedDepth, m_txDepth);
    if (m_engine == Engine::PostgreSQL && !e.isConnectionLost() && error.nativeErrorCode().isEmpty()) {
        // No SQLSTATE: the failure came from libpq, not from the server. A server that
        // does not answer a trivial statement is gone.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT 1")) && probe.lastError().nativeErrorCode().isEmpty()) {
            m_lost = true;
            return DbError(DbError::connectionLost(), sql, DbError::Kind::ConnectionLost);
        }
    }
    return e;
}

void TFdm::syncClock()
{
    if (m_engine != Engine::PostgreSQL)
        return;
    const QString want = clockSetting();
    if (m_clockKnown && want == m_clockPushed)
        return;
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("SELECT set_config('lensora.clock', ?, false)")))
        throw errorOf(q.lastError(), QStringLiteral("set_config"));
    q.addBindValue(want);
    if (!q.exec())
        throw errorOf(q.lastError(), QStringLiteral("set_config"));
    q.finish();
    m_clockPushed = want;
    m_clockKnown = true;
}

QString TFdm::openErrorText(const DbError &e, const QString &path)
{
    switch (e.kind()) {
    case DbError::Kind::Damaged:
        return QStringLiteral("数据库文件 %1 已损坏，不是有效的数据库。请从备份恢复；程序不会改动这个文件。").arg(path);
    case DbError::Kind::Locked:
        return QStringLiteral("数据库文件 %1 正被其他程序占用，请关闭该程序后重试。").arg(path);
    case DbError::Kind::ReadOnly:
        return QStringLiteral("数据库文件 %1 是只读的，无法写入。请检查文件和文件夹的权限。").arg(path);
    default:
        return QStringLiteral("无法打开数据库文件 %1：%2").arg(path, e.userText());
    }
}

bool TFdm::checkDatabaseFile(const QString &path, const QString &folder)
{
    const QFileInfo info(path);
    if (info.exists() && info.isDir()) {
        m_openError = QStringLiteral("数据库文件 %1 是一个文件夹，不是数据库文件。").arg(path);
        return false;
    }
    // Write bits, not access(): a file or folder marked read-only stays untouched even for
    // a user (root) whom the system would let write anyway.
    const auto writable = [](const QFileInfo &i) { return bool(i.permissions() & QFileDevice::WriteOwner); };
    if (!writable(QFileInfo(folder)) || !QFileInfo(folder).isWritable()) {
        m_openError = QStringLiteral("数据库文件夹 %1 是只读的，无法保存数据。请检查该文件夹的权限。").arg(folder);
        return false;
    }
    if (!info.exists())
        return true;
    if (!writable(info) || !info.isWritable()) {
        m_openError = QStringLiteral("数据库文件 %1 是只读的，无法写入。请检查文件的权限。").arg(path);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_openError = QStringLiteral("无法读取数据库文件 %1。请检查文件的权限。").arg(path);
        return false;
    }
    const QByteArray head = f.read(16);
    f.close();
    if (head.isEmpty()) {
        // An empty file holds nothing to lose, but it is not this program's: ask first.
        if (!Ui::instance().ask(QStringLiteral("数据库文件 %1 是空文件。要在其中建立新的店铺数据吗？").arg(path))) {
            m_openError = QStringLiteral("数据库文件 %1 是空文件，没有建立新的店铺数据。").arg(path);
            return false;
        }
        return true;
    }
    if (head != QByteArray("SQLite format 3\0", 16)) {
        m_openError = QStringLiteral("数据库文件 %1 已损坏，不是有效的数据库。请从备份恢复；程序不会改动这个文件。").arg(path);
        return false;
    }
    return true;
}

bool TFdm::confirmForeignDatabase(QSqlDatabase &db, const QString &path)
{
    // A database with tables but neither this program's version row table nor a schema
    // version belongs to another program: ask before adding a shop's tables to it.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw DbError::fromSql(q.lastError(), QStringLiteral("PRAGMA user_version"));
    const int version = q.value(0).toInt();
    q.finish();
    if (!q.exec(QStringLiteral("SELECT count(*), sum(lower(name) = 'ver') FROM sqlite_master WHERE type = 'table'"))
        || !q.next())
        throw DbError::fromSql(q.lastError(), QStringLiteral("sqlite_master"));
    const int tables = q.value(0).toInt();
    const bool hasVer = q.value(1).toInt() > 0;
    q.finish();
    if (version != 0 || tables == 0 || hasVer)
        return true;
    if (Ui::instance().ask(QStringLiteral("数据库文件 %1 不是本程序的数据库。要在其中建立新的店铺数据吗？").arg(path)))
        return true;
    m_openError = QStringLiteral("数据库文件 %1 不是本程序的数据库，没有建立新的店铺数据。").arg(path);
    return false;
}

void TFdm::CloseConnection()
{
    closeIdleCursorConnections(this);
    m_statements.clear();
    // The handle closes only when no statement of it is left.
    forgetDirectOf(this);
    if (m_engine == Engine::PostgreSQL)
        JetSql::setPostgresCatalog(nullptr);
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_txDepth = 0;
}

namespace {
// Binds the named parameters of a translation in their order (names compare without case).
void bindParams(QSqlQuery &q, const JetSql::Translation &tr, const QHash<QString, QVariant> &params,
                const QString &jetSql)
{
    // Every value is found before any is bound: a kept statement must not carry half a
    // binding into its next run.
    QVarLengthArray<QVariant, 16> values;
    for (const QString &name : tr.params) {
        values.append(toDb(paramValue(params, name, jetSql)));
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
}

// The engine text of a Jet statement (cached). Throws DbError.
const JetSql::Translation &translated(const QString &jetSql, TFdm::Engine engine)
{
    try {
        return JetSql::translateCached(jetSql, engine);
    } catch (const JetSqlError &e) {
        throw DbError(e.message(), jetSql);
    }
}

// A name quoted for the engine.
QString engineName(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }
} // namespace

namespace {
// Runs a translated statement (text: its engine SQL, possibly wrapped) on a new query of
// db. On PostgreSQL a statement the server cannot take prepared, or one whose rows must
// stream (valuesWritten), gets its values written in: the server runs a prepared
// statement's EXECUTE to its end before it sends the first row. Returns nothing when the
// statement fails (its error in *error). Throws DbError when a parameter is missing.
std::unique_ptr<QSqlQuery> queryOn(QSqlDatabase db, bool postgres, bool forwardOnly, const JetSql::Translation &tr,
                                   const QHash<QString, QVariant> &params, const QString &jetSql, const QString &text,
                                   QSqlError *error, bool valuesWritten = false)
{
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(forwardOnly);
    bool ok;
    if (postgres && (valuesWritten || !JetSql::preparable(tr.sql))) {
        QSqlQuery bound(db);
        bindParams(bound, tr, params, jetSql);
        ok = q->exec(JetSql::withValues(text, bound.boundValues()));
    } else {
        ok = q->prepare(text);
        if (ok) {
            bindParams(*q, tr, params, jetSql);
            ok = q->exec();
        }
    }
    if (ok)
        return q;
    *error = q->lastError();
    return nullptr;
}
} // namespace

// Translates a Jet statement (cached), optionally wraps the engine text, prepares, binds
// and runs it as a forward-only query. Throws DbError.
std::unique_ptr<QSqlQuery> TFdm::runTranslated(const QString &jetSql, const QHash<QString, QVariant> &params,
                                               const std::function<QString(const QString &)> &wrap)
{
    if (!Connected())
        throw DbError(DbError::connectionLost(), jetSql, DbError::Kind::ConnectionLost);
    const JetSql::Translation *tr = &translated(jetSql, m_engine);
    syncClock();
    // A forward-only PostgreSQL query streams its rows one by one, and the next statement
    // on the connection cuts that stream off: a query on the shared connection that stays
    // open while other statements run receives its rows whole instead.
    QSqlError error;
    auto q = queryOn(database(), m_engine == Engine::PostgreSQL, m_engine == Engine::SQLite, *tr, params, jetSql,
                     wrap ? wrap(tr->sql) : tr->sql, &error);
    if (!q)
        throw errorOf(error, jetSql);
    return q;
}

std::unique_ptr<QSqlQuery> TFdm::openCursor(const QString &jetSql, const QHash<QString, QVariant> &params)
{
    // Inside a transaction a list must see the changes made in it: it stays on the shared
    // connection (its rows received whole).
    if (m_engine != Engine::PostgreSQL || m_txDepth > 0)
        return runTranslated(jetSql, params);
    if (!Connected())
        throw DbError(DbError::connectionLost(), jetSql, DbError::Kind::ConnectionLost);
    const JetSql::Translation *tr = &translated(jetSql, m_engine);
    CursorConnections &pool = directOf(this).cursors;
    QString name;
    while (name.isEmpty() && !pool.idle.isEmpty()) {
        name = pool.idle.takeLast();
        const PGconn *conn = pgConnOf(QSqlDatabase::database(name, false).driver());
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            dropListConnection(name);
            name.clear();
        }
    }
    if (name.isEmpty()) {
        name = QStringLiteral("%1-list-%2").arg(m_connectionName).arg(++pool.made);
        QSqlDatabase c = QSqlDatabase::cloneDatabase(database(), name);
        try {
            if (!c.open())
                throw errorOf(c.lastError(), jetSql);
            applySessionSettings(c, Config->dbBusyTimeout());
        } catch (const DbError &) {
            c = QSqlDatabase();
            dropListConnection(name);
            throw;
        }
    }
    QSqlDatabase c = QSqlDatabase::database(name, false);
    QSqlError error;
    std::unique_ptr<QSqlQuery> q;
    try {
        // The program's clock, as on the shared connection (its query gone before the list's
        // runs: letting go of a statement on the connection would cut the list's stream off).
        bool clockSet;
        {
            QSqlQuery clock(c);
            clockSet = clock.exec(
                QStringLiteral("SELECT set_config('lensora.clock', %1, false)").arg(TFdm::Quoted(clockSetting())));
            if (!clockSet)
                error = clock.lastError();
        }
        if (clockSet)
            q = queryOn(c, true, true, *tr, params, jetSql, tr->sql, &error, true);
        if (!q)
            throw errorOf(error, jetSql);
    } catch (const DbError &) {
        c = QSqlDatabase();
        giveBackListConnection(pool, name, true);
        throw;
    }
    pool.busy.insert(q->driver(), name);
    return q;
}

void closeCursor(TFdm *dm, std::unique_ptr<QSqlQuery> &cursor)
{
    if (!cursor)
        return;
    QString name;
    CursorConnections *pool = nullptr;
    auto reg = directRegistry().find(dm);
    if (reg != directRegistry().end() && reg->second) {
        pool = &reg->second->cursors;
        name = pool->busy.take(cursor->driver());
    }
    PGconn *conn = name.isEmpty() ? nullptr : pgConnOf(cursor->driver());
    bool keep = true;
    if (conn && cursor->isActive() && cursor->at() != QSql::AfterLastRow) {
        // The rest of a short result has mostly arrived already: it is read and the
        // connection kept. A long one is cut off by closing its connection: reading it to
        // the end, or cancelling it (which the server honours only once it may send again),
        // takes up to a second for a large table.
        keep = false;
        for (int n = 0; n < 4096; ++n) {
            if (PQisBusy(conn) && (!PQconsumeInput(conn) || PQisBusy(conn)))
                break;
            PGresult *rest = PQgetResult(conn);
            if (!rest) {
                keep = true;
                break;
            }
            PQclear(rest);
        }
        if (!keep)
            QSqlDatabase::database(name, false).close();
    }
    cursor->finish();
    cursor.reset();
    if (!name.isEmpty())
        giveBackListConnection(*pool, name, keep);
}

QVector<QVariant> TFdm::aggregate(const QString &jetSql, const QHash<QString, QVariant> &params,
                                  const QStringList &sumFields)
{
    // PostgreSQL holds every name in lower case (result names carry the schema's spelling).
    const bool lower = m_engine == Engine::PostgreSQL;
    const auto q = runTranslated(jetSql, params, [&sumFields, lower](const QString &sql) {
        QString wrapped = QStringLiteral("SELECT count(*)");
        for (const QString &f : sumFields)
            wrapped += QStringLiteral(", sum(t.%1)").arg(engineName(lower ? f.toLower() : f));
        return wrapped + QStringLiteral(" FROM (") + sql + QStringLiteral(") AS t");
    });
    QVector<QVariant> result;
    if (q->next())
        for (int i = 0; i <= sumFields.size(); ++i)
            result.append(q->value(i));
    q->finish();
    return result;
}

QSqlQuery &TFdm::preparedStatement(const QString &jetSql, const JetSql::Translation **translation)
{
    if (!Connected())
        throw DbError(DbError::connectionLost(), jetSql, DbError::Kind::ConnectionLost);
    const JetSql::Translation *tr = &translated(jetSql, m_engine);
    *translation = tr;
    syncClock();
    return prepared(tr->sql, jetSql);
}

QSqlQuery &TFdm::prepared(const QString &engineSql, const QString &shownSql)
{
    auto it = m_statements.find(engineSql);
    if (it == m_statements.end()) {
        if (m_statements.size() >= 256)
            m_statements.clear();
        QSqlDatabase db = database();
        auto q = std::make_unique<QSqlQuery>(db);
        q->setForwardOnly(true);
        if (!q->prepare(engineSql))
            throw errorOf(q->lastError(), shownSql);
        it = m_statements.emplace(engineSql, std::move(q)).first;
    }
    return *it->second;
}

QSqlQuery &TFdm::enginePrepared(const QString &engineSql)
{
    if (!Connected())
        throw DbError(DbError::connectionLost(), engineSql, DbError::Kind::ConnectionLost);
    syncClock();
    return prepared(engineSql, engineSql);
}

void runEngineStatement(TFdm *dm, const QString &engineSql, const QVector<QVariant> &values,
                        QVector<QVector<QVariant>> *rows)
{
    // Checks the connection and pushes the clock; QtSql's statement serves where libpq's does not.
    QSqlQuery &q = dm->enginePrepared(engineSql);
    QVarLengthArray<QVariant, 16> converted;
    for (const QVariant &v : values)
        converted.append(toDb(v));
    if (dm->isPostgres() && pgOf(dm).conn) {
        QStringList fields;
        int affected = 0;
        QSqlError error;
        switch (executePgValues(pgOf(dm), engineSql, converted, &fields, rows, &affected, &error)) {
        case PgRun::Done: return;
        case PgRun::Failed: throw DbError::fromSql(error, engineSql, dm->Connected());
        case PgRun::LeftToQt: break;
        }
    }
    for (const QVariant &v : converted)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError::fromSql(q.lastError(), engineSql, dm->Connected());
    if (rows) {
        const int n = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            rows->append(std::move(row));
        }
    }
    q.finish();
}

int TFdm::execute(const QString &jetSql, const QHash<QString, QVariant> &params, QStringList *fields,
                  QVector<QVector<QVariant>> *rows)
{
    const JetSql::Translation *tr0 = &translated(jetSql, m_engine);
    if (m_engine == Engine::PostgreSQL) {
        if (!JetSql::preparable(tr0->sql)) {
            const auto q = runTranslated(jetSql, params);
            q->finish();
            return 0;
        }
        PgStatements &pg = pgOf(this);
        if (pg.conn) {
            if (!Connected())
                throw DbError(DbError::connectionLost(), jetSql, DbError::Kind::ConnectionLost);
            syncClock();
            int affected = 0;
            QSqlError error;
            switch (executePg(pg, *tr0, jetSql, params, fields, rows, &affected, &error)) {
            case PgRun::Done: return affected;
            case PgRun::Failed: throw errorOf(error, jetSql);
            case PgRun::LeftToQt: break;
            }
        }
    }
    if (m_engine == Engine::SQLite && sqliteOf(this).db) {
        int affected = 0;
        if (executeSqlite(sqliteOf(this), *tr0, jetSql, params, fields, rows, &affected))
            return affected;
    }
    const JetSql::Translation *tr = nullptr;
    QSqlQuery &q = preparedStatement(jetSql, &tr);
    bindParams(q, *tr, params, jetSql);
    if (!q.exec()) {
        const DbError error = errorOf(q.lastError(), jetSql);
        q.finish();
        // A PostgreSQL statement stays valid after a failed run; freeing it inside the
        // failed transaction would be refused by the server.
        if (m_engine != Engine::PostgreSQL || (m_txDepth == 0 && !error.isConnectionLost()))
            m_statements.erase(tr->sql);
        throw error;
    }
    int affected = 0;
    if (q.isSelect()) {
        if (fields) {
            const QSqlRecord rec = q.record();
            fields->clear();
            for (int i = 0; i < rec.count(); ++i)
                fields->append(m_engine == Engine::PostgreSQL ? Schema::columnName(rec.fieldName(i))
                                                              : rec.fieldName(i));
            const int n = rec.count();
            while (q.next()) {
                QVector<QVariant> row(n);
                for (int i = 0; i < n; ++i)
                    row[i] = q.value(i);
                if (rows)
                    rows->append(std::move(row));
            }
        }
    } else {
        affected = q.numRowsAffected();
    }
    q.finish();
    return affected;
}

namespace {
// What QtSql's drivers bind as NULL: an empty variant, a null text or byte array, an
// invalid date or time.
bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime *>(v.constData())->isValid();
    case QMetaType::QDate: return !static_cast<const QDate *>(v.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime *>(v.constData())->isValid();
    default: return false;
    }
}

int bindText(sqlite3_stmt *st, int i, const QString &s)
{
    const QByteArray u = s.toUtf8();
    return sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Binds one value as QtSql's SQLite driver does.
int bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (isNullValue(v))
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray *b = static_cast<const QByteArray *>(v.constData());
        return sqlite3_bind_blob(st, i, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::QDateTime: return bindText(st, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime: return bindText(st, i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString: return bindText(st, i, *static_cast<const QString *>(v.constData()));
    default: return bindText(st, i, v.toString());
    }
}

// One column of the current row as QtSql's SQLite driver reads it.
QVariant columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(st, i));
    }
    }
}

// Runs a translated statement through the sqlite3 handle. Returns false, having done
// nothing, for a statement it leaves to QtSql (one that does not prepare as a single
// statement, or whose parameters do not match), so QtSql reports it in its own words.
bool executeSqlite(SqliteStatements &cache, const JetSql::Translation &tr, const QString &jetSql,
                   const QHash<QString, QVariant> &params, QStringList *fields, QVector<QVector<QVariant>> *rows,
                   int *affected)
{
    sqlite3 *db = cache.db;
    auto it = cache.map.find(tr.sql);
    if (it == cache.map.end()) {
        if (cache.map.size() >= 256)
            cache.clear();
        const QByteArray text = tr.sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail)
            != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        for (; tail && *tail; ++tail) {
            if (!QChar::isSpace(uchar(*tail))) {
                sqlite3_finalize(st);
                return false;
            }
        }
        if (!st || sqlite3_bind_parameter_count(st) != int(tr.params.size())) {
            sqlite3_finalize(st);
            return false;
        }
        it = cache.map.emplace(tr.sql, st).first;
    }
    sqlite3_stmt *st = it->second;
    // Leaves the statement reset (no read lock held) however this returns.
    struct Reset {
        sqlite3_stmt *st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st};

    const auto fail = [&](int rc, const char *what) {
        const QSqlError error(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db)),
                              QSqlError::StatementError, QString::number(rc));
        const DbError e = DbError::fromSql(error, jetSql, true);
        reset.st = nullptr;
        sqlite3_reset(st);
        cache.drop(tr.sql);
        return e;
    };
    for (int i = 0; i < int(tr.params.size()); ++i) {
        const int rc = bindValue(st, i + 1, toDb(paramValue(params, tr.params[size_t(i)], jetSql)));
        if (rc != SQLITE_OK)
            throw fail(rc, "Unable to bind parameters");
    }
    int rc = sqlite3_step(st);
    const int n = sqlite3_column_count(st);
    if (n > 0 && fields && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
        fields->clear();
        for (int i = 0; i < n; ++i)
            fields->append(QString::fromUtf8(sqlite3_column_name(st, i)).remove(QLatin1Char('"')));
        while (rc == SQLITE_ROW) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = columnValue(st, i);
            if (rows)
                rows->append(std::move(row));
            rc = sqlite3_step(st);
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw fail(rc, "Unable to fetch row");
    *affected = n > 0 ? 0 : sqlite3_changes(db);
    return true;
}

// The engine text with QtSql's "?" placeholders numbered as $1, $2, ... (outside quotes),
// or an empty array when their count is not the expected one.
QByteArray numberedPlaceholders(const QString &sql, int expected)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar closing;
    int n = 0;
    for (const QChar ch : sql) {
        if (!closing.isNull()) {
            if (ch == closing)
                closing = QChar();
            out += ch;
        } else if (ch == u'?') {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            if (ch == u'\'' || ch == u'"' || ch == u'`')
                closing = ch;
            out += ch;
        }
    }
    return n == expected ? out.toUtf8() : QByteArray();
}

// A forward-only query of QtSql's leaves the end of its result unread; QtSql discards it
// before its next statement, and so does the direct path.
void discardPending(PGconn *conn)
{
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult *pending = PQgetResult(conn))
            PQclear(pending);
}

// A server error in QtSql's words, so it is classified as from QtSql's own path.
QSqlError pgError(PGconn *conn, const PGresult *result, const char *what)
{
    QString text = QString::fromUtf8(PQerrorMessage(conn));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        text += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QStringLiteral("QPSQL: ") + QLatin1String(what), text, QSqlError::StatementError, code);
}

constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kRegprocOid = 24,
              kXidOid = 28, kCidOid = 29, kFloat4Oid = 700, kFloat8Oid = 701, kAbstimeOid = 702,
              kReltimeOid = 703, kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114,
              kTimestamptzOid = 1184, kTimetzOid = 1266, kNumericOid = 1700, kVoidOid = 2278;

// The type QtSql's PostgreSQL driver gives a column of a type.
QMetaType pgMetaType(Oid type)
{
    switch (type) {
    case kBoolOid: return QMetaType::fromType<bool>();
    case kInt8Oid: return QMetaType::fromType<qlonglong>();
    case kInt2Oid:
    case kInt4Oid:
    case kVoidOid:
    case kRegprocOid:
    case kXidOid:
    case kCidOid: return QMetaType::fromType<int>();
    case kNumericOid:
    case kFloat4Oid:
    case kFloat8Oid: return QMetaType::fromType<double>();
    case kAbstimeOid:
    case kReltimeOid:
    case kDateOid: return QMetaType::fromType<QDate>();
    case kTimeOid:
    case kTimetzOid: return QMetaType::fromType<QTime>();
    case kTimestampOid:
    case kTimestamptzOid: return QMetaType::fromType<QDateTime>();
    case kByteaOid: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// One value of a result as QtSql's PostgreSQL driver reads it.
QVariant pgValue(const PGresult *res, int row, int col, const QMetaType &type)
{
    if (PQgetisnull(res, row, col))
        return QVariant(type, nullptr);
    const char *val = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (type.id()) {
    case QMetaType::QString: return QString::fromUtf8(val, len);
    case QMetaType::Bool: return QVariant(val[0] == 't');
    case QMetaType::Int: return QVariant(atoi(val));
    case QMetaType::LongLong:
        // QtSql reads a value that is not negative as unsigned.
        if (val[0] == '-')
            return QVariant(QByteArray::fromRawData(val, len).toLongLong());
        return QVariant(QByteArray::fromRawData(val, len).toULongLong());
    case QMetaType::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(val, len).toDouble(&ok);
        if (ok)
            return QVariant(d);
        if (qstricmp(val, "NaN") == 0)
            return QVariant(qQNaN());
        if (qstricmp(val, "Infinity") == 0)
            return QVariant(qInf());
        if (qstricmp(val, "-Infinity") == 0)
            return QVariant(-qInf());
        return QVariant();
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(val, len), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(val, len), Qt::ISODate));
    case QMetaType::QDateTime: {
        const QString text = QString::fromLatin1(val, len);
        const QStringView time = QStringView(text).mid(11);
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
            return QVariant(QDateTime::fromString(text, Qt::ISODate));
        return QVariant(QDateTime::fromString(text + u'Z', Qt::ISODate));
    }
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char *data = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &n);
        const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(n));
        PQfreemem(data);
        return QVariant(bytes);
    }
    default: return QVariant();
    }
}

// The values as text, as the server reads a literal of each; a fraction for a
// whole-number parameter is rounded as the server rounds a number literal.
struct PgParams {
    QVarLengthArray<QByteArray, 16> texts;
    QVarLengthArray<const char *, 16> pointers;
    PgParams(const QVarLengthArray<QVariant, 16> &values, const std::vector<Oid> &types)
        : texts(values.size()), pointers(values.size())
    {
        for (int i = 0; i < int(values.size()); ++i) {
            const QVariant &v = values[i];
            if (isNullValue(v)) {
                pointers[i] = nullptr;
                continue;
            }
            const Oid type = i < int(types.size()) ? types[size_t(i)] : 0;
            switch (v.typeId()) {
            case QMetaType::QString: texts[i] = static_cast<const QString *>(v.constData())->toUtf8(); break;
            case QMetaType::Int:
            case QMetaType::LongLong: texts[i] = QByteArray::number(v.toLongLong()); break;
            case QMetaType::UInt:
            case QMetaType::ULongLong: texts[i] = QByteArray::number(v.toULongLong()); break;
            case QMetaType::Double: {
                const double d = v.toDouble();
                if (qIsNaN(d))
                    texts[i] = "NaN";
                else if (qIsInf(d))
                    texts[i] = d > 0 ? "Infinity" : "-Infinity";
                else if (type == kInt2Oid || type == kInt4Oid || type == kInt8Oid)
                    texts[i] = QByteArray::number(std::round(d), 'f', 0);
                else
                    texts[i] = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
                break;
            }
            default: texts[i] = v.toString().toUtf8();
            }
            pointers[i] = texts[i].constData();
        }
    }
};

// Reads (and frees) the result of a run.
PgRun readPgResult(PGconn *conn, PGresult *res, QStringList *fields, QVector<QVector<QVariant>> *rows,
                   int *affected, QSqlError *error)
{
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        *error = pgError(conn, res, "Unable to create query");
        PQclear(res);
        return PgRun::Failed;
    }
    *affected = 0;
    if (status == PGRES_TUPLES_OK) {
        if (fields) {
            const int n = PQnfields(res);
            fields->clear();
            QVarLengthArray<QMetaType, 16> types(n);
            for (int c = 0; c < n; ++c) {
                fields->append(Schema::columnName(QString::fromUtf8(PQfname(res, c))));
                types[c] = pgMetaType(PQftype(res, c));
            }
            if (rows) {
                const int count = PQntuples(res);
                rows->reserve(rows->size() + count);
                for (int r = 0; r < count; ++r) {
                    QVector<QVariant> row(n);
                    for (int c = 0; c < n; ++c)
                        row[c] = pgValue(res, r, c, types[c]);
                    rows->append(std::move(row));
                }
            }
        }
    } else {
        const char *tuples = PQcmdTuples(res);
        *affected = QByteArray::fromRawData(tuples, qstrlen(tuples)).toInt();
    }
    PQclear(res);
    return PgRun::Done;
}

// A statement sent with its values and planned for them (not kept). A fraction meant for
// a whole-number parameter is left to QtSql, which sends it as a number literal.
PgRun executePgOnce(PGconn *conn, const QString &sql, const QVarLengthArray<QVariant, 16> &values,
                    QStringList *fields, QVector<QVector<QVariant>> *rows, int *affected, QSqlError *error)
{
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::Double && std::isfinite(v.toDouble()) && v.toDouble() != std::trunc(v.toDouble()))
            return PgRun::LeftToQt;
    const QByteArray text = numberedPlaceholders(sql, int(values.size()));
    if (text.isEmpty())
        return PgRun::LeftToQt;
    const PgParams p(values, {});
    PGresult *res = PQexecParams(conn, text.constData(), int(values.size()), nullptr, p.pointers.constData(),
                                 nullptr, nullptr, 0);
    return readPgResult(conn, res, fields, rows, affected, error);
}

// Runs a translated statement through libpq. Leaves to QtSql, having sent nothing, a
// statement whose placeholders do not match its parameters or that binds raw bytes.
PgRun executePgValues(PgStatements &cache, const QString &sql, const QVarLengthArray<QVariant, 16> &values,
                      QStringList *fields, QVector<QVector<QVariant>> *rows, int *affected, QSqlError *error)
{
    const int nParams = int(values.size());
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QByteArray)
            return PgRun::LeftToQt;
    PGconn *conn = cache.conn;
    discardPending(conn);
    auto it = cache.map.find(sql);
    if (it == cache.map.end()) {
        // A generic plan for "like $1" cannot use the trigram indexes, and the server turns
        // to one after five runs of a kept statement: a search is planned for its values
        // each time (and so never kept).
        if (sql.contains(QLatin1String("like"), Qt::CaseInsensitive))
            return executePgOnce(conn, sql, values, fields, rows, affected, error);
        const QByteArray text = numberedPlaceholders(sql, nParams);
        if (text.isEmpty() && !sql.isEmpty())
            return PgRun::LeftToQt;
        if (cache.map.size() >= 256)
            cache.clear();
        PgStatement st;
        st.name = "lnsq_" + QByteArray::number(++cache.serial, 16);
        PGresult *res = PQprepare(conn, st.name.constData(), text.constData(), 0, nullptr);
        const bool prepared = PQresultStatus(res) == PGRES_COMMAND_OK;
        if (!prepared)
            *error = pgError(conn, res, "Unable to prepare statement");
        PQclear(res);
        if (!prepared)
            return PgRun::Failed;
        // The parameter types the server settled on: a fraction for a whole-number
        // parameter is rounded as the server rounds a number literal.
        res = PQdescribePrepared(conn, st.name.constData());
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            *error = pgError(conn, res, "Unable to prepare statement");
            PQclear(res);
            return PgRun::Failed;
        }
        for (int i = 0; i < PQnparams(res); ++i)
            st.paramTypes.push_back(PQparamtype(res, i));
        PQclear(res);
        it = cache.map.emplace(sql, std::move(st)).first;
    }
    const PgStatement &st = it->second;
    const PgParams p(values, st.paramTypes);
    PGresult *res = PQexecPrepared(conn, st.name.constData(), nParams, p.pointers.constData(), nullptr, nullptr, 0);
    return readPgResult(conn, res, fields, rows, affected, error);
}

PgRun executePg(PgStatements &cache, const JetSql::Translation &tr, const QString &jetSql,
                const QHash<QString, QVariant> &params, QStringList *fields, QVector<QVector<QVariant>> *rows,
                int *affected, QSqlError *error)
{
    // Every value is found and converted before anything is sent.
    QVarLengthArray<QVariant, 16> values;
    for (const QString &name : tr.params)
        values.append(toDb(paramValue(params, name, jetSql)));
    return executePgValues(cache, tr.sql, values, fields, rows, affected, error);
}

// A statement without values or rows (transaction control), through libpq itself on
// PostgreSQL. False with the error when it fails.
bool runControl(TFdm *dm, const QString &sql, QSqlError *error)
{
    PGconn *conn = dm->isPostgres() ? pgOf(dm).conn : nullptr;
    if (!conn) {
        QSqlQuery q(dm->database());
        if (q.exec(sql))
            return true;
        *error = q.lastError();
        return false;
    }
    discardPending(conn);
    PGresult *res = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(res);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        *error = pgError(conn, res, "Unable to create query");
    PQclear(res);
    return ok;
}

} // namespace

void TFdm::beginTransaction()
{
    // SQLite takes the write lock at once (no deadlock between two readers that both want
    // to write); PostgreSQL locks rows as they are written, under read committed.
    const QString sql = m_txDepth == 0
                            ? (m_engine == Engine::PostgreSQL ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))
                            : QStringLiteral("SAVEPOINT lx%1").arg(m_txDepth);
    if (!Connected())
        throw DbError(DbError::connectionLost(), QString(), DbError::Kind::ConnectionLost);
    QSqlError error;
    if (!runControl(this, sql, &error))
        throw errorOf(error, sql);
    if (m_txDepth == 0 && m_engine == Engine::PostgreSQL) {
        // One writing transaction at a time, as SQLite's BEGIN IMMEDIATE: postings that
        // touch the same stock lines and members in different orders then wait for each
        // other instead of deadlocking. Waits up to lock_timeout like SQLite's busy timeout.
        const QString lock = QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriterLock);
        if (!runControl(this, lock, &error)) {
            const DbError e = errorOf(error, lock);
            runControl(this, QStringLiteral("ROLLBACK"), &error);
            throw e;
        }
    }
    if (m_txDepth == 0)
        m_failedDepth = 0;
    ++m_txDepth;
}

void TFdm::commit()
{
    if (m_txDepth <= 0)
        return;
    const QString sql = m_txDepth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE lx%1").arg(m_txDepth - 1);
    if (m_failedDepth > 0 && m_failedDepth <= m_txDepth) {
        // A statement of this transaction failed and nobody rolled back past it.
        rollback();
        throw DbError(QStringLiteral("事务中有语句失败，整个事务已撤销"), sql);
    }
    QSqlError error;
    if (!runControl(this, sql, &error)) {
        const DbError e = errorOf(error, sql);
        // A PostgreSQL transaction whose COMMIT failed is over; nothing of it stays.
        if (m_engine == Engine::PostgreSQL && m_txDepth == 1) {
            runControl(this, QStringLiteral("ROLLBACK"), &error);
            m_txDepth = 0;
            m_clockKnown = false;
        }
        throw e;
    }
    --m_txDepth;
}

void TFdm::rollback()
{
    if (m_txDepth <= 0)
        return;
    QSqlError error;
    bool ok;
    if (m_txDepth == 1) {
        ok = runControl(this, QStringLiteral("ROLLBACK"), &error);
    } else {
        ok = runControl(this, QStringLiteral("ROLLBACK TO lx%1").arg(m_txDepth - 1), &error)
             && runControl(this, QStringLiteral("RELEASE lx%1").arg(m_txDepth - 1), &error);
    }
    if (m_failedDepth >= m_txDepth)
        m_failedDepth = 0;
    --m_txDepth;
    // Settings made inside the rolled-back part (the clock) are undone with it.
    m_clockKnown = false;
    if (!ok)
        throw errorOf(error, QString());
}

QString TFdm::Quoted(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool TFdm::OpenQuery(Query *query, const QString &sql, const QString &locateValue, const QString &locateField)
{
    query->Close();
    query->setSQL(sql);
    query->Open();
    if (!locateValue.trimmed().isEmpty())
        query->Locate(locateField, locateValue);
    return query->RecordCount() > 0;
}

bool TFdm::HasRows(const QString &sql)
{
    ADOQpub->Close();
    ADOQpub->setSQL(sql);
    ADOQpub->Open();
    return ADOQpub->RecordCount() != 0;
}

bool TFdm::ExecSql(Query *query, const QString &sql)
{
    try {
        query->Close();
        query->setSQL(sql);
        query->ExecSQL();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool TFdm::ExecScript(const QString &script)
{
    try {
        DbTransaction tx(this);
        // A "~" inside a quoted value belongs to the value.
        for (const QString &stmt : JetSql::splitScript(script))
            execute(stmt);
        tx.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QString TFdm::NextCode(const QString &field, const QString &table, const QString &zeroPattern, const QString &prefix)
{
    const int n = zeroPattern.size();
    // The largest code with this prefix, read backwards along the index on the field
    // (the LIKE turns into an index range when the prefix holds no wildcard).
    QString sql;
    if (prefix.contains(QLatin1Char('%')) || prefix.contains(QLatin1Char('_')) || prefix.contains(QLatin1Char('\\'))) {
        QString escaped = prefix;
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("%"), QLatin1String("\\%"))
            .replace(QLatin1String("_"), QLatin1String("\\_"));
        sql = QStringLiteral("select max(%1) from %2 where %1 like %3 escape '\\'")
                  .arg(field, table, Quoted(escaped + QLatin1Char('%')));
    } else {
        sql = QStringLiteral("select %1 from %2 where %1 like %3 order by %1 desc limit 1")
                  .arg(field, table, Quoted(prefix + QLatin1Char('%')));
    }
    QSqlQuery q(database());
    if (!Connected())
        throw DbError(DbError::connectionLost(), sql, DbError::Kind::ConnectionLost);
    if (!q.exec(sql))
        throw errorOf(q.lastError(), sql);
    QVariant max;
    if (q.next())
        max = q.value(0);
    q.finish();
    if (!max.isValid() || max.isNull())
        return prefix + zeroPattern;
    const QString tail = max.toString().trimmed().right(n);
    bool ok = false;
    const qint64 number = tail.toLongLong(&ok);
    if (!ok || tail.trimmed() != tail)
        throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(tail), sql);
    return prefix + QStringLiteral("%1").arg(number + 1, n, 10, QLatin1Char('0'));
}

QString TFdm::InsertWithNextCode(const QString &field, const QString &table, const QString &zeroPattern,
                                 const QString &prefix, const std::function<void(const QString &)> &insert,
                                 const QString &drawn, int attempts)
{
    return InsertWithRetry([&](const QString &) { return NextCode(field, table, zeroPattern, prefix); }, insert, drawn,
                           attempts);
}

QString TFdm::InsertWithRetry(const std::function<QString(const QString &)> &draw,
                              const std::function<void(const QString &)> &insert, const QString &drawn,
                              int attempts)
{
    QString collided;
    for (int i = 0;; ++i) {
        const QString code = i == 0 && !drawn.isEmpty() ? drawn : draw(collided);
        try {
            // Inside a transaction a savepoint keeps the failed insert from spoiling the rest.
            DbTransaction tx(this);
            insert(code);
            tx.commit();
            return code;
        } catch (const DbError &e) {
            if (!e.isUniqueViolation() || i + 1 >= attempts)
                throw;
            collided = code;
        }
    }
}

QString TFdm::NextNumber(const QString &field, const QString &table, const QString &numberFormat)
{
    ADOQdh->Close();
    ADOQdh->setSQL(QStringLiteral("select max(%1) as id from %2").arg(field, table));
    ADOQdh->Open();
    const int width = int(numberFormat.count(QLatin1Char('0')));
    const Field id = ADOQdh->FieldByName(QStringLiteral("id"));
    if (id.isNull())
        return QStringLiteral("%1").arg(0, width, 10, QLatin1Char('0'));
    bool ok = false;
    const qint64 n = id.value().toString().trimmed().toLongLong(&ok);
    if (!ok)
        return QString();
    return QStringLiteral("%1").arg(n + 1, width, 10, QLatin1Char('0'));
}

QDateTime TFdm::ServerTime(const QString &format)
{
    QDateTime sj;
    if (m_engine == Engine::SQLite) {
        // The database file is on this workstation: its now() is the program clock.
        sj = Clock::now();
    } else if (Clock::isFixed()) {
        // The server's now() reads the same fixed instant (lensora.clock).
        sj = Clock::now();
    } else {
        // The server's clock, read to the millisecond at most once a minute and carried on
        // by this workstation's steady clock in between: a posting asks for it several times.
        PgStatements &pg = pgOf(this);
        if (!pg.clockRead.isValid() || pg.sinceClockRead.elapsed() > 60000) {
            QVector<QVector<QVariant>> rows;
            runEngineStatement(this, QStringLiteral("SELECT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')"),
                               {}, &rows);
            const QDateTime read = rows.isEmpty()
                                       ? QDateTime()
                                       : QDateTime::fromString(rows.first().first().toString(),
                                                               QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!read.isValid())
                throw DbError(QStringLiteral("无法读取数据库服务器的时间"), QStringLiteral("clock_timestamp()"));
            pg.clockRead = read;
            pg.sinceClockRead.start();
        }
        sj = pg.clockRead.addMSecs(pg.sinceClockRead.elapsed());
    }
    const QTime t = sj.time();
    switch (precisionOf(format)) {
    case 0: return QDateTime(sj.date(), QTime(0, 0));
    case 1: return QDateTime(sj.date(), QTime(t.hour(), 0));
    case 2: return QDateTime(sj.date(), QTime(t.hour(), t.minute()));
    default: return QDateTime(sj.date(), QTime(t.hour(), t.minute(), t.second()));
    }
}

void TFdm::Inform(const QString &text) { Ui::instance().inform(text); }

QString TFdm::ReplaceAll(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    QString s = text;
    return s.replace(oldText, newText, Qt::CaseSensitive);
}

void TFdm::WriteLog(const QString &content, const QString &category)
{
    execute(QStringLiteral("Insert into xtrz(xtrz_Czy,xtrz_sj,xtrz_nr,xtrz_lb) values(") + Quoted(Session.operatorCode)
            + QStringLiteral(",now(),") + Quoted(content) + QLatin1Char(',') + Quoted(category) + QLatin1Char(')'));
}
