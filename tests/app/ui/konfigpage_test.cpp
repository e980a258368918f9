// The configuration page: "Zapisz" (also to disk), "Poniechaj", factory database settings and
// loading the organisation list.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "app/ui/AppWindows.h"
#include "app/ui/CollapsiblePanel.h"
#include "app/ui/ConfigPage.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

// The fixture points settings at Sumaris.ini in the store's temporary folder, so Zapisz writes
// there and LoadSettings reads the same file back. The page shows KPR_PL 1 as rb_CP852 and 0 as
// rb_Mazovia.
class KonfigPageTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        iniPath = dir.filePath("Sumaris.ini");
        SetSettingsFile(iniPath);
        konfig = KonfigFor(dbPath);
        konfig.SciezkaKPR = "/home/kpr";
        konfig.KPR_PL = 1;
        konfig.AutoChkUpdates = true;
    }
    void TearDown() override {
        App = AppWindows();
        // Clearing the settings file path keeps later tests from reading or writing this test's
        // Sumaris.ini.
        SetSettingsFile(QString());
    }
    // Writes bytes to a file in the temporary folder and returns its path. A failed open is only
    // an EXPECT, so the path is returned either way.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString iniPath;
    TGlobalKonfig konfig;
    ScriptedInteraction interaction;
};

