#pragma once
// The runner of a print script: its printout's name, the script and the printer, and the
// buttons that preview it, print it, choose another script, edit it or set up the printer.
// Preview and Print also serve callers that never show the window.
#include <QDialog>
#include <QPrinter>

#include "print/ScriptPrinter.h"

class QLabel;
class TPrintBarForm;

class TfrmScript : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScript(QWidget* parent = nullptr);
    ~TfrmScript() override;

    TScriptPrinter& Printer() { return script_; }
    QPrinter& Device() { return printer_; }

    // Runs the script into the preview window (shown modally) or to the printer. False when an
    // error ended the run (the pages built so far are still shown or printed) or when it was
    // cancelled (then nothing is shown or printed).
    bool Preview();
    bool Print();
    void SetupPrinter();
    void EditScript();
    void ChangeScript();
    // Refreshes the labels from the script printer's settings.
    void Refresh();
    QString PrinterName() const;

    // The preview window is not shown modally when set (tests look at it instead).
    std::function<void(class TPreviewForm&)> previewHook;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool run();

    TScriptPrinter script_;
    QPrinter printer_{QPrinter::HighResolution};
    TPrintBarForm* bar_;
    QLabel *description_, *scriptFile_, *printerName_, *status_;
};
