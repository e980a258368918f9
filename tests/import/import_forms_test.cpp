// The shipped definitions of the PIT-36, PIT-28 and payer families run end to end: a PIT-36 from
// last year's database, a PIT-28 from the ledger's lump-sum file, PIT-4R and PIT-8AR from the
// ledger's company data, attachments taking their identity from the declaration that carries
// them, and a PIT-36 taking its figures from its attachments.
#include <gtest/gtest.h>

#include "LedgerFixture.h"
#include "ScriptedImport.h"
#include "support/QtPrint.h"
#include "support/RuleForm.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "forms/FormDocument.h"
#include "import/ImportRun.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

class ImportForms : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        konfig = KonfigFor(dbPath);
        UseLastYear(konfig, dir.filePath("last.fb"));
        // A ledger with one company, chosen in the configuration, its texts in CP-852.
        QDir(dir.path()).mkpath("KPR/FIRMA1");
        ledger = dir.filePath("KPR/FIRMA1") + "/";
        WriteRecords(dir.filePath("KPR/spisfirm.dat"), {CompanyRecord("Firma", "FIRMA1", "")});
        WriteCompanyIni(ledger + "firmatxt.ini", "[KPR]\nS1=x\n");
        konfig.SciezkaKPR = dir.filePath("KPR");
        konfig.KatalogFirmy = ledger;
        konfig.KPR_PL = 1;
    }
    void openStore() {
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
    }
    // Stores a document (an attachment of the current declaration when asked) and makes it current.
    void store(const QString& type, const QString& text, bool attachment = false) {
        auto doc = FormDocument::create(type);
        doc->ApplyDocumentText(text);
        dane->SaveDocument(true, *doc, attachment);
    }
    // The form after the result text was applied over `before`, as the editor loads it.
    static QString applied(const QString& type, const QString& result, const QString& before = QString()) {
        auto doc = FormDocument::create(type);
        doc->ApplyDocumentText(before);
        doc->ApplyDocumentText(result);
        return doc->BuildDocumentText();
    }
    // Each "n=value" of `lines` stands in the document text (values compared trimmed: an 11-place
    // identifier box keeps a blank after a 10-digit NIP).
    static void expectLines(const QString& built, const QString& lines, const char* what) {
        QStringList have;
        for (const QString& line : built.split(QStringLiteral("\r\n")))
            have.append(line.trimmed());
        for (const QString& line : lines.split(u'|'))
            EXPECT_TRUE(have.contains(line)) << what << ": " << line.toStdString();
    }

    TGlobalKonfig konfig;
    QString ledger;
    std::unique_ptr<TDane> dane;
    ScriptedImport picker;
    ScriptedInteraction person;
};

TEST_F(ImportForms, Pit36FromLastYearsDatabaseCarriesIdentityNotAmounts) {
    ASSERT_NO_FATAL_FAILURE(MakeLastYearDatabase(
        konfig, {{"TFRMPIT_36",
                  QString::fromUtf8(
                      "5=2021\r\n1=80010112345\r\n2=82020254321\r\n606=1\r\n9=Urząd Skarbowy "
                      "Łódź-Bałuty\r\n609=1004\r\n"
                      "12=KOWALSKA\r\n13=ANNA\r\n14=01.01.1980\r\n22=Łódź\r\n24=KOWALSKI\r\n25=JAN\r\n26=02."
                      "02.1982\r\n"
                      "282=150000\r\n283=40000\r\n291=5000\r\n520=0000012345\r\n745=1\r\n546=JAN KOWALSKI\r\n"
                      "549=PL61109010140000071219812874\r\n")}}));
    openStore();
    person.pickAnswers = {0}; // last year's return
    picker.picks = {0};
    const std::optional<QString> text = ImportFromScript("frmPit_36.imp", QString(), dane.get(), konfig);
    ASSERT_TRUE(text);
    ASSERT_EQ(person.picks.size(), 1);
    EXPECT_EQ(person.picks[0].size(), 4); // last year, another return, the book totals, the owner
    EXPECT_EQ(picker.shown[0].caption, "Wybierz formularz PIT-36");
    const QString built = applied("TFRMPIT_36", *text, "5=2022\r\n282=90000\r\n");
    expectLines(built,
                QString::fromUtf8("1=80010112345|2=82020254321|609=1004|12=KOWALSKA|14=01.01.1980|22=Łódź|"
                                  "24=KOWALSKI|26=02.02.1982|520=0000012345|745=1|546=JAN KOWALSKI|"
                                  "549=PL61109010140000071219812874|5=2022|282=90000"),
                "PIT-36");
    // Last year's amounts and the way of filing are this year's to decide.
    for (const char* line : {"283=40000", "291=5000", "606=1"})
        EXPECT_FALSE(built.contains(QString::fromLatin1(line) + "\r\n")) << line;
}

