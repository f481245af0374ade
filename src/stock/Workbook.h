#pragma once
// One reader for the workbooks that the imports take: .xls (FreeXL), .xlsx (zip + XML)
// and .csv (UTF-8 with or without BOM, else GBK as Chinese Excel saves it). A sheet
// comes back as text cells: the first non-blank row gives the titles, blank rows are
// left out, numbers read as written ("2501050003", "12.5"), a date cell is its date
// "yyyy-MM-dd" (with " HH:mm:ss" when it has a time of day).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Workbook {

struct Sheet {
    QStringList titles;            // trimmed
    QVector<QStringList> rows;     // each as long as titles (or longer), cells trimmed
    QVector<int> rowNumbers;       // the sheet row (1-based) of each row
    // The column of a title; -1 when missing.
    int column(const QString &title) const { return titles.indexOf(title); }
    QString cell(int row, int column) const
    {
        const QStringList &r = rows.at(row);
        return column >= 0 && column < r.size() ? r.at(column) : QString();
    }
};

// Reads the sheet named sheetName of the file (kind by its extension: .xls, .xlsx, .csv;
// a CSV file is one sheet, whatever the name). False with a message for the operator in
// *error when the file cannot be read, is encrypted or lacks the sheet.
bool read(const QString &path, const QString &sheetName, Sheet *sheet, QString *error);

// The same from bytes already in memory.
bool readXlsx(const QByteArray &data, const QString &sheetName, Sheet *sheet, QString *error);
bool readCsv(const QByteArray &data, Sheet *sheet, QString *error);
bool readXls(const QString &path, const QString &sheetName, Sheet *sheet, QString *error);

// Messages.
QString damagedMessage();
QString encryptedMessage();
QString missingSheetMessage(const QString &sheetName);

} // namespace Workbook
