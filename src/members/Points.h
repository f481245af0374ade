#pragma once
// The points ledger jfmx and its writers: every movement changes Emp_jbzl.Empjf relatively
// and writes its ledger row in the same transaction. Credits reach only members whose
// EmpKJF is set; the ledger row is written either way.
#include <QDateTime>
#include <QString>

class TFdm;

namespace Points {

// "HYJFINS": the referral divisor (0 or less: no referral bonus) and whether the bonus
// climbs the referral chain.
struct ReferralRule {
    int divisor = 0;
    bool multiLevel = false;
};
// The rule of the sale parameters loaded at login ("referralPoints", "referralEnabled" in
// dm->Session.saleParams), else read from xtcs.
ReferralRule referralRule(TFdm *dm);

// The referral award of bill billNo whose buyer earned `points`: the buyer's referrer gets
// points / divisor (whole points, halves away from zero) and a ledger row "介绍"; with the
// multi-level rule the referrer's referrer gets that bonus / divisor, and so on, until a
// member without referrer, one level after a bonus of 0, or a member already credited in
// this chain (the buyer counts as visited). Runs inside the caller's transaction and
// throws DbError.
void awardReferral(TFdm *dm, const QString &buyerId, const QString &billNo, double points, const ReferralRule &rule);
void awardReferral(TFdm *dm, const QString &buyerId, const QString &billNo, double points);

// A typed adjustment: a plain decimal number ("-12", "3.5") other than 0; anything else
// (empty, "0", "5 or 1=1", "1e3") is refused.
bool parseAdjustment(const QString &text, double *points);

// The member the card box names: an exact self-number or card match first, else the first
// member (in registration order) whose self-number, name, mobile, landline or card contains
// the text. found is false when none does.
struct MemberHit {
    bool found = false;
    QString id, code, name;
    double points = 0;
};
MemberHit findMember(TFdm *dm, const QString &text);

// Posts a manual adjustment of `points` (either sign) for a member, in one transaction: the
// relative balance update with the last-visit date, and the ledger row "冲减积分" under a
// number of its own (prefix + server date "yymmdd" + four digits, drawn inside the
// transaction). Returns that number; throws DbError and leaves nothing on failure.
QString postAdjustment(TFdm *dm, const QString &memberId, double points, const QString &remark);

// A number in its shortest decimal form ("95", "9.5").
QString shortNumber(double value);

} // namespace Points
