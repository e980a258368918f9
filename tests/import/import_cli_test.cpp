// sumaris-cli import and ledger over a small ledger folder written by the fixture writer.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LedgerFixture.h"
#include "support/CliRunner.h"
#include "support/QtPrint.h"

namespace {

// Every test gets its own temporary ledger root holding one company folder, FIRMA1, with three
// persons and one PIT-11 record for 2022, so no test sees another's files.
class ImportCli : public ::testing::Test {
protected:
    // An ASSERT here stops the test before any fixture file is written when the temporary folder
    // could not be made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir(root).mkpath("FIRMA1");
        // The company name carries Polish letters, so the listing test below checks that the name
        // is stored in CP-852 and decoded back to UTF-8.
        WriteRecords(root + "/spisfirm.dat", {CompanyRecord("Łącka Ewa", "FIRMA1", "2022")});
        WriteCompanyIni(root + "/FIRMA1/firmatxt.ini", "[KPR]\nS1=x\n");
        // Nowak has id 1, which the PIT-11 record below refers to; the birth date and the address
        // fill boxes 14, 19, 22 and 23 in EmployeeIntoPit37.
        RecordBuilder nowak = PersonRecord(1, 0, "Nowak", "Jan", "", "80010112345");
        nowak.date(164, 1, 2, 1980)
            .address(584, {"POLSKA", "ŁÓDZKIE", "Łódź", "Długa", "5", "", "Łódź", "90-001"});
        // Żak has owner number 1 while Nowak and Adamska have 0, and only the latter two appear in
        // the employee listing that LedgerLists expects.
        WriteRecords(root + "/FIRMA1/dane_pr8.rek", {nowak, PersonRecord(2, 1, "Żak", "Łucja", "1112223344"),
                                                     PersonRecord(3, 0, "Adamska", "Ewa")});
        // The amounts at offsets 91, 107, 123 and 131 come back as boxes 52, 53, 56 and 122 of the
        // PIT-37 import.
        WriteRecords(root + "/FIRMA1/2022pits.rek", {RecordBuilder(4096)
                                                         .id(1)
                                                         .byte(12, 1)
                                                         .amount(91, 60000)
                                                         .amount(107, 3000)
                                                         .amount(123, 4500)
                                                         .amount(131, 8226)});
    }
    QTemporaryDir dir;
    QString root;
};

// A company line is name, folder and info joined by tabs; persons come sorted by surname.
TEST_F(ImportCli, LedgerLists) {
    CliResult r = RunCliTool({"--utf8", "ledger", "companies", root, "--code-page", "1"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), "Łącka Ewa\tFIRMA1\t2022\n");
    r = RunCliTool(
        {"--utf8", "ledger", "persons", root + "/FIRMA1", "--mode", "employee", "--code-page", "1"});
    EXPECT_EQ(QString::fromUtf8(r.out), "Adamska Ewa\nNowak Jan\n");
    // A folder that does not exist gives exit status 2 and exactly one line of error text.
    r = RunCliTool({"ledger", "persons", root + "/none"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.count('\n'), 1);
}

// With persons sorted as Adamska, Nowak, "--pick 2" selects Nowak.
TEST_F(ImportCli, EmployeeIntoPit37) {
    // Importer 3 of the PIT-37 definition, the company by its folder, Nowak, second of the sorted persons.
    const QStringList options = {"--ledger", root,       "--company", "FIRMA1", "--code-page",
                                 "1",        "--select", "3",         "--pick", "2"};
    // Without a document the import prints only the imported boxes, one "box=value" per line.
    CliResult r = RunCliTool(QStringList{"--utf8", "import", "frmPit_37.imp"} + options);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    for (const char* line : {"1=80010112345", "12=Nowak", "13=Jan", "14=01.02.1980", "22=Łódź", "19=Długa",
                             "23=90-001", "52=60000", "53=3000", "56=4500", "122=8226"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();

    // Applied to a document as the editor does: loaded, then recalculated (income 52 - 53).
    WriteBytes(dir.filePath("doc.txt"), "5=2022\r\n");
    // Given a form type and a document path, the tool loads the document, applies the definition
    // and prints the recalculated document with CR LF line ends.
    r = RunCliTool(QStringList{"--utf8", "import", "TFRMPIT_37", dir.filePath("doc.txt"), "--definition",
                               "frmPit_37.imp"} +
                   options);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\r\n12=Nowak\r\n"));
    // Box 54 is the income: 60000 from box 52 minus 3000 from box 53.
    EXPECT_TRUE(r.out.contains("\r\n54=57000"));

    // Cancelled picker: nothing imported.
    r = RunCliTool(
        {"import", "frmPit_37.imp", "--ledger", root, "--company", "FIRMA1", "--select", "3", "--pick", "0"});
    // A pick of 0 cancels the picker, and a cancelled import exits with status 1, not 2.
    EXPECT_EQ(r.status, 1);
}

// Each malformed command line, such as a missing definition, a non-numeric pick, an unknown answer
// or an unknown ledger subcommand, must give exit status 2.
TEST_F(ImportCli, UsageErrors) {
    for (const QStringList& args :
         {QStringList{"import"}, QStringList{"import", "x.imp", "--pick", "x"},
          QStringList{"import", "x.imp", "--answer", "maybe"}, QStringList{"ledger", "nothing"}}) {
        const CliResult r = RunCliTool(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
    }
}

} // namespace
