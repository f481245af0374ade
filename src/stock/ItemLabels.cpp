/*
 * Builds item labels from a mustache HTML template and shows them in print preview. preview reads
 * the template file and passes its text to render. render runs the list query and turns each
 * result row into one entry under "items". Each field becomes a value keyed by its lower-case
 * name, and fixed aliases such as "code" and "price" are added to every entry. render also adds
 * "count", "date" and "operator" at the top level. If the template fails to parse, the error
 * message is returned in place of the HTML, so the preview shows that text.
 */
#include "stock/ItemLabels.h"

#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QFile>
#include <QTextDocument>
#include <kainjow/mustache.hpp>

namespace ItemLabels {

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

// A null or invalid value becomes an empty string, so a label shows nothing rather than a
// placeholder. Amounts get two decimals, so 12.5 becomes "12.50".
QString fieldText(const QVariant &v, bool amount)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (amount)
        return QString::number(v.toDouble(), 'f', 2);
    return Field(QString(), v).asString();
}

} // namespace

QString templatePath(TFdm *dm) { return dm->ProgramFolder + QStringLiteral("Report/商品标签.html"); }

QString render(TFdm *dm, const QString &templateText, const QString &listSql)
{
    using namespace kainjow::mustache;
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // fields and rows come back in step: fields.at(i) names column i of each row.
    dm->execute(listSql, {}, &fields, &rows);
    // Only these three fields are treated as amounts. Keys are lower-cased before this check, so
    // "XMXSJ" also matches.
    static const QStringList amounts = {QStringLiteral("xmxsj"), QStringLiteral("xmjhj"), QStringLiteral("xmcbj")};
    list items;
    for (const auto &r : rows) {
        object item;
        for (int i = 0; i < fields.size(); ++i) {
            const QString key = fields.at(i).toLower();
            // A joined result may repeat a name; the first one (the item's own) counts.
            if (item.count(utf8(key)))
                continue;
            item[utf8(key)] = utf8(fieldText(r.at(i), amounts.contains(key)));
        }
        // Copies an existing value under a fixed name. A field missing from the query gives an
        // empty string, so a template using {{price}} still renders.
        auto alias = [&](const char *name, const char *field) {
            const auto it = item.find(field);
            item[name] = it != item.end() ? it->second : data(std::string());
        };
        alias("code", "xmbm");
        alias("name", "xmmc");
        alias("unit", "xmdw");
        alias("price", "xmxsj");
        alias("barcode", "xmbar");
        alias("model", "xmgg");
        alias("maker", "xmcj");
        items.push_back(item);
    }
    object root;
    root["items"] = items;
    // rows.size() counts the rows the query returned, so it matches the number of entries in
    // "items".
    root["count"] = std::to_string(rows.size());
    root["date"] = utf8(Clock::now().toString(QStringLiteral("yyyy-MM-dd")));
    root["operator"] = utf8(dm->Session.operatorCode);
    mustache tmpl(utf8(templateText));
    const std::string out = tmpl.render(root);
    // is_valid reports a template parse error. The error text is returned as the document, so the
    // preview shows it instead of labels.
    if (!tmpl.is_valid())
        return QString::fromStdString(tmpl.error_message());
    return QString::fromStdString(out);
}

void preview(TFdm *dm, const QString &listSql)
{
    QFile file(templatePath(dm));
    // A missing file and a file that will not open both give the same message.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        dm->Inform(QStringLiteral("系统未检测到 商品标签 文件！"));
        return;
    }
    const QString templateText = QString::fromUtf8(file.readAll());
    QTextDocument document;
    document.setHtml(render(dm, templateText, listSql));
    Ui::instance().printPreview(&document, QStringLiteral("商品标签"));
}

} // namespace ItemLabels
