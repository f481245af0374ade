#include "data/Schema.h"

#include "data/DbError.h"
#include "data/ItemSearch.h"
#include "data/JetSql.h"
#include "data/MemberIndex.h"
#include "data/Numbering.h"
#include "data/PositionCodes.h"
#include "data/StockSearch.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// How the schema evolves
// ----------------------
// kTables below is the schema of today: every table with its columns, unique keys and
// lookup indexes. ensureSchema() creates whatever of it a file lacks (tables, columns,
// indexes) and never drops anything; it runs before every migration and, when something
// is missing, once more after the last one. So:
//
//  * a new table, column or index: add it to kTables. Nothing else is needed; every
//    existing file receives it the next time it is opened.
//  * a data change (new seed rows, a backfill, a rename): append one entry to
//    kMigrations with the next version number, e.g.
//        {2, [](QSqlDatabase &db) { exec(db, {"UPDATE xtcs SET ... WHERE ...", "..."}); }},
//    Each migration runs in its own BEGIN IMMEDIATE transaction together with the
//    PRAGMA user_version that records it, so a failure leaves no part of it behind,
//    and it must be idempotent (a second workstation may have run it first).
//
// Column types: text columns are TEXT COLLATE NOCASE (text compares without case, as
// the shop's statements expect); dates and times are TEXT as 'yyyy-MM-dd HH:mm:ss'
// (dates alone 'yyyy-MM-dd'), so text order is time order; amounts and decimal
// quantities are REAL; booleans and counters are INTEGER; an autonumber column is
// INTEGER PRIMARY KEY AUTOINCREMENT. No foreign keys are declared.

