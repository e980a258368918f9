// A stored PIT-37 with two PIT/O attachments printed from the windows, as a person does it: F8 in
// the editor, the paper form chosen from the menu, the preview (F9) printed into a PDF file, then
// the print dialog printing into another; each attachment the same way from its own editor. Every
// PDF must carry the same words at the same places as `sumaris-cli print --db DB --id N` of the
// stored document. With SCREENSHOT_DIR set, the preview's pages are saved there as PNG pictures.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "../PrintTestSupport.h"
#include "support/CliRunner.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"
#include "support/WhenShown.h"

#include "app/ui/StoreEditing.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "print/ui/PreviewForm.h"
#include "print/ui/PrintDialog.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Encoding.h"

namespace {

void Screenshot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The same words on the same pages at the same places.
void ExpectSamePages(const QString& expectedPdf, const QString& actualPdf) {
    const QList<PdfWord> a = ReadPdfWords(expectedPdf), b = ReadPdfWords(actualPdf);
    ASSERT_FALSE(a.isEmpty());
    if (a.size() != b.size()) {
        // Name the words one of them has and the other has not.
        QStringList only;
        QStringList rest;
        for (const PdfWord& w : b)
            rest.append(w.text);
        for (const PdfWord& w : a)
            if (!rest.removeOne(w.text)) only.append("-" + w.text);
        for (const QString& t : rest)
            only.append("+" + t);
        FAIL() << actualPdf.toStdString() << ": " << only.join(' ').toStdString();
    }
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].page, b[i].page) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].x, b[i].x, 0.3) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].y, b[i].y, 0.3) << a[i].text.toStdString();
    }
}

