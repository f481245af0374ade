/*
 * Reads a spreadsheet file into a Sheet of trimmed text cells. read() picks a reader from the
 * file's first bytes and its extension: a zip package goes to readXlsx, a compound file goes to
 * readXls (or gets the encrypted message when named .xlsx), and .csv or .txt goes to readCsv. Each
 * reader gathers raw rows paired with their sheet row numbers and hands them to buildSheet, which
 * takes the first non-blank row as the titles. readXls runs FreeXL in a forked child and gets the
 * sheet back over a pipe as a QDataStream. Failures return false with a user message in *error,
 * and size, row and column caps bound what one file can make the reader hold.
 */
#include "stock/Workbook.h"

#include "util/Gbk.h"

#include <QBuffer>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cerrno>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>
#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace Workbook {

QString damagedMessage() { return QStringLiteral("文件无法读取，可能已损坏或不是Excel表格！"); }
QString encryptedMessage() { return QStringLiteral("文件已加密，请去掉密码后再导入！"); }
QString missingSheetMessage(const QString &sheetName)
{
    return QStringLiteral("表格中没有名为%1的工作表，请将数据所在的工作表改名为%1！").arg(sheetName);
}

namespace {

// The column and row caps match Excel's own sheet limits; cells or rows beyond them are dropped or
// stop the read.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// Caps the bytes of one zip part, and also the whole .xlsx or .csv file that read() loads into
// memory.
constexpr qint64 kMaxPartBytes = 256ll * 1024 * 1024;

// Fills *error only when the caller passed one, and returns false so readers can end with `return
// fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A number as written: whole numbers without a fraction, others with up to 15 digits.
QString numberText(double d)
{
    // NaN and infinities give an empty cell rather than "nan" or "inf".
    if (!std::isfinite(d))
        return QString();
    // Whole values below 1e15 print without a fraction (3.0 gives "3"); anything else uses up to
    // 15 significant digits, so 0.1 stays "0.1" and not a long binary expansion.
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// An Excel serial day number as a date (with its time of day when it has one).
QString serialDateText(double serial, bool base1904)
{
    // A serial outside 0..2958465 is not turned into a date; it is shown as a plain number.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0)
        return numberText(serial);
    // In the 1900 system, serial 2.5 is 1899-12-30 plus 2 days plus 43200 seconds, which gives
    // "1900-01-01 12:00:00".
    const QDate base = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    // Rounding the fraction can reach a full day (for example 0.999999999), which becomes midnight
    // of the next day instead of an invalid 24:00:00.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QDate d = base.addDays(days);
    if (seconds == 0)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(d, QTime(0, 0).addSecs(int(seconds))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A cell holding only whitespace counts as empty, so such rows are dropped as blank.
bool blank(const QStringList &row)
{
    for (const QString &c : row)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

// Raw rows (with their sheet row numbers) into a sheet: titles from the first non-blank
// row, blank rows left out, every cell trimmed.
void buildSheet(QVector<QPair<int, QStringList>> &raw, Sheet *sheet)
{
    *sheet = Sheet();
    // Only the first non-blank row becomes titles; its trailing empty cells are cut so that the
    // title count reflects real headings.
    bool titled = false;
    for (auto &[number, cells] : raw) {
        if (blank(cells))
            continue;
        for (QString &c : cells)
            c = c.trimmed();
        if (!titled) {
            titled = true;
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            sheet->titles = cells;
            continue;
        }
        // Data rows are padded up to the title count but never cut, so a row may hold more cells
        // than there are titles. rowNumbers stays parallel to rows.
        while (cells.size() < sheet->titles.size())
            cells.append(QString());
        sheet->rows.append(cells);
        sheet->rowNumbers.append(number);
    }
}

// ---- .xlsx ---------------------------------------------------------------------------

// Reads one part of the package (name compared without case); false when missing or damaged.
bool readPart(QuaZip &zip, const QString &name, QByteArray *out)
{
    // Relationship targets may be written from the package root with a leading '/', which zip
    // entry names do not have.
    QString n = name;
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    if (!zip.setCurrentFile(n, QuaZip::csInsensitive))
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out->clear();
    char buf[65536];
    for (;;) {
        const qint64 got = file.read(buf, sizeof buf);
        if (got < 0) {
            file.close();
            return false;
        }
        if (got == 0)
            break;
        // Stops as soon as the part would pass kMaxPartBytes, so a small archive that inflates
        // hugely is refused before it is held in memory.
        if (out->size() + got > kMaxPartBytes) {
            file.close();
            return false;
        }
        out->append(buf, int(got));
    }
    file.close();
    // The zip error state after close decides the result, so a fault detected only when closing
    // the entry still rejects the part.
    return file.getZipError() == UNZ_OK;
}

// The column (0-based) of a reference such as "AB12"; -1 when it has no letters.
int columnOf(QStringView ref)
{
    // For "AB12": A gives 1, then B gives 1*26+2 = 28, and the result is 27. Lower-case letters
    // are upper-cased first. A fourth letter gives -1.
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

int rowOf(QStringView ref)
{
    // Skips the column letters and parses the rest: "AB12" gives 12, while "AB" (no digits) fails
    // and gives -1.
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    return ok ? r : -1;
}

// The text of an <si> or <is> element: its <t> pieces, leaving out phonetic runs.
QString richText(QXmlStreamReader &x)
{
    // The element name is kept so that the loop stops at the matching end tag of this <si> or
    // <is>.
    const QString end = x.name().toString();
    QString out;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // A counter rather than a flag tracks phonetic runs, so any <t> inside an <rPh> is
            // left out of the text.
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                out += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return out;
}

bool isDateFormatCode(const QString &code)
{
    // Quoted literals, bracketed parts such as colours or locales, and the character after a
    // backslash, '_' or '*' are removed; the rest is lower-cased and tested.
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            if (bracket > 0)
                --bracket;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (bracket == 0) {
            plain += c.toLower();
        }
    }
    // "general" must be excluded by name because it contains 'e', one of the date letters tested
    // below.
    if (plain == QLatin1String("general"))
        return false;
    // Any d, m, y, h, s or e left over marks a date: "yyyy/m/d" is a date, while "0.00" and
    // #,##0"元" (quoted part removed) are not.
    for (QChar c : plain)
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') || c == QLatin1Char('h')
            || c == QLatin1Char('s') || c == QLatin1Char('e'))
            return true;
    return false;
}

bool isBuiltInDateFormat(int id)
{
    // The built-in number format ids that this reader treats as dates or times; other built-in ids
    // are read as numbers.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Which cell styles (index into cellXfs) show a date.
QVector<bool> dateStyles(const QByteArray &styles)
{
    // The entry at index i describes the i-th <xf> inside <cellXfs>, which is what a cell's s
    // attribute refers to. Missing styles give an empty list, so no cell is shown as a date.
    QVector<bool> out;
    if (styles.isEmpty())
        return out;
    QHash<int, QString> custom;
    QXmlStreamReader x(styles);
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("numFmt")) {
                // Custom formats come from <numFmt> elements. An xf whose id has one is judged by
                // its format code; otherwise by the built-in id ranges.
                custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                              x.attributes().value(QLatin1String("formatCode")).toString());
            } else if (n == QLatin1String("cellXfs")) {
                // The inXfs flag keeps the <xf> entries of <cellStyleXfs> from shifting the
                // indices.
                inXfs = true;
            } else if (inXfs && n == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                out.append(custom.contains(id) ? isDateFormatCode(custom.value(id)) : isBuiltInDateFormat(id));
                // Stops at 65537 entries so that a huge styles part cannot grow the list without
                // limit.
                if (out.size() > 65536)
                    return out;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    return out;
}

QString joinPath(const QString &base, const QString &target)
{
    // A target starting with '/' is taken from the package root: "/xl/worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // The target is resolved against the base: base "xl" with target "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "../x" gives "x". Extra ".." cannot climb above the root.
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
        {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts.append(p);
        }
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

bool readXlsx(const QByteArray &data, const QString &sheetName, Sheet *sheet, QString *error)
{
    // A compound-file header inside .xlsx data is reported as encrypted, since password-protected
    // .xlsx files are stored as compound files rather than zip packages.
    if (data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return fail(error, encryptedMessage());
    // QBuffer needs a non-const byte array, so the read works on a copy of the data.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(error, damagedMessage());

    QByteArray workbook, rels, shared, styles, sheetXml;
    if (!readPart(zip, QStringLiteral("xl/workbook.xml"), &workbook))
        return fail(error, damagedMessage());
    // A missing relations part leaves rels empty, no target is found, and the file is reported as
    // damaged below.
    readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels);

    // The sheet's relation id, and the date system.
    QString relId;
    bool base1904 = false;
    bool anySheet = false;
    {
        QXmlStreamReader x(workbook);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const auto v = x.attributes().value(QLatin1String("date1904"));
                // Either "1" or "true" selects the 1904 date system for serial numbers.
                base1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                anySheet = true;
                // Sheet names are compared trimmed and without case. The relation id is matched by
                // the attribute's local name, so "r:id" is found. A later sheet with the same name
                // replaces an earlier match.
                if (x.attributes().value(QLatin1String("name")).toString().trimmed().compare(sheetName, Qt::CaseInsensitive) == 0) {
                    for (const auto &a : x.attributes())
                        if (a.name() == QLatin1String("id"))
                            relId = a.value().toString();
                }
            }
        }
        // An XML error still lets the read go on when at least one sheet was seen before it.
        if (x.hasError() && !anySheet)
            return fail(error, damagedMessage());
    }
    // When the workbook lists sheets but none matches, the message names the sheet; with no sheets
    // at all the file counts as damaged.
    if (relId.isEmpty())
        return fail(error, anySheet ? missingSheetMessage(sheetName) : damagedMessage());

    QString target;
    {
        QXmlStreamReader x(rels);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")
                && x.attributes().value(QLatin1String("Id")) == relId)
                target = x.attributes().value(QLatin1String("Target")).toString();
        }
    }
    if (target.isEmpty())
        return fail(error, damagedMessage());
    if (!readPart(zip, joinPath(QStringLiteral("xl"), target), &sheetXml))
        return fail(error, damagedMessage());
    // Shared strings and styles are optional: without them, shared-string cells read as empty and
    // no number is shown as a date.
    readPart(zip, QStringLiteral("xl/sharedStrings.xml"), &shared);
    readPart(zip, QStringLiteral("xl/styles.xml"), &styles);

    QStringList strings;
    {
        QXmlStreamReader x(shared);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                strings.append(richText(x));
        }
    }
    const QVector<bool> isDate = dateStyles(styles);

