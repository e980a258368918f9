// Print scripts with a data file (as `script run --data` runs them): the input is a script,
// optionally followed by a line "----" and the data file's text. Tables are read, switched and
// stepped through by NEXTRECORD/PREVRECORD while procedures run; any input must end within the
// limits, never crash.
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "print/ScriptPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init(true);
    if (size > 65536) return 0;
    static QTemporaryDir dir;
    const auto [script, table] = fuzz::split(fuzz::bytes(data, size));
    const QString dataFile = dir.filePath(QStringLiteral("data.txt"));
    {
        QFile f(dataFile);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(table);
    }
    TScriptPrinter printer;
    printer.DataFile = dataFile;
    printer.AddParam(1, QStringLiteral("12.5"));
    printer.ScriptText = FromWin1250(script);
    printer.Run();
    return 0;
}
