/*
 * Keeps an INI file in memory as sections of lines that remember their own text, so that a save
 * changes only the lines a write touched. load reads the bytes and passes them to parse, which
 * records the encoding, byte order mark and line-break style that serialize reproduces. Every
 * write edits the lines and then calls persist, which either saves at once or, inside a batch,
 * only marks the batch dirty. Batches nest through a depth counter. The outermost commitBatch
 * writes through a prepared QSaveFile or through save, and the outermost abandonBatch reloads from
 * disk.
 */
#include "core/IniFile.h"
#include "core/OwnerOnly.h"
#include "util/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

IniFile::IniFile(const QString &path)
{
    // With an empty path there are no sections and no file, so save reports success without
    // writing.
    if (!path.isEmpty())
        load(path);
}

namespace {
// A single flag shared by every IniFile; the first save or prepareBatch that gets past its path
// and unreadable checks consumes it.
bool g_failNextSave = false;
}

void IniFile::failNextSave() { g_failNextSave = true; }

IniFile::~IniFile() = default;

bool IniFile::load(const QString &path)
{
    m_path = path;
    m_sections.clear();
    m_unreadable = false;
    QFile f(path);
    // A missing file is not an error: the object stays empty and the first save creates the file.
    if (!f.exists())
        return true;
    // A directory at the path also counts as unreadable, which makes every later save and batch
    // write return false.
    if (!f.open(QIODevice::ReadOnly) || QFileInfo(path).isDir()) {
        m_unreadable = true;
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return false;
    }
    parse(bytes);
    return true;
}

void IniFile::beginBatch()
{
    // Only the outermost begin clears the dirty flag; nested begins only deepen the count.
    if (m_batchDepth++ == 0)
        m_batchDirty = false;
}

bool IniFile::prepareBatch()
{
    // An earlier prepared file is dropped first; destroying an uncommitted QSaveFile discards its
    // temporary file.
    m_prepared.reset();
    // With nothing to prepare the call succeeds, and commitBatch then acts as if prepare had not
    // been called.
    if (m_batchDepth == 0 || !m_batchDirty || m_path.isEmpty())
        return true;
    if (m_unreadable)
        return false;
    if (g_failNextSave) {
        g_failNextSave = false;
        return false;
    }
    // Tested before the save file is opened, so only a file that did not exist yet gets the
    // owner-only mode.
    const bool isNew = !QFileInfo::exists(m_path);
    auto f = std::make_shared<QSaveFile>(m_path);
    if (!f->open(QIODevice::WriteOnly))
        return false;
    // A new file is readable by its owner only; an existing one keeps its mode.
    if (isNew)
        f->setPermissions(OwnerOnly::FileMode);
    const QByteArray bytes = serialize();
    // A short write or a failed flush discards the temporary file, and the real file stays as it
    // was.
    if (f->write(bytes) != bytes.size() || !f->flush()) {
        f->cancelWriting();
        return false;
    }
    m_prepared = std::move(f);
    return true;
}

bool IniFile::commitBatch()
{
    // Only the outermost commit writes; a commit without a matching begin does nothing and reports
    // success.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return true;
    if (!m_batchDirty)
        return true;
    m_batchDirty = false;
    if (m_prepared) {
        const bool ok = m_prepared->commit();
        m_prepared.reset();
        return ok;
    }
    return save();
}

void IniFile::abandonBatch()
{
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    if (m_prepared) {
        m_prepared->cancelWriting();
        m_prepared.reset();
    }
    m_batchDirty = false;
    // Reloading drops every change made since the outermost begin, including those from nested
    // batches that committed. With no path, the changes stay in memory.
    if (!m_path.isEmpty())
        load(m_path);
}

