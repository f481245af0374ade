/*
 * Turns what a DBGrid shows into files and print output. sheetOf gives every writer the visible
 * columns in screen order with flattened titles, and each writer takes cell text from cellText.
 * WriteGridFile fetches all rows and then writes one of four kinds: 0 a workbook, 1 tab-separated
 * text, 2 an HTML table or 3 RTF. ExportGrid adds the save dialog and the result message.
 * GridPrintDocument and PrintGrid build an HTML table, with any footer, and pick portrait or
 * landscape from its width.
 */
#include "widgets/GridExport.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QSaveFile>
#include <QScreen>
#include <QTextDocument>
#include <QTextTable>
#include <dlfcn.h>
#include <xlsxwriter.h>

namespace {

// The titles and cells of the rows as shown: visible columns in screen order.
struct Sheet {
    QVector<int> cols;
    QVector<DBGridColumn> defs;
    QStringList titles;
};

// defs is indexed by logical column, so cols drives both the order and the choice of columns. An
// empty title falls back to the field name, and multi-line title separators become spaces, so
// "Amount|Paid" becomes "Amount Paid".
Sheet sheetOf(const DBGrid *grid)
{
    Sheet s;
    s.cols = grid->visualColumns();
    s.defs = grid->columns();
    for (int c : s.cols)
        s.titles << QString(s.defs.at(c).title.isEmpty() ? s.defs.at(c).field : s.defs.at(c).title)
                        .replace(QLatin1Char('|'), QLatin1Char(' '))
                        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// A cell or title as one field of a tab-separated line.
QString plainField(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // CRLF is replaced before lone CR and LF, so "a\r\nb" becomes "a b" with one space rather than
    // two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QByteArray tabText(const DBGrid *grid)
{
    const Sheet s = sheetOf(grid);
    QString text;
    QStringList line;
    for (const QString &t : s.titles)
        line << plainField(t);
    // The title line comes first; every line ends in CRLF.
    text += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (int r = 0; r < grid->rowCount(); ++r) {
        line.clear();
        for (int c : s.cols)
            line << plainField(grid->cellText(r, c));
        text += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    // UTF-8 with a byte order mark, so spreadsheets and editors read the Chinese text right.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray htmlTable(const DBGrid *grid)
{
    const Sheet s = sheetOf(grid);
    QString html = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n<tr>");
    for (const QString &t : s.titles)
        html += QStringLiteral("<th>%1</th>").arg(t.toHtmlEscaped());
    html += QStringLiteral("</tr>\r\n");
    // Rows only, with no footer row, unlike the print document; all text is HTML-escaped.
    for (int r = 0; r < grid->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : s.cols)
            html += QStringLiteral("<td>%1</td>").arg(grid->cellText(r, c).toHtmlEscaped());
        html += QStringLiteral("</tr>\r\n");
    }
    html += QStringLiteral("</table>\r\n</body></html>\r\n");
    return html.toUtf8();
}

// RTF text: control characters escaped, everything beyond ASCII as \uN? (N signed 16-bit).
QString rtfText(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u == u'\n') {
            out += QStringLiteral("\\line ");
        } else if (u == u'\r' || u == u'\t') {
            out += QLatin1Char(' ');
        } else if (u < 0x80) {
            out += ch;
        } else {
            out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
        }
    }
    return out;
}

QByteArray rtfTable(const DBGrid *grid)
{
    const Sheet s = sheetOf(grid);
    const int cellWidth = 1440;   // one inch a column
    // Every row repeats the same cell layout: right edges at 1440, 2880, 4320… twips for the
    // first, second and third column.
    QString rowHead = QStringLiteral("\\trowd\\trgaph60");
    for (int i = 0; i < s.cols.size(); ++i)
        rowHead += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                       .arg((i + 1) * cellWidth);
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\f0\\fs20\r\n");
    // Each cell is a paragraph marked as in-table and closed by \cell; titles are wrapped in \b
    // and \b0.
    auto row = [&](const QStringList &cells, bool bold) {
        rtf += rowHead + QStringLiteral("\r\n");
        for (const QString &cell : cells)
            rtf += QStringLiteral("\\pard\\intbl") + (bold ? QStringLiteral("\\b ") : QStringLiteral(" ")) + rtfText(cell)
                   + (bold ? QStringLiteral("\\b0") : QString()) + QStringLiteral("\\cell\r\n");
        rtf += QStringLiteral("\\row\r\n");
    };
    row(s.titles, true);
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c : s.cols)
            cells << grid->cellText(r, c);
        row(cells, false);
    }
    rtf += QStringLiteral("\\pard\\par}\r\n");
    // Every non-ASCII character was escaped by rtfText, so the text is plain ASCII and toLatin1
    // loses nothing.
    return rtf.toLatin1();
}

