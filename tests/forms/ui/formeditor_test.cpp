// The form editor window: building PIT-37 from its layout, recalculation on field exit, the
// keyboard, the close check, intermediate saves, the pickers, the test tools and the series.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "forms/ui/FormEditor.h"
#include "forms/ui/MorvekCalcEdit.h"
#include "forms/ui/MorvekEdit.h"
#include "forms/ui/PageControl.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/ShippedDataWindows.h"
#include "util/Folders.h"

namespace {

// Sends key presses carrying each character as text. Digits also get their key code; everything
// else, including ',' and letters, relies on the text with Qt::Key_unknown.
void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_unknown,
                        Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

// Clicks a key on whatever holds the focus at that moment, so a sequence of calls follows the
// editor's own focus moves.
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), mods);
}

// An editor host that records calls. SaveDocument counts saves and reports success, with
// textChanged as the second value. Both pickers log the current value they were opened with and
// fill fixed results only while accept is true.
class FakeHost : public NullEditorHost {
public:
    bool textChanged = true;
    int saves = 0;
    // One entry per picker call, in call order, shared by both pickers.
    QStringList pickedWith;
    bool accept = true;
    SaveResult SaveDocument(FormEditorWindow&, bool, bool) override {
        ++saves;
        return {true, textChanged};
    }
    bool PickTaxOffice(FormEditorWindow&, const QString& current, QString* code, QString* name) override {
        pickedWith << current;
        // A declined pick leaves the output strings untouched, so the fields keep their values.
        if (!accept) return false;
        *code = QStringLiteral("1471");
        *name = QStringLiteral("Pierwszy Urząd Skarbowy Warszawa-Śródmieście");
        return true;
    }
    bool PickOrganisation(FormEditorWindow&, const QString& current, QString* krs) override {
        pickedWith << current;
        if (!accept) return false;
        *krs = QStringLiteral("00000123456789");
        return true;
    }
};

// Opens editors by type code over the shipped form data and maps field numbers to their widgets.
// The interaction member records message boxes and supplies scripted answers.
class EditorTest : public ShippedDataWindowTest {
protected:
    std::unique_ptr<FormEditorWindow> Open(const QString& type = QStringLiteral("TFRMPIT_37"),
                                           EditorHost* host = nullptr) {
        // Create throws LayoutError for a type it cannot build; see
        // DamagedInputNeverCrashesTheEditor.
        auto w = FormEditorWindow::Create(type, host);
        Show(*w);
        return w;
    }
    void Show(FormEditorWindow& w) { ShowActive(w); }
    // qobject_cast returns null when field n is not a numeric control, which lets tests assert the
    // control type.
    static TMorvekCalcEdit* Calc(FormEditorWindow& w, int n) {
        return qobject_cast<TMorvekCalcEdit*>(w.FieldWidget(n));
    }
    static TMorvekEdit* Edit(FormEditorWindow& w, int n) {
        return qobject_cast<TMorvekEdit*>(w.FieldWidget(n));
    }
    // Puts the focus into field n, on whichever page it stands.
    static void Enter(FormEditorWindow& w, int n) {
        QWidget* f = w.FieldWidget(n);
        ASSERT_NE(f, nullptr);
        // The page holding the field is made current first, since a widget on a hidden page cannot
        // take focus. Forms without pages skip the loop through the null check.
        for (int p = 0; w.Pages() && p < w.Pages()->count(); ++p)
            if (w.Pages()->page(p)->isAncestorOf(f)) w.Pages()->setCurrentIndex(p);
        // TabFocusReason makes the entry behave like tabbing in, with the same caret placement.
        f->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(f->hasFocus());
    }

    ScriptedInteraction interaction;
};