TEST_F(KonfigPageTest, ZapiszTakesAndWritesPoniechajRestores) {
    TKonfigPage page(konfig);
    page.show();
    EXPECT_EQ(page.ed_Baza->text(), dbPath);
    EXPECT_TRUE(page.rb_CP852->isChecked());

    // The import panel is opened first, so the test can check that Zapisz collapses it again.
    page.pnl_Import->TitleButton()->click();
    EXPECT_TRUE(page.pnl_Import->IsExpanded());
    page.chk_AutoChkUpdates->setChecked(false);
    page.rb_Mazovia->setChecked(true);
    // The trailing spaces are deliberate: the reread value keeps them, so the page stores the path
    // untrimmed.
    page.ed_SciezkaKPR->setText("/home/kpr 2022  ");
    page.ed_HasloProgramu->setText("tajne");
    // The page starts from konfig's CzasOczekiwania. That value is 10 here, because SetUp leaves
    // it as KonfigFor set it.
    EXPECT_EQ(page.sp_CzasOczekiwania->value(), 10);
    page.sp_CzasOczekiwania->setValue(25);
    page.btn_Zapisz->click();
    EXPECT_EQ(page.lbl_Status->text(), "Zapisano zmiany!");
    EXPECT_EQ(page.lbl_Status->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_FALSE(page.pnl_Import->IsExpanded());
    EXPECT_FALSE(konfig.AutoChkUpdates);
    EXPECT_EQ(konfig.KPR_PL, 0);
    EXPECT_EQ(konfig.HasloProgramu, "tajne");
    EXPECT_EQ(konfig.CzasOczekiwania, 25);

    // Already on disk, as the program would read it after a crash.
    TGlobalKonfig reread;
    // A fresh record loaded from the ini file proves that Zapisz wrote to disk and did not only
    // change konfig in memory.
    reread.LoadSettings();
    EXPECT_FALSE(reread.AutoChkUpdates);
    EXPECT_EQ(reread.KPR_PL, 0);
    EXPECT_EQ(reread.SciezkaKPR, "/home/kpr 2022  ");
    EXPECT_EQ(reread.BazaDanych, dbPath);
    EXPECT_EQ(reread.CzasOczekiwania, 25);

    // These edits come after the save. Poniechaj must bring back the saved values (the path with
    // its spaces and Mazovia) and collapse the panel that was opened.
    page.ed_SciezkaKPR->setText("/inna");
    page.rb_CP852->setChecked(true);
    page.pnl_Baza->TitleButton()->click();
    EXPECT_TRUE(page.lbl_Status->text().isEmpty()); // a panel title clears the status
    page.btn_Poniechaj->click();
    EXPECT_EQ(page.lbl_Status->text(), "Anulowano edycję konfiguracji");
    EXPECT_EQ(page.ed_SciezkaKPR->text(), "/home/kpr 2022  ");
    EXPECT_TRUE(page.rb_Mazovia->isChecked());
    EXPECT_FALSE(page.pnl_Baza->IsExpanded());
}

TEST_F(KonfigPageTest, FactoryDatabaseSettingsOnlyOnYes) {
    TKonfigPage page(konfig);
    page.show();
    page.ed_SciezkaKPR->setText("/niezapisana");
    // Answers are used up in order: the first click gets No, the second gets Yes.
    interaction.boxAnswers = {BoxResult::No, BoxResult::Yes};
    page.btn_Fabryczne->click();
    // After No, nothing changes, not even the unsaved path on the page.
    EXPECT_EQ(konfig.BazaDanych, dbPath);
    EXPECT_EQ(page.ed_SciezkaKPR->text(), "/niezapisana");

    page.btn_Fabryczne->click();
    ASSERT_EQ(interaction.boxes.size(), 2);
    EXPECT_EQ(interaction.boxes[1].kind, BoxYesNo);
    EXPECT_EQ(interaction.boxes[1].caption, "Przywracanie parametrów domyślnych");
    // After Yes, the database path becomes DefaultDatabasePath in both konfig and the field. The
    // other fields are reloaded from konfig, so "/niezapisana" is lost.
    EXPECT_EQ(konfig.BazaDanych, DefaultDatabasePath());
    EXPECT_EQ(page.ed_Baza->text(), DefaultDatabasePath());
    EXPECT_EQ(page.ed_SciezkaKPR->text(), "/home/kpr"); // unsaved edits are dropped
}

TEST_F(KonfigPageTest, OrganisationListLoadsOrIsRefused) {
    TDane dane(konfig);
    TKonfigPage page(konfig);
    // The page reaches the data module through App.Dane.
    App.Dane = &dane;

    // The header names KRS;Nazwa;Miejscowość. Of the three data rows, the third repeats the first,
    // which leaves 2 organisations.
    page.LoadOppFile(writeFile("opp.csv", "KRS;Nazwa;Miejscowość\n12345;FUNDACJA O'BRIEN;Łódź\n"
                                          "7;STOWARZYSZENIE;Gdańsk\n12345;FUNDACJA O'BRIEN;Łódź\n"));
    // The database is not open yet, so the page refuses with a warning and loads nothing.
    ASSERT_EQ(interaction.boxes.size(), 1); // not connected yet
    EXPECT_EQ(interaction.boxes[0].kind, BoxWarning);

    dane.OpenDatabase();
    page.LoadOppFile(dir.filePath("opp.csv"));
    ASSERT_EQ(interaction.boxes.size(), 2);
    EXPECT_EQ(interaction.boxes[1].kind, BoxInfo);
    EXPECT_TRUE(interaction.boxes[1].text.contains("Liczba organizacji: 2"));
    EXPECT_TRUE(interaction.boxes[1].text.contains("numerów KRS: 1"));
    // A lowercase query finds the uppercase name with its apostrophe straight away, with no
    // reload.
    EXPECT_EQ(dane.SearchOrganisations("o'brien").size(), 1); // seen by the program at once

    page.LoadOppFile(writeFile("zly.csv", "Numer;Opis\n1;x\n"));
    ASSERT_EQ(interaction.boxes.size(), 3);
    EXPECT_EQ(interaction.boxes[2].kind, BoxWarning);
    EXPECT_TRUE(interaction.boxes[2].text.startsWith("Plik zly.csv nie jest wykazem"));
    // An empty query still finds the 2 earlier organisations, so a refused file leaves the stored
    // list as it was.
    EXPECT_EQ(dane.SearchOrganisations("").size(), 2);
}

} // namespace
