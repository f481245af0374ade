// Jet SQL statements of the program run through the translator on SQLite with the Jet
// functions registered: every row is one or more statements (separated by '~'); the
// last one's rows (or the check query's) are compared as "a|b;c|d".
#include "core/Clock.h"
#include "data/JetSql.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

// Runs JetSql::translate against a real in-memory SQLite database and checks what the translated
// statements return. init runs before every test function and every data row: it fixes the clock,
// opens a fresh database, registers the translator's functions and loads kSchema, so each row
// starts from the same fixture. run translates one statement, binds its named parameters in the
// order the translation lists them, and flattens the result rows into one string. errors checks
// that unsupported constructs throw JetSqlError naming the construct. cache checks that
// translateCached hands back stable entries and stores nothing for a statement that fails.
const char *kSchema = R"(
create table ver(ver TEXT);
create table users(user_bh TEXT COLLATE NOCASE, user_mc TEXT COLLATE NOCASE, user_syd TEXT COLLATE NOCASE);
create table Emp_jbzl(Empid TEXT COLLATE NOCASE, EmpCard TEXT COLLATE NOCASE, Empname TEXT COLLATE NOCASE, Empje REAL,
  Empxfsj TEXT, Empcjsj TEXT, Emp_Sun INTEGER, Emp_Birth TEXT, EmpYXQ TEXT COLLATE NOCASE, Emp_gxsj TEXT, Emp_syd TEXT COLLATE NOCASE);
create table YGCAll(CAid INTEGER PRIMARY KEY AUTOINCREMENT, CAdate TEXT);
create table YGDGL(YG_zdh TEXT COLLATE NOCASE, YGDBZ REAL);
create table Emp_Tv(Tv_Dh TEXT COLLATE NOCASE, Tv_x TEXT COLLATE NOCASE);
create table kcmx(Kcmxid INTEGER PRIMARY KEY AUTOINCREMENT, bh TEXT COLLATE NOCASE, kc REAL, CkNum TEXT COLLATE NOCASE);
create table lbxf(JZdh TEXT COLLATE NOCASE, xmbm TEXT COLLATE NOCASE, xmck TEXT COLLATE NOCASE, Kcid INTEGER, xssl REAL);
create table Fkmx(fkZdh TEXT COLLATE NOCASE, fkmc TEXT COLLATE NOCASE, fkje REAL, Fkkhbh TEXT COLLATE NOCASE, created TEXT);
create table Jzzd(Zdh TEXT COLLATE NOCASE, zdkhxm TEXT COLLATE NOCASE, jzsj TEXT);
create table xfxm(Xmbm TEXT COLLATE NOCASE, xmmc TEXT COLLATE NOCASE, xmlb TEXT COLLATE NOCASE);
create table zkmx(zklbbm TEXT COLLATE NOCASE, xmcode TEXT COLLATE NOCASE, xmbl REAL, xmdzzt INTEGER);
insert into ver values('5.3');
insert into users values('0001','Admin','01'),('0002','李四','01');
insert into Emp_jbzl values
 ('1','C001','张三',100.0,'2024-01-01','2024-01-01 09:00:00',1,'1990-05-06','1990-05-06','2023-12-31 08:00:00','01'),
 ('2','C002','李四',50.0,'2024-03-10','2024-02-01 09:00:00',1,'2024-04-01','1985-04-01','2024-01-02 08:00:00','01');
insert into YGCAll(CAdate) values('2024-03-10');
insert into YGDGL values('B1',0),('B2',0);
insert into Emp_Tv values('B1','tv1');
insert into kcmx(bh,kc,CkNum) values('X1',10,'01'),('X2',5,'01');
insert into lbxf values('B1','X1','01',1,2),('B1','X1','01',1,3),('B1','X2','01',2,1),('B2','X2','01',2,4);
insert into Fkmx values('B1','储值卡',30,'1','2024-03-15 09:00:00'),('B1','现金',20,'1','2024-03-15 09:00:00'),
 ('B2','现金',15,'2','2024-03-15 09:30:00');
insert into Jzzd values('B1','张三','2024-03-15 09:00:00'),('B2','李四','2024-03-15 09:30:00');
insert into xfxm values('X1','镜架','0101'),('X2','镜片','0201');
)";

} // namespace

