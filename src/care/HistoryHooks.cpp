// Plugs the optometry and fitting history and the pick-up list into the member list and
// the sale screen.
#include "care/HistoryOps.h"
#include "care/PYgjld.h"
#include "care/pkhpdjl.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DbGuard.h"
#include "widgets/Hooks.h"

namespace {

// The history and pick-up windows work on these; whatever another form left in them goes.
void closeListQueries(TFdm *dm)
{
    for (Query *q : {dm->ADOQcxfx1, dm->ADOQcxfx2, dm->ADOQcxfx3, dm->ADOQcxfx4})
        q->Close();
}

const bool registered = [] {
    MemberHooks &hooks = memberHooks();
    hooks.openHistory = [](TFdm *dm, QWidget *parent, const QString &memberNo, int mode) {
        QHash<QString, QVariant> chosen;
        if (memberNo.trimmed().isEmpty()) {
            Ui::instance().inform(mode == 1 ? QStringLiteral("请确认客户信息后再进行此操作！")
                                            : QStringLiteral("没有可操作的客户信息！"));
            return chosen;
        }
        QString name;
        if (!guarded(dm, [&] { name = HistoryOps::memberName(dm, memberNo); }))
            return chosen;
        closeListQueries(dm);
        TFYgjld form(dm, memberNo, name, mode, parent);
        Ui::instance().execModal(&form);
        if (mode == 1)
            chosen = form.chosenTemplate();
        return chosen;
    };
    hooks.openPickupRecords = [](TFdm *dm, QWidget *parent) {
        closeListQueries(dm);
        TFkhpdjl form(dm, parent);
        Ui::instance().execModal(&form);
    };
    return true;
}();

} // namespace
