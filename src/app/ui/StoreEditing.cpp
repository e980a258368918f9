#include "app/ui/StoreEditing.h"
#include "util/Settings.h"

#include <QApplication>
#include <QDate>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/AppMessages.h"
#include "app/ui/AppWindows.h"
#include "app/ui/AttachmentList.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtInteraction.h"
#include "efile/ui/FilingWindows.h"
#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "forms/ui/FormEditor.h"
#include "import/AttachmentFigures.h"
#include "import/ImportRun.h"
#include "import/ui/ImportWindows.h"
#include "print/PrintJob.h"
#include "print/ui/PrintDialog.h"
#include "store/GlobalKonfig.h"
#include "store/ui/NotesWindow.h"
#include "store/ui/ReferencePickers.h"
#include "util/Interaction.h"
#include "xml/ui/XmlErrorWindow.h"
#include "xml/ui/XmlExportCommand.h"

namespace {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Before a declaration is printed or exported: its figures from its attachments brought up to
// date, the form recalculated and stored again. False when storing failed (the person was told).
bool refreshFromAttachments(TDane& dane, FormEditorWindow& editor) {
    if (editor.IsAttachment()) return true;
    const FormRow* declaration = dane.Forms().current();
    if (!declaration) return true;
    QString text;
    try {
        QList<AttachmentDocument> attachments;
        for (const FormRow& a : dane.CurrentAttachments(true))
            attachments.append({a.FOR_TYP, a.FOR_DANE});
        // Without attachments there is nothing to bring; figures typed by hand stay.
        if (attachments.isEmpty()) return true;
        text = FiguresFromAttachments(editor.Document().typeCode(), dane.DocumentText(declaration->FOR_ID),
                                      attachments);
    } catch (const std::exception& e) {
        ShowBox(BoxError, errorText(e));
        return false;
    }
    if (text.isEmpty()) return true;
    editor.Document().ApplyDocumentText(text);
    return editor.SaveIntermediate(true);
}

// The window names of the editors now open, kept by the main window.
QStringList* openEditors() {
    return App.frmMain ? &App.frmMain->OpenEditors : nullptr;
}

} // namespace

bool SaveEditorDocument(TDane& dane, FormEditorWindow& editor, bool isNew, bool isAttachment) {
    // The save writes only what the editor owns, so a remark changed in a list meanwhile stays.
    dane.Notatki = editor.Notes();
    return dane.SaveDocument(isNew, editor.Document(), isAttachment);
}

bool OpenEditor(TDane& dane, bool isNew, const QString& typeCode, bool isAttachment, QWidget* parent) {
    ShowInfoBox(QStringLiteral("Trwa otwieranie formularza..."));
    StoreEditorHost host(dane);
    std::unique_ptr<FormEditorWindow> editor;
    QString name;
    try {
        if (!dane.Connected()) throw std::runtime_error(AppMessage(AppMsg::NoDatabase).toStdString());
        const FormType* type = FindFormType(typeCode);
        if (!type) throw LayoutError(FormMessage(FormMsg::UnknownFormType).arg(typeCode).toStdString());
        name = type->windowName();
        // Editors are modal, so the same one can only be asked for again from inside itself.
        if (openEditors() && openEditors()->contains(name))
            throw std::runtime_error(
                AppMessage(AppMsg::FormAlreadyOpen).arg(OfficialFormName(type->typeCode())).toStdString());
        editor = FormEditorWindow::Create(type->typeCode(), &host, parent);
        editor->SetIsAttachment(isAttachment);
        editor->SetTestTools(TestMode);
        if (isNew) {
            dane.Notatki.clear();
            editor->Document().ProposeNewValues();
        } else {
            const FormsDataSet& ds = isAttachment ? dane.Zalaczniki() : dane.Forms();
            if (!ds.current()) throw std::runtime_error("Brak dokumentu do otwarcia");
            // A filed declaration is changed by a correction: ask before it is edited.
            if (!isAttachment) {
                HideInfoBox();
                if (!efile_ui::MayEditFiled(parent, StoreTarget(dane), ds.current()->FOR_ID)) return false;
            }
            // Text and notes as stored now, read by the document's id (lists hold no texts).
            dane.LoadDocument(editor->Document(), isAttachment);
            editor->SetStoredText(dane.DocumentText(ds.current()->FOR_ID));
        }
        editor->SetNotes(dane.Notatki);
        editor->SetIsNew(isNew);
        if (isAttachment) {
            // The attachment takes the declaration's identity; notes stay the attachment's own.
            QtImportInteraction windows(parent);
            if (const std::optional<QString> text = ImportIntoAttachment(dane, name, isNew))
                editor->Document().ApplyDocumentText(*text);
        }
    } catch (const std::exception& e) {
        HideInfoBox();
        ShowBox(BoxError, errorText(e));
        return false;
    }
    if (QStringList* names = openEditors()) names->append(name);
    HideInfoBox();
    editor->SetProgramVersionText(ProgramVersion());

    bool saved = false;
    for (;;) {
        if (editor->exec() != QDialog::Accepted) {
            if (!isAttachment) {
                try {
                    dane.CommitAndRefresh(false);
                } catch (const std::exception& e) {
                    ShowBox(BoxError, errorText(e));
                }
            }
            break;
        }
        try {
            SaveEditorDocument(dane, *editor, editor->IsNew(), isAttachment);
            editor->SetIsNew(false); // stored now: a second attempt must not add another row
            if (!isAttachment) dane.CommitAndRefresh(true);
            saved = true;
            break;
        } catch (const std::exception& e) {
            // The editor comes back with everything typed; cancelling it then drops the work.
            ShowBox(BoxError, errorText(e));
        }
    }
    if (QStringList* names = openEditors()) names->removeOne(name);
    return saved;
}

