/*
 * Runs a print script (held in script_) either into a preview window or to the printer, and shows
 * the script's description, its file and the chosen printer. The buttons and the F8 to F11 keys
 * call the same public methods, so a caller can drive Preview or Print without showing the dialog.
 * Preview and Print both go through run(), which links the progress bar to the script's page
 * engine only while the script runs. Afterwards they look at the engine's recorded pages. printer_
 * is shared by every path: SetupPrinter changes it, Print prints on it, and the preview window
 * gets a pointer to it. Every action that changes the script file or the printer ends with
 * Refresh.
 */
#include "print/ui/ScriptForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "print/PrintMessages.h"
#include "print/ui/PreviewForm.h"
#include "print/ui/PrintBarForm.h"
#include "print/ui/PrintDialog.h"
#include "print/ui/ScriptWindows.h"
#include "util/Settings.h"

TfrmScript::TfrmScript(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmScript"));
    setWindowTitle(script_.Title);
    // The bar belongs to the dialog, but the engine only sees it while run() is working.
    bar_ = new TPrintBarForm(this);
    auto* layout = new QVBoxLayout(this);
    auto* info = new QFormLayout;
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("lbl_Wydruk"));
    scriptFile_ = new QLabel(this);
    scriptFile_->setObjectName(QStringLiteral("lbl_Arkusz"));
    scriptFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    printerName_ = new QLabel(this);
    printerName_->setObjectName(QStringLiteral("lbl_Drukarka"));
    info->addRow(QStringLiteral("Wydruk:"), description_);
    info->addRow(QStringLiteral("Arkusz:"), scriptFile_);
    // This row has no caption because its text may be a printer name, a PDF file path or a
    // no-printer message, all from PrinterName.
    info->addRow(QString(), printerName_);
    layout->addLayout(info);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lbl_Status"));
    layout->addWidget(status_);

    // Auto-default is off so that a focused button does not take over Enter; only Preview, made
    // the default below, answers it.
    const auto button = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    auto* preview = button(QStringLiteral("btn_Podglad"), QStringLiteral("F9 Podgląd"));
    auto* print = button(QStringLiteral("btn_Wydruk"), QStringLiteral("F8 Wydruk"));
    auto* close = button(QStringLiteral("btn_Wyjscie"), QStringLiteral(" Wyjście"));
    auto* change = button(QStringLiteral("btn_ZmienArkusz"), QStringLiteral("Zmień arkusz"));
    auto* edit = button(QStringLiteral("btn_EdycjaArkusza"), QStringLiteral("Edycja arkusza"));
    auto* setup = button(QStringLiteral("btn_UstawDrukarke"), QStringLiteral("Ustaw drukarkę"));
    auto* row1 = new QHBoxLayout;
    row1->addWidget(preview);
    row1->addWidget(print);
    row1->addWidget(close);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(change);
    row2->addWidget(edit);
    row2->addWidget(setup);
    layout->addLayout(row1);
    layout->addLayout(row2);
    preview->setDefault(true);

    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(print, &QPushButton::clicked, this, [this] { Print(); });
    // Closing goes through reject, the same way as Esc.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(change, &QPushButton::clicked, this, &TfrmScript::ChangeScript);
    connect(edit, &QPushButton::clicked, this, &TfrmScript::EditScript);
    connect(setup, &QPushButton::clicked, this, &TfrmScript::SetupPrinter);
    // Fills the labels once all of them exist.
    Refresh();
}

TfrmScript::~TfrmScript() = default;

QString TfrmScript::PrinterName() const {
    // PDF output with a file name chosen shows that path in place of a printer name.
    if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
        return printer_.outputFileName();
    // If no printer is installed, or none is named, a message is shown rather than an empty label.
    if (QPrinterInfo::availablePrinters().isEmpty() || printer_.printerName().isEmpty())
        return PrintMessage(PrintMsg::NoPrinterName);
    return printer_.printerName();
}

