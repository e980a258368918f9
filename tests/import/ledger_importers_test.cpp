// Record readers and importers of the ledger program's files over small folders written by the
// fixture writer: dates, texts, look-ups, persons and their PIT-11 data, company data, column
// totals, lump-sum figures and the PIT-5 advance.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LedgerFixture.h"
#include "ScriptedImport.h"
#include "import/ImportRun.h"
#include "import/LedgerImporters.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"

namespace {

// Each row writes a day, month and year at offset 2 and gives the text the reader should return. A
// zero day, month 13 and year 1799 all come back as the blank mask "  .  .    ". Years 1800 and
// 2500 still read as dates, so these rows mark the accepted range at both ends.
TEST(LedgerRecord, DatesAndBoundedReads) {
    const struct {
        int day, month, year;
        const char* text;
    } dates[] = {{5, 3, 2022, "05.03.2022"}, {0, 3, 2022, "  .  .    "},   {5, 13, 2022, "  .  .    "},
                 {5, 3, 1799, "  .  .    "}, {31, 12, 2500, "31.12.2500"}, {1, 1, 1800, "01.01.1800"}};
    for (const auto& d : dates) {
        // Each row gets a fresh 8-byte record, so no date carries over from the row before.
        RecordBuilder r(8);
        r.date(2, d.day, d.month, d.year);
        // Streaming the day and month names the failing row in the test output.
        EXPECT_EQ(LedgerRecord(r.bytes).date(2), QString::fromLatin1(d.text)) << d.day << "." << d.month;
    }
    // A length byte beyond the record reads what the record holds; offsets past it read empty.
    QByteArray bytes("\x09"
                     "abc",
                     4);
    const LedgerRecord r(bytes);
    EXPECT_EQ(r.text(0), "abc");
    EXPECT_EQ(r.text(4), QString());
    // Reads of amounts, dates and 16-bit numbers that run past the four bytes give zero or the
    // blank mask and do not fail.
    EXPECT_EQ(r.amount(0), 0.0);
    EXPECT_EQ(r.date(1), "  .  .    ");
    EXPECT_EQ(r.u16(3), 0);
}

// Each test gets its own temporary folder, so files written by one test are gone in the next. The
// tests read what the importers showed from picker and person, so both must live for the whole
// test.
class Ledger : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The folder ends with a slash, so path() and SetKPRPath can join names by plain
        // concatenation. The message checked in PersonPickerCancelledOrEmpty expects exactly
        // folder + "none.rek".
        folder = dir.path() + "/";
    }
    QString path(const char* name) const { return folder + QString::fromLatin1(name); }
    // Gives any importer the test folder and the CP-852 code page. Every importer test calls it
    // before Execute.
    template <class T> void point(T& importer) {
        importer.SetKPRPath(folder);
        importer.PL = Cp852;
    }
    QTemporaryDir dir;
    QString folder;
    ScriptedImport picker;
    ScriptedInteraction person;
};

TEST_F(Ledger, Pit11LookupAndNipComparison) {
    // Three records share id 7. The lookup is expected to return 3.0, so neither of the first two
    // records is the one returned.
    WriteRecords(path("2022pits.rek"),
                 {RecordBuilder(4096).id(7).byte(12, 2).amount(91, 1.0), // not the closing record
                  RecordBuilder(4096).id(7).byte(8, 1).byte(12, 1).amount(91, 2.0),
                  RecordBuilder(4096).id(7).byte(12, 1).amount(91, 3.0)});
    EXPECT_EQ(FindPit11Record(path("2022pits.rek"), 7).amount(91), 3.0);
    // An unknown id gives a 4096-byte record of zeros rather than an empty record, so later reads
    // at any offset give zero. A missing file gives the same zeros.
    const LedgerRecord none = FindPit11Record(path("2022pits.rek"), 8);
    EXPECT_EQ(none.size(), 4096);
    EXPECT_EQ(none.bytes(), QByteArray(4096, '\0'));
    EXPECT_EQ(FindPit11Record(path("missing.rek"), 7).amount(91), 0.0);

    // The NIP text sits at offset 91, once with dashes and once without. The lookups below show
    // that dashes are ignored on both sides: "123-456-78-90" finds "1234567890", and "1112223344"
    // finds the dashed one.
    WriteRecords(path("2022p28a.rek"), {RecordBuilder(13952).text(91, "111-222-33-44"),
                                        RecordBuilder(13952).text(91, "1234567890").text(20, "second")});
    LedgerRecord found;
    ASSERT_TRUE(FindLumpSumRecord(path("2022p28a.rek"), "123-456-78-90", found));
    EXPECT_EQ(found.text(20), "second");
    EXPECT_TRUE(FindLumpSumRecord(path("2022p28a.rek"), "1112223344", found));
    // No match and a missing file both return false; found is not checked after those calls.
    EXPECT_FALSE(FindLumpSumRecord(path("2022p28a.rek"), "999", found));
    EXPECT_FALSE(FindLumpSumRecord(path("missing.rek"), "1112223344", found));
}

