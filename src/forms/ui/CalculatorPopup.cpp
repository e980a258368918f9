/*
 * A popup calculator with a read-only display and a 5×4 keypad. Button clicks and typed keys both
 * go through press(). acc_ holds the running result, op_ the pending operator (null when there is
 * none), entry_ the number being typed, and fresh_ whether the next digit starts a new entry.
 * Operators are applied left to right without precedence. OK emits accepted with the displayed
 * value and closes the popup.
 */
#include "forms/ui/CalculatorPopup.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "util/Numbers.h"

TCalculatorPopup::TCalculatorPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFocusPolicy(Qt::StrongFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    display_ = new QLineEdit(this);
    display_->setReadOnly(true);
    display_->setFocusPolicy(Qt::NoFocus);
    display_->setAlignment(Qt::AlignRight);
    grid->addWidget(display_, 0, 0, 1, 4);
    // Each key's text is also its press() code and its object name suffix (calc_ plus the key).
    // Only "<" shows a different caption, an arrow.
    static const char* const keys[5][4] = {{"C", "<", "+/-", "/"},
                                           {"7", "8", "9", "*"},
                                           {"4", "5", "6", "-"},
                                           {"1", "2", "3", "+"},
                                           {"0", ".", "=", "OK"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const QString key = QString::fromLatin1(keys[r][c]);
            auto* b = new QPushButton(key == u"<" ? QStringLiteral("\u2190") : key, this);
            b->setObjectName(QStringLiteral("calc_") + key);
            // Buttons take no focus, so the keyboard stays with the popup and reaches
            // keyPressEvent.
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedSize(34, 26);
            connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(b, r + 1, c);
        }
    start(0);
}

void TCalculatorPopup::start(double value) {
    acc_ = 0;
    op_ = QChar();
    entry_ = GeneralNumberText(value);
    fresh_ = true;
    display_->setText(entry_);
}

double TCalculatorPopup::current() const {
    return ParseNumber(display_->text());
}

QString TCalculatorPopup::displayText() const {
    return display_->text();
}

void TCalculatorPopup::display(double v) {
    entry_ = GeneralNumberText(v);
    display_->setText(entry_);
}

// With no operator pending, the entry simply becomes the accumulator. Division by zero beeps and
// keeps acc_. For example, 7 / 0 leaves 7. A result that overflows to infinity also keeps the old
// acc_.
void TCalculatorPopup::applyPending() {
    const double x = ParseNumber(entry_);
    if (op_.isNull()) {
        acc_ = x;
        return;
    }
    double r = acc_;
    switch (op_.unicode()) {
    case u'+':
        r = acc_ + x;
        break;
    case u'-':
        r = acc_ - x;
        break;
    case u'*':
        r = acc_ * x;
        break;
    case u'/':
        if (x == 0) {
            QApplication::beep();
            break;
        }
        r = acc_ / x;
        break;
    }
    acc_ = std::isfinite(r) ? r : acc_;
}

void TCalculatorPopup::press(const QString& key) {
    // A leading "0" is replaced by the first digit. The entry stops growing at 16 characters,
    // counting the sign and the point.
    if (key.size() == 1 && key[0].isDigit()) {
        if (fresh_ || entry_ == u"0") entry_.clear();
        fresh_ = false;
        if (entry_.size() < 16) entry_ += key;
        display_->setText(entry_);
    } else if (key == u"." || key == u",") {
        if (fresh_) entry_ = QStringLiteral("0");
        fresh_ = false;
        if (!entry_.contains(u'.')) entry_ += u'.';
        display_->setText(entry_);
    } else if (key == u"+" || key == u"-" || key == u"*" || key == u"/") {
        // For example, "2 + 3 *": '+' applies nothing and stores 2. '*' then applies the pending
        // '+' because 3 was typed, showing 5. A second operator pressed straight after another
        // only replaces op_.
        if (!fresh_ || op_.isNull()) applyPending();
        op_ = key[0];
        fresh_ = true;
        display(acc_);
    } else if (key == u"=" || key == u"OK") {
        if (!op_.isNull()) {
            // "=" straight after an operator reuses the accumulator as the entry. For example, "4
            // * =" gives 16.
            if (fresh_) entry_ = GeneralNumberText(acc_);
            applyPending();
            op_ = QChar();
            display(acc_);
        }
        fresh_ = true;
        if (key == u"OK") {
            // current() parses the display, so OK returns the result after a pending operation, or
            // else the number as typed.
            emit accepted(current());
            close();
        }
    } else if (key == u"C") {
        acc_ = 0;
        op_ = QChar();
        fresh_ = true;
        display(0);
    } else if (key == u"<") {
        // Backspace does nothing on a shown result. Removing the last digit, or leaving a lone
        // "-", shows "0".
        if (fresh_) return;
        entry_.chop(1);
        if (entry_.isEmpty() || entry_ == u"-") entry_ = QStringLiteral("0");
        display_->setText(entry_);
    } else if (key == u"+/-") {
        // Toggles a leading minus on the entry, even on a shown result; a zero never gets a sign.
        entry_ = entry_.startsWith(u'-') ? entry_.mid(1) : QStringLiteral("-") + entry_;
        if (entry_ == u"-0") entry_ = QStringLiteral("0");
        display_->setText(entry_);
    }
}

void TCalculatorPopup::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press(QStringLiteral("OK"));
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Backspace:
        press(QStringLiteral("<"));
        return;
    case Qt::Key_Delete:
        press(QStringLiteral("C"));
        return;
    default:
        break;
    }
    const QString t = e->text();
    // ',' reaches press() as typed and acts there as the decimal point. Keys not listed go on to
    // QFrame.
    if (t.size() == 1 && QStringLiteral("0123456789.,+-*/=").contains(t[0])) {
        press(t);
        return;
    }
    QFrame::keyPressEvent(e);
}
