/*
 * Implements the print dialog and the free functions that open it. A caller prepares it with
 * PrintTemplate (plus SetAttachments) or PrintDocuments, then runs it. Drukuj and Pokaz each build
 * a fresh TScriptPrinter; Prepare records pages into its engine, and those pages go to PrintPages
 * or to the preview. The options are read from the settings in the constructor and written back in
 * done. printer_ and pdfFolder_ persist across actions, and ChoosePrinter changes both.
 */
#include "print/ui/PrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <functional>

#include "print/PrintJob.h"
#include "print/PrintMessages.h"
#include "print/ScriptMessages.h"
#include "print/ScriptPrinter.h"
#include "print/SvgTemplate.h"
#include "print/ui/PreviewForm.h"
#include "print/ui/PrintBarForm.h"
#include "print/ui/ScriptWindows.h"
#include "store/Dane.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Settings.h"

TfrmPrint::TfrmPrint(QSettings* settings, QWidget* parent) : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(PrintMessage(PrintMsg::DialogTitle));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Buttons are not auto-default, so Return never presses one; keyPressEvent swallows Return as
    // well.
    auto add = [&](const QString& name, const QString& text, const std::function<void()>& fn) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
    };
    add(QStringLiteral("btn_Drukuj"), QStringLiteral("&Drukuj F8"), [this] { Drukuj(); });
    add(QStringLiteral("btn_Pokaz"), QStringLiteral("&Pokaż F9"), [this] { Pokaz(); });
    add(QStringLiteral("btn_Drukarka"), QStringLiteral("&Ustaw drukarkę F4"), [this] { UstawDrukarke(); });
    add(QStringLiteral("btn_Wspolrzedne"), QStringLiteral("&Współrzędne F5"), [this] { Wspolrzedne(); });
    add(QStringLiteral("btn_Edycja"), QStringLiteral("&Edycja arkusza F6"), [this] { EdycjaArkusza(); });
    add(QStringLiteral("btn_Koniec"), QStringLiteral("&Koniec ESC"), [this] { reject(); });
    layout->addLayout(buttons);

    auto* form = new QFormLayout;
    edCaption_ = new QLineEdit(this);
    edCaption_->setObjectName(QStringLiteral("ed_Caption"));
    edCaption_->setReadOnly(true);
    edFormName_ = new QLineEdit(this);
    edFormName_->setObjectName(QStringLiteral("ed_FormName"));
    edFormName_->setReadOnly(true);
    form->addRow(QStringLiteral("Opis wydruku:"), edCaption_);
    form->addRow(QStringLiteral("Formularz wydruku:"), edFormName_);
    printerLabel_ = new QLabel(this);
    form->addRow(QStringLiteral("Drukarka:"), printerLabel_);
    layout->addLayout(form);

    chkBig_ = new QCheckBox(QStringLiteral("Drukuj DUŻYMI literami"), this);
    chkBig_->setObjectName(QStringLiteral("chk_PrintBigLetters"));
    chkGraphics_ = new QCheckBox(QStringLiteral("Drukuj wypełnienia i grafikę"), this);
    chkGraphics_->setObjectName(QStringLiteral("chk_PrintGraphics"));
    cbbZero_ = new QComboBox(this);
    cbbZero_->setObjectName(QStringLiteral("cbb_Zero"));
    // Editable so any text can be typed; the option is kept and passed as text, not as an index.
    cbbZero_->setEditable(true);
    cbbZero_->addItems({QStringLiteral("0,00"), QStringLiteral("0"), QStringLiteral("-,--"),
                        QStringLiteral("-"), QStringLiteral(" ")});
    chkAttachments_ = new QCheckBox(QStringLiteral("Drukuj razem z &załącznikami"), this);
    chkAttachments_->setObjectName(QStringLiteral("chk_Zalaczniki"));
    // Stays hidden until SetAttachments receives a non-empty list.
    chkAttachments_->hide();
    layout->addWidget(chkBig_);
    layout->addWidget(chkGraphics_);
    layout->addWidget(chkAttachments_);
    auto* zero = new QHBoxLayout;
    zero->addWidget(new QLabel(QStringLiteral("Zera drukuj jako:"), this));
    zero->addWidget(cbbZero_);
    zero->addStretch();
    layout->addLayout(zero);

    // Options of report templates; scripts and the layout printout have none of them.
    advanced_ = new QGroupBox(QStringLiteral(" Opcje zaawansowane"), this);
    auto* adv = new QFormLayout(advanced_);
    auto combo = [&](const QString& name, const QString& label, const QStringList& items) {
        auto* c = new QComboBox(advanced_);
        c->setObjectName(name);
        c->addItems(items);
        adv->addRow(label, c);
        return c;
    };
    cbbKolej_ = combo(QStringLiteral("cbb_fKolej"), QStringLiteral("Kolejność"),
                      {QStringLiteral("od pierwszej (1-9)"), QStringLiteral("od ostatniej (9-1)")});
    cbbParzyste_ = combo(
        QStringLiteral("cbb_fParzyste"), QStringLiteral("Drukuj"),
        {QStringLiteral("Wszystkie strony"), QStringLiteral("Nieparzyste"), QStringLiteral("Parzyste")});
    cbbDuplex_ = combo(QStringLiteral("cbb_fDuplex"), QStringLiteral("Dupleks"),
                       {QStringLiteral("Domyślny"), QStringLiteral("Pionowy"), QStringLiteral("Poziomy"),
                        QStringLiteral("Brak")});
    cbbTryb_ = combo(QStringLiteral("cbb_fTryb"), QStringLiteral("Tryb wydr."),
                     {QStringLiteral("Domyślny"), QStringLiteral("Podziel duże strony"),
                      QStringLiteral("Scal małe strony"), QStringLiteral("Dopasuj do formatu")});
    cbbFormat_ = combo(QStringLiteral("cbb_fFormat"), QStringLiteral("Format"),
                       {QStringLiteral("A4"), QStringLiteral("A3")});
    // PrintTemplate shows this group only in report mode; PrintDocuments always shows it.
    advanced_->hide();
    layout->addWidget(advanced_);

    pagesLabel_ = new QLabel(QStringLiteral("Wydrukuj strony:"), this);
    pagesBox_ = new QScrollArea(this);
    pagesBox_->setWidgetResizable(true);
    pagesBox_->setWidget(new QWidget);
    // rebuildPageBoxes adds its boxes to this layout through widget()->layout(), so the inner
    // widget needs a layout.
    new QHBoxLayout(pagesBox_->widget());
    pagesLabel_->hide();
    pagesBox_->hide();
    layout->addWidget(pagesLabel_);
    layout->addWidget(pagesBox_);
    layout->addStretch();

    const PrintDialogSettings kept =
        settings_ ? PrintDialogSettings::Read(*settings_) : PrintDialogSettings();
    chkBig_->setChecked(kept.bigLetters);
    chkGraphics_->setChecked(kept.graphics);
    chkAttachments_->setChecked(kept.attachments);
    cbbZero_->setCurrentText(kept.zeroAs);
    // A stored index outside the combo falls back to 0; a stored duplex of 7 against four items
    // selects the first item.
    const auto index = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0); };
    index(cbbKolej_, kept.order);
    index(cbbParzyste_, kept.pages);
    index(cbbDuplex_, kept.duplex);
    index(cbbTryb_, kept.mode);
    pdfFolder_ = kept.pdfFolder;
    printerLabel_->setText(PrinterLabel());
    resize(620, 300);
}

