// The import engine over definitions written by the tests: importer choice, CASE sections,
// IF/ELSE, references and variables, parameters, IMPORT lines and failures.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LedgerFixture.h"
#include "import/ImportDefinition.h"
#include "import/ImportEngine.h"
#include "import/ImportRun.h"
#include "import/LedgerImporters.h"
#include "store/GlobalKonfig.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "util/Encoding.h"

namespace {

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test if the temporary folder could not be made, because the company ini, every
        // definition and every included file are written into it.
        ASSERT_TRUE(dir.isValid());
        // The company data importer reads results 2 to 12 from these keys.
        WriteCompanyIni(dir.filePath("firmatxt.ini"),
                        QStringLiteral("[KPR]\nS1=Łódź\nFAS=100\nINFO1=o'Brien\n"
                                       "INFO2=[4]\n[URZEDY_SKARBOWE]\nVAT-7=100\nPIT-4R=50\n"));
        // The hook runs for each importer the engine sets up. Only ledger importers get the
        // folder, the code page and an entry in `initialised`, so that list shows which importers
        // were really initialised. The third argument is left untouched, so the run goes on.
        engine.OnImporterInitialize = [this](TDataImportEngine&, TBaseDataImporter& importer, bool&) {
            if (auto* ledger = dynamic_cast<TWelkorDataImporter*>(&importer)) {
                ledger->SetKPRPath(dir.path());
                // The ini texts are then decoded with this code page. For example, S1 comes back
                // through result 2 as "Łódź" in the references test.
                ledger->PL = Cp852;
                initialised.append(importer.ClassName());
            }
        };
    }
    // Writes the definition and runs it; true when an importer succeeded.
    bool run(const QString& definition, const QString& data = QString()) {
        // Each call overwrites test.imp, so one test can run several definitions in turn. The
        // engine keeps only the path and reads the file when Execute runs.
        WriteTextFile1250(dir.filePath("test.imp"), definition);
        engine.ScriptFile = dir.filePath("test.imp");
        // `data` goes straight to Execute. DataTextTriesImportersInOrder shows how the engine
        // hands it to the importers.
        return engine.Execute(data);
    }
    QString result(const QString& n) const { return engine.Results.value(n); }

    QTemporaryDir dir;
    TDataImportEngine engine;
    QStringList initialised;
    ScriptedInteraction person;
};

// SELECT gives a caption after "=" (Firma), while TKPRTotal shows its own. A bare PARAMETERS line
// and a second PARAMETERS line are both accepted. Answer 1 picks the second entry, counting from
// zero, so Selected becomes 2 (counting from one). Only the TKPRTOTAL section marked SELECTED=2
// applies, and the TKPRCOMPANYDATA section is skipped.
TEST_F(Engine, ListWindowOffersCaptionsAndSelectedOpensItsSection) {
    person.pickAnswers = {1};
    ASSERT_TRUE(run("SELECT TKPRCompanyData=Firma, TKPRTotal\n"
                    "PARAMETERS\n"
                    "PARAMETERS Months=0\n"
                    "CASE TKPRTOTAL, SELECTED=1\n1=1\nENDCASE\n"
                    "CASE TKPRTOTAL, SELECTED=2\n2=2\nENDCASE\n"
                    "CASE TKPRCOMPANYDATA\n3=3\nENDCASE\n"));
    // Exactly one list window is shown, holding both captions in SELECT order.
    ASSERT_EQ(person.picks.size(), 1);
    EXPECT_EQ(person.picks[0], QStringList({"Firma", "Podsumowanie kolumn księgi przychodów i rozchodów"}));
    EXPECT_EQ(engine.Selected, 2);
    // Results render as "n=value" lines, each ended by CRLF.
    EXPECT_EQ(engine.Results.text(), "2=2\r\n");
    // Only the chosen importer goes through the initialisation hook.
    EXPECT_EQ(initialised, QStringList{"TKPRTotal"});
}

// An answer of -1 cancels the list. Execute then returns false, Selected stays 0 and nothing is
// imported.
TEST_F(Engine, CancellingTheListImportsNothing) {
    person.pickAnswers = {-1};
    EXPECT_FALSE(run("SELECT TKPRCompanyData, TKPRTotal\nCASE TKPRTOTAL\n1=1\nENDCASE\n"));
    EXPECT_EQ(engine.Selected, 0);
    EXPECT_TRUE(engine.Results.isEmpty());
}

