// The preview, the print dialog and the calibration window, driven by keys.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../PrintTestSupport.h"
#include "print/ScriptPrinter.h"
#include "print/ui/PreviewForm.h"
#include "print/ui/PrintDialog.h"
#include "print/ui/ScriptWindows.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Settings.h"
#include <algorithm>

namespace {

// The third PAGE has no text, yet it still counts as a page, which the page-99 check below relies
// on.
TEST(PrintWindows, PreviewZoomsAndTurnsPages) {
    TScriptPrinter printer;
    printer.ScriptText = "PAGE 0,0\nT=10,10|one\nPAGE 0,0\nT=10,10|two\nPAGE 0,0\n";
    ASSERT_TRUE(printer.Run());
    TPreviewForm preview(printer.Engine());
    // When the preview has no screen, 96 dpi is assumed for the expected width.
    const double dpi = preview.screen() ? preview.screen()->logicalDotsPerInch() : 96.0;
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(preview.ZoomIndex(), 4);
    preview.SetZoomIndex(0); // "60 %" shows the page at 52 % of its size at screen resolution
    // At 96 dpi the expected width is 210 / 25.4 × 96 × 0.52 ≈ 412.7 pixels, give or take 1.5.
    EXPECT_NEAR(preview.PageImage().width(), 210 / 25.4 * dpi * 0.52, 1.5);
    // Plus moves the zoom up a single step, from 0 to 1.
    QTest::keyClick(&preview, Qt::Key_Plus);
    EXPECT_EQ(preview.ZoomIndex(), 1);
    QTest::keyClick(&preview, Qt::Key_PageUp); // the next page
    EXPECT_EQ(preview.CurrentPage(), 2);
    // PageDown moves back to the previous page.
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.CurrentPage(), 1);
    auto* edit = preview.findChild<QLineEdit*>("ed_Page");
    edit->setText("99");
    // Emitting editingFinished applies the typed number without needing focus or Enter.
    emit edit->editingFinished();
    EXPECT_EQ(preview.CurrentPage(), 3); // beyond the total: the last page
    // An empty page number goes to page 1.
    edit->setText("");
    emit edit->editingFinished();
    EXPECT_EQ(preview.CurrentPage(), 1);
    // Pictures of the windows to look at: SCREENSHOTS=folder.
    if (const QString folder = qEnvironmentVariable("SCREENSHOTS"); !folder.isEmpty()) {
        preview.resize(900, 700);
        preview.show();
        QApplication::processEvents();
        preview.grab().save(folder + "/preview.png");
        TfrmPrint dialog;
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(folder + "/printdialog.png");
    }
}

// Both dialogs share one settings file. The options changed in the first must survive its reject
// and reappear in the second, whose defaults would otherwise show zero as "-,--".
TEST(PrintWindows, PrintDialogKeepsItsOptions) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    {
        TfrmPrint dialog(&settings);
        EXPECT_EQ(dialog.Options().zeroAs, "-,--");
        EXPECT_TRUE(dialog.Options().graphics);
        dialog.findChild<QCheckBox*>("chk_PrintBigLetters")->setChecked(true);
        dialog.findChild<QComboBox*>("cbb_Zero")->setCurrentText("0,00");
        dialog.reject();
    }
    TfrmPrint again(&settings);
    // The big letters box sets the upperCase option.
    EXPECT_TRUE(again.Options().upperCase);
    EXPECT_EQ(again.Options().zeroAs, "0,00");
}

