#pragma once
// The progress window of a print job: its text, a bar and a cancel button. A cancel asks
// "Przerwać drukowanie?" first; the job sees it the next time it polls the window.
#include <QDialog>
#include <functional>

#include "print/PageRecorder.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TPrintBarForm : public QDialog, public PrintProgress {
    Q_OBJECT
public:
    explicit TPrintBarForm(QWidget* parent = nullptr);

    void Open(const QString& text, const QString& cancelCaption, bool cancelVisible, int maximum) override;
    void SetPosition(int position) override;
    bool Poll() override;
    void Close() override;

    bool CancelConfirmed() const { return cancelled_; }
    // The question asked on cancel; a test answers it without a message box.
    std::function<bool()> confirmCancel;

protected:
    void reject() override; // Esc or the window's close button act as the cancel button

private:
    void cancelPressed();

    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
    bool asking_ = false;
};

// Gives an engine a progress window for the life of this object (one run or print job):
//   ScopedPrintProgress progress(printer.Engine(), this);
//   printer.Run(); // a cancel there leaves printer.Engine().Cancelled() and no pages
class ScopedPrintProgress {
public:
    ScopedPrintProgress(PageRecorder& engine, QWidget* parent) : engine_(engine), bar_(parent) {
        engine_.Progress = &bar_;
    }
    ~ScopedPrintProgress() { engine_.Progress = nullptr; }
    ScopedPrintProgress(const ScopedPrintProgress&) = delete;
    ScopedPrintProgress& operator=(const ScopedPrintProgress&) = delete;
    TPrintBarForm& Window() { return bar_; }

private:
    PageRecorder& engine_;
    TPrintBarForm bar_;
};