// "n=expr" writes result n; a name such as X becomes an engine variable, and [X] reads it back.
// The fixture's ini gives [3]=100, [11]=100 and [12]=50. So 9=[11]+[12] gives 100+50 = 150.
TEST_F(Engine, AssignmentsReferencesAndVariables) {
    ASSERT_TRUE(run("SELECT TKPRCompanyData\n"
                    "CASE TKPRCOMPANYDATA\n"
                    "7=[3]\n"
                    "X=[3]\n"
                    "8=[X]\n"
                    "9=[11]+[12]\n"
                    "10=[11]+[13]\n"
                    "11=STR [2]\n"
                    "12=STR [4]\n"
                    "13=STR [5]\n"
                    "14=[99]\n"
                    "15-1=1\n"
                    "ENDCASE\n"));
    EXPECT_EQ(result("7"), "100");
    // The variable is looked up by its name in lower case, although the definition wrote X.
    EXPECT_EQ(engine.Variable("x"), "100");
    EXPECT_EQ(result("8"), "100");
    EXPECT_EQ(result("9"), "150");
    // 100+'' is a string expression: the empty text is appended.
    EXPECT_EQ(result("10"), "100");
    EXPECT_EQ(result("11"), "Łódź"); // converted from CP-852 as stored by the importer
    EXPECT_EQ(result("12"), "o'Brien");
    // A value holding brackets is inserted as it is, not expanded again.
    EXPECT_EQ(result("13"), "[4]");
    // An empty value never reaches the results, so the form keeps what it had.
    EXPECT_FALSE(engine.Results.contains("14"));
    // A field name need not be a plain number: "15-1" is kept as written.
    EXPECT_EQ(result("15-1"), "1");
}

// References expand to their values. Numbers stay bare until the first value that is not a number.
// That value and every later one, numbers included, are quoted, with inner quotes doubled. A STR
// prefix quotes as well, an empty value becomes '', and brackets that do not pair are left as they
// are.
TEST_F(Engine, ExpandReferencesQuotesFromTheFirstValueThatIsNoNumber) {
    // An empty section is enough to load the importer's results for ExpandReferences.
    ASSERT_TRUE(run("SELECT TKPRCompanyData\nCASE TKPRCOMPANYDATA\nENDCASE\n"));
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"[11]+[12]", "100+50"},
        {"[11]+[99]", "100+''"},
        {"[3]+[2]+[11]", "100+'Łódź'+'100'"},
        {"STR [11]", "STR '100'"},
        {"BOOL [11]>1", "BOOL 100>1"},
        {"[4]", "'o''Brien'"},
        {"[11", "[11"},
        {"]x[11]", "]x[11]"},
    };
    // The streamed text names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(engine.ExpandReferences(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded))
            << c.text;
}

// IF, THEN, ELSE and ENDIF are matched in any letter case, and THEN may be left out. Lines
// starting with "//" are skipped. With a single importer no list is shown and Selected is 1, so
// the SELECTED=2 section is skipped and the SELECTED=1 section applies.
TEST_F(Engine, IfElseAndConditions) {
    ASSERT_TRUE(run("SELECT TKPRCompanyData\n"
                    "CASE TKPRCOMPANYDATA\n"
                    "IF [11]>[12] THEN\n1=yes\nELSE\n1=no\nENDIF\n"
                    "if [11]<[12] then\n2=yes\nelse\n2=STR 'no'\nendif\n"
                    "IF [11]\n3=1\nELSE\n3=2\nENDIF\n"
                    "// 4=1\n"
                    "ENDCASE\n"
                    "CASE TKPRCOMPANYDATA, SELECTED=2\n5=1\nENDCASE\n"
                    "CASE TKPRCOMPANYDATA, SELECTED=1\n6=1\nENDCASE\n"));
    // An unknown identifier evaluates to nothing: the field stays out of the results.
    EXPECT_FALSE(engine.Results.contains("1"));
    // 100<50 is false, so the ELSE branch assigns STR 'no'.
    EXPECT_EQ(result("2"), "no");
    // A condition that is no truth value runs the ELSE part.
    EXPECT_EQ(result("3"), "2");
    EXPECT_FALSE(engine.Results.contains("4"));
    EXPECT_FALSE(engine.Results.contains("5"));
    EXPECT_EQ(result("6"), "1");
}

// The PARAMETERS text is split at commas, and the blank after a comma is kept. The first property
// is set, while the second is not found and Months keeps its default.
TEST_F(Engine, ParametersSetPublishedPropertiesByName) {
    ASSERT_TRUE(run("SELECT TKPRTotal\n"
                    "PARAMETERS Year=2022, Months=12\n"
                    "CASE TKPRTOTAL\n1=YEAR\n2=MONTHS\nENDCASE\n"));
    // The importer the run used stays reachable through CurrentImporter after Execute returns.
    auto* total = dynamic_cast<TKPRTotal*>(engine.CurrentImporter());
    ASSERT_NE(total, nullptr);
    // " Months" begins with a blank and names no property.
    EXPECT_EQ(total->Year, 2022);
    EXPECT_EQ(total->Months, 0);
    // Conditions and expressions read the properties of the engine and of the importer.
    EXPECT_EQ(result("1"), "2022");
    EXPECT_EQ(result("2"), "0");
}