void ReportError(const std::exception& e) {
    ShowBox(BoxError, QString::fromUtf8(e.what()));
}

bool AskRemark(QWidget* parent, QString& text) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlg_Notatka"));
    dialog.setWindowTitle(QStringLiteral("Notatka"));
    dialog.setLabelText(AppMessage(AppMsg::NoteLabel));
    dialog.setTextValue(text);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Anuluj"));
    // Room for a remark of the whole length the list keeps (the dialog sizes itself to its edit).
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(250);
        edit->setMinimumWidth(480);
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
}

// ---------------------------------------------------------------------------------------------

EditorHost::SaveResult StoreEditorHost::SaveDocument(FormEditorWindow& editor, bool isNew,
                                                     bool isAttachment) {
    try {
        return {true, SaveEditorDocument(dane_, editor, isNew, isAttachment)};
    } catch (const std::exception& e) {
        ShowBox(BoxError, errorText(e));
        return {false, false};
    }
}

void StoreEditorHost::EditNotes(FormEditorWindow& editor) {
    if (!App.frmNotatki) {
        NullEditorHost::Instance().EditNotes(editor);
        return;
    }
    QString notes = editor.Notes();
    App.frmNotatki->Execute(notes);
    editor.SetNotes(notes);
}

bool StoreEditorHost::PickTaxOffice(FormEditorWindow& editor, const QString& currentCode, QString* code,
                                    QString* name) {
    QString c = currentCode, n;
    if (!::PickTaxOffice(dane_, &editor, c, n)) return false;
    *code = c;
    *name = n;
    return true;
}

bool StoreEditorHost::PickOrganisation(FormEditorWindow& editor, const QString& currentKrs, QString* krs) {
    QString k = currentKrs;
    if (!::PickOrganisation(dane_, &editor, k)) return false;
    *krs = k;
    return true;
}

void StoreEditorHost::EditAttachments(FormEditorWindow& editor) {
    if (App.frmListaZalacznikow) {
        App.frmListaZalacznikow->ShowAttachments(dane_, editor);
        return;
    }
    TfrmListaZalacznikow list(&editor);
    list.ShowAttachments(dane_, editor);
}

QStringList StoreEditorHost::PrintTemplates(FormEditorWindow& editor) {
    return PrintTemplateCaptions(editor.Document().typeCode());
}

void StoreEditorHost::Print(FormEditorWindow& editor, int templateIndex) {
    if (!refreshFromAttachments(dane_, editor)) return;
    // What is printed is what has just been stored.
    const FormRow* row = editor.IsAttachment() ? dane_.Zalaczniki().current() : dane_.Forms().current();
    QString text;
    try {
        if (row) text = dane_.DocumentText(row->FOR_ID);
    } catch (const std::exception& e) {
        ShowBox(BoxError, errorText(e));
        return;
    }
    FirebirdScriptDatabase database(dane_);
    // A declaration may print with its attachments, as stored now, in the order of its list.
    QList<PrintItem> attachments;
    if (!editor.IsAttachment() && row) {
        try {
            attachments = StoredPrintItems(dane_, row->FOR_ID).mid(1);
        } catch (const std::exception&) {
            attachments.clear(); // the declaration still prints alone
        }
    }
    ShowPrintDialog(&editor, editor.Document().typeCode(), templateIndex, text, editor.windowTitle(),
                    editor.ProgramVersionText(), &database, OpenSettings().get(), attachments);
}

