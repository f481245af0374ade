#pragma once
// Item editor "项目设置" of frames, sunglasses and care products: the mnemonic is typed
// by hand, and the "更多型号" box keeps further models separated by "|".
#include "stock/ItemEditor.h"

class Tfjjcpsz : public TItemEditor {
    Q_OBJECT
public:
    Tfjjcpsz(TFdm *dm, bool adding, const QString &preferredCategory = QString(), QWidget *parent = nullptr);
};
