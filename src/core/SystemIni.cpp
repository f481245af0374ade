/*
 * Builds the default backup folder path inside the user's home folder.
 */
#include "core/SystemIni.h"

#include <QDir>

QString SystemIni::defaultBackupFolder()
{
    return QDir::homePath() + QStringLiteral("/眼镜店数据备份");
}