TfrmPrint::~TfrmPrint() = default;

QString TfrmPrint::PrinterLabel() const {
    // A PDF printer with a file shows the file; otherwise the printer's name, then the system
    // default, then a fixed message when both are empty.
    if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
        return printer_.outputFileName();
    const QString name =
        printer_.printerName().isEmpty() ? QPrinterInfo::defaultPrinterName() : printer_.printerName();
    return name.isEmpty() ? PrintMessage(PrintMsg::NoPrinterName) : name;
}

void TfrmPrint::rebuildPageBoxes(int count) {
    // Deleting the old boxes also removes them from the layout before the new ones are added.
    qDeleteAll(pageBoxes_);
    pageBoxes_.clear();
    for (int i = 1; i <= count; ++i) {
        // Boxes are numbered from 1, matching the numbers Options writes into pages.
        auto* box = new QCheckBox(PrintMessage(PrintMsg::PageBox).arg(i), pagesBox_->widget());
        box->setChecked(true);
        pagesBox_->widget()->layout()->addWidget(box);
        pageBoxes_.append(box);
    }
    // The boxes stay hidden, with their label, as the program always kept them.
}

void TfrmPrint::PrintTemplate(const QString& description, const PrintTemplateEntry& entry,
                              const QString& typeCode, const QString& documentText,
                              const QString& versionText, int pageBoxes) {
    edCaption_->setText(description);
    entry_ = entry;
    typeCode_ = typeCode;
    documentText_ = documentText;
    versionText_ = versionText;
    // Layout entries have no file to show, so their caption is shown instead.
    edFormName_->setText(entry.fromLayout ? entry.caption : entry.path);
    advanced_->setVisible(reportMode());
    rebuildPageBoxes(pageBoxes);
    printerLabel_->setText(PrinterLabel());
    // With no documents, Prepare takes the single-template path.
    documents_.clear();
    // Clears attachments from any earlier job; SetUpPrintDialog supplies the new ones afterwards.
    SetAttachments({});
}