namespace {

struct TableDef {
    const char *name;
    // Space-separated "name[:type][=default]"; type t text (default), d date/time,
    // r real, i integer, b boolean 0/1, id autonumber primary key.
    const char *columns;
    // Space-separated index keys: "col" or "colA+colB"; a leading '!' makes it unique.
    const char *indexes;
};

// clang-format off
const TableDef kTables[] = {
    // The database clock is read by selecting from this table; it always holds a row.
    {"ver", "ver1", ""},
    // System log.
    {"xtrz", "xtrz_Czy xtrz_sj:d xtrz_nr xtrz_lb", "xtrz_sj xtrz_lb"},
    // Operators and their rights.
    {"users", "user_bh user_mc user_pass user_ztmc user_syd", "!user_bh user_syd"},
    {"Userqx",
     "Usercode QT_SFJZ:b QT_Wtd:b WH_CS:b WH_SJ:b KH_TJ:b KH_XG:b KH_SC:b KH_yfk:b KH_CJJF:b KH_ZHTJ:b "
     "CX_XsMX:b CX_FKFS:b CX_CZD:b JC_JP:b JC_JJ:b JC_TYJ:b JC_LHJ:b JC_HL:b JC_YX:b JC_YGZL:b JC_KHLB:b "
     "JC_FKFS:b JC_CKSZ:b JC_GHS:b JC_TCFA:b JC_CZY:b KF_JH:b KF_JHCX:b KF_BS:b KF_BSCX:b KF_PD:b KF_PDCX:b "
     "KF_DB:b KF_DBCX:b KF_KC:b KF_KCBJ:b KF_YXQ:b KF_CK:b KF_GHS:b KF_LY:b KF_LYCX:b KF_KCPHB:b "
     "Cx_jfdh:b Cx_xsph:b Cx_lrfx:b Cx_khph:b",
     "!Usercode"},
    // Shop parameters, one row per code.
    {"xtcs", "code Zmvalue Zmvalue1 Zmvalue2 Zmvalue3 Zmvalue4 Zmvalue5 Intvalue:i Bitvalue1:b Flvalue:r Flvalue1:r",
     "!code"},
    // Members.
    {"Emp_jbzl",
     "Empid EmpCard Empcode Empname EmpSex Empdj EmpPhone Emptel Empdz Emply EmpUser Empcjsj:d Empxgsj:d Emppym "
     "Empje:r Empjf:r Empzje:r EmpGz:r Empmm EmpKJF:b Empczsj:d Empdoc Empgms Empczbz EmpYXQ Emp_Sun:b=0 "
     "Emp_Birth:d Emp_gxsj:d='1900-01-01' EmpZD1 EmpZD2 EmpZD3 EmpZD4 EmpZD5 EmpZD6 EmpIns Emp_syd Empxfsj:d Empnl:d "
     "Empbz EmpRemark Empxzb Empxyb Empcrb Empqt",
     "!Empid !EmpCard Empcode Empdj EmpIns Emp_syd Empcjsj Empxfsj "
     // The yearly birthday roll-forward and the start-up reminders (the birthday index on
     // the month and day of EmpYXQ is made by a migration: it is an expression).
     "Emp_gxsj Emp_syd+Empxfsj "
     // Member lists and pickers in registration order (ties by id).
     "Empcjsj+Empid"},
    // Levels and their discount lines.
    {"zkfs", "zkfsbm zkfsmc zkbl:r=1 djLb Visible:i jzxz:b jzmr:b zkBeg:d zkend:d", "!zkfsbm !zkfsmc djLb"},
    {"zkmx", "zkmxcode:id zklbbm xmcode xmbl:r xmhyj:r xmdzzt", "zklbbm xmcode"},
    // Stored-value recharges.
    {"EMP_Cz",
     "Czdh CzHyId Czssje:r Czczje:r CzCreated:d CzUser CzRemark Czbm CZsyd Czrjsj:d Czjbsj:d Czjbbc CZfs CzSign",
     "!Czdh CzHyId CzCreated CZfs"},
    // Points ledger.
    {"jfmx", "jfzdh Hyid zdjf:r Users jfsj:d jfsyd jfbm jfrj:d jfjb:d Jfjbbc jfbz JFIns", "jfzdh Hyid jfsj"},
    // Sales records.
    {"Jzzd",
     "Zdh zdkhbh zdkhxm zdxmjp Cfdh xfje:r yhje:r zsje:r mlje:r ysje:r ssje:r zlje:r jzbz jzsj:d Users ZKms "
     "jbsj:d jbbc Blh rjsj:d zdcwmc zdsyd zdsb zdtrade zdwt:b=1",
     "!Zdh zdkhbh jzsj jbsj"},
    {"lbxf",
     "JZdh xmbm xmmc jp lbbm lbmc xmsx xsdj:r dzbl:r dqdj:r xsdw xssl:r xfje:r Users ysgh Hsgh khbh khxm jbbc "
     "jzsj:d khjp Kcid:i xfbz xmcb:r xmck xfgg LbZD1 LbZD2 LbZD3 LbZD4 LbZD5 LbZD6 LbSyd jbsj:d",
     "JZdh xmbm khbh jzsj jbsj Kcid"},
    {"Fkmx",
     "Id:id fkZdh fkcode fkmc fkje:r Fkkhbh Fkkhxm Fkxmjp Created:d Users syd symxbm jbsj:d jbbc gzCode gzxm fkrj:d",
     "fkZdh Fkkhbh fkmc Created"},
    {"Fkfs",
     "FKbm Fkfsmc fkfspl:i Status:b Fkfsqy xtmr:b iscash:b yhk:b yhq:b yhfs:b yz:b cjr cjsj:d xgr xgsj:d",
     "!FKbm !Fkfsmc"},
    {"YGDGL",
     "YG_zdh YG_khid YG_khxm YG_khjp YG_YGs YG_DGy YG_sj:d YG_czy YGDBZ YG_syd "
     "YG_RQJ YG_LQJ YG_YY_RQJ YG_YY_LQJ YG_RZJ YG_LZJ YG_YY_RZJ YG_YY_LZJ YG_RGZ YG_LGZ YG_YY_RGZ YG_YY_LGZ "
     "YG_TJ YG_LTJ YG_YY_TJ YG_YY_LT YG_RLJ YG_LLJ YG_YY_RLJ YG_YY_LLJ YG_RJD YG_LJD YG_YY_RJD YG_YY_LJD "
     "YG_RJZ YG_LJZ YG_YY_RJZ YG_YY_LJZ YG_RLY YG_LLY YG_YY_RLY YG_YY_LLY YG_RAdd YG_LAdd YG_YY_RAdd YG_YY_LAdd "
     "YG_JY_RTJ YG_JY_LTJ YG_YY_RTJ YG_YY_LTJ YG_JY_RJH YG_JY_LJH YG_YY_RJH YG_YY_LJH",
     "YG_zdh YG_khid YG_sj"},
    {"Emp_Tv",
     "Tv_emid Tv_Dh Tv_yg_wd Tv_yg_lts Tv_jjg_wd Tv_jg_lts Tv_sp_xs1 Tv_sp_xs2 Tv_cz_xs1 Tv_cz_xs2 Tv_td_ac "
     "Tv_Js_ac Tv_Js_jg Tv_tj_bcc Tv_tj_mem Tv_tj_tjod Tv_tj_tjos Tv_tj_up:b Tv_tj_aw:b Tv_tj_lens:b Tv_tj_fx "
     "Tv_tj_zx Tv_tj_bzod Tv_tj_bzos Tv_tj_bzou Tv_tj_jsod Tv_tj_jsos Tv_tj_jsou Tv_tj_jsyz Tv_fz_pl Tv_fz_hf "
     "Tv_fz_fxysp Tv_fz_fxycz Tv_fz_fxjsp Tv_fz_fxjcz Tv_fz_zxysp Tv_fz_zxycz Tv_fz_zxjsp Tv_fz_zxjcz "
     "Tv_fz_bdx Tv_fz_zdy Tv_fz_bzod Tv_fz_bzos Tv_fz_bzou Tv_fz_jsod Tv_fz_jsos Tv_fz_jsou Tv_fz_ywyz",
     "Tv_Dh Tv_emid"},
    // Mobile scan payment settings (entered by whoever enables the service).
    {"Fk_sb", "merchant_no terminal_id access_token Sburl", ""},
    // Catalogue.
    {"xfxm",
     "Xmbm xmmc Xmdw xmxsj:r xmjhj:r xmcbj:r xmlb xmqckc:r xmkc:r Xmjp xmtjsj:d xmTJr xmxgsj:d xmxgr "
     "xmStop:b xmzs:b xmBar xmjf:b xmzk:b xmtc:b xmxhp:b xmQGD xmSGD xmys xmgg xmcz xmjm xmtop:i xmBotom:i "
     "xmcj xmfl xmwh xmtj",
     "!Xmbm xmlb xmfl xmmc xmBar"},
    {"xmlb", "id:id kinid kindname Parent sign Remark leve:i SRemark lbfl", "kinid Parent lbfl"},
    {"jldw", "dwcode dwmc", "!dwcode !dwmc"},
    {"XMZDList", "ZDMc ZDid:i", "ZDid+ZDMc"},
    // Warehouses, suppliers, stock lines and stock documents.
    {"Base", "code mc", "code"},
    {"ghs",
     "Ghscode ghsname Address kind Telphone lxr account tax Remark jp xkzCode jyfw zycp zlrz status Gh_syd yyzzCode",
     "Ghscode Gh_syd"},
    {"kcmx",
     "Kcmxid:id bh kc:r dw yxq scrq ph created:d CkNum Kcbszt:b=0 KcZD1 KcZD2 KcZD3 KcZD4 KcZD5 KcZD6",
     // The stock-line lookup seeks item, warehouse, sphere, cylinder, batch and expiry.
     "bh CkNum yxq bh+CkNum+KcZD1+KcZD2+ph+yxq"},
    {"hd", "hddjh hdghsgm hdghsmc hdys:r hdss:r hdczy hdbz hdsj:d hdlx HdrK HdcK", "!hddjh hdsj hdlx"},
    {"hdmx",
     "hdmxid:id Hdmxdh hdmxbm hdmxmc hdmxjp hdmxsl:r hdmxdj:r hdmxje:r hdmxghbm hdmxghmc hdmxbz hdmxsj:d "
     "hdmxczy hdmxzl:i hdmxyxq:d hdmxscrq:d hdmxph hdmxck hdmxgg hdmxys hdmxjm hdmxcz hdmxyssj:d hdmxysr hdmxzlqk "
     "hdmxbzqk HdZD1 HdZD2 HdZD3 HdZD4 HdZD5 HdZD6",
     "Hdmxdh hdmxbm hdmxck hdmxsj hdmxzl hdmxghbm"},
    // Customer care.
    {"YGCAll", "CAid:id CAEmpid CAnr CAdate:d CAdh CAbz CAstatus:i CA_syd",
     "CAEmpid CAdh CAdate CA_syd CA_syd+CAbz+CAstatus+CAdate"},
    {"Emp_Pd", "Pd_id:id Pd_Emp Pd_pdsj:d Pd_ldsj:d Pd_User Pd_Mark Pd_Statu Pd_Dh pd_syd", "Pd_Emp Pd_Dh Pd_pdsj"},
    // Staff, positions, dictionaries, phrases.
    {"ygzl",
     "yggh ygxm ygzw ygxb ygsr:d lxdz ygxl ygphone ygtel ygjp ygbz dqzt zjr zjsj:d xgr xgsj:d ygStatus yg_syd "
     "ygzy ygks",
     "!yggh ygzw yg_syd"},
    {"Zwjb", "id:id kinid kindname Parent sign leve:i", "kinid Parent"},
    {"Info_ZD", "ZD_Code:id ZD_Kind ZD_name", "!ZD_Kind+ZD_name"},
    {"YGRemark", "YGid:id YGnr YGLx", "YGLx"},
};
// clang-format on

struct Column {
    QString name;
    QString decl; // type, collation, default (SQLite)
    bool autoId = false;
    QString type;    // the declaration's type letter
    QString def;     // default, as written
};

// PostgreSQL folds unquoted names to lower case, and the shop's statements name tables
// and columns in any case: on PostgreSQL every name is created in lower case.
bool isPg(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

QString quoteId(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quoteId(const QSqlDatabase &db, const QString &name) { return quoteId(isPg(db) ? name.toLower() : name); }

// The PostgreSQL declaration of a column: text compares without case (citext, as NOCASE),
// dates stay text in 'yyyy-MM-dd HH:mm:ss' (text order is time order, as on SQLite),
// amounts are double precision, booleans 0/1 integers.
QString pgDecl(const Column &c)
{
    QString decl;
    if (c.type == QLatin1String("t"))
        decl = QStringLiteral("citext");
    else if (c.type == QLatin1String("d"))
        decl = QStringLiteral("text");
    else if (c.type == QLatin1String("r"))
        decl = QStringLiteral("double precision");
    else if (c.type == QLatin1String("i"))
        decl = QStringLiteral("bigint");
    else if (c.type == QLatin1String("b"))
        decl = QStringLiteral("integer");
    else
        return QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    if (!c.def.isEmpty())
        decl += QStringLiteral(" DEFAULT ") + c.def;
    return decl;
}

QString declOf(const QSqlDatabase &db, const Column &c) { return isPg(db) ? pgDecl(c) : c.decl; }

QList<Column> parseColumns(const TableDef &t)
{
    QList<Column> out;
    const QStringList tokens = QString::fromLatin1(t.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &tok : tokens) {
        QString decl = tok;
        QString def;
        const int eq = decl.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            def = decl.mid(eq + 1);
            decl.truncate(eq);
        }
        QString type = QStringLiteral("t");
        const int colon = decl.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            type = decl.mid(colon + 1);
            decl.truncate(colon);
        }
        Column c;
        c.name = decl;
        c.type = type;
        c.def = def;
        if (type == QLatin1String("t"))
            c.decl = QStringLiteral("TEXT COLLATE NOCASE");
        else if (type == QLatin1String("d"))
            c.decl = QStringLiteral("TEXT");
        else if (type == QLatin1String("r"))
            c.decl = QStringLiteral("REAL");
        else if (type == QLatin1String("i") || type == QLatin1String("b"))
            c.decl = QStringLiteral("INTEGER");
        else if (type == QLatin1String("id")) {
            c.decl = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            c.autoId = true;
        } else
            Q_ASSERT_X(false, "Schema", "unknown column type");
        if (!def.isEmpty())
            c.decl += QStringLiteral(" DEFAULT ") + def;
        out.append(c);
    }
    return out;
}

struct IndexDef {
    QString name;
    QString sql;      // SQLite
    QString pgSql;    // PostgreSQL (names in lower case)
};

QList<IndexDef> parseIndexes(const TableDef &t)
{
    QList<IndexDef> out;
    const QString table = QString::fromLatin1(t.name);
    const QStringList tokens = QString::fromLatin1(t.indexes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString tok : tokens) {
        const bool unique = tok.startsWith(QLatin1Char('!'));
        if (unique)
            tok.remove(0, 1);
        const QStringList cols = tok.split(QLatin1Char('+'));
        QString name = (unique ? QStringLiteral("ux_") : QStringLiteral("ix_")) + table;
        QStringList quoted;
        for (const QString &c : cols) {
            name += QLatin1Char('_') + c;
            quoted << quoteId(c);
        }
        out.append({name,
                    QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteId(name), quoteId(table),
                             quoted.join(QLatin1Char(','))),
                    QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteId(name.toLower()),
                             quoteId(table.toLower()), quoted.join(QLatin1Char(',')).toLower())});
    }
    return out;
}

