// What a person meets at the desk: F1 everywhere, the discard question's two plain choices, the
// file selected in its folder, an attachment's XML export, checks shown when a document opens.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/ui/AppWindows.h"
#include "app/ui/ConfigPage.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtInteraction.h"
#include "forms/ui/FormEditor.h"
#include "store/ui/ArchivePage.h"
#include "support/ScriptedInteraction.h"
#include "support/ShippedDataWindows.h"
#include "util/Folders.h"
#include "util/ui/HelpViewer.h"
#include "util/ui/ShowInFolder.h"

namespace {

// Stands in for the editor's host and only counts calls, so a test can tell whether the editor
// asked to save or to export. Every save returns {true, true} and every export returns true, so a
// counted call never turns the flow into a failure.
class CountingHost : public NullEditorHost {
public:
    int saves = 0;
    int exports = 0;
    SaveResult SaveDocument(FormEditorWindow&, bool, bool) override {
        ++saves;
        return {true, true};
    }
    bool ExportXml(FormEditorWindow&, XmlTarget) override {
        ++exports;
        return true;
    }
};

// The fixture's teardown clears App, runs the base teardown, and then deletes every top-level
// widget named "frmPomoc". Help windows are top-level and outlive the editor windows that opened
// them.
class DeskTest : public ShippedDataWindowTest {
protected:
    void TearDown() override {
        App = AppWindows();
        ShippedDataWindowTest::TearDown();
        // Deleting the help windows here means HelpBrowser in a later test cannot find a window
        // left over from an earlier one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"frmPomoc") delete w;
    }
    // Returns the "Web" browser of the first visible top-level widget named "frmPomoc", or null. A
    // null result therefore means F1 showed no help window.
    static QTextBrowser* HelpBrowser() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"frmPomoc" && w->isVisible())
                return w->findChild<QTextBrowser*>(QStringLiteral("Web"));
        return nullptr;
    }
    static void Show(QWidget& w) { ShowActive(w); }
    // Records the message boxes the code under test shows. The attachment export test clears its
    // boxes for each form type and then reads them.
    ScriptedInteraction person;
};

TEST_F(DeskTest, F1OpensTheHelpOfTheFormOrPageAtHand) {
    // A declaration and an attachment, each with a page of its own (helppages_test holds every
    // form type to its page).
    const struct {
        const char* type;
        const char* page;
    } forms[] = {{"TFRMPIT_WZ", "help/Formularze/FRMPIT_WZ.html"},
                 {"TFRMPIT_37", "help/Formularze/FRMPIT_37.html"}};
    // For each form, F1 must open DataFolder() plus its page, with the editor window still
    // visible. For example, TFRMPIT_37 opens DataFolder() + "help/Formularze/FRMPIT_37.html".
    for (const auto& f : forms) {
        SCOPED_TRACE(f.type);
        auto w = FormEditorWindow::Create(QString::fromLatin1(f.type));
        Show(*w);
        // The key goes to the widget that has focus, as a person's key press would, rather than to
        // the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QTextBrowser* help = HelpBrowser();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->source().toLocalFile(), DataFolder() + QString::fromLatin1(f.page));
        EXPECT_FALSE(help->toPlainText().isEmpty());
        // Only when SUMARIS_SHOTS is set is the help window saved there as help_<type>.png.
        // Otherwise nothing is written.
        if (const QString shots = qEnvironmentVariable("SUMARIS_SHOTS"); !shots.isEmpty())
            help->window()->grab().save(shots +
                                        QStringLiteral("/help_%1.png").arg(QString::fromLatin1(f.type)));
        EXPECT_TRUE(w->isVisible()); // F1 closes nothing
    }

    // The main window: the page of the page at hand, shown in its help page.
    TfrmMain main;
    Show(main);
    const struct {
        QWidget* page;
        const char* file;
    } pages[] = {{main.pg_Konfig, "Konfiguracja_programu"},
                 {main.pg_Arch, "Kopia_bezpieczenstwa"},
                 {main.pg_Upgrade, "Aktualizacja_programu"},
                 {main.pg_PITY, "Pierwsze_kroki"}};
    // Each page is made current before F1. The main window must switch to pg_HTML and load
    // help/<topic>/<topic>.html; for example, pg_Arch loads
    // help/Kopia_bezpieczenstwa/Kopia_bezpieczenstwa.html.
    for (const auto& p : pages) {
        SCOPED_TRACE(p.file);
        main.pg_1->setCurrentWidget(p.page);
        QTest::keyClick(&main, Qt::Key_F1);
        EXPECT_EQ(main.pg_1->currentWidget(), main.pg_HTML);
        const QString file = QString::fromLatin1(p.file);
        EXPECT_EQ(main.Web->source().toLocalFile(), DataFolder() + "help/" + file + u'/' + file + ".html");
    }

    // Every page the help names exists, and the keys page lists F1.
    for (const char* topic :
         {"Konfiguracja_programu", "Aktualizacja_programu", "Co_nowego", "Skroty_klawiszowe"})
        EXPECT_FALSE(HelpPagePath(QString::fromLatin1(topic)).isEmpty()) << topic;
    // HelpPagePath gave a non-empty path for this topic above, so the file is read as raw bytes
    // and searched for the kbd markup.
    QFile keys(HelpPagePath(QStringLiteral("Skroty_klawiszowe")));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keys.readAll().contains("<kbd>F1</kbd>"));
}

