// libFuzzer harness over the print-script loader, interpreter and evaluator: any script text
// must end (limits), never crash. Built and run by fuzz/run.sh.
#include <QGuiApplication>
#include <cstdint>
#include <memory>

#include "print/ScriptPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "script_fuzz";
    static char* argv[] = {name, nullptr};
    static auto app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first line doubles as an expression and a condition.
    TScriptPrinter printer;
    printer.AddParam(1, QStringLiteral("12.5"));
    printer.AddParam(2, QStringLiteral("ABC"));
    printer.ScriptText = text;
    printer.Run();
    const QString first = text.section(u'\n', 0, 0);
    printer.Evaluate(first);
    printer.TestCondition(first);
    printer.EvaluateNumber(first);
    return 0;
}
