#pragma once
// A Windows-style INI file: "[Section]" lines followed by "key=value" lines.
// Sections and keys compare without case, as Windows does. The file may be in
// GBK (as Windows programs write it) or UTF-8; writes keep the encoding it had.
// Every write goes to disk at once, replacing the file atomically.
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
public:
    enum class Encoding { Utf8, Gbk };

    explicit IniFile(const QString &path = QString());
    // Reads path (missing file: empty). Returns false only when an existing file can't be read.
    bool load(const QString &path);
    // Parses text already in memory (no file behind it until save()).
    void parse(const QByteArray &bytes);

    QString path() const { return m_path; }
    Encoding encoding() const { return m_encoding; }
    void setEncoding(Encoding e) { m_encoding = e; }

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Writes one value (and saves the file when it has a path). False when saving failed.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    QByteArray serialize() const;
    bool save() const;

private:
    struct Line {
        QString text;     // original text for comments and blanks
        QString key;      // empty for a non key line
        QString value;
    };
    struct Section {
        QString name;     // empty for lines before the first section
        std::vector<Line> lines;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    bool persist();

    QString m_path;
    Encoding m_encoding = Encoding::Utf8;
    bool m_bom = false;
    QString m_eol = QStringLiteral("\r\n");
    std::vector<Section> m_sections;
};