    QVector<QPair<int, QStringList>> raw;
    QXmlStreamReader x(sheetXml);
    int rowNumber = 0;
    QStringList cells;
    bool inRow = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            // A row without a usable r attribute takes the number after the previous row.
            rowNumber = r > 0 ? r : rowNumber + 1;
            if (rowNumber > kMaxRows)
                break;
            cells.clear();
            inRow = true;
        } else if (x.isEndElement() && x.name() == QLatin1String("row")) {
            // Only rows opened after a valid <row> start are kept; rows past kMaxRows are never
            // reached because the loop breaks.
            if (inRow)
                raw.append({rowNumber, cells});
            inRow = false;
        } else if (inRow && x.isStartElement() && x.name() == QLatin1String("c")) {
            const auto attrs = x.attributes();
            const QString ref = attrs.value(QLatin1String("r")).toString();
            const QString type = attrs.value(QLatin1String("t")).toString();
            const int style = attrs.value(QLatin1String("s")).toInt();
            // The column comes from the cell reference. A missing or bad reference, one past the
            // cap, or one pointing at another row puts the cell right after the ones already read.
            int col = ref.isEmpty() ? int(cells.size()) : columnOf(ref);
            if (col < 0 || col >= kMaxColumns || (!ref.isEmpty() && rowOf(ref) > 0 && rowOf(ref) != rowNumber))
                col = int(cells.size());
            // If the row already holds kMaxColumns cells, further cells are skipped.
            if (col >= kMaxColumns)
                continue;
            QString value, inlineText;
            bool hasInline = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v")) {
                    value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    inlineText = richText(x);
                    hasInline = true;
                } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                    break;
                }
            }
            QString text;
            // A shared-string index that is not a number or is out of range leaves the cell empty
            // instead of failing the sheet.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.trimmed().toInt(&ok);
                if (ok && i >= 0 && i < strings.size())
                    text = strings.at(i);
            } else if (type == QLatin1String("inlineStr") || hasInline) {
                text = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("b")) {
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("d")) {
                // ISO date cells lose the time part when it is midnight, matching the text
                // serialDateText gives serial dates.
                const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                text = !dt.isValid() ? value
                       : dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                  : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double d = value.trimmed().toDouble(&ok);
                if (!ok)
                    text = value;
                else if (style >= 0 && style < isDate.size() && isDate.at(style))
                    text = serialDateText(d, base1904);
                else
                    text = numberText(d);
            }
            // Gaps are filled with empty cells so that the list index equals the column. A cell
            // with a repeated reference overwrites the earlier one.
            while (cells.size() < col)
                cells.append(QString());
            if (cells.size() == col)
                cells.append(text);
            else
                cells[col] = text;
        }
    }
    // An XML error anywhere in the sheet rejects the whole file, even if rows were read before it.
    if (x.hasError())
        return fail(error, damagedMessage());
    buildSheet(raw, sheet);
    return true;
}