TEST(PrintWindows, PdfFilesGoToTheDocumentsFolderUnlessThePersonChoseAnother) {
    QTemporaryDir dir;
    // A home of its own whose documents folder is "Dokumenty", as the desktop names it.
    const QByteArray previousHome = qgetenv("HOME");
    // HOME is pointed into the temporary folder so that the documents folder, and the
    // user-dirs.dirs file that names it, belong to this test alone.
    qputenv("HOME", dir.filePath("home").toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home/Dokumenty")));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    QFile userDirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n");
    userDirs.close();
    // From where it is declared, the struct's destructor puts HOME back and removes the
    // user-dirs.dirs file on every way out of the test, including a failed ASSERT.
    struct Restore {
        QByteArray home;
        QString userDirs;
        ~Restore() {
            qputenv("HOME", home);
            QFile::remove(userDirs);
        }
    } restore{previousHome, userDirs.fileName()};
    // The documents folder is returned with a trailing slash.
    ASSERT_EQ(UserDocumentsFolder(), dir.filePath("home/Dokumenty/"));
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    const QString chosen = dir.filePath("wydruki/");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // F4 opens the system's dialog: asked for a PDF file it proposes one in the documents
    // folder; the person writes into another folder instead.
    QString offered;
    // The single-shot timer runs once the system dialog's modal loop has started; it chooses the
    // last printer entry, records the file name proposed there, replaces it and accepts.
    const auto choosePdf = [&](const QString& file) {
        QTimer::singleShot(0, [&, file] {
            auto* print = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(print);
            auto* printers = print->findChild<QComboBox*>("printers");
            auto* name = print->findChild<QLineEdit*>("filename");
            // Rejecting before failing ends the modal loop, so the F4 call below can return.
            if (!printers || !name) {
                print->reject();
                FAIL() << "the system dialog has no printer list or file name";
            }
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)" comes last
            offered = name->text();
            name->setText(file);
            print->accept();
        });
    };
    {
        TfrmPrint dialog(&settings);
        EXPECT_EQ(dialog.PdfFolder(), UserDocumentsFolder());
        choosePdf(chosen + "pit.pdf");
        QTest::keyClick(&dialog, Qt::Key_F4);
        EXPECT_TRUE(offered.startsWith(UserDocumentsFolder())) << offered.toStdString();
        // After the choice, the dialog's printer label shows the chosen file and the PDF folder
        // becomes that file's folder.
        EXPECT_EQ(dialog.PrinterLabel(), chosen + "pit.pdf");
        EXPECT_EQ(dialog.PdfFolder(), chosen);
        dialog.reject();
    }
    // The chosen folder is kept for the next time, as long as it exists.
    EXPECT_EQ(TfrmPrint(&settings).PdfFolder(), chosen);
    {
        TfrmPrint dialog(&settings);
        choosePdf(UserDocumentsFolder() + "pit.pdf"); // back to the documents folder
        // UstawDrukarke opens the same system dialog as F4, so the scheduled choice applies to it.
        dialog.UstawDrukarke();
        dialog.reject();
    }
    EXPECT_EQ(TfrmPrint(&settings).PdfFolder(), UserDocumentsFolder());
    // A stored folder that no longer exists is ignored, and the documents folder is used again.
    settings.setValue(FormPosGroup() + "/frmPrint/FolderPdf", dir.filePath("usuniety/"));
    EXPECT_EQ(TfrmPrint(&settings).PdfFolder(), UserDocumentsFolder());
}

TEST(PrintWindows, DialogPrintsTheSamePagesAsTheCommandLine) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("pit37.txt");
    WriteTextFile1250(doc, "12=Kowalski\r\n13=Jan\r\n6=1\r\n65=12345.5\r\n");
    const QString cliPdf = dir.filePath("cli.pdf");
    QProcess cli;
    // The command-line tool is run from the build folder under SOURCE_ROOT and given up to a
    // minute.
    cli.start(SOURCE_ROOT "/build/bin/sumaris-cli", {"print", "TFRMPIT_37", doc, "-o", cliPdf});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0);

    TfrmPrint dialog;
    // Without any installed printer, the label says that none is installed.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_EQ(dialog.PrinterLabel(), "brak zainstalowanej drukarki");
    }
    // The first entry of the list is the form's own template.
    PrintTemplateEntry entry = BuildPrintList("TFRMPIT_37").first();
    dialog.PrintTemplate("Formularz PIT-37", entry, "TFRMPIT_37", ReadTextFile(doc), "4.14");
    const QString dialogPdf = dir.filePath("dialog.pdf");
    dialog.Printer().setOutputFormat(QPrinter::PdfFormat); // what the system dialog sets for a PDF file
    dialog.Printer().setOutputFileName(dialogPdf);
    ASSERT_TRUE(dialog.Drukuj());
    const QList<PdfWord> a = ReadPdfWords(cliPdf), b = ReadPdfWords(dialogPdf);
    // Both files must hold the same words in the same order, each on the same page and within 0.3
    // of the same place.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.isEmpty());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_NEAR(a[i].x, b[i].x, 0.3) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].y, b[i].y, 0.3) << a[i].text.toStdString();
    }
}

// An entry carrying only a name and the fromLayout flag is enough to produce the layout printout:
// at least one page, under the window title "Wydruk".
TEST(PrintWindows, PrintDialogRunsTheLayoutPrintout) {
    TfrmPrint dialog;
    PrintTemplateEntry entry;
    entry.name = "LAYOUT";
    entry.fromLayout = true;
    dialog.PrintTemplate("Formularz PIT/O", entry, "TFRMPIT_O", "12=Kowalski\r\n", "4.14");
    TScriptPrinter printer;
    ASSERT_TRUE(dialog.Prepare(printer));
    EXPECT_GE(printer.Engine().PageCount(), 1);
    EXPECT_EQ(dialog.windowTitle(), "Wydruk");
}