// IMPORT switches to another importer, its parameters separated by commas. Each value is expanded
// ([11] becomes 100) and unquoted, with '' becoming '. KPRPath gains a trailing "/".
TEST_F(Engine, ParameterValuesAreExpandedAndUnquoted) {
    ASSERT_TRUE(run("SELECT TKPRCompanyData\n"
                    "CASE TKPRCOMPANYDATA\n"
                    "IMPORT TKPRTotal,Year=[11],KPRPath='a''b',Months=x\n"
                    "ENDCASE\n"
                    "CASE TKPRTOTAL\n1=[0]\nENDCASE\n"));
    auto* total = dynamic_cast<TKPRTotal*>(engine.CurrentImporter());
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->Year, 100);
    EXPECT_EQ(total->KPRPath(), "a'b/");
    EXPECT_EQ(total->Months, 0); // not a number: the default stays
    // After IMPORT the later sections of the new importer apply, with its results.
    EXPECT_EQ(result("1"), "0");
}

// Names that do not resolve to a registered importer drop out of SELECT. CASE must match the whole
// class name, so TKPRTOTALS does not apply. An IMPORT of an unknown importer is passed over, and
// the rest of the section still runs (3=3).
TEST_F(Engine, ClassNamesAndSectionsMatchWhole) {
    person.pickAnswers = {0};
    ASSERT_TRUE(run("SELECT TNoSuchImporter, TKPRTotal, TfrmSelectOldForm\n"
                    "CASE TKPRTOTALS\n1=1\nENDCASE\n"
                    "CASE TKPRTOTAL\n2=2\nIMPORT TNoSuchImporter\n3=3\nENDCASE\n"));
    // Only one registered importer is left, so no list is shown.
    EXPECT_TRUE(person.picks.isEmpty());
    EXPECT_EQ(engine.Results.text(), "2=2\r\n3=3\r\n");
}

// With a data text, the importers are tried in SELECT order. TIntFormImporter, set to TFRMPIT_O,
// fails on "TFRMPIT_D", so TKPRTotal is used. The identifier SELECTED then reads 2.
TEST_F(Engine, DataTextTriesImportersInOrder) {
    ASSERT_TRUE(run("SELECT TIntFormImporter, TKPRTotal\n"
                    "PARAMETERS FormID=TFRMPIT_O\n"
                    "CASE TKPRTOTAL\n1=SELECTED\nENDCASE\n",
                    "TFRMPIT_D"));
    EXPECT_EQ(engine.Selected, 2);
    EXPECT_EQ(result("1"), "2");
}

// Each of these makes Execute return false: a script file that does not exist, a definition
// without SELECT, a SELECT naming only unknown importers, and a hook that clears goOn.
TEST_F(Engine, FailuresImportNothing) {
    engine.ScriptFile = dir.filePath("missing.imp");
    EXPECT_FALSE(engine.Execute(QString()));
    EXPECT_FALSE(run("CASE TKPRTOTAL\n1=1\nENDCASE\n")); // no SELECT line
    EXPECT_FALSE(run("SELECT TNoSuchImporter\n"));
    // The initialisation handler may stop a run.
    engine.OnImporterInitialize = [](TDataImportEngine&, TBaseDataImporter&, bool& goOn) { goOn = false; };
    EXPECT_FALSE(run("SELECT TKPRTotal\nCASE TKPRTOTAL\n1=1\nENDCASE\n"));
    EXPECT_TRUE(engine.Results.isEmpty());
}

// The directive and the file name match in any letter case. Leading blanks, a tab and trailing
// blanks are allowed. The included lines take the place of the directive, even inside a CASE. CRLF
// endings and a missing last newline are fine.
TEST_F(Engine, IncludedFilesAreReadInPlace) {
    // The name is found without regard to letter case; includes nest, also inside a section.
    WriteTextFile1250(dir.filePath("shared_Company.IMP"), "SELECT TKPRCompanyData\n"
                                                          "CASE TKPRCOMPANYDATA\n"
                                                          "  #INCLUDE\tinner.imp  \n"
                                                          "ENDCASE\n");
    WriteTextFile1250(dir.filePath("inner.imp"), "7=[3]\r\n8=STR [2]");
    ASSERT_TRUE(run("// the company's boxes\n#include shared_company.imp\n"
                    "CASE TKPRCOMPANYDATA\n9=[11]+[12]\nENDCASE\n"
                    "#includes are no include lines\n"));
    // 7 and 8 come from inner.imp inside the included section, and 9 is 100+50 from the second
    // section.
    EXPECT_EQ(engine.Results.text(), "7=100\r\n8=Łódź\r\n9=150\r\n");
    EXPECT_EQ(ReadImportDefinition(dir.filePath("test.imp")),
              QStringList({"// the company's boxes", "SELECT TKPRCompanyData", "CASE TKPRCOMPANYDATA",
                           "7=[3]", "8=STR [2]", "ENDCASE", "CASE TKPRCOMPANYDATA", "9=[11]+[12]", "ENDCASE",
                           "#includes are no include lines"}));
}

