// The data-bound grid: display formats, footers, current row, saved layouts, export.
#include "TestEnv.h"
#include "core/IniFile.h"
#include "widgets/DBGrid.h"
#include "util/DisplayFormat.h"
#include "widgets/GridLayout.h"
#include "widgets/GridExport.h"
#include "data/QueryModel.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// A form class of the program's naming, so the layout section has a known owner.
class TFGridHost : public QWidget {
    Q_OBJECT
public:
    // Binds a grid named DBGridEh1 to source with five columns: code shows the row count in place
    // of the 0 in its footer text, amt is shown with two decimals and summed, qty is summed under
    // a header whose | becomes a line break, and id is hidden.
    explicit TFGridHost(QueryModel *source)
    {
        grid = new DBGrid(source, this);
        grid->setObjectName(QStringLiteral("DBGridEh1"));
        grid->setColumns({DBGridColumn(QStringLiteral("code"), QStringLiteral("编号")).countFooter(QStringLiteral("共0人")),
                          DBGridColumn(QStringLiteral("name"), QStringLiteral("姓名")),
                          DBGridColumn(QStringLiteral("amt"), QStringLiteral("金额")).format(QStringLiteral("0.00")).sumFooter(),
                          DBGridColumn(QStringLiteral("qty"), QStringLiteral("数量|合计")).sumFooter(),
                          DBGridColumn(QStringLiteral("id"), QStringLiteral("内部号")).hidden()});
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(grid);
        resize(600, 300);
    }
    // Tests reach the grid through this pointer to read cells and footers and to move columns.
    DBGrid *grid;
};

class TestDBGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // The query the tests drive: moving it must move the current row of a grid bound to DScxfx,
    // and the grid must move it back.
    Query *q() { return env->dm->ADOQcxfx; }
    void open(const QString &where = QString())
    {
        // Every open orders by code, so rows come as A01, A02, A03 unless filtered; where is
        // pasted into the SQL as it is.
        env->dm->OpenQuery(q(), QStringLiteral("select * from gt ") + where + QStringLiteral(" order by code"));
    }
    QString read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as <missing>, so a failing compare shows the cause.
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        const QByteArray bytes = f.readAll();
        // The byte order mark is shown as "<BOM>" (fromUtf8 would drop it).
        return bytes.startsWith("\xEF\xBB\xBF") ? QStringLiteral("<BOM>") + QString::fromUtf8(bytes.mid(3))
                                                 : QString::fromUtf8(bytes);
    }

