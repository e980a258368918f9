#pragma once
// The entry points of an import: one engine per run, ledger importers pointed at the ledger
// company folder first, document importers reading through the store.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDane;
struct TGlobalKonfig;

// Points a ledger importer at a ledger company folder: `codePage` becomes the configured ledger
// code page + 1, `ledgerPath` the chosen company's folder, or the ledger folder when none is
// chosen. When "firmatxt.ini" is not there, `pickCompany` (given the path and code page) may
// return another folder; `found` then tells whether the file is in the final path. When the
// file is there at once, `found` is left as it was.
void SelectWelkorFolder(const TGlobalKonfig& konfig, QString& ledgerPath, int& codePage, bool& found,
                        const std::function<QString(const QString& path, int codePage)>& pickCompany);

// Runs the definition `scriptFile` for the data text; the engine's result lines as a document
// text when an importer succeeded, nothing otherwise. `dane` may be null (no stored documents).
std::optional<QString> ImportFromScript(const QString& scriptFile, const QString& data, TDane* dane,
                                        const TGlobalKonfig& konfig);

// The figures the current declaration takes from its stored attachments (FiguresFromAttachments):
// from all of them, or from those of the current attachment's type; `clearedTypes` are types
// removed since. A document text to apply to the declaration (empty lines clear their field).
// The attachment that was current stays current.
QString ImportFromAttachments(TDane& dane, const QString& declarationWindowName, bool all,
                              const QStringList& clearedTypes = {});

// The definition that fills an attachment from its declaration when its editor opens:
// `<window name>_EXT.imp` for a new attachment, `_EXT_E.imp` for a stored one.
std::optional<QString> ImportIntoAttachment(TDane& dane, const QString& attachmentWindowName, bool isNew);
