#pragma once
// Item editor of lenses, reading glasses and contact lenses: the mnemonic follows the
// name, the reference cost follows the purchase price as it is typed.
#include "stock/ItemEditor.h"

class Tfxfxmxx : public TItemEditor {
    Q_OBJECT
public:
    Tfxfxmxx(TFdm *dm, bool adding, const QString &preferredCategory = QString(), QWidget *parent = nullptr);
};
