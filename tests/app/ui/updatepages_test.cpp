// The update and remote-help pages of the main window, headless against a loopback server:
// their texts, the check button, the silent check at start-up and the remote-help button.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/ui/MainWindow.h"
#include "app/ui/UpdatePages.h"
#include "store/GlobalKonfig.h"
#include "support/DocumentsFixture.h"
#include "support/LoopbackHttp.h"
#include "support/ScriptedInteraction.h"

namespace {
// Paths that the loopback server serves, or that the tests expect to be requested from it.
const QString kIni = QStringLiteral("/ftp/MorvekSumaris2022_Setup.ini");
const QString kPackage = QStringLiteral("/ftp/sumaris2022_4.15_amd64.deb");
const QString kTool = QStringLiteral("/serwis/pliki/pomoc_amd64.deb");

// Collects the captions of all labels and buttons under the page. The tests only check that each
// caption is present, so order does not matter.
QStringList texts(QWidget* page) {
    QStringList all;
    for (QLabel* l : page->findChildren<QLabel*>())
        all << l->text();
    for (QPushButton* b : page->findChildren<QPushButton*>())
        all << b->text();
    return all;
}

class UpdatePagesTest : public DocumentsTest {};
} // namespace

TEST_F(UpdatePagesTest, CheckButtonAndRemoteHelpButton) {
    // The ini answers "4.14" and the tool is 4000 bytes; no other path is served here.
    LoopbackHttp server({{kIni, {200, "4.14"}}, {kTool, {200, QByteArray(4000, 'x')}}});
    TUpdatePages pages;
    // The two pages are deleted through these pointers when the test ends.
    std::unique_ptr<QWidget> upgrade(pages.pg_Upgrade), zdalny(pages.pg_Zdalny);
    // The check asks for kIni, the installer's path with .ini in place of .exe, as the request
    // list at the end shows.
    pages.installerUrl = server.base() + QStringLiteral("/ftp/MorvekSumaris2022_Setup.exe");
    pages.downloadBase = dir.path();
    QWidget* panelPageWhenOpened = nullptr;
    int opened = 0;
    // Replaced so nothing is launched. It counts the calls and records which page the transfer
    // panel sits on at that moment.
    pages.openFile = [&](const QString&) {
        ++opened;
        // The panel's grandparent is the page it is placed on.
        panelPageWhenOpened = pages.pnl_Transfer->parentWidget()->parentWidget();
        return true;
    };

    const QStringList upgradeTexts = texts(pages.pg_Upgrade);
    for (const char* t : {"Aktualizacja programu", "Sprawdź dostępność aktualizacji", "...",
                          "W tym miejscu można sprawdzić, czy pojawiły się nowe wersje programu do pobrania. "
                          "Program aktualizacyjny "
                          "można pobrać w dwojaki sposób: programu Sumaris w tym oto miejscu lub we własnym "
                          "zakresie pobierając z "
                          "naszej strony internetowej.",
                          "Istnieje możliwość ustawienia automatycznego sprawdzania dostępności nowszych "
                          "wersji.\nOpcja dostępna w "
                          "menu system - konfiguracja programu - ustawienia ogólne."})
        EXPECT_TRUE(upgradeTexts.contains(QString::fromUtf8(t))) << t;
    const QStringList remoteTexts = texts(pages.pg_Zdalny);
    for (const char* t :
         {"Pomoc zdalna autora programu", "Uruchom program do pulpitu zdalnego ",
          "Istnieje możliwość udostępnienia autorowi widoku pulpitu bieżącego komputera (tzw. "
          "PULPITU ZDALNEGO) po uprzednim umówieniu się na taką usługę."})
        EXPECT_TRUE(remoteTexts.contains(QString::fromUtf8(t))) << t;

    // Boxes are captured only from here on, so the caption checks above asked nothing.
    ScriptedInteraction person;
    // With "4.14" served, the check reports that no update is needed.
    pages.btn_Upgrade->click();
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(person.boxes[0].text.startsWith(QStringLiteral("Aktualizacja nie jest wymagana.")));
    EXPECT_EQ(pages.lbl_Status->text(), QStringLiteral("gotowe"));
    // After the check, the progress bar is back at 0, the info label is empty and the button is
    // enabled again.
    EXPECT_EQ(pages.pb_Transfer->value(), 0);
    EXPECT_TRUE(pages.lbl_Info->text().isEmpty());
    EXPECT_TRUE(pages.btn_Upgrade->isEnabled());

    // The tool is fetched with the panel on the remote-help page; then the button is spent.
    pages.btn_Zdalny->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(panelPageWhenOpened, pages.pg_Zdalny);
    EXPECT_EQ(pages.pnl_Transfer->parentWidget()->parentWidget(), pages.pg_Upgrade);
    EXPECT_FALSE(pages.btn_Zdalny->isEnabled());
    EXPECT_EQ(pages.btn_Zdalny->text(), QStringLiteral("URUCHAMIANIE PROGRAMU... czekaj cierpliwie"));
    // click() on a disabled button does nothing, so the tool is not opened a second time.
    pages.btn_Zdalny->click();
    EXPECT_EQ(opened, 1);
    // Exactly two requests: the ini and the tool. The package is never fetched.
    EXPECT_EQ(server.requests(), (QStringList{kIni, kTool}));
}

