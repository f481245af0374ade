/*
 * Builds the shared item editor with Kind::Lens, object name fxfxmxx and title 项目设置.
 */
#include "stock/pxfxmxx.h"

Tfxfxmxx::Tfxfxmxx(TFdm *dm, bool adding, const QString &preferredCategory, QWidget *parent)
    : TItemEditor(dm, Kind::Lens, adding, preferredCategory, parent)
{
    setObjectName(QStringLiteral("fxfxmxx"));
    setWindowTitle(QStringLiteral("项目设置"));
}
