#pragma once
// A Windows-style INI file: "[Section]" lines followed by "key=value" lines.
// Sections and keys compare without case, as Windows does. The file may be in
// GBK (as Windows programs write it) or UTF-8; writes keep the encoding it had.
// Every write goes to disk at once, replacing the file atomically; inside a batch
// (IniBatch) the changes are collected and the file is written once at its end. A file
// that exists but could not be read is never written over. Lines the program did not
// change keep their bytes.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSaveFile;

class IniFile {
public:
    enum class Encoding { Utf8, Gbk };

    explicit IniFile(const QString &path = QString());
    ~IniFile();
    // Reads path (missing file: empty). Returns false only when an existing file can't be
    // read; such a file is then never written over (every write returns false).
    bool load(const QString &path);
    bool unreadable() const { return m_unreadable; }

    // Batches: writes inside beginBatch/commitBatch change the values in memory only;
    // commitBatch writes the file once (false when that failed). abandonBatch puts the
    // values back as the file has them. Batches nest; the outermost one writes.
    void beginBatch();
    // Writes the batch's file beside the real one without replacing it yet (false when
    // that failed); the following commitBatch then only puts it in place. Lets a caller
    // write the file before committing a database transaction and replace it after.
    bool prepareBatch();
    bool commitBatch();
    void abandonBatch();
    bool inBatch() const { return m_batchDepth > 0; }

    // Tests: makes the next save fail as a full disk would (the file is left as it was).
    static void failNextSave();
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
        QString header;   // the "[name]" line as read (empty: written as "[name]")
        std::vector<Line> lines;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    bool persist();

    QString m_path;
    Encoding m_encoding = Encoding::Utf8;
    bool m_bom = false;
    bool m_unreadable = false;
    bool m_finalEol = true;
    int m_batchDepth = 0;
    std::shared_ptr<QSaveFile> m_prepared;   // shared: IniFile stays copyable
    bool m_batchDirty = false;
    QString m_eol = QStringLiteral("\r\n");
    std::vector<Section> m_sections;
};

// Collects the writes of its lifetime into one write of the file: commit() writes it,
// going out of scope without commit() puts the values back as the file has them.
class IniBatch {
public:
    explicit IniBatch(IniFile &file) : m_file(file) { m_file.beginBatch(); }
    ~IniBatch()
    {
        if (!m_done)
            m_file.abandonBatch();
    }
    bool prepare() { return m_file.prepareBatch(); }
    bool commit()
    {
        m_done = true;
        return m_file.commitBatch();
    }
    IniBatch(const IniBatch &) = delete;
    IniBatch &operator=(const IniBatch &) = delete;

private:
    IniFile &m_file;
    bool m_done = false;
};
