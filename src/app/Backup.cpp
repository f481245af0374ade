/*
 * Takes a consistent copy of the live SQLite database into a dated folder and trims old copies.
 * Backup checks the server kind, resolves the configured folder through backupFolder, creates a
 * "BAK" plus timestamp subfolder and hands the file copy to copyDatabase. copyDatabase streams the
 * database with SQLite's online backup into a ".part" file beside the target, then renames it into
 * place. After a successful copy, pruneBackups, with folderCreationTime as its default clock,
 * deletes the oldest "BAK" folders of the program's Autobak folder. Every failure ends as a 0
 * result.
 */
#include "app/Backup.h"
#include "core/Clock.h"
#include "core/OwnerOnly.h"
#include "data/Pdm.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <sqlite3.h>

QString backupFolder(TFdm *dm)
{
    // Trimming comes first so that a path typed with a trailing blank still ends in the separator
    // checked below; only one separator is chopped, so "D:/bak//" becomes "D:/bak/".
    QString folder = dm->Config->Dbpath1().trimmed();
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool copyDatabase(const QString &source, const QString &target, QString *error)
{
    // Every failure returns through here; error may be null, and then the reason is dropped and
    // only false reaches the caller.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The copy is written to target.part and renamed at the end, so an existing file at target is
    // replaced only by a finished copy; a .part left from an earlier run is removed first.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    // The copy is readable by its owner only (SQLite would create it with the umask's
    // mode); a backup written over an existing one keeps that file's mode.
    OwnerOnly::createFile(partial);
    if (QFile::exists(target))
        QFile::setPermissions(partial, QFile::permissions(target));

    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    // A separate read-only connection sees the last committed state, WAL included.
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A null handle means SQLite could not allocate one, so there is no error text to read; a
        // non-null handle must still be closed although the open failed.
        const QString why = QString::fromUtf8(src ? sqlite3_errmsg(src) : "out of memory");
        sqlite3_close(src);
        return fail(why);
    }
    // The read connection waits up to 15 000 ms for a writer's lock before a call reports busy.
    sqlite3_busy_timeout(src, 15000);
    if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(dst ? sqlite3_errmsg(dst) : "out of memory");
        sqlite3_close(dst);
        sqlite3_close(src);
        return fail(why);
    }
    QString why;
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
        why = QString::fromUtf8(sqlite3_errmsg(dst));
    } else {
        int rc;
        do {
            // A step of -1 copies all remaining pages in one call; BUSY or LOCKED means the source
            // was held, so the loop sleeps 50 ms and tries again, and DONE or any other code ends
            // it.
            rc = sqlite3_backup_step(b, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        // finish is always called to release b; the copy counts only when finish succeeded and the
        // last step returned DONE.
        if (sqlite3_backup_finish(b) != SQLITE_OK || rc != SQLITE_DONE)
            why = QString::fromUtf8(sqlite3_errmsg(dst));
    }
    // The copy is a plain single file: no WAL beside it.
    if (why.isEmpty())
        sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // Both connections are closed before the rename, so the file is complete on disk when it moves
    // into place.
    sqlite3_close(dst);
    sqlite3_close(src);
    // QFile::rename does not overwrite an existing file, so an old backup at target is removed
    // first.
    if (why.isEmpty() && QFile::exists(target) && !QFile::remove(target))
        why = QStringLiteral("cannot replace %1").arg(target);
    if (why.isEmpty() && !QFile::rename(partial, target))
        why = QStringLiteral("cannot write %1").arg(target);
    // On an error from here on the .part file is deleted; when the rename itself failed, target
    // has already been removed.
    if (!why.isEmpty()) {
        QFile::remove(partial);
        return fail(why);
    }
    return true;
}

QDateTime folderCreationTime(const QFileInfo &info)
{
    // birthTime is invalid on file systems that record no creation time.
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

int pruneBackups(const QString &folder, int keep, const CreationTime &createdAt)
{
    struct Entry {
        QDateTime created;
        QString path;
    };
    QVector<Entry> entries;
    // Name order is the starting order, so folders with equal creation times keep it through the
    // stable sort below.
    const QFileInfoList dirs = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : dirs)
        if (fi.fileName().contains(QLatin1String("BAK")))
            entries.append({createdAt(fi), fi.absoluteFilePath()});
    // keep is how many folders remain: with the default 19 and 25 matching folders, the six oldest
    // are removed.
    if (entries.size() <= keep)
        return 0;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.created < b.created; });
    int deleted = 0;
    // Only folders removed completely are counted; one that removeRecursively leaves in part is
    // not.
    for (int i = 0; i < entries.size() - keep; ++i)
        if (QDir(entries[i].path).removeRecursively())
            ++deleted;
    return deleted;
}

int Backup(TFdm *dm)
{
    // No folder is created and nothing is pruned when the data lives on PostgreSQL.
    if (dm->isPostgres())
        return 4;
    const QString folder = backupFolder(dm);
    // An empty configured folder, or one that cannot be created, gives 0.
    if (folder.isEmpty() || !OwnerOnly::makePath(folder))
        return 0;
    // The name carries the time to the second, so two backups in the same second share one folder.
    const QString name = QStringLiteral("BAK") + Clock::now().toString(QStringLiteral("yyyy_MM_dd HH_mm_ss"));
    const QDir database(dm->ProgramFolder + QStringLiteral("database"));
    // 3 when the program's database folder is missing or holds no entry at all, hidden ones
    // included.
    if (!database.exists() || database.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        return 3;
    const QString target = folder + QLatin1Char('/') + name;
    // existed decides the cleanup below: a failed copy removes the folder only when this call
    // created it, so a backup of the same second is kept.
    const bool existed = QDir(target).exists();
    if (!OwnerOnly::makePath(target))
        return 0;
    // The copy is taken while the connection stays open.
    if (!copyDatabase(dm->databasePath(), target + QStringLiteral("/LNSDB.dat"))) {
        if (!existed)
            QDir(target).removeRecursively();
        return 0;
    }
    // Pruning uses the default keep of 19 on Autobak under the program folder, not on folder, and
    // its count is not used.
    pruneBackups(dm->ProgramFolder + QStringLiteral("Autobak"));
    return 1;
}