class Pit37PrintRoad : public StoreTest {
protected:
    QString put(const QString& type, const QString& series, const QString& values,
                const QString& master = QString()) {
        auto doc = FormDocument::create(type);
        doc->ExpandSeries(series);
        doc->ApplyDocumentText(values);
        return PutWithCli(dbPath, dir.filePath(type + master + ".txt"), type, doc->BuildDocumentText(),
                          master);
    }
    QString cliPrint(const QString& id) {
        const QString pdf = dir.filePath("cli-" + id + ".pdf");
        const CliResult r = RunCliTool({"print", "--db", dbPath, "--id", id, "-o", pdf});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return pdf;
    }
    // F8 in the editor, the first template of the menu, preview printed, then the dialog printed.
    void printFromEditor(FormEditorWindow* editor, const QString& name, int* previewPages) {
        const QString previewPdf = dir.filePath(name + "-preview.pdf");
        const QString dialogPdf = dir.filePath(name + "-dialog.pdf");
        WhenShown<QMenu>([](QMenu* menu) {
            EXPECT_EQ(menu->objectName(), "PopupMenuPrint");
            EXPECT_TRUE(menu->actions().first()->text().endsWith(QString::fromUtf8("wzór formularza")));
            menu->setActiveAction(menu->actions().first());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        WhenShown<TfrmPrint>(
            [=](TfrmPrint* dialog) {
                // What the system dialog ("Ustaw drukarkę F4") sets for printing into a file.
                dialog->Printer().setOutputFormat(QPrinter::PdfFormat);
                dialog->Printer().setOutputFileName(previewPdf);
                WhenShown<TPreviewForm>(
                    [=](TPreviewForm* preview) {
                        for (int p = 1;; ++p) {
                            preview->ShowPage(p);
                            if (preview->CurrentPage() != p) break;
                            *previewPages = p;
                            QApplication::processEvents();
                            Screenshot(preview, QStringLiteral("%1_preview_%2").arg(name).arg(p));
                        }
                        preview->findChild<QPushButton*>("btn_Drukuj")->click();
                        preview->findChild<QPushButton*>("btn_Zamknij")->click();
                    },
                    dialog);
                QTest::keyClick(dialog, Qt::Key_F9);
                dialog->Printer().setOutputFileName(dialogPdf);
                QTest::keyClick(dialog, Qt::Key_F8);
                QTest::keyClick(dialog, Qt::Key_Escape);
            },
            editor);
        QTest::keyClick(editor, Qt::Key_F8);
    }
};

TEST_F(Pit37PrintRoad, EditorAndCommandLinePrintTheSamePages) {
    const QString pit37 =
        put("TFRMPIT_37", "",
            "1=44051401359\r\n5=2022\r\n6=1\r\n10=1\r\n12=Kowalska\r\n13=Ewa\r\n"
            "14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n22=WARSZAWA\r\n"
            "23=00-001\r\n52=85000.5\r\n53=3000\r\n54=82000.5\r\n");
    const QStringList children{
        put("TFRMPIT_O", "0;2;", "201=55030501238\r\n202=Kowalski\r\n301=15260901231\r\n302=Kowalska\r\n",
            pit37),
        put("TFRMPIT_O", "1;0;", "171=5260250995\r\n173=Fundacja Polna\r\n174=1500\r\n", pit37)};
    ASSERT_FALSE(pit37.isEmpty());

    TGlobalKonfig konfig = KonfigFor(dbPath);
    auto dane = std::make_unique<TDane>(konfig);
    dane->OpenDatabase();
    ASSERT_TRUE(dane->Forms().locate(pit37.toInt()));
    ScriptedInteraction person; // any question is answered with OK / No
    int pages37 = 0;
    QList<int> childPages{0, 0};
    WhenShown<FormEditorWindow>([&](FormEditorWindow* editor) {
        printFromEditor(editor, "pit37", &pages37);
        for (int i = 0; i < children.size(); ++i) {
            ASSERT_TRUE(dane->Zalaczniki().locate(children[i].toInt()));
            WhenShown<FormEditorWindow>(
                [&, i](FormEditorWindow* child) {
                    printFromEditor(child, QStringLiteral("pito%1").arg(i + 1), &childPages[i]);
                    child->findChild<QPushButton*>("btn_Zapisz")->click();
                },
                editor);
            OpenEditor(*dane, false, "TFRMPIT_O", true, editor);
        }
        editor->findChild<QPushButton*>("btn_Zapisz")->click();
    });
    ASSERT_TRUE(OpenEditor(*dane, false, "TFRMPIT_37", false, nullptr));
    // The editors printed what they stored (computed, with the declaration's identity in the
    // attachments); the command line prints it once the program has let go of the database.
    dane->CloseDatabase();
    dane.reset();
    const QString cli37 = cliPrint(pit37);
    const QStringList cliChildren{cliPrint(children[0]), cliPrint(children[1])};

    EXPECT_EQ(pages37, 4);
    ExpectSamePages(cli37, dir.filePath("pit37-preview.pdf"));
    ExpectSamePages(cli37, dir.filePath("pit37-dialog.pdf"));
    const QList<PdfWord> words = ReadPdfWords(cli37);
    EXPECT_TRUE(FindWord(words, "Kowalska"));
    EXPECT_TRUE(FindWord(words, "000,50")); // 85 000,50
    EXPECT_TRUE(FindWord(words, "240,12")); // computed by the editor before printing
    for (int i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(childPages[i], 1);
        ExpectSamePages(cliChildren[i], dir.filePath(QStringLiteral("pito%1-preview.pdf").arg(i + 1)));
        ExpectSamePages(cliChildren[i], dir.filePath(QStringLiteral("pito%1-dialog.pdf").arg(i + 1)));
    }
    EXPECT_TRUE(FindWord(ReadPdfWords(cliChildren[0]), "55030501238"));
    EXPECT_TRUE(FindWord(ReadPdfWords(cliChildren[1]), "Polna"));
    EXPECT_TRUE(FindWord(ReadPdfWords(cliChildren[1]), "Kowalska")); // the declaration's identity
}

} // namespace
