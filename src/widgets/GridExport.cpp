#include "widgets/GridExport.h"
#include "core/Ui.h"
#include "widgets/DBGrid.h"
#include "data/Pdm.h"

#include <QSaveFile>
#include <QTextDocument>

namespace {

// A cell or title as one field of a tab-separated line.
QString plainField(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The rows as shown, visible columns in screen order, under a line of titles.
QByteArray gridText(const DBGrid *grid)
{
    const QVector<int> cols = grid->visualColumns();
    const QVector<DBGridColumn> defs = grid->columns();
    QString text;
    QStringList line;
    for (int c : cols)
        line << plainField(QString(defs.at(c).title).replace(QLatin1Char('|'), QLatin1Char(' ')));
    text += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (int r = 0; r < grid->rowCount(); ++r) {
        line.clear();
        for (int c : cols)
            line << plainField(grid->cellText(r, c));
        text += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    // UTF-8 with a byte order mark, so spreadsheets read the Chinese text right.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

void ExportGrid(DBGrid *grid, int kind)
{
    WaitCursor wait;
    Query *q = grid ? grid->query() : nullptr;
    if (!q || !q->Active() || q->IsEmpty())
        return;

    QString filter, extension;
    switch (kind) {
    case 0: filter = QStringLiteral("*.xls"); extension = QStringLiteral(".xls"); break;
    case 1: filter = QStringLiteral("*.txt"); extension = QStringLiteral(".txt"); break;
    case 2: filter = QStringLiteral("*.htm"); extension = QStringLiteral(".htm"); break;
    case 3: filter = QStringLiteral("*.rtf"); extension = QStringLiteral(".rtf"); break;
    default: filter = QStringLiteral("*.*"); break;
    }
    const QString chosen = Ui::instance().saveFileName(grid->window(), QString(), QString(), filter);
    if (chosen.trimmed().isEmpty())
        return;
    QString path = chosen.trimmed();
    // A name already ending with the extension is not given it twice.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    bool ok = false;
    try {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = gridText(grid);
            ok = file.write(bytes) == bytes.size() && file.commit();
        }
    } catch (...) {
        ok = false;
    }
    Ui::instance().inform(ok ? QStringLiteral("导出成功！") : QStringLiteral("导出失败！"));
}

void PrintGrid(DBGrid *grid, const QString &title)
{
    Query *q = grid ? grid->query() : nullptr;
    if (!q || !q->Active())
        return;
    const QVector<int> cols = grid->visualColumns();
    const QVector<DBGridColumn> defs = grid->columns();
    QString html = QStringLiteral("<h3 align=\"center\">%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>")
                       .arg(title.toHtmlEscaped());
    for (int c : cols)
        html += QStringLiteral("<th>%1</th>").arg(QString(defs.at(c).title).replace(QLatin1Char('|'), QLatin1Char(' ')).toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (int r = 0; r < grid->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : cols)
            html += QStringLiteral("<td>%1</td>").arg(grid->cellText(r, c).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    if (grid->hasFooter()) {
        html += QStringLiteral("<tr>");
        for (int c : cols)
            html += QStringLiteral("<td>%1</td>").arg(grid->footerText(c).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    QTextDocument doc;
    doc.setHtml(html);
    Ui::instance().printPreview(&doc, title);
}