// Three employees and two owners, one of them with a negative identifier.
void WritePersons(const QString& file) {
    RecordBuilder nowak = PersonRecord(1, 0, "Nowak", "Jan", "", "80010112345");
    // Nowak has a birth date at 164 and a full first address at 584, but nothing at 808.
    // PersonWithoutPit11AndWithoutSecondAddress relies on that.
    nowak.date(164, 1, 1, 1980)
        .address(584,
                 {"POLSKA", "MAZOWIECKIE", "Warszawa", "Polna", "1", "2", "Warszawa", "00-001", "Warszawa"});
    RecordBuilder zak = PersonRecord(2, 0, "Żak", "Łucja");
    // Żak's first address holds only the country, while the one at 808 carries the street, number,
    // town and postcode.
    zak.address(584, {"POLSKA"}).address(808, {"", "", "", "Leśna", "3", "", "Łódź", "90-001"});
    // Records are in file order Nowak, Kowalski, Żak, Usunięty, Adamska, that is indices 0 to 4,
    // which PersonRow.record reports.
    WriteRecords(file, {nowak, PersonRecord(3, 1, "Kowalski", "Adam", "111-222-33-44"), zak,
                        PersonRecord(-4, 2, "Usunięty", "X"), PersonRecord(5, 0, "Adamska", "Ewa")});
}

TEST_F(Ledger, PersonPickerListsSortsAndFilters) {
    WritePersons(path("dane_pr8.rek"));
    // Pairs each trimmed name with its record index, so the expectations check both the sort order
    // and which record each name came from.
    auto names = [](const QList<PersonRow>& rows) {
        QStringList out;
        for (const PersonRow& r : rows)
            out.append(r.text.trimmed() + "#" + QString::number(r.record));
        return out;
    };
    // Ascending Windows-1250 bytes: "Ż" (0xAF) sorts after the Latin letters.
    EXPECT_EQ(names(ListPersons(folder, "dane_pr8.rek", uopEmployee, Cp852)),
              QStringList({"Adamska Ewa#4", "Nowak Jan#0", "Żak Łucja#2"}));
    // The upper-case file name still finds the file, and uopBoss lists only Kowalski at record 1.
    EXPECT_EQ(names(ListPersons(folder, "DANE_PR8.REK", uopBoss, Cp852)), QStringList({"Kowalski Adam#1"}));
    // One of the five records is left out of uopAll.
    EXPECT_EQ(ListPersons(folder, "dane_pr8.rek", uopAll, Cp852).size(), 4);
    // The missing flag is set only through the optional pointer: an absent file gives an empty
    // list and true.
    bool missing = false;
    EXPECT_TRUE(ListPersons(folder, "none.rek", uopAll, Cp852, &missing).isEmpty());
    EXPECT_TRUE(missing);
}

