// Speed of a rule pass of the PIT-36 rule file (the largest declaration: about 460 lines over
// 604 fields) on a filled joint return, after one field changed as on a field exit.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"
#include "util/Folders.h"

namespace {

QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "pit36_rules_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return a;
}

void Pit36Pass(benchmark::State& state, bool cached) {
    app();
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_36"));
    doc->ApplyDocumentText(QStringLiteral(
        "1=44051401359\r\n2=50032112343\r\n5=2022\r\n606=1\r\n10=1\r\n12=KOWALSKI\r\n13=JAN\r\n14=14.05."
        "1944\r\n"
        "24=KOWALSKA\r\n25=ANNA\r\n26=21.03.1950\r\n609=1471\r\n282=300000\r\n283=150000\r\n286=20000\r\n"
        "476=14000\r\n293=24000\r\n294=2000\r\n297=2600\r\n256=30000\r\n257=6000\r\n261=30000\r\n262="
        "24000\r\n"
        "263=5000\r\n234=1\r\n352=60000\r\n353=3000\r\n356=3500\r\n482=8226\r\n502=1112.04\r\n525=1\r\n"
        "533=1\r\n538=1\r\n3000=1\r\n520=0000012345\r\n"));
    RuleEngine engine(*doc);
    engine.useCache = cached;
    engine.LoadRules(QStringLiteral("FRMPIT_36.EXP"));
    int i = 0;
    for (auto _ : state) {
        doc->SetFieldText(282, QString::number(300000 + (i++ % 50)));
        engine.Recalculate();
    }
    state.counters["lines"] = double(engine.Rules().size());
}

} // namespace

BENCHMARK_CAPTURE(Pit36Pass, cached, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pit36Pass, fresh, false)->Unit(benchmark::kMicrosecond);