// The declarations parsed once.
struct ParsedTable {
    QList<Column> columns;
    QList<IndexDef> indexes;
};

const ParsedTable &parsed(const TableDef &t)
{
    static const QList<ParsedTable> all = [] {
        QList<ParsedTable> v;
        for (const TableDef &d : kTables)
            v.append({parseColumns(d), parseIndexes(d)});
        return v;
    }();
    return all.at(int(&t - kTables));
}

const QList<Column> &columnsOf(const TableDef &t) { return parsed(t).columns; }
const QList<IndexDef> &indexesOf(const TableDef &t) { return parsed(t).indexes; }

QString createTableSql(const QString &name, const QList<Column> &cols)
{
    QStringList parts;
    for (const Column &c : cols)
        parts << quoteId(c.name) + QLatin1Char(' ') + c.decl;
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteId(name), parts.join(QStringLiteral(", ")));
}

QString createTableSql(const QSqlDatabase &db, const QString &name, const QList<Column> &cols)
{
    if (!isPg(db))
        return createTableSql(name, cols);
    QStringList parts;
    for (const Column &c : cols)
        parts << quoteId(db, c.name) + QLatin1Char(' ') + pgDecl(c);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteId(db, name), parts.join(QStringLiteral(", ")));
}

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
}

void exec(QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &s : statements)
        exec(db, s);
}

