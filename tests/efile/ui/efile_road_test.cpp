// The road of a PIT-37 from its editor to the gateway stand-in: "Wyślij e-deklarację" asks for the
// amount, shows what goes where, sends and waits for the receipt; "Pokaż UPO" shows the receipt,
// prints it (to PDF, read back) and saves it; the registry shows the filing state and filters by
// it; a filed declaration asks before it is edited.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "support/DocumentsFixture.h"
#include "support/StandinGateway.h"

#include "app/ui/RegistryPage.h"
#include "app/ui/StoreEditing.h"
#include "efile/EfileSettings.h"
#include "efile/ui/FilingColumn.h"
#include "efile/ui/FilingWindows.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "store/Filings.h"

namespace {

// Drives the UI path against a StandinGateway. The editor's send button opens the amount dialog,
// and ModalScript answers each modal by its object name. The result is then checked in the store,
// the final message, the UPO window with its PDF and XML saves, the registry column and filter,
// and the guard on editing a filed declaration. A second test sends two registry rows as a batch
// and reads its summary table. The fixture saves test-gateway settings with short polls before
// inserting a form built from this field text and committing.
const char* kPit37 = "1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=Kowalski\r\n13=Jan\r\n"
                     "14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n19=PROSTA\r\n20=1\r\n"
                     "22=WARSZAWA\r\n23=00-001\r\n";

// pdftotext runs in layout mode with a 30 s wait. Ligatures from U+FB00 upward map in list order,
// so U+FB03 becomes "ffi".
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Text extraction gives typographic ligatures back as one character ("ff" in a reference
    // number comes out as U+FB00); they are spelt out again.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList spelt = {"ff", "fi", "fl", "ffi", "ffl"};
    for (int i = 0; i < spelt.size(); ++i)
        text.replace(QChar(0xFB00 + i), spelt[i]);
    return text;
}

class FilingRoad : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        EfileSettings s;
        s.testUrl = gateway.url(); // the test gateway, as a new installation has it
        s.firstPollMs = 50;
        s.maxPollIntervalMs = 200;
        s.requestTimeoutMs = 5000;
        s.proxy = QStringLiteral("brak");
        s.Save();
        auto doc = FormDocument::create(QStringLiteral("TFRMPIT_37"));
        doc->ApplyDocumentText(QString::fromLatin1(kPit37));
        id = Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("Kowalski"), std::nullopt,
                    doc->BuildDocumentText(), QString(), QString(), QStringLiteral("12345678903"));
        Commit();
        dane->CommitAndRefresh(false); // the lists read anew, as "Odśwież" reads them
    }
    StandinGateway gateway{QStringList{"--schema", SOURCE_ROOT "/tests/xml/fixtures/test_pit37.xsd",
                                       "--catalog", SOURCE_ROOT "/tests/xml/fixtures/catalog.xml",
                                       "--taxpayer", "12345678903;Jan;Kowalski;1980-03-05;45000", "--polls",
                                       "2"}};
    int id = 0;
};

