#include "BenchEnv.h"
#include "TestEnv.h"

#include <QDir>
#include <QStringList>
#include <cstdlib>

namespace {
QStringList &folders()
{
    static QStringList list;
    return list;
}

void removeFolders()
{
    for (const QString &f : folders())
        QDir(f).removeRecursively();
}
} // namespace

TestEnv *newBenchEnv()
{
    auto *env = new TestEnv;
    if (folders().isEmpty())
        std::atexit(removeFolders);
    folders() << env->dir.path();
    return env;
}
