#pragma once
// The print dialog: one template of a form printed for a stored document, to the printer or
// into the preview, with the options kept in the settings.
#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

#include "print/PrintJob.h"
#include "print/PrintList.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSettings;
class ScriptDatabase;
class TScriptPrinter;

class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    // settings: where the options are kept between runs (PrintDialogSettings); may be null.
    explicit TfrmPrint(QSettings* settings = nullptr, QWidget* parent = nullptr);
    ~TfrmPrint() override;

    // Prepares the dialog for one template (does not show it).
    void PrintTemplate(const QString& description, const PrintTemplateEntry& entry, const QString& typeCode,
                       const QString& documentText, const QString& versionText, int pageBoxes = 0);
    // A declaration's attachments: the option "Drukuj razem z załącznikami" (kept between runs)
    // prints them after the declaration as one job. None hides the option.
    void SetAttachments(const QList<PrintItem>& attachments);
    // Many documents as one job (each with the first template of its list), instead of one
    // template of one form.
    void PrintDocuments(const QString& description, const QList<PrintItem>& items);
    ScriptDatabase* database = nullptr; // SQL datasets of the scripts (not owned)

    PrintOptions Options() const;
    // Runs the template; false after the warning box when nothing could be printed.
    bool Prepare(TScriptPrinter& printer);
    bool Drukuj();
    bool Pokaz(); // preview, modal
    // "&Ustaw drukarkę F4": the system's printer dialog, a PDF file offered in PdfFolder().
    void UstawDrukarke();
    // Where a PDF file is offered: the folder the person last chose (kept in the settings) while
    // it exists, otherwise the documents folder. Ends with "/".
    QString PdfFolder() const;
    void Wspolrzedne();
    // Report templates open in the SVG editor (Inkscape), scripts in the script editor.
    void EdycjaArkusza();
    QString PrinterLabel() const;
    QPrinter& Printer() { return printer_; } // chosen by "&Ustaw drukarkę F4"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void saveOptions();
    bool reportMode() const;
    void rebuildPageBoxes(int count);

    QSettings* settings_;
    QString pdfFolder_; // chosen for PDF files; empty: the documents folder
    PrintTemplateEntry entry_;
    QString typeCode_, documentText_, versionText_;
    QList<PrintItem> attachments_, documents_;
    QCheckBox* chkAttachments_;
    QPrinter printer_{QPrinter::HighResolution};
    QLineEdit *edCaption_, *edFormName_;
    QCheckBox *chkBig_, *chkGraphics_;
    QComboBox* cbbZero_;
    QComboBox *cbbKolej_, *cbbParzyste_, *cbbDuplex_, *cbbTryb_, *cbbFormat_;
    QGroupBox* advanced_;
    QLabel* pagesLabel_;
    QScrollArea* pagesBox_;
    QList<QCheckBox*> pageBoxes_;
    QLabel* printerLabel_;
};

// Where a PDF file is offered: the folder the person chose (`chosen`) while it exists, otherwise
// the documents folder. Ends with "/".
QString PdfFolderOffered(const QString& chosen);
// The system's printer dialog, with a PDF file offered in PdfFolderOffered(*pdfFolder). When the
// person accepts a PDF file, *pdfFolder becomes its folder (empty for the documents folder).
// Returns whether the person accepted.
bool ChoosePrinter(QPrinter& printer, QWidget* parent, const QString& caption, QString* pdfFolder);

// From the form editor: the template captions of a form, and printing one of them (a
// declaration's attachments may print with it).
QStringList PrintTemplateCaptions(const QString& typeCode);
void ShowPrintDialog(QWidget* parent, const QString& typeCode, int templateIndex, const QString& documentText,
                     const QString& description, const QString& versionText, ScriptDatabase* database,
                     QSettings* settings, const QList<PrintItem>& attachments = {});
// Prepares the dialog as ShowPrintDialog shows it (false, after the box, when the form has no
// such template).
bool SetUpPrintDialog(TfrmPrint& dialog, const QString& typeCode, int templateIndex,
                      const QString& documentText, const QString& description, const QString& versionText,
                      const QList<PrintItem>& attachments = {});
// From the registry: stored documents, each with its attachments, as one job.
class TDane;
// `prepare` may change each document's items (its declaration first, then its attachments)
// before they print, as the caller brings a declaration's figures up to date.
void PrintStoredDocuments(QWidget* parent, TDane& dane, const QList<int>& ids, QSettings* settings,
                          const std::function<QList<PrintItem>(QList<PrintItem>)>& prepare = {});