TEST_F(ImportForms, Pit28FromTheLedgersLumpSumRecordFillsTheRates) {
    RecordBuilder owner =
        PersonRecord(1, 1, QString::fromUtf8("Łęcka"), "Anna", "123-456-78-90", "75031212345");
    owner.date(164, 12, 3, 1975)
        .address(584,
                 {"POLSKA", "MAZOWIECKIE", "Warszawa", "Polna", "5", "2", "Warszawa", "00-001", "Warszawa"});
    WriteRecords(ledger + "dane_pr8.rek", {PersonRecord(2, 0, "Pracownik", "Jan"), owner});
    // Each month: 10 000 zł at 12% (rate column 5) and 1 000 zł at 8,5% (column 7), their lump
    // sums, and social 1 000, health 300, paid 1 310 zł.
    RecordBuilder lump(13952);
    lump.text(91, "1234567890");
    for (int m = 1; m <= 12; ++m) {
        const int b = 393 + 768 * (m - 1);
        lump.amount(b + 10 + 8 * 4, 10000).amount(b + 10 + 8 * 6, 1000);
        lump.amount(b + 122 + 8 * 4, 1200).amount(b + 122 + 8 * 6, 85);
        lump.amount(b + 638, 1000).amount(b + 646, 300).amount(b + 610, 1310);
    }
    WriteRecords(ledger + "2022p28a.rek", {lump});
    person.pickAnswers = {2}; // the lump-sum ledger
    picker.picks = {0};       // the only owner
    const std::optional<QString> text = ImportFromScript("frmPit_28.imp", QString(), nullptr, konfig);
    ASSERT_TRUE(text);
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_EQ(picker.shown[0].rows.size(), 1); // owners only
    const QString built = applied("TFRMPIT_28", *text);
    expectLines(
        built,
        QString::fromUtf8("1=1234567890|7=Łęcka|8=Anna|9=12.03.1975|10=POLSKA|510=PL|14=Polna|17=Warszawa|"
                          "18=00-001|29=120000|31=12000|39=14400|41=1020|49=1000|50=300|51=1310|"
                          "93=1000|45=12000|46=3600|47=15720|1000=1|2000=1"),
        "ledger section");
    // The rules carry the ledger's figures into part D by rate (12% is box 328, 8,5% box 330).
    RuleForm form("TFRMPIT_28", *text);
    EXPECT_EQ(form.Number(328), 120000);
    EXPECT_EQ(form.Number(330), 12000);
    EXPECT_EQ(form.Number(325), 0);
    EXPECT_EQ(form.Number(346), 0);
    EXPECT_TRUE(form.failures().isEmpty()) << form.failures().join('\n').toStdString();
}

TEST_F(ImportForms, PayersDeclarationsFromTheLedgersCompanyData) {
    const struct {
        const char* definition;
        const char* type;
        const char* ini;
        const char* expected;
    } cases[] = {
        {"frmPit_4R.imp", "TFRMPIT_4R",
         "[FIRMA]\nNIP=525-000-11-22\n[URZEDY_SKARBOWE]\nPIT-4R=Urząd Skarbowy "
         "Warszawa-Mokotów\nPIT-8AR=Inny\n"
         "[URZEDY_SKARBOWE_EKOD]\nPIT-4R=1435\nPIT-8AR=9999\n[OSOBA_PRAWNA]\nNAZWA_PELNA1=ABC SPÓŁKA\n"
         "NAZWA_PELNA2=Z O.O.\n[OSOBA_FIZYCZNA]\nNAZWISKO=Prezes\n",
         "1=5250001122|5=Urząd Skarbowy Warszawa-Mokotów|505=1435|8=1|508=0|9=ABC SPÓŁKA Z O.O."},
        {"frmPit_8AR.imp", "TFRMPIT_8AR",
         "[URZEDY_SKARBOWE]\nPIT-4R=Inny\nPIT-8AR=Urząd Skarbowy w "
         "Pułtusku\n[URZEDY_SKARBOWE_EKOD]\nPIT-8AR=1433\n"
         "[OSOBA_FIZYCZNA]\nNIP=111-222-33-44\nNAZWISKO=Żak\nIMIE1=Ewa\nDATA_URODZENIA=12-03-1970\n",
         "1=1112223344|5=Urząd Skarbowy w Pułtusku|505=1433|8=0|508=1|9=Żak|509=Ewa|609=12.03.1970"},
    };
    for (const auto& c : cases) {
        WriteCompanyIni(ledger + "firmatxt.ini", QString::fromUtf8(c.ini));
        person.pickAnswers = {2}; // the company's data
        const std::optional<QString> text = ImportFromScript(c.definition, QString(), nullptr, konfig);
        ASSERT_TRUE(text) << c.definition;
        expectLines(applied(c.type, *text), QString::fromUtf8(c.expected), c.definition);
    }
}