// PostgreSQL keeps the schema version in a table: one row per step applied.
const char *const kVersionTable = "lensora_schema_version";

int userVersion(QSqlDatabase &db)
{
    if (isPg(db)) {
        // Asked in two steps: a statement naming a missing table fails (and would spoil
        // the transaction it runs in).
        QSqlQuery q(db);
        const QString exists = QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(kVersionTable));
        if (!q.exec(exists) || !q.next())
            throw DbError::fromSql(q.lastError(), exists);
        if (!q.value(0).toBool())
            return 0;
        q.finish();
        const QString sql = QStringLiteral("SELECT coalesce(max(version), 0) FROM %1").arg(QLatin1String(kVersionTable));
        if (!q.exec(sql) || !q.next())
            throw DbError::fromSql(q.lastError(), sql);
        return q.value(0).toInt();
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw DbError::fromSql(q.lastError(), QStringLiteral("PRAGMA user_version"));
    return q.value(0).toInt();
}

// Names (lower case) of the existing columns of a table; empty when the table is missing.
QSet<QString> existingColumns(QSqlDatabase &db, const QString &table)
{
    QSet<QString> out;
    QSqlQuery q(db);
    if (isPg(db)) {
        const QString sql = QStringLiteral("SELECT column_name FROM information_schema.columns "
                                           "WHERE table_schema = current_schema() AND table_name = ?");
        q.prepare(sql);
        q.addBindValue(table.toLower());
        if (!q.exec())
            throw DbError::fromSql(q.lastError(), sql);
        while (q.next())
            out.insert(q.value(0).toString().toLower());
        return out;
    }
    const QString sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(table));
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
    while (q.next())
        out.insert(q.value(1).toString().toLower());
    return out;
}