void TfrmScript::Refresh() {
    setWindowTitle(script_.Title);
    description_->setText(script_.Description);
    scriptFile_->setText(script_.ScriptFile);
    printerName_->setText(PrinterName());
}

bool TfrmScript::run() {
    status_->setText(PrintMessage(PrintMsg::PreparingTitle));
    // Lets the status text paint before the script run holds the event loop.
    QApplication::processEvents();
    PageRecorder& engine = script_.Engine();
    engine.Progress = bar_;
    const bool ok = script_.Run();
    // Unhooks the bar so the engine does not keep a pointer to it after the run.
    engine.Progress = nullptr;
    status_->clear();
    return ok;
}

bool TfrmScript::Preview() {
    const bool ok = run();
    // A cancelled run or one that recorded no pages shows nothing and returns false. Pages
    // recorded before an error are still previewed, and ok then carries the failure.
    if (script_.Engine().Cancelled() || script_.Engine().PageCount() == 0) return false;
    TPreviewForm preview(script_.Engine(), this);
    preview.printer = &printer_;
    preview.SetZoomIndex(int(script_.Engine().StartPercent));
    // With a hook set, the preview is handed to it in place of the modal exec. Either way the
    // preview object is destroyed when this method returns, so the hook must use it inside the
    // call.
    if (previewHook) {
        previewHook(preview);
    } else {
        preview.setWindowState(Qt::WindowMaximized);
        preview.exec();
    }
    return ok;
}

bool TfrmScript::Print() {
    const bool ok = run();
    if (script_.Engine().Cancelled() || script_.Engine().PageCount() == 0) return false;
    // PrintPages reads this flag from the engine, so the script's choice is copied there first.
    script_.Engine().ShowPrintDialog = script_.ShowPrintDialog;
    // The device's own copy count is saved and put back afterwards, so the script's Copies applies
    // to this print only. A Copies of 0 or less still prints once: max(1, 0) gives 1.
    const int copies = printer_.copyCount();
    printer_.setCopyCount(std::max(1, script_.Copies));
    const bool printed = PrintPages(script_.Engine(), printer_, this);
    printer_.setCopyCount(copies);
    // True only when the script ran without error and PrintPages succeeded.
    return ok && printed;
}

void TfrmScript::SetupPrinter() {
    // PDF files go where the print dialog puts them, and a folder chosen here is kept for both.
    const auto settings = OpenSettings();
    PrintDialogSettings kept = PrintDialogSettings::Read(*settings);
    const QString before = kept.pdfFolder;
    // The settings are written only when the dialog was accepted and the PDF folder actually
    // changed.
    if (ChoosePrinter(printer_, this, PrintMessage(PrintMsg::SetUpPrinter), &kept.pdfFolder) &&
        kept.pdfFolder != before)
        kept.Write(*settings);
    // Refreshes even after a cancelled dialog.
    Refresh();
}

void TfrmScript::EditScript() {
    // With no script file there is nothing to open.
    if (script_.ScriptFile.isEmpty()) return;
    TfrmEditScript editor(this);
    // Open shows its own error box, so a failed read just skips the editor.
    if (editor.Open(script_.ScriptFile)) editor.exec();
}

void TfrmScript::ChangeScript() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Wybierz formularz..."), QFileInfo(script_.ScriptFile).absolutePath(),
        QStringLiteral("Formularze (*.ark,*.scr) (*.scr *.ark);;Wszystkie pliki (*.*) (*)"));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty()) return;
    AddChosenScriptFolder(QFileInfo(file).absolutePath());
    // This only switches the file; nothing runs until Preview or Print.
    script_.ScriptFile = file;
    Refresh();
}

void TfrmScript::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F8:
        Print();
        return;
    case Qt::Key_F9:
        Preview();
        return;
    case Qt::Key_F10:
        SetupPrinter();
        return;
    case Qt::Key_F11:
        EditScript();
        return;
    default:
        // Other keys, Esc among them, keep the dialog's normal handling.
        QDialog::keyPressEvent(event); // Esc closes
    }
}
