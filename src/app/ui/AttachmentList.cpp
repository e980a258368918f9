/*
 * Builds and runs the modal list of one declaration's attachments: two button rows over a grid fed
 * by a TFormsModel, with keyboard shortcuts taken from the grid by an event filter.
 * ShowAttachments fills the new-attachment menu from the declaration's attachment types and binds
 * the dialog to a TDane store only while exec() runs, so every action first checks dane_ or goes
 * through currentAttachment(). Each action changes the store, then calls Reload, which refills the
 * grid and keeps the same FOR_ID selected. When figures may have changed, RefreshDeclaration sends
 * text from ImportFromAttachments into the open declaration editor, which is found by window name.
 * An empty pm_Nowy means the declaration takes no attachments, and the refresh and export paths
 * stop on it.
 */
#include "app/ui/AttachmentList.h"
#include "util/ui/WindowPlacement.h"

#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/AppMessages.h"
#include "app/ui/FormsModel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StoreEditing.h"
#include "forms/Attachments.h"
#include "forms/FormTypes.h"
#include "forms/ui/FormEditor.h"
#include "import/ImportRun.h"
#include "import/ui/ImportWindows.h"
#include "store/Dane.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/ui/HelpViewer.h"

namespace {

// Adds a captioned button to a bar. Auto-default is off so that Enter does not press it; Enter is
// left to the grid, where eventFilter turns it into Edycja.
QPushButton* barButton(QWidget* parent, QHBoxLayout* bar, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus); // the keys belong to the grid
    bar->addWidget(b);
    return b;
}

} // namespace

