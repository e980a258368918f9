#include "import/ImportRun.h"

#include "import/DocumentImporters.h"
#include "import/ImportEngine.h"
#include "import/LedgerImporters.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

std::optional<QString> ImportFromScript(const QString& scriptFile, const QString& data, TDane* dane,
                                        const TGlobalKonfig& konfig) {
    ImportStoreScope store(dane);
    TDataImportEngine engine;
    engine.ScriptFile = scriptFile;
    engine.OnImporterInitialize = [&konfig](TDataImportEngine&, TBaseDataImporter& importer, bool& goOn) {
        auto* ledger = dynamic_cast<TWelkorDataImporter*>(&importer);
        if (!ledger) return;
        QString path;
        int codePage = 1;
        TDane::SelectWelkorFolder(konfig, path, codePage, goOn, [](const QString& root, int page) {
            TSelectKPRDirectory picker;
            picker.KPRPath = root;
            picker.PL = page;
            return picker.Execute() ? picker.ChosenPath : QString();
        });
        ledger->PL = codePage;
        ledger->SetKPRPath(path);
    };
    if (!engine.Execute(data)) return std::nullopt;
    return engine.Results.text();
}

QStringList ImportFromAttachments(TDane& dane, const QString& declarationWindowName, bool all) {
    QStringList texts;
    FormsDataSet& attachments = dane.Zalaczniki();
    const int remembered = attachments.current() ? attachments.current()->FOR_ID : -1;
    const QString script = declarationWindowName + QStringLiteral("_INT.imp");
    QList<int> indexes;
    if (all) {
        for (int i = 0; i < attachments.recordCount(); ++i)
            indexes.append(i);
    } else if (attachments.current()) {
        indexes.append(attachments.currentIndex());
    }
    for (int i : indexes) {
        attachments.moveTo(i);
        const FormRow* row = attachments.current();
        if (!row) continue;
        if (const std::optional<QString> text = ImportFromScript(script, row->FOR_TYP, &dane, dane.konfig()))
            texts.append(*text);
    }
    if (remembered >= 0) attachments.locate(remembered);
    return texts;
}

std::optional<QString> ImportIntoAttachment(TDane& dane, const QString& attachmentWindowName, bool isNew) {
    const FormRow* declaration = dane.Forms().current();
    if (!declaration) return std::nullopt;
    const QString script =
        attachmentWindowName + (isNew ? QStringLiteral("_EXT.imp") : QStringLiteral("_EXT_E.imp"));
    return ImportFromScript(script, declaration->FOR_TYP, &dane, dane.konfig());
}
