// The masked and numeric field controls: typing, rounding, display, the caption label and the
// colours that follow the focus.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "forms/ui/CalculatorPopup.h"
#include "forms/ui/MorvekCalcEdit.h"
#include "forms/ui/MorvekEdit.h"
#include "support/QtPrint.h"

namespace {

// Sends every character as a key press carrying it as text (QTest's clicks only know Latin-1).
void Type(QWidget* w, const QString& text) {
    // Each character becomes its own key event whose QString text is what the line edit inserts,
    // so characters outside Latin-1, such as Polish letters, still reach the widget.
    for (QChar ch : text) {
        // Characters that are neither digits nor ASCII letters keep Qt::Key_unknown and are known
        // only by their text. For example, 'b' maps to Qt::Key_A + 1, which is Qt::Key_B.
        int key = Qt::Key_unknown;
        if (ch.isDigit())
            key = Qt::Key_0 + ch.digitValue();
        else if (ch.unicode() < 128 && ch.isLetter())
            key = Qt::Key_A + (ch.toUpper().unicode() - 'A');
        // No modifiers are sent, so an upper-case letter arrives only through its text and never
        // as Shift plus a key.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// The non-breaking group separator the numeric control puts between thousands once the field is
// left. Expected strings splice it in, e.g. "98" + kNbsp + "765".
const QString kNbsp(QChar(TMorvekCalcEdit::kGroupSeparator));

// Each test gets one host window that owns every control made by the helpers, plus a plain line
// edit that takes the focus whenever a field has to lose it.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Owned by the fixture, so the host and any child a test did not delete are destroyed at
        // teardown.
        host = std::make_unique<QWidget>();
        host->resize(600, 300);
        // Parented to the host and freed with it; at x=400 it stays clear of the fields placed at
        // x=10.
        other = new QLineEdit(host.get());
        other->setGeometry(400, 10, 100, 20);
    }
    // Focus checks need an active window: without it, setFocus leaves hasFocus false and no
    // focus-in or focus-out reaches the controls.
    void Show() {
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    // Decimals set how far the stored value is rounded, and the format only governs the text shown
    // while unfocused. With 10 decimals and ",0.00", one third is kept as 0.3333333333 but shown
    // as "0,33".
    TMorvekCalcEdit* Calc(int decimals, const QString& format) {
        auto* c = new TMorvekCalcEdit(host.get());
        c->setGeometry(10, 40, 150, 22);
        c->setDecimalPlaces(decimals);
        c->setDisplayFormat(format);
        return c;
    }
    // Cursor-to-start is switched on, so entering the field puts the caret at position 0 rather
    // than where the mouse landed.
    TMorvekEdit* Masked(const QString& mask) {
        auto* e = new TMorvekEdit(host.get());
        e->setGeometry(10, 80, 150, 22);
        e->setEditMask(mask);
        e->setCursorToStart(true);
        return e;
    }

    std::unique_ptr<QWidget> host;
    // Raw pointer, because the host owns the widget.
    QLineEdit* other = nullptr;
};

// Each case types into a fresh control. The text while focused shows what the filter let through,
// with '.' turned into ','. value() is that number rounded to the decimals, and leaving the field
// reformats it. For example, "12.345" stays "12,345" while typed, value() is 12.35, and the text
// afterwards is "12,35".
TEST_F(FieldTest, NumericTypingShowsWhatIsAcceptedAndRounds) {
    const struct {
        int decimals;
        QString format;
        QString typed;
        QString whileFocused;
        double value;
        // An empty string here means the field shows nothing for zero.
        QString afterLeaving;
    } cases[] = {
        {2, ",0.00", "1,5", "1,5", 1.5, "1,50"},
        {2, ",0.00", "1.5", "1,5", 1.5, "1,50"},
        {2, ",0.00", "12a.b3x4", "12,34", 12.34, "12,34"}, // letters refused
        {2, ",0.00", "1.2,3", "1,23", 1.23, "1,23"},       // one decimal point only
        {2, ",0.00", "5-", "5", 5, "5,00"},                // minus only in front
        {2, ",0.00", "-7,25", "-7,25", -7.25, "-7,25"},
        {2, ",0.00", "12.345", "12,345", 12.35, "12,35"}, // an amount carries two decimals
        {0, ",0", "2.5", "2,5", 3, "3"},                  // a whole number, half away from zero
        {0, ",0", "-2.5", "-2,5", -3, "-3"},
        {2, ",0.00", "0", "0", 0, ""}, // zero shows as an empty field
        {2, ",0.00", "1234567,891", "1234567,891", 1234567.89, "1" + kNbsp + "234" + kNbsp + "567,89"},
        {0, ",0", "98765", "98765", 98765, "98" + kNbsp + "765"},
        {2, "0", "1500", "1500", 1500, "1500"}, // a count: no grouping, no decimals
    };
    // The host is shown once; controls created later are shown one by one, since children added to
    // a visible parent stay hidden until shown.
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TMorvekCalcEdit* f = Calc(c.decimals, c.format);
        f->show();
        // A sentinel that no case expects, so a missing valueEdited emission shows up as a
        // mismatch.
        double edited = -999;
        QObject::connect(f, &TMorvekCalcEdit::valueEdited, [&](double v) { edited = v; });
        f->setFocus();
        Type(f, c.typed);
        EXPECT_EQ(f->text(), c.whileFocused);
        EXPECT_DOUBLE_EQ(f->value(), c.value);
        // For the zero case the signal is not checked; only value() and the text are.
        if (c.value != 0) {
            EXPECT_DOUBLE_EQ(edited, c.value);
        }
        // Moving focus away is what switches the control from its edit text to the display format.
        other->setFocus();
        EXPECT_EQ(f->text(), c.afterLeaving);
        // Deleted inside the loop, so each case starts with a fresh control carrying its own
        // decimals and format.
        delete f;
    }
}

// setValue rounds before storing. Unfocused, the control shows the display form; focused, it drops
// grouping but keeps the decimals. For example, 1234.5 reads "1 234,50" unfocused and "1234,50"
// focused. -0.001 rounds to 0 and shows as an empty field.
TEST_F(FieldTest, NumericValueWrittenIsRoundedAndShownInTheDisplayFormat) {
    const struct {
        int decimals;
        QString format;
        double written;
        double value;
        QString shown;
        QString edited;
    } cases[] = {
        {2, ",0.00", 12.345, 12.35, "12,35", "12,35"},
        {0, ",0", 2.5, 3, "3", "3"},
        {2, ",0.00", 0, 0, "", ""},
        {2, ",0.00", -0.001, 0, "", ""},
        {2, ",0.00", 1234.5, 1234.5, "1" + kNbsp + "234,50", "1234,50"},
        {10, ",0.00", 1.0 / 3, 0.3333333333, "0,33", "0,3333333333"}, // a share keeps its decimals
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        TMorvekCalcEdit* f = Calc(c.decimals, c.format);
        f->show();
        // The value is written before the field has focus, so the first text checked is the
        // unfocused display form.
        f->setValue(c.written);
        EXPECT_DOUBLE_EQ(f->value(), c.value);
        EXPECT_EQ(f->text(), c.shown);
        // Entering the field alone switches to the edit form; nothing is typed.
        f->setFocus();
        EXPECT_EQ(f->text(), c.edited);
        delete f;
    }
}

// Pasting reads both separator conventions: "1 234,56" and "1,234.56" both give 1234.56. Repeated
// dots count as groups, so "1.234.567" is 1234567. Text without digits leaves the value at 0.
TEST_F(FieldTest, NumericPasteTakesNumbersAsPeopleWriteThem) {
    const struct {
        QString clipboard;
        double value;
    } cases[] = {
        {"1 234,56", 1234.56}, {"1,234.56", 1234.56}, {"1.234.567", 1234567}, {"12,5", 12.5}, {"abc", 0},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        TMorvekCalcEdit* f = Calc(2, ",0.00");
        f->show();
        f->setFocus();
        // The system clipboard is shared between cases, so each case overwrites it just before
        // pasting.
        QApplication::clipboard()->setText(c.clipboard);
        // The platform's paste shortcut goes through the control's own key handling.
        QTest::keySequence(f, QKeySequence::Paste);
        EXPECT_DOUBLE_EQ(f->value(), c.value);
        delete f;
    }
}

// Insert opens the calculator seeded with the field's value. OK writes the result back, rounded to
// the field's decimals, and emits valueEdited; Escape closes the calculator and keeps the old
// value.
TEST_F(FieldTest, CalculatorOpensWithInsertAndHandsBackItsResult) {
    Show();
    TMorvekCalcEdit* f = Calc(2, ",0.00");
    f->show();
    f->setValue(100);
    f->setFocus();
    double edited = 0;
    QObject::connect(f, &TMorvekCalcEdit::valueEdited, [&](double v) { edited = v; });
    QTest::keyClick(f, Qt::Key_Insert);
    ASSERT_TRUE(f->isCalculatorShown());
    TCalculatorPopup* calc = f->calculator();
    EXPECT_EQ(calc->displayText(), "100");
    // Each string is a button caption passed to press. "." is the decimal point, and the
    // consecutive "+" and "/" check how a pending operator is replaced.
    for (const char* key : {"*", "3", "-", "0", ".", "0", "1", "+", "/", "4"})
        calc->press(QString::fromLatin1(key));
    calc->press(QStringLiteral("OK")); // (100 * 3 - 0.01) / 4, the last operator typed wins
    EXPECT_FALSE(f->isCalculatorShown());
    EXPECT_DOUBLE_EQ(f->value(), 75); // 74.9975 rounded to the field's two decimals
    // The signal carries the rounded 75, not the calculator's 74.9975.
    EXPECT_DOUBLE_EQ(edited, 75);

    // Esc leaves the value alone.
    QTest::keyClick(f, Qt::Key_Insert);
    ASSERT_TRUE(f->isCalculatorShown());
    // A digit makes the calculator hold something other than 75, so that Escape has something to
    // discard.
    f->calculator()->press(QStringLiteral("9"));
    QTest::keyClick(f->calculator(), Qt::Key_Escape);
    EXPECT_FALSE(f->isCalculatorShown());
    EXPECT_DOUBLE_EQ(f->value(), 75);
}

// In these masks, 9 and # are digit positions and \\2, \\0, '.' and '-' are literals. After the
// first ';', a 1 keeps the literals in storedText and a 0 drops them (the last case stores no
// spaces). '_' is the blank shown by text(), where storedText holds a space. A typed literal moves
// past its place, and characters beyond the last position are dropped.
TEST_F(FieldTest, MaskedTypingFillsInputPositionsAndSkipsLiterals) {
    const struct {
        QString mask;
        QString typed;
        QString shown;
        QString stored;
    } cases[] = {
        {"99.99.9999;1;_", "12052022", "12.05.2022", "12.05.2022"},
        {"99.99.9999;1;_", "12.05.2022", "12.05.2022", "12.05.2022"}, // typed dots fall on the literals
        {"99.99.9999;1;_", "1x2", "12.__.____", "12.  .    "},        // a letter is refused
        {"99.99.9999;1;_", ".05", "__.05.____", "  .05.    "},        // a dot jumps to the month
        {"\\2\\0##;1;_", "22", "2022", "2022"},                       // typed from the first free digit
        {"\\2\\0##;1;_", "2022", "2022", "2022"}, // the whole year: its literals are typed out
        {"\\2\\0##;1;_", "2021", "2021", "2021"},
        {"\\2\\0##;1;_", "202", "202_", "202 "},
        {"99-999;1;_", "00950", "00-950", "00-950"},
        {"99999999999;1;_", "123456789031", "12345678903", "12345678903"}, // the twelfth digit has no place
        {"!aa99 9999 9999 9999 9999 9999 9999;0;_", "pl61109010140000071219812874",
         "pl61 1090 1014 0000 0712 1981 2874", "pl61109010140000071219812874"},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mask + " " + c.typed).toStdString());
        TMorvekEdit* e = Masked(c.mask);
        e->show();
        QString last;
        // last stays empty if bufferEdited never fires after a keystroke.
        QObject::connect(e, &TMorvekEdit::bufferEdited, [&](const QString& b) { last = b; });
        e->setFocus();
        Type(e, c.typed);
        EXPECT_EQ(e->text(), c.shown);
        EXPECT_EQ(e->storedText(), c.stored);
        // The check compares the final emission with editBuffer() rather than with a fixed string,
        // so it holds whatever form the buffer takes.
        EXPECT_EQ(last, e->editBuffer());
        delete e;
    }
}

