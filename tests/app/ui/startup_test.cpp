// Start-up of the data module: settings read, the database connected or the wizard offered,
// and the settings written when it goes at the end.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "app/ui/AppWindows.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "store/ui/NewDatabaseWizard.h"

namespace {

// Each test gets its own settings file in the fixture's directory. The global configuration and
// window set are reset, so nothing carries over from an earlier test.
class StartupTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        iniPath = dir.filePath("Sumaris.ini");
        SetSettingsFile(iniPath);
        GlobalKonfig() = TGlobalKonfig();
        App = AppWindows();
    }
    void TearDown() override {
        // The wizard that some tests create is deleted here (deleting null does nothing). The
        // window set is reset and the settings file cleared.
        delete App.frmNewDatabase;
        App = AppWindows();
        SetSettingsFile(QString());
    }
    // Writes the database path and credentials under ConfigGroup(), where the data module reads
    // them.
    void configure(const QString& database) {
        QSettings s(iniPath, QSettings::IniFormat);
        s.setValue(ConfigGroup() + "/BazaDanych", database);
        s.setValue(ConfigGroup() + "/Uzytkownik", "SYSDBA");
        s.setValue(ConfigGroup() + "/Haslo", "plumtrees");
    }
    void start() {
        // statuses collects every status message the data module reports, in order.
        App.Dane = CreateDataModule([this](const QString& s) { statuses << s; });
    }
    QString iniPath;
    QStringList statuses;
    ScriptedInteraction interaction;
};

TEST_F(StartupTest, ConnectsToTheConfiguredDatabaseAndSavesAtTheEnd) {
    configure(dbPath);
    start();
    ASSERT_TRUE(App.Dane->Connected());
    // Three messages in this order; "\r" separates each text from the path.
    EXPECT_EQ(statuses, (QStringList{"Odczyt konfiguracji", "Próba nawiązania połączenia z bazą:\r" + dbPath,
                                     "Połączenie nawiązane:\r" + dbPath}));
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_TRUE(GlobalKonfig().HasloProgramu.isEmpty());

    GlobalKonfig().HasloProgramu = "abc";
    GlobalKonfig().FullScreen = true;
    // Tearing down the windows writes the settings and clears App.Dane; the FullScreen value of
    // true is stored as 1.
    DestroyApplicationWindows();
    EXPECT_EQ(App.Dane, nullptr);
    QSettings s(iniPath, QSettings::IniFormat);
    EXPECT_EQ(s.value(ConfigGroup() + "/FullScreen").toInt(), 1);

    // The next start reads the password back from the database.
    GlobalKonfig() = TGlobalKonfig();
    start();
    EXPECT_EQ(GlobalKonfig().HasloProgramu, "abc");
    EXPECT_TRUE(GlobalKonfig().FullScreen);
    DestroyApplicationWindows();
}

TEST_F(StartupTest, MissingDatabaseOffersTheWizard) {
    // The path lies in a directory that does not exist yet.
    const QString missing = dir.filePath("nowa/_Sumaris2022.FB");
    configure(missing);
    App.frmNewDatabase = new TfrmNewDatabase();
    // The first round cancels the wizard and the second accepts it, using the same wizard object.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        statuses.clear();
        interaction.boxes.clear();
        GlobalKonfig() = TGlobalKonfig();
        QString shownFor;
        // A zero-delay timer runs once the wizard's modal loop inside start() is running. It
        // records the target path and clicks a button.
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), App.frmNewDatabase);
            shownFor = App.frmNewDatabase->Target().path;
            (ok ? App.frmNewDatabase->btn_OK : App.frmNewDatabase->btn_Cancel)->click();
        });
        start();
        EXPECT_EQ(shownFor, missing);
        EXPECT_EQ(App.Dane->Connected(), ok);
        if (ok) {
            EXPECT_TRUE(interaction.boxes.isEmpty());
            EXPECT_EQ(statuses.size(), 3 + 4);
            EXPECT_EQ(statuses.last(), "Połączenie nawiązane:\r" + missing);
        } else {
            // Cancelled: the program goes on without a database; the registry says why and
            // offers the wizard again.
            EXPECT_TRUE(interaction.boxes.isEmpty());
        }
        // The data module is deleted between rounds, so the next start creates a fresh one.
        delete App.Dane;
        App.Dane = nullptr;
    }
}

TEST_F(StartupTest, DamagedDatabaseIsReportedAndKept) {
    const QByteArray damaged = "to nie jest baza danych";
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(damaged);
    f.close();
    configure(dbPath);
    bool wizardShown = false;
    App.frmNewDatabase = new TfrmNewDatabase();
    // The timer checks whether the wizard came up, and cancels it if so, so the test cannot hang
    // on it.
    QTimer::singleShot(0, [&] {
        // Creating a database over the damaged file would destroy what is left of it.
        wizardShown = QApplication::activeModalWidget() == App.frmNewDatabase;
        if (wizardShown) App.frmNewDatabase->btn_Cancel->click();
    });
    start();
    // Lets the timer fire if start() returned without opening any modal window, so wizardShown is
    // final.
    QCoreApplication::processEvents();
    EXPECT_FALSE(wizardShown);
    EXPECT_FALSE(App.Dane->Connected());
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_TRUE(interaction.boxes[0].text.startsWith("Nie można otworzyć bazy danych " + dbPath + "."));
    QFile kept(dbPath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The damaged file's bytes are left exactly as they were written.
    EXPECT_EQ(kept.readAll(), damaged);
    delete App.Dane;
}

} // namespace
