#pragma once
// Export of a grid's rows to a file the operator names, and printing them.
#include <QString>
#include <memory>

class DBGrid;
class QTextDocument;

// Saves a grid's rows (visible columns in screen order, under their titles) through the
// save dialog, by kind: 0 an Excel workbook ".xlsx" (a name typed with ".xls" becomes
// ".xlsx"; text cells such as "000" codes and phone numbers stay text, numbers stay
// numbers), 1 tab-separated text ".txt" (UTF-8), 2 an HTML table ".htm", 3 an RTF table
// ".rtf". Shows "导出成功！" or "导出失败！".
void ExportGrid(DBGrid *grid, int kind);

// Writes the grid's rows to path in the format of kind (no dialog, no message); false on failure.
bool WriteGridFile(DBGrid *grid, int kind, const QString &path);

// Prints a grid's rows as shown (visible columns, footer) under a title, through the
// preview: columns as wide as their content, short values (codes, phone numbers, dates)
// never broken over lines, landscape pages when the table is wider than a portrait page.
void PrintGrid(DBGrid *grid, const QString &title);

// The document PrintGrid prints; landscape tells whether it needs landscape pages.
std::unique_ptr<QTextDocument> GridPrintDocument(DBGrid *grid, const QString &title, bool *landscape = nullptr);
// The printable width of an A4 page with the margins QTextDocument::print leaves (2 cm a
// side), in the document's pixels.
double PrintablePageWidth(bool landscape);