// Positions 2 and 5 of "99.99.9999" are dots; the caret never rests on them while stepping.
TEST_F(FieldTest, MaskedEditingKeysClearPositionsAndKeepTheCaretOffLiterals) {
    Show();
    TMorvekEdit* e = Masked("99.99.9999;1;_");
    e->show();
    e->setFocus();
    EXPECT_EQ(e->cursorPosition(), 0);
    Type(e, "1205");
    // After "1205" the caret would stop on the dot at 5, so it moves on to 6.
    EXPECT_EQ(e->cursorPosition(), 6); // past the second dot
    // Backspace from 6 passes the literal at 5, clears position 4 and leaves the caret there.
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "12.0_.____");
    EXPECT_EQ(e->cursorPosition(), 4);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_EQ(e->cursorPosition(), 3);
    QTest::keyClick(e, Qt::Key_Left); // 2 is the dot
    EXPECT_EQ(e->cursorPosition(), 1);
    // Stepping right from 1 also skips the dot at 2.
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_EQ(e->cursorPosition(), 3);
    QTest::keyClick(e, Qt::Key_Home);
    // Delete at 0 clears that position without shifting the later digits left.
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), "_2.0_.____");
    // Cleared positions read as spaces in storedText, while text() shows '_'.
    EXPECT_EQ(e->storedText(), " 2.0 .    ");
    // With everything selected the next digit starts the field afresh.
    e->selectAll();
    Type(e, "3");
    EXPECT_EQ(e->text(), "3_.__.____");
    // Cut and paste go through the mask too.
    QApplication::clipboard()->setText("31-12-1999");
    e->selectAll();
    // Only the clipboard's digits fill input positions. The dashes are gone, and the stored text
    // carries the mask's own dots.
    QTest::keySequence(e, QKeySequence::Paste);
    EXPECT_EQ(e->storedText(), "31.12.1999");
}

