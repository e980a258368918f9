#pragma once
// One printout of a document: the template chosen from the form's list run into the page
// engine, ready for the preview, the printer or a PDF file.
#include <QString>

class TDane;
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