// ---- .csv ----------------------------------------------------------------------------

bool readCsv(const QByteArray &data, Sheet *sheet, QString *error)
{
    QString text;
    // A UTF-8 byte-order mark is stripped. Without one, valid UTF-8 is decoded as UTF-8 and
    // anything else as GBK.
    if (data.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(data.mid(3));
    else if (Gbk::isValidUtf8(data))
        text = QString::fromUtf8(data);
    else
        text = Gbk::decode(data);
    // Decoded text containing NUL is treated as a binary file, not as CSV.
    if (text.contains(QChar(0)))
        return fail(error, damagedMessage());

    QVector<QPair<int, QStringList>> raw;
    QStringList cells;
    QString cell;
    bool quoted = false, cellStarted = false;
    // line counts physical lines, including newlines inside quotes; rowStart keeps the line where
    // the current record began, so rowNumbers point at the real line.
    int line = 1, rowStart = 1;
    auto endCell = [&] {
        cells.append(cell);
        cell.clear();
        cellStarted = false;
    };
    auto endRow = [&] {
        endCell();
        raw.append({rowStart, cells});
        cells.clear();
    };
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, "" stands for one quote character. So a,"b,""c""" gives the cells
                // a and b,"c".
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when the cell has nothing but whitespace so far; that
        // leading whitespace is dropped. Text after a closing quote is appended as plain text.
        if (c == QLatin1Char('"') && !cellStarted && cell.trimmed().isEmpty()) {
            cell.clear();
            quoted = true;
            cellStarted = true;
        } else if (c == QLatin1Char(',')) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one line break; a lone CR or LF also ends the record.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
            rowStart = line;
            if (raw.size() > kMaxRows)
                break;
        } else {
            cell += c;
            if (!c.isSpace())
                cellStarted = true;
        }
        // A record with more cells than kMaxColumns makes the whole file count as damaged.
        if (cells.size() > kMaxColumns)
            return fail(error, damagedMessage());
    }
    // Keeps a last record that has no final newline; a trailing newline does not add an empty row.
    if (!cell.isEmpty() || !cells.isEmpty())
        endRow();
    buildSheet(raw, sheet);
    return true;
}