// A click on an unfocused field that already holds text puts the caret at 0 without selecting. A
// second click, with the field focused, places the caret where clicked.
TEST_F(FieldTest, CursorToStartOnEntryAndOnTheFirstClickOnly) {
    Show();
    TMorvekEdit* e = Masked("99.99.9999;1;_");
    e->show();
    // The field is filled so that a click near its right end would otherwise land past position 0.
    e->setEditBuffer("12.05.2022");
    // Focus starts elsewhere, so the next click is an entry into the field.
    other->setFocus();
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 10, e->height() / 2));
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->cursorPosition(), 0);
    EXPECT_FALSE(e->hasSelectedText());
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 10, e->height() / 2));
    EXPECT_GT(e->cursorPosition(), 0);
    // Tabbing in selects nothing either: a date is typed from its first digit.
    other->setFocus();
    // A line edit entered with Tab normally selects all its text; this control leaves nothing
    // selected.
    e->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(e->hasSelectedText());
    EXPECT_EQ(e->cursorPosition(), 0);
}

// Letters become capitals as they are typed, including non-ASCII ones, and the edit buffer holds
// the same capitals, not only the display.
TEST_F(FieldTest, UpperCaseFieldTurnsTypedLettersIntoCapitals) {
    Show();
    auto* e = new TMorvekEdit(host.get());
    e->setUpperCase(true);
    e->show();
    e->setFocus();
    // The space and the accented letters arrive with Qt::Key_unknown, so the conversion must work
    // from the event text.
    Type(e, QStringLiteral("pl łódź"));
    EXPECT_EQ(e->text(), QStringLiteral("PL ŁÓDŹ"));
    EXPECT_EQ(e->editBuffer(), QStringLiteral("PL ŁÓDŹ"));
}

