/*
 * Implements the progress window a print engine drives through PrintProgress. Open resets the
 * cancel flag and shows the window, SetPosition moves the bar, Poll delivers pending events and
 * reports a confirmed cancel, and Close hides it. The cancel button, Esc and the close button all
 * lead to cancelPressed, which asks before setting the flag.
 */
#include "print/ui/PrintBarForm.h"
#include "print/PrintMessages.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TPrintBarForm::TPrintBarForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintBarForm"));
    setWindowTitle(QCoreApplication::applicationName());
    setWindowModality(Qt::ApplicationModal); // nothing else may start while the job runs
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("lbl_Text"));
    text_->setMinimumWidth(300);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("btn_Cancel"));
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &TPrintBarForm::cancelPressed);
    confirmCancel = [this] {
        return QMessageBox::question(this, QCoreApplication::applicationName(),
                                     PrintMessage(PrintMsg::StopPrintingQuestion)) == QMessageBox::Yes;
    };
}

void TPrintBarForm::Open(const QString& text, const QString& cancelCaption, bool cancelVisible, int maximum) {
    cancelled_ = false;
    text_->setText(text);
    cancel_->setText(cancelCaption);
    cancel_->setVisible(cancelVisible);
    // A maximum of zero or below becomes 1, so the bar always has a range; Open with 0 gives 0..1.
    bar_->setRange(0, std::max(1, maximum));
    bar_->setValue(0);
    adjustSize();
    show();
    raise();
    if (cancelVisible) cancel_->setFocus();
    // Paints the window before the caller goes on with its work.
    QApplication::processEvents();
}

void TPrintBarForm::SetPosition(int position) {
    // Out-of-range positions stick to the ends; 120 on a 0..100 bar shows 100.
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
}

bool TPrintBarForm::Poll() {
    // The job calls this between steps, which is the only time clicks on the cancel button are
    // delivered.
    QApplication::processEvents();
    return cancelled_;
}

void TPrintBarForm::Close() {
    hide();
}

void TPrintBarForm::reject() {
    // With the cancel button hidden, Esc and the close button do nothing, so the window cannot be
    // dismissed.
    if (cancel_->isVisible()) cancelPressed();
}

void TPrintBarForm::cancelPressed() {
    // The question runs its own event loop, so a second click or Esc could arrive while it is
    // open; asking_ drops those.
    if (asking_ || cancelled_) return;
    asking_ = true;
    hide();
    // With no confirmCancel set, the answer counts as no.
    const bool yes = confirmCancel && confirmCancel();
    asking_ = false;
    if (yes) cancelled_ = true; // the job ends at its next poll and closes the window
    // The window comes back after either answer.
    show();
}