// db is open only between init and cleanup; run and statements use it, while errors and cache call
// only the translator.
class TstJetSql : public QObject {
    Q_OBJECT

    sqlite3 *db = nullptr;

    // Runs one translated statement; returns its rows as "a|b;c|d" (NULL as "NULL").
    QString run(const QString &jet, const QHash<QString, QString> &values, QStringList *names = nullptr)
    {
        // A JetSqlError from translate passes straight out of run; only prepare and step failures
        // are turned into result strings.
        const JetSql::Translation t = JetSql::translate(jet);
        // The list has one entry per placeholder occurrence, in order, so a name used twice
        // appears twice (the repeated param row expects ab,aa,aa).
        if (names)
            *names = t.params;
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = t.sql.toUtf8();
        // sqlite3_prepare_v2 leaves st null on failure, so nothing needs finalizing before this
        // early return; statements rejects any result starting with PREPARE.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("PREPARE ERROR %1: %2").arg(QString::fromUtf8(sqlite3_errmsg(db)), t.sql);
        // SQLite parameters are 1-based, hence i + 1. A name missing from values yields an empty
        // string, which fails the number pattern and is bound as empty text, not NULL.
        for (int i = 0; i < t.params.size(); ++i) {
            const QString v = values.value(t.params[i]);
            // numbers as numbers, codes such as "01" as text
            static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
            // The pattern rejects leading zeros and signs other than minus, so "01" stays text and
            // matches the text column user_syd. "30" binds as integer 30, "0.9" as double 0.9, and
            // "2024-03-15" as text.
            const bool isReal = number.match(v).hasMatch(), isInt = isReal && !v.contains(u'.');
            const qint64 n = v.toLongLong();
            const double d = v.toDouble();
            // Text is bound with SQLITE_TRANSIENT so SQLite copies it at once; the QByteArray from
            // toUtf8 is a temporary that dies at the end of that statement.
            if (isInt)
                sqlite3_bind_int64(st, i + 1, n);
            else if (isReal)
                sqlite3_bind_double(st, i + 1, d);
            else
                sqlite3_bind_text(st, i + 1, v.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        // A statement with no result rows, such as an UPDATE, yields an empty string.
        QStringList rows;
        int rc;
        // Stepping stops at the first result that is not a row; SQLITE_DONE means success,
        // anything else is reported after the loop.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cols;
            // NULL is tested by type first so it can be told apart from empty text (nz(null) gives
            // nothing after the last bar). Other values come from sqlite3_column_text, so a REAL
            // prints as 10.0, not 10.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << (sqlite3_column_type(st, c) == SQLITE_NULL ? QStringLiteral("NULL")
                                                                   : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            rows << cols.join(u'|');
        }
        QString err;
        // A step failure, such as the unique index refusing 'A' in the unique index holds row,
        // becomes a STEP ERROR string. statements tolerates this and goes on to the check query.
        if (rc != SQLITE_DONE)
            err = QStringLiteral("STEP ERROR %1: %2").arg(QString::fromUtf8(sqlite3_errmsg(db)), t.sql);
        // Finalize runs on both the success and the error path, so no statement handle outlives
        // run.
        sqlite3_finalize(st);
        return err.isEmpty() ? rows.join(u';') : err;
    }

private slots:
    void init()
    {
        // The expectations for now(), date(), time(), month(now) and date()+n are all computed
        // from this fixed instant, 2024-03-15 10:20:30.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
        // A fresh in-memory database for every row means tables a row creates, such as tt, T2 and
        // T3, never reach another row.
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        // Registered before the schema and any translated statement run, so prepared translations
        // can use functions such as iif or DateAdd.
        JetSql::registerFunctions(db);
        char *err = nullptr;
        QVERIFY2(sqlite3_exec(db, kSchema, nullptr, nullptr, &err) == SQLITE_OK, err);
    }
    void cleanup()
    {
        // Closing the connection discards the in-memory database together with everything the row
        // wrote.
        sqlite3_close(db);
        db = nullptr;
        // Undoes setFixed so the fixed clock does not outlast the row.
        Clock::release();
    }

    void statements_data()
    {
        QTest::addColumn<QString>("jet");      // statements separated by '~'
        QTest::addColumn<QString>("values");   // parameter values "name=value;…"
        QTest::addColumn<QString>("check");    // query run afterwards (empty: the last statement's rows)
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("names");    // parameter names of the last statement (empty: not checked)

        // now without parentheses must be read as the function, giving the fixed instant.
        QTest::newRow("bare now") << "Select now as sj from ver" << "" << "" << "2024-03-15 10:20:30" << "";
        QTest::newRow("top, param") << "select top 1 user_mc from users where user_syd=:a1 order by user_bh desc" << "a1=01" << ""
                                    << "李四" << "a1";
        QTest::newRow("top in subquery") << "select Empid from Emp_jbzl where Empid in (select top 1 Empid from Emp_jbzl order by Empid desc)"
                                         << "" << "" << "2" << "";
        // Only employee 1 passes. Its Empxfsj of 2024-01-01 plus 30 days is 2024-01-31, before
        // now. Employee 2's 2024-03-10 plus 30 is 2024-04-09, after 2024-03-15.
        QTest::newRow("DateAdd interval param") << "select Empid from Emp_jbzl where DateAdd(:ab,:aa,Empxfsj)<=now()" << "ab=d;aa=30"
                                                << "" << "1" << "ab,aa";
        // From 2024-03-15, date()+1-30 is 2024-03-16 minus 30 days, which is 2024-02-15 across the
        // 29-day February. The sum stays a date text rather than a number.
        QTest::newRow("date()+n") << "Update Emp_jbzl set Empxfsj=date()+10000 where Empid='1'~Update Emp_jbzl set Empxfsj=date()+1-30 where Empid='2'"
                                  << "" << "select Empxfsj from Emp_jbzl order by Empid" << "2051-08-01;2024-02-15" << "";
        // 2024-03-10 plus 7 days gives 2024-03-17.
        QTest::newRow("date column + n") << "Update YGCAll set CAdate=CAdate+7 where CAid=1" << "" << "select CAdate from YGCAll"
                                         << "2024-03-17" << "";
        // Only employee 1 matches. DateDiff('yyyy') counts year boundaries, so 2023-12-31 gives 1
        // but 2024-01-02 gives 0. Emp_Sun 1 picks 2024, and right('1990-05-06', 10-4) is '-05-06',
        // giving 2024-05-06.
        QTest::newRow("iif & right len DateDiff")
            << "Update Emp_jbzl set Emp_gxsj=now(),Emp_Birth = iif(Emp_Sun,2024,2023) & right(EmpYXQ,len(EmpYXQ)-4) where EmpYXQ<>'*' and DateDiff('yyyy',Emp_gxsj,now())>=1"
            << "" << "select Empid,Emp_Birth,Emp_gxsj from Emp_jbzl order by Empid"
            << "1|2024-05-06|2024-03-15 10:20:30;2|2024-04-01|2024-01-02 08:00:00" << "";
        // Employee 1's birthday 1990-05-06 precedes date(), so the last condition drops it.
        // Employee 2's 2024-04-01 is 17 days ahead, within 60 days, so 2 is returned.
        QTest::newRow("birthday reminder")
            << "select top 1 Empid from Emp_jbzl where Emp_syd='01' and EmpYXQ<>'*' and  DateAdd(:ab,:aa,iif(Emp_Sun,date(),#2024-02-05#))>=Emp_Birth and DateDiff(:ad,iif(Emp_Sun,date(),#2024-02-05#),Emp_Birth)>=:ae and Emp_Birth>=iif(Emp_Sun,date(),#2024-02-05#)"
            << "ab=d;aa=60;ad=d;ae=0" << "" << "2" << "ab,aa,ad,ae";
        // B2 has no Emp_Tv row, so the left-joined column comes back NULL.
        QTest::newRow("nested left join") << "select top 1 YG_zdh,Tv_x from (YGDGL a left join Emp_Tv b on a.YG_zdh=b.Tv_Dh)  where YG_zdh='B2'"
                                          << "" << "" << "B2|NULL" << "";
        QTest::newRow("join of a join") << "select a.YG_zdh, c.Tv_x from (YGDGL a left join Emp_Tv b on a.YG_zdh=b.Tv_Dh) left join Emp_Tv c on b.Tv_Dh=c.Tv_Dh order by a.YG_zdh"
                                        << "" << "" << "B1|tv1;B2|NULL" << "";
        // sum over the REAL column kc prints as 10.0 and 5.0.
        QTest::newRow("left join subquery") << "select top 200 Xmbm,zsl from (xfxm aa left join (select bh,sum(kc) as zsl from kcmx where CkNum='01' group by bh) bb on aa.Xmbm=bb.bh) order by Xmbm"
                                            << "" << "" << "X1|10.0;X2|5.0" << "";
        // every joined line counts, as in Jet (two lines of bill B1 draw on stock row 1)
        QTest::newRow("update a,b") << " Update kcmx,lbxf set kc=kc+xssl where JZdh='B1' and xmck=CkNum and bh=xmbm and Kcid=Kcmxid" << ""
                                    << "select kc from kcmx order by Kcmxid" << "15.0;6.0" << "";
        // Employee 1 gains only the 储值卡 payment of 30 on bill B1, so 100 + 30 = 130.0; employee 2
        // is untouched.
        QTest::newRow("update a,b param") << " update Emp_jbzl,Fkmx set Empje=Empje + fkje where Empid=:aa and Empid=Fkkhbh and fkmc='储值卡' and fkZdh='B1'"
                                          << "aa=1" << "select Empje from Emp_jbzl order by Empid" << "130.0;50.0" << "";
        // Bill B2 has one line, drawing 4 from stock row 2, so 5 - 4 = 1.0 while row 1 keeps 10.0.
        QTest::newRow("update inner join") << "update kcmx inner join lbxf on Kcid=Kcmxid set kcmx.kc = kcmx.kc - lbxf.xssl where JZdh=:b"
                                           << "b=B2" << "select kc from kcmx order by Kcmxid" << "10.0;1.0" << "b";
        // B1 paid 现金 20 and 储值卡 30. B2 paid only 现金 15, so its 储值卡 keeps the default 0, shown as
        // 0.0. The timestamps bind as text and compare against the text columns jzsj and created.
        QTest::newRow("pivot work tables")
            << "Create Table T2(账单号 varchar(50),现金 float Default 0,储值卡 float Default 0)~CREATE UNIQUE INDEX zdid ON T2 (账单号)"
               "~Insert into T2(账单号) select Zdh from Jzzd where jzsj <=:aa and jzsj >=:ab  group by Zdh"
               "~select sum(fkje)as je,fkzdh,fkmc into T1 from fkmx  where fkje<>0 and created <=:aa and created >=:ab  group by fkzdh,fkmc"
               "~update T1,T2 set 现金=je  where fkzdh=账单号 and je<>0 and T1.fkmc='现金'"
               "~update T1,T2 set 储值卡=je  where fkzdh=账单号 and je<>0 and T1.fkmc='储值卡'"
               "~Select T2.*,zdkhxm as 姓名 from T2,jzzd where 账单号=Zdh order by 账单号"
            << "aa=2024-03-15 23:59:59;ab=2024-03-15 00:00:00" << "" << "B1|20.0|30.0|张三;B2|15.0|0.0|李四" << "";
        // Expects a count of 1: the second insert differs only in case and must fail on the unique
        // index.
        QTest::newRow("unique index holds") << "Create Table T3(账单号 varchar(50))~CREATE UNIQUE INDEX zdid ON T3 (账单号)~Insert into T3(账单号) values('a')~Insert into T3(账单号) values('A')"
                                            << "" << "select count(*) from T3" << "1" << "";
        // True is stored as 1. Only X1 has an xmlb starting with 01, so exactly one row is
        // inserted.
        QTest::newRow("insert select True like")
            << "Insert into zkmx(zklbbm,xmcode,xmbl,xmdzzt) select :aa,Xmbm,:ab,True from xfxm where xmlb like '01%'" << "aa=Z1;ab=0.9"
            << "select * from zkmx" << "Z1|X1|0.9|1" << "aa,ab";
        // Double-quoted text acts as a string literal here. LIKE ignores case, so %c00% matches
        // both cards, and the last condition keeps only 张三.
        QTest::newRow("double quotes, like %") << "select Empid from Emp_jbzl where ((EmpCard like \"%c00%\")or(Empname like \"%张%\")) and Empname like '张%'"
                                               << "" << "" << "1" << "";
        QTest::newRow("brackets") << "select [Empname] from [Emp_jbzl] where [Empid]='1'" << "" << "" << "张三" << "";
        // lbxf starts with four lines, one of them on B2, so three remain.
        QTest::newRow("delete *") << "delete * from lbxf where JZdh='B2'" << "" << "select count(*) from lbxf" << "3" << "";
        // B1 owns three of the four lines, so one remains.
        QTest::newRow("delete t.*") << "delete lbxf.* from lbxf where JZdh='B1'" << "" << "select count(*) from lbxf" << "1" << "";
        // Two lines point at stock row 2 (bh X2), so two of the four remain.
        QTest::newRow("delete t.* join") << "delete lbxf.* from lbxf inner join kcmx on Kcid=Kcmxid where bh='X2'" << ""
                                         << "select count(*) from lbxf" << "2" << "";
        // Finding 'ab' and 'cd' through 'AB' and 'CD' shows the created text columns compare
        // without case. id counts from 1, #2024-1-5# is stored as 2024-01-05, True/False as 1/0,
        // and columns left unset come back NULL.
        QTest::newRow("create, alter, drop")
            << "Create Table tt(id counter, name text(20) not null, amt currency, d datetime, ok bit, note memo, n byte)"
               "~Alter Table tt add column extra long~Alter Table tt add [x y] yesno"
               "~insert into tt(name, amt, d, ok, extra, [x y]) values('ab', 1.5, #2024-1-5#, True, 3, False)~insert into tt(name) values(\"cd\")"
               "~select id, name, amt, d, ok, extra, [x y] from tt where name='AB' or name='CD' order by id"
            << "" << "" << "1|ab|1.5|2024-01-05|1|3|0;2|cd|NULL|NULL|NULL|NULL|NULL" << "";
        QTest::newRow("drop table") << "Create Table tt(a int)~Drop Table tt" << ""
                                    << "select count(*) from sqlite_master where name='tt'" << "0" << "";
        // The four lbxf lines share xmck 01, so one row results.
        QTest::newRow("distinctrow") << "select distinctrow xmck from lbxf" << "" << "" << "01" << "";
        QTest::newRow("operators") << "select 7 mod 3, 7 / 2, 7 \\ 2, 2^3, -2^2, 1 + 2 * 3 mod 4, 'a' + 'b'" << "" << "" << "1|3.5|3|8.0|-4.0|3|ab" << "";
        // The fixture already holds CAid 1, so the new row's identity is 2.
        QTest::newRow("@@identity") << "Insert into YGCAll(CAdate) values(#1/5/2024#)~select @@identity" << "" << "" << "2" << "";
        // & treats Null as empty text, renders Empje 100.0 as 100 and the literal 1.50 as 1.5.
        QTest::newRow("& with Null") << "select Empname & Null & Empje & 1.50 from Emp_jbzl where Empid='1'" << "" << "" << "张三1001.5" << "";
        // Text inside quotes, including ':aa' and the doubled quote in 'it''s :x', is never a
        // parameter, so only ab is listed.
        QTest::newRow("param only outside strings") << "select ':aa' & :ab, 'it''s :x' from ver" << "ab=z" << "" << ":aaz|it's :x" << "ab";
        // aa binds twice. As text, both timestamps lie between 2024-03-15 and 2024-03-16, and
        // neither Zdh equals 2024-03-15.
        QTest::newRow("repeated param") << "select Zdh from Jzzd where jzsj<=:ab and jzsj>=:aa and Zdh<>:aa order by Zdh"
                                        << "aa=2024-03-15;ab=2024-03-16" << "" << "B1;B2" << "ab,aa,aa";
        // #1/5/2024# is read month first, and 1:02:03 PM becomes 13:02:03.
        QTest::newRow("date literals") << "select #1/5/2024#, #2024-01-05 10:00:00#, #2024/1/5 1:02:03 PM# from ver" << "" << ""
                                       << "2024-01-05|2024-01-05 10:00:00|2024-01-05 13:02:03" << "";
        // #2024-03-15# means the start of the day, so B1 at 09:00 falls inside and B2 at 09:30
        // does not.
        QTest::newRow("between dates") << "select Zdh from jzzd where jzsj between #2024-03-15# and #2024-03-15 09:10:00#" << "" << "" << "B1" << "";
        // aa=1 binds as integer 1; True must also compare equal to 1 for both employees to count.
        QTest::newRow("boolean param") << "select count(*) from Emp_jbzl where Emp_Sun=:aa and Emp_Sun=True" << "aa=1" << "" << "2" << "aa";
        // DateDiff counts boundaries crossed, so two minutes over midnight give 1 day and Jan 31
        // to Feb 1 gives 1 month. DateAdd('m',1,'2024-01-31') clamps to 2024-02-29. 2024-03-17 is
        // a Sunday, weekday 1.
        QTest::newRow("date functions")
            << "select format(#2024-01-05 09:07:03#,'yyyy-mm-dd hh:mm:ss'), format('2024-1-5','yy/m/d'), DateDiff('d','2024-01-01 23:59','2024-01-02 00:01'),"
               " DateDiff('m','2024-01-31','2024-02-01'), DateDiff('h','2024-01-01 10:59','2024-01-01 11:00'), DateAdd('m',1,'2024-01-31'),"
               " DateAdd('h',2,'2024-01-31'), DateAdd('d',1,'2024-01-31 08:00:00'), year('2024-3-5'), month(now), weekday('2024-03-17'),"
               " DatePart('q','2024-05-01'), DateValue('2024-05-01 10:00:00'), date(), time() from ver"
            << "" << "" << "2024-01-05 09:07:03|24/1/5|1|1|1|2024-02-29|2024-01-31 02:00:00|2024-02-01 08:00:00|2024|3|1|2|2024-05-01|2024-03-15|10:20:30" << "";
        // round sends ties to the even neighbour (2.5 to 2, 3.5 to 4), and cint(2.5) does too.
        // instr(3,'abcB','b') starts at 3 and finds B at 4, ignoring case. int(-1.5) is -2 but
        // fix(-1.5) is -1.
        QTest::newRow("text and number functions")
            << "select left('abcd',2), right('abcd',2), len('ab张'), mid('abcdef',2,3), instr('abcB','b'), instr(3,'abcB','b'), round(2.5), round(3.5),"
               " round(2.675,2), nz(null,'x'), iif(null,1,2), format(1234.5,'#,##0.00'), format(0.5,'0%'), format(-3,'0.00'), ucase('ab'), trim('  a '),"
               " val(' 12.5kg'), int(-1.5), fix(-1.5), cint(2.5), cstr(2.0), string(3,'*') from ver"
            << "" << "" << "ab|cd|3|bcd|2|4|2|4|2.68|x|2|1,234.50|50%|-3.00|AB|a|12.5|-2|-1|2|2|***" << "";
        // q is the quarter, w the weekday (Friday is 6), ww the week of the year, c the full date
        // and time, and \y a literal y. '#.##' keeps a bare trailing point on 12, and zero takes
        // the third section.
        QTest::newRow("format, Jet pictures")
            << "select format(#2024-01-05 09:07:03#,'q w ww c \\y mmm'), format(0.125,'0.0%'), format(12,'#.##'), format(0,'0;-0;\"none\"') from ver"
            << "" << "" << "1 6 1 2024-01-05 09:07:03 y Jan|12.5%|12.|none" << "";
        // Each function given Null returns NULL, except nz(null) without a default, which returns
        // empty text.
        QTest::newRow("Null in, Null out") << "select year(null), left(null,1), DateAdd('d',1,null), format(null,'0'), null+1, nz(null) from ver"
                                           << "" << "" << "NULL|NULL|NULL|NULL|NULL|" << "";
    }

    void statements()
    {
        QFETCH(QString, jet);
        QFETCH(QString, values);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        QFETCH(QString, names);
        QHash<QString, QString> v;
        // Each pair is split at its first '=', so a value keeps any later '=' but cannot contain
        // ';'.
        for (const QString &pair : values.split(u';', Qt::SkipEmptyParts))
            v.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        QString result;
        QStringList used;
        for (const QString &statement : jet.split(u'~')) {
            // used is overwritten on each pass, so it ends up holding the last statement's
            // parameter names.
            result = run(statement, v, &used);
            // Only a PREPARE failure stops the row; a STEP ERROR in an earlier statement lets the
            // next one run.
            QVERIFY2(!result.startsWith(QLatin1String("PREPARE")), qPrintable(result));
        }
        if (!check.isEmpty())
            result = run(check, v);
        QCOMPARE(result, expected);
        if (!names.isEmpty())
            QCOMPARE(used.join(u','), names);
    }

    // Each text must be refused by translate with a message containing construct, compared without
    // case.
    void errors_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("construct"); // the error message names it
        QTest::newRow("top percent") << "select top 10 percent * from users" << "TOP n PERCENT";
        QTest::newRow("top in union") << "select top 1 user_bh from users union select Empid from Emp_jbzl" << "TOP in a UNION";
        QTest::newRow("string") << "select 'abc from users" << "unterminated string";
        QTest::newRow("date") << "select * from jzzd where jzsj>#2024-13-01#" << "date literal #2024-13-01#";
        QTest::newRow("xor") << "select * from users where a xor b" << "operator xor";
        QTest::newRow("crosstab") << "transform sum(fkje) select fkmc from fkmx group by fkmc pivot fkzdh" << "TRANSFORM";
        QTest::newRow("positional") << "select * from users where user_bh=?" << "'?'";
        QTest::newRow("column type") << "create table t(a hyperlink)" << "column type hyperlink";
        QTest::newRow("alter column") << "alter table users alter column user_mc text(10)" << "ALTER TABLE … ALTER";
        QTest::newRow("owner unknown") << "update users,Emp_jbzl set nosuch=1 where user_bh=Empid" << "which table owns column nosuch";
        QTest::newRow("two statements") << "delete from users; delete from ver" << "several statements";
        QTest::newRow("domain function") << "select DLookup('a','b') from ver" << "function DLookup()";
        QTest::newRow("iif arity") << "select iif(1,2) from ver" << "iif with 2 arguments";
        QTest::newRow("select into list") << "select user_bh into t(a) from users" << "SELECT … INTO with a column list";
    }

