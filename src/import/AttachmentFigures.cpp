/*
 * Keeps a declaration and its attachment documents, held as texts, in step by running import
 * definitions on them without the store. FiguresFromAttachments runs the declaration's `_INT.imp`
 * once per attachment, sharing one sum table, and writes a document text; WithDeclarationIdentity
 * runs each attachment's `_EXT_E.imp` against the declaration. PrepareDeclaration chains them in
 * order: load, apply figures, run the rules, then carry the settled declaration's identity into
 * the attachments. WithFreshFigures and ExportCheckQuestion serve printing and export.
 */
#include "import/AttachmentFigures.h"

#include <QSet>

#include "forms/FormDocument.h"
#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "import/DocumentImporters.h"
#include "import/ImportEngine.h"
#include "import/ImportMessages.h"
#include "util/Interaction.h"

namespace {

QString windowNameOf(const QString& typeCode) {
    const FormType* type = FindFormType(typeCode);
    return type ? type->windowName() : QString();
}

// A definition whose includes are damaged is told to the person once; what it would have given
// is then left out whole rather than in part.
bool DefinitionDamaged(const TDataImportEngine& engine) {
    // A damaged definition stops the whole result after its message; other failed runs only skip
    // their attachment.
    if (engine.DefinitionError().isEmpty()) return false;
    ShowBox(BoxError, engine.DefinitionError());
    return true;
}

} // namespace

QString FiguresFromAttachments(const QString& declarationType, const QString& declarationText,
                               const QList<AttachmentDocument>& attachments,
                               const QStringList& clearedTypes) {
    const QString window = windowNameOf(declarationType);
    if (window.isEmpty()) return QString();
    const QString script = window + QStringLiteral("_INT.imp");
    // Nothing here may ask the person or read the store: the texts are the sources.
    ImportStoreScope noStore(nullptr);
    AttachmentSums sums;
    ResultLines plain;
    QStringList cleared;

    QSet<QString> present;
    // Type codes are compared trimmed and upper-cased, so "tfrmpit_zg" keeps "TFRMPIT_ZG" from
    // being cleared.
    for (const AttachmentDocument& a : attachments)
        present.insert(a.typeCode.trimmed().toUpper());
    for (const QString& type : clearedTypes) {
        const QString t = type.trimmed().toUpper();
        if (t.isEmpty() || present.contains(t)) continue;
        TDataImportEngine engine;
        engine.ScriptFile = script;
        engine.Sums = &sums;
        // Runs only to learn which fields that type's sections fill; a run that fails without
        // damage still contributes whatever fields it recorded.
        engine.ClearTargets = true;
        IntFormSourceScope source(declarationText, QString());
        if (!engine.Execute(t) && DefinitionDamaged(engine)) return QString();
        for (const QString& field : std::as_const(engine.ClearedFields))
            if (!cleared.contains(field)) cleared.append(field);
    }
    for (const AttachmentDocument& a : attachments) {
        TDataImportEngine engine;
        engine.ScriptFile = script;
        // All engines share one sum table through this pointer, which is how "+=" lines add up
        // across attachments.
        engine.Sums = &sums;
        IntFormSourceScope source(declarationText, a.text);
        if (!engine.Execute(a.typeCode.trimmed())) {
            if (DefinitionDamaged(engine)) return QString();
            continue;
        }
        for (const auto& [field, value] : engine.Results.lines())
            plain.set(field, value);
    }

    // Cleared first, then what the attachments left give; sums are the last word on their fields.
    QStringList empties;
    for (const QString& field : std::as_const(cleared))
        if (!plain.contains(field)) empties.append(field);
    const QList<std::pair<QString, QString>> totals = sums.lines();
    QSet<QString> summed;
    for (const auto& line : totals)
        summed.insert(line.first);
    QString text;
    // Each field appears once: summed fields only as their total, cleared fields only when no
    // attachment gave them a value. Example: a cleared "P_10" with no value and no sum gives
    // "P_10=".
    for (const QString& field : std::as_const(empties))
        if (!summed.contains(field)) text += field + QStringLiteral("=\r\n");
    for (const auto& [field, value] : plain.lines())
        if (!summed.contains(field)) text += field + u'=' + value + QStringLiteral("\r\n");
    for (const auto& [field, value] : totals)
        text += field + u'=' + value + QStringLiteral("\r\n");
    return text;
}