// This test checks the label position for each alignment, for a field at (L,T) of size W×H. Top
// and bottom alignments sit at T - labelH and T + H, right-hand variants subtract the label width,
// and elRelative adds the set offsets (5, -20). Side labels sit 3 px off, at T + (H - labelH)/2 -
// 1. For a 13 px label that is 50 + 3 - 1 = 52; for 24 px, -5/2 is -2, giving 47.
TEST_F(FieldTest, CaptionLabelPlacements) {
    const int L = 100, T = 50, W = 120, H = 19;
    const struct {
        EditLabelAlign align;
        int labelH;
        int xBase, xPerWidth; // label left = xBase + xPerWidth * label width
        int y;
    } cases[] = {
        {EditLabelAlign::elTopLeft, 13, L, 0, T - 13},
        {EditLabelAlign::elTopRight, 13, L + W, -1, T - 13},
        {EditLabelAlign::elBottomLeft, 13, L, 0, T + H},
        {EditLabelAlign::elBottomRight, 13, L + W, -1, T + H},
        {EditLabelAlign::elLeft, 13, L - 3, -1, T + 2}, // 2 px below the top, 3 px to the left
        {EditLabelAlign::elRight, 13, L + W + 3, 0, T + 2},
        {EditLabelAlign::elLeft, 24, L - 3, -1, T - 3}, // (19 - 24) / 2 rounds towards zero
        {EditLabelAlign::elRelative, 13, L + 5, 0, T - 20},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align));
        auto* e = new TMorvekEdit(host.get());
        e->setGeometry(L, T, W, H);
        e->setEditLabelLeft(5);
        e->setEditLabelTop(-20);
        e->setEditLabel(QStringLiteral("Data urodzenia"));
        ASSERT_NE(e->label(), nullptr);
        // The fixed height is set before the alignment, so placement uses it rather than the
        // font's height.
        e->label()->setFixedHeight(c.labelH);
        e->setEditLabelAlign(c.align);
        // The width is read after placement, because right-hand cases subtract it from their
        // anchor.
        const int w = e->label()->width();
        EXPECT_EQ(e->label()->height(), c.labelH);
        EXPECT_EQ(e->label()->pos(), QPoint(c.xBase + c.xPerWidth * w, c.y));
        // The label is a sibling of the field on the host, so its position is in host coordinates.
        EXPECT_EQ(e->label()->parentWidget(), host.get());
        delete e;
    }
}

