// Responsiveness of the form editor on the offscreen platform: opening an editor filled until
// its first page is painted, and a field exit (typed value, rule pass, changed fields shown,
// repaint), for PIT-37 and for PIT-36 (ten pages, 604 controls).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "forms/ui/FormEditor.h"
#include "forms/ui/PageControl.h"
#include "util/Folders.h"

namespace {

// A filled form and the revenue/costs row whose exit is measured: costs above any typed
// one-digit revenue, so the income-or-loss box shows costs minus revenue after the exit.
struct EditorCase {
    const char* type;
    const char* filled;
    int page;
    int revenue, costs, loss;
};

const EditorCase kPit37{"TFRMPIT_37",
                        "1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n12=KOWALSKA\r\n13=ANNA\r\n"
                        "52=98765.43\r\n53=3000\r\n56=9000\r\n62=12000\r\n63=2400\r\n66=1500\r\n"
                        "122=4000\r\n124=1000\r\n3000=1\r\n",
                        1,
                        52,
                        53,
                        55};
const EditorCase kPit36{
    "TFRMPIT_36",
    "1=44051401359\r\n2=50032112343\r\n5=2022\r\n606=1\r\n10=1\r\n12=KOWALSKI\r\n13=JAN\r\n14=14.05.1944\r\n"
    "24=KOWALSKA\r\n25=ANNA\r\n26=21.03.1950\r\n609=1471\r\n282=300000\r\n283=150000\r\n286=20000\r\n"
    "476=14000\r\n352=60000\r\n353=3000\r\n356=3500\r\n482=8226\r\n502=1112.04\r\n525=1\r\n533=1\r\n",
    3,
    282,
    283,
    285};

void Settle() {
    // Twice: showing posts layout and expose events that post the paint.
    QApplication::processEvents();
    QApplication::processEvents();
}

void Open(benchmark::State& state, const EditorCase& c) {
    for (auto _ : state) {
        auto w = FormEditorWindow::Create(QString::fromLatin1(c.type));
        w->Document().ApplyDocumentText(QString::fromLatin1(c.filled));
        w->show();
        Settle();
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void TypeDigit(QWidget* w, int digit) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, QString::number(digit));
    QApplication::sendEvent(w, &press);
}

void FieldExit(benchmark::State& state, const EditorCase& c) {
    auto w = FormEditorWindow::Create(QString::fromLatin1(c.type));
    w->Document().ApplyDocumentText(QString::fromLatin1(c.filled));
    w->show();
    // Focus events, and so field exits, need the active window.
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    for (int i = 0; i < 200 && !w->isActiveWindow(); ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    Settle();
    w->Pages()->setCurrentIndex(c.page);
    QWidget* revenue = w->FieldWidget(c.revenue);
    QWidget* costs = w->FieldWidget(c.costs);
    revenue->setFocus(Qt::TabFocusReason); // selects the text: the typed digit replaces it
    Settle();
    int i = 0;
    for (auto _ : state) {
        // A new revenue, then a Tab-like exit: the rules run and every field they changed is shown
        // again (income or loss, totals, tax, refund) and painted.
        TypeDigit(revenue, i++ % 10);
        costs->setFocus(Qt::TabFocusReason);
        Settle();
        state.PauseTiming();
        revenue->setFocus(Qt::BacktabFocusReason); // entering costs nothing; its exit is not measured
        Settle();
        state.ResumeTiming();
    }
    // The costs exceed the typed revenue (each digit replaces the selected text): a loss.
    const FormDocument& doc = w->Document();
    if (doc.FindFieldControl(c.loss)->value() !=
        doc.FindFieldControl(c.costs)->value() - doc.FindFieldControl(c.revenue)->value())
        state.SkipWithError("the field exits did not recalculate");
}

} // namespace

// The first opening also reads the layout file (later ones take it from the cache).
BENCHMARK_CAPTURE(Open, Pit37_first, kPit37)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, Pit37, kPit37)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(FieldExit, Pit37, kPit37)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Open, Pit36_first, kPit36)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, Pit36, kPit36)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(FieldExit, Pit36, kPit36)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
