#pragma once
// Item labels: the template "商品标签.html" in the program's Report folder (mustache HTML)
// bound to the items of a list, shown in the print preview.
#include <QString>

class TFdm;

namespace ItemLabels {

// The template's path under the program folder.
QString templatePath(TFdm *dm);

// The labels' HTML for the rows of listSql (a Jet statement). Throws DbError.
// Template values: "items" (one entry per row: every field by its name in lower case,
// amounts as "0.00"; "price" the sale price, "code", "name", "unit", "barcode", "model",
// "maker"), "count", "date" (today) and "operator".
QString render(TFdm *dm, const QString &templateText, const QString &listSql);

// Loads the template, binds it to the rows of listSql and shows the preview; a missing
// template is reported instead. Throws DbError.
void preview(TFdm *dm, const QString &listSql);

} // namespace ItemLabels
