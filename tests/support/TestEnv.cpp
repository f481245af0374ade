#include "TestEnv.h"
#include "core/Clock.h"

#include <QAbstractButton>

TestEnv::TestEnv(const QDateTime &now)
{
    Clock::setFixed(now);
    Ui::install(&ui);
    dm = std::make_unique<TFdm>(dir.path() + QStringLiteral("/prog"));
    if (!dm->Connected())
        QTest::qFail(qPrintable(QStringLiteral("database did not open: ") + dm->openError()), __FILE__, __LINE__);
}

TestEnv::~TestEnv()
{
    dm.reset();
    Ui::install(nullptr);
    Clock::release();
}

int TestEnv::exec(const QString &jetSql, const QHash<QString, QVariant> &params)
{
    return dm->execute(jetSql, params);
}

QVariant TestEnv::scalar(const QString &jetSql, const QHash<QString, QVariant> &params)
{
    QStringList fields;
    QVector<QVector<QVariant>> rs;
    dm->execute(jetSql, params, &fields, &rs);
    if (rs.isEmpty() || rs.first().isEmpty())
        return {};
    return rs.first().first();
}

int TestEnv::count(const QString &tableAndWhere)
{
    return scalar(QStringLiteral("select count(*) from ") + tableAndWhere).toInt();
}

QList<QStringList> TestEnv::rows(const QString &jetSql)
{
    QStringList fields;
    QVector<QVector<QVariant>> rs;
    dm->execute(jetSql, {}, &fields, &rs);
    QList<QStringList> out;
    for (const auto &r : rs) {
        QStringList line;
        for (const QVariant &v : r)
            line << (v.isNull() ? QStringLiteral("<null>") : Field(QString(), v).asString());
        out << line;
    }
    return out;
}

void clickButton(QObject *root, const QString &name)
{
    auto *b = root ? root->findChild<QAbstractButton *>(name) : nullptr;
    if (!b) {
        QTest::qFail(qPrintable(QStringLiteral("no button named %1").arg(name)), __FILE__, __LINE__);
        return;
    }
    if (!b->isEnabled()) {
        QTest::qFail(qPrintable(QStringLiteral("button %1 is disabled").arg(name)), __FILE__, __LINE__);
        return;
    }
    b->click();
}
