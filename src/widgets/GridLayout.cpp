/*
 * Keeps each grid's column order, widths and sort marker in one GRID.ini that all grids share,
 * with one section per grid named by GridLayoutSection. SaveGridLayout reads the whole file,
 * replaces only its own grid's section and writes everything back through QSaveFile, so the
 * sections of other grids survive. RestoreGridLayout reads the same file and applies the section
 * through the horizontal header. It matches columns by key rather than by position, then sorts the
 * rows once at the end.
 */
#include "widgets/GridLayout.h"
#include "core/IniFile.h"
#include "core/OwnerOnly.h"
#include "widgets/DBGrid.h"
#include "data/Pdm.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSaveFile>

namespace {

// An empty folder falls back to the data module's ProgramFolder when a data module exists;
// otherwise it stays empty, and QDir then resolves the name against the current directory.
QString iniPath(const QString &folder)
{
    QString dir = folder;
    if (dir.isEmpty() && TFdm::instance())
        dir = TFdm::instance()->ProgramFolder;
    return QDir(dir).filePath(QStringLiteral("GRID.ini"));
}

// Reads path into ini, which keeps no path: edits stay in memory until written out once.
void readIni(IniFile &ini, const QString &path)
{
    QFile f(path);
    // A missing or unreadable file leaves ini empty, so a first save starts a fresh file and a
    // restore finds no section.
    if (f.open(QIODevice::ReadOnly))
        ini.parse(f.readAll());
}

// Each column is one key "ColN" (N = screen position) = "key,width,sort"
// (sort: 0 none, 1 ascending, 2 descending).
QString columnKey(int position) { return QStringLiteral("Col%1").arg(position); }

} // namespace

// The walk starts at the grid's parent, not the grid, and takes the first class whose name begins
// with "TF". For example, grid "DBGridEh1" inside a TFYgjld form gives "TFYgjld$DBGridEh1", so
// same-named grids on different forms keep separate sections.
QString GridLayoutSection(const DBGrid *grid)
{
    QString owner;
    for (const QObject *o = grid->parent(); o; o = o->parent()) {
        const QString cls = QString::fromLatin1(o->metaObject()->className());
        if (cls.startsWith(QLatin1String("TF"))) {
            owner = cls;
            break;
        }
    }
    if (owner.isEmpty())
        owner = QString::fromLatin1(grid->window()->metaObject()->className());
    return owner + QLatin1Char('$') + grid->objectName();
}

bool SaveGridLayout(DBGrid *grid, const QString &folder)
{
    const QString path = iniPath(folder);
    const QString section = GridLayoutSection(grid);
    IniFile ini;
    readIni(ini, path);
    // Erasing first drops "ColN" keys left over from a time when the grid had more columns.
    ini.eraseSection(section);
    const QHeaderView *hh = grid->horizontalHeader();
    const QVector<DBGridColumn> cols = grid->columns();
    ini.writeInteger(section, QStringLiteral("Count"), int(cols.size()));
    // v is the visual position and logicalIndex maps it to the column in cols, so "Col0" always
    // describes the leftmost column on screen. Only the grid's sort column gets 1 or 2.
    for (int v = 0; v < hh->count() && v < cols.size(); ++v) {
        const int logical = hh->logicalIndex(v);
        int sort = 0;
        if (grid->sortColumn() == logical)
            sort = grid->sortOrder() == Qt::AscendingOrder ? 1 : 2;
        ini.writeString(section, columnKey(v),
                        QStringLiteral("%1,%2,%3").arg(cols.at(logical).key()).arg(hh->sectionSize(logical)).arg(sort));
    }
    // A new GRID.ini is readable by its owner only; an existing one keeps its mode.
    const bool created = OwnerOnly::createFile(path);
    QSaveFile out(path);
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(ini.serialize()) >= 0 && out.commit();
    // Only a file this call created is removed on failure, so an existing GRID.ini is never
    // deleted by a failed save.
    if (!ok && created)
        QFile::remove(path);
    return ok;
}

void RestoreGridLayout(DBGrid *grid, const QString &folder)
{
    IniFile ini;
    readIni(ini, iniPath(folder));
    const QString section = GridLayoutSection(grid);
    const int count = ini.readInteger(section, QStringLiteral("Count"), 0);
    // An absent or zero Count means nothing was saved for this grid, and the grid stays as it is.
    if (count <= 0)
        return;
    const QVector<DBGridColumn> cols = grid->columns();
    QHeaderView *hh = grid->horizontalHeader();
    QVector<bool> used(cols.size(), false);
    int position = 0;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (int v = 0; v < count; ++v) {
        const QString value = ini.readString(section, columnKey(v));
        // The value is split at its last two commas, so the key itself may contain commas:
        // "a,b,120,2" gives key "a,b", width 120, sort 2. Values without two commas are skipped.
        const int c1 = value.lastIndexOf(QLatin1Char(','));
        const int c0 = c1 > 0 ? value.lastIndexOf(QLatin1Char(','), c1 - 1) : -1;
        if (c0 < 0)
            continue;
        const QString key = value.left(c0);
        const int width = value.mid(c0 + 1, c1 - c0 - 1).toInt();
        const int sort = value.mid(c1 + 1).toInt();
        int logical = -1;
        // Matching ignores case, and each grid column is taken at most once, so repeated keys map
        // to successive free columns with that key.
        for (int i = 0; i < cols.size(); ++i)
            if (!used.at(i) && cols.at(i).key().compare(key, Qt::CaseInsensitive) == 0) {
                logical = i;
                break;
            }
        if (logical < 0)
            continue;   // a column the grid no longer has
        used[logical] = true;
        // Saved columns come first, in their saved order; the others keep theirs after them.
        hh->moveSection(hh->visualIndex(logical), position++);
        // A zero or unparsable width keeps the current width.
        if (width > 0)
            hh->resizeSection(logical, width);
        if (sort == 1 || sort == 2) {
            sortColumn = logical;
            sortOrder = sort == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    // When several entries carry a marker, the last one wins; without any marker the current
    // sorting is left alone.
    if (sortColumn >= 0)
        grid->sortRows(sortColumn, sortOrder);
}
