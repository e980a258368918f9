// Speed of the ledger importers on company folders of a busy year: column totals over twelve
// month files of 20,000 entries, the person picker's list of 5,000 persons, and a PIT-5 file
// of 2,000 records searched to its last record.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "../tests/import/LedgerFixture.h"
#include "import/LedgerImporters.h"

namespace {

// Fixtures are written only once. The static directory and the lambda that initialises written run
// on the first call, and later calls and benchmarks reuse the same files. The folder lives until
// the program exits.
const QString& Folder() {
    static QTemporaryDir dir;
    static const bool written = [] {
        const QString f = dir.path() + "/";
        for (int m = 1; m <= 12; ++m) {
            QByteArray all;
            // The buffer is reserved as if each entry took 384 bytes: 7,680,000 bytes per month.
            all.reserve(20000 * 384);
            for (int k = 0; k < 20000; ++k)
                all += MonthEntry(k % 23, 1.25, (k * 7) % 21, 10).bytes;
            // The month files are named 2022kpr.1 to 2022kpr.12.
            WriteBytes(f + QStringLiteral("2022kpr.%1").arg(m), all);
        }
        QByteArray persons;
        static const char* const surnames[] = {"Nowak", "Kowalski", "Wiśniewska", "Żak", "Łącka", "Adamska"};
        // Every seventh person (k%7==0) gets flag 1. Each name is one of six surnames plus
        // k*7919%5000; for example, k=1 gives surname index 1 and suffix 2919.
        for (int k = 0; k < 5000; ++k)
            persons +=
                PersonRecord(k, k % 7 == 0 ? 1 : 0,
                             QString::fromUtf8(surnames[(k * 13) % 6]) + QString::number(k * 7919 % 5000),
                             "Jan")
                    .bytes;
        WriteBytes(f + "dane_pr8.rek", persons);
        QByteArray pit5;
        // Record k holds text 1000000000+k at position 91. The last record, k=1999, holds
        // 1000001999, the value searched for below.
        for (int k = 0; k < 2000; ++k) {
            RecordBuilder r(13952);
            r.id(k).text(91, QString::number(1000000000 + k));
            pit5 += r.bytes;
        }
        WriteBytes(f + "2022P5.rek", pit5);
        return true;
    }();
    (void)written;
    static const QString path = dir.path() + "/";
    return path;
}

void BM_ColumnTotalsOfAYear(benchmark::State& state) {
    TKPRTotal importer;
    importer.SetKPRPath(Folder());
    importer.Year = 2022;
    // 0xFFF has its twelve low bits set, matching the twelve month files.
    importer.Months = 0xFFF;
    for (auto _ : state) {
        // Results are cleared each pass so that totals do not pile up across iterations.
        importer.Results.clear();
        importer.ComputeTotals();
        benchmark::DoNotOptimize(importer.Results.size());
    }
}
BENCHMARK(BM_ColumnTotalsOfAYear)->Unit(benchmark::kMillisecond);

void BM_PersonPickerList(benchmark::State& state) {
    for (auto _ : state) {
        const QList<PersonRow> rows = ListPersons(Folder(), "dane_pr8.rek", uopAll, Cp852);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_PersonPickerList)->Unit(benchmark::kMillisecond);

void BM_Pit5LastRecord(benchmark::State& state) {
    // The work area is created once and reused by every search.
    Pit5WorkArea work;
    for (auto _ : state) {
        const bool found = FindPit5Record(Folder() + "2022P5.rek", "1000001999", 12, 0, work);
        if (!found) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_Pit5LastRecord)->Unit(benchmark::kMillisecond);

} // namespace
