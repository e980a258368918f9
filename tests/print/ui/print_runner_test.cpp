// The script runner window and the progress window: keys, a cancel in the middle of a run,
// and the calibration window keeping its place in the settings file.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../PrintTestSupport.h"
#include "print/ui/PreviewForm.h"
#include "print/ui/PrintBarForm.h"
#include "print/ui/ScriptForm.h"
#include "print/ui/ScriptWindows.h"
#include "util/Encoding.h"
#include "util/Settings.h"

namespace {

// Every call writes the same file name, s.scr, so a later script replaces an earlier one in the
// same folder.
QString writeScript(const QTemporaryDir& dir, const QString& text) {
    const QString file = dir.filePath("s.scr");
    WriteTextFile1250(file, text);
    return file;
}

TEST(PrintRunner, KeysPreviewAndClose) {
    QTemporaryDir dir;
    TfrmScript window;
    // Two PAGE commands give two pages, which the page count checked after the preview confirms.
    window.Printer().ScriptFile = writeScript(dir, "PAGE 0,0\nT=10,10|one\nPAGE 0,0\nT=10,10|two\n");
    window.Printer().Description = "Zeznanie";
    window.Refresh();
    EXPECT_EQ(window.windowTitle(), "Drukowanie");
    EXPECT_EQ(window.findChild<QLabel*>("lbl_Wydruk")->text(), "Zeznanie");
    EXPECT_EQ(window.findChild<QLabel*>("lbl_Arkusz")->text(), window.Printer().ScriptFile);
    EXPECT_EQ(window.findChild<QPushButton*>("btn_Wyjscie")->text(), " Wyjście");
    int previews = 0;
    // The hook is handed the preview that F9 opens, so the test can drive it; previews counts how
    // many times F9 reached it.
    window.previewHook = [&](TPreviewForm& preview) {
        ++previews;
        EXPECT_EQ(preview.ZoomIndex(), 4); // 100 %
        // The form's keys act while the page edit has the focus.
        auto* edit = preview.findChild<QLineEdit*>("ed_Page");
        // Starting from zoom step 2, one Plus moves exactly one step, to 3. The key is typed into
        // the page edit, so the check shows the form acts on it and does not leave the "+" to the
        // edit.
        preview.SetZoomIndex(2);
        QTest::keyClick(edit, Qt::Key_Plus);
        EXPECT_EQ(preview.ZoomIndex(), 3);
        // PageUp moves to the next page, here page 2 of 2, and the page edit is updated to show
        // it.
        QTest::keyClick(edit, Qt::Key_PageUp);
        EXPECT_EQ(preview.CurrentPage(), 2);
        EXPECT_EQ(edit->text(), "2");
    };
    window.show();
    QTest::keyClick(&window, Qt::Key_F9);
    EXPECT_EQ(previews, 1);
    // The engine still holds both pages after the preview has closed.
    EXPECT_EQ(window.Printer().Engine().PageCount(), 2);
    EXPECT_TRUE(window.findChild<QLabel*>("lbl_Status")->text().isEmpty());
    // Esc closes the runner window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    // Pictures of the windows to look at: SCREENSHOTS=folder.
    if (const QString folder = qEnvironmentVariable("SCREENSHOTS"); !folder.isEmpty()) {
        window.show();
        QApplication::processEvents();
        window.grab().save(folder + "/runner.png");
        // The progress window is opened with a cancel button and set to 40 of 100 only to be
        // pictured.
        TPrintBarForm bar;
        bar.Open("Przygotowuję wydruk.......", "Porzuć", true, 100);
        bar.SetPosition(40);
        QApplication::processEvents();
        bar.grab().save(folder + "/progress.png");
        TfrmUstawXY calibration;
        calibration.Open(writeScript(dir, "NAME=PIT-37\nPAGE 10,20\nPAGE 0,0\n"));
        calibration.show();
        QApplication::processEvents();
        calibration.grab().save(folder + "/calibration.png");
        TfrmEditScript editor;
        editor.Open(writeScript(dir, "NAME=PIT-37\nPAGE 10,20\nT=10,10|Zażółć\n"));
        editor.show();
        QApplication::processEvents();
        editor.grab().save(folder + "/editor.png");
    }
}

// confirmCancel supplies the answer to the cancel question. It answers No until answer is set, so
// the first click must leave the job running.
TEST(PrintRunner, ProgressWindowAsksBeforeItCancels) {
    TPrintBarForm bar;
    bool answer = false;
    bar.confirmCancel = [&] { return answer; };
    bar.Open("Drukowanie.......", "Przerwij wydruk", true, 100);
    auto* cancel = bar.findChild<QPushButton*>("btn_Cancel");
    EXPECT_EQ(cancel->text(), "Przerwij wydruk");
    cancel->click(); // "No": the job goes on
    // Poll reports a cancel only once the person has confirmed it.
    EXPECT_FALSE(bar.Poll());
    EXPECT_TRUE(bar.isVisible());
    answer = true;
    // Esc acts as the cancel button: with the answer now Yes, the next Poll reports the cancel.
    QTest::keyClick(&bar, Qt::Key_Escape); // Esc is the cancel button
    EXPECT_TRUE(bar.Poll());
    bar.Close();
    EXPECT_FALSE(bar.isVisible());
    // Opening again with the third argument false clears the earlier cancel and hides the cancel
    // button.
    bar.Open("Przygotowuję wydruk.......", "Porzuć", false, 100);
    EXPECT_FALSE(bar.Poll()); // a new job starts uncancelled
    EXPECT_FALSE(bar.findChild<QPushButton*>("btn_Cancel")->isVisible());
}

TEST(PrintRunner, CancelInTheMiddleOfARunShowsNothing) {
    QTemporaryDir dir;
    TfrmScript window;
    window.Printer().ScriptFile =
        writeScript(dir, "PAGE 0,0\nLABEL A\nT=10,10|x\nLABEL B\nREPEAT A,B,,0,0.1,1000\n");
    auto* bar = window.findChild<TPrintBarForm*>();
    ASSERT_TRUE(bar);
    int questions = 0;
    // Every question is counted and answered Yes.
    bar->confirmCancel = [&] { return ++questions > 0; };
    // The person presses the cancel button as soon as it shows.
    QTimer presser;
    // A zero-interval timer fires on every turn of the event loop. The CancelConfirmed check stops
    // further clicks after the first confirmed one, which is why exactly one question is expected.
    QObject::connect(&presser, &QTimer::timeout, bar, [bar] {
        auto* cancel = bar->findChild<QPushButton*>("btn_Cancel");
        if (cancel->isVisible() && !bar->CancelConfirmed()) cancel->click();
    });
    presser.start(0);
    bool previewed = false;
    window.previewHook = [&](TPreviewForm&) { previewed = true; };
    // A cancelled run makes Preview return false without ever reaching the preview hook.
    EXPECT_FALSE(window.Preview());
    presser.stop();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(previewed);
    EXPECT_TRUE(window.Printer().Engine().Cancelled());
    // The cancel also discards the pages already made, leaving none.
    EXPECT_EQ(window.Printer().Engine().PageCount(), 0);
    EXPECT_FALSE(bar->isVisible());
}

TEST(PrintRunner, PrintingToAPdfFileThroughTheProgressWindow) {
    QTemporaryDir dir;
    TfrmScript window;
    window.Printer().ScriptFile = writeScript(dir, "PAGE 0,0\nT=10,10|one\nPAGE 0,0\nT=10,10|two\n");
    const QString pdf = dir.filePath("out.pdf");
    // Device is the printer the runner prints to; pointed at a PDF file, Print goes through the
    // progress window and writes both pages there.
    window.Device().setOutputFormat(QPrinter::PdfFormat);
    window.Device().setOutputFileName(pdf);
    EXPECT_TRUE(window.Print());
    const QList<PdfWord> words = ReadPdfWords(pdf);
    ASSERT_TRUE(FindWord(words, "two"));
    // The second PAGE command starts page 2, so its word must land on that page.
    EXPECT_EQ(FindWord(words, "two")->page, 2);
}

TEST(PrintRunner, CalibrationWindowKeepsItsPlaceInTheSettingsFile) {
    QTemporaryDir dir;
    // The settings are redirected to a file in the temporary folder, and are set back to the
    // default at the end of the test.
    SetSettingsFile(dir.filePath("Sumaris.ini"));
    const QString script = writeScript(dir, "PAGE 10,20\n");
    {
        TfrmUstawXY window;
        window.Open(script);
        window.show();
        window.setGeometry(40, 60, 700, 540);
        QApplication::processEvents();
        QTest::keyClick(&window, Qt::Key_Escape);
    }
    // The window's place goes into the one settings file and not into a separate ini of its own.
    EXPECT_FALSE(QFile::exists(dir.filePath("morvekdruki.ini"))); // no second file
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.beginGroup(FormPosGroup());
    EXPECT_EQ(settings.value("ustawxyform/Width").toInt(), 700);
    EXPECT_EQ(settings.value("ustawxyform/Height").toInt(), 540);
    TfrmUstawXY again;
    // A new window takes the stored size as soon as it is constructed, before it is shown.
    EXPECT_EQ(again.size(), QSize(700, 540));
    EXPECT_EQ(ReadTextFile(script), "PAGE 10,20\n"); // Esc writes nothing
    SetSettingsFile(QString());
}

} // namespace
