#pragma once
// A declaration and its attachments kept in step: the figures the declaration takes from its
// attachments (its `_INT.imp` definition, summed over all of them) and the identity the
// attachments take from the declaration (their `_EXT_E.imp` definitions), for documents held as
// texts. The editor, the attachment list, printing and the export all go through here.
#include <QList>
#include <QString>
#include <QStringList>

#include "print/PrintItem.h"

class FormDocument;

struct AttachmentDocument {
    QString typeCode; // TFRMPIT_ZG
    QString text;     // its document text
};

// The figures the declaration takes from its attachments, as a document text to apply to it:
// the definition `<declaration window>_INT.imp` runs once per attachment with the attachment's
// type; "n+=" lines add up over all attachments (counts count, amounts add) and their totals
// replace what the declaration had, so a second run gives the same, never a doubled figure;
// plain "n=" lines of later attachments win over earlier ones. For every type of `clearedTypes`
// (attachments removed or turned into another type) of which no attachment is left, the fields
// its sections fill are emptied. A line with an empty value clears its field. Empty when the
// declaration has no such definition or nothing applies, and when its definition cannot be read
// whole (its includes are damaged: the person is told).
QString FiguresFromAttachments(const QString& declarationType, const QString& declarationText,
                               const QList<AttachmentDocument>& attachments,
                               const QStringList& clearedTypes = {});

// The attachment's text with the declaration's current identity (identifier, names, date of
// birth as its `_EXT_E.imp` definition takes them); unchanged when there is no definition or it
// cannot be read whole (the person is told).
QString WithDeclarationIdentity(const AttachmentDocument& attachment, const QString& declarationType,
                                const QString& declarationText);

// Fills a document from a text, series rows included (their counts are fields of the text).
void LoadDocumentText(FormDocument& document, const QString& text);

// A declaration as it is printed or exported: its attachments' figures brought up to date and
// the rules run over it, its attachments carrying its identity, and its open check messages.
struct PreparedDeclaration {
    QString text;
    QList<AttachmentDocument> attachments;
    QStringList messages; // the rule file's check messages, in its order
};
// Throws LayoutError for an unknown form type.
PreparedDeclaration PrepareDeclaration(const QString& typeCode, const QString& text,
                                       const QList<AttachmentDocument>& attachments);

// Items to print (a stored declaration followed by its attachments) with the declaration's
// figures taken from its attachments brought up to date, as its editor prints it (items of an
// attachment alone are returned as they are).
QList<PrintItem> WithFreshFigures(QList<PrintItem> items);

// The question asked before a declaration whose checks found something is written: the
// messages, one a line, and whether to export all the same.
QString ExportCheckQuestion(const QStringList& messages);
