#pragma once
// Export of a grid's rows to a file the operator names, and printing them.
#include <QString>

class DBGrid;

// Saves a grid's rows through the save dialog: 0 .xls, 1 .txt, 2 .htm, 3 .rtf (always
// tab-separated text, which a spreadsheet opens).
void ExportGrid(DBGrid *grid, int kind);
// Prints a grid's rows as shown (visible columns, footer) under a title, through the preview.
void PrintGrid(DBGrid *grid, const QString &title);