TEST_F(Ledger, EmployeeImportStoresPersonAndPit11) {
    WritePersons(path("dane_pr8.rek"));
    // This is a PIT-11 record for id 2 (Żak), with 1 at byte 12, which the lookup accepts. It also
    // holds amounts at 91, 107 and 1050 and a count at 85.
    WriteRecords(path("2022pits.rek"), {RecordBuilder(4096)
                                            .id(2)
                                            .byte(12, 1)
                                            .amount(91, 54000.5)
                                            .amount(107, 5400)
                                            .u16(85, 3)
                                            .amount(1042 + 8, 12.5)});
    TKPREmployee importer;
    point(importer);
    // Picks index the sorted employee list (Adamska 0, Nowak 1, Żak 2), so 2 chooses Żak.
    picker.picks = {2};
    ASSERT_TRUE(importer.Execute(QString()));
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_EQ(picker.shown[0].caption, "Wybierz...");
    EXPECT_EQ(picker.shown[0].columns, QStringList{"Nazwisko i imię"});
    // Results are keyed by field-number strings. An absent key such as "16" means the importer
    // wrote nothing there.
    const ResultLines& r = importer.Results;
    EXPECT_EQ(r.value("3"), "Żak");
    EXPECT_EQ(r.value("4"), "Łucja");
    // Żak has no birth date written, so the date field is the blank mask.
    EXPECT_EQ(r.value("8"), "  .  .    ");
    EXPECT_EQ(r.value("122"), "0");
    EXPECT_FALSE(r.contains("16"));
    // Its own second address is kept; the first is stored as it is.
    EXPECT_EQ(r.value("60"), "POLSKA");
    EXPECT_EQ(r.value("83"), "Leśna");
    EXPECT_EQ(r.value("86"), "Łódź");
    EXPECT_EQ(r.value("87"), "90-001");
    EXPECT_EQ(r.value("93"), "0");
    // Amounts are stored with two decimals, so 54000.5 becomes "54000.50".
    EXPECT_EQ(r.value("5101"), "54000.50");
    EXPECT_EQ(r.value("5102"), "5400.00"); // column 02 follows column 03 in the block
    EXPECT_EQ(r.value("5103"), "0.00");
    EXPECT_EQ(r.value("5028"), "3");
    // The amount written at offset 1042 + 8 is expected under key "7098".
    EXPECT_EQ(r.value("7098"), "12.50");
    // "8000" is "1" here, where a PIT-11 record exists, and "0" for Nowak in the next test, where
    // none does.
    EXPECT_EQ(r.value("8000"), "1");
    EXPECT_EQ(r.value("7001"), "  .  .    ");
}

TEST_F(Ledger, PersonWithoutPit11AndWithoutSecondAddress) {
    WritePersons(path("dane_pr8.rek"));
    TKPREmployee importer;
    point(importer);
    picker.picks = {1}; // Nowak
    ASSERT_TRUE(importer.Execute(QString()));
    const ResultLines& r = importer.Results;
    EXPECT_EQ(r.value("2"), "80010112345");
    // The date written as 1, 1, 1980 at offset 164 comes back as "01.01.1980".
    EXPECT_EQ(r.value("8"), "01.01.1980");
    // No town in the second address: the first one is copied over it.
    EXPECT_EQ(r.value("86"), "Warszawa");
    // The house number "1" of the first address is copied along with the town.
    EXPECT_EQ(r.value("84"), "1");
    // With no PIT-11 record, the zero-filled record gives "0.00".
    EXPECT_EQ(r.value("5101"), "0.00");
    EXPECT_EQ(r.value("8000"), "0");
}

TEST_F(Ledger, PersonPickerCancelledOrEmpty) {
    // The file holds a single kind-1 person and no employees.
    WriteRecords(path("dane_pr8.rek"), {PersonRecord(3, 1, "Kowalski", "Adam")});
    TKPREmployee employee; // only owners in the file: no picker, no message
    point(employee);
    EXPECT_FALSE(employee.Execute(QString()));
    EXPECT_TRUE(picker.shown.isEmpty());
    EXPECT_TRUE(person.boxes.isEmpty());
    TKPRCompanyOwner owner;
    point(owner);
    // The owner picker is shown, but no pick is scripted, so Execute returns false as cancelled.
    EXPECT_FALSE(owner.Execute(QString())); // cancelled
    EXPECT_EQ(picker.shown.size(), 1);
    // UOPFileName names the persons file inside the folder. A missing file gives one message box
    // with the full path after a CRLF.
    owner.UOPFileName = "none.rek";
    EXPECT_FALSE(owner.Execute(QString()));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].text, "Wystąpił problem z dostępem do pliku\r\n" + folder + "none.rek");
    // Results stay empty after both failures.
    EXPECT_TRUE(owner.Results.isEmpty());
}