QSet<QString> existingIndexes(QSqlDatabase &db)
{
    QSet<QString> out;
    QSqlQuery q(db);
    const QString sql = isPg(db) ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                 : QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'");
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
    while (q.next())
        out.insert(q.value(0).toString().toLower());
    return out;
}

// Rebuilds a table whose missing column cannot be added by ALTER TABLE (an autonumber
// primary key): a new table with every declared column, and any further column the file
// has, receives the rows of the old one (rows get their numbers in their old order),
// then replaces it.
void rebuildTable(QSqlDatabase &db, const QString &table, const QList<Column> &cols)
{
    const QString tmp = table + QStringLiteral("__rebuild");
    QSet<QString> declared;
    for (const Column &c : cols)
        declared.insert(c.name.toLower());
    QList<Column> all = cols;
    QStringList common;
    QSqlQuery q(db);
    const QString info = QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(table));
    if (!q.exec(info))
        throw DbError::fromSql(q.lastError(), info);
    while (q.next()) {
        const QString name = q.value(1).toString();
        common << quoteId(name);
        if (!declared.contains(name.toLower()))
            all.append({name, q.value(2).toString()});
    }
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(tmp)));
    exec(db, createTableSql(tmp, all));
    exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                 .arg(quoteId(tmp), common.join(QLatin1Char(',')), quoteId(table)));
    exec(db, QStringLiteral("DROP TABLE %1").arg(quoteId(table)));
    exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteId(tmp), quoteId(table)));
}

// Creates a missing table, or adds the declared columns that an existing table lacks.
// Existing rows are kept; extra columns of the file are left alone.
void ensureTable(QSqlDatabase &db, const TableDef &t)
{
    const QString table = QString::fromLatin1(t.name);
    const QList<Column> &cols = columnsOf(t);
    const QSet<QString> have = existingColumns(db, table);
    if (have.isEmpty()) {
        exec(db, createTableSql(db, table, cols));
        return;
    }
    if (isPg(db)) {
        // PostgreSQL adds any column in place, an identity column numbering the rows there.
        for (const Column &c : cols)
            if (!have.contains(c.name.toLower()))
                exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                             .arg(quoteId(db, table), quoteId(db, c.name),
                                  c.autoId ? QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY") : pgDecl(c)));
        return;
    }
    QList<Column> missing;
    for (const Column &c : cols)
        if (!have.contains(c.name.toLower()))
            missing << c;
    for (const Column &c : missing) {
        if (c.autoId) {
            rebuildTable(db, table, cols);
            return;
        }
    }
    for (const Column &c : missing)
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoteId(table), quoteId(c.name), c.decl));
}

// Whether the file holds every declared table, column and index (two queries, so that
// opening an up-to-date file stays cheap).
bool schemaComplete(QSqlDatabase &db)
{
    const QSet<QString> indexes = existingIndexes(db);
    QSet<QString> columns; // "table.column", lower case
    QSqlQuery q(db);
    const QString sql = isPg(db) ? QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                                  "WHERE table_schema = current_schema()")
                                 : QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                                  "WHERE m.type = 'table'");
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
    while (q.next())
        columns.insert((q.value(0).toString() + QLatin1Char('.') + q.value(1).toString()).toLower());
    for (const TableDef &t : kTables) {
        const QString prefix = QString::fromLatin1(t.name).toLower() + QLatin1Char('.');
        for (const Column &c : columnsOf(t))
            if (!columns.contains(prefix + c.name.toLower()))
                return false;
        for (const IndexDef &ix : indexesOf(t))
            if (!indexes.contains(ix.name.toLower()))
                return false;
    }
    return true;
}

void ensureSchema(QSqlDatabase &db)
{
    const bool pg = isPg(db);
    for (const TableDef &t : kTables) {
        ensureTable(db, t);
        for (const IndexDef &ix : indexesOf(t))
            exec(db, pg ? ix.pgSql : ix.sql);
    }
}

// ---- Seed rows -------------------------------------------------------------------

// Every right column of Userqx (all but Usercode).
QStringList rightColumns()
{
    QStringList out;
    for (const TableDef &t : kTables) {
        if (qstrcmp(t.name, "Userqx") != 0)
            continue;
        for (const Column &c : columnsOf(t))
            if (c.name != QLatin1String("Usercode"))
                out << c.name;
    }
    return out;
}

