#pragma once
// The data module: the one shared connection, System.ini, the shared queries with
// their data sources, and the helpers every form uses.
#include "core/Session.h"
#include "core/SystemIni.h"
#include "data/DbError.h"
#include "data/JetSql.h"
#include "data/Query.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>

class QueryModel;

class TFdm : public QObject {
    Q_OBJECT
public:
    // Opens System.ini in programFolder and the database database/LNSDB.dat under it
    // (created with the full schema when missing, brought up to date otherwise).
    // A failure to open the database is kept in openError(); the module stays usable
    // for reconnecting. The first TFdm created becomes instance() until destroyed.
    explicit TFdm(const QString &programFolder, QObject *parent = nullptr);
    ~TFdm() override;

    static TFdm *instance();

    // The engine behind the connection: the SQLite file, or a PostgreSQL server named in
    // System.ini [Database] (Driver=QPSQL) that several workstations share.
    // (The translator's dialect: SQLite or PostgreSQL.)
    using Engine = JetSql::Dialect;
    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    QString ProgramFolder;   // with a trailing '/'
    SystemIni *Config = nullptr;
    AppSession Session;

    QString databasePath() const;
    QSqlDatabase database() const;
    QString connectionName() const { return m_connectionName; }
    bool Connected() const;
    // Opens the connection (again); false with the reason in openError() on failure.
    bool OpenConnection();
    void CloseConnection();
    // Why opening failed, in Chinese, naming the file; the driver's own text apart.
    QString openError() const { return m_openError; }
    QString openErrorDetail() const { return m_openErrorDetail; }

    // Shared queries and their data sources.
    Query *ADOQpub, *ADOQdh, *ADOQpub1, *ADOQpub2, *ADOQpub3, *ADOQpub4;
    Query *ADOQcxfx, *ADOQcxfx1, *ADOQcxfx2, *ADOQcxfx3, *ADOQcxfx4, *ADOQcpxm, *ADOQjldw;
    QueryModel *DScxfx, *DScxfx1, *DScxfx2, *DScxfx3, *DScxfx4, *DScpxm, *DSjldw;
    // The key list filled by FillList (widgets/FillList.h).
    QStringList KeyList;

    // Closes the query, replaces its SQL, opens it; with a non-blank locate value moves
    // to the first row whose locateField equals it. True when there is at least one row.
    bool OpenQuery(Query *query, const QString &sql, const QString &locateValue = QString(),
                   const QString &locateField = QString());
    // Runs sql on ADOQpub and tells whether it returned rows; the result stays in ADOQpub.
    bool HasRows(const QString &sql);
    // Executes a statement; false on any database error (which is swallowed).
    bool ExecSql(Query *query, const QString &sql);
    // Statements separated by "~", run in one transaction: all or nothing.
    bool ExecScript(const QString &script);
    // prefix + zero-padded sequence after the largest existing code with that prefix.
    QString NextCode(const QString &field, const QString &table, const QString &zeroPattern,
                     const QString &prefix);
    // Runs insert(code) with `drawn` (a number drawn earlier, e.g. shown on a form) or
    // else a fresh NextCode; when the insert collides with a unique index (another
    // workstation took the number meanwhile) draws the next number and tries again.
    // Returns the code used.
    QString InsertWithNextCode(const QString &field, const QString &table, const QString &zeroPattern,
                               const QString &prefix, const std::function<void(const QString &)> &insert,
                               const QString &drawn = QString(), int attempts = 20);
    // The loop behind both: runs insert(code) with `drawn` first (when given), else with
    // draw(the code that collided last, empty at first), inside a savepoint each time; a
    // unique collision draws again, up to `attempts` times. Returns the code used.
    QString InsertWithRetry(const std::function<QString(const QString &collided)> &draw,
                            const std::function<void(const QString &)> &insert, const QString &drawn,
                            int attempts);
    // max(field)+1 formatted with a decimal picture ("000"); "" when the maximum isn't whole.
    QString NextNumber(const QString &field, const QString &table, const QString &numberFormat);
    // The database clock cut to what the format shows ("YYYY-MM-DD" gives midnight).
    QDateTime ServerTime(const QString &format);
    // Message box "系统提示" through the Ui seam.
    void Inform(const QString &text);
    static QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText);
    // Appends a row to the system log xtrz for the current operator.
    void WriteLog(const QString &content, const QString &category);

    // A literal for SQL text: single quotes, inner quotes doubled.
    static QString Quoted(const QString &text);

    // Runs one Jet statement with named parameters (names compare without case). fields/rows receive a result set
    // when given. Returns the number of rows changed. Throws DbError.
    int execute(const QString &jetSql, const QHash<QString, QVariant> &params = {},
                QStringList *fields = nullptr, QVector<QVector<QVariant>> *rows = nullptr);

    // Runs a Jet SELECT and returns its forward-only cursor, positioned before the first
    // row (the caller steps it with next()). Throws DbError.
    std::unique_ptr<QSqlQuery> openCursor(const QString &jetSql, const QHash<QString, QVariant> &params);
    // One row of aggregates over every row of a Jet SELECT: count(*) followed by sum(field)
    // for each field given. Throws DbError.
    QVector<QVariant> aggregate(const QString &jetSql, const QHash<QString, QVariant> &params,
                                const QStringList &sumFields);

    // Transactions nest: the outermost is BEGIN IMMEDIATE … COMMIT on SQLite (BEGIN … COMMIT,
    // read committed, on PostgreSQL), inner ones savepoints.
    void beginTransaction();
    void commit();
    void rollback();
    int transactionDepth() const { return m_txDepth; }

    // An engine statement (already in the engine's own SQL, '?' placeholders), prepared once
    // for the life of the connection like execute()'s; the caller binds, runs and finishes it.
    // Throws DbError.
    QSqlQuery &enginePrepared(const QString &engineSql);

    // Every shared query (for closing them all when the connection is lost).
    QList<Query *> sharedQueries() const;