bool StoreEditorHost::ExportXml(FormEditorWindow& editor, XmlTarget target) {
    if (target == XmlTarget::Preview) {
        OpenXmlPreview(lastExportFile_);
        return true;
    }
    if (!refreshFromAttachments(dane_, editor)) return false;
    XmlExportRequest request;
    try {
        // What is exported is what is stored: the editor has just saved the declaration. Its
        // attachments carry its identity as it stands now.
        const FormRow* declaration = dane_.Forms().current();
        if (!declaration) throw std::runtime_error("Brak dokumentu do eksportu");
        request.typeCode = editor.Document().typeCode();
        request.declarationText = dane_.DocumentText(declaration->FOR_ID);
        for (const FormRow& a : dane_.CurrentAttachments(true))
            request.attachments.append(
                {a.FOR_TYP, WithDeclarationIdentity({a.FOR_TYP, a.FOR_DANE}, request.typeCode,
                                                    request.declarationText)});
    } catch (const std::exception& e) {
        ShowBox(BoxError, errorText(e));
        return false;
    }
    // The form's own checks come first: what they find goes to the tax office only when asked.
    if (const QStringList messages = editor.Engine().ErrorHints(); !messages.isEmpty()) {
        if (ShowBox(BoxYesNo, ExportCheckQuestion(messages), BoxCaption(BoxWarning)) != BoxResult::Yes)
            return false;
    }
    request.toClipboard = target == XmlTarget::Clipboard;
    const TGlobalKonfig& konfig = dane_.konfig();
    if (!konfig.NazwaFirmy.isEmpty()) request.initialFolder = konfig.KatalogFirmy;
    request.validation.localRepository = konfig.LocalRepository;
    const XmlExportOutcome outcome =
        RunXmlExport(&editor, request, qobject_cast<Tfrm_XMLError*>(App.frm_XMLError));
    if (!outcome.written) return false;
    if (!outcome.fileName.isEmpty()) lastExportFile_ = outcome.fileName;
    if (!outcome.message.isEmpty() && editor.ErrorHint()) {
        QString html = outcome.message.toHtmlEscaped();
        html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        editor.ErrorHint()->clear();
        editor.ErrorHint()->appendHtml(QStringLiteral("<span style=\"color:#008000\">%1</span>").arg(html));
    }
    return true;
}

DatabaseTarget StoreTarget(TDane& dane) {
    const TGlobalKonfig& k = dane.konfig();
    return dane.Connected() ? DatabaseTarget{k.AdresSieciowySerwera, k.BazaDanych, k.Uzytkownik, k.Haslo}
                            : DatabaseTarget{};
}

void StoreEditorHost::FileDeclaration(FormEditorWindow& editor, FilingAction action) {
    const FormRow* row = editor.IsAttachment() ? nullptr : dane_.Forms().current();
    if (!row) {
        ShowBox(BoxWarning, AppMessage(AppMsg::SendFromDeclaration));
        return;
    }
    const int id = row->FOR_ID;
    const DatabaseTarget target = StoreTarget(dane_);
    switch (action) {
    case FilingAction::Send:
        // What is filed is kept: the declaration is committed before it goes.
        if (ShowBox(BoxYesNo, AppMessage(AppMsg::SendCommitsFirst)) != BoxResult::Yes) return;
        try {
            dane_.CommitAndRefresh(true);
            dane_.Forms().locate(id);
        } catch (const std::exception& e) {
            ReportError(e);
            return;
        }
        efile_ui::SendDeclaration(&editor, target, id);
        return;
    case FilingAction::FetchUpo:
        efile_ui::FetchUpo(&editor, target, id);
        return;
    case FilingAction::ShowUpo:
        efile_ui::ShowUpo(&editor, target, id);
        return;
    }
}

bool StoreEditorHost::ImportData(FormEditorWindow& editor, QString* documentText) {
    QtImportInteraction windows(&editor);
    const std::optional<QString> text = ImportFromScript(editor.Entry().windowName + QStringLiteral(".imp"),
                                                         QString(), &dane_, dane_.konfig());
    if (!text) return false;
    *documentText = *text;
    return true;
}