QString sqlText(const QString &s)
{
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The rows a new shop needs. Each insert only happens when its row is missing, so the
// seeds can run on a file that already holds data.
void seedNewShop(QSqlDatabase &db)
{
    const bool pg = isPg(db);
    // The last n characters of a text (SQLite's substr takes a negative start).
    const auto lastChars = [pg](const QString &expr, int n) {
        return pg ? QStringLiteral("right(%1, %2)").arg(expr).arg(n) : QStringLiteral("substr(%1, -%2)").arg(expr).arg(n);
    };
    QStringList sql;
    // The clock row.
    sql << QStringLiteral("INSERT INTO ver (ver1) SELECT 'V5.3' WHERE NOT EXISTS (SELECT 1 FROM ver)");

    // The built-in operator, no password, every right.
    sql << QStringLiteral("INSERT INTO users (user_bh, user_mc, user_pass, user_ztmc, user_syd) "
                          "SELECT 'Admin', '超级用户', '', '可用', '000' "
                          "WHERE NOT EXISTS (SELECT 1 FROM users WHERE user_bh = 'Admin')");
    const QStringList rights = rightColumns();
    QStringList ones;
    for (int i = 0; i < rights.size(); ++i)
        ones << QStringLiteral("1");
    sql << QStringLiteral("INSERT INTO Userqx (Usercode, %1) SELECT 'Admin', %2 "
                          "WHERE NOT EXISTS (SELECT 1 FROM Userqx WHERE Usercode = 'Admin')")
               .arg(rights.join(QLatin1Char(',')), ones.join(QLatin1Char(',')));

    // The payment methods the checkout itself writes into Fkmx: built in (Status) and
    // system defaults (xtmr: never offered as a custom method, cannot be deleted). The
    // flags place them in the payment-type filters of the payment detail: cash is cash,
    // the stored-value card is a card, points and the rounding-off are reductions.
    struct Method {
        const char *name;
        int iscash, yhk, yhq, yhfs;
    };
    const Method methods[] = {
        {"现金", 1, 0, 0, 0},
        {"储值卡", 0, 1, 0, 0},
        {"积分付款", 0, 0, 0, 1},
        {"抹零", 0, 0, 0, 1},
    };
    for (const Method &m : methods) {
        // Code and display order continue after whatever the table already holds.
        sql << QStringLiteral("INSERT INTO Fkfs (FKbm, Fkfsmc, fkfspl, Status, Fkfsqy, xtmr, iscash, yhk, yhq, yhfs, yz) "
                              "SELECT %6, "
                              "%1, (SELECT COALESCE(MAX(fkfspl), 0) + 1 FROM Fkfs), 1, '启用', 1, %2, %3, %4, %5, 0 "
                              "WHERE NOT EXISTS (SELECT 1 FROM Fkfs WHERE Fkfsmc = %1)")
                   .arg(sqlText(QString::fromUtf8(m.name)))
                   .arg(m.iscash)
                   .arg(m.yhk)
                   .arg(m.yhq)
                   .arg(m.yhfs)
                   .arg(lastChars(QStringLiteral("'00' || (SELECT COALESCE(MAX(CAST(FKbm AS INTEGER)), 0) + 1 FROM Fkfs)"), 2));
    }

    // Delivered item categories (sign '0') under the fixed root 'XFXMFL', which is not a
    // row: one level-0 category per item type, so that every item list has a leaf to
    // file items under. Codes follow the rule of the category editor: the number of the
    // largest id so far, four digits, followed by the parent's code.
    const char *const itemTypes[] = {"镜片", "镜架", "太阳镜", "老花镜", "护理", "隐形"};
    for (const char *type : itemTypes) {
        const QString t = sqlText(QString::fromUtf8(type));
        sql << QStringLiteral("INSERT INTO xmlb (kindname, kinid, Parent, sign, Remark, leve, SRemark, lbfl) "
                              "SELECT %1, k, 'XFXMFL', '0', '', 0, k, %1 FROM "
                              "(SELECT %2 || 'XFXMFL' AS k FROM xmlb) AS s "
                              "WHERE NOT EXISTS (SELECT 1 FROM xmlb WHERE lbfl = %1)")
                   .arg(t, lastChars(QStringLiteral("'0000' || COALESCE(MAX(id), 0)"), 4));
    }

    // Delivered position (sign '0') under the fixed root 'ZWJB', which is not a row. The
    // member editor offers as first-visit doctors the staff whose position code contains
    // 'JS'; positions created below this one keep that fragment in their codes.
    sql << QStringLiteral("INSERT INTO Zwjb (kindname, kinid, Parent, sign, leve) "
                          "SELECT '技师', 'JSZWJB', 'ZWJB', '0', 0 "
                          "WHERE NOT EXISTS (SELECT 1 FROM Zwjb WHERE kinid LIKE '%JS%')");
    exec(db, sql);
}

// ---- Migrations ------------------------------------------------------------------

struct Migration {
    int version;
    void (*apply)(QSqlDatabase &db);
};

// A serial index (Numbering.h) for the engine: the statement names only identifiers,
// which PostgreSQL holds in lower case.
QString serialIndex(const QSqlDatabase &db, const char *table, const char *field)
{
    const QString sql = SerialIndexSql(QLatin1String(table), QLatin1String(field));
    return isPg(db) ? sql.toLower() : sql;
}

const Migration kMigrations[] = {
    // 1: the full schema (created by ensureSchema before every step) and the rows a
    //    new shop needs.
    {1, [](QSqlDatabase &db) { seedNewShop(db); }},
    // 2: indexes on (length, value) of the columns numbered by NextSerial, so that the
    //    next bill, points, recharge, stock-bill, member-id and card number is a few seeks.
    {2, [](QSqlDatabase &db) {
         exec(db, {serialIndex(db, "Jzzd", "Zdh"), serialIndex(db, "jfmx", "jfzdh"),
                   serialIndex(db, "EMP_Cz", "Czdh"), serialIndex(db, "hd", "hddjh"),
                   serialIndex(db, "Emp_jbzl", "Empid"), serialIndex(db, "Emp_jbzl", "EmpCard")});
     }},
    // 3: the item search index (kept by triggers on xfxm) and the serial indexes of the
    //    item and unit codes.
    {3, [](QSqlDatabase &db) {
         ItemSearch::createIndex(db);
         exec(db, {serialIndex(db, "xfxm", "Xmbm"), serialIndex(db, "jldw", "dwcode")});
     }},
    // 4: members saved before Emp_gxsj had its default ("never rolled") get it, so that the
    //    next login's birthday roll-forward reaches them.
    {4, [](QSqlDatabase &db) {
         exec(db, QStringLiteral("UPDATE Emp_jbzl SET Emp_gxsj = '1900-01-01' WHERE Emp_gxsj IS NULL OR Emp_gxsj = ''"));
     }},
    // 5: position codes are unique (compared without case): rows that share a code are
    //    renumbered, then the unique index is added.
    //    (A PostgreSQL database starts at the unique index: it is new, or copied from a
    //    file that had this step.)
    {5, [](QSqlDatabase &db) {
         if (isPg(db))
             exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_zwjb_kinid ON zwjb (kinid)"));
         else
             PositionCodes::makeUnique(db);
     }},
    // 6: the birthday reminders seek members by point of sale, calendar and the month and
    //    day of the birth date, a key the yearly roll-forward of Emp_Birth leaves alone (an
    //    index on Emp_Birth moves every entry once a year, which dominated that update).
    {6, [](QSqlDatabase &db) {
         exec(db, {QStringLiteral("DROP INDEX IF EXISTS ix_Emp_jbzl_Emp_Birth"),
                   QStringLiteral("DROP INDEX IF EXISTS ix_Emp_jbzl_Emp_syd_Emp_Sun_Emp_Birth"),
                   QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Emp_jbzl_birthday "
                                  "ON Emp_jbzl (Emp_syd, Emp_Sun, substr(EmpYXQ, 6, 5))")});
     }},
    // 7: warehouse "000" in a file without any; the identity values of stock lines
    //    (item, batch, expiry, attributes, warehouse) are kept trimmed and never NULL, so
    //    that the stock-line lookup compares them plainly through its index.
    {7, [](QSqlDatabase &db) {
         QStringList sql;
         sql << QStringLiteral("INSERT INTO Base (code, mc) SELECT '000', '主库房' WHERE NOT EXISTS (SELECT 1 FROM Base)");
         const QStringList cols = {QStringLiteral("bh"),    QStringLiteral("ph"),    QStringLiteral("yxq"),
                                   QStringLiteral("CkNum"), QStringLiteral("KcZD1"), QStringLiteral("KcZD2"),
                                   QStringLiteral("KcZD3"), QStringLiteral("KcZD4"), QStringLiteral("KcZD5"),
                                   QStringLiteral("KcZD6")};
         if (isPg(db)) {
             // The same tidying by a row trigger before the insert.
             QStringList assign;
             for (const QString &c : cols) {
                 sql << QStringLiteral("UPDATE kcmx SET %1 = trim(coalesce(%1, '')) WHERE %1 IS NULL OR %1 <> trim(%1)")
                            .arg(c.toLower());
                 assign << QStringLiteral("NEW.%1 := trim(coalesce(NEW.%1, ''));").arg(c.toLower());
             }
             sql << QStringLiteral("CREATE OR REPLACE FUNCTION kcmx_identity_tidy() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$f$ BEGIN %1 RETURN NEW; END $f$")
                        .arg(assign.join(QLatin1Char(' ')));
             sql << QStringLiteral("DROP TRIGGER IF EXISTS kcmx_identity_tidy ON kcmx");
             sql << QStringLiteral("CREATE TRIGGER kcmx_identity_tidy BEFORE INSERT ON kcmx FOR EACH ROW "
                                   "EXECUTE FUNCTION kcmx_identity_tidy()");
             exec(db, sql);
             return;
         }
         QStringList untidy, tidy;
         for (const QString &c : cols) {
             sql << QStringLiteral("UPDATE kcmx SET %1 = trim(ifnull(%1, '')) WHERE %1 IS NULL OR %1 <> trim(%1)").arg(c);
             untidy << QStringLiteral("NEW.%1 IS NULL OR NEW.%1 <> trim(NEW.%1)").arg(c);
             tidy << QStringLiteral("%1 = trim(ifnull(%1, ''))").arg(c);
         }
         // Rows written by any other path are tidied as they arrive.
         sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS kcmx_identity_tidy AFTER INSERT ON kcmx WHEN %1 "
                               "BEGIN UPDATE kcmx SET %2 WHERE Kcmxid = NEW.Kcmxid; END")
                    .arg(untidy.join(QStringLiteral(" OR ")), tidy.join(QStringLiteral(", ")));
         exec(db, sql);
     }},
    // 8: the member search index (kept by triggers on Emp_jbzl).
    {8, [](QSqlDatabase &db) { MemberIndex::createIndex(db); }},
    // 11: the picker's index of the first two stock-line attributes (kept by triggers on kcmx).
    {11, [](QSqlDatabase &db) { StockSearch::createIndex(db); }},
    // 12: PostgreSQL: the member and item searches' indexes on the search key of each column
    //     (terms with Chinese characters); nothing to do on SQLite.
    {12, [](QSqlDatabase &db) {
         if (isPg(db)) {
             MemberIndex::createIndex(db);
             ItemSearch::createIndex(db);
         }
     }},
    // 13: PostgreSQL: the stock-line attributes' indexes on their search key (the sale
    //     screen's item picker); nothing to do on SQLite.
    {13, [](QSqlDatabase &db) {
         if (isPg(db))
             StockSearch::createIndex(db);
     }},
    // 14: PostgreSQL: the search key written so that the planner inlines it (the same
    //     values, so the indexes stay as they are); nothing to do on SQLite.
    {14, [](QSqlDatabase &db) {
         if (isPg(db)) {
             MemberIndex::createIndex(db);
             ItemSearch::createIndex(db);
             StockSearch::createIndex(db);
         }
     }},
    // Append further steps here: {7, [](QSqlDatabase &db) { exec(db, {"...", "..."}); }},
};