// ---- .xls ----------------------------------------------------------------------------

namespace {

// Reads the .xls in this process.
bool readXlsHere(const QString &path, const QString &sheetName, Sheet *sheet, QString *error)
{
    const void *handle = nullptr;
    const QByteArray p = QFile::encodeName(path);
    // FreeXL may hand back a handle even when opening fails, so it is closed here before
    // returning.
    if (freexl_open(p.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return fail(error, damagedMessage());
    }
    // Closes the handle on every return path after a successful open.
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{handle};

    unsigned int info = 0;
    // Any password state other than plain gives the encrypted message.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN)
        return fail(error, encryptedMessage());
    bool base1904 = false;
    if (freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        base1904 = info == FREEXL_BIFF_DATEMODE_1904;
    (void)base1904; // FreeXL gives date cells as text already
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return fail(error, damagedMessage());
    int index = -1;
    // The first sheet whose trimmed name matches without case is used.
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, (unsigned short)i, &name) == FREEXL_OK && name
            && QString::fromUtf8(name).trimmed().compare(sheetName, Qt::CaseInsensitive) == 0) {
            index = int(i);
            break;
        }
    }
    if (index < 0)
        return fail(error, count ? missingSheetMessage(sheetName) : damagedMessage());
    if (freexl_select_active_worksheet(handle, (unsigned short)index) != FREEXL_OK)
        return fail(error, damagedMessage());
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return fail(error, damagedMessage());
    // Rows are capped at kMaxRows. The column count is an unsigned short, so it cannot pass 65535.
    rows = qMin<unsigned int>(rows, kMaxRows);