TEST_F(Ledger, CompanyDataFromIni) {
    // Each value sits under an ini section and key.
    WriteCompanyIni(path("FIRMATXT.INI"),
                    "[KPR]\nNAZWA_ZUS=Łącka Ewa\n[FIRMA]\nNIP=111-222-33-44\n"
                    "[OSOBA_FIZYCZNA]\nDATA_URODZENIA=12-03-1970\n"
                    "[OSOBA_PRAWNA]\nNAZWA_PELNA1=Ala\n"
                    "[ADRES_SIEDZIBY]\nULICA=Długa\nDOM=5\nLOKAL=7\nMIEJSCOWOSC=Łódź\nKOD=90-001\nPOCZTA="
                    "ŁÓDŹ \nPOWIAT=łódzki\n"
                    "[ADRES_KOREPONDENCJA]\nULICA=Polna\nDOM=1\nMIEJSCOWOSC=Zgierz\nKOD=95-100\nPOCZTA=Łódź\n"
                    "[ADRES_DOKUMENTACJI]\nSKRYTKA=12\nKODUE=PL\n");
    TKPRCompanyData importer;
    point(importer);
    ASSERT_TRUE(importer.Execute(QString()));
    const ResultLines& r = importer.Results;
    EXPECT_EQ(r.value("1"), "Łącka Ewa");
    EXPECT_EQ(r.value("22"), "111-222-33-44");
    // The birth date "12-03-1970" is stored with dots.
    EXPECT_EQ(r.value("48"), "12.03.1970");
    EXPECT_EQ(r.value("51"), "Ala");
    EXPECT_EQ(r.value("74"), "Długa");
    EXPECT_EQ(r.value("77"), "Łódź");
    EXPECT_EQ(r.value("84"), "łódzki");
    // The one-line address is the postcode, the post town, the street and house/flat. POCZTA "ŁÓDŹ
    // " comes back as "Łódź", and the town is not repeated because it is the same.
    EXPECT_EQ(r.value("85"), "90-001 Łódź Długa 5/7");
    // Here the town Zgierz differs from the post town, so it follows after a comma. With no flat,
    // no "/" is written.
    EXPECT_EQ(r.value("105"), "95-100 Łódź, Zgierz Polna 1");
    EXPECT_EQ(r.value("160"), "12");
    // Keys absent from the ini are left out rather than stored empty.
    EXPECT_FALSE(r.contains("170"));
    EXPECT_EQ(r.value("172"), "PL");
    EXPECT_FALSE(r.contains("175")); // no one-line address of the documentation address
    EXPECT_FALSE(r.contains("125")); // nor of a missing section
    EXPECT_FALSE(r.contains("2"));

    TKPRCompanyData missing;
    // A folder without the ini still succeeds and leaves Results empty.
    missing.SetKPRPath(folder + "nowhere");
    EXPECT_TRUE(missing.Execute(QString()));
    EXPECT_TRUE(missing.Results.isEmpty());
}

