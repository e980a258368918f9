// libFuzzer harness of the mapping-file parser: any bytes give a program or a MappingError,
// never a crash or a hang. Built by hand (it is not part of the CMake build), from the top folder
// after "scripts/build.sh sumaris_core":
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -Isrc $(pkg-config --cflags Qt6Core libxml-2.0) \
//     tests/xml/fuzz/mapping_fuzz.cpp src/xml/MappingFile.cpp build/src/libsumaris_core.a \
//     $(pkg-config --libs Qt6Core libxml-2.0) -o /tmp/mapping_fuzz
//   /tmp/mapping_fuzz -max_total_time=60 -max_len=4096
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
