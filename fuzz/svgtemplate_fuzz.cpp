// libFuzzer harness over the report-template loader and its drawing: any file must load or be
// refused with SvgTemplateError, and a loaded one must draw without crashing. Built and run by
// fuzz/run.sh.
#include <QGuiApplication>
#include <cstdint>
#include <memory>

#include "print/PageRecorder.h"
#include "print/SvgTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "svgtemplate_fuzz";
    static char* argv[] = {name, nullptr};
    static auto app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.svg=false");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto tpl = SvgTemplate::Parse(bytes, QStringLiteral("fuzz.svg"));
        PageRecorder engine;
        engine.Start();
        const QMap<QString, QVariant> vars = {{QStringLiteral("1"), QStringLiteral("1234567890")},
                                              {QStringLiteral("12"), 1234.5},
                                              {QStringLiteral("wer"), QStringLiteral("Sumaris 2022 4.14")}};
        tpl->Render(engine, vars, SvgRenderOptions());
        engine.Finish();
    } catch (const SvgTemplateError&) {
    }
    return 0;
}