// One control is built per field, with a tool tip giving its number and disabled when the field is
// calculated. 184 widgets carry a positive Tag property.
TEST_F(EditorTest, OpensPit37WithEveryNumberedControlInItsPlace) {
    auto w = Open();
    EXPECT_EQ(w->objectName(), "frmPit_37");
    EXPECT_EQ(w->windowTitle(), "Formularz PIT-37");

    int numbered = 0;
    // Counts every descendant with a positive Tag; a widget without a numeric Tag converts to 0
    // and is left out.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->property("Tag").toInt() > 0) ++numbered;
    EXPECT_EQ(numbered, 184);
    for (int i = 0; i < w->Document().fieldCount(); ++i) {
        const FormField* f = w->Document().fieldAt(i);
        QWidget* c = w->FieldWidget(f->number());
        ASSERT_NE(c, nullptr) << f->number();
        EXPECT_EQ(c->toolTip(), QStringLiteral("Pole %1").arg(f->number()));
        // Calculated fields are disabled, so only the rules write them.
        EXPECT_EQ(c->isEnabled(), !f->def().calculated) << f->number();
    }

    ASSERT_NE(w->Pages(), nullptr);
    EXPECT_EQ(w->Pages()->objectName(), "Pages");
    ASSERT_EQ(w->Pages()->count(), 5);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(w->Pages()->pageButton(p)->text(), QStringLiteral("Strona%1").arg(p + 1));
    EXPECT_EQ(w->Pages()->currentIndex(), 0);
    // Page one opens with the title and the tax year; the focus waits in field 1.
    auto* title = w->findChild<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().startsWith("PIT-37 (29) Zeznanie o wysokości osiągniętego dochodu"));
    EXPECT_TRUE(w->Pages()->page(0)->isAncestorOf(w->FieldWidget(5)));
    EXPECT_TRUE(w->FieldWidget(1)->hasFocus());

    for (const char* name : {"btn_Zapisz", "btn_Porzuc", "btn_Drukuj", "btn_Notatka", "btn_PobierzDane",
                             "Panel5", "btn_PodgladXML", "btn_PobUS", "btn_PobOPP"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w->findChild<QPushButton*>("btn_Zapisz")->text(), "&Zapisz");
    EXPECT_EQ(w->findChild<QPushButton*>("btn_Drukuj")->text(), "&Drukuj F8");
    EXPECT_FALSE(w->findChild<QPushButton*>("btn_PodgladXML")->isEnabled());
    // The hint takes no focus, so Tab and Return never stop in it.
    QPlainTextEdit* hint = w->ErrorHint();
    EXPECT_EQ(hint->objectName(), "ErrorHintControl1");
    EXPECT_TRUE(hint->isReadOnly());
    EXPECT_EQ(hint->focusPolicy(), Qt::NoFocus);
    EXPECT_GE(hint->minimumHeight(), 50);
    // The test tools belong to /TEST only.
    EXPECT_FALSE(w->findChild<QCheckBox*>("chk_NieObliczaj")->isVisible());
    // A second window shows that the test tools are off by default and are switched on per window
    // with SetTestTools.
    auto t = Open();
    t->SetTestTools(true);
    for (const char* name : {"btn_Test", "chk_NieObliczaj", "btn_Czysc"})
        EXPECT_TRUE(t->findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
}

// The form recalculates when a field is left. Return commits 52 and moves to 53; once 53 is left,
// 54 becomes 10000.50 - 2500 = 7500.5 and 55 becomes 0. The document stores '.' with no grouping,
// while the controls show ',' and non-breaking group spaces.
TEST_F(EditorTest, LeavingAFieldRecalculatesTheForm) {
    auto w = Open();
    Enter(*w, 52);
    Type(w->FieldWidget(52), "10000,50");
    Key(Qt::Key_Return);
    EXPECT_TRUE(w->FieldWidget(53)->hasFocus()); // Enter moves on
    Type(w->FieldWidget(53), "2500");
    Key(Qt::Key_Return);
    EXPECT_EQ(w->Document().GetFieldText(54), "7500.5");
    EXPECT_EQ(w->Document().GetFieldText(55), "0");
    EXPECT_EQ(Calc(*w, 54)->text(), QStringLiteral("7\u00A0500,50"));
    // A stored "0" is shown as an empty field.
    EXPECT_EQ(Calc(*w, 55)->text(), "");
    EXPECT_EQ(Calc(*w, 52)->text(), QStringLiteral("10\u00A0000,50"));

    // A click on a check box recalculates at once: the spouse's address copies the taxpayer's.
    Enter(*w, 22);
    Type(w->FieldWidget(22), "Warszawa");
    auto* copy = qobject_cast<QCheckBox*>(w->FieldWidget(1000));
    ASSERT_NE(copy, nullptr);
    // The click lands 6 px from the left edge, on the box itself, and the copy happens without
    // leaving any field.
    QTest::mouseClick(copy, Qt::LeftButton, Qt::NoModifier, QPoint(6, copy->height() / 2));
    EXPECT_EQ(w->Document().GetFieldText(1000), "1");
    // toUpper keeps the check independent of whether field 34 capitalises its text.
    EXPECT_EQ(Edit(*w, 34)->text().toUpper(), "WARSZAWA");
}

// Disabled calculated fields take neither focus nor typing, yet a value written to the document
// still appears, formatted.
TEST_F(EditorTest, CalculatedFieldsRefuseTypingButShowWhatTheRulesWrite) {
    auto w = Open();
    TMorvekCalcEdit* income = Calc(*w, 54);
    ASSERT_NE(income, nullptr);
    EXPECT_FALSE(income->isEnabled());
    EXPECT_EQ(income->palette().color(QPalette::Disabled, QPalette::Base), income->colorDisabled());
    // setFocus on a disabled widget is ignored.
    income->setFocus();
    EXPECT_FALSE(income->hasFocus());
    // The key events go straight to the widget without going through focus, and the document still
    // keeps "0".
    Type(income, "123");
    EXPECT_EQ(w->Document().GetFieldText(54), "0");
    // A document write reaches the control with no focus change or recalculation: 15.5 shows as
    // "15,50".
    w->Document().SetFieldText(54, "15.5");
    EXPECT_EQ(income->text(), "15,50");
}

// PageDown and PageUp step one page, and with Ctrl they jump to the last or first page; at either
// end they stop. Trace: 0→1→2, Ctrl jumps to 4, PageDown stays at 4, then PageUp goes to 3,
// Ctrl+PageUp to 0, and PageUp stays at 0.
TEST_F(EditorTest, PageKeysMoveBetweenPagesWithoutWrapping) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int page;
    } steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 1},      {Qt::Key_PageDown, Qt::NoModifier, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, 4}, {Qt::Key_PageDown, Qt::NoModifier, 4},
        {Qt::Key_PageUp, Qt::NoModifier, 3},        {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 0},
    };
    auto w = Open();
    for (const auto& s : steps) {
        // The key goes to the current focus widget, which each step has moved onto the new page.
        Key(s.key, s.mods);
        EXPECT_EQ(w->Pages()->currentIndex(), s.page);
        // The keyboard carries on in the first field of the page.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(w->Pages()->page(s.page)->isAncestorOf(focus));
    }
    // GoToPage(7) on a five-page form leaves the current page at 0, where it already was.
    w->GoToPage(7);
    EXPECT_EQ(w->Pages()->currentIndex(), 0);
    w->GoToPage(3);
    EXPECT_EQ(w->Pages()->currentIndex(), 3);
}