private:
    Query *makeQuery(const char *name, QueryModel **source = nullptr);
    // execute() keeps each statement prepared for the life of the connection.
    QSqlQuery &preparedStatement(const QString &jetSql, const JetSql::Translation **translation);
    QSqlQuery &prepared(const QString &engineSql, const QString &shownSql);
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    std::unique_ptr<QSqlQuery> runTranslated(const QString &jetSql, const QHash<QString, QVariant> &params,
                                             const std::function<QString(const QString &)> &wrap = {});
    bool checkDatabaseFile(const QString &path, const QString &folder);
    bool openSqlite(QSqlDatabase &db);
    bool openPostgres(QSqlDatabase &db);
    bool confirmForeignServerDatabase(QSqlDatabase &db);
    // The error of a failed statement, told apart from a lost connection (a PostgreSQL
    // connection stays "open" after the server went away).
    DbError errorOf(const QSqlError &error, const QString &sql);
    // PostgreSQL: the session setting lensora.clock follows the program clock (a fixed
    // instant as 'yyyy-MM-dd HH:mm:ss', empty for the real clock); now() and date() on
    // the server read it. Pushed at connect and before a statement when it changed.
    void syncClock();
    QString m_clockPushed;
    bool m_clockKnown = false;
    Engine m_engine = Engine::SQLite;
    // PostgreSQL: the transaction depth at which a statement failed (0: none). A failed
    // statement spoils the transaction up to the savepoint below it; a COMMIT then would
    // quietly roll everything back, so commit() refuses it instead.
    int m_failedDepth = 0;
    // A statement found the server gone: the connection counts as closed until reopened.
    bool m_lost = false;
    bool confirmForeignDatabase(QSqlDatabase &db, const QString &path);
    static QString openErrorText(const DbError &e, const QString &path);

    QString m_connectionName;
    QString m_openError;
    QString m_openErrorDetail;
    int m_txDepth = 0;
};

// Rolls back unless commit() was called: multi-statement changes run inside one.
class DbTransaction {
public:
    explicit DbTransaction(TFdm *dm) : m_dm(dm) { m_dm->beginTransaction(); }
    ~DbTransaction()
    {
        if (!m_done) {
            try { m_dm->rollback(); } catch (...) {}
        }
    }
    void commit()
    {
        m_dm->commit();
        m_done = true;
    }
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

private:
    TFdm *m_dm;
    bool m_done = false;
};
