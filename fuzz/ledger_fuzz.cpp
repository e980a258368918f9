// libFuzzer harness over the ledger files: the input becomes every record file and the INI
// file of a company folder, and every ledger importer and picker runs over it, choosing the
// first row wherever it is asked. Built and run by fuzz/run.sh.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "import/ImportInteraction.h"
#include "import/LedgerFiles.h"
#include "import/LedgerImporters.h"
#include "import/LedgerRecords.h"
#include "util/Interaction.h"

namespace {

class FirstRow : public ImportInteraction, public Interaction {
public:
    int pick(const PickerRequest& r) override { return r.rows.isEmpty() ? -1 : int(r.rows.size()) - 1; }
    bool askYearAndMonths(int&, int& months, const QString&) override {
        months = 0xFFF;
        return true;
    }
    BoxResult showBox(int, const QString&, const QString&) override { return BoxResult::Ok; }
    int pickFromList(const QStringList&, int, bool, const QString&) override { return 0; }
};

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

template <class T> void Run(T& importer, const QString& folder) {
    importer.SetKPRPath(folder);
    importer.PL = 2;
    importer.Execute(QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "ledger_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static FirstRow person;
    static bool installed = [] {
        SetImportInteraction(&person);
        SetInteraction(&person);
        return true;
    }();
    (void)installed;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = dir.path() + "/";

    // Records read straight from the bytes, at every offset the layouts name.
    const LedgerRecord record(bytes);
    for (int offset : {0, 9, 14, 91, 164, 584, 924, 1743, 4095, 13929, 13943})
        (void)record.text(offset), (void)record.date(offset), (void)record.amount(offset),
            (void)record.u16(offset);
    const LedgerIni ini = LedgerIni::parse(bytes);
    (void)ini.value("KPR", "S1");

    // The same bytes as the files of a company folder; persons repeated to fill whole records.
    Write(folder + "firmatxt.ini", bytes);
    Write(folder + "spisfirm.dat", bytes);
    Write(folder + "2022kpr.1", bytes);
    QByteArray big = bytes;
    while (!big.isEmpty() && big.size() < 13952 * 2)
        big += bytes;
    Write(folder + "dane_pr8.rek", big.left(2048 * 3 + (size % 7)));
    Write(folder + "2022pits.rek", big.left(4096 * 2 + (size % 5)));
    Write(folder + "2022p28a.rek", big.left(13952 * 2));
    Write(folder + "2022P5.rek", big.left(13952 * 2));

    TKPRCompanyData company;
    Run(company, folder);
    TKPREmployeeOwner employee;
    Run(employee, folder);
    TKPRTotal total;
    total.Months = 1;
    Run(total, folder);
    TKPRRyczaltSpolka lump;
    Run(lump, folder);
    TKPRDirectPit5 pit5;
    pit5.Month = size % 12 + 1;
    Run(pit5, folder);
    TKPRpit5_15 pit5ByNip;
    pit5ByNip.NIP = record.text(91).isEmpty() ? QStringLiteral("x") : record.text(91);
    pit5ByNip.Month = size % 12 + 1;
    Run(pit5ByNip, folder);
    TSelectKPRDirectory companies;
    companies.KPRPath = folder;
    try {
        companies.Execute();
    } catch (const std::exception&) {
    }
    (void)ListPersons(folder, "dane_pr8.rek", 0, 1);
    return 0;
}

// The engine's class registry reaches the store-backed importers, which this harness leaves out.
const ImporterClass* FindImporterClass(const QString&) {
    return nullptr;
}