// Arrows and Return move from control to control, and Return on a page's last control turns the
// page.
TEST_F(EditorTest, EnterUpAndDownMoveFromControlToControl) {
    auto w = Open();
    EXPECT_TRUE(w->FieldWidget(1)->hasFocus());
    Key(Qt::Key_Down);
    EXPECT_TRUE(w->FieldWidget(2)->hasFocus());
    Key(Qt::Key_Up);
    EXPECT_TRUE(w->FieldWidget(1)->hasFocus());
    Key(Qt::Key_Up); // field 5 stands beside the title, above field 1
    EXPECT_TRUE(w->FieldWidget(5)->hasFocus());
    // Enter on the last control of a page continues on the next page.
    Enter(*w, 35);
    Key(Qt::Key_Return);
    EXPECT_EQ(w->Pages()->currentIndex(), 1);
    EXPECT_TRUE(w->FieldWidget(36)->hasFocus());
}

// With chk_NieObliczaj checked, leaving a field runs no rules. Once it is unchecked, the next exit
// recalculates and 54 follows 52 to 1000.
TEST_F(EditorTest, BezExprStopsTheRules) {
    auto w = Open();
    w->SetTestTools(true);
    auto* chk = w->findChild<QCheckBox*>("chk_NieObliczaj");
    ASSERT_NE(chk, nullptr);
    chk->setChecked(true);
    Enter(*w, 52);
    Type(w->FieldWidget(52), "1000");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->Document().GetFieldText(54), "0");
    chk->setChecked(false);
    // The second Tab leaves whatever control the first Tab reached, and that exit alone triggers
    // the recalculation.
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->Document().GetFieldText(54), "1000");
}