// The label moves with the field, hides with it, and is destroyed both when the caption is cleared
// and when the field is deleted.
TEST_F(FieldTest, CaptionLabelFollowsTheFieldAndItsCaption) {
    Show();
    auto* e = new TMorvekEdit(host.get());
    e->setGeometry(200, 100, 100, 19);
    e->setEditLabelAlign(EditLabelAlign::elBottomLeft);
    e->setEditLabel(QStringLiteral("Nazwisko"));
    e->show();
    // QPointer turns null once the label is destroyed, and the checks below rely on that.
    QPointer<QLabel> label = e->label();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    e->move(220, 150);
    // Bottom-left alignment gives x equal to the field's 220 and y equal to 150 plus the field's
    // 19 px height, which is 169.
    EXPECT_EQ(label->pos(), QPoint(220, 169));
    // A fixed width wraps the caption into that width.
    e->setEditLabelWidth(60);
    e->setEditLabel(QStringLiteral("Różnica między kwotą przysługującego odliczenia a kwotą odliczoną"));
    EXPECT_EQ(label->width(), 60);
    // Being taller than one text line shows that the caption wrapped.
    EXPECT_GT(label->height(), QFontMetrics(label->font()).height());
    // Clicking the caption enters the field.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(e->hasFocus());
    e->hide();
    EXPECT_FALSE(label->isVisible());
    // An empty caption destroys the label rather than hiding it.
    e->setEditLabel(QString());
    EXPECT_TRUE(label.isNull());
    e->setEditLabel(QStringLiteral("Imię"));
    label = e->label();
    // The label's parent is the host, so its destruction here has to come from the field's own
    // deletion.
    delete e;
    EXPECT_TRUE(label.isNull()); // the label goes with its field
}

