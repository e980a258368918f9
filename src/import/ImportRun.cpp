/*
 * Drives one import run. ImportFromScript builds a TDataImportEngine for a definition and installs
 * an OnImporterInitialize hook. The hook points any ledger importer at a company folder before it
 * runs. The run's result lines come back as document text. ImportFromAttachments gathers the
 * current declaration's stored attachments and lets FiguresFromAttachments turn them into figures.
 * ImportIntoAttachment chooses the _EXT or _EXT_E definition and runs it with the declaration's
 * type as the data.
 */
#include "import/ImportRun.h"

#include "forms/FormTypes.h"
#include "import/AttachmentFigures.h"
#include "import/DocumentImporters.h"
#include "import/ImportEngine.h"
#include "import/LedgerImporters.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"
#include "util/Interaction.h"

void SelectWelkorFolder(const TGlobalKonfig& konfig, QString& ledgerPath, int& codePage, bool& found,
                        const std::function<QString(const QString&, int)>& pickCompany) {
    // For example, a configured ledger page of 0 gives 1. KatalogFirmy is used unless it is blank
    // or only spaces; in that case SciezkaKPR is used.
    codePage = konfig.KPR_PL + 1;
    ledgerPath = konfig.KatalogFirmy.trimmed().isEmpty() ? konfig.SciezkaKPR : konfig.KatalogFirmy;
    const QString companyFile = QStringLiteral("firmatxt.ini");
    // When the file is found at once, the function returns without writing `found`, so the
    // caller's value stands.
    if (!FindDataFile(companyFile, AddBackslash(ledgerPath)).isEmpty()) return;
    if (pickCompany) {
        const QString chosen = pickCompany(ledgerPath, codePage);
        if (!chosen.isEmpty()) ledgerPath = chosen;
    }
    // A cancelled or empty pick keeps the first path. When that path still lacks the file, `found`
    // becomes false, and through goOn that stops the run.
    found = !FindDataFile(companyFile, AddBackslash(ledgerPath)).isEmpty();
}

std::optional<QString> ImportFromScript(const QString& scriptFile, const QString& data, TDane* dane,
                                        const TGlobalKonfig& konfig) {
    // Declared before the engine, so it is destroyed after it: locals are destroyed in reverse
    // order.
    ImportStoreScope store(dane);
    TDataImportEngine engine;
    engine.ScriptFile = scriptFile;
    engine.OnImporterInitialize = [&konfig](TDataImportEngine&, TBaseDataImporter& importer, bool& goOn) {
        // Only ledger importers are redirected; every other importer runs with what the definition
        // set.
        auto* ledger = dynamic_cast<TWelkorDataImporter*>(&importer);
        if (!ledger) return;
        QString path;
        int codePage = 1;
        SelectWelkorFolder(konfig, path, codePage, goOn, [](const QString& root, int page) {
            TSelectKPRDirectory picker;
            picker.KPRPath = root;
            picker.PL = page;
            return picker.Execute() ? picker.ChosenPath : QString();
        });
        // The page and the folder are written into the importer before it runs, replacing any
        // PARAMETERS values for them.
        ledger->PL = codePage;
        ledger->SetKPRPath(path);
    };
    if (!engine.Execute(data)) {
        // A definition whose includes are damaged is a fault of the data folder, not a form
        // without an import: say so rather than doing nothing.
        if (!engine.DefinitionError().isEmpty()) ShowBox(BoxError, engine.DefinitionError());
        return std::nullopt;
    }
    return engine.Results.text();
}

QString ImportFromAttachments(TDane& dane, const QString& declarationWindowName, bool all,
                              const QStringList& clearedTypes) {
    FormsDataSet& attachments = dane.Zalaczniki();
    const FormRow* current = attachments.current();
    // The current attachment's id is kept so that the same attachment is located again before
    // returning, whatever the reads below do to the cursor.
    const int remembered = current ? current->FOR_ID : -1;
    const QString selectedType = current ? current->FOR_TYP.trimmed() : QString();
    // When only the current type is wanted but there is no current attachment, or it has no type,
    // there is nothing to sum.
    if (!all && selectedType.isEmpty()) return QString();
    QList<AttachmentDocument> documents;
    for (const FormRow& row : dane.CurrentAttachments(true))
        if (all || row.FOR_TYP.trimmed().compare(selectedType, Qt::CaseInsensitive) == 0)
            documents.append({row.FOR_TYP, row.FOR_DANE});
    const FormRow* declaration = dane.Forms().current();
    // Form types are looked up under the window name with a T prefix. An unknown name gives an
    // empty text, which applies nothing.
    const FormType* type = FindFormType(QStringLiteral("T") + declarationWindowName);
    const QString text =
        type ? FiguresFromAttachments(type->typeCode(),
                                      declaration ? dane.DocumentText(declaration->FOR_ID) : QString(),
                                      documents, clearedTypes)
             : QString();
    if (remembered >= 0) attachments.locate(remembered);
    return text;
}

std::optional<QString> ImportIntoAttachment(TDane& dane, const QString& attachmentWindowName, bool isNew) {
    const FormRow* declaration = dane.Forms().current();
    // Without a current declaration there is no type to pass as the data, so no definition runs.
    if (!declaration) return std::nullopt;
    const QString script =
        attachmentWindowName + (isNew ? QStringLiteral("_EXT.imp") : QStringLiteral("_EXT_E.imp"));
    return ImportFromScript(script, declaration->FOR_TYP, &dane, dane.konfig());
}
