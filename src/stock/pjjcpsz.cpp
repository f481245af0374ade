/*
 * Builds the shared item editor with Kind::Other, object name fjjcpsz and title 项目设置.
 */
#include "stock/pjjcpsz.h"

Tfjjcpsz::Tfjjcpsz(TFdm *dm, bool adding, const QString &preferredCategory, QWidget *parent)
    : TItemEditor(dm, Kind::Other, adding, preferredCategory, parent)
{
    setObjectName(QStringLiteral("fjjcpsz"));
    setWindowTitle(QStringLiteral("项目设置"));
}