// Entering a field paints its base yellow and its label maroon; leaving restores colorNormal and
// the label's first colour. Once linked, b highlights a's label instead of its own.
TEST_F(FieldTest, FocusColoursAndLabelHighlighting) {
    Show();
    auto* a = new TMorvekEdit(host.get());
    a->setGeometry(150, 40, 100, 20);
    a->setEditLabelAlign(EditLabelAlign::elLeft);
    a->setEditLabel(QStringLiteral("Przychód"));
    auto* b = new TMorvekCalcEdit(host.get());
    b->setGeometry(150, 80, 100, 20);
    b->setEditLabelAlign(EditLabelAlign::elLeft);
    b->setEditLabel(QStringLiteral("Koszty"));
    b->setLinkToControlLabel(a);
    a->show();
    b->show();
    // The label's colour before any focus, used as the unhighlighted reference.
    const QColor plain = a->label()->palette().color(QPalette::WindowText);
    const QColor maroon(0x80, 0, 0);
    const QColor white = a->colorNormal();

    a->setFocus();
    EXPECT_EQ(a->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(a->label()->palette().color(QPalette::WindowText), maroon);
    // The linked field highlights the other field's label, not its own.
    b->setFocus();
    // Leaving a resets its base, but its label stays maroon because b, now focused, links to it.
    EXPECT_EQ(a->palette().color(QPalette::Base), white);
    EXPECT_EQ(b->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(a->label()->palette().color(QPalette::WindowText), maroon);
    EXPECT_EQ(b->label()->palette().color(QPalette::WindowText), plain);
    other->setFocus();
    EXPECT_EQ(a->label()->palette().color(QPalette::WindowText), plain);
    EXPECT_EQ(b->palette().color(QPalette::Base), white);

    // Disabled: button face behind readable text; enabled again: the normal colour.
    b->setEnabled(false);
    // A disabled field uses colorDisabled as its base and copies the active text colour, so the
    // text does not grey out.
    EXPECT_EQ(b->palette().color(QPalette::Disabled, QPalette::Base), b->colorDisabled());
    EXPECT_EQ(b->palette().color(QPalette::Disabled, QPalette::Text),
              b->palette().color(QPalette::Active, QPalette::Text));
    b->setEnabled(true);
    // Re-enabling brings back colorNormal, since the focus is still elsewhere.
    EXPECT_EQ(b->palette().color(QPalette::Base), white);

    // A link to a field that is gone is cleared; entering then highlights the field's own label.
    delete a;
    EXPECT_EQ(b->linkToControlLabel(), nullptr);
    b->setFocus();
    // With no link, b highlights its own label again.
    EXPECT_EQ(b->label()->palette().color(QPalette::WindowText), maroon);
}

} // namespace
