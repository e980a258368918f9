// Speed of printing: PIT-37 with a PIT/O and PIT-36 with a PIT/B to PDF through their report
// templates, reading a template, turning a preview page, a script of 10,000 commands with a
// REPEAT over a 1,000-row data table, and 100 stored declarations, each with its attachments,
// into one PDF each (goal: under 10 s for the hundred).
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "forms/FormDocument.h"
#include "print/PagePainter.h"
#include "print/PrintJob.h"
#include "print/PrintList.h"
#include "print/ScriptPrinter.h"
#include "print/SvgTemplate.h"
#include "store/Dane.h"
#include "store/DatabaseCreation.h"
#include "store/GlobalKonfig.h"
#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

// These are the PIT-37 values printed below and also stored 50 times in the declaration benchmark.
const QString kPit37 =
    "1=1234567890\r\n12=KOWALSKI\r\n13=JAN\r\n6=1\r\n52=85000.00\r\n53=3000.00\r\n54=82000.00\r\n"
    "56=9876\r\n65=1000.50\r\n";
// The same short text also fills the PIT/ZG, PIT/O and PIT/D attachments stored below.
const QString kPitO = "1=1234567890\r\n12=KOWALSKI\r\n13=JAN\r\n";

// One printer runs both templates in turn. After each run, the engine's document is written to a
// PDF named after the form type, so each iteration writes two files.
void PrintPit37WithPitOToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        TScriptPrinter printer;
        QString error;
        for (const auto& [type, text] :
             {std::pair{QString("TFRMPIT_37"), kPit37}, std::pair{QString("TFRMPIT_O"), kPitO}}) {
            // Only the first entry of each form's print list is used.
            const QList<PrintTemplateEntry> list = BuildPrintList(type);
            RunTemplate(list.first(), type, text, PrintOptions(), printer, &error);
            WritePdf(printer.Engine().Document(), dir.filePath(type + ".pdf"));
        }
    }
}
BENCHMARK(PrintPit37WithPitOToPdf)->Unit(benchmark::kMillisecond);

// PIT-36 (nine pages) with a PIT/B through their report templates.
const QString kPit36 = "1=44051401359\r\n5=2022\r\n6=1\r\n12=KOWALSKI\r\n13=JAN\r\n282=120000.00\r\n"
                       "283=45000.00\r\n284=75000.00\r\n286=9000\r\n339=120000.00\r\n340=45000.00\r\n"
                       "341=75000.00\r\n475=8000.00\r\n494=67000\r\n";
// These are the PIT/B values, used for printing and for every stored PIT-36's PIT/B attachment.
const QString kPitB = "1=44051401359\r\n3=KOWALSKI\r\n4=JAN\r\n5=120000.00\r\n6=45000.00\r\n7=75000.00\r\n"
                      "1000=1\r\n111=5260250995\r\n112=SPÓŁKA\r\n113=50\r\n114=80000.00\r\n";

void PrintPit36WithPitBToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        TScriptPrinter printer;
        QString error;
        for (const auto& [type, text] :
             {std::pair{QString("TFRMPIT_36"), kPit36}, std::pair{QString("TFRMPIT_B"), kPitB}}) {
            const QList<PrintTemplateEntry> list = BuildPrintList(type);
            RunTemplate(list.first(), type, text, PrintOptions(), printer, &error);
            WritePdf(printer.Engine().Document(), dir.filePath(type + ".pdf"));
        }
    }
}
BENCHMARK(PrintPit36WithPitBToPdf)->Unit(benchmark::kMillisecond);

// Reading the PIT-37 report template anew (printing reuses it while the file is unchanged).
void ParsePit37Template(benchmark::State& state) {
    // The template file is read once, outside the loop, so only parsing is timed.
    QFile f(BuildPrintList("TFRMPIT_37").first().path);
    f.open(QIODevice::ReadOnly);
    const QByteArray data = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(SvgTemplate::Parse(data, "PIT-37.svg")->PageCount());
}
BENCHMARK(ParsePit37Template)->Unit(benchmark::kMillisecond);

// The template is run once before timing. Each iteration renders page i modulo the page count at
// one of five scales; for example, 0.52 gives 96 × 0.52 = 49.92.
void PreviewPageAtZoom(benchmark::State& state) {
    TScriptPrinter printer;
    QString error;
    RunTemplate(BuildPrintList("TFRMPIT_37").first(), "TFRMPIT_37", kPit37, PrintOptions(), printer, &error);
    const double scales[] = {0.52, 0.64, 0.78, 0.94, 1.00};
    int i = 0;
    for (auto _ : state) {
        const QImage page =
            RenderPage(printer.Engine().Document(), i % printer.Engine().PageCount(), 96 * scales[i % 5]);
        benchmark::DoNotOptimize(page.constBits());
        ++i;
    }
}
BENCHMARK(PreviewPageAtZoom)->Unit(benchmark::kMillisecond);

