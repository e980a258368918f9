// Applying a document text: 10 MB of lines onto a PIT/O with a hundred rows in each of its
// series, each line reaching its field through the index of field numbers.
#include <benchmark/benchmark.h>

#include "forms/FormDocument.h"
#include "util/Folders.h"

namespace {

void ApplyTenMegabytes(benchmark::State& state) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_O"));
    doc->ExpandSeries(QStringLiteral("100;100;"));
    // Every field's line over and over with changing values, as a long import or a damaged
    // text would bring them.
    QString text;
    for (int round = 0; text.size() < 10 * 1024 * 1024; ++round)
        for (int i = 0; i < doc->fieldCount(); ++i)
            text += QStringLiteral("%1=%2\r\n").arg(doc->fieldAt(i)->number()).arg((i + round) % 997);
    for (auto _ : state)
        doc->ApplyDocumentText(text);
    state.counters["MB"] = double(text.size()) / (1024 * 1024);
    state.counters["fields"] = doc->fieldCount();
}
BENCHMARK(ApplyTenMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