private slots:
    void init()
    {
        // A fresh environment for each test gives each one its own table gt with the same three
        // rows.
        env = std::make_unique<TestEnv>();
        env->exec(QStringLiteral("create table gt (id integer, code text, name text, amt real, qty integer)"));
        env->exec(QStringLiteral("insert into gt values (1,'A01','张三',10.5,2)"));
        env->exec(QStringLiteral("insert into gt values (2,'A02','李四',2.675,1)"));
        env->exec(QStringLiteral("insert into gt values (3,'A03','王五',1234.1,5)"));
    }
    void cleanup() { env.reset(); }

    void displayFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two places") << QVariant(1234.5) << "0.00" << "1234.50";
        // 2.675 has no exact binary value, yet 2.68 is expected: rounding goes half up on the
        // decimal digits.
        QTest::newRow("half up on decimal digits") << QVariant(2.675) << "0.00" << "2.68";
        QTest::newRow("negative") << QVariant(-5) << "0.00" << "-5.00";
        // -0.001 rounds to zero and must print without a minus sign.
        QTest::newRow("negative zero") << QVariant(-0.001) << "0.00" << "0.00";
        QTest::newRow("thousands") << QVariant(1234567.891) << "#,##0.00" << "1,234,567.89";
        QTest::newRow("literal text") << QVariant(3) << "共0人" << "共3人";
        QTest::newRow("optional digits") << QVariant(1.5) << "0.0#" << "1.5";
        QTest::newRow("carry") << QVariant(9.996) << "0.00" << "10.00";
        // The sections are positive;negative;zero, so -2 takes (0.0) and 0 takes the literal.
        QTest::newRow("sections") << QVariant(-2) << "0.0;(0.0);零" << "(2.0)";
        QTest::newRow("zero section") << QVariant(0) << "0.0;(0.0);零" << "零";
        QTest::newRow("numeric text") << QVariant(QStringLiteral("7")) << "0.00" << "7.00";
        QTest::newRow("plain text kept") << QVariant(QStringLiteral("abc")) << "0.00" << "abc";
        QTest::newRow("null") << QVariant() << "0.00" << "";
        // In these date formats mm is the month and nn the minute, while MM right after hours
        // means minutes.
        QTest::newRow("date") << QVariant(QStringLiteral("2024-01-05 10:03:09")) << "yyyy-mm-dd" << "2024-01-05";
        QTest::newRow("date time") << QVariant(QStringLiteral("2024-01-05 10:03:09")) << "yyyy-mm-dd hh:nn:ss"
                                   << "2024-01-05 10:03:09";
        QTest::newRow("minutes after hours") << QVariant(QStringLiteral("2024-01-05 10:03:09")) << "HH:MM" << "10:03";
        QTest::newRow("no format") << QVariant(12.5) << "" << "12.5";
    }
    void displayFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DisplayFormat::apply(value, format), expected);
    }

    void footersAndCells()
    {
        TFGridHost host(env->dm->DScxfx);
        DBGrid *g = host.grid;
        QVERIFY(g->hasFooter());
        // Before the query opens, the count footer is empty rather than showing 共0人.
        QCOMPARE(g->footerText(0), QString());   // closed: no rows counted yet
        open();
        QCOMPARE(g->rowCount(), 3);
        QCOMPARE(g->cellText(1, 2), QStringLiteral("2.68"));
        QCOMPARE(g->cellText(0, 1), QStringLiteral("张三"));
        QCOMPARE(g->footerText(0), QStringLiteral("共3人"));
        QCOMPARE(g->footerText(2), QStringLiteral("1247.28"));   // 10.5 + 2.675 + 1234.1
        // qty sums to 2 + 1 + 5 = 8 and has no format, so it shows as a plain integer.
        QCOMPARE(g->footerText(3), QStringLiteral("8"));
        QCOMPARE(g->footerText(1), QString());
        // The | in the caption becomes a newline in the header data.
        QCOMPARE(g->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("数量\n合计"));
        QVERIFY(g->isColumnHidden(4));
        // Reopening with another filter recomputes the footers.
        open(QStringLiteral("where amt < 100"));
        QCOMPARE(g->footerText(0), QStringLiteral("共2人"));
        // Only 10.5 and 2.675 pass the filter: 13.175 rounds to 13.18, and the count becomes 2.
        QCOMPARE(g->footerText(2), QStringLiteral("13.18"));
    }

    void allFieldsWithoutColumns()
    {
        DBGrid g(env->dm->DScxfx);
        open();
        // Without setColumns the grid shows every field in table order (id, code, name, amt, qty),
        // uses field names as headers and has no footer.
        QCOMPARE(g.columnCount(), 5);
        QCOMPARE(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("code"));
        QCOMPARE(g.cellText(2, 2), QStringLiteral("王五"));
        QVERIFY(!g.hasFooter());
    }

    void currentRowFollowsBothWays()
    {
        TFGridHost host(env->dm->DScxfx);
        DBGrid *g = host.grid;
        host.show();
        open();
        // RecNo counts from 0 here, and the grid row follows it: setRecNo(2) selects row 2, and
        // Prior moves both to 1.
        QCOMPARE(g->currentIndex().row(), 0);
        q()->setRecNo(2);
        QCOMPARE(g->currentIndex().row(), 2);
        q()->Prior();
        QCOMPARE(g->currentIndex().row(), 1);
        // Setting the grid's current index moves the query the other way.
        g->setCurrentIndex(g->model()->index(0, 1));
        QCOMPARE(q()->RecNo(), 0);
        QCOMPARE(q()->FieldByName(QStringLiteral("name")).asString(), QStringLiteral("张三"));

        // Sorted rows still map to the right query row.
        g->sortRows(2, Qt::DescendingOrder);
        QCOMPARE(g->cellText(0, 1), QStringLiteral("王五"));
        QCOMPARE(g->currentIndex().row(), 1);   // the query stayed on 张三, now second
        QCOMPARE(q()->RecNo(), 0);
        g->setCurrentIndex(g->model()->index(0, 1));
        QCOMPARE(q()->FieldByName(QStringLiteral("name")).asString(), QStringLiteral("王五"));

        // A double click moves the query to the row and tells which one.
        QSignalSpy spy(g, &DBGrid::rowDoubleClicked);
        const QRect cell = g->visualRect(g->model()->index(1, 1));
        // The single click makes the row current; the double click then emits rowDoubleClicked
        // with the query row.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);   // grid row 1 is query row 0 while sorted
        QCOMPARE(q()->FieldByName(QStringLiteral("name")).asString(), QStringLiteral("张三"));
    }

    void layoutRoundTrip()
    {
        // The test reads GRID.ini from the environment's folder, where the saved layout is
        // expected to be.
        const QString folder = env->folder();
        // Another grid's section must survive.
        {
            IniFile other(QDir(folder).filePath(QStringLiteral("GRID.ini")));
            // A section for another form and grid; saving this grid's layout must leave it in
            // place.
            other.writeString(QStringLiteral("TFOther$DBGridEh2"), QStringLiteral("Count"), QStringLiteral("0"));
        }
        open();
        {
            TFGridHost host(env->dm->DScxfx);
            DBGrid *g = host.grid;
            // The section name is the host's class name, then $, then the grid's object name.
            QCOMPARE(GridLayoutSection(g), QStringLiteral("TFGridHost$DBGridEh1"));
            g->horizontalHeader()->moveSection(2, 0);   // 金额 first
            g->setColumnWidth(1, 137);
            g->sortRows(3, Qt::DescendingOrder);
            // Three saves in a row: the last state (amt first, width 137, qty in descending order)
            // is what the restore must find, and the key count below shows the section was
            // replaced each time rather than added to.
            QVERIFY(SaveGridLayout(g));
            g->horizontalHeader()->moveSection(0, 2);   // saving again replaces the section
            g->clearSort();
            QVERIFY(SaveGridLayout(g));
            g->horizontalHeader()->moveSection(2, 0);
            g->sortRows(3, Qt::DescendingOrder);
            QVERIFY(SaveGridLayout(g));
        }
        const IniFile ini(QDir(folder).filePath(QStringLiteral("GRID.ini")));
        QVERIFY(ini.hasKey(QStringLiteral("TFOther$DBGridEh2"), QStringLiteral("Count")));
        QCOMPARE(ini.keys(QStringLiteral("TFGridHost$DBGridEh1")).size(), 6);   // Count + 5 columns

        TFGridHost host(env->dm->DScxfx);
        DBGrid *g = host.grid;
        // A new host starts in setColumns order; the list has four entries, so the hidden id
        // column is not among them.
        QCOMPARE(g->visualColumns(), (QVector<int>{0, 1, 2, 3}));
        RestoreGridLayout(g);
        QCOMPARE(g->visualColumns(), (QVector<int>{2, 0, 1, 3}));
        QCOMPARE(g->columnWidth(1), 137);
        QCOMPARE(g->sortColumn(), 3);
        QCOMPARE(g->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(g->cellText(0, 1), QStringLiteral("王五"));   // qty 5 first
        // Reopening the query keeps the restored layout.
        open();
        QCOMPARE(g->visualColumns(), (QVector<int>{2, 0, 1, 3}));
        QCOMPARE(g->columnWidth(1), 137);
    }

    void exportEmptyOrClosedDoesNothing()
    {
        TFGridHost host(env->dm->DScxfx);
        // The queued file name is never used: with no rows to write, no file dialog, message or
        // file appears.
        env->ui.fileAnswers << env->folder() + QStringLiteral("/x");
        ExportGrid(host.grid, 0);   // closed
        open(QStringLiteral("where 1=0"));
        ExportGrid(host.grid, 0);   // open, no rows
        QVERIFY(env->ui.fileDialogFilters.isEmpty());
        QVERIFY(env->ui.shown.isEmpty());
        QVERIFY(!QFile::exists(env->folder() + QStringLiteral("/x.xls")));
        QCOMPARE(env->ui.waitDepth, 0);
        // The wait state is entered even for a closed or empty query, and left again: the depth is
        // back at 0.
        QVERIFY(env->ui.maxWaitDepth >= 1);
    }

    void exportFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        // kind picks the file type: 0 xlsx, 1 txt, 2 htm, 3 rtf; the extension is added unless the
        // name already ends with it, in any letter case.
        QTest::newRow("extension added") << "list" << 0 << "*.xlsx" << "list.xlsx";
        QTest::newRow("extension not doubled") << "list.xlsx" << 0 << "*.xlsx" << "list.xlsx";
        QTest::newRow("case of extension") << "LIST.XLSX" << 0 << "*.xlsx" << "LIST.XLSX";
        // A different extension counts as part of the name, so .txt is added after .xls.
        QTest::newRow("other extension kept") << "list.xls" << 1 << "*.txt" << "list.xls.txt";
        QTest::newRow("trimmed") << "  list  " << 1 << "*.txt" << "list.txt";
        QTest::newRow("htm") << "list" << 2 << "*.htm" << "list.htm";
        QTest::newRow("rtf") << "list" << 3 << "*.rtf" << "list.rtf";
    }
    void exportFileName()
    {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        TFGridHost host(env->dm->DScxfx);
        open();
        QDir dir(env->folder());
        dir.mkpath(QStringLiteral("out"));
        dir.cd(QStringLiteral("out"));
        // The blanks around the typed name stay around the full path.
        const QString name = typed.trimmed();
        // For "  list  " the trimmed name starts at 2, so the answer is two blanks, the full path
        // of list, then two blanks; the file written must still be list.txt.
        const int lead = int(typed.indexOf(name));
        env->ui.fileAnswers << typed.left(lead) + dir.filePath(name) + typed.mid(lead + name.size());
        ExportGrid(host.grid, kind);
        QCOMPARE(env->ui.fileDialogFilters, QStringList{filter});
        QCOMPARE(dir.entryList(QDir::Files), QStringList{written});
        // Success is reported by exactly one message, shown under the caption 系统提示.
        QCOMPARE(env->ui.messages(), QStringList{QStringLiteral("导出成功！")});
        QCOMPARE(env->ui.shown.first().caption, QStringLiteral("系统提示"));
        QCOMPARE(env->ui.waitDepth, 0);
    }

    void exportContent()
    {
        TFGridHost host(env->dm->DScxfx);
        open();
        // Moving amt first checks that the file follows the screen order of the columns, not the
        // model order.
        host.grid->horizontalHeader()->moveSection(2, 0);   // screen order is file order
        const QString path = env->folder() + QStringLiteral("/list.txt");
        env->ui.fileAnswers << path;
        ExportGrid(host.grid, 1);
        const QString text = read(path);
        // Kind 1 writes a UTF-8 byte order mark, tab-separated cells and CRLF line ends; the | in
        // the header becomes a space, cells keep their display format, and the hidden id column is
        // left out.
        QCOMPARE(text,
                 QStringLiteral("<BOM>金额\t编号\t姓名\t数量 合计\r\n"
                                "10.50\tA01\t张三\t2\r\n"
                                "2.68\tA02\t李四\t1\r\n"
                                "1234.10\tA03\t王五\t5\r\n"));
    }

    void exportFailureAndCancel()
    {
        TFGridHost host(env->dm->DScxfx);
        open();
        // A path into folders that do not exist gives the failure message, and no folder is
        // created on the way.
        env->ui.fileAnswers << env->folder() + QStringLiteral("/no/such/dir/list");
        ExportGrid(host.grid, 0);
        QCOMPARE(env->ui.messages(), QStringList{QStringLiteral("导出失败！")});
        QVERIFY(!QFile::exists(env->folder() + QStringLiteral("/no")));

        env->ui.clear();
        const QStringList before = QDir(env->folder()).entryList(QDir::Files);
        // With no answer queued, nothing is shown, no file is added and the wait state is left
        // again.
        ExportGrid(host.grid, 0);   // no answer queued: the dialog is cancelled
        QCOMPARE(env->ui.fileDialogFilters.size(), 2);
        QVERIFY(env->ui.shown.isEmpty());
        QCOMPARE(QDir(env->folder()).entryList(QDir::Files), before);
        QCOMPARE(env->ui.waitDepth, 0);
    }
};

// QTEST_MAIN builds main() around a full application, which the widget tests need.
QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
