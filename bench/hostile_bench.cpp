// The slow cases of hostile inputs, each now linear or refused early: a 32,000-character value
// shortened into a narrow box, import result lines set and cleared 20,000 times, DZ-1 with
// 40,000 rows exported, a mapping line of 9,000 ranges and a mapping multiplying itself through
// includes (both refused), a five-line text loop and 20,000 barcodes up to the page engine's
// budget, a 4000 x 4000 picture drawn 20 times, a template of 20 full-page paths.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "import/ImportEngine.h"
#include "print/PageRecorder.h"
#include "print/ScriptPrinter.h"
#include "print/SvgTemplate.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/MappingFile.h"

namespace {

// Each iteration builds a fresh printer, so no page or parameter state carries over between runs.
// The script's P1 line draws parameter 1, which AddParam fills with 32,000 copies of one wide
// letter, in the narrow box that line describes.
void ShortenA32000CharacterValue(benchmark::State& state) {
    for (auto _ : state) {
        TScriptPrinter printer;
        printer.AddParam(1, QString(32000, u'W'));
        printer.ScriptText = QStringLiteral("PAGE 0,0\nP1=10,10,40X\n");
        printer.Run();
        // Reading the page count through DoNotOptimize keeps the run's result in use, so the
        // compiler cannot drop the work.
        benchmark::DoNotOptimize(printer.Engine().PageCount());
    }
}
BENCHMARK(ShortenA32000CharacterValue)->Unit(benchmark::kMillisecond);

// All 20,000 keys are first set to a value and then each is set again to an empty string. Reading
// the final text size makes the whole sequence count.
void ResultLinesSetAndCleared20000(benchmark::State& state) {
    for (auto _ : state) {
        ResultLines lines;
        for (int i = 0; i < 20000; ++i)
            lines.set(QString::number(i), QStringLiteral("x"));
        // The second loop walks the keys in the same order as the first, from "0" to "19999".
        for (int i = 0; i < 20000; ++i)
            lines.set(QString::number(i), QString());
        benchmark::DoNotOptimize(lines.text().size());
    }
}
BENCHMARK(ResultLinesSetAndCleared20000)->Unit(benchmark::kMillisecond);

// After three header lines come 40,000 field lines numbered 100*i+101, from 201 up to 4,000,101,
// each holding "1234567890" followed by i%10. For example, i=3 gives "401=12345678903". The text
// is built once, outside the timed loop.
void ExportDz1With40000Rows(benchmark::State& state) {
    QString text = QStringLiteral("1=12345678903\r\n8=NOWAK\r\n9=JAN\r\n");
    for (int i = 1; i <= 40000; ++i)
        text += QStringLiteral("%1=1234567890%2\r\n").arg(100 * i + 101).arg(i % 10);
    for (auto _ : state) {
        const XmlExportResult r = ExportDeclarationXml(QStringLiteral("TFRMPIT_DZ"), text, {});
        // A run that produces no XML is reported as an error rather than timed as a refusal.
        if (!r.produced) state.SkipWithError("not exported");
        benchmark::DoNotOptimize(r.xml.size());
    }
}
BENCHMARK(ExportDz1With40000Rows)->Unit(benchmark::kMillisecond);

// The same header opens both mapping texts below, so only the run and include lines differ between
// the two cases.
const char* kHead = "namespace urn:x/\nfile X_ 12 13\nheader 10 510 5 509\n";

// The run line lists the range 1-5001 9,000 times. Expanded, that would be 9,000 × 5,001 =
// 45,009,000 entries.
void MappingRunOf9000RangesRefused(benchmark::State& state) {
    QString text = QString::fromLatin1(kHead) + QStringLiteral("run T");
    for (int k = 0; k < 9000; ++k)
        text += QStringLiteral(" 1-5001");
    for (auto _ : state) {
        try {
            // The text is passed directly; the path only names the file, and this text has no
            // include lines to resolve against it.
            MappingProgram::parse(text, QStringLiteral("/nonexistent/m.map"));
            // This line is reached only if parse returns without throwing. Refusal is the expected
            // outcome and lands in the MappingError catch.
            state.SkipWithError("accepted");
        } catch (const MappingError&) {
        }
    }
}
BENCHMARK(MappingRunOf9000RangesRefused)->Unit(benchmark::kMillisecond);

void MappingIncludes7x10Refused(benchmark::State& state) {
    QTemporaryDir dir;
    // Files l1 to l6 each include the next file ten times, and l7 holds ten run lines. One include
    // of l1 therefore expands to 10^6 copies of l7, which is 10^7 run lines.
    for (int level = 1; level <= 7; ++level) {
        QByteArray text = "set P_1 T 1\n";
        for (int k = 0; k < 10; ++k)
            text += level < 7 ? "include l" + QByteArray::number(level + 1) + ".map\n" : "run T 1-99\n";
        // The files are written beside m.map, the path the parse call below is given.
        QFile f(dir.filePath(QStringLiteral("l%1.map").arg(level)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    for (auto _ : state) {
        try {
            MappingProgram::parse(QString::fromLatin1(kHead) + QStringLiteral("include l1.map\n"),
                                  dir.filePath(QStringLiteral("m.map")));
            state.SkipWithError("accepted");
        } catch (const MappingError&) {
        }
    }
}
BENCHMARK(MappingIncludes7x10Refused)->Unit(benchmark::kMillisecond);

// Ends at the step limit or the memory budget, whichever comes first.
void FiveLineTextLoopToItsLimit(benchmark::State& state) {
    // The REPEAT count of 100,000,000 over the three text lines between labels A and B is far past
    // any limit. A Run that returns true is reported as an error. The counter records how many
    // commands page 0 held when the run stopped; it is 0 if no page exists.
    for (auto _ : state) {
        TScriptPrinter printer;
        printer.ScriptText = QStringLiteral("PAGE 0,0\nLABEL A\nT=0,0|abc\nT=0,5|def\nT=0,10|ghi\nLABEL B\n"
                                            "REPEAT A,B,,0,0,100000000\n");
        if (printer.Run()) state.SkipWithError("no limit");
        state.counters["commands"] = double(printer.Engine().Pages().value(0).commands.size());
    }
}
BENCHMARK(FiveLineTextLoopToItsLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

// One barcode line is repeated 20,000 times. The ok counter is 1 if Run finished and 0 if it
// stopped early.
void Barcodes20000(benchmark::State& state) {
    for (auto _ : state) {
        TScriptPrinter printer;
        printer.ScriptText = QStringLiteral("PAGE 0,0\nLABEL A\nK=0,0,0,0|5901234123457\nLABEL B\n"
                                            "REPEAT A,B,,0,0,20000\n");
        state.counters["ok"] = printer.Run();
    }
}
BENCHMARK(Barcodes20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// At 4 bytes per pixel, the 4000 × 4000 RGB32 picture holds 64,000,000 bytes. It is saved once,
// then drawn into a 50 × 50 box twenty times in each run. ReadFolders points at the temporary
// folder that holds the file.
void Picture4000Drawn20Times(benchmark::State& state) {
    QTemporaryDir dir;
    QImage big(4000, 4000, QImage::Format_RGB32);
    big.fill(Qt::white);
    big.save(dir.filePath("big.png"));
    for (auto _ : state) {
        TScriptPrinter printer;
        printer.ReadFolders = {dir.path()};
        printer.ScriptText =
            QStringLiteral("PAGE 0,0\nLABEL A\nI=0,0,50,50|%1\nLABEL B\nREPEAT A,B,,0,0,20\n")
                .arg(dir.filePath("big.png"));
        state.counters["ok"] = printer.Run();
    }
}
BENCHMARK(Picture4000Drawn20Times)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each of the 20 paths spans the full 210 × 297 viewBox from corner to corner, which matches the
// page's millimetre size.
void Template20FullPagePaths(benchmark::State& state) {
    QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm' viewBox='0 0 210 297'>";
    for (int i = 0; i < 20; ++i)
        svg += "<path id='p" + QByteArray::number(i) + "' d='M 0 0 L 210 297 L 0 297 Z' fill='#ccc'/>";
    svg += "</svg>";
    for (auto _ : state) {
        // Parsing happens inside the loop, so each iteration times parsing and rendering together.
        // Render falls between engine Start and Finish.
        const auto tpl = SvgTemplate::Parse(svg, "paths.svg");
        PageRecorder engine;
        engine.Start();
        tpl->Render(engine, {}, SvgRenderOptions());
        engine.Finish();
        benchmark::DoNotOptimize(engine.PageCount());
    }
}
BENCHMARK(Template20FullPagePaths)->Unit(benchmark::kMillisecond);

} // namespace

// The offscreen platform is forced even if one is already set. The GUI application exists before
// any benchmark runs.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