TEST_F(Ledger, ColumnTotalsOfMonthFiles) {
    // Read as column/amount pairs, column 7 adds to 100 (January) + 50.25 (March) + 1 + 1 (May's
    // one whole entry) = 152.25. April's 1000 is outside the mask, and columns 21 and 255 fall
    // outside the 21 stored totals.
    WriteRecords(path("2022kpr.1"), {MonthEntry(0, 1.5, 7, 100), MonthEntry(20, 2, 21, 999)});
    // The upper-case extension of the March file is still found.
    WriteRecords(path("2022KPR.3"), {MonthEntry(7, 50.25, 255, 1)});
    WriteRecords(path("2022kpr.4"), {MonthEntry(7, 1000, 0, 0)});
    QByteArray partial = MonthEntry(7, 1, 7, 1).bytes + QByteArray(100, '\x07');
    WriteBytes(path("2022kpr.5"), partial); // a partial last record is no record
    TKPRTotal importer;
    point(importer);
    importer.Year = 2022;
    // Bit m-1 selects month m.
    importer.Months = 0b10101; // January, March, May
    ASSERT_TRUE(importer.Execute(QString()));
    const ResultLines& r = importer.Results;
    // Exactly 21 totals are stored, under keys "0" to "20".
    EXPECT_EQ(r.size(), 21);
    EXPECT_EQ(r.value("0"), "1.50");
    EXPECT_EQ(r.value("7"), "152.25");
    EXPECT_EQ(r.value("20"), "2.00");

    importer.Months = 0; // opens nothing, stores 21 zeros
    ASSERT_TRUE(importer.Execute(QString()));
    EXPECT_EQ(importer.Results.value("7"), "0.00");
    EXPECT_EQ(importer.Results.size(), 21);
}

TEST_F(Ledger, ColumnTotalsAskYearAndMonths) {
    WriteRecords(path("2021kpr.12"), {MonthEntry(3, 10, 3, 5)});
    TKPRTotal importer;
    point(importer);
    // Ask makes Execute ask for the year and months first. With no scripted answer it returns
    // false after one question.
    importer.Ask = true;
    EXPECT_FALSE(importer.Execute(QString()));
    EXPECT_EQ(picker.asked, 1);
    // The year proposed is the tax year of the returns, whatever the clock says.
    EXPECT_EQ(picker.proposedYear, 2022);
    EXPECT_EQ(TKPREmployee().Year, 2022);
    // 1 << 11 selects December only. Column 3 then sums 10 + 5 = 15 from the one entry.
    picker.yearAndMonths = std::pair{2021, 1 << 11};
    ASSERT_TRUE(importer.Execute(QString()));
    EXPECT_EQ(importer.Results.value("3"), "15.00");
}

TEST_F(Ledger, LumpSumTakesPeselWhenNipIsEmpty) {
    // Kowalski's NIP is two spaces and a PESEL is given; "Bez Numeru" has neither.
    WriteRecords(path("dane_pr8.rek"), {PersonRecord(1, 1, "Kowalski", "Adam", "  ", "80010112345"),
                                        PersonRecord(2, 1, "Bez", "Numeru")});
    RecordBuilder lump(13952);
    // The record is keyed by the PESEL at 91, with the surname at 20 and 1 at byte 13943.
    lump.text(91, "80010112345").text(20, "Kowalski").byte(13943, 1);
    for (int m = 1; m <= 12; ++m) {
        // Month blocks are 768 bytes apart from 393, so January starts at 393 and December at 393
        // + 768 * 11 = 8841.
        const int b = 393 + 768 * (m - 1);
        // The expected values follow from these writes. 850 gives "8.50" and 100 * m sums to 7800.
        // December's 1200 is expected under "1403", twelve 1s give 12.00 and twelve 2s give 24.00.
        lump.u16(b, 850).amount(b + 610, 100 * m).amount(b + 10, 1).amount(b + 122 + 8 * 9, 2);
    }
    WriteRecords(path("2022p28a.rek"), {lump});
    TKPRRyczalt importer;
    point(importer);
    // The first pick (1, Kowalski) is used by importer; the second (0, Bez Numeru) is used by
    // nobody below.
    picker.picks = {1, 0}; // owners sorted: Bez Numeru, Kowalski Adam
    ASSERT_TRUE(importer.Execute(QString()));
    const ResultLines& r = importer.Results;
    // The NIP made of spaces counts as empty, so the PESEL is taken as rNIP.
    EXPECT_EQ(importer.rNIP, "80010112345");
    EXPECT_EQ(r.value("3"), "Kowalski");
    EXPECT_EQ(r.value("141"), "Kowalski");
    EXPECT_EQ(r.value("300"), "8.50");
    EXPECT_EQ(r.value("1403"), "1200.00");
    EXPECT_EQ(r.value("2000"), "7800.00");
    EXPECT_EQ(r.value("2010"), "24.00");
    EXPECT_EQ(r.value("2101"), "12.00");
    EXPECT_EQ(r.value("3000"), "1");

    TKPRRyczalt nobody;
    point(nobody);
    // Bez Numeru has neither number, so Execute returns false after one warning box.
    ASSERT_FALSE(nobody.Execute(QString()));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].kind, BoxWarning);
    EXPECT_TRUE(person.boxes[0].text.startsWith("Brak numeru NIP i PESEL w danych WŁAŚCICIELA."));
}

