#pragma once
// Backing up the database: a consistent copy of the live database into a new folder
// "BAK" + "yyyy_MM_dd HH_mm_ss" under the configured backup folder, then pruning the
// program's own "Autobak" folder to its 19 newest backups.
#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <functional>

class TFdm;

// 0: the backup folder could not be created (or the copy failed), 1: backup written,
// 3: the program's database folder was not found and nothing was done, 4: the database is
// on a PostgreSQL server and nothing was done (a SQLite file left in the program folder
// is not the shop's data any more).
int Backup(TFdm *dm);

// The configured backup folder without a trailing separator.
QString backupFolder(TFdm *dm);

// Copies the SQLite database at source into target with SQLite's online backup, so
// that the copy is consistent while other connections write (WAL included). The target
// is replaced only when the copy is complete. False with the reason in error on failure.
bool copyDatabase(const QString &source, const QString &target, QString *error = nullptr);

using CreationTime = std::function<QDateTime(const QFileInfo &)>;
// The folder's creation time (its modification time where the file system keeps none).
QDateTime folderCreationTime(const QFileInfo &info);
// When folder holds more than keep sub-folders whose names contain "BAK", deletes the
// oldest of them (by creation time) so that keep remain. Returns how many were deleted.
int pruneBackups(const QString &folder, int keep = 19, const CreationTime &createdAt = folderCreationTime);