TEST_F(ImportForms, AttachmentsTakeTheIdentityOfTheirDeclaration) {
    openStore();
    const struct {
        const char* declaration;
        const char* text;
        const char* window;
        const char* type;
        const char* expected;
    } cases[] = {
        // PIT/B of the taxpayer and of the spouse of a joint PIT-36.
        {"TFRMPIT_36",
         "1=80010112345\r\n2=82020254321\r\n12=KOWALSKA\r\n13=ANNA\r\n14=01.01.1980\r\n24=KOWALSKI\r\n25="
         "JAN\r\n"
         "26=02.02.1982\r\n5=2022\r\n",
         "FRMPIT_B", "TFRMPIT_B", "1=80010112345|3=KOWALSKA|4=ANNA"},
        {nullptr, nullptr, "FRMPIT_BM", "TFRMPIT_BM", "1=82020254321|3=KOWALSKI|4=JAN"},
        {nullptr, nullptr, "FRMPIT_WZM", "TFRMPIT_WZM", "1=82020254321|3=KOWALSKI|4=JAN|5=PIT-36"},
        {nullptr, nullptr, "FRMPIT_O", "TFRMPIT_O",
         "1=80010112345|2=82020254321|5=KOWALSKA|8=KOWALSKI|10=02.02.1982"},
        // The same attachment under a flat-rate return, whose boxes are numbered otherwise.
        {"TFRMPIT_36L", "1=5250001122\r\n8=NOWAK\r\n9=PIOTR\r\n10=03.03.1970\r\n4=2022\r\n", "FRMPIT_B",
         "TFRMPIT_B", "1=5250001122|3=NOWAK|4=PIOTR"},
        {nullptr, nullptr, "FRMPIT_ZG", "TFRMPIT_ZG", "1=5250001122|3=NOWAK|5=03.03.1970"},
        {"TFRMPIT_28", "1=1234567890\r\n7=ŁĘCKA\r\n8=ANNA\r\n9=12.03.1975\r\n4=2022\r\n", "FRMPIT_28B",
         "TFRMPIT_28B", "1=1234567890|3=ŁĘCKA|4=ANNA|5=12.03.1975"},
        {"TFRMPIT_4R", "1=5250001122\r\n8=1\r\n9=ABC SPÓŁKA Z O.O.\r\n4=2022\r\n", "FRMORD_ZU", "TFRMORD_ZU",
         "1=5250001122|5=ABC SPÓŁKA Z O.O.|8=PIT-4R|9=2022"},
    };
    for (const auto& c : cases) {
        if (c.declaration) store(c.declaration, QString::fromUtf8(c.text));
        for (bool isNew : {true, false}) {
            const std::optional<QString> text = ImportIntoAttachment(*dane, c.window, isNew);
            ASSERT_TRUE(text) << c.window;
            expectLines(applied(c.type, *text), QString::fromUtf8(c.expected), c.window);
        }
    }
}

TEST_F(ImportForms, Pit36FromItsAttachmentsCountsThemThroughTheirBoxes) {
    openStore();
    store("TFRMPIT_36", "1=80010112345\r\n606=1\r\n5=2022\r\n");
    store("TFRMPIT_B", "5=150000\r\n6=40000\r\n22=150000\r\n23=40000\r\n35=5000\r\n", true);
    store("TFRMPIT_BM", "22=30000\r\n23=45000\r\n", true);
    store("TFRMPIT_O", "46=1500\r\n47=200\r\n60=300\r\n", true);
    store("TFRMORD_ZU", "13=x\r\n", true);
    RuleForm form("TFRMPIT_36", "1=80010112345\r\n606=1\r\n5=2022\r\n");
    form.Set(ImportFromAttachments(*dane, "FRMPIT_36", true));
    // Business of the taxpayer and of the spouse in their rows; the spouse's loss stays a loss.
    EXPECT_EQ(form.Number(282), 150000);
    EXPECT_EQ(form.Number(284), 110000);
    EXPECT_EQ(form.Number(291), 5000);
    EXPECT_EQ(form.Number(292), 105000);
    EXPECT_EQ(form.Number(402), 15000);
    EXPECT_EQ(form.Number(480), 1500);
    EXPECT_EQ(form.Number(487), 200);
    EXPECT_EQ(form.Number(502), 300);
    // Two PIT/B, one of each spouse: counted by the rules from their boxes.
    EXPECT_EQ(form.Number(525), 2);
    EXPECT_EQ(form.Number(533), 1);
    EXPECT_EQ(form.Number(540), 1);
}

} // namespace