void TfrmPrint::SetAttachments(const QList<PrintItem>& attachments) {
    attachments_ = attachments;
    chkAttachments_->setText(PrintMessage(PrintMsg::WithAttachmentsCount).arg(attachments.size()));
    chkAttachments_->setVisible(!attachments.isEmpty());
}

void TfrmPrint::PrintDocuments(const QString& description, const QList<PrintItem>& items) {
    edCaption_->setText(description);
    entry_ = PrintTemplateEntry();
    typeCode_.clear();
    documentText_.clear();
    edFormName_->setText(PrintMessage(PrintMsg::FirstTemplateOfEach));
    // No page boxes, so Options gives an empty page list for a documents job.
    rebuildPageBoxes(0);
    SetAttachments({});
    documents_ = items;
    advanced_->setVisible(true);
    printerLabel_->setText(PrinterLabel());
}

PrintOptions TfrmPrint::Options() const {
    PrintOptions o;
    o.upperCase = chkBig_->isChecked();
    o.graphics = chkGraphics_->isChecked();
    o.zeroAs = cbbZero_->currentText();
    QStringList pages;
    // Checked boxes become a comma list: boxes 1 and 3 checked out of 3 give "1,3".
    for (int i = 0; i < pageBoxes_.size(); ++i)
        if (pageBoxes_[i]->isChecked()) pages.append(QString::number(i + 1));
    o.pages = pages.join(u',');
    o.versionText = versionText_;
    o.reverse = cbbKolej_->currentIndex() == 1;
    o.parity = cbbParzyste_->currentIndex();
    o.duplex = cbbDuplex_->currentIndex();
    o.printMode = cbbTryb_->currentIndex();
    return o;
}

bool TfrmPrint::reportMode() const {
    // Report mode covers documents jobs and any template file, not generated from a layout, that
    // IsSvgTemplate accepts.
    return !documents_.isEmpty() || (!entry_.fromLayout && IsSvgTemplate(entry_.path));
}

bool TfrmPrint::Prepare(TScriptPrinter& printer) {
    printer.Description = edCaption_->text();
    printer.Title = ScriptMessage(ScriptMsg::DefaultTitle);
    printer.Database = database;
    setWindowTitle(PrintMessage(PrintMsg::PreparingTitle));
    QString error;
    bool ok = false;
    // Documents, or a template with attachments and the option checked, print together as one run.
    if (!documents_.isEmpty() || (!attachments_.isEmpty() && chkAttachments_->isChecked())) {
        // Documents printed together: the progress window counts the documents.
        const QList<PrintItem> items =
            documents_.isEmpty() ? QList<PrintItem>{{typeCode_, documentText_}} + attachments_ : documents_;
        // RunDocuments gets the window directly, and the window lives only for this run.
        TPrintBarForm bar(this);
        const DocumentsRun run =
            RunDocuments(items, documents_.isEmpty() ? &entry_ : nullptr, Options(), printer, &bar);
        setWindowTitle(PrintMessage(PrintMsg::DialogTitle));
        if (run.cancelled) return false;
        if (!run.errors.isEmpty())
            ShowBox(BoxWarning, PrintMessage(PrintMsg::NotAllPrinted) + run.errors.join(u'\n'));
        // Errors are warned about, but whatever pages were recorded still count; true only when
        // there is at least one page.
        return printer.Engine().PageCount() > 0;
    }
    {
        // The scope ends before any warning box, so the engine's progress pointer is already
        // cleared when the box appears.
        ScopedPrintProgress progress(printer.Engine(), this);
        ok = RunTemplate(entry_, typeCode_, documentText_, Options(), printer, &error);
    }
    setWindowTitle(PrintMessage(PrintMsg::DialogTitle));
    if (printer.Engine().Cancelled()) return false; // the person stopped it: nothing to warn about
    // Failing with no pages leaves nothing to show, so the error is reported.
    if (!ok && printer.Engine().PageCount() == 0) {
        ShowBox(BoxWarning, error);
        return false;
    }
    // Failing after some pages stops only for a missing template; any other error lets the
    // recorded pages print or show without a box.
    if (!ok && error.startsWith(PrintMessage(PrintMsg::TemplateMissing))) {
        ShowBox(BoxWarning, error);
        return false;
    }
    return true;
}