TEST_F(Ledger, PartnershipCollectsTheOtherOwners) {
    // Sorted by name, the owners are Kowalski Adam (id 1), Kowalski Adam (id 3) and Nowak Ewa; the
    // employee is not offered.
    WriteRecords(path("dane_pr8.rek"),
                 {PersonRecord(1, 1, "Kowalski", "Adam", "1112223344"),
                  PersonRecord(2, 0, "Pracownik", "Jan"), PersonRecord(3, 2, "Kowalski", "Adam", "999"),
                  PersonRecord(4, 3, "Nowak", "Ewa", "555")});
    WriteRecords(path("2022p28a.rek"), {RecordBuilder(13952).text(91, "1112223344")});
    TKPRRyczaltSpolka importer;
    point(importer);
    picker.picks = {0, 0}; // owners sorted: Kowalski Adam (twice), Nowak Ewa
    ASSERT_TRUE(importer.Execute(QString()));
    // Two pickers are shown, and the first asks for the taxpayer.
    ASSERT_EQ(picker.shown.size(), 2);
    EXPECT_EQ(picker.shown[0].caption, "Wybierz podatnika...");
    const ResultLines& r = importer.Results;
    // "1" holds the chosen owner's NIP, which matches the lump-sum record.
    EXPECT_EQ(r.value("1"), "1112223344");
    // The second Kowalski Adam is the chosen owner's namesake and is left out; Nowak lands at 201.
    // (201 to 203 and 401 to 403 are lump-sum results of February and March too.)
    EXPECT_EQ(r.value("204"), "Ewa");
    EXPECT_EQ(r.value("206"), QString());
    EXPECT_EQ(r.value("222"), "0");
    // Only one other owner is stored, so the block at 401 gets no first name.
    EXPECT_FALSE(r.contains("404"));
    EXPECT_EQ(r.value("5101"), "0.00"); // the chosen owner's PIT-11 results at shift 0
}

// A PIT-5 record with one group-1 entry and one of group 2.
RecordBuilder Pit5(int type, int quarterly) {
    RecordBuilder r(13952);
    // This is the layout the PIT-5 importer reads: the NIP at 91 without dashes, surname at 105,
    // first name at 137, type at 13929 and the quarterly flag at 13943.
    r.id(1)
        .text(91, "1234567890")
        .text(105, "Kowalski")
        .text(137, "Jan")
        .byte(13929, type)
        .byte(13943, quarterly);
    // Each block has twelve 8-byte monthly slots: group 1 revenue from 1316, costs from 1420,
    // group 2 revenue from 5532 and tax due from 12134.
    for (int m = 1; m <= 12; ++m) {
        r.amount(1212 + 104 + 8 * (m - 1), 1000); // group 1 revenue
        r.amount(1212 + 208 + 8 * (m - 1), 400);  // group 1 costs
        r.amount(5428 + 104 + 8 * (m - 1), 100);  // group 2 revenue
        // Tax due grows by month: 60.5 in January, 121 in February and 181.5 in March.
        r.amount(12134 + 8 * (m - 1), 60.5 * m);  // tax due
    }
    r.amount(12824 + 8 * 3, 50); // earlier advances for March
    return r;
}

