// Responsiveness of the PIT-36 editor (ten pages, 604 controls) on the offscreen platform:
// opening it filled until its first page is painted, and a field exit on the business row
// (typed value, rule pass, changed fields shown, repaint).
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

// Field 283 holds costs of 150000, more than any one-digit revenue typed below.
const QString kFilled = QStringLiteral(
    "1=44051401359\r\n2=50032112343\r\n5=2022\r\n606=1\r\n10=1\r\n12=KOWALSKI\r\n13=JAN\r\n14=14.05.1944\r\n"
    "24=KOWALSKA\r\n25=ANNA\r\n26=21.03.1950\r\n609=1471\r\n282=300000\r\n283=150000\r\n286=20000\r\n"
    "476=14000\r\n352=60000\r\n353=3000\r\n356=3500\r\n482=8226\r\n502=1112.04\r\n525=1\r\n533=1\r\n");

// Two event passes ensure that work queued by the first pass is also handled before timing stops.
void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

// Only creating, filling, showing and settling are timed. Destroying the window and handling its
// deferred events are paused out.
void OpenPit36(benchmark::State& state) {
    for (auto _ : state) {
        auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_36"));
        w->Document().ApplyDocumentText(kFilled);
        w->show();
        Settle();
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// A single key press is sent straight to the widget, with no key release.
void TypeDigit(QWidget* w, int digit) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, QString::number(digit));
    QApplication::sendEvent(w, &press);
}

void FieldExit(benchmark::State& state) {
    auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_36"));
    w->Document().ApplyDocumentText(kFilled);
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    // The loop waits up to 200 × 5 ms, or one second, for the window to become active.
    for (int i = 0; i < 200 && !w->isActiveWindow(); ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    Settle();
    // Index 3 is the fourth page, where fields 282 and 283 are taken from.
    w->Pages()->setCurrentIndex(3);
    QWidget* revenue = w->FieldWidget(282);
    QWidget* costs = w->FieldWidget(283);
    // Entering revenue with a Tab reason before the loop puts it in the same state the untimed
    // Backtab leaves it in after each iteration.
    revenue->setFocus(Qt::TabFocusReason);
    Settle();
    int i = 0;
    for (auto _ : state) {
        // Digits cycle 0 to 9, so the revenue changes on every exit.
        TypeDigit(revenue, i++ % 10);
        costs->setFocus(Qt::TabFocusReason);
        Settle();
        state.PauseTiming();
        // Returning to revenue is untimed; only the typed digit and the exit to costs count.
        revenue->setFocus(Qt::BacktabFocusReason);
        Settle();
        state.ResumeTiming();
    }
    // Costs of 150 000 exceed the typed revenue (each digit replaces the selected text): a loss.
    const FormDocument& doc = w->Document();
    // After the last exit, revenue is one digit. For example, for digit 9, field 285 must read
    // 150000 − 9 = 149991.
    if (doc.FindFieldControl(285)->value() !=
        doc.FindFieldControl(283)->value() - doc.FindFieldControl(282)->value())
        state.SkipWithError("the field exits did not recalculate");
}

} // namespace

// The single-iteration run named first times the first opening alone.
BENCHMARK(OpenPit36)->Name("OpenPit36/first")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPit36)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(FieldExit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Offscreen is used only when no platform is set. Settings go to a temporary folder, so runs leave
// the user's settings untouched.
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
