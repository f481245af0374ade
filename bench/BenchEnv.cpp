/*
 * Keeps one process-wide list of folders. The first folder registered installs a single atexit
 * handler, which then removes every listed folder recursively. newBenchEnv makes the application
 * before its environment and registers that environment's folder.
 */
#include "BenchEnv.h"
#include "TestEnv.h"

#include <QApplication>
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

void ensureBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

void removeAtExit(const QString &folder)
{
    if (folders().isEmpty())
        std::atexit(removeFolders);
    folders() << folder;
}

TestEnv *newBenchEnv()
{
    ensureBenchApplication();
    auto *env = new TestEnv;
    removeAtExit(env->dir.path());
    return env;
}