TEST_F(Ledger, Pit5AdvanceMonthlyAndQuarterly) {
    // Both records carry the same NIP, the first a monthly PIT-5L and the second a quarterly
    // PIT-5. PIT5L on the importer decides which one is used.
    WriteRecords(path("2022P5.rek"), {Pit5(1, 0), Pit5(0, 1)});
    const struct {
        int type, month;
        const char* advance;
        const char* revenue;
        const char* total;
    } cases[] = {
        // PIT-5, quarterly: nothing in February; March: 181.5 - 50 = 131.5, rounded to 132.
        {0, 2, "0.00", "2000.00", "2200.00"},
        {0, 3, "132.00", "3000.00", "3300.00"},
        // PIT-5L, monthly: group 2 is left out; January 60.5 rounds to 61.
        {1, 1, "61.00", "1000.00", "1000.00"},
    };
    // "19" sums group 1 revenue up to the month: February 2 * 1000 = 2000. "27" adds group 2 under
    // PIT-5: 2000 + 2 * 100 = 2200. Under PIT-5L it does not, so January stays 1000.
    for (const auto& c : cases) {
        TKPRpit5_15 importer;
        point(importer);
        // The NIP given with dashes matches the stored "1234567890".
        importer.NIP = "123-456-78-90";
        importer.PIT5L = c.type;
        importer.Month = c.month;
        ASSERT_TRUE(importer.Execute(QString())) << c.type << "/" << c.month;
        const ResultLines& r = importer.Results;
        EXPECT_EQ(r.value("55"), c.advance) << c.type << "/" << c.month;
        EXPECT_EQ(r.value("19"), c.revenue);
        EXPECT_EQ(r.value("27"), c.total);
        EXPECT_EQ(r.value("0"), "TRUE");
        // "4" is the month padded to two digits, then the year, for example "03-2022".
        EXPECT_EQ(r.value("4"), QStringLiteral("%1-2022").arg(c.month, 2, 10, QChar('0')));
    }
}

TEST_F(Ledger, Pit5RoundingAndSpecialFlag) {
    const struct {
        double due;
        const char* advance;
    } rounding[] = {{10.5, "11.00"}, {0.4, "0.00"}, {-5, "0.00"}};
    for (const auto& c : rounding) {
        // Only January's due amount at 12134 is set. The rows show half rounds up (10.5 to 11),
        // 0.4 rounds down, and a negative due gives 0.
        Pit5WorkArea w;
        w.month = 1;
        w.record.setAmount(12134, c.due);
        PreparePit5Month(w);
        TKPRpit5_15 store;
        // The results are written into a separate importer, with 2022 as the year.
        StorePit5Results(store, w, 2022);
        EXPECT_EQ(store.Results.value("55"), c.advance) << c.due;
    }
    // An extra entry of kind "D" adds its month's A4 to P under PIT-5, not under PIT-5L.
    for (int type : {0, 1}) {
        Pit5WorkArea w;
        w.month = 2;
        // Byte 13929 gives the type, the 'D' at 9158 + 416 marks the extra entry, and 70 goes into
        // its second monthly slot.
        w.record.bytes()[13929] = char(type);
        w.record.bytes()[9158 + 416] = 'D';
        w.record.setAmount(9158 + 312 + 8, 70);
        PreparePit5Month(w);
        EXPECT_EQ(w.special, type == 0 ? 1 : 0);
        EXPECT_EQ(MonthValue(w.record, pit5::kP, 2), type == 0 ? 70 : 0);
    }
}

TEST_F(Ledger, Pit5NotFoundAndBadMonth) {
    WriteRecords(path("2022P5.rek"), {Pit5(0, 0)});
    TKPRpit5_15 importer;
    point(importer);
    // Without a NIP, Execute fails and shows no box.
    EXPECT_FALSE(importer.Execute(QString())); // no NIP: silent
    EXPECT_TRUE(person.boxes.isEmpty());
    importer.NIP = "1234567890";
    importer.Month = 13;
    EXPECT_FALSE(importer.Execute(QString()));
    importer.Month = 3;
    // The file holds only a PIT-5 record. Of the two failing calls made with a NIP, only one shows
    // a box, and it names the file between CR characters.
    importer.PIT5L = 1;
    EXPECT_FALSE(importer.Execute(QString()));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(
        person.boxes[0].text.startsWith("Wystąpił problem importu z pliku\r" + folder + "2022P5.rek\r"));
}

