#pragma once
// One printout of a document: the template chosen from the form's list run into the page
// engine, ready for the preview, the printer or a PDF file.
#include <QString>

class TDane;
#include "print/PrintItem.h"
#include "print/PrintList.h"
#include "print/ScriptPrinter.h"

namespace fb {
class Attachment;
}

// SQL datasets of the scripts over the program's database, each in a read-only transaction
// of its own, parameters bound (never pasted into the statement).
class FirebirdScriptDatabase : public ScriptDatabase {
public:
    explicit FirebirdScriptDatabase(TDane& dane) : dane_(dane) {}
    std::unique_ptr<ScriptDataset> Query(const QString& sql, const QVariantList& params) override;
    static constexpr int kMaxRows = 100000;

private:
    TDane& dane_;
};

// Runs a template of the form for a document into printer's engine. False with the reason in
// *error when nothing could be printed ("Wybrany formularz nie istnieje" and the path for a
// missing file) or when an error ended the script (the pages built so far stay).
bool RunTemplate(const PrintTemplateEntry& entry, const QString& typeCode, const QString& documentText,
                 const PrintOptions& options, TScriptPrinter& printer, QString* error);
// Parses a page list "1,3" or "2-4" into page numbers (1-based); empty text gives none.
QList<int> ParsePageList(const QString& text);

// The page boxes the print dialog offers for one entry of a form's list: the pages of a report
// template; none for a script or the printout generated from the layout, which print whole. The
// dialog and the command line therefore give the same pages for the same entry.
int EntryPageBoxes(const PrintTemplateEntry& entry);

// A stored main document followed by its stored attachments in the order its attachment list
// names their types (documents of one type in the order they were added); an attachment alone.
// Empty when there is no document of that number.
QList<PrintItem> StoredPrintItems(TDane& dane, int forId);

struct DocumentsRun {
    bool cancelled = false; // the person stopped it: no pages
    QStringList errors;     // documents that could not be printed, each with its reason
};

// Documents printed together as one job, pages in the order of the items: each with the first
// template of its list (the one like the paper form), or the first document with `firstEntry`
// when given; each document keeps its own sheets and page numbers. The page filter of the
// options acts on the first document only. With a progress window the person may stop between
// documents; then nothing is left. A document that cannot be printed is named
// in the errors and the others still print. The pages go into printer's engine.
DocumentsRun RunDocuments(const QList<PrintItem>& items, const PrintTemplateEntry* firstEntry,
                          const PrintOptions& options, TScriptPrinter& printer,
                          PrintProgress* progress = nullptr);
