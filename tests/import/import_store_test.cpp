// Importers over stored documents and the shipped definitions of PIT-37 and its attachments:
// last year's return, the attachment's identity from its declaration, and the declaration's
// totals from its attachments.
#include <gtest/gtest.h>

#include "ScriptedImport.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "forms/FormDocument.h"
#include "import/DocumentImporters.h"
#include "import/ImportRun.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

// A fixture over an open store, with last year's database configured as last.fb in the test
// folder. `picker` scripts the document pickers, and `person` scripts the list windows and message
// boxes.
class ImportStore : public OpenStoreTest {
protected:
    // This only says where last year's database lives; each test decides whether that file exists.
    void Configure(TGlobalKonfig& k) override { UseLastYear(k, dir.filePath("last.fb")); }
    // Stores a document (an attachment of the current declaration when asked) and makes it current.
    int store(const QString& type, const QString& text, bool attachment = false) {
        auto doc = FormDocument::create(type);
        doc->ApplyDocumentText(text);
        dane->SaveDocument(true, *doc, attachment);
        // The id is read from the list the document was saved into. This relies on the save
        // leaving the new document current.
        return (attachment ? dane->Zalaczniki() : dane->Forms()).current()->FOR_ID;
    }
    ScriptedImport picker;
    ScriptedInteraction person;
};

// Box 5 holds the year and box 52 an amount; the test checks that neither crosses over.
const char* kLastYearPit37 =
    "1=80010112345\r\n12=KOWALSKA\r\n13=ANNA\r\n14=01.01.1980\r\n9=Urząd Skarbowy Łódź-Bałuty\r\n509=1004\r\n"
    "22=Łódź\r\n163=PL61109010140000071219812874\r\n147=0000012345\r\n52=54000.00\r\n5=2021\r\n";

// Two choices are scripted: the list window's first entry (last year's return), then the picker's
// first row.
TEST_F(ImportStore, LastYearsReturnFillsTheIdentityOnly) {
    // Last year's database: a copy with one PIT-37 in it.
    ASSERT_NO_FATAL_FAILURE(
        MakeLastYearDatabase(konfig, {{"TFRMPIT_37", QString::fromUtf8(kLastYearPit37)}}));
    person.pickAnswers = {0}; // "Dane z ubiegłorocznego zeznania PIT-37"
    picker.picks = {0};
    const std::optional<QString> text = ImportFromScript("frmPit_37.imp", QString(), dane.get(), konfig);
    ASSERT_TRUE(text);
    ASSERT_EQ(person.picks.size(), 1);
    // The list window offers three entries.
    EXPECT_EQ(person.picks[0].size(), 3);
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_EQ(picker.shown[0].caption, "Wybierz formularz PIT-37");
    ASSERT_EQ(picker.shown[0].rows.size(), 1);
    // The first column of the row shows box 1 of the stored return.
    EXPECT_EQ(picker.shown[0].rows[0][0], "80010112345");
    auto doc = FormDocument::create("TFRMPIT_37");
    // The form already holds this year's year and amount. Applying the import over it must leave
    // both as they are (52 builds back as 100).
    doc->ApplyDocumentText("5=2022\r\n52=100.00\r\n");
    doc->ApplyDocumentText(*text);
    const QString result = doc->BuildDocumentText();
    for (const char* line :
         {"1=80010112345", "12=KOWALSKA", "13=ANNA", "14=01.01.1980", "509=1004", "22=Łódź",
          "163=PL61109010140000071219812874", "147=0000012345", "5=2022", "52=100"})
        EXPECT_TRUE(result.contains(QString::fromUtf8(line) + "\r\n")) << line;
}

// No last year's database is made here, so opening last.fb fails.
TEST_F(ImportStore, LastYearsDatabaseMissing) {
    TFormOldImporter importer;
    importer.FormName = "PIT-37";
    importer.For_Typ = "TFRMPIT_37";
    // The scope gives the store to importers built without it, for as long as the scope lives.
    ImportStoreScope scope(dane.get());
    picker.picks = {0};
    // The store says why; the picker shows an empty list and confirming it gives no lines.
    EXPECT_TRUE(importer.Execute(QString()));
    EXPECT_TRUE(importer.Results.isEmpty());
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(person.boxes[0].text.startsWith("Błąd otwarcia ubiegłorocznej bazy dokumentów\n"));
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_TRUE(picker.shown[0].rows.isEmpty());
    // The second run, with the single scripted pick already used, ends cancelled.
    EXPECT_FALSE(importer.Execute(QString())); // cancelled
}

// The lower-case FormID still finds the stored PIT-37s. Row 1 is the second document saved.
TEST_F(ImportStore, AnotherStoredDocument) {
    store("TFRMPIT_37", "1=11111111116\r\n12=NOWAK\r\n13=JAN\r\n");
    store("TFRMPIT_37", "1=22222222222\r\n12=ADAMSKA\r\n13=EWA\r\n");
    TFormImporter importer;
    importer.FormID = "tfrmpit_37";
    importer.FormName = "PIT-37";
    ImportStoreScope scope(dane.get());
    picker.picks = {1};
    ASSERT_TRUE(importer.Execute(QString()));
    ASSERT_EQ(picker.shown[0].rows.size(), 2);
    // The expected surname is taken from the row the picker showed, not from the order the
    // documents were stored in.
    EXPECT_EQ(importer.Results.value("12"), picker.shown[0].rows[1][1].section(' ', 0, 0));
}

