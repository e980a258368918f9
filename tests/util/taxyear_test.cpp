// The tax year as a property of the data folder: its year file, the folder found beside the
// program, and the names the program derives from the year.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FormTypesFile.h"
#include "support/QtPrint.h"

#include "forms/FormDocument.h"
#include "import/LedgerImporters.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"
#include "util/Settings.h"
#include "util/TaxYear.h"
#include "util/Texts.h"

namespace {

// A program folder of its own with the data folders the test makes in it.
class TaxYearTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("home/.local/share").toLocal8Bit());
        SetSettingsFile(dir.filePath("conf/Sumaris.ini"));
    }
    void TearDown() override {
        SetAppFolder(QString());
        SetSettingsFile(QString());
        qputenv("XDG_DATA_HOME", previousDataHome);
    }
    // A data folder `name` whose year file holds `content` (none when null).
    void makeDataFolder(const QString& name, const char* content) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(name));
        if (content) {
            QFile f(dir.filePath(name + QStringLiteral("/rok.dat")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
    }
    QTemporaryDir dir;
    QByteArray previousDataHome;
};

TEST_F(TaxYearTest, YearFileIsReadOrSaysWhatIsWrongWithIt) {
    const struct {
        const char* content;
        int year;
        const char* problem; // part of the message; empty when the year is sound
    } cases[] = {
        {"rok=2022\r\n", 2022, ""},
        {"; komentarz \xb9\xea\r\n# drugi\r\n\r\n  ROK = 2023  \r\n", 2023, ""},
        {"inny=1\nrok=2024", 2024, ""},
        {"", 0, "brak wiersza \"rok=\""},
        {"rok 2022\n", 0, "brak wiersza"},
        {"rok=\n", 0, "\"\" nie jest rokiem"},
        {"rok=22\n", 0, "\"22\" nie jest rokiem"},
        {"rok=2022a\n", 0, "nie jest rokiem"},
        {"rok=1999\n", 0, "spoza lat"},
        {"rok=2022\nrok=2023\n", 0, "więcej niż raz"},
        {"\x00\xff\xfe", 0, "brak wiersza"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("rok.dat");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        QString problem = QStringLiteral("unchanged");
        EXPECT_EQ(ReadTaxYearFile(path, &problem), c.year) << c.content;
        if (c.year != 0)
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem)) && problem.contains(path))
                << problem.toStdString();
    }
    QString problem;
    EXPECT_EQ(ReadTaxYearFile(dir.filePath("brak.dat"), &problem), 0);
    EXPECT_TRUE(problem.contains("nie można go odczytać")) << problem.toStdString();
}

TEST_F(TaxYearTest, AMissingOrDamagedDataFolderIsAProblemToReport) {
    // No data folder at all.
    SetAppFolder(dir.path());
    EXPECT_EQ(TaxYear(), 0);
    EXPECT_TRUE(TaxYearProblem().contains("Nie znaleziono folderu danych")) << TaxYearProblem().toStdString();
    EXPECT_EQ(TaxYearText(), "");

    // A data folder without its year file: the name's year stands in, the problem is told.
    makeDataFolder("_BIN2022", nullptr);
    EXPECT_EQ(DataFolder(), dir.filePath("_BIN2022/"));
    EXPECT_EQ(TaxYear(), 2022);
    EXPECT_TRUE(TaxYearProblem().contains("Brak pliku rok.dat")) << TaxYearProblem().toStdString();

    // A damaged one, then one that disagrees with the folder's name, then a sound one (of
    // different lengths: the file is read again when its time or length changed).
    makeDataFolder("_BIN2022", "rok=dwa tysiące\n");
    EXPECT_TRUE(TaxYearProblem().contains("jest uszkodzony")) << TaxYearProblem().toStdString();
    makeDataFolder("_BIN2022", "rok=2021\n");
    EXPECT_TRUE(TaxYearProblem().contains("folderem roku 2021")) << TaxYearProblem().toStdString();
    makeDataFolder("_BIN2022", "rok=2022\r\n");
    EXPECT_EQ(TaxYearProblem(), "");
    EXPECT_EQ(TaxYear(), 2022);
}