// A new document counts as modified once anything is typed, even a lone amount. A stored one
// counts as modified only when its text differs from the baseline given to SetStoredText.
TEST_F(EditorTest, ModifiedCheck) {
    const struct {
        const char* what;
        bool stored;
        int field;
        QString typed;
        bool modified;
    } cases[] = {
        {"new, untouched", false, 0, "", false},          {"new, a surname", false, 12, "KOWALSKA", true},
        {"new, an amount only", false, 44, "1500", true}, // typed work is never dropped silently
        {"stored, untouched", true, 0, "", false},        {"stored, an amount", true, 44, "1500", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Open();
        if (c.stored) {
            // The document's current text becomes the baseline, so an untouched stored form is
            // unmodified.
            w->SetIsNew(false);
            w->SetStoredText(w->Document().BuildDocumentText());
        }
        // A field number of 0 means nothing is typed in that case.
        if (c.field) {
            Enter(*w, c.field);
            Type(w->FieldWidget(c.field), c.typed);
        }
        EXPECT_EQ(w->IsModified(), c.modified);
    }
}

// Esc closes at once when nothing changed. Otherwise a yes/no box asks, and only Yes closes the
// dialog, as Rejected; No and Cancel keep the window open.
TEST_F(EditorTest, EscAsksBeforeDroppingChanges) {
    const struct {
        const char* what;
        bool change;
        QList<BoxResult> answers;
        int questions;
        bool closed;
    } cases[] = {
        {"nothing changed", false, {}, 0, true},
        {"changed, No", true, {BoxResult::No}, 1, false},
        {"changed, Cancel", true, {BoxResult::Cancel}, 1, false},
        {"changed, Yes", true, {BoxResult::Yes}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh interaction per case, so the boxes recorded and the answers start empty each
        // time.
        ScriptedInteraction answers;
        answers.boxAnswers = c.answers;
        auto w = Open();
        // Typed into field 1, which has the focus on opening.
        if (c.change) Type(w->FieldWidget(1), "12345678903");
        Key(Qt::Key_Escape);
        ASSERT_EQ(answers.boxes.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(answers.boxes[0].text, "Czy na pewno chcesz zamknąć formularz bez zapisania zmian?");
            EXPECT_EQ(answers.boxes[0].caption, "Uwaga!");
            EXPECT_EQ(answers.boxes[0].kind, BoxYesNo);
        }
        // Closing hides the dialog, so visibility serves as the closed check.
        EXPECT_EQ(!w->isVisible(), c.closed);
        if (c.closed) {
            EXPECT_EQ(w->result(), QDialog::Rejected);
        }
    }
}

// F8 on a new document saves before printing: the host sees one save and IsNew turns false. With
// no print scripts, a box reports that.
TEST_F(EditorTest, PrintingSavesFirstAndThenTheCloseCheckAlwaysAsks) {
    FakeHost host;
    auto w = Open(QStringLiteral("TFRMPIT_37"), &host);
    EXPECT_TRUE(w->IsNew());
    Key(Qt::Key_F8);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(w->SaveCount(), 1);
    EXPECT_FALSE(w->IsNew());
    // The print message is the only box so far; the save itself asks nothing.
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text, "Brak skryptów wydruku.");
    // Nothing changed since printing, but what printing stored is rolled back on Esc: ask.
    interaction.boxAnswers = {BoxResult::No};
    // Answering No keeps the window open, and the box count reaches 2.
    Key(Qt::Key_Escape);
    EXPECT_EQ(interaction.boxes.size(), 2);
    EXPECT_TRUE(w->isVisible());
    // F2 saves: recalculates and closes with OK, no question.
    Enter(*w, 52);
    Type(w->FieldWidget(52), "300");
    // F2 closes with Accepted and shows no box, so the count stays at 2; 54 holds the recalculated
    // 300.
    Key(Qt::Key_F2);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->Document().GetFieldText(54), "300");
    EXPECT_EQ(interaction.boxes.size(), 2);
}