// An Interaction that records the text of every message box and answers OK; picking from a list
// returns -1.
struct RecordedBoxes : Interaction {
    QStringList texts;
    BoxResult showBox(int, const QString& text, const QString&) override {
        texts.append(text);
        return BoxResult::Ok;
    }
    int pickFromList(const QStringList&, int, bool, const QString&) override { return -1; }
};

TEST(PrintWindows, ReportTemplateOptionsActOnThePrintout) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    const QList<PrintTemplateEntry> list = BuildPrintList("TFRMPIT_37");
    ASSERT_TRUE(list.first().path.endsWith("PIT-37.svg"));
    RecordedBoxes boxes;
    // SetInteraction returns the interaction it replaces, which is put back once the dialog is
    // gone.
    Interaction* previous = SetInteraction(&boxes);
    {
        TfrmPrint dialog(&settings);
        // The dialog's only group box holds the report options.
        auto* advanced = dialog.findChild<QGroupBox*>();
        dialog.PrintTemplate("Formularz PIT-37", list[1], "TFRMPIT_37", "12=Kowalski\r\n", "4.14");
        EXPECT_TRUE(advanced->isHidden()); // the layout printout has no report options
        dialog.PrintTemplate("Formularz PIT-37", list[0], "TFRMPIT_37", "12=Kowalski\r\n", "4.14");
        EXPECT_FALSE(advanced->isHidden());
        dialog.findChild<QComboBox*>("cbb_fKolej")->setCurrentIndex(1);    // od ostatniej
        dialog.findChild<QComboBox*>("cbb_fParzyste")->setCurrentIndex(1); // nieparzyste
        TScriptPrinter printer;
        ASSERT_TRUE(dialog.Prepare(printer));
        // The odd pages of four are 1 and 3; printed from the last, page 3 comes first (index 0,
        // its footer ending in "3/4") and page 1 second (index 1, which holds the name).
        ASSERT_EQ(printer.Engine().PageCount(), 2); // pages 3 and 1 of four
        const QList<PrintCommand> last = TextsOf(printer.Engine(), 1);
        EXPECT_TRUE(std::any_of(last.begin(), last.end(),
                                [](const PrintCommand& c) { return c.text == "Kowalski"; }));
        const QList<PrintCommand> first = TextsOf(printer.Engine(), 0);
        EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                                [](const PrintCommand& c) { return c.text.endsWith("3/4"); }));
        // F5 shows only the message checked below, as the first recorded box.
        QTest::keyClick(&dialog, Qt::Key_F5); // no printer offsets for report templates
        // F6 is pressed only when Inkscape is missing, so the test never starts the editor; the
        // second box then names the missing editor and ends with the template's path.
        if (QStandardPaths::findExecutable("inkscape").isEmpty()) {
            QTest::keyClick(&dialog, Qt::Key_F6);
            ASSERT_EQ(boxes.texts.size(), 2);
            EXPECT_TRUE(boxes.texts[1].startsWith("Nie znaleziono edytora rysunków SVG (Inkscape)."));
            EXPECT_TRUE(boxes.texts[1].endsWith("PIT-37.svg"));
        }
        // value(0) gives an empty string when no box was shown, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(boxes.texts.value(0), "Współrzędne ustawia się tylko dla skryptów wydruku. Pola szablonu "
                                        "SVG można przesunąć w edytorze arkusza (F6).");
        dialog.reject();
    }
    SetInteraction(previous);
    // The report options are written to the same settings file, even though the dialog was
    // rejected.
    TfrmPrint again(&settings); // the report options are kept with the others
    EXPECT_TRUE(again.Options().reverse);
    EXPECT_EQ(again.Options().parity, 1);
}

TEST(PrintWindows, CalibrationByKeys) {
    QTemporaryDir dir;
    const QString file = dir.filePath("s.scr");
    WriteTextFile1250(file, "PAGE 10,20\r\nPAGE 0,0\r\n");
    TfrmUstawXY window;
    window.Open(file);
    // 2 selects page 2 and Right moves its first offset by 0.50. The 5 selects nothing, as there
    // is no page 5. F2 writes every page back with two decimals, so page 1's 10,20 becomes
    // 10.00,20.00 and the CRLF line ends are kept.
    QTest::keyClick(&window, Qt::Key_2);
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_5); // no such page: nothing moves
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(ReadTextFile(file), "PAGE 10.00,20.00\r\nPAGE 0.50,0.00\r\n");
}

} // namespace