void IniFile::parse(const QByteArray &raw)
{
    m_sections.clear();
    QByteArray bytes = raw;
    // A UTF-8 byte order mark is stripped before decoding and remembered, so that serialize can
    // put it back.
    m_bom = bytes.startsWith("\xEF\xBB\xBF");
    if (m_bom)
        bytes.remove(0, 3);
    QString text;
    if (Gbk::isValidUtf8(bytes)) {
        m_encoding = Encoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        m_encoding = Encoding::Gbk;
        text = Gbk::decode(bytes);
    }
    m_finalEol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    // Any CRLF makes the whole file CRLF, and so does a file with no line break at all; only
    // bare-LF text gets LF. A mixed file is written back all CRLF.
    m_eol = text.contains(QStringLiteral("\r\n")) || !text.contains(QLatin1Char('\n'))
                ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.remove(QLatin1Char('\r'));
    m_sections.push_back(Section{});
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines.at(i);
        // Text ending in a break splits into an extra empty piece: "a=1", LF, "b=2", LF gives a=1,
        // b=2 and an empty piece that is dropped.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;   // the final line break
        const QString t = raw.trimmed();
        // Both ends must be brackets after trimming. The name is trimmed again, so "[ Main ]"
        // names Main, and the raw line is kept as the header to write back.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            m_sections.push_back(Section{t.mid(1, t.size() - 2).trimmed(), raw, {}});
            continue;
        }
        Line line;
        line.text = raw;
        const int eq = raw.indexOf(QLatin1Char('='));
        // eq > 0 needs text before '=', so "=x" and lines starting with ';' stay plain lines
        // without a key.
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            line.key = raw.left(eq).trimmed();
            // The value keeps its spaces: "Port = 5432" gives value " 5432", which readInteger
            // trims but readString returns unchanged.
            line.value = raw.mid(eq + 1);
        }
        m_sections.back().lines.push_back(line);
    }
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // Only named sections match, and the first match wins, so lines before the first header and
    // later copies of a repeated section are never found by name.
    for (auto &s : m_sections)
        if (!s.name.isEmpty() && s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
                return l.value;
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    QString v = readString(section, key).trimmed();
    int n = v.toInt(&ok);
    // Base 10 is tried first. "0x1F" fails there and is read as 1F in base 16, giving 31. Missing,
    // empty or non-numeric text returns def.
    if (!ok && v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    return ok ? n : def;
}

// Any non-zero integer, such as 2 or 0x10, reads as true; non-numeric text gives def.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // TIniFile.ReadBool: an integer, non-zero is true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const auto &s : m_sections)
        if (!s.name.isEmpty())
            out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                out << l.key;
    return out;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString v = value;
    // Line breaks become spaces, so a single write can never add lines that the next parse would
    // split.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section *s = findSection(section);
    if (!s) {
        // A file that never existed has no sections. The unnamed one is added first so that it
        // stays at the front.
        if (m_sections.empty())
            m_sections.push_back(Section{});
        m_sections.push_back(Section{section, QString(), {}});
        s = &m_sections.back();
    }
    for (Line &l : s->lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = v;
            // The line is rebuilt from the stored key, so the key keeps its case but loses any
            // spacing around '='.
            l.text = l.key + QLatin1Char('=') + v;
            return persist();
        }
    }
    // Insert after the last key line, so blank lines between sections stay put.
    auto pos = s->lines.end();
    // Steps back over trailing blank lines only, since a comment has text and stops the walk:
    // lines [a=1, blank, blank] give position 1.
    while (pos != s->lines.begin() && (pos - 1)->key.isEmpty() && (pos - 1)->text.trimmed().isEmpty())
        --pos;
    s->lines.insert(pos, Line{key + QLatin1Char('=') + v, key, v});
    return persist();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString &section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (!it->name.isEmpty() && it->name.compare(section, Qt::CaseInsensitive) == 0) {
            // Only the first matching section goes; a later copy with the same name is what
            // findSection finds next.
            m_sections.erase(it);
            return persist();
        }
    return true;
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section))
        for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
            if (!it->key.isEmpty() && it->key.compare(key, Qt::CaseInsensitive) == 0) {
                s->lines.erase(it);
                return persist();
            }
    return true;
}

QByteArray IniFile::serialize() const
{
    QString text;
    for (const auto &s : m_sections) {
        if (!s.name.isEmpty())
            text += (s.header.isEmpty() ? QLatin1Char('[') + s.name + QLatin1Char(']') : s.header) + m_eol;
        for (const Line &l : s.lines)
            text += l.text + m_eol;
    }
    // A file that ended without a line break keeps ending so.
    if (!m_finalEol && text.endsWith(m_eol))
        text.chop(m_eol.size());
    // setEncoding may have changed the encoding; with Gbk the byte order mark is also left out.
    QByteArray out = m_encoding == Encoding::Gbk ? Gbk::encode(text) : text.toUtf8();
    if (m_bom && m_encoding == Encoding::Utf8)
        out.prepend("\xEF\xBB\xBF");
    return out;
}

bool IniFile::save() const
{
    if (m_path.isEmpty())
        return true;
    if (m_unreadable)
        return false;
    if (g_failNextSave) {
        g_failNextSave = false;
        return false;
    }
    // A new file is readable by its owner only; an existing one keeps its mode.
    const bool created = OwnerOnly::createFile(m_path);
    QSaveFile f(m_path);
    const QByteArray bytes = serialize();
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok && f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        ok = false;
    }
    ok = ok && f.commit();
    // If this call created the empty file but the save failed, that file is removed again.
    if (!ok && created)
        QFile::remove(m_path);
    return ok;
}

bool IniFile::persist()
{
    if (m_batchDepth > 0) {
        m_batchDirty = true;
        // Inside a batch the change waits for commitBatch, but an unreadable file fails at once.
        return !m_unreadable;
    }
    return save();
}
