/*
 * Edits the notes text in a modal dialog. Execute loads the caller's text into a plain-text memo,
 * runs the dialog and writes the memo back to the caller. The dialog closes through accept from
 * the button or F2, or through Escape, and in each case Execute reads the memo afterwards.
 * showEvent centres the window and focuses the memo each time the program shows it.
 */
#include "store/ui/NotesWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "store/Dane.h"

TfrmNotatki::TfrmNotatki(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNotatki"));
    setWindowTitle(QStringLiteral("Notatnik"));
    resize(520, 380);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo1"));
    // With this off, Tab types a tab character into the notes instead of moving the focus to the
    // button.
    Memo->setTabChangesFocus(false);
    btn_Zamknij = new QPushButton(QStringLiteral("F2 Zamknij"), this);
    btn_Zamknij->setObjectName(QStringLiteral("btn_Zamknij"));
    // Turning off auto-default leaves the dialog with no default button for Enter to press.
    btn_Zamknij->setAutoDefault(false);
    connect(btn_Zamknij, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Zamknij);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
}

void TfrmNotatki::showEvent(QShowEvent* event) {
    // Only a show made by the program re-centres the window; a spontaneous show from the window
    // system leaves it where it is.
    if (!event->spontaneous()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
        Memo->setFocus();
    }
    QDialog::showEvent(event);
}

void TfrmNotatki::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        accept(); // the memo passes F2 on
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmNotatki::Execute(QString& notes) {
    QString shown = notes;
    // The memo works with "\n" line breaks, so "a\r\nb" is shown as "a\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo->setPlainText(shown);
    // The exec result is ignored, so a close by Escape keeps the edits just as F2 or the button
    // does.
    exec();
    const QString text = Memo->toPlainText();
    // Notes are kept with Windows line breaks; untouched notes stay byte for byte.
    if (text != shown) notes = QString(text).replace(u'\n', QStringLiteral("\r\n"));
}
