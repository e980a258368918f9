// The tax office and organisation registers: search as you type, keys, and the pick functions
// on a real database.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "store/ui/ReferencePickers.h"

namespace {

// Negative ids, ten-digit numbers and names with a quotation mark, an apostrophe, a percent sign
// and Polish letters, so the search cases can show each of them is matched as plain text.
QList<Organisation> organisations() {
    return {
        {-1, "0000000007", QString::fromUtf8("STOWARZYSZENIE PRÓBNE „ŻUBR”"), QString::fromUtf8("GDAŃSK")},
        {-2, "0000012345", "FUNDACJA TESTOWA O'BRIEN", QString::fromUtf8("ŁÓDŹ")},
        {-3, "0000099999", "TOWARZYSTWO 100% POMOCY", "KRAKÓW"},
    };
}

// The first cell, the KRS number, of each row the picker's model shows now, top to bottom.
QStringList shownKrs(TReferencePicker& picker) {
    QStringList krs;
    for (int i = 0; i < picker.Model()->rowCount(); ++i)
        krs << picker.Model()->At(i).cells[0];
    return krs;
}

// The window must be active before key clicks are sent, or they may not reach it; a failed wait
// ends only this helper, not the calling test.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `drive` on the picker once its modal loop has started.
template <typename Window, typename Drive> void whenShown(Drive drive) {
    // The zero-delay timer fires inside the modal loop the pick function starts, so the active
    // modal widget is the picker; a null cast means another window, or none, was up.
    QTimer::singleShot(0, [drive] {
        auto* picker = qobject_cast<Window*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        drive(*picker);
    });
}

TEST(OrganisationPicker, SearchesNumberTownAndNameAsTyped) {
    TForm_OPP picker;
    picker.SetOrganisations(organisations());
    const struct {
        const char* typed;
        QStringList krs;
    } cases[] = {
        {"o'b", {"0000012345"}},                            // an apostrophe is just a character
        {"100%", {"0000099999"}},                           // so is a wildcard
        {"łódź", {"0000012345"}},                           // town, Polish letters in any case
        {"żubr", {"0000000007"}},                           // name
        {"1234", {"0000012345"}},                           // part of the number
        {"x'y", {}},                                        // nothing found
        {"  ", {"0000000007", "0000012345", "0000099999"}}, // blank: the whole list again
    };
    // SCOPED_TRACE tags each failure with the text that was typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // setText alone starts the search, with no key events needed.
        picker.Search()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownKrs(picker), c.krs);
        // The current row follows the search: the first match, or nothing when no row matches.
        EXPECT_EQ(picker.Current(), c.krs.isEmpty() ? QStringList() : picker.Model()->At(0).cells);
    }
}

TEST(OrganisationPicker, KeysMoveBetweenSearchAndGridAndDecide) {
    TForm_OPP picker;
    picker.SetOrganisations(organisations());
    showActive(picker);
    picker.Search()->setFocus();
    // Down in the search moves focus into the grid on the first row, and the next Down selects the
    // second organisation.
    QTest::keyClick(picker.Search(), Qt::Key_Down);
    EXPECT_TRUE(picker.Grid()->hasFocus());
    QTest::keyClick(picker.Grid(), Qt::Key_Down);
    EXPECT_EQ(picker.Current().value(0), "0000012345");

    // Typing in the grid starts a new search with that character.
    picker.Search()->setText("zzz");
    picker.Grid()->setFocus();
    // Typing K in the grid replaces zzz with a lowercase k, moves focus back to the search and
    // puts the cursor after that letter.
    QTest::keyClick(picker.Grid(), Qt::Key_K);
    EXPECT_EQ(picker.Search()->text(), "k");
    EXPECT_TRUE(picker.Search()->hasFocus());
    EXPECT_EQ(picker.Search()->cursorPosition(), 1);

    // krak is matched only by the KRAKÓW organisation, so Return accepts it as the choice.
    QTest::keyClicks(picker.Search(), "rak");
    QTest::keyClick(picker.Search(), Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.Chosen().value(0), "0000099999");

    // Shown again, Escape rejects the dialog and the choice comes back empty.
    showActive(picker);
    QTest::keyClick(picker.Grid(), Qt::Key_Escape);
    EXPECT_EQ(picker.result(), QDialog::Rejected);
    EXPECT_TRUE(picker.Chosen().isEmpty());
}

