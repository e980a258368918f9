// A stored PIT-36 with four attachments printed as one job: from the declaration's editor (the
// print dialog's option), from the registry (selected rows) and from the command line
// (--with-attachments, --all). Each gives one PDF with the declaration's pages followed by its
// attachments' in form order, the same words as each document printed alone.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

#include "../PrintTestSupport.h"
#include "support/CliRunner.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"
#include "support/WhenShown.h"

#include "app/ui/FormsModel.h"
#include "app/ui/RegistryPage.h"
#include "app/ui/StoreEditing.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "print/PrintJob.h"
#include "print/ui/PrintDialog.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Encoding.h"
#include "util/Settings.h"

namespace {

QStringList Words(const QString& pdf) {
    QStringList out;
    for (const PdfWord& w : ReadPdfWords(pdf))
        out.append(w.text);
    return out;
}

int Pages(const QString& pdf) {
    const QList<PdfWord> words = ReadPdfWords(pdf);
    return words.isEmpty() ? 0 : words.last().page;
}

class PrintTogether : public StoreTest {
protected:
    QString put(const QString& type, const QString& values, const QString& master = QString()) {
        auto doc = FormDocument::create(type);
        doc->ApplyDocumentText(values);
        return PutWithCli(dbPath, dir.filePath(type + master + ".txt"), type, doc->BuildDocumentText(),
                          master);
    }
    QString cliPrint(const QString& id, const QStringList& more = {}) {
        const QString pdf = dir.filePath("cli-" + id + more.join("") + ".pdf");
        const CliResult r = RunCliTool(QStringList{"print", "--db", dbPath, "--id", id, "-o", pdf} + more);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return pdf;
    }
    // The print dialog, once shown: the option as given, then F8 into the PDF file and Esc.
    void printFromDialog(const QString& pdf, std::optional<bool> withAttachments, QWidget* previous) {
        WhenShown<TfrmPrint>(
            [=](TfrmPrint* dialog) {
                auto* option = dialog->findChild<QCheckBox*>("chk_Zalaczniki");
                if (withAttachments) {
                    EXPECT_TRUE(option->isVisibleTo(dialog));
                    option->setChecked(*withAttachments);
                } else {
                    EXPECT_FALSE(option->isVisibleTo(dialog)); // the documents come with theirs
                }
                dialog->Printer().setOutputFormat(QPrinter::PdfFormat);
                dialog->Printer().setOutputFileName(pdf);
                QTest::keyClick(dialog, Qt::Key_F8);
                QTest::keyClick(dialog, Qt::Key_Escape);
            },
            previous);
    }
};

TEST_F(PrintTogether, Pit36WithFourAttachmentsPrintsAsOnePdfEverywhere) {
    const QString pit36 = put("TFRMPIT_36", "1=44051401359\r\n12=Kowalska\r\n13=Ewa\r\n");
    ASSERT_FALSE(pit36.isEmpty());
    // Added out of form order: the printout follows the declaration's attachment list.
    const QString o = put("TFRMPIT_O", "1=44051401359\r\n3=Kowalska\r\n", pit36);
    const QString zg = put("TFRMPIT_ZG", "1=44051401359\r\n3=Kowalska\r\n", pit36);
    const QString b = put("TFRMPIT_B", "1=44051401359\r\n3=Kowalska\r\n", pit36);
    const QString d = put("TFRMPIT_D", "1=44051401359\r\n3=Kowalska\r\n", pit36);
    const QString other = put("TFRMPIT_37", "1=55030501238\r\n12=Nowak\r\n13=Jan\r\n");

    // Each alone, in form order (PIT-36: PIT/B, ..., PIT/D, ..., PIT/O, PIT/ZG).
    QStringList expected;
    int pages = 0;
    for (const QString& id : {pit36, b, d, o, zg}) {
        const QString pdf = cliPrint(id);
        expected += Words(pdf);
        pages += Pages(pdf);
    }
    ASSERT_GT(pages, 5);

    const QStringList declarationAlone = Words(cliPrint(pit36)), otherAlone = Words(cliPrint(other));
    const QString together = cliPrint(pit36, {"--with-attachments"});
    EXPECT_EQ(Pages(together), pages);
    EXPECT_EQ(Words(together), expected);

    // Every main document into a folder, each with its attachments, one verdict line each.
    const QString folder = dir.filePath("all");
    const CliResult all = RunCliTool({"print", "--db", dbPath, "--all", "-o", folder});
    EXPECT_EQ(all.status, 0) << all.err.toStdString();
    const QStringList lines = QString::fromUtf8(all.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << all.out.toStdString();
    for (const QString& line : lines) {
        const QStringList f = line.split('\t');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        EXPECT_EQ(f[2], "OK");
        if (f[0] == pit36) {
            EXPECT_EQ(f[1], "PIT-36_" + pit36 + "_Kowalska_Ewa.pdf");
            EXPECT_EQ(Words(QDir(folder).filePath(f[1])), expected);
        } else {
            EXPECT_EQ(f[0], other);
        }
    }
    const CliResult only37 = RunCliTool({"print", "--db", dbPath, "--all", "--type", "PIT-37", "-o", folder});
    EXPECT_EQ(QString::fromUtf8(only37.out).count('\n'), 1);

    TGlobalKonfig konfig = KonfigFor(dbPath);
    auto dane = std::make_unique<TDane>(konfig);
    dane->OpenDatabase();
    ScriptedInteraction person;
    SetSettingsFile(dir.filePath("settings.ini")); // the dialog keeps its option there, not in the user's
    struct Restore {
        ~Restore() { SetSettingsFile(QString()); }
    } restore;

    // The registry: the PIT-36 and the PIT-37 selected, each with its attachments.
    {
        TRegistryPage page(konfig);
        page.SetStore(dane.get());
        page.ShowDocuments("TFRMPIT_ALL");
        ASSERT_EQ(page.Model->rowCount(), 2);
        page.grd_Pity->selectAll();
        const QList<int> ids = page.SelectedIds();
        ASSERT_EQ(ids.size(), 2);
        const QString registryPdf = dir.filePath("registry.pdf");
        printFromDialog(registryPdf, std::nullopt, nullptr);
        page.btn_Drukuj->click();
        QStringList both;
        for (int id : ids)
            both += id == pit36.toInt() ? expected : otherAlone;
        EXPECT_EQ(Words(registryPdf), both);
    }

    // The declaration's editor: F8, its paper form, with the option and without it.
    ASSERT_TRUE(dane->Forms().locate(pit36.toInt()));
    const QString editorPdf = dir.filePath("editor.pdf");
    const QString alonePdf = dir.filePath("alone.pdf");
    WhenShown<FormEditorWindow>([&](FormEditorWindow* editor) {
        for (const auto& [pdf, with] : {std::pair(editorPdf, true), std::pair(alonePdf, false)}) {
            WhenShown<QMenu>([](QMenu* menu) {
                menu->setActiveAction(menu->actions().first());
                QTest::keyClick(menu, Qt::Key_Return);
            });
            printFromDialog(pdf, with, editor);
            QTest::keyClick(editor, Qt::Key_F8);
        }
        editor->findChild<QPushButton*>("btn_Zapisz")->click();
    });
    ASSERT_TRUE(OpenEditor(*dane, false, "TFRMPIT_36", false, nullptr));
    // The editor prints what it stored (recalculated), so the declaration's own pages are compared
    // by count; the attachments' pages follow them word for word.
    const QStringList fromEditor = Words(editorPdf), alone = Words(alonePdf);
    EXPECT_EQ(Pages(editorPdf), pages);
    EXPECT_EQ(Pages(alonePdf), Pages(dir.filePath("cli-" + pit36 + ".pdf")));
    EXPECT_EQ(fromEditor.mid(0, alone.size()), alone);
    EXPECT_EQ(fromEditor.mid(alone.size()), expected.mid(declarationAlone.size()));
}

// A progress window whose person stops the run at its second look, between two documents.
struct StopAtSecondPoll : PrintProgress {
    int polls = 0, position = -1;
    bool open = false;
    void Open(const QString&, const QString&, bool, int) override { open = true; }
    void SetPosition(int p) override { position = p; }
    bool Poll() override { return ++polls == 2; }
    void Close() override { open = false; }
};

TEST(PrintTogetherRun, AStopBetweenDocumentsLeavesNothing) {
    const QList<PrintItem> items{{"TFRMPIT_37", "12=Kowalski\r\n"}, {"TFRMPIT_O", "3=Kowalski\r\n"}};
    TScriptPrinter printer;
    StopAtSecondPoll person;
    const DocumentsRun run = RunDocuments(items, nullptr, PrintOptions(), printer, &person);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(person.position, 1); // the first document was done
    EXPECT_FALSE(person.open);
    EXPECT_EQ(printer.Engine().PageCount(), 0);

    // Not stopped: both, and a document that cannot print is named while the other prints.
    TScriptPrinter again;
    const DocumentsRun whole =
        RunDocuments(items + QList<PrintItem>{{"TFRMNONE", "1=x\r\n"}}, nullptr, PrintOptions(), again);
    EXPECT_FALSE(whole.cancelled);
    ASSERT_EQ(whole.errors.size(), 1);
    EXPECT_TRUE(whole.errors.first().contains("Brak skryptów wydruku")) << whole.errors.first().toStdString();
    EXPECT_GE(again.Engine().PageCount(), 2);
}

} // namespace