// The editor loads the stored document and is marked not new, so sending works on a stored row.
TEST_F(FilingRoad, Pit37SentFromTheEditorItsReceiptShownPrintedAndInTheRegistry) {
    ASSERT_TRUE(dane->Forms().locate(id));
    StoreEditorHost host(*dane);
    auto editor = FormEditorWindow::Create(QStringLiteral("TFRMPIT_37"), &host);
    dane->LoadDocument(editor->Document(), false);
    editor->SetIsNew(false);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));

    // Send: committed first (Yes), then the amount and what goes where.
    interaction.boxAnswers = {BoxResult::Yes};
    // Message boxes take their answers in order; Yes lets the commit go ahead before the send.
    QString shown;
    ModalScript script;
    script.inModal(QStringLiteral("frm_WyslijEDeklaracje"), [&](QWidget* w) {
        auto* ask = static_cast<TfrmWyslijEDeklaracje*>(w);
        shown = ask->Summary();
        ask->AmountEdit()->setText(QStringLiteral("45 000,00"));
        ask->findChild<QPushButton*>(QStringLiteral("btn_Wyslij"))->click();
    });
    // The script is started before the click because the click only returns once the modal dialog
    // has closed.
    script.start();
    editor->findChild<QPushButton*>(QStringLiteral("btn_WyslijEDeklaracje"))->click();
    ASSERT_TRUE(script.finished());
    EXPECT_TRUE(shown.contains(QStringLiteral("Formularz: PIT-37"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Jan Kowalski, PESEL 12345678903, ur. 05.03.1980")));
    EXPECT_TRUE(shown.contains(QStringLiteral("bramka testowa (") + gateway.url()));

    // A fresh FilingStore on the same file must find exactly one send with a UPO. The last message
    // box must announce the filing and carry the receipt number.
    const QList<FilingRow> rows = FilingStore(LocalTarget(dbPath)).forDocument(id);
    ASSERT_EQ(rows.size(), 1);
    ASSERT_FALSE(rows[0].upo.isEmpty()) << rows[0].statusText.toStdString();
    ASSERT_FALSE(interaction.boxes.isEmpty());
    EXPECT_TRUE(interaction.boxes.last().text.contains(QStringLiteral("Deklaracja została złożona")))
        << interaction.boxes.last().text.toStdString();
    EXPECT_TRUE(interaction.boxes.last().text.contains(rows[0].receipt.number));

    // Show the receipt: readable, printed to PDF and saved as it came.
    const QString pdf = dir.filePath(QStringLiteral("upo.pdf"));
    // Inside the UPO window the text is read, saved as PDF and XML, then closed; the PDF is read
    // back through pdfText, and the XML must equal the stored UPO byte for byte.
    const QString xml = dir.filePath(QStringLiteral("upo.xml"));
    QString view;
    bool pdfSaved = false, xmlSaved = false;
    ModalScript showing;
    showing.inModal(QStringLiteral("frm_UPO"), [&](QWidget* w) {
        auto* upo = static_cast<TfrmUPO*>(w);
        view = upo->View()->toPlainText();
        pdfSaved = upo->SavePdf(pdf);
        xmlSaved = upo->SaveXml(xml);
        upo->findChild<QPushButton*>(QStringLiteral("btn_Zamknij"))->click();
    });
    showing.start();
    editor->findChild<QPushButton*>(QStringLiteral("btn_PokazUPO"))->click();
    ASSERT_TRUE(showing.finished());
    EXPECT_TRUE(view.contains(rows[0].receipt.number));
    EXPECT_TRUE(view.contains(QStringLiteral("PIT-37")));
    ASSERT_TRUE(pdfSaved);
    const QString printed = pdfText(pdf);
    for (const QString& expected :
         {rows[0].receipt.number, QStringLiteral("Numer referencyjny"), QStringLiteral("Kod urzędu"),
          QStringLiteral("1435"), QStringLiteral("12345678903"), rows[0].receipt.receivedAt})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n" << printed.toStdString();
    ASSERT_TRUE(xmlSaved);
    QFile saved(xml);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), rows[0].upo);
    editor->Abandon();

    // The registry shows the state and filters by it.
    TRegistryPage page(konfig);
    page.SetStore(dane.get());
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    FilingStateColumn* column = page.pnl_Wysylka->Column();
    ASSERT_EQ(column->rowCount(), 1);
    const QString state = column->index(0, column->StateColumn()).data().toString();
    EXPECT_TRUE(state.startsWith(QStringLiteral("UPO z dnia "))) << state.toStdString();
    EXPECT_EQ(column->headerData(column->StateColumn(), Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Stan wysyłki"));
    QComboBox* filter = page.pnl_Wysylka->Filter();
    filter->setCurrentText(QStringLiteral("Nie wysłano"));
    EXPECT_TRUE(page.grd_Pity->isRowHidden(0));
    EXPECT_TRUE(page.pnl_Wysylka->VisibleDocuments().isEmpty());
    filter->setCurrentText(QStringLiteral("UPO otrzymane"));
    EXPECT_FALSE(page.grd_Pity->isRowHidden(0));
    EXPECT_EQ(page.pnl_Wysylka->VisibleDocuments(), QList<int>{id});

    // A filed declaration asks before it is edited.
    interaction.boxes.clear();
    // With No as the answer, MayEditFiled must return false after showing exactly one box that
    // asks for a correction.
    interaction.boxAnswers = {BoxResult::No};
    EXPECT_FALSE(efile_ui::MayEditFiled(nullptr, LocalTarget(dbPath), id));
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_TRUE(interaction.boxes[0].text.contains(QStringLiteral("wymaga korekty")));
}

// The second PIT-37 is inserted with empty field data. Sending visible documents opens the amount
// dialog once, accepted with 45000, then a summary table whose columns 0 and 2 are collected per
// row.
TEST_F(FilingRoad, ABatchFromTheRegistryEndsWithASummary) {
    const int second = Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("Kowalski"), std::nullopt,
                              FormDocument::create(QStringLiteral("TFRMPIT_37"))->BuildDocumentText());
    Commit();
    TRegistryPage page(konfig);
    page.SetStore(dane.get());
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    ASSERT_EQ(page.pnl_Wysylka->VisibleDocuments().size(), 2);
    QStringList results;
    ModalScript script;
    script
        .inModal(QStringLiteral("frm_WyslijEDeklaracje"),
                 [&](QWidget* w) {
                     static_cast<TfrmWyslijEDeklaracje*>(w)->AmountEdit()->setText(QStringLiteral("45000"));
                     static_cast<QDialog*>(w)->accept();
                 })
        .inModal(QStringLiteral("frm_PodsumowanieWysylki"), [&](QWidget* w) {
            auto* summary = static_cast<TfrmPodsumowanieWysylki*>(w);
            for (int r = 0; r < summary->Table()->rowCount(); ++r)
                results << summary->Table()->item(r, 0)->text() + u' ' + summary->Table()->item(r, 2)->text();
            summary->accept();
        });
    script.start();
    page.pnl_Wysylka->btn_WyslijWidoczne->click();
    ASSERT_TRUE(script.finished()) << results.join(u'\n').toStdString();
    ASSERT_EQ(results.size(), 2);
    // The empty second document is refused before sending; the first is filed all the same.
    EXPECT_TRUE(results.filter(QStringLiteral("%1 UPO ").arg(id)).size() == 1)
        << results.join(u'\n').toStdString();
    // The second document must have its own summary line yet no stored filing, since it is refused
    // before sending.
    EXPECT_TRUE(results.filter(QString::number(second) + u' ').size() == 1);
    EXPECT_TRUE(FilingStore(LocalTarget(dbPath)).forDocument(second).isEmpty());
    // The state cell of the first grid row must hold data after the batch.
    EXPECT_TRUE(page.grd_Pity->model()->index(0, page.pnl_Wysylka->Column()->StateColumn()).data().isValid());
}

} // namespace