QString WithDeclarationIdentity(const AttachmentDocument& attachment, const QString& declarationType,
                                const QString& declarationText) {
    const QString window = windowNameOf(attachment.typeCode.trimmed());
    if (window.isEmpty()) return attachment.text;
    ImportStoreScope noStore(nullptr);
    TDataImportEngine engine;
    engine.ScriptFile = window + QStringLiteral("_EXT_E.imp");
    IntFormSourceScope source(declarationText, attachment.text);
    if (!engine.Execute(declarationType.trimmed())) {
        DefinitionDamaged(engine);
        return attachment.text;
    }
    if (engine.Results.isEmpty()) return attachment.text;
    auto doc = FormDocument::create(attachment.typeCode.trimmed());
    // The attachment is loaded whole, series included, so applying the results and rebuilding
    // keeps all its other fields.
    LoadDocumentText(*doc, attachment.text);
    doc->ApplyDocumentText(engine.Results.text());
    return doc->BuildDocumentText();
}

void LoadDocumentText(FormDocument& document, const QString& text) {
    // The counts of the series are fields of the text: rebuild the rows, then fill them.
    document.ApplyDocumentText(text);
    document.ExpandSeries(document.keyValues().series);
    // The second pass fills the rows that only exist after ExpandSeries; the first pass could not
    // place their values.
    document.ApplyDocumentText(text);
}

PreparedDeclaration PrepareDeclaration(const QString& typeCode, const QString& text,
                                       const QList<AttachmentDocument>& attachments) {
    PreparedDeclaration prepared;
    auto doc = FormDocument::create(typeCode);
    LoadDocumentText(*doc, text);
    // Figures are computed from the rebuilt text rather than the given one, with no cleared types.
    const QString figures = FiguresFromAttachments(typeCode, doc->BuildDocumentText(), attachments);
    if (!figures.isEmpty()) doc->ApplyDocumentText(figures);
    RuleEngine rules(*doc);
    // Loading the rules runs the pass that settles the form and gathers its check messages.
    if (rules.LoadRules(windowNameOf(typeCode) + QStringLiteral(".EXP")))
        prepared.messages = rules.ErrorHints();
    prepared.text = doc->BuildDocumentText();
    // Identity is taken from prepared.text, after figures and rules, so attachments carry the
    // settled declaration.
    for (const AttachmentDocument& a : attachments)
        prepared.attachments.append({a.typeCode, WithDeclarationIdentity(a, typeCode, prepared.text)});
    return prepared;
}

QList<PrintItem> WithFreshFigures(QList<PrintItem> items) {
    // Item 0 is the declaration and the rest its attachments; only the declaration's text is
    // replaced, the attachments print as they are.
    if (items.size() < 2) return items;
    QList<AttachmentDocument> attachments;
    for (qsizetype i = 1; i < items.size(); ++i)
        attachments.append({items[i].typeCode, items[i].documentText});
    items[0].documentText = PrepareDeclaration(items[0].typeCode, items[0].documentText, attachments).text;
    return items;
}

QString ExportCheckQuestion(const QStringList& messages) {
    // The head, one item message per check message in the given order, then the closing question.
    QString text = ImportMessage(ImportMsg::ExportCheckHead);
    for (const QString& m : messages)
        text += ImportMessage(ImportMsg::ExportCheckItem, m);
    return text + ImportMessage(ImportMsg::ExportCheckQuestion);
}