TfrmListaZalacznikow::TfrmListaZalacznikow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmListaZalacznikow"));
    setWindowTitle(AppMessage(AppMsg::AttachmentsTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnl_Top"));
    auto* topBar = new QHBoxLayout(top);
    topBar->setContentsMargins(6, 6, 6, 3);
    btn_Zamknij = barButton(top, topBar, QStringLiteral("btn_Zamknij"), QStringLiteral("&Zamknij listę"));
    topBar->addSpacing(12);
    btn_Nowy = barButton(top, topBar, QStringLiteral("btn_Nowy"), QStringLiteral("&Nowy"));
    btn_Edycja = barButton(top, topBar, QStringLiteral("btn_Edycja"), QStringLiteral("&Edycja"));
    btn_Kopia = barButton(top, topBar, QStringLiteral("btn_Kopia"), QStringLiteral("U&twórz kopię"));
    btn_Usun = barButton(top, topBar, QStringLiteral("btn_Usun"), QStringLiteral("U&suń"));
    btn_Uwagi = barButton(top, topBar, QStringLiteral("btn_Uwagi"), QStringLiteral("&Uwagi"));
    topBar->addStretch(1);

    auto* second = new QWidget(this);
    second->setObjectName(QStringLiteral("pnl_Eksport"));
    auto* secondBar = new QHBoxLayout(second);
    secondBar->setContentsMargins(6, 0, 6, 3);
    btn_PM = barButton(second, secondBar, QStringLiteral("btn_PM"), QStringLiteral("P/M"));
    btn_PM->setToolTip(QStringLiteral("Załącznik podatnika / małżonka"));
    secondBar->addSpacing(12);
    lbl_Eksport = new QLabel(QStringLiteral("Eksport danych do deklaracji macierzystej:"), second);
    lbl_Eksport->setObjectName(QStringLiteral("lbl_Eksport"));
    secondBar->addWidget(lbl_Eksport);
    btn_EksportWybrany = barButton(second, secondBar, QStringLiteral("btn_EksportWybrany"),
                                   QStringLiteral("z wy&branego załącznika"));
    btn_EksportWszystkie = barButton(second, secondBar, QStringLiteral("btn_EksportWszystkie"),
                                     QStringLiteral("ze &wszystkich załączników"));
    secondBar->addStretch(1);

    pm_Nowy = new QMenu(this);
    pm_Nowy->setObjectName(QStringLiteral("pm_Nowy"));

    // The grid's event filter is what gives Insert, Enter, F2, Delete and F1 their meaning (see
    // eventFilter).
    Model = new TFormsModel(FormsList::Zalaczniki, this);
    grd_Zalaczniki = MakeFormsGrid(QStringLiteral("grd_Zalaczniki"), Model, this);
    grd_Zalaczniki->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(second);
    layout->addWidget(grd_Zalaczniki, 1);

    connect(btn_Zamknij, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Nowy, &QPushButton::clicked, this, &TfrmListaZalacznikow::Nowy);
    connect(btn_Edycja, &QPushButton::clicked, this, &TfrmListaZalacznikow::Edycja);
    connect(btn_Kopia, &QPushButton::clicked, this, &TfrmListaZalacznikow::UtworzKopie);
    connect(btn_Usun, &QPushButton::clicked, this, &TfrmListaZalacznikow::Usun);
    connect(btn_Uwagi, &QPushButton::clicked, this, &TfrmListaZalacznikow::Uwagi);
    connect(btn_PM, &QPushButton::clicked, this, &TfrmListaZalacznikow::ToggleSpouseVariant);
    // One handler serves both export buttons: false exports the selected attachment only, true
    // exports every attachment.
    connect(btn_EksportWybrany, &QPushButton::clicked, this, [this] { ExportToParent(false); });
    connect(btn_EksportWszystkie, &QPushButton::clicked, this, [this] { ExportToParent(true); });
    connect(grd_Zalaczniki, &QTableView::doubleClicked, this, &TfrmListaZalacznikow::Edycja);
    // Wide enough for every column, as far as the screen allows.
    int width = grd_Zalaczniki->verticalHeader()->width() + 2 * grd_Zalaczniki->frameWidth() + 24 +
                grd_Zalaczniki->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00"));
    // Adds every column but the last. The last column is counted as the width of the date-time
    // sample text measured above plus 24 pixels, not as its current width.
    for (int i = 0; i + 1 < Model->columnCount(); ++i)
        width += grd_Zalaczniki->columnWidth(i);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The room is 90% of the primary screen's usable width, or 1000 when there is no screen.
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 : 1000;
    // The width is clamped between 820 and the room, never below 820. Example: columns needing
    // 1400 on a 1280-wide screen give room 1152, so the width is 1152; on an 800-wide screen the
    // room is 720, the upper bound is raised to 820, and the width is 820. The height always
    // starts at 380.
    resize(qBound(820, width, qMax(820, room)), 380);
}

// Takes the window name from the editor's entry and hands the keyboard back to that editor when
// the list closes.
void TfrmListaZalacznikow::ShowAttachments(TDane& dane, FormEditorWindow& declaration) {
    ShowAttachments(dane, declaration.Entry().windowName, &declaration);
}

void TfrmListaZalacznikow::ShowAttachments(TDane& dane, const QString& windowName, QWidget* declaration) {
    QStringList types;
    // If the types cannot be read, the error is reported and nothing else changes; dane_ stays
    // unset.
    try {
        types = AttachmentTypesOf(windowName);
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    // The menu is rebuilt before the empty check, so an empty menu left behind marks a declaration
    // without attachment types.
    pm_Nowy->clear();
    for (const QString& type : types)
        pm_Nowy->addAction(AttachmentMenuCaption(type))->setData(type);
    if (types.isEmpty()) {
        ShowBox(BoxInfo, AppMessage(AppMsg::NoAttachmentsForType), AppMessage(AppMsg::InformationCaption));
        return;
    }
    // The store is bound only once attachment types are known to exist.
    dane_ = &dane;
    windowName_ = windowName;
    const FormRow* master = dane.Forms().current();
    setWindowTitle(AppMessage(AppMsg::AttachmentsTitle) + (master ? master->C_FOR_TYP.trimmed() : QString()));
    // Emptying the model first keeps Reload from keeping a row left over from the previous opening
    // of this dialog.
    Model->SetRows({});
    Reload();
    // The saved placement is restored only on the first opening of this dialog object; later
    // openings keep wherever the dialog last was.
    if (!placed_) {
        restorePlacement();
        placed_ = true;
    }
    grd_Zalaczniki->setFocus();
    // Blocks until the list closes. Afterwards the rows are dropped and dane_ is cleared, so any
    // action that comes later finds no store and does nothing.
    exec();
    Model->SetRows({});
    dane_ = nullptr;
    // The keyboard goes back to the declaration.
    if (declaration) declaration->activateWindow();
}

// accept, reject and closing the window all pass through done, so the placement is saved however
// the list ends.
void TfrmListaZalacznikow::done(int result) {
    savePlacement();
    QDialog::done(result);
}

// Called after each editor-based action (new, edit) returns.
void TfrmListaZalacznikow::comeBack() {
    // An attachment's editor has closed: the keyboard belongs to the list again.
    activateWindow();
    grd_Zalaczniki->setFocus();
}

// The id to keep is the grid's current row, or else the store's current attachment, or else 0. If
// loading fails, the grid is emptied and the error is reported, but a selection is still
// attempted.
void TfrmListaZalacznikow::Reload() {
    if (!dane_) return;
    const FormRow* before = Model->RowAt(grd_Zalaczniki->currentIndex().row());
    const int keep =
        before ? before->FOR_ID : (dane_->Zalaczniki().current() ? dane_->Zalaczniki().current()->FOR_ID : 0);
    try {
        Model->SetRows(dane_->CurrentAttachments());
    } catch (const std::exception& e) {
        Model->SetRows({});
        ReportError(e);
    }
    selectId(keep);
}

// When RowOf gives a negative row, for example for id 0 or an id that has gone, the first row is
// selected.
void TfrmListaZalacznikow::selectId(int forId) {
    SelectGridRow(grd_Zalaczniki, qMax(0, Model->RowOf(forId)));
}

// Returns null when the list is not bound, no row is current, or the store can no longer locate
// that id. CopyAttachment and DeleteRecord take no row id; they work from the store's current
// record, which this locate sets.
const FormRow* TfrmListaZalacznikow::currentAttachment() {
    if (!dane_) return nullptr;
    const FormRow* row = Model->RowAt(grd_Zalaczniki->currentIndex().row());
    if (!row || !dane_->Zalaczniki().locate(row->FOR_ID)) return nullptr;
    return row;
}

// The menu pops up just below the button. An item's data holds the type code it was built with.
void TfrmListaZalacznikow::Nowy() {
    if (!dane_ || pm_Nowy->isEmpty()) return;
    QAction* chosen = pm_Nowy->exec(btn_Nowy->mapToGlobal(QPoint(0, btn_Nowy->height())));
    if (chosen) NewAttachment(chosen->data().toString());
}

void TfrmListaZalacznikow::NewAttachment(const QString& typeCode) {
    if (!dane_) return;
    // The editor is told true for a new record and given the chosen type code.
    const bool saved = OpenEditor(*dane_, true, typeCode, true, this);
    // The new attachment's id is taken from the store's current record right after the editor
    // returns, and only when it was saved. Reload alone would keep the grid's previous row, so the
    // id is selected after it.
    const int id = saved && dane_->Zalaczniki().current() ? dane_->Zalaczniki().current()->FOR_ID : 0;
    Reload();
    if (id) selectId(id);
    if (saved) RefreshDeclaration();
    comeBack();
}

void TfrmListaZalacznikow::Edycja() {
    const FormRow* row = currentAttachment();
    if (!row) return;
    const QString type = row->FOR_TYP;
    // false opens the store's current attachment, which currentAttachment has just located,
    // instead of creating one.
    const bool saved = OpenEditor(*dane_, false, type, true, this);
    Reload();
    if (saved) RefreshDeclaration();
    comeBack();
}

void TfrmListaZalacznikow::UtworzKopie() {
    const FormRow* row = currentAttachment();
    if (!row) return;
    try {
        // CopyAttachment returns the copy's id, which is selected once the grid is refilled. On
        // failure the grid is still reloaded to show whatever the store holds.
        const int copy = dane_->CopyAttachment();
        Reload();
        selectId(copy);
        RefreshDeclaration();
    } catch (const std::exception& e) {
        ReportError(e);
        Reload();
    }
}

void TfrmListaZalacznikow::Usun() {
    if (!currentAttachment()) return;
    if (ShowBox(BoxYesNo, AppMessage(AppMsg::DeleteQuestion), AppMessage(AppMsg::DeleteCaption)) !=
        BoxResult::Yes)
        return;
    QString removedType;
    try {
        // The answer took a while: make sure the row deleted is the one shown.
        if (const FormRow* row = currentAttachment()) {
            // The type is kept so that the declaration's figures coming from that type can be
            // cleared after the row is gone.
            removedType = row->FOR_TYP;
            dane_->DeleteRecord(dane_->Zalaczniki());
        }
    } catch (const std::exception& e) {
        // An empty type after a failure means no refresh of the declaration is made.
        removedType.clear();
        ReportError(e);
    }
    Reload();
    if (!removedType.isEmpty()) RefreshDeclaration({removedType});
}

void TfrmListaZalacznikow::Uwagi() {
    const FormRow* row = currentAttachment();
    if (!row) return;
    QString text = row->FOR_UWAGI;
    // AskRemark edits text in place. false means it was cancelled, and nothing is written.
    if (!AskRemark(this, text)) return;
    try {
        dane_->UpdateFormColumn(row->FOR_ID, FormColumn::Remark, text);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    Reload();
}

void TfrmListaZalacznikow::ToggleSpouseVariant() {
    // Only acts when the parent declaration's type (the store's current form) allows spouse
    // variants.
    if (!dane_ || !dane_->Forms().current() || !AllowsSpouseVariants(dane_->Forms().current()->FOR_TYP))
        return;
    const FormRow* row = currentAttachment();
    if (!row) return;
    const QString toggled = ToggledSpouseVariant(row->FOR_TYP);
    // An empty toggled type means this attachment type has no taxpayer/spouse counterpart.
    if (toggled.isEmpty()) return;
    const QString before = row->FOR_TYP;
    try {
        dane_->UpdateFormColumn(row->FOR_ID, FormColumn::Type, toggled);
    } catch (const std::exception& e) {
        ReportError(e);
        Reload();
        return;
    }
    Reload();
    // The old type is passed as cleared, because figures filed under it must be removed from the
    // declaration.
    RefreshDeclaration({before});
}

// Scans the top-level windows for a form editor whose entry has the remembered window name. If
// several match, the last one in the list is returned.
FormEditorWindow* TfrmListaZalacznikow::declarationEditor() const {
    FormEditorWindow* declaration = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<FormEditorWindow*>(w);
            editor && editor->Entry().windowName == windowName_)
            declaration = editor;
    return declaration;
}

void TfrmListaZalacznikow::applyToDeclaration(bool all, const QStringList& clearedTypes) {
    FormEditorWindow* declaration = declarationEditor();
    if (!declaration || !dane_) return;
    // The store's current attachment is remembered and located again after the import, so the
    // list's cursor ends where it was whatever the import moved. -1 means there was none to
    // restore.
    const int remembered = dane_->Zalaczniki().current() ? dane_->Zalaczniki().current()->FOR_ID : -1;
    QString text;
    try {
        text = ImportFromAttachments(*dane_, windowName_, all, clearedTypes);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    if (remembered >= 0) dane_->Zalaczniki().locate(remembered);
    // Empty text, including after a failed import, leaves the declaration untouched. Otherwise the
    // text is applied and the declaration recalculated.
    if (text.isEmpty()) return;
    declaration->Document().ApplyDocumentText(text);
    declaration->Recalculate();
}

void TfrmListaZalacznikow::RefreshDeclaration(const QStringList& clearedTypes) {
    // A declaration without attachment types has nothing to refresh.
    if (pm_Nowy->isEmpty()) return;
    applyToDeclaration(true, clearedTypes);
}

void TfrmListaZalacznikow::ExportToParent(bool all) {
    if (pm_Nowy->isEmpty()) return;
    if (!all && Model->rowCount() == 0) return;
    if (!dane_) return;
    const FormRow* chosen = Model->RowAt(grd_Zalaczniki->currentIndex().row());
    const int remembered = dane_->Zalaczniki().current() ? dane_->Zalaczniki().current()->FOR_ID : -1;
    // For a single export, the grid's row must be located in the store, which makes it the current
    // attachment the import works on. Example: with no row selected nothing is exported.
    if (!all && (!chosen || !dane_->Zalaczniki().locate(chosen->FOR_ID))) return;
    applyToDeclaration(all, {});
    // Puts back the attachment that was current before the export chose the grid's row.
    if (remembered >= 0) dane_->Zalaczniki().locate(remembered);
}

bool TfrmListaZalacznikow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grd_Zalaczniki && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl and Alt combinations are passed on, so they keep their usual meaning, such as the
        // buttons' mnemonics.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QDialog::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Insert:
            Nowy();
            // Returning true stops the grid from also handling the key, for example moving a row
            // on Enter.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            Edycja();
            return true;
        case Qt::Key_Delete:
            Usun();
            return true;
        case Qt::Key_F1:
            ShowHelpWindow(this, HelpPagePath(QStringLiteral("Zalaczniki")), QStringLiteral("Zalaczniki"));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmListaZalacznikow::restorePlacement() {
    // The placement is stored under the object name set in the constructor, so it is shared by
    // every instance.
    RestoreWindowPlacement(*this, objectName(), PlacementParts::PositionAndSize);
}

void TfrmListaZalacznikow::savePlacement() {
    SaveWindowPlacement(*this, objectName(), PlacementParts::PositionAndSize);
}