TEST_F(Engine, DamagedIncludesFailWithAMessageThatSaysWhere) {
    // Nine files in a chain: test.imp includes d1.imp, ..., d8.imp includes d9.imp.
    for (int i = 1; i <= 9; ++i)
        WriteTextFile1250(dir.filePath(QStringLiteral("d%1.imp").arg(i)),
                          i < 9 ? QStringLiteral("#include d%1.imp\n").arg(i + 1)
                                : QStringLiteral("// end\n"));
    WriteTextFile1250(dir.filePath("a.imp"), "#include b.imp\n");
    WriteTextFile1250(dir.filePath("b.imp"), "// b\n#include A.imp\n");
    const QString select = QStringLiteral("SELECT TKPRCompanyData\nCASE TKPRCOMPANYDATA\n1=1\nENDCASE\n");
    const struct {
        const char* include;
        const char* message;
    } cases[] = {
        {"#include", "Definicja importu test.imp, wiersz 5: po #include brak nazwy pliku."},
        {"#include ../test.imp", "Definicja importu test.imp, wiersz 5: plik „../test.imp” musi leżeć w tym "
                                 "samym folderze (sama nazwa, bez ścieżki i „..”)."},
        {"#include sub\\x.imp", "Definicja importu test.imp, wiersz 5: plik „sub\\x.imp” musi leżeć w tym "
                                "samym folderze (sama nazwa, bez ścieżki i „..”)."},
        {"#include ..", "Definicja importu test.imp, wiersz 5: plik „..” musi leżeć w tym samym folderze "
                        "(sama nazwa, bez ścieżki i „..”)."},
        {"#include missing.imp",
         "Definicja importu test.imp, wiersz 5: brak dołączanego pliku „missing.imp”."},
        {"#include test.imp",
         "Definicja importu test.imp, wiersz 5: pliki dołączają się wzajemnie (test.imp → test.imp)."},
        {"#include a.imp", "Definicja importu b.imp, wiersz 2: pliki dołączają się wzajemnie "
                           "(test.imp → a.imp → b.imp → a.imp)."},
        {"#include d1.imp", "Definicja importu d8.imp, wiersz 1: dołączenia zagnieżdżone głębiej niż 8 "
                            "poziomów."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.include);
        // The include line is appended without a newline, as the last line.
        EXPECT_FALSE(run(select + QString::fromUtf8(c.include)));
        EXPECT_EQ(engine.DefinitionError(), QString::fromUtf8(c.message));
        EXPECT_TRUE(engine.Results.isEmpty());
    }
    // Eight levels are allowed.
    EXPECT_TRUE(run(select + "#include d2.imp"));
    EXPECT_TRUE(engine.DefinitionError().isEmpty());

    // Where a person runs the import, the message is shown; a form without a definition still
    // offers nothing silently.
    TGlobalKonfig konfig;
    WriteTextFile1250(dir.filePath("test.imp"), select + "#include missing.imp");
    EXPECT_FALSE(ImportFromScript(dir.filePath("test.imp"), QString(), nullptr, konfig));
    EXPECT_FALSE(ImportFromScript(dir.filePath("none.imp"), QString(), nullptr, konfig));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].kind, BoxError);
    EXPECT_EQ(person.boxes[0].text,
              "Definicja importu test.imp, wiersz 5: brak dołączanego pliku „missing.imp”.");
}

// Each setter writes under its number plus FieldShift, so 2 becomes 202. Floats keep two places
// (1234.565 is written 1234.57), a NaN is written 0.00 and true is written 1. An empty text
// removes the field, and the lines come out in key order.
TEST(ImporterStore, TextsFloatsAndShift) {
    TKPRTotal importer;
    importer.PL = Cp852;
    importer.FieldShift = 200;
    importer.SetFieldText(1, ConvertCodePage(Cp852, QStringLiteral("Żółw")));
    importer.SetFieldFloat(2, 1234.565);
    importer.SetFieldFloat(3, -0.5);
    importer.SetFieldInt(4, 7);
    importer.SetFieldBool(5, true);
    importer.SetFieldText(1, QString()); // removes the line
    importer.SetFieldFloat(6, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(importer.Results.text(), "202=1234.57\r\n203=-0.50\r\n204=7\r\n205=1\r\n206=0.00\r\n");
}

} // namespace