bool TfrmPrint::Drukuj() {
    // A new printer on each call, so pages from an earlier run never carry over.
    TScriptPrinter printer;
    if (!Prepare(printer)) return false;
    if (reportMode()) {
        // "Domyślny" leaves the printer's own setting.
        switch (cbbDuplex_->currentIndex()) {
        case 1:
            printer_.setDuplex(QPrinter::DuplexLongSide);
            break;
        case 2:
            printer_.setDuplex(QPrinter::DuplexShortSide);
            break;
        case 3:
            printer_.setDuplex(QPrinter::DuplexNone);
            break;
        default:
            break;
        }
    }
    return PrintPages(printer.Engine(), printer_, this);
}

bool TfrmPrint::Pokaz() {
    TScriptPrinter printer;
    if (!Prepare(printer)) return false;
    // The preview reads the engine by reference; printer outlives exec because it is destroyed
    // only at the end of this function.
    TPreviewForm preview(printer.Engine(), this);
    // Printing from the preview uses the printer chosen in this dialog.
    preview.printer = &printer_;
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
    // True once the preview was shown, whether or not anything was printed from it.
    return true;
}

QString PdfFolderOffered(const QString& chosen) {
    // A chosen folder that no longer exists falls back to the documents folder.
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) return AddBackslash(chosen);
    return UserDocumentsFolder();
}

bool ChoosePrinter(QPrinter& printer, QWidget* parent, const QString& caption, QString* pdfFolder) {
    // A printer already writing PDF (there is no other) gets its file name in the folder;
    // otherwise the system dialog proposes its file in the working folder, which is the
    // folder while it is open.
    const QString folder = PdfFolderOffered(pdfFolder ? *pdfFolder : QString());
    // A file is proposed only when the printer writes PDF and has no file yet; a name chosen
    // earlier stays.
    const bool proposed = printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
    if (proposed) printer.setOutputFileName(folder + QStringLiteral("wydruk.pdf"));
    const QString workingFolder = QDir::currentPath();
    // The working folder is changed only while the dialog is open and is restored after either
    // answer.
    QDir::setCurrent(folder);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(caption);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QDir::setCurrent(workingFolder);
    if (!accepted) {
        // Clears the proposed name, so a cancelled dialog leaves the printer as it was.
        if (proposed) printer.setOutputFileName(QString()); // as it was
        return false;
    }
    // A PDF written elsewhere than in the documents folder: that folder is offered next time.
    if (pdfFolder && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QString chosen = AddBackslash(QFileInfo(printer.outputFileName()).absolutePath());
        *pdfFolder = chosen == UserDocumentsFolder() ? QString() : chosen;
    }
    return true;
}

QString TfrmPrint::PdfFolder() const {
    return PdfFolderOffered(pdfFolder_);
}

void TfrmPrint::UstawDrukarke() {
    ChoosePrinter(printer_, this, PrintMessage(PrintMsg::ChoosePrinter), &pdfFolder_);
    // The label is refreshed whether or not the person accepted.
    printerLabel_->setText(PrinterLabel());
}

void TfrmPrint::Wspolrzedne() {
    // Only scripts have page offsets to calibrate; the printout generated from a layout is
    // answered like a report template.
    if (!documents_.isEmpty() || entry_.fromLayout) {
        ShowBox(BoxInfo, PrintMessage(PrintMsg::CoordinatesScriptsOnly));
        return;
    }
    if (reportMode()) {
        ShowBox(BoxInfo, PrintMessage(PrintMsg::CoordinatesNotForSvg));
        return;
    }
    // Only script templates reach the coordinates window.
    TfrmUstawXY window(this);
    window.Open(entry_.path);
    window.exec();
}

void TfrmPrint::EdycjaArkusza() {
    // Returns without a message for documents, layout printouts and template files that no longer
    // exist.
    if (!documents_.isEmpty() || entry_.fromLayout || !QFileInfo::exists(entry_.path)) return;
    if (reportMode()) {
        // The template is a drawing: it opens in the system's SVG editor, beside this dialog.
        const QString inkscape = QStandardPaths::findExecutable(QStringLiteral("inkscape"));
        // A warning naming the file appears when no inkscape executable is found on the search
        // path or it fails to start.
        if (inkscape.isEmpty() || !QProcess::startDetached(inkscape, {entry_.path}))
            ShowBox(BoxWarning, PrintMessage(PrintMsg::NoSvgEditor) + entry_.path);
        return;
    }
    TfrmEditScript editor(this);
    // The editor is shown only when it could open the file.
    if (editor.Open(entry_.path)) editor.exec();
}