// Each picker is called with its field's current value and writes back only on accept. The office
// picker fills 509 with the code and 9 with the name. The organisation picker's fourteen
// characters are cut to the first ten for field 147: "00000123456789" becomes "0000012345".
TEST_F(EditorTest, PickersFillTheirFieldsOnlyWhenAccepted) {
    FakeHost host;
    auto w = Open(QStringLiteral("TFRMPIT_37"), &host);
    auto* office = w->findChild<QPushButton*>("btn_PobUS");
    auto* opp = w->findChild<QPushButton*>("btn_PobOPP");
    ASSERT_TRUE(office && opp);

    w->Document().SetFieldText(509, "12");
    office->click();
    EXPECT_EQ(w->Document().GetFieldText(509), "1471");
    EXPECT_EQ(Edit(*w, 509)->text(), "1471");
    EXPECT_EQ(Edit(*w, 9)->text(), QStringLiteral("Pierwszy Urząd Skarbowy Warszawa-Śródmieście"));
    office->click(); // now positioned on the code the field holds
    opp->click();
    EXPECT_EQ(w->Document().GetFieldText(147), "0000012345"); // at most ten characters
    // The calls in order: the office picker with "", then with "1471" after the first pick, then
    // the organisation picker with "" while 147 was empty.
    EXPECT_EQ(host.pickedWith, QStringList({"", "1471", ""}));

    // From here on, both pickers decline.
    host.accept = false;
    w->Document().SetFieldText(509, "0202");
    office->click();
    opp->click();
    EXPECT_EQ(w->Document().GetFieldText(509), "0202");
    EXPECT_EQ(w->Document().GetFieldText(147), "0000012345");
    // mid(3) skips the three earlier calls; the second round passes each field's current value.
    EXPECT_EQ(host.pickedWith.mid(3), QStringList({"0202", "0000012345"}));
}

// FillWithFieldNumbers writes each field's own number into it, and ClearFields empties them.
TEST_F(EditorTest, TestToolsFillNumbersAndClear) {
    auto w = Open();
    w->FillWithFieldNumbers();
    EXPECT_EQ(Calc(*w, 44)->text(), "44,00");
    EXPECT_EQ(Edit(*w, 12)->text(), "12");
    EXPECT_EQ(w->Document().GetFieldText(6), "0"); // a radio button takes only "1"
    w->ClearFields();
    EXPECT_EQ(Calc(*w, 44)->text(), "");
    EXPECT_EQ(Edit(*w, 12)->text(), "");
    // Field 14 is masked, so once cleared it shows the mask's blanks and literals rather than an
    // empty string.
    EXPECT_EQ(Edit(*w, 14)->text(), "__.__.____");
}

// Every form type with a layout file must open. Each field outside a series template must be
// visible once its page is current. Rules must be present exactly when an .EXP file exists under
// EXPR. Adding a row to each series must create row panel 1.
TEST_F(EditorTest, EveryFormWithALayoutOpensWithAControlPerField) {
    int opened = 0;
    for (const FormType& type : AllFormTypes()) {
        // Types without a layout are skipped rather than failed.
        if (LayoutFilePath(type.layoutName()).isEmpty()) continue;
        SCOPED_TRACE(type.className.toStdString());
        auto w = Open(type.typeCode());
        ++opened;
        // The window's object name is the class name without its first character.
        EXPECT_EQ(w->objectName(), type.className.mid(1));
        // Every field stands on a page the person can reach: shown when its page is current
        // (the template row of a series stays hidden; its rows are shown when added).
        for (int i = 0; i < w->Document().fieldCount(); ++i) {
            // Fields with a positive series index belong to template rows, which stay hidden.
            if (w->Document().fieldAt(i)->seriesK() > 0) continue;
            const int n = w->Document().fieldAt(i)->number();
            QWidget* f = w->FieldWidget(n);
            ASSERT_NE(f, nullptr) << n;
            for (int p = 0; w->Pages() && p < w->Pages()->count(); ++p)
                if (w->Pages()->page(p)->isAncestorOf(f)) w->Pages()->setCurrentIndex(p);
            // Visible only if the loop above made the field's page current.
            EXPECT_TRUE(f->isVisible()) << n;
            EXPECT_TRUE(w->isAncestorOf(f)) << n;
        }
        const bool hasRules =
            !FindFormDataFile(QStringLiteral("EXPR"), type.windowName() + QStringLiteral(".EXP")).isEmpty();
        EXPECT_EQ(!w->Engine().Rules().isEmpty(), hasRules);
        for (const SeriesDef& s : w->Document().layout().series) {
            // AddSeriesRow takes the add button's name, btn_<k>_add.
            w->AddSeriesRow(QStringLiteral("btn_%1_add").arg(s.k));
            EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("seriesPnl_%1_1").arg(s.k)), nullptr);
        }
    }
    // This fails if no form type had a layout, which would otherwise let every check above pass
    // without running.
    EXPECT_GE(opened, 1);
}