TEST_F(UpdatePagesTest, FailedRemoteHelpLeavesTheButtonForAnotherTry) {
    // With nothing served, the download of the tool fails.
    LoopbackHttp server({});
    TUpdatePages pages;
    std::unique_ptr<QWidget> upgrade(pages.pg_Upgrade), zdalny(pages.pg_Zdalny);
    pages.installerUrl = server.base() + QStringLiteral("/ftp/MorvekSumaris2022_Setup.exe");
    pages.downloadBase = dir.path();
    ScriptedInteraction person;
    pages.btn_Zdalny->click();
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].kind, BoxError);
    // After the failure the button stays enabled for another try, and the panel stays on the
    // remote-help page.
    EXPECT_TRUE(pages.btn_Zdalny->isEnabled());
    EXPECT_EQ(pages.pnl_Transfer->parentWidget()->parentWidget(), pages.pg_Zdalny);
}

TEST_F(UpdatePagesTest, SilentCheckAtStartOnlyWithADatabaseAndTheSetting) {
    // Here the ini answers with a comma, "4,15", and a 100-byte package is served.
    LoopbackHttp server({{kIni, {200, "4,15"}}, {kPackage, {200, QByteArray(100, 'p')}}});
    GlobalKonfig().SerwerAktualizacji = server.base();
    struct Case {
        bool connected;
        bool setting;
        bool checks;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        const qsizetype before = server.requests().size();
        GlobalKonfig().AutoChkUpdates = c.setting;
        // The fixture's data module is used when connected, and null stands for no database.
        App.Dane = c.connected ? dane.get() : nullptr;
        TfrmMain w;
        w.updatePages->downloadBase = dir.path();
        w.updatePages->openFile = [](const QString&) { return true; };
        w.pg_1->setCurrentWidget(w.pg_PITY);
        ScriptedInteraction person;
        // Two answers are queued, used in order by the two boxes the checking case expects.
        person.boxAnswers = {BoxResult::Yes, BoxResult::No};
        // A zero interval makes the start-up timer fire as soon as the event loop runs.
        w.tmr_1->setInterval(0);
        w.tmr_1->start();
        QTest::qWait(50);
        // Waits up to 5 s for the timer to stop after its one run.
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmr_1->isActive(), 5000);
        if (c.checks) {
            // Two new requests in the checking case: the ini, then the package.
            EXPECT_EQ(server.requests().size(), before + 2);
            ASSERT_EQ(person.boxes.size(), 2);
            // Found silently, so the update page was brought forward for the download.
            EXPECT_EQ(w.pg_1->currentWidget(), w.pg_Upgrade);
            // The download is saved under Aktualizacje in downloadBase with the package's file
            // name and its full 100 bytes.
            EXPECT_EQ(QFile(dir.filePath(QStringLiteral("Aktualizacje/sumaris2022_4.15_amd64.deb"))).size(),
                      100);
        } else {
            EXPECT_EQ(server.requests().size(), before);
            EXPECT_TRUE(person.boxes.isEmpty());
            // Without a check, the page that was selected stays in front.
            EXPECT_EQ(w.pg_1->currentWidget(), w.pg_PITY);
        }
    }
}
