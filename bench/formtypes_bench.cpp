// Look-ups in the list of forms, as document lists make them for every row (the official name
// of a stored type code, the form of a name), and the search of a spouse copy's rule file that
// falls back to its base form's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "forms/FormTypes.h"
#include "util/Folders.h"

namespace {

void Setup() {
    static int argc = 1;
    static char name[] = "formtypes_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
}

QStringList Codes() {
    QStringList codes;
    for (const FormType& t : AllFormTypes())
        codes << t.typeCode();
    return codes;
}

void OfficialNameOfEveryRow(benchmark::State& state) {
    Setup();
    const QStringList codes = Codes();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(OfficialFormName(codes[i++ % codes.size()]));
}
BENCHMARK(OfficialNameOfEveryRow);

void FindByName(benchmark::State& state) {
    Setup();
    const QStringList names = {QStringLiteral("PIT-37"), QStringLiteral("pit/b(m)"),
                               QStringLiteral("TFRMPIT_ZG"), QStringLiteral("PIT-BM"),
                               QStringLiteral("nieznany")};
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFormType(names[i++ % names.size()]));
}
BENCHMARK(FindByName);

void SpouseRuleFileFallsBack(benchmark::State& state) {
    Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFormDataFile(QStringLiteral("EXPR"), QStringLiteral("FRMPIT_BM.EXP")));
}
BENCHMARK(SpouseRuleFileFallsBack);

} // namespace
