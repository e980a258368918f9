// The main window: menu file, menu actions, first show and window placement.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "app/ui/AppWindows.h"
#include "app/ui/ConfigPage.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Pictures.h"
#include "app/ui/QtInteraction.h"
#include "store/GlobalKonfig.h"
#include "store/ui/ArchivePage.h"
#include "support/FormTypesFile.h"
#include "support/ScriptedInteraction.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Settings.h"
#include "util/ui/WindowPlacement.h"

namespace {

// Each test gets a temporary application folder with _BIN2022 holding the shipped form types and a
// six-node Menu.dat. Settings are also kept in this folder. Later tests rely on the menu's order:
// node 4 is pg_konfig and node 5 is the HTML help node.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Closing a window must not end the test program's event loops.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        SetAppFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("_BIN2022"));
        CopyShippedFormTypes(dir.filePath(QStringLiteral("_BIN2022")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
        // Each line is level;action;picture;caption. For example, "1;TFRMPIT_37;1;PIT-37 (29)" is
        // a level-1 node with action TFRMPIT_37, picture 1 and caption "PIT-37 (29)".
        WriteMenu(QStringLiteral("0;TFRMPIT_ALL;5;Wszystkie dokumenty\r\n"
                                 "0;;0;Zeznania roczne\r\n"
                                 "1;TFRMPIT_37;1;PIT-37 (29)\r\n"
                                 "0;;0;Narzędzia\r\n"
                                 "1;pg_konfig;4;Konfiguracja programu\r\n"
                                 "1;HTML;3;Wypełnianie formularzy\r\n"));
    }
    void TearDown() override {
        App = AppWindows();
        SetAppFolder(QString());
    }

    // The menu is written in Windows-1250, the encoding the main window reads it in.
    void WriteMenu(const QString& text) { WriteFile(QStringLiteral("_BIN2022/Menu.dat"), ToWin1250(text)); }
    QString WriteFile(const QString& relative, const QByteArray& bytes) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Walks the tree in pre-order, which is the same order the file lists its nodes. Returns null
    // when the tree has fewer than index+1 nodes.
    static QTreeWidgetItem* NodeAt(TfrmMain& w, int index) {
        QTreeWidgetItemIterator it(w.tv_Menu);
        for (int i = 0; *it && i < index; ++i)
            ++it;
        return *it;
    }

    QTemporaryDir dir;
    ScriptedInteraction interaction;
};

struct MenuNode {
    QString caption;
    int picture;
    QString action;
    QString parent; // empty for a top-level node
};

// In the first case, level-1 nodes before any group stay top level, while the level-2 node goes
// under "Załączniki". In the second, the line "1" gives an empty caption, picture 0 and no action.
// The icon is compared by cache key with the MenuImageList entry.
TEST_F(MainWindowTest, MenuFileBuildsTreeAndActionList) {
    const struct {
        const char* name;
        QString file;
        QList<MenuNode> nodes;
    } cases[] = {
        {"child before any group goes top level",
         QStringLiteral(
             "1;TFRMPIT_37;1;PIT-37\r\n1;TFRMPIT_36;1;PIT-36\r\n0;;0;Załączniki\r\n2;TFRMPIT_O;2;PIT/O\r\n"),
         {{"PIT-37", 1, "TFRMPIT_37", ""},
          {"PIT-36", 1, "TFRMPIT_36", ""},
          {"Załączniki", 0, "", ""},
          {"PIT/O", 2, "TFRMPIT_O", "Załączniki"}}},
        {"short lines read missing fields as empty",
         QStringLiteral("0;;4;Grupa\r\n1\r\n1;PG_ARCH;3\r\n"),
         {{"Grupa", 4, "", ""}, {"", 0, "", "Grupa"}, {"", 3, "PG_ARCH", "Grupa"}}},
        {"picture that is no integer counts as 0; LF line ends, no final break",
         QStringLiteral("0;HTML;x;Pomoc\n1;HTML;;Skróty klawiszowe"),
         {{"Pomoc", 0, "HTML", ""}, {"Skróty klawiszowe", 0, "HTML", "Pomoc"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMenu(c.file);
        TfrmMain w;
        EXPECT_TRUE(interaction.boxes.isEmpty());
        ASSERT_EQ(w.mmo_Actions.size(), c.nodes.size());
        for (int i = 0; i < c.nodes.size(); ++i) {
            SCOPED_TRACE(i);
            const MenuNode& want = c.nodes[i];
            QTreeWidgetItem* item = NodeAt(w, i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(0), want.caption);
            EXPECT_EQ(item->icon(0).cacheKey(), MenuImageList()[want.picture].cacheKey());
            EXPECT_EQ(w.mmo_Actions[i], want.action);
            EXPECT_EQ(item->parent() ? item->parent()->text(0) : QString(), want.parent);
        }
    }
}

// A missing file gives exactly one error box naming Menu.dat. The window is still built, with an
// empty tree and its version label.
TEST_F(MainWindowTest, MissingMenuFileIsReportedOnceAndLeavesAnEmptyTree) {
    QFile::remove(dir.filePath(QStringLiteral("_BIN2022/Menu.dat")));
    TfrmMain w;
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].kind, BoxError);
    EXPECT_TRUE(interaction.boxes[0].text.contains(QStringLiteral("Menu.dat")));
    EXPECT_EQ(w.tv_Menu->topLevelItemCount(), 0);
    EXPECT_TRUE(w.mmo_Actions.isEmpty());
    EXPECT_EQ(w.pnl_Version->text(), QStringLiteral("wersja: 4.14"));
}

TEST_F(MainWindowTest, DocumentListActionsShowRegistryAndSetNew) {
    TfrmMain w;
    QSignalSpy requested(&w, &TfrmMain::documentsRequested);
    w.pg_1->setCurrentWidget(w.pg_Arch);

    // TFRMPIT_ALL shows pg_PITY with "Nowy" disabled, while a single type such as TFRMPIT_37
    // enables it. Both actions emit documentsRequested, and the second carries its type code.
    w.RunMenuAction(QStringLiteral("TFRMPIT_ALL"));
    EXPECT_EQ(w.pg_1->currentWidget(), w.pg_PITY);
    EXPECT_FALSE(w.newEnabled);

    w.RunMenuAction(QStringLiteral("TFRMPIT_37"));
    EXPECT_TRUE(w.newEnabled);
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested[1][0].toString(), QStringLiteral("TFRMPIT_37"));
}

TEST_F(MainWindowTest, PageActionsFindPagesWithoutRegardToCase) {
    TfrmMain w;
    w.RunMenuAction(QStringLiteral("PG_KONFIG"));
    EXPECT_EQ(w.pg_1->currentWidget(), w.pg_Konfig);
    w.RunMenuAction(QStringLiteral("PG_KPRLIST"));
    EXPECT_EQ(w.pg_1->currentWidget(), w.pg_KPRList);

    // Nothing matches: the page and the "Nowy" state stay as they were.
    QSignalSpy requested(&w, &TfrmMain::documentsRequested);
    w.newEnabled = false;
    // Unknown actions, and an empty one, leave the page and newEnabled as they were and emit
    // nothing.
    for (const char* action : {"XYZ", "PG_NIEMA", "FRMNIEMA", ""})
        w.RunMenuAction(QString::fromLatin1(action));
    EXPECT_EQ(w.pg_1->currentWidget(), w.pg_KPRList);
    EXPECT_FALSE(w.newEnabled);
    EXPECT_TRUE(requested.isEmpty());
}

TEST_F(MainWindowTest, SelectingANodeRunsItsActionInUpperCase) {
    TfrmMain w;
    // Selecting the node alone runs its action: CurrentAction becomes its index, 4, and the
    // configuration page appears.
    w.tv_Menu->setCurrentItem(NodeAt(w, 4)); // "pg_konfig" in the file
    EXPECT_EQ(w.CurrentAction, 4);
    EXPECT_EQ(w.pg_1->currentWidget(), w.pg_Konfig);
}

TEST_F(MainWindowTest, HelpNodeOpensItsPageFoundWithoutRegardToCase) {
    // The folder, file name and extension differ in case from the topic, yet the page is still
    // found.
    const QString page =
        WriteFile(QStringLiteral("_BIN2022/HELP/wypelnianie_formularzy/Wypelnianie_Formularzy.HTML"),
                  "<html><body>Pomoc</body></html>");
    TfrmMain w;
    w.tv_Menu->setCurrentItem(NodeAt(w, 5));
    EXPECT_EQ(w.pg_1->currentWidget(), w.pg_HTML);
    EXPECT_EQ(w.Web->source().toLocalFile(), page);
    // Spaces become underscores and the Polish letter is plain, so "Kopia bezpieczeństwa" gives
    // "Kopia_bezpieczenstwa".
    EXPECT_EQ(TfrmMain::HelpTopic(QStringLiteral("Kopia bezpieczeństwa")),
              QStringLiteral("Kopia_bezpieczenstwa"));
}

TEST_F(MainWindowTest, WindowActionShowsTheNamedWindowModally) {
    TfrmMain w;
    TPlaceholderWindow print(QStringLiteral("frmPrint"), QStringLiteral("Wydruk"));
    App.frmPrint = &print;
    bool wasShown = false;
    // The timer fires inside the modal loop. It records whether the window is visible and modal,
    // then rejects the window to end the loop.
    QTimer::singleShot(0, &print, [&] {
        wasShown = print.isVisible() && print.isModal();
        print.reject();
    });
    w.RunMenuAction(QStringLiteral("FRMPRINT"));
    EXPECT_TRUE(wasShown);
}

TEST_F(MainWindowTest, WhatsNewMarkerIsShownOnceAndAlwaysDeleted) {
    const QString marker = WriteFile(QStringLiteral("zmiany_cont.txt"), "1");
    {
        // No page: nothing to show, yet the marker must go so the question never comes back.
        TfrmMain w;
        // The marker exists but the page does not. OnFirstShow must still delete the marker and
        // start tmr_1.
        TfrmCoNowego whatsNew(nullptr, dir.filePath(QStringLiteral("brak.html")));
        App.frmCoNowego = &whatsNew;
        EXPECT_FALSE(whatsNew.PageExists());
        w.OnFirstShow();
        EXPECT_FALSE(QFile::exists(marker));
        EXPECT_TRUE(w.tmr_1->isActive());
    }
    WriteFile(QStringLiteral("zmiany_cont.txt"), "1");
    const QString page = WriteFile(QStringLiteral("sumaris.html"), "<html><body>Zmiany</body></html>");
    TfrmMain w;
    TfrmCoNowego whatsNew(nullptr, page);
    App.frmCoNowego = &whatsNew;
    int shown = 0;
    QTimer::singleShot(0, &whatsNew, [&] {
        shown += whatsNew.isVisible();
        whatsNew.accept();
    });
    w.OnFirstShow();
    // The second call finds no marker, so the page is shown only once.
    w.OnFirstShow();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(MainWindowTest, PlacementIsRestoredIncludingMaximisedState) {
    // The first window saves this rectangle on close, and the second window reads it back on
    // construction.
    const QRect normal(0, 40, 800, 470);
    {
        TfrmMain w;
        w.setGeometry(normal);
        w.show();
        w.close();
    }
    {
        TfrmMain w;
        EXPECT_FALSE(w.isMaximized());
        EXPECT_EQ(w.geometry(), normal);
        w.showMaximized();
        w.close();
    }
    // The flag goes through the settings record, which the data module reads and writes.
    EXPECT_TRUE(GlobalKonfig().FullScreen);
    TfrmMain w;
    w.show();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    w.showNormal();
    w.close();
    EXPECT_FALSE(GlobalKonfig().FullScreen);
}

TEST_F(MainWindowTest, PlacementFromALargerScreenComesBackWithinReach) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto settings = OpenSettings();
        settings->beginGroup(FormPosGroup());
        // A position right of and above the screen, with a size larger than it, is written under
        // FormPosGroup. The window must come back fully inside the available area, with its top
        // below the area's top.
        settings->setValue("frmMain/Left", screen.right() + 400);
        settings->setValue("frmMain/Top", -200);
        settings->setValue("frmMain/Width", screen.width() + 900);
        settings->setValue("frmMain/Height", screen.height() + 500);
    }
    TfrmMain w;
    EXPECT_TRUE(screen.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();
    EXPECT_GT(w.geometry().top(), screen.top()); // room for the title bar above
}

TEST(FitToScreenTest, MovesAndShrinksIntoTheAvailableArea) {
    const QRect area(0, 0, 1366, 728); // 1366×768 less a panel
    const struct {
        QRect wanted, expected;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}}, // fits: untouched
        {{1200, 50, 800, 600}, {566, 50, 800, 600}},  // off the right edge
        {{-300, -40, 800, 600}, {0, 0, 800, 600}},    // above and left of the screen
        {{2000, 900, 1920, 1080}, {0, 0, 1366, 728}}, // from a larger screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToScreen(c.wanted, area), c.expected);
}

TEST(SelectItemTest, KeysConfirmOrCancelThePreselectedLine) {
    const QStringList lines{QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Trzecia")};
    const struct {
        int preselected;
        Qt::Key key;
        int expected;
    } cases[] = {{1, Qt::Key_F2, 1}, {7, Qt::Key_Return, 0}, {2, Qt::Key_Escape, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preselected);
        TfrmSelectItem picker;
        picker.SetLines(lines, c.preselected, true);
        picker.show();
        picker.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
        QTest::keyClick(picker.List(), c.key);
        EXPECT_EQ(picker.ChosenIndex(), c.expected);
        EXPECT_FALSE(picker.isVisible());
    }
}

} // namespace