// The advisory lock that serialises schema upgrades on a PostgreSQL server ("LNS").
constexpr qint64 kUpgradeLock = 0x4c4e53;

// PostgreSQL: the extensions the schema relies on and the version table; run under the
// upgrade lock.
void preparePg(QSqlDatabase &db)
{
    exec(db, {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
              QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version integer PRIMARY KEY, applied text)")
                  .arg(QLatin1String(kVersionTable))});
}

void recordVersion(QSqlDatabase &db, int version)
{
    if (!isPg(db)) {
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    exec(db, QStringLiteral("INSERT INTO %1 (version, applied) VALUES (%2, to_char(clock_timestamp(), "
                            "'YYYY-MM-DD HH24:MI:SS')) ON CONFLICT (version) DO NOTHING")
                 .arg(QLatin1String(kVersionTable))
                 .arg(version));
}

// Runs fn inside BEGIN IMMEDIATE ... COMMIT (BEGIN and the upgrade lock on PostgreSQL);
// rolls back and throws DbError on failure.
template <typename Fn>
void inTransaction(QSqlDatabase &db, Fn fn)
{
    if (isPg(db)) {
        exec(db, QStringLiteral("BEGIN"));
        // Workstations that open an older database at once upgrade it one after another.
        try {
            exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kUpgradeLock));
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    } else {
        exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    }
    try {
        fn();
        exec(db, QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("数据库升级失败"));
    }
}