void TfrmPrint::saveOptions() {
    // Without settings, the options are not saved.
    if (!settings_) return;
    PrintDialogSettings kept;
    kept.bigLetters = chkBig_->isChecked();
    kept.graphics = chkGraphics_->isChecked();
    kept.attachments = chkAttachments_->isChecked();
    kept.zeroAs = cbbZero_->currentText();
    kept.order = cbbKolej_->currentIndex();
    kept.pages = cbbParzyste_->currentIndex();
    kept.duplex = cbbDuplex_->currentIndex();
    kept.mode = cbbTryb_->currentIndex();
    kept.pdfFolder = pdfFolder_;
    kept.Write(*settings_);
}

void TfrmPrint::done(int result) {
    // accept and reject both end here, so Esc, the close button and "Koniec" all save the options.
    saveOptions();
    QDialog::done(result);
}

void TfrmPrint::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F8:
        Drukuj();
        return;
    case Qt::Key_F9:
        Pokaz();
        return;
    case Qt::Key_F4:
        UstawDrukarke();
        return;
    case Qt::Key_F5:
        Wspolrzedne();
        return;
    case Qt::Key_F6:
        EdycjaArkusza();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter are kept from QDialog, which would otherwise treat them as
        // default-button keys.
        return; // swallowed
    default:
        // Any other key gets QDialog's usual handling.
        QDialog::keyPressEvent(event);
    }
}

QStringList PrintTemplateCaptions(const QString& typeCode) {
    QStringList captions;
    for (const PrintTemplateEntry& e : BuildPrintList(typeCode))
        captions.append(e.caption);
    return captions;
}

bool SetUpPrintDialog(TfrmPrint& dialog, const QString& typeCode, int templateIndex,
                      const QString& documentText, const QString& description, const QString& versionText,
                      const QList<PrintItem>& attachments) {
    const QList<PrintTemplateEntry> list = BuildPrintList(typeCode);
    // An index outside the list shows the no-scripts box, and ShowPrintDialog then never opens the
    // dialog.
    if (templateIndex < 0 || templateIndex >= list.size()) {
        ShowBox(BoxInfo, PrintMessage(PrintMsg::NoPrintScripts));
        return false;
    }
    const PrintTemplateEntry& entry = list[templateIndex];
    // EntryPageBoxes decides how many page boxes the template gets.
    dialog.PrintTemplate(description, entry, typeCode, documentText, versionText, EntryPageBoxes(entry));
    dialog.SetAttachments(attachments);
    return true;
}

void ShowPrintDialog(QWidget* parent, const QString& typeCode, int templateIndex, const QString& documentText,
                     const QString& description, const QString& versionText, ScriptDatabase* database,
                     QSettings* settings, const QList<PrintItem>& attachments) {
    TfrmPrint dialog(settings, parent);
    // The database is the caller's and must outlive exec.
    dialog.database = database;
    if (!SetUpPrintDialog(dialog, typeCode, templateIndex, documentText, description, versionText,
                          attachments))
        return;
    dialog.exec();
}

void PrintStoredDocuments(QWidget* parent, TDane& dane, const QList<int>& ids, QSettings* settings,
                          const std::function<QList<PrintItem>(QList<PrintItem>)>& prepare) {
    QList<PrintItem> items;
    try {
        // prepare runs once per document. An exception from it or from StoredPrintItems shows its
        // text, and nothing is printed.
        for (int id : ids)
            items += prepare ? prepare(StoredPrintItems(dane, id)) : StoredPrintItems(dane, id);
    } catch (const std::exception& e) {
        ShowBox(BoxError, QString::fromUtf8(e.what()));
        return;
    }
    if (items.isEmpty()) {
        ShowBox(BoxInfo, PrintMessage(PrintMsg::NoDocumentsChosen));
        return;
    }
    // Declared before the dialog, so it is destroyed after the dialog and outlives every run.
    FirebirdScriptDatabase database(dane);
    TfrmPrint dialog(settings, parent);
    dialog.database = &database;
    // The description shows the number of ids first, then the number of items.
    dialog.PrintDocuments(PrintMessage(PrintMsg::ChosenDocuments).arg(ids.size()).arg(items.size()), items);
    dialog.exec();
}
