// libFuzzer harness of the mapping-file parser: any bytes give a program or a MappingError,
// never a crash or a hang. Built and run by fuzz/run.sh.
// Includes are read from the folder of the fuzzed file's name, which holds no files.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "xml/MappingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const MappingProgram p = MappingProgram::parse(text, QStringLiteral("/nonexistent/fuzz.map"));
        (void)p;
    } catch (const MappingError&) {
    }
    return 0;
}
