/*
 * Draws the numbers of a new member and wraps its insert so collisions are retried. It also builds
 * the custom-field captions and hands card passwords to the Password helpers. Ids and cards both
 * come from the serial helpers over Emp_jbzl, with the trimmed shop code as the fixed head. For an
 * id the head is shop code plus "0000" and the day's yymmdd is the first value; for a card the
 * head is shop code plus yymmdd and "0000" is the first value.
 */
#include "members/MemberOps.h"

#include "admin/Password.h"
#include "core/SystemIni.h"
#include "data/Numbering.h"
#include "data/Pdm.h"

namespace MemberOps {

namespace {

QString yymmdd(const QDate &day) { return day.toString(QStringLiteral("yyMMdd")); }

// Trimmed so that padding in the session's shop code never ends up inside an id or card number.
QString shopPrefix(TFdm *dm) { return dm->Session.shopCode.trimmed(); }

} // namespace

QString newMemberId(TFdm *dm, const QDate &day)
{
    return NextSerial(dm, QStringLiteral("Empid"), QStringLiteral("Emp_jbzl"), yymmdd(day),
                      shopPrefix(dm) + QStringLiteral("0000"));
}

QString newCardNumber(TFdm *dm, const QDate &day)
{
    return NextSerial(dm, QStringLiteral("EmpCard"), QStringLiteral("Emp_jbzl"), QStringLiteral("0000"),
                      shopPrefix(dm) + yymmdd(day));
}

NewNumbers insertNewMember(TFdm *dm, const QDate &day, const QString &typedCard,
                           const std::function<void(const QString &, const QString &)> &insert)
{
    const QString typed = typedCard.trimmed();
    NewNumbers out;
    // Each number goes past the one that collided: the card inside each attempt of the id
    // (a collision on the id exhausts the card's attempts and hands over to the id's).
    out.id = InsertWithNextSerial(dm, QStringLiteral("Empid"), QStringLiteral("Emp_jbzl"), yymmdd(day),
                                  shopPrefix(dm) + QStringLiteral("0000"), [&](const QString &id) {
                                      // A typed card skips the inner draw: every id attempt
                                      // inserts the same typed card, and out.card records it as
                                      // typed.
                                      if (!typed.isEmpty()) {
                                          out.card = typed;
                                          insert(id, typed);
                                          return;
                                      }
                                      // The card is drawn inside each id attempt, so a retried id
                                      // also gets a freshly drawn card, and insert always receives
                                      // the id of the current attempt.
                                      out.card = InsertWithNextSerial(
                                          dm, QStringLiteral("EmpCard"), QStringLiteral("Emp_jbzl"),
                                          QStringLiteral("0000"), shopPrefix(dm) + yymmdd(day),
                                          [&](const QString &card) { insert(id, card); });
                                  });
    return out;
}

QString defaultCustomFieldLabel(int n)
{
    static const char *const numbers[] = {"一", "二", "三", "四", "五", "六"};
    // Outside 1..6 the label is empty; n = 3 gives "自定义三：".
    if (n < 1 || n > 6)
        return QString();
    return QStringLiteral("自定义") + QString::fromUtf8(numbers[n - 1]) + QStringLiteral("：");
}

QString customFieldLabel(const SystemIni &ini, int n)
{
    const QString caption = ini.ZDY(n).trimmed();
    // A caption of only spaces counts as empty and falls back to the default; a caption "会员等级 "
    // becomes "会员等级：".
    return caption.isEmpty() ? defaultCustomFieldLabel(n) : caption + QStringLiteral("：");
}

QString cardPasswordValue(const QString &typed) { return Password::hash(typed); }

bool cardPasswordMatches(const QString &stored, const QString &typed) { return Password::matches(stored, typed); }

} // namespace MemberOps