// PostgreSQL: the Jet function library (JetSql::postgresFunctions) is installed on every
// open where the database holds another version of it (its hash is kept in
// lensora_functions), under the upgrade lock.
void installFunctions(QSqlDatabase &db)
{
    const QStringList statements = JetSql::postgresFunctions();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(statements.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());
    const auto installed = [&db] {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT to_regclass('lensora_functions') IS NOT NULL")) || !q.next())
            throw DbError::fromSql(q.lastError(), QStringLiteral("lensora_functions"));
        if (!q.value(0).toBool())
            return QString();
        q.finish();
        if (!q.exec(QStringLiteral("SELECT max(hash) FROM lensora_functions")) || !q.next())
            throw DbError::fromSql(q.lastError(), QStringLiteral("lensora_functions"));
        return q.value(0).toString();
    };
    if (installed() == hash)
        return;
    inTransaction(db, [&] {
        if (installed() == hash)
            return;
        exec(db, statements);
        exec(db, {QStringLiteral("CREATE TABLE IF NOT EXISTS lensora_functions (hash text)"),
                  QStringLiteral("DELETE FROM lensora_functions"),
                  QStringLiteral("INSERT INTO lensora_functions (hash) VALUES ('%1')").arg(hash)});
    });
}

} // namespace

namespace Schema {

int currentVersion()
{
    int v = 0;
    for (const Migration &m : kMigrations)
        v = std::max(v, m.version);
    return v;
}

void upgrade(QSqlDatabase &db)
{
    if (!db.isOpen())
        throw DbError(DbError::connectionLost(), QString(), DbError::Kind::ConnectionLost);
    for (const Migration &m : kMigrations) {
        if (userVersion(db) >= m.version)
            continue;
        inTransaction(db, [&] {
            // Another workstation may have run this step while we waited for the lock.
            if (userVersion(db) >= m.version)
                return;
            if (isPg(db))
                preparePg(db);
            ensureSchema(db);
            m.apply(db);
            recordVersion(db, m.version);
        });
    }
    // A file at the current version that still lacks a declared table, column or index
    // (the declaration grew without a new step) is completed here.
    if (!schemaComplete(db))
        inTransaction(db, [&] {
            if (isPg(db))
                preparePg(db);
            ensureSchema(db);
        });
    if (isPg(db))
        installFunctions(db);
}

QString columnName(const QString &name)
{
    static const QHash<QString, QString> spelling = [] {
        QHash<QString, QString> h;
        for (const TableDef &t : kTables)
            for (const Column &c : parseColumns(t))
                h.insert(c.name.toLower(), c.name);   // the last table's spelling, should two differ
        return h;
    }();
    return spelling.value(name.toLower(), name);
}

QStringList tableNames()
{
    QStringList out;
    for (const TableDef &t : kTables)
        out << QString::fromLatin1(t.name);
    return out;
}

} // namespace Schema