TEST(TaxOfficePicker, EnterInTheSearchTakesOnlyASingleMatchAndOtherwiseShowsTheList) {
    TForm_US picker;
    picker.SetOffices(
        {{-2, "1206", QString::fromUtf8("URZĄD SKARBOWY KRAKÓW-KROWODRZA"), QString::fromUtf8("KRAKÓW")},
         {-3, "1207", QString::fromUtf8("URZĄD SKARBOWY KRAKÓW-NOWA HUTA"), QString::fromUtf8("KRAKÓW")},
         {-4, "1208", QString::fromUtf8("URZĄD SKARBOWY KRAKÓW-PODGÓRZE"), QString::fromUtf8("KRAKÓW")},
         {-5, "2206", QString::fromUtf8("URZĄD SKARBOWY W KARTUZACH"), "KARTUZY"}});
    showActive(picker);
    picker.Search()->setFocus();
    // Three offices in Kraków: Enter hands the choice to the list instead of taking the first.
    QTest::keyClicks(picker.Search(), QStringLiteral("krak"));
    // Three offices match, so Return keeps the window open and moves focus to the grid with all
    // three rows.
    QTest::keyClick(picker.Search(), Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_TRUE(picker.Grid()->hasFocus());
    EXPECT_EQ(picker.Model()->rowCount(), 3);
    // Down moves from the first match to the second, 1207, and Return in the grid accepts it.
    QTest::keyClick(picker.Grid(), Qt::Key_Down);
    QTest::keyClick(picker.Grid(), Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.Chosen().value(0), "1207");

    // No match: Enter takes nothing and the window stays; a single match is taken at once.
    showActive(picker);
    picker.Search()->setFocus();
    picker.Search()->setText("zzz");
    QTest::keyClick(picker.Search(), Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    picker.Search()->setText("kartuz");
    QTest::keyClick(picker.Search(), Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.Chosen().value(0), "2206");
}

class PickFromDatabase : public OpenStoreTest {
protected:
    ScriptedInteraction interaction;
};

// The picker must start on the office whose code was passed in and write back both the code and
// the name of the office chosen.
TEST_F(PickFromDatabase, TaxOfficeStartsOnTheCurrentCodeAndReturnsTheChoice) {
    QString code = "1436", name = "bez zmian";
    QString startedOn;
    whenShown<TForm_US>([&](TForm_US& picker) {
        startedOn = picker.Current().value(0);
        for (QChar c : QString::fromUtf8("gdań"))
            picker.Search()->insert(c); // typed one letter at a time
        // Down leaves the search for the grid, the next Down selects the second office found for
        // gdań, and the keypad Enter accepts it.
        QTest::keyClick(picker.Search(), Qt::Key_Down);
        QTest::keyClick(picker.Grid(), Qt::Key_Down);
        QTest::keyClick(picker.Grid(), Qt::Key_Enter);
    });
    EXPECT_TRUE(PickTaxOffice(*dane, nullptr, code, name));
    EXPECT_EQ(startedOn, "1436");
    EXPECT_EQ(code, "2206");
    EXPECT_EQ(name, QString::fromUtf8("DRUGI URZĄD SKARBOWY W GDAŃSKU"));

    // Not a four-character code: the first office; Escape leaves the fields alone.
    code = "14";
    whenShown<TForm_US>([&](TForm_US& picker) {
        startedOn = picker.Current().value(0);
        QTest::keyClick(picker.Grid(), Qt::Key_Escape);
    });
    EXPECT_FALSE(PickTaxOffice(*dane, nullptr, code, name));
    // 0202 is the first office in the test database, taken when the code is not four characters
    // long.
    EXPECT_EQ(startedOn, "0202");
    EXPECT_EQ(code, "14");
    // A cancelled pick shows no box and leaves the code as it was.
    EXPECT_TRUE(interaction.boxes.isEmpty());
}

TEST_F(PickFromDatabase, OrganisationFromALoadedList) {
    const QString list = dir.filePath("opp.csv");
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header line and then two organisations whose numbers are shorter than ten digits.
    f.write("Numer KRS;Nazwa organizacji;Miejscowość\n"
            "12345;FUNDACJA TESTOWA O'BRIEN;Łódź\n7;STOWARZYSZENIE PRÓBNE;Gdańsk\n");
    f.close();
    // The loaded list is committed, so the picker's query sees it.
    dane->LoadOppList(list);
    dane->CommitAndRefresh(true);

    QString krs = "0000012345";
    whenShown<TForm_OPP>([](TForm_OPP& picker) {
        // The picker starts on the padded number, so the loader filled 12345 out to ten digits.
        EXPECT_EQ(picker.Current().value(0), "0000012345");
        QTest::keyClicks(picker.Search(), "o'b"); // still the same one
        // Pobierz takes the current row, which the search kept on the same organisation.
        picker.Pobierz()->click();
    });
    EXPECT_TRUE(PickOrganisation(*dane, nullptr, krs));
    EXPECT_EQ(krs, "0000012345");
}

// With the database closed, the tax office pick fails without a box, while the organisation pick
// fails with one error box; both values stay as they were.
TEST_F(PickFromDatabase, NoDatabaseOffersNoTaxOfficesAndReportsTheOrganisations) {
    dane->CloseDatabase();
    QString code = "1436", name, krs = "0000012345";
    EXPECT_FALSE(PickTaxOffice(*dane, nullptr, code, name));
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_FALSE(PickOrganisation(*dane, nullptr, krs));
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].kind, BoxError);
    EXPECT_EQ(code, "1436");
    EXPECT_EQ(krs, "0000012345");
}

} // namespace
