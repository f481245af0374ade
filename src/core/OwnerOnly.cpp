/*
 * Creates folders and files with owner-only modes. makePath walks up from the cleaned absolute
 * path, collects each missing ancestor and creates them outermost first. createFile opens with
 * NewOnly, so only a fresh file is made.
 */
#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace OwnerOnly {

bool makePath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    // The missing folders, outermost first.
    QStringList missing;
    QString p = path;
    // For /a/b/c where only /a exists, missing becomes /a/b followed by /a/b/c.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        missing.prepend(p);
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    for (const QString &m : missing)
        if (!QDir().mkdir(m, FolderMode) && !QFileInfo(m).isDir())
            return false;
    return QFileInfo(path).isDir();
}

bool createFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly, FileMode);
}

} // namespace OwnerOnly
