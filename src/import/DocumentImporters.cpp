/*
 * Lets an import read documents the program stored itself. Three importers either pick a document
 * of this year's or last year's store through a picker, or take the declaration or attachment the
 * import runs for, and copy its field lines into Results. The store and the override texts come
 * from two file-level pointers. ImportStoreScope and IntFormSourceScope set these pointers for
 * their lifetime and restore the previous value on destruction, so scopes nest and must end in
 * reverse order of creation. Each importer's Properties table is built once and appends its own
 * names to the base table.
 */
#include "import/DocumentImporters.h"

#include "import/ImportInteraction.h"
#include "import/ImportMessages.h"
#include "store/Dane.h"
#include "util/Interaction.h"

namespace {
// Null outside every ImportStoreScope; each importer here then finds no store, and the picker ones
// return false.
TDane* g_store = nullptr;
// Non-null only while an IntFormSourceScope lives; TIntFormImporter then reads its texts instead
// of the store's records.
const IntFormSourceScope* g_intSource = nullptr;

// Gives one picker row per document, in the data set's order, so a picked index matches the record
// moved to later. The type column prefers C_FOR_TYP and falls back to FOR_TYP when it is empty.
QList<QStringList> DocumentRows(const FormsDataSet& ds) {
    QList<QStringList> rows;
    for (const FormRow& r : ds.rows())
        rows.append({r.FOR_NIP, r.C_FOR_NAZIMIE,
                     r.FOR_DATA_WYPELNIENIA.toString(QStringLiteral("dd.MM.yyyy")),
                     r.C_FOR_TYP.isEmpty() ? r.FOR_TYP : r.C_FOR_TYP});
    return rows;
}

// Shows the picker over a document list; true when confirmed, with the chosen row's field
// lines (none when the list is empty or closed).
bool PickDocument(FormsDataSet& ds, PickerRequest::Kind kind, const QString& caption, ResultLines& results) {
    PickerRequest request;
    request.kind = kind;
    request.caption = caption;
    request.columns = {ImportMessage(ImportMsg::ColumnNip), ImportMessage(ImportMsg::ColumnNameDocument),
                       ImportMessage(ImportMsg::ColumnDate), ImportMessage(ImportMsg::ColumnType)};
    // The picker shows every document of the type (their list columns, not their texts).
    if (ds.isOpen()) {
        ds.fetchAll();
        request.rows = DocumentRows(ds);
    }
    // A negative pick means the picker was closed. An index past the records still counts as
    // confirmed but adds nothing; this can happen when the set was not open and the list was
    // empty.
    const int chosen = CurrentImportInteraction().pick(request);
    if (chosen < 0) return false;
    if (chosen < ds.recordCount()) {
        ds.moveTo(chosen);
        if (const FormRow* row = ds.current())
            if (TDane* dane = ImportStore()) results.addText(dane->DocumentText(row->FOR_ID, ds.kind()));
    }
    return true;
}
} // namespace

TDane* ImportStore() {
    return g_store;
}

// Keeps the pointer in force before it, so the destructor hands it back to the enclosing scope.
ImportStoreScope::ImportStoreScope(TDane* dane) : previous_(g_store) {
    g_store = dane;
}

ImportStoreScope::~ImportStoreScope() {
    g_store = previous_;
}

IntFormSourceScope::IntFormSourceScope(const QString& declarationText, const QString& attachmentText)
    : previous_(g_intSource), declaration_(declarationText), attachment_(attachmentText) {
    g_intSource = this;
}

IntFormSourceScope::~IntFormSourceScope() {
    g_intSource = previous_;
}

QString SelectOldFormCaption(const QString& formName) {
    return ImportMessage(ImportMsg::SelectFormCaption, formName);
}

// ---- TFormImporter

QString TFormImporter::Description() const {
    return ImportMessage(ImportMsg::FormImporterDescription);
}

const PropertyTable& TFormImporter::Properties() const {
    static const PropertyTable table =
        TBaseDataImporter::Properties() +
        PropertyTable{TextProperty<TFormImporter>("FormName", &TFormImporter::FormName),
                      TextProperty<TFormImporter>("FormID", &TFormImporter::FormID)};
    return table;
}

// The import data is ignored. An empty FormID leaves the store's selection as it is, and the
// picker lists what SelectForm already holds.
bool TFormImporter::DoImport(const QString&) {
    TDane* dane = ImportStore();
    if (!dane || !dane->Connected()) return false;
    const QString type = FormID.toUpper();
    if (!type.isEmpty()) dane->OpenDocumentsOfType(type);
    return PickDocument(dane->SelectForm(), PickerRequest::Kind::StoredDocument,
                        SelectOldFormCaption(FormName), Results);
}

// ---- TFormOldImporter

QString TFormOldImporter::Description() const {
    return ImportMessage(ImportMsg::FormOldImporterDescription);
}

const PropertyTable& TFormOldImporter::Properties() const {
    static const PropertyTable table =
        TBaseDataImporter::Properties() +
        PropertyTable{TextProperty<TFormOldImporter>("FormName", &TFormOldImporter::FormName),
                      TextProperty<TFormOldImporter>("For_Typ", &TFormOldImporter::For_Typ)};
    return table;
}

bool TFormOldImporter::DoImport(const QString&) {
    TDane* dane = ImportStore();
    // Unlike TFormImporter, this one does not check the connection; a failed open is left to the
    // try below.
    if (!dane) return false;
    if (!For_Typ.isEmpty()) {
        try {
            dane->OpenLastYearDocuments(For_Typ);
        } catch (const std::exception&) {
            // The store has told the person; the picker shows an empty list.
        }
    }
    return PickDocument(dane->OldForms(), PickerRequest::Kind::LastYearDocument,
                        SelectOldFormCaption(FormName), Results);
}

// ---- TIntFormImporter

QString TIntFormImporter::Description() const {
    return ImportMessage(ImportMsg::IntFormImporterDescription);
}

const PropertyTable& TIntFormImporter::Properties() const {
    static const PropertyTable table =
        TBaseDataImporter::Properties() +
        PropertyTable{TextProperty<TIntFormImporter>("FormName", &TIntFormImporter::FormName),
                      TextProperty<TIntFormImporter>("FormID", &TIntFormImporter::FormID),
                      BoolProperty<TIntFormImporter>("MainForm", &TIntFormImporter::MainForm)};
    return table;
}

// The data must name this importer's FormID, letters in any case. An empty data never matches,
// even with an empty FormID.
bool TIntFormImporter::DoImport(const QString& data) {
    if (data.compare(FormID, Qt::CaseInsensitive) != 0 || data.isEmpty()) return false;
    // Scope texts win over the store's current records; MainForm picks the declaration, otherwise
    // the attachment.
    if (g_intSource) {
        Results.addText(MainForm ? g_intSource->declaration_ : g_intSource->attachment_);
        return true;
    }
    TDane* dane = ImportStore();
    const FormRow* row = nullptr;
    // Without a store, or with no current record in the chosen set, row stays null and the warning
    // below is shown.
    if (dane) row = MainForm ? dane->Forms().current() : dane->Zalaczniki().current();
    if (!row) {
        ShowBox(BoxWarning, ImportMessage(ImportMsg::AttachmentDataFailed));
        return false;
    }
    Results.addText(dane->DocumentText(row->FOR_ID));
    return true;
}