// A display picture that a spreadsheet understands as a number format ("0.00", "#,##0").
bool isNumberPicture(const QString &format)
{
    // Only the characters 0 # , . % may appear, so "#,##0.00" passes and "yyyy-MM-dd" or an empty
    // picture fails.
    if (format.isEmpty())
        return false;
    for (const QChar c : format)
        if (!QStringLiteral("0#,.%").contains(c))
            return false;
    return true;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// libxlsxwriter packs the workbook with the system's minizip (zipOpen …). QuaZip, which the
// program loads as well, exports functions of the same names with other arguments, and
// the copy loaded first would serve both. So the workbook library is loaded into a link
// namespace of its own, where its names resolve to its own dependencies.
struct XlsxApi {
    decltype(&::workbook_new) workbook_new = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    bool ok = false;

    // The library is loaded once, on first use; ok is true only if the library opened and every
    // symbol resolved. The && chain stops at the first missing symbol and leaves the rest null.
    static const XlsxApi &get()
    {
        static const XlsxApi api = [] {
            XlsxApi a;
            void *h = dlmopen(LM_ID_NEWLM, "libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
            if (!h)
                return a;
            auto load = [h](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
                return fn != nullptr;
            };
            a.ok = load(a.workbook_new, "workbook_new") && load(a.workbook_add_worksheet, "workbook_add_worksheet")
                   && load(a.workbook_add_format, "workbook_add_format") && load(a.workbook_close, "workbook_close")
                   && load(a.format_set_bold, "format_set_bold")
                   && load(a.format_set_num_format, "format_set_num_format")
                   && load(a.worksheet_write_string, "worksheet_write_string")
                   && load(a.worksheet_write_number, "worksheet_write_number")
                   && load(a.worksheet_set_column, "worksheet_set_column");
            return a;
        }();
        return api;
    }
};

// The workbook: one sheet of the rows. Values stored as text (codes, phone numbers,
// dates) are written as text cells, so "000" stays "000"; stored numbers are numbers.
bool writeWorkbook(const DBGrid *grid, const QString &path)
{
    const Sheet s = sheetOf(grid);
    const Query *q = grid->query();
    const XlsxApi &x = XlsxApi::get();
    if (!x.ok)
        return false;
    const QByteArray file = QFile::encodeName(path);
    // The path is passed in the file system's encoding so non-ASCII names reach the library
    // intact.
    lxw_workbook *wb = x.workbook_new(file.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = x.workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = x.workbook_add_format(wb);
    x.format_set_bold(bold);
    lxw_format *textFormat = x.workbook_add_format(wb);
    // "@" is the text number format, so text cells keep leading zeros even when edited later.
    x.format_set_num_format(textFormat, "@");
    QHash<QString, lxw_format *> numberFormats;
    bool ok = ws != nullptr;
    // Row 0 holds the bold titles. A column width of 140 gives 20 character widths, and the result
    // is clamped to between 6 and 60.
    for (int i = 0; ok && i < s.cols.size(); ++i) {
        const DBGridColumn &def = s.defs.at(s.cols.at(i));
        ok = x.worksheet_write_string(ws, 0, lxw_col_t(i), s.titles.at(i).toUtf8().constData(), bold) == LXW_NO_ERROR;
        const int width = def.width > 0 ? def.width : grid->columnWidth(s.cols.at(i));
        x.worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), qBound(6.0, width / 7.0, 60.0), nullptr);
    }
    for (int r = 0; ok && r < grid->rowCount(); ++r) {
        // Raw values are read from the query by record number, because grid rows and query rows
        // differ once the grid is sorted.
        const int recNo = grid->recNoOfRow(r);
        for (int i = 0; ok && i < s.cols.size(); ++i) {
            const int c = s.cols.at(i);
            const DBGridColumn &def = s.defs.at(c);
            const QString shown = grid->cellText(r, c);
            const QVariant value = (!def.rowNumber && !def.field.isEmpty() && q && recNo >= 0)
                                       ? q->value(recNo, def.field) : QVariant();
            const lxw_row_t row = lxw_row_t(r + 1);
            // A cell shown empty is left blank even if its stored value is a number.
            if (shown.isEmpty()) {
                continue;
            } else if (def.rowNumber) {
                ok = x.worksheet_write_number(ws, row, lxw_col_t(i), r + 1, nullptr) == LXW_NO_ERROR;
            } else if (isNumber(value)) {
                lxw_format *fmt = nullptr;
                // Each distinct number picture gets one format, cached in numberFormats, so
                // repeated rows reuse it instead of adding a format per cell.
                if (isNumberPicture(def.displayFormat)) {
                    fmt = numberFormats.value(def.displayFormat);
                    if (!fmt) {
                        fmt = x.workbook_add_format(wb);
                        x.format_set_num_format(fmt, def.displayFormat.toLatin1().constData());
                        numberFormats.insert(def.displayFormat, fmt);
                    }
                }
                ok = x.worksheet_write_number(ws, row, lxw_col_t(i), value.toDouble(), fmt) == LXW_NO_ERROR;
            } else {
                ok = x.worksheet_write_string(ws, row, lxw_col_t(i), shown.toUtf8().constData(), textFormat) == LXW_NO_ERROR;
            }
        }
    }
    // The workbook is closed even after a failed write so the library releases it; the result
    // needs both the writes and the close to succeed.
    const lxw_error closed = x.workbook_close(wb);
    return ok && closed == LXW_NO_ERROR;
}

QString extensionOf(int kind)
{
    // Any other kind yields no extension, so ExportGrid offers "*.*" and appends nothing.
    switch (kind) {
    case 0: return QStringLiteral(".xlsx");
    case 1: return QStringLiteral(".txt");
    case 2: return QStringLiteral(".htm");
    case 3: return QStringLiteral(".rtf");
    default: return QString();
    }
}

double screenDpi()
{
    // Falls back to 96 when there is no primary screen.
    if (QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    return 96.0;
}

} // namespace

bool WriteGridFile(DBGrid *grid, int kind, const QString &path)
{
    Query *q = grid ? grid->query() : nullptr;
    if (!q)
        return false;
    // Every row goes out, also those a long list has not fetched yet.
    if (q->canFetchMore())
        q->fetchAll();
    if (kind == 0) {
        // Written beside the target and moved over it once complete.
        const QString partial = path + QStringLiteral(".part");
        // A leftover partial file from an earlier run is removed first. The directory is checked
        // here because the workbook library only reports failure, not why.
        QFile::remove(partial);
        if (!QFileInfo(path).absoluteDir().exists() || !writeWorkbook(grid, partial)) {
            QFile::remove(partial);
            return false;
        }
        // The old target is removed first because QFile::rename does not overwrite an existing
        // file; on any failure the partial file is deleted.
        if ((QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(partial, path)) {
            QFile::remove(partial);
            return false;
        }
        return true;
    }
    QByteArray bytes;
    switch (kind) {
    case 1: bytes = tabText(grid); break;
    case 2: bytes = htmlTable(grid); break;
    case 3: bytes = rtfTable(grid); break;
    // An unknown kind is written as tab-separated text.
    default: bytes = tabText(grid); break;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write is discarded by cancelWriting.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void ExportGrid(DBGrid *grid, int kind)
{
    WaitCursor wait;
    Query *q = grid ? grid->query() : nullptr;
    // Nothing is offered for an inactive or empty query; the wait cursor covers the dialog and the
    // write.
    if (!q || !q->Active() || q->IsEmpty())
        return;

    const QString extension = extensionOf(kind);
    const QString filter = extension.isEmpty() ? QStringLiteral("*.*") : QLatin1Char('*') + extension;
    const QString chosen = Ui::instance().saveFileName(grid->window(), QString(), QString(), filter);
    if (chosen.trimmed().isEmpty())
        return;
    QString path = chosen.trimmed();
    // A name typed with the old workbook extension ".xls" gets the workbook's ".xlsx";
    // a name already ending with the extension is not given it twice.
    if (kind == 0 && path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        path += path.endsWith(QLatin1String(".XLS")) ? QStringLiteral("X") : QStringLiteral("x");
    else if (!extension.isEmpty() && !path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    bool ok = false;
    try {
        ok = WriteGridFile(grid, kind, path);
    } catch (...) {
        ok = false;
    }
    Ui::instance().inform(ok ? QStringLiteral("导出成功！") : QStringLiteral("导出失败！"));
}

double PrintablePageWidth(bool landscape)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    // A4 with 20 mm margins leaves 170 mm, about 6.69 inches; at 96 dpi that is about 643 units,
    // or about 971 in landscape.
    return layout.paintRect(QPageLayout::Inch).width() * screenDpi();
}

std::unique_ptr<QTextDocument> GridPrintDocument(DBGrid *grid, const QString &title, bool *landscape)
{
    auto doc = std::make_unique<QTextDocument>();
    const Sheet s = sheetOf(grid);
    // Short values (codes, phone numbers, dates, amounts) are never broken over lines;
    // long free text may wrap.
    const int keepWhole = 24;
    auto cell = [&](const char *tag, const QString &text) {
        // Text of at most 24 characters is marked no-wrap.
        const bool nowrap = text.size() <= keepWhole;
        return QStringLiteral("<%1%2>%3</%1>")
            .arg(QLatin1String(tag), nowrap ? QStringLiteral(" style=\"white-space:nowrap\"") : QString(),
                 text.toHtmlEscaped());
    };
    // Without a width the table's columns are as wide as their content.
    QString html = QStringLiteral("<h3 align=\"center\">%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>")
                       .arg(title.toHtmlEscaped());
    for (const QString &t : s.titles)
        html += cell("th", t);
    html += QStringLiteral("</tr>");
    for (int r = 0; r < grid->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : s.cols)
            html += cell("td", grid->cellText(r, c));
        html += QStringLiteral("</tr>");
    }
    if (grid->hasFooter()) {
        html += QStringLiteral("<tr>");
        for (int c : s.cols)
            html += cell("td", grid->footerText(c));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    doc->setHtml(html);
    // The margin is cleared before measuring so idealWidth is the table alone; a table wider than
    // the portrait width sets *landscape when the pointer is given.
    doc->setDocumentMargin(0);
    const bool wide = doc->idealWidth() > PrintablePageWidth(false);
    if (landscape)
        *landscape = wide;
    return doc;
}

void PrintGrid(DBGrid *grid, const QString &title)
{
    Query *q = grid ? grid->query() : nullptr;
    // Unlike ExportGrid, an active but empty query still prints the title and column headings.
    if (!q || !q->Active())
        return;
    if (q->canFetchMore())
        q->fetchAll();
    bool landscape = false;
    const std::unique_ptr<QTextDocument> doc = GridPrintDocument(grid, title, &landscape);
    Ui::instance().printPreview(doc.get(), title, landscape ? Ui::Orientation::Landscape : Ui::Orientation::Portrait);
}