// Execute succeeds only when the data text equals FormID, ignoring letter case. The figures come
// from the stored attachment of that type, and 1500.00 reads back as 1500.
TEST_F(ImportStore, IntFormImporterMatchesTheTypeWithoutRegardToCase) {
    store("TFRMPIT_37", "1=11111111116\r\n12=NOWAK\r\n");
    store("TFRMPIT_O", "1=11111111116\r\n46=1500.00\r\n", true);
    ImportStoreScope scope(dane.get());
    TIntFormImporter importer;
    importer.FormID = "TFRMPIT_O";
    for (const char* data : {"TFRMPIT_O", "tfrmpit_o"}) {
        ASSERT_TRUE(importer.Execute(data)) << data;
        EXPECT_EQ(importer.Results.value("46"), "1500");
    }
    EXPECT_FALSE(importer.Execute("TFRMPIT_D"));
    importer.FormID = "TFRMPIT_37";
    // With MainForm set, the declaration itself is read instead of an attachment.
    importer.MainForm = true;
    ASSERT_TRUE(importer.Execute("TFRMPIT_37"));
    EXPECT_EQ(importer.Results.value("12"), "NOWAK");
    // This inner scope takes over with no store, so the next run fails with one message box.
    ImportStoreScope none(nullptr);
    EXPECT_FALSE(importer.Execute("TFRMPIT_37"));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].text, "Nieudane pobranie danych z załączników!");
}

// Each attachment window, whether new or existing, takes the declaration's identity into its own
// box numbers. The expected lines differ per type.
TEST_F(ImportStore, AttachmentTakesTheDeclarationsIdentity) {
    store("TFRMPIT_37",
          "1=80010112345\r\n2=82020254321\r\n12=KOWALSKA\r\n13=ANNA\r\n14=01.01.1980\r\n24=KOWALSKI\r\n"
          "25=JAN\r\n5=2022\r\n");
    const struct {
        const char* window;
        const char* type;
        const char* expected;
    } cases[] = {
        {"FRMPIT_O", "TFRMPIT_O",
         "1=80010112345|2=82020254321|5=KOWALSKA|6=ANNA|7=01.01.1980|8=KOWALSKI|9=JAN"},
        {"FRMPIT_D", "TFRMPIT_D", "1=80010112345|4=KOWALSKA|5=ANNA|7=KOWALSKI"},
        {"FRMPIT_2K", "TFRMPIT_2K", "3=KOWALSKA|4=ANNA|6=KOWALSKI"},
        {"FRMORD_ZU", "TFRMORD_ZU", "1=80010112345|5=KOWALSKA|8=PIT-37|9=2022"},
    };
    for (const auto& c : cases)
        for (bool isNew : {true, false}) {
            const std::optional<QString> text = ImportIntoAttachment(*dane, c.window, isNew);
            ASSERT_TRUE(text) << c.window;
            auto doc = FormDocument::create(c.type);
            doc->ApplyDocumentText(*text);
            const QString built = doc->BuildDocumentText();
            for (const QString& line : QString::fromLatin1(c.expected).split('|'))
                EXPECT_TRUE(built.contains(line + "\r\n")) << c.window << " " << line.toStdString();
        }
}

// The three attachments are saved in turn, and the PIT/O's id is kept for later.
TEST_F(ImportStore, DeclarationTakesTheAttachmentsTotals) {
    store("TFRMPIT_37", "1=80010112345\r\n12=KOWALSKA\r\n");
    const int pitO = store("TFRMPIT_O", "46=1500.00\r\n47=200.00\r\n60=1112.04\r\n", true);
    store("TFRMPIT_D", "16=300.00\r\n26=400.00\r\n34=50.00\r\n", true);
    store("TFRMORD_ZU", "13=x\r\n", true);
    // PIT/O is made the current attachment before the totals are taken.
    dane->Zalaczniki().locate(pitO);
    // With true, the figures of all attachments are gathered: PIT/O's go to 124, 125 and 133,
    // PIT/D's to 126, 128 and 136.
    const QString text = ImportFromAttachments(*dane, "FRMPIT_37", true);
    auto doc = FormDocument::create("TFRMPIT_37");
    doc->ApplyDocumentText(text);
    const QString built = doc->BuildDocumentText();
    for (const char* line :
         {"124=1500", "125=200", "133=1112.04", "126=300", "128=400", "136=50", "152=1", "155=1"})
        EXPECT_TRUE(built.contains(QString::fromLatin1(line) + "\r\n")) << line;
    // The attachment that was current stays current; the selected one gives the figures of its type.
    EXPECT_EQ(dane->Zalaczniki().current()->FOR_ID, pitO);
    // With false, only the selected PIT/O counts, so no PIT/D box (126) appears.
    const QString one = ImportFromAttachments(*dane, "FRMPIT_37", false);
    EXPECT_TRUE(one.contains("124=1500"));
    EXPECT_FALSE(one.contains("126="));
}

} // namespace