// An unknown type throws LayoutError. Malformed rule lines are passed over, the one valid rule
// still runs, and no error text appears in the hint.
TEST_F(EditorTest, DamagedInputNeverCrashesTheEditor) {
    EXPECT_THROW(FormEditorWindow::Create(QStringLiteral("TFRMNIEMA")), LayoutError);
    auto w = Open();
    // Six malformed lines surround one good rule, 55=[52]*2.
    w->Engine().SetRules({"54=[52", "IF [52 THEN", "54=", "=", "ERROR1=IF(", "ITERATION=1;2", "55=[52]*2"});
    Enter(*w, 52);
    Type(w->FieldWidget(52), "10");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->Document().GetFieldText(55), "20"); // the good line still runs
    EXPECT_EQ(w->ErrorHint()->toPlainText(), "");
}

// A small form of our own with one series, a memo and a sum over the rows.
class SeriesEditorTest : public EditorTest {
protected:
    // The layout has NIP at 1, the row count at 1000, and series 1 counted by 1000 with fields 11
    // and 12. It also has a calculated total at 50, a memo at 60 limited to 10, and 61 after it.
    // Row fields are numbered row × 100 + template number, so row 2 holds 211 and 212, and '@' in
    // the caption becomes the row number.
    std::unique_ptr<FormEditorWindow> OpenFixture() {
        auto layout = std::make_shared<FormLayout>(FormLayout::parse(
            QStringLiteral("form frmTest \"TEST (1) Formularz próbny\"\n"
                           "page \"Strona1\"\n"
                           "field 1 masked mask=\"99999999999;1;_\" max=11 key=IDEN1 \"NIP\"\n"
                           "field 1000 count key=SERIA \"Liczba wierszy\"\n"
                           "series 1 count=1000 \"C.@. Wiersz (@)\"\n"
                           "field 11 text \"Nazwa\"\n"
                           "field 12 amount \"Kwota\"\n"
                           "endseries\n"
                           "field 50 amount calc \"Razem\"\n"
                           "field 60 memo max=10 \"Uwagi\"\n"
                           "field 61 text \"Po uwagach\"\n")));
        EditorEntry entry;
        entry.objectName = QStringLiteral("frmTest");
        entry.windowName = QStringLiteral("FRMTEST");
        entry.caption = QStringLiteral("Formularz TEST");
        auto w = std::make_unique<FormEditorWindow>(std::make_unique<FormDocument>(layout), entry);
        Show(*w);
        // The rules replace any the editor loaded. The total adds field 112 of each row into 50;
        // below, 10 and 5.25 give 15.25.
        w->Engine().SetRules({"50=DYNSUM([112],100,seriesCountEdt_1)"});
        return w;
    }
    // Row i of series k is the panel named seriesPnl_k_i; the hidden template is seriesPnl_k.
    static QWidget* Panel(FormEditorWindow& w, int k, int i) {
        return w.findChild<QWidget*>(QStringLiteral("seriesPnl_%1_%2").arg(k).arg(i));
    }
};

// Dodaj appends a row, and Usuń removes the last one and recalculates. With no rows left, Usuń
// only recalculates.
TEST_F(SeriesEditorTest, DodajAndUsunAddAndRemoveRows) {
    auto w = OpenFixture();
    auto* add = w->findChild<QPushButton*>("btn_1_add");
    auto* remove = w->findChild<QPushButton*>("btn_1_Remove");
    ASSERT_TRUE(add && remove);
    EXPECT_EQ(add->text(), "Dodaj");
    EXPECT_EQ(remove->text(), QStringLiteral("Usuń"));
    QWidget* tpl = w->findChild<QWidget*>("seriesPnl_1");
    ASSERT_NE(tpl, nullptr);
    EXPECT_FALSE(tpl->isVisible());

    add->click();
    add->click();
    ASSERT_NE(Panel(*w, 1, 1), nullptr);
    ASSERT_NE(Panel(*w, 1, 2), nullptr);
    EXPECT_TRUE(Panel(*w, 1, 2)->isVisible());
    // The count control mirrors the number of rows.
    EXPECT_EQ(w->findChild<TMorvekCalcEdit*>("seriesCountEdt_1")->text(), "2");
    bool captioned = false;
    for (QLabel* l : Panel(*w, 1, 2)->findChildren<QLabel*>())
        captioned |= l->text() == "C.2. Wiersz (2)";
    EXPECT_TRUE(captioned);
    ASSERT_NE(Calc(*w, 212), nullptr);
    EXPECT_TRUE(Panel(*w, 1, 2)->isAncestorOf(w->FieldWidget(212)));

    Enter(*w, 112);
    Type(w->FieldWidget(112), "10");
    Key(Qt::Key_Return);
    EXPECT_TRUE(w->FieldWidget(211)->hasFocus()); // the next row follows the first
    Type(w->FieldWidget(211), "Druga");
    Key(Qt::Key_Return);
    Type(w->FieldWidget(212), "5,25");
    Key(Qt::Key_Return);
    // 10 from row 1 plus 5.25 from row 2.
    EXPECT_EQ(w->Document().GetFieldText(50), "15.25");

    // Removing row 2 takes its widgets with it, so FieldWidget(212) returns null.
    remove->click();
    EXPECT_EQ(Panel(*w, 1, 2), nullptr);
    EXPECT_EQ(w->FieldWidget(212), nullptr);
    EXPECT_EQ(w->Document().GetFieldText(50), "10"); // removing recalculates
    remove->click();
    remove->click(); // nothing left: only the recalculation
    EXPECT_EQ(Panel(*w, 1, 1), nullptr);
    EXPECT_EQ(w->Document().GetFieldText(50), "0");
    // The count field follows the removals down to 0.
    EXPECT_EQ(w->Document().GetFieldText(1000), "0");
}

