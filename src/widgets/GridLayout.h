#pragma once
// A grid's column layout (order, widths, sort marker) kept in GRID.ini in the program
// folder, one section per grid: the owner form's class name, "$" and the grid's name
// (TFYgjld$DBGridEh1).
#include <QString>

class DBGrid;

// The section name of a grid: the nearest enclosing form class ("TF…", else the
// window's class) + "$" + the grid's objectName.
QString GridLayoutSection(const DBGrid *grid);

// Replaces the grid's section in folder/GRID.ini (folder: the program folder when empty).
// False when the file could not be written.
bool SaveGridLayout(DBGrid *grid, const QString &folder = QString());
// Applies the saved column order, widths and sort marker; a missing section or unknown
// columns change nothing.
void RestoreGridLayout(DBGrid *grid, const QString &folder = QString());