// The data table has 1,000 rows of three fields separated by "</>". For example, r=2 gives "Row
// 2</>3</>2".
void Script10000Commands(benchmark::State& state) {
    QTemporaryDir dir;
    QString data = "TABLE ROWS,3,100\r\n";
    for (int r = 0; r < 1000; ++r)
        data += QStringLiteral("Row %1</>%2</>%3\r\n").arg(r).arg(r * 1.5).arg(r % 7);
    data += "ENDTABLE\r\n";
    WriteTextFile1250(dir.filePath("data.txt"), data);
    QString script =
        "MEASURE=MM\r\nPROCEDURE CELL\r\nR=0,0,40,5|1\r\nP100=1,1,38X\r\nT=45,1,R|FORMAT [101],# "
        "###.##\r\nENDPROC\r\n"
        "PAGE 0,0\r\nLABEL A\r\nNEXTRECORD ROWS\r\nIF {EVAL [102]<3} CALL CELL,10,0\r\nLABEL B\r\n"
        "REPEAT A,B,,0,0.25,1000\r\n";
    // The count starts at 12, the number of lines in the script header above.
    int lines = 12;
    // Each page adds one PAGE line and up to 50 text lines, or 51 lines in all. 195 full pages
    // reach 9,957 lines. Page 196 takes one PAGE line and 42 text lines to reach exactly 10,000.
    for (int p = 0; lines < 10000; ++p) {
        script += QStringLiteral("PAGE 0,0\r\n");
        ++lines;
        // Text lines form a grid: x runs 10, 40, …, 130 by k%5 and y runs 10 to 190 in steps of 20
        // by k/5. For example, k=49 sits at 130,190.
        for (int k = 0; k < 50 && lines < 10000; ++k, ++lines)
            script += QStringLiteral("T=%1,%2|STR 'x'+[%3]\r\n")
                          .arg(10 + (k % 5) * 30)
                          .arg(10 + (k / 5) * 20)
                          .arg(k);
    }
    WriteTextFile1250(dir.filePath("s.scr"), script);
    for (auto _ : state) {
        TScriptPrinter printer;
        // The script and data are read from files on each run, so reading them is part of the
        // timing.
        printer.ScriptFile = dir.filePath("s.scr");
        printer.DataFile = dir.filePath("data.txt");
        printer.Run();
        benchmark::DoNotOptimize(printer.Engine().PageCount());
    }
}
BENCHMARK(Script10000Commands)->Unit(benchmark::kMillisecond);

// 100 stored declarations: 50 PIT-36 with four attachments (PIT/B, PIT/D, PIT/O, PIT/ZG) and
// 50 PIT-37 with two (PIT/O, PIT/D), each printed with its attachments into a PDF of its own.
void Print100StoredDeclarationsWithAttachments(benchmark::State& state) {
    // The database lives in the temporary folder. If it cannot be created, the benchmark reports
    // an error and returns before any timing.
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.fb");
    if (!RunCreationScripts(DatabaseTarget{QString(), db, "SYSDBA", "plumtrees"}).ok) {
        state.SkipWithError("cannot create the database");
        return;
    }
    TGlobalKonfig konfig;
    konfig.BazaDanych = db;
    konfig.Uzytkownik = "SYSDBA";
    konfig.Haslo = "plumtrees";
    TDane dane(konfig);
    dane.OpenDatabase();
    QList<int> ids;
    // Each saved document is created from its type, filled from the text and saved with the given
    // attachment flag.
    const auto save = [&](const QString& type, const QString& text, bool attachment) {
        auto doc = FormDocument::create(type);
        doc->ApplyDocumentText(text);
        dane.SaveDocument(true, *doc, attachment);
    };
    // Even k gives a PIT-36 with PIT/B, PIT/ZG, PIT/O and PIT/D. Odd k gives a PIT-37 with PIT/O
    // and PIT/D. That is 50 × 5 + 50 × 3 = 400 documents.
    for (int k = 0; k < 100; ++k) {
        const bool pit36 = k % 2 == 0;
        save(pit36 ? "TFRMPIT_36" : "TFRMPIT_37", pit36 ? kPit36 : kPit37, false);
        // The id is read right after the main form's save and before its attachments, so ids holds
        // one entry per declaration, 100 in all.
        ids.append(dane.Forms().current()->FOR_ID);
        if (pit36) {
            save("TFRMPIT_B", kPitB, true);
            save("TFRMPIT_ZG", kPitO, true);
        }
        save("TFRMPIT_O", kPitO, true);
        save("TFRMPIT_D", kPitO, true);
    }
    // All 400 saves are committed together before printing starts.
    dane.CommitAndRefresh(true);
    int pages = 0;
    for (auto _ : state) {
        // The page count is reset each pass, so the counter shows the total for one pass over the
        // hundred declarations.
        pages = 0;
        for (int id : ids) {
            TScriptPrinter printer;
            // Each declaration gets its own printer and is written to a PDF named by its id.
            RunDocuments(StoredPrintItems(dane, id), nullptr, PrintOptions(), printer);
            WritePdf(printer.Engine().Document(), dir.filePath(QStringLiteral("%1.pdf").arg(id)));
            pages += printer.Engine().PageCount();
        }
    }
    state.counters["pages"] = pages;
    dane.CloseDatabase();
}
BENCHMARK(Print100StoredDeclarationsWithAttachments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The offscreen platform is forced before the GUI application is created.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