// ExpandSeries sets the rows from a stored string: "2;" builds two rows and "1;" trims back to
// one. Fill and clear touch only the shown rows, and clearing keeps the row count.
TEST_F(SeriesEditorTest, TestToolsAndStoredRowsKeepTheSeriesInStep) {
    auto w = OpenFixture();
    w->ExpandSeries(QStringLiteral("2;"));
    ASSERT_NE(Panel(*w, 1, 2), nullptr);
    w->ExpandSeries(QStringLiteral("1;"));
    EXPECT_EQ(Panel(*w, 1, 2), nullptr);
    ASSERT_NE(Panel(*w, 1, 1), nullptr);

    w->FillWithFieldNumbers();
    EXPECT_EQ(Edit(*w, 111)->text(), "111");
    EXPECT_EQ(Calc(*w, 112)->text(), "112,00");
    EXPECT_EQ(Edit(*w, 11)->text(), ""); // the hidden template keeps its values
    EXPECT_EQ(w->Document().GetFieldText(1000), "1");
    w->ClearFields();
    EXPECT_EQ(Edit(*w, 111)->text(), "");
    EXPECT_EQ(w->Document().GetFieldText(1000), "1"); // the row is still there, so is its count
    w->findChild<QPushButton*>("btn_1_add")->click();
    // After clearing, adding still numbers the next row 2.
    EXPECT_NE(Panel(*w, 1, 2), nullptr);
}

// A memo takes no more than its box's limit, typed or pasted.
TEST_F(SeriesEditorTest, AMemoKeepsToItsLimit) {
    // Typed text beyond ten characters is dropped, and setting text programmatically is cut the
    // same way.
    auto w = OpenFixture();
    Enter(*w, 60);
    Type(w->FieldWidget(60), "abcdefghijklmno");
    EXPECT_EQ(w->Document().GetFieldText(60), "abcdefghij");
    auto* memo = qobject_cast<QPlainTextEdit*>(w->FieldWidget(60));
    ASSERT_NE(memo, nullptr);
    memo->setPlainText(QStringLiteral("1234\n678901234"));
    // Stored line breaks are CRLF, so "1234" + CRLF + "6789" makes 4 + 2 + 4 = 10.
    EXPECT_EQ(w->Document().GetFieldText(60), "1234\r\n6789"); // a line break counts two
}

// In a memo, Return neither moves the focus nor adds a line, and the arrows stay inside it; only
// Tab leaves, for field 61.
TEST_F(SeriesEditorTest, EnterInAMemoNeitherMovesNorBreaksTheLine) {
    auto w = OpenFixture();
    Enter(*w, 60);
    Type(w->FieldWidget(60), "ab");
    Key(Qt::Key_Return);
    EXPECT_TRUE(w->FieldWidget(60)->hasFocus());
    EXPECT_EQ(w->Document().GetFieldText(60), "ab");
    Key(Qt::Key_Down); // the memo keeps its arrows
    EXPECT_TRUE(w->FieldWidget(60)->hasFocus());
    Key(Qt::Key_Tab);
    EXPECT_TRUE(w->FieldWidget(61)->hasFocus());
}

} // namespace
