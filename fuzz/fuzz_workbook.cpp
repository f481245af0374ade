// libFuzzer target: the workbook reader on arbitrary bytes, as .xlsx and as .csv. Whatever
// it reads, the sheet holds rows no shorter than its titles. (.xls bytes go to FreeXL,
// whose own parser is left out here: FUZZ_XLS=1 in the environment feeds it too.)
#include "stock/Workbook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
void checkSheet(const Workbook::Sheet &s)
{
    if (s.rows.size() != s.rowNumbers.size())
        __builtin_trap();
    for (const QStringList &r : s.rows)
        if (r.size() < s.titles.size())
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString error;
    Workbook::Sheet sheet;
    if (Workbook::readXlsx(bytes, QStringLiteral("Sheet1"), &sheet, &error))
        checkSheet(sheet);
    if (Workbook::readCsv(bytes, &sheet, &error))
        checkSheet(sheet);
    if (qEnvironmentVariableIntValue("FUZZ_XLS") != 1)
        return 0;
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_workbook_%1.xls").arg(getpid());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes);
        f.close();
        if (Workbook::readXls(path, QStringLiteral("Sheet1"), &sheet, &error))
            checkSheet(sheet);
    }
    return 0;
}
