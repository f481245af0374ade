// libFuzzer target: the System.ini reader and writer on arbitrary bytes.
#include "core/IniFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.parse(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section))
            (void)ini.readString(section, key);
    ini.writeString(QStringLiteral("ver"), QStringLiteral("ver1"), QStringLiteral("V5.3"));
    // What was written reads back, and a reparse of the output keeps the value.
    IniFile again;
    again.parse(ini.serialize());
    if (again.readString(QStringLiteral("ver"), QStringLiteral("ver1")) != QStringLiteral("V5.3"))
        __builtin_trap();
    return 0;
}
