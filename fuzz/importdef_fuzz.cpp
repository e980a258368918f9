// Import definitions: the input is a definition, optionally followed by a line "----" and the
// data text handed to the import. Ledger importers read an empty company folder; importers of
// stored documents find no database. Any definition must import or fail, never crash or hang.
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "import/ImportEngine.h"
#include "import/LedgerImporters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    static QTemporaryDir dir;
    const auto [definition, text] = fuzz::split(fuzz::bytes(data, size));
    const QString file = dir.filePath(QStringLiteral("fuzz.imp"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(definition);
    }
    TDataImportEngine engine;
    engine.OnImporterInitialize = [](TDataImportEngine&, TBaseDataImporter& importer, bool&) {
        if (auto* ledger = dynamic_cast<TWelkorDataImporter*>(&importer)) ledger->SetKPRPath(dir.path());
    };
    engine.ScriptFile = file;
    try {
        engine.Execute(FromWin1250(text));
    } catch (const std::exception&) {
        // a definition the engine refuses ends the import with its message
    }
    return 0;
}
