/*
 * Renders report templates with the kainjow mustache library. The template text is turned into
 * UTF-8 and parsed, and a parse fault is mapped to a Chinese message and a line. Otherwise
 * variables become top-level values and each dataset a list of row objects. The template is then
 * rendered against them and checked again, since rendering can also report a fault.
 */
#include "print/ReportTemplate.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

#include <kainjow/mustache.hpp>

namespace {
using namespace kainjow::mustache;

// toStdString yields UTF-8, so the offsets in the library's messages are byte offsets into this
// text.
std::string utf8(const QString &s) { return s.toStdString(); }

// A value for the template: an empty text counts as false, so a section over it is skipped.
data value(const QString &s)
{
    // data(false) makes a section over the name skip and an inverted section show.
    if (s.isEmpty())
        return data(false);
    return data(utf8(s));
}

// The renderer's own fault texts, told in Chinese; the offset becomes a line.
QString faultText(const QString &message)
{
    // "Unclosed section "items" at 40" gives 段“items”没有结束标记; the offset is left to faultLine.
    static const QRegularExpression section(QStringLiteral("^(Unclosed|Unopened) section \"(.*)\" at \\d+$"));
    const QRegularExpressionMatch m = section.match(message);
    if (m.hasMatch())
        return m.captured(1) == QLatin1String("Unclosed")
                   ? QStringLiteral("段“%1”没有结束标记").arg(m.captured(2))
                   : QStringLiteral("段“%1”没有开始标记").arg(m.captured(2));
    if (message.startsWith(QLatin1String("Unclosed tag")))
        return QStringLiteral("标记没有闭合");
    if (message.startsWith(QLatin1String("Invalid set delimiter")))
        return QStringLiteral("分隔符设置有误");
    return QStringLiteral("模板格式有误");
}

int faultLine(const std::string &text, const QString &message)
{
    static const QRegularExpression at(QStringLiteral(" at (\\d+)$"));
    const QRegularExpressionMatch m = at.match(message);
    if (!m.hasMatch())
        return 1;
    const size_t offset = std::min<size_t>(m.captured(1).toULongLong(), text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}
} // namespace

RenderResult renderReportTemplate(const QString &templateText, const ReportData &data)
{
    RenderResult result;
    const std::string text = utf8(templateText);
    mustache tmpl(text);
    if (!tmpl.is_valid()) {
        const QString message = QString::fromStdString(tmpl.error_message());
        result.ok = false;
        result.line = faultLine(text, message);
        result.error = faultText(message);
        return result;
    }
    object context;
    for (auto it = data.variables.cbegin(); it != data.variables.cend(); ++it)
        context[utf8(it.key())] = value(it.value());
    // Datasets are set after the variables, so a dataset with a variable's name replaces that
    // variable.
    for (auto it = data.datasets.cbegin(); it != data.datasets.cend(); ++it) {
        list rows;
        for (const auto &row : it.value()) {
            object o;
            for (auto c = row.cbegin(); c != row.cend(); ++c)
                o[utf8(c.key())] = value(c.value());
            rows.push_back(o);
        }
        context[utf8(it.key())] = rows;
    }
    const std::string out = tmpl.render(context);
    // Rendering can fail on its own, so the same fault mapping runs before the output is used.
    if (!tmpl.is_valid()) {
        const QString message = QString::fromStdString(tmpl.error_message());
        result.ok = false;
        result.line = faultLine(text, message);
        result.error = faultText(message);
        return result;
    }
    result.html = QString::fromStdString(out);
    return result;
}

QString reportFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Report"));
}

QString reportTemplatePath(const QString &programFolder, const QString &baseName)
{
    // Base name Receipt gives Receipt.html inside the Report folder of the program folder.
    return QDir(reportFolder(programFolder)).filePath(baseName + QStringLiteral(".html"));
}