    void errors()
    {
        QFETCH(QString, jet);
        QFETCH(QString, construct);
        try {
            const auto t = JetSql::translate(jet);
            // Reaching this means translation succeeded when it should have thrown; QFAIL ends the
            // function here.
            QFAIL(qPrintable(QStringLiteral("translated to: ") + t.sql));
        } catch (const JetSqlError &e) {
            // Only JetSqlError is caught; any other exception leaves the function uncaught.
            QVERIFY2(e.message().contains(construct, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    void cache()
    {
        // Clearing first makes the size counts independent of earlier test functions.
        JetSql::clearCache();
        const QString text = QStringLiteral("select top 1 * from users where user_bh=:a1");
        const JetSql::Translation &a = JetSql::translateCached(text);
        const JetSql::Translation &b = JetSql::translateCached(text);
        // Equal text must return the very same stored entry, not just an equal one.
        QCOMPARE(&a, &b);
        QCOMPARE(JetSql::cacheSize(), 1);
        // The cached entry holds the same SQL as an uncached translation.
        QCOMPARE(a.sql, JetSql::translate(text).sql);
        JetSql::translateCached(QStringLiteral("select * from ver"));
        QCOMPARE(JetSql::cacheSize(), 2);
        QCOMPARE(&JetSql::translateCached(text), &a); // still the same entry
        // A failing translation throws from translateCached too, and the size check after it shows
        // nothing was stored.
        QVERIFY_THROWS_EXCEPTION(JetSqlError, JetSql::translateCached(QStringLiteral("select top 5 percent * from ver")));
        QCOMPARE(JetSql::cacheSize(), 2);
        JetSql::clearCache();
        QCOMPARE(JetSql::cacheSize(), 0);
    }
};

QTEST_GUILESS_MAIN(TstJetSql)
#include "tst_jetsql.moc"