TEST_F(Ledger, DirectPit5Picker) {
    // Three records give only two rows, so the record with id -1 is not listed. Rows keep file
    // order: the quarterly PIT-5L, then the PIT-5.
    WriteRecords(path("2022P5.rek"), {Pit5(1, 1), RecordBuilder(13952).id(-1), Pit5(0, 0)});
    TKPRDirectPit5 importer;
    point(importer);
    importer.Month = 1;
    // Pick 1 chooses the PIT-5 row, so the Kowalski surname lands under "6".
    picker.picks = {1};
    ASSERT_TRUE(importer.Execute(QString()));
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_EQ(picker.shown[0].caption, "Dane z PIT-5/5L");
    ASSERT_EQ(picker.shown[0].rows.size(), 2);
    EXPECT_EQ(picker.shown[0].rows[0], QStringList({"Kowalski Jan", "PIT-5L Kw"}));
    EXPECT_EQ(picker.shown[0].rows[1][1], "PIT-5");
    EXPECT_EQ(importer.Results.value("3"), "0");
    EXPECT_EQ(importer.Results.value("6"), "Kowalski");
}

TEST_F(Ledger, CompanyPickerAndLedgerFolder) {
    // Only FIRMA1 gets the ini, so FIRMA2 below is a company without the file.
    QDir(folder).mkpath("FIRMA1");
    WriteCompanyIni(path("FIRMA1/firmatxt.ini"), "[KPR]\nS1=x\n");
    WriteRecords(path("spisfirm.dat"), {CompanyRecord("Kowalski i Syn", "FIRMA2", ""),
                                        CompanyRecord("Łącka Ewa", "FIRMA1", "2022")});
    TGlobalKonfig konfig;
    konfig.SciezkaKPR = folder;
    // With KPR_PL set to 1, the code page reported back is 2.
    konfig.KPR_PL = 1;
    QString chosenPath;
    int codePage = 0;
    bool found = true;
    // Runs the company picker over root with the given page. A cancel gives an empty string.
    auto pickCompany = [](const QString& root, int page) {
        TSelectKPRDirectory select;
        select.KPRPath = root;
        select.PL = page;
        return select.Execute() ? select.ChosenPath : QString();
    };
    picker.picks = {1};
    // With no KatalogFirmy set, the picker is shown. Pick 1 chooses Łącka Ewa, and the folder
    // comes back with a trailing slash.
    SelectWelkorFolder(konfig, chosenPath, codePage, found, pickCompany);
    EXPECT_EQ(codePage, 2);
    EXPECT_EQ(chosenPath, folder + "FIRMA1/");
    EXPECT_TRUE(found);
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_EQ(picker.shown[0].caption, "Wybierz firmę Welkor...");
    EXPECT_EQ(picker.shown[0].rows[1], QStringList({"Łącka Ewa", "FIRMA1", "2022"}));
    EXPECT_EQ(FindPickerRow(picker.shown[0].rows, "ącka", {0, 1}), 1);
    // The searched columns are joined and case is ignored: "ynfir" spans "Syn" and "FIRMA2" in row
    // 0.
    EXPECT_EQ(FindPickerRow(picker.shown[0].rows, "ynfir", {0, 1}), 0);
    EXPECT_EQ(FindPickerRow(picker.shown[0].rows, "xyz", {0, 1}), -1);

    // A chosen company whose folder holds the file is taken at once, without the picker.
    konfig.KatalogFirmy = folder + "FIRMA1";
    found = true;
    SelectWelkorFolder(konfig, chosenPath, codePage, found, pickCompany);
    // Here the path is kept as given, without a trailing slash added.
    EXPECT_EQ(chosenPath, folder + "FIRMA1");
    EXPECT_EQ(picker.shown.size(), 1);
    // A company without the file, cancelled: not found.
    konfig.KatalogFirmy = folder + "FIRMA2";
    // No picks are left, so the picker counts as cancelled. found turns false, yet chosenPath
    // still takes KatalogFirmy.
    SelectWelkorFolder(konfig, chosenPath, codePage, found, pickCompany);
    EXPECT_FALSE(found);
    EXPECT_EQ(chosenPath, folder + "FIRMA2");
}

} // namespace
