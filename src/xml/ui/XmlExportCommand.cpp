/*
 * Runs one export for the editor. Attachment types stop early. Otherwise the core export builds
 * the XML and the result goes either to the clipboard or to a file chosen in a save dialog. What
 * was written is then validated with ValidateXml. The outcome records how far the run got: nothing
 * written after a cancel or failure, written but not validated when the schema or data could not
 * be had, or a validity verdict. An invalid document opens the error window, and a valid one
 * yields the success text.
 */
#include "xml/ui/XmlExportCommand.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QUrl>
#include <exception>

#include "forms/FormTypes.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlMessages.h"
#include "xml/ui/XmlErrorWindow.h"

namespace {

// Returns the chosen path with native separators, or an empty string when the dialog is cancelled.
// A typed name without an extension gets ".xml" added.
QString askFileName(QWidget* editor, const QString& initialFolder, const QString& suggested) {
    QFileDialog dialog(editor);
    dialog.setObjectName(QStringLiteral("sd_1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters({XmlMessage(XmlMsg::XmlFiles), XmlMessage(XmlMsg::AllFiles)});
    if (!initialFolder.isEmpty()) dialog.setDirectory(initialFolder);
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

} // namespace

XmlExportOutcome RunXmlExport(QWidget* editor, const XmlExportRequest& request, Tfrm_XMLError* errorWindow) {
    XmlExportOutcome outcome;
    Interaction& person = CurrentInteraction();
    XmlExportResult result;
    // Attachments are exported inside their declaration: their own command stops after the
    // common preparation, which tells of a missing template.
    if (const FormType* type = FindFormType(request.typeCode); type && type->isAttachment()) {
        if (XmlTemplatePath(type->className.mid(1)).isEmpty())
            ShowBox(BoxWarning, XmlMessage(XmlMsg::NoSchemaFile));
        return outcome;
    }
    // The progress text is cleared on both paths before any message box appears, so it never stays
    // up behind an error.
    person.infoBox(XmlMessage(XmlMsg::CreatingFile));
    try {
        result = ExportDeclarationXml(request.typeCode, request.declarationText, request.attachments);
    } catch (const std::exception& e) {
        person.infoBox(QString());
        ShowBox(BoxError, QString::fromUtf8(e.what()));
        return outcome;
    }
    person.infoBox(QString());
    if (!result.produced) return outcome;

    QString data;
    if (request.toClipboard) {
        QApplication::clipboard()->setText(QString::fromUtf8(result.xml));
        // The text is read back from the clipboard, so validation checks what the clipboard
        // actually holds. In clipboard (text) mode, data is the document itself rather than a
        // path.
        data = QApplication::clipboard()->text();
    } else {
        const QString folder =
            request.initialFolder.isEmpty() ? UserDocumentsFolder() : AddBackslash(request.initialFolder);
        outcome.fileName = askFileName(editor, folder, result.suggestedFileName);
        if (outcome.fileName.isEmpty()) return outcome;
        QSaveFile f(outcome.fileName);
        // QSaveFile replaces the target only on commit, so a failed open, a short write or a
        // failed commit leaves any existing file untouched. The name is cleared so no preview is
        // offered for it.
        if (!f.open(QIODevice::WriteOnly) || f.write(result.xml) != result.xml.size() || !f.commit()) {
            ShowBox(BoxError, XmlMessage(XmlMsg::CannotWrite, outcome.fileName, f.errorString()));
            outcome.fileName.clear();
            return outcome;
        }
        data = outcome.fileName;
    }
    outcome.written = true;

    XmlValidationOptions options = request.validation;
    // A component name already set in the request takes precedence over the one the export
    // reports.
    if (options.componentName.isEmpty()) options.componentName = result.componentName;
    const XmlValidationResult check =
        ValidateXml(result.schemaLocation, data, request.toClipboard, result.namespaceUri, options);
    // SchemaUnavailable and LoadFailed leave validated false and set no message; ValidateXml has
    // already reported those through the interaction.
    outcome.validated =
        check.status == XmlValidationStatus::Valid || check.status == XmlValidationStatus::Invalid;
    outcome.valid = check.valid();
    if (check.valid()) {
        outcome.message = XmlSavedMessage(request.toClipboard, outcome.fileName);
    } else if (check.status == XmlValidationStatus::Invalid) {
        // The temporary window is built on every invalid result but used only when no errorWindow
        // was passed.
        Tfrm_XMLError temporary(editor);
        ShowXmlError(errorWindow ? *errorWindow : temporary, XmlErrorMessage(check), result.componentName,
                     outcome.fileName);
    }
    return outcome;
}

void OpenXmlPreview(const QString& fileName) {
    // An empty name means no file was exported in this session, so the user is told to export
    // first.
    if (fileName.isEmpty()) {
        ShowBox(BoxInfo, XmlMessage(XmlMsg::PreviewAfterExport));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        ShowBox(BoxWarning, XmlMessage(XmlMsg::NoXmlViewer, QDir::toNativeSeparators(fileName)));
}