TEST_F(DeskTest, TheDiscardQuestionSaysWhatEachButtonDoes) {
    QtInteraction qt;
    // The real Qt interaction is installed so that a true QMessageBox appears. The interaction it
    // replaces is kept and put back once both rounds are done.
    Interaction* previous = SetInteraction(&qt);
    // When leave is true the round clicks btn_Yes and the window must end hidden. When it is false
    // the round clicks btn_No and the window must stay visible.
    for (const bool leave : {true, false}) {
        auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_37"));
        Show(*w);
        // Gives the document an unsaved change, so that Escape leads to the question instead of a
        // plain close.
        w->Document().SetFieldText(1, QStringLiteral("12345678903"));
        QStringList buttons;
        // The box is modal and blocks inside its own event loop. The checks are queued before
        // Escape so that the zero-delay timer runs inside that loop, while the box is active.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Czy na pewno chcesz zamknąć formularz bez zapisania zmian?");
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            // The choice that loses nothing is the default.
            EXPECT_EQ(box->defaultButton()->text(), "Wróć do formularza");
            if (const QString shots = qEnvironmentVariable("SUMARIS_SHOTS"); !shots.isEmpty())
                box->grab().save(shots + QStringLiteral("/discard_question.png"));
            // The button is found by its object name, not its text, so a change of wording does
            // not change which choice is taken.
            box->findChild<QPushButton*>(leave ? QStringLiteral("btn_Yes") : QStringLiteral("btn_No"))
                ->click();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Sorting makes the comparison independent of the order in which the box lists its
        // buttons.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Wróć do formularza", "Zamknij bez zapisywania"}));
        EXPECT_EQ(w->isVisible(), !leave);
        w->Abandon();
    }
    SetInteraction(previous);
}

TEST_F(DeskTest, GoingToTheXmlFileSelectsItOrOpensItsFolder) {
    // The space in the name must come out as %20 in the URL passed to the file manager.
    const QString file = dir.filePath(QStringLiteral("PIT-37 Kowalski.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList asked, opened;
    bool fileManagerAnswers = true;
    // The first callback stands for running a program and reports whether it succeeded. The second
    // stands for opening a folder. Both only record their calls, and fileManagerAnswers decides
    // what the first one reports.
    SetShowInFolderRunner({[&](const QString& program, const QStringList& args) {
                               asked << program + u' ' + args.join(u' ');
                               return fileManagerAnswers;
                           },
                           [&](const QString& folder) {
                               opened << folder;
                               return true;
                           }});
    EXPECT_TRUE(ShowFileInFolder(file));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0],
              "dbus-send --session --print-reply --reply-timeout=3000 --dest=org.freedesktop.FileManager1 "
              "--type=method_call /org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems "
              "array:string:" +
                  QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + " string:");
    EXPECT_TRUE(asked[0].contains("PIT-37%20Kowalski.xml"));
    // When the file manager answers, the folder fallback is never used.
    EXPECT_TRUE(opened.isEmpty());
    // No file manager on the bus: the folder opens instead.
    fileManagerAnswers = false;
    // A failed call to the file manager still counts as success, because the folder that holds the
    // file is opened instead.
    EXPECT_TRUE(ShowFileInFolder(file));
    EXPECT_EQ(opened, QStringList{dir.path()});
    // Clears the recording callbacks, which capture this test's locals by reference and would
    // outlive them.
    SetShowInFolderRunner({});
}

TEST_F(DeskTest, AnAttachmentsXmlExportSaysSoFirstAndStoresNothing) {
    // Both attachment types must stop at a single message box, without a save or an export going
    // through the host.
    for (const char* type : {"TFRMPIT_O", "TFRMPIT_BM"}) {
        SCOPED_TRACE(type);
        CountingHost host;
        person.boxes.clear();
        // Passing the host makes the editor's saves and exports reach the counting host.
        auto w = FormEditorWindow::Create(QString::fromLatin1(type), &host);
        Show(*w);
        w->EksportXml(XmlTarget::File);
        EXPECT_EQ(host.saves, 0);
        EXPECT_EQ(host.exports, 0);
        ASSERT_EQ(person.boxes.size(), 1);
        EXPECT_EQ(person.boxes[0].text, "Brak pliku schematu XML dla wybranego dokumentu.");
        w->Abandon();
    }
    // A declaration is stored first and exported.
    CountingHost host;
    auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_37"), &host);
    Show(*w);
    w->EksportXml(XmlTarget::File);
    // Only the counts are checked, not whether the save came before the export.
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.exports, 1);
    w->Abandon();
}

TEST_F(DeskTest, AStoredDocumentShowsItsChecksWhenItOpens) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_37"));
        w->SetIsNew(!stored);
        // The field text is applied before Show, so any hint shown must come from checks run when
        // the window appears, not from leaving a field.
        w->Document().ApplyDocumentText(QStringLiteral("1=12345678900\r\n"));
        Show(*w);
        // A new form opens clean; a stored one shows its problems before any field is left.
        EXPECT_EQ(w->ErrorHint()->toPlainText().isEmpty(), !stored)
            << w->ErrorHint()->toPlainText().toStdString();
        w->Abandon();
    }
}

} // namespace
