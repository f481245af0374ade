#pragma once
// Report templates: mustache HTML filled with named variables and datasets (lists of
// rows), laid out by QTextDocument. Values are plain text and are HTML-escaped unless the
// template asks for markup with triple braces. An empty value counts as false: a section
// over it is skipped, an inverted one shown.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct ReportData {
    QHash<QString, QString> variables;
    // A dataset is a list of rows, each a column → text map; an empty list renders its
    // section not at all (an inverted section then shows).
    QHash<QString, QList<QHash<QString, QString>>> datasets;
};

struct RenderResult {
    bool ok = true;
    QString html;
    int line = 0;        // line of the fault in the template (1-based) when !ok
    QString error;       // the fault in Chinese
};

// Renders template text. A template that does not parse gives ok = false with its line.
RenderResult renderReportTemplate(const QString &templateText, const ReportData &data);

// The folder of report templates of the program, and the file of a template base name.
QString reportFolder(const QString &programFolder);
QString reportTemplatePath(const QString &programFolder, const QString &baseName);