TEST_F(TaxYearTest, TheShippedDataFolderIsForItsYear) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    EXPECT_EQ(TaxYearProblem(), "");
    EXPECT_EQ(DataFolder(), QStringLiteral(SOURCE_ROOT "/data/_BIN") + TaxYearText() + u'/');
    EXPECT_EQ(QString::number(DataFolderNameYear(QDir(DataFolder()).dirName())), TaxYearText());
}

TEST_F(TaxYearTest, AnotherYearsDataFolderRenamesWhatTheProgramDerives) {
    // Last year's data folder may stay beside the new one; a folder without its year file and
    // folders that only look alike are passed over.
    makeDataFolder("_BIN2022", "rok=2022\n");
    makeDataFolder("_BIN2023", "; rok podatkowy\nrok=2023\n");
    makeDataFolder("_BIN2024", nullptr);
    makeDataFolder("_BIN2025x", "rok=2025\n");
    SetAppFolder(dir.path());
    EXPECT_EQ(DataFolder(), dir.filePath("_BIN2023/"));
    EXPECT_EQ(TaxYear(), 2023);
    EXPECT_EQ(TaxYearProblem(), "");

    EXPECT_EQ(ConfigGroup(), "Software/Morvek/Sumaris2023/Config");
    EXPECT_EQ(LastYearConfigGroup(), "Software/Morvek/Sumaris2022/Config");
    EXPECT_EQ(FormPosGroup(), "Software/Morvek/Sumaris2023/FormPos");
    EXPECT_EQ(ProgramYearName(), "Sumaris2023");
    EXPECT_EQ(DefaultDatabasePath(), dir.filePath("home/.local/share/Morvek/Sumaris2023/_Sumaris2023.FB"));
    EXPECT_TRUE(DefaultLedgerPath().endsWith("/KPR_2023"));

    // The ledger's files of the year.
    EXPECT_EQ(Pit11FileName(), "2023pits.rek");
    EXPECT_EQ(LumpSumFileName(), "2023p28a.rek");
    TKPREmployee employee;
    EXPECT_EQ(employee.Year, 2023);
    EXPECT_EQ(employee.PIT11FileName, "2023pits.rek");
    employee.SetYear(2019); // the year of an import definition leaves the file as it is
    EXPECT_EQ(employee.PIT11FileName, "2023pits.rek");
    EXPECT_EQ(TKPRRyczalt().Year, 2023);
    EXPECT_EQ(LedgerFileName(TaxYear(), 3), "2023kpr.3");

    // Last year's settings carry over to this year's database and ledger.
    {
        const auto s = OpenSettings();
        s->beginGroup(LastYearConfigGroup());
        s->setValue("BazaDanych", "/dane/2022/_Sumaris2022.FB");
        s->setValue("SciezkaKPR", "/kpr/KPR_2022");
    }
    TGlobalKonfig k;
    k.LoadSettings();
    EXPECT_EQ(k.BazaDanych, "/dane/2023/_Sumaris2023.FB");
    EXPECT_EQ(k.SciezkaKPR, "/kpr/KPR_2023");
    EXPECT_EQ(k.OLD_BazaDanych, "/dane/2022/_Sumaris2022.FB");
}

TEST_F(TaxYearTest, ANewFormProposesTheDataFoldersYear) {
    // The shipped layouts in a data folder of another year.
    makeDataFolder("_BIN2030", "rok=2030\n");
    ASSERT_TRUE(
        QFile::link(QStringLiteral(SOURCE_ROOT "/data/_BIN2022/LAYOUT"), dir.filePath("_BIN2030/LAYOUT")));
    ASSERT_TRUE(CopyShippedFormTypes(dir.filePath("_BIN2030")));
    SetAppFolder(dir.path());
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    doc->ProposeNewValues();
    EXPECT_TRUE(doc->BuildDocumentText().contains(QStringLiteral("=2030\r\n")))
        << doc->BuildDocumentText().toStdString();
}

} // namespace
