#pragma once
// Files that hold the shop's data or settings are readable by the program's user only:
// a file this program creates gets mode 0600, a folder it creates 0700. A file or folder
// that already exists keeps the mode it has (the shop may have widened it on purpose).
#include <QFileDevice>
#include <QString>

namespace OwnerOnly {

inline constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions FolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates folder and its missing parents; each folder created here gets 0700. True when
// the folder exists afterwards.
bool makePath(const QString &folder);

// Creates path as an empty 0600 file when it does not exist (its folder must exist).
// Returns true when this call created it; false when it existed already or could not be
// created. Writers that replace a file through a temporary one (QSaveFile) call it first,
// so that the replacement takes the owner-only mode instead of the umask's.
bool createFile(const QString &path);

} // namespace OwnerOnly