    QVector<QPair<int, QStringList>> raw;
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList cells;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            QString text;
            if (freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK) {
                switch (v.type) {
                case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                // Cells of other types (empty or unknown) and failed reads become empty text,
                // keeping every row at the same width.
                case FREEXL_CELL_TIME: text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString(); break;
                default: break;
                }
            }
            cells.append(text);
        }
        // Sheet rows are numbered from 1, like the row numbers the other readers report.
        raw.append({int(r) + 1, cells});
    }
    buildSheet(raw, sheet);
    return true;
}

bool writeAll(int fd, const QByteArray &data)
{
    // Loops over short writes and retries calls interrupted by a signal; an error or a zero-byte
    // write gives false.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// FreeXL reads a damaged file past its buffers, so the file is read in a child process:
// whatever the file does to the reader, the program gets the sheet or a message.
bool readXls(const QString &path, const QString &sheetName, Sheet *sheet, QString *error)
{
    int fds[2];
    // If a pipe or a child process cannot be made, the file is read in this process instead.
    if (::pipe(fds) != 0)
        return readXlsHere(path, sheetName, sheet, error);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return readXlsHere(path, sheetName, sheet, error);
    }
    if (child == 0) {
        ::close(fds[0]);
        Sheet s;
        QString e;
        const bool ok = readXlsHere(path, sheetName, &s, &e);
        QByteArray out;
        QDataStream ds(&out, QIODevice::WriteOnly);
        ds << ok << e << s.titles << s.rows << s.rowNumbers;
        ::_exit(writeAll(fds[1], out) ? 0 : 1);
    }
    ::close(fds[1]);
    // The pipe is drained before waiting, so a child with more output than the pipe can hold does
    // not block forever on its write.
    QByteArray in;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        in.append(buf, int(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Retries the wait while a signal interrupts it, so the child is always reaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal (for example while reading a damaged file) or one whose write
    // failed gives the damaged message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(error, damagedMessage());
    QDataStream ds(in);
    bool ok = false;
    QString e;
    Sheet s;
    ds >> ok >> e >> s.titles >> s.rows >> s.rowNumbers;
    // Truncated or malformed output from the child also counts as damaged.
    if (ds.status() != QDataStream::Ok)
        return fail(error, damagedMessage());
    // The child's own message, such as the encrypted or missing-sheet text, is passed on to the
    // caller.
    if (!ok)
        return fail(error, e);
    *sheet = s;
    return true;
}

bool read(const QString &path, const QString &sheetName, Sheet *sheet, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("无法打开文件 %1！").arg(QFileInfo(path).fileName()));
    // peek does not consume the bytes, so readAll below still returns the whole file.
    const QByteArray head = f.peek(8);
    const QString ext = QFileInfo(path).suffix().toLower();
    // A zip signature is read as .xlsx whatever the extension says.
    if (head.startsWith("PK\x03\x04")) {
        if (f.size() > kMaxPartBytes)
            return fail(error, damagedMessage());
        return readXlsx(f.readAll(), sheetName, sheet, error);
    }
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        // The file is closed here because readXls opens it again by path.
        f.close();
        // A compound file named .xlsx is an encrypted package, not an old-format workbook.
        if (ext == QLatin1String("xlsx"))
            return fail(error, encryptedMessage());
        return readXls(path, sheetName, sheet, error);
    }
    // Plain text is accepted only by extension, since CSV has no signature; any other file gives
    // the damaged message.
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt")) {
        if (f.size() > kMaxPartBytes)
            return fail(error, damagedMessage());
        return readCsv(f.readAll(), sheet, error);
    }
    return fail(error, damagedMessage());
}

} // namespace Workbook
