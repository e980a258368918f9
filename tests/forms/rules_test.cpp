// The rule engine over a small form: line shapes, references and their value modes,
// variables, DYNSUM, ITERATION, ERROR lines, and the reuse of results across passes.
#include <gtest/gtest.h>

#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"
#include "forms/rules/RuleLinter.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Form used by the fixture: plain, masked, radio and amount fields, calc targets, and one series
// whose row fields are numbered by row (row 1 holds 111, 115, 116, 120; row 2 holds 211, and so
// on).
const char* kLayout = R"LAY(
form frmRules "TEST"
field 5 masked mask="\2\0##;1;_" "Rok"
field 6 radio group=6 "A"
field 506 radio group=6 "B"
field 12 text "Nazwisko"
field 14 masked mask="99.99.9999;1;_" "Data"
field 19 text "Ulica"
field 31 text "Ulica małżonka"
field 44 amount "Kwota"
field 45 amount "Kwota 2"
field 100 amount calc "Suma"
field 101 amount calc "Wynik"
field 102 whole calc "Całość"
field 120 amount calc "Dochód"
field 1000 count key=SERIA calc "Liczba"
series 1 count=1000 "Wiersz @"
field 11 amount "Przychód"
field 15 amount "Przychód"
field 16 amount "Koszty"
field 20 amount calc "Dochód"
endseries
)LAY";

// Gives each test a document over the shared layout and a rule engine bound to that document;
// run() rebuilds both before every case.
class Rules : public ::testing::Test {
protected:
    // The engine holds a reference to this document, so SetUp creates the document first and the
    // engine second.
    std::unique_ptr<FormDocument> doc;
    std::unique_ptr<RuleEngine> engine;
    void SetUp() override {
        // A function-local static, so the layout is parsed on the first SetUp only and every later
        // document in the fixture shares it.
        static auto layout = std::make_shared<FormLayout>(FormLayout::parse(QString::fromUtf8(kLayout)));
        doc = std::make_unique<FormDocument>(layout);
        engine = std::make_unique<RuleEngine>(*doc);
    }
    // Loads the document text, installs the rules, runs a full recalculation and returns the text
    // of one field. The case tables use it as their single step.
    QString run(const QStringList& rules, const QString& docText, int field) {
        // Calling SetUp again replaces both document and engine, which discards the values and
        // variables left by the previous case.
        SetUp();
        doc->ApplyDocumentText(docText);
        engine->SetRules(rules);
        engine->Recalculate();
        return doc->GetFieldText(field);
    }
};

// Each case parses its rules and document text into a fresh document, so it sees none of the other
// cases' fields or variables. Adding 10.5 and 2.25 gives 12.75 in the amount field 100, while the
// whole field 102 stores 13. The IF line takes its THEN branch only when radio 6 is set; with 506
// set it writes 0 over the stored 3. Assigning X=[44]*2 with 44=4 before 101=[X] gives 8, but in
// the reverse order 101 reads the variable as 0.
TEST_F(Rules, LineShapesAndReferences) {
    struct Case {
        QStringList rules;
        const char* doc;
        int field;
        const char* expected;
    } cases[] = {
        {{"100=[44]+[45]"}, "44=10.5\n45=2.25", 100, "12.75"},
        {{"102=[44]+[45]"}, "44=10.5\n45=2.25", 102, "13"}, // the field rounds to its decimals
        {{"IF [6]=1 THEN 120=[44] ELSE 120=0"}, "6=1\n44=7", 120, "7"},
        {{"IF [6]=1 THEN 120=[44] ELSE 120=0"}, "506=1\n44=7\n120=3", 120, "0"},
        // a lower-case else is part of the then-action, which then fails and clears the target
        {{"IF [6]=1 THEN 120=[44] else 120=0"}, "6=1\n44=7\n120=3", 120, "0"},
        {{"IF [6]=1 THEN 120=[44] else 120=0"}, "506=1\n44=7\n120=3", 120, "3"},
        {{"if [6]=1 then 120=5"}, "6=1", 120, "5"},
        {{"X=[44]*2", "101=[X]"}, "44=4", 101, "8"},
        {{"101=[X]", "X=[44]*2"}, "44=4", 101, "0"}, // a variable assigned below is not seen yet
        {{"101=[999]+1"}, "", 101, "1"},             // a field the form lacks reads as 0
        {{"101=1+"}, "101=5", 101, "0"},             // a failing expression clears its target
        {{"garbage line", "101=2"}, "", 101, "2"},
        {{"12=STR [5]+[12]"}, "5=2010\n12=KOWALSKA", 12, "2010KOWALSKA"},
        {{"12=[5]+[12]"}, "5=2010\n12=KOWALSKA", 12, "2010KOWALSKA"}, // mode switches on the text
        {{"101=IF([44]>100,1,2)"}, "44=20", 101, "2"},
        {{"101=IF([44]>100,5,2)+LENGTH('')"}, "44=20", 101, "5"}, // string mode: '20'>'100' compares texts
        {{"12=STR[14]"}, "", 12, ""}, // an untouched date is empty, not its literals
        // an inserted value is not scanned again, brackets and all
        {{"31=[19]"}, "19=ul. [44] 5", 31, "ul. [44] 5"},
        // an apostrophe inside a value survives (doubled on insertion)
        {{"31=STR[19]"}, "19=O'NEILL", 31, "O'NEILL"},
        {{"31=[19]+' '+[12]"}, "19=Rue d'Arc\n12=X", 31, "Rue d'Arc X"},
    };
    // The joined rules go into the failure message, so a failing row can be identified among the
    // many cases.
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.rules, QString::fromUtf8(c.doc), c.field), QString::fromUtf8(c.expected))
            << c.rules.join(" | ").toStdString();
    }
}

// Three series rows are created. ITERATION computes field 20 of each row (row fields are 100
// apart) as [@15]-[@16]: 100-30=70, 50-60=-10, 10-0=10. DYNSUM over [111] with the series count
// expands to SUM([111],[211],[311]) = 1+2+4 = 7. DYNSUM over [120] with a fixed 3 rows sums the
// iterated results, 70-10+10 = 70. The malformed DYNSUM line leaves 102 at 0.
TEST_F(Rules, DynSumAndIteration) {
    doc->ExpandSeries(QStringLiteral("3;"));
    doc->ApplyDocumentText(
        QStringLiteral("115=100\r\n116=30\r\n215=50\r\n216=60\r\n315=10\r\n111=1\r\n211=2\r\n311=4\r\n"));
    engine->SetRules({"ITERATION=20;100;seriesCountEdt_1;[@15]-[@16]",
                      "100=DYNSUM([111],100,seriesCountEdt_1)", "101=DYNSUM([120],100,3)",
                      "102=DYNSUM(nonsense)"});
    engine->Recalculate();
    EXPECT_EQ(doc->GetFieldText(120), QStringLiteral("70"));
    EXPECT_EQ(doc->GetFieldText(220), QStringLiteral("-10"));
    EXPECT_EQ(doc->GetFieldText(320), QStringLiteral("10"));
    EXPECT_EQ(doc->GetFieldText(100), QStringLiteral("7"));
    EXPECT_EQ(doc->GetFieldText(101), QStringLiteral("70"));
    EXPECT_EQ(doc->GetFieldText(102), QStringLiteral("0"));
    // ExpandDynSum is called directly, and the result shows the textual SUM the rule turns into. A
    // first argument without brackets returns the error text, not an expansion.
    EXPECT_EQ(engine->ExpandDynSum(QStringLiteral("DYNSUM([111],100,seriesCountEdt_1)")),
              QStringLiteral("SUM([111],[211],[311])"));
    EXPECT_EQ(engine->ExpandDynSum(QStringLiteral("DYNSUM(111,100,3)")), QStringLiteral("Wrong input data!"));

    // The fresh document has no series rows, so DYNSUM expands to an empty sum. It overwrites the
    // stored 5 with 0 rather than leaving it in place.
    SetUp(); // no rows: the sum is empty and its target 0
    doc->ApplyDocumentText(QStringLiteral("100=5"));
    engine->SetRules({"100=DYNSUM([111],100,seriesCountEdt_1)"});
    engine->Recalculate();
    EXPECT_EQ(doc->GetFieldText(100), QStringLiteral("0"));
}

// A range of fields beyond the form's numbers fails its own line at once (no hours of work, no
// gigabytes, no overflowed counters); the linter names the line; the other lines still run.
TEST_F(Rules, RangesBeyondTheFormAreErrorsOfTheirLine) {
    // The lines name row counts or field numbers far beyond the layout, and one has a negative
    // stride. Each must be rejected before any work is done.
    const QStringList bad = {
        "44 = DYNSUM([1],1,2000000000)",
        "ITERATION = 1;1;2000000000;[1]",
        "ITERATION = 2147483647;2147483647;3;[@1]",
        "45 = DYNSUM([2147483647],2147483647,3)",
        "100 = DYNSUM([111],-100,3)",
    };
    // A separate layout for the linter; the engine side keeps using the fixture's shared static
    // one.
    auto layout = std::make_shared<FormLayout>(FormLayout::parse(QString::fromUtf8(kLayout)));
    for (const QString& line : bad) {
        SetUp();
        doc->ApplyDocumentText(QStringLiteral("44=7\r\n"));
        QStringList failures;
        // Records every failure as index:error. The index is zero-based, so the bad line, which
        // comes first, must report 0.
        engine->onFailure = [&](int index, const QString&, const QString& error) {
            failures << QString::number(index) + u':' + error;
        };
        // The second line doubles 44=7 to 14. Checking 101 afterwards proves that the first line
        // failing did not stop the pass.
        engine->SetRules({line, QStringLiteral("101=[44]*2")});
        // RunPass runs the rules once; every other test here uses Recalculate.
        engine->RunPass();
        EXPECT_EQ(failures.size(), 1) << qPrintable(line) << qPrintable(failures.join(u'|'));
        EXPECT_TRUE(failures.value(0).startsWith(u"0:")) << qPrintable(failures.value(0));
        EXPECT_EQ(doc->GetFieldText(101), QStringLiteral("14")) << qPrintable(line);

        bool named = false;
        // The linter numbers lines from 1, unlike the engine's failure index, and its message for
        // an out-of-range line contains the word checked here.
        for (const LintFinding& f : LintRules({line}, layout))
            named = named || (f.line == 1 && f.message.contains(u"wykracza"));
        EXPECT_TRUE(named) << qPrintable(line);
    }
}

// A rule file that cannot be read is never dropped without a word.
TEST_F(Rules, UnreadableRuleFileIsReported) {
    // A directory created at the rule file's path makes the name exist but leaves nothing
    // readable. LoadRules must return false and show exactly one message box.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.EXP"));
    ASSERT_TRUE(QDir().mkdir(path)); // there, but no file to read
    // Collects the message boxes the engine shows while this object is alive, instead of
    // displaying them.
    ScriptedInteraction person;
    EXPECT_FALSE(engine->LoadRules(path));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(person.boxes[0].text.contains(u"Nie można odczytać pliku reguł"))
        << qPrintable(person.boxes[0].text);
}

// The figures the rules name come from the table beside the rule file; a damaged table leaves
// the form uncomputed, with a message naming the line, rather than computing with gaps.
TEST_F(Rules, FiguresComeFromTheTableBesideTheRuleFile) {
    // The figure table kwoty.dat sits in the same folder as X.EXP. Its trailing "# test" is
    // accepted as a comment, and names such as STAWKA and PROG stand for their values inside the
    // rules.
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("X.EXP", "100=[44]*STAWKA\r\nIF [44]>PROG THEN 101=PROG ELSE 101=[44]\r\n");
    write("kwoty.dat", "STAWKA = 0.5  # test\r\nPROG = 1000\r\n");
    doc->SetFieldText(44, QStringLiteral("3000"));
    ASSERT_TRUE(engine->LoadRules(dir.filePath(QStringLiteral("X.EXP"))));
    // With 44=3000: 3000*0.5 gives 1500 for field 100, and since 3000>1000 the IF assigns PROG, so
    // 101 is 1000.
    EXPECT_EQ(doc->GetFieldText(100), QStringLiteral("1500"));
    EXPECT_EQ(doc->GetFieldText(101), QStringLiteral("1000"));

    write("kwoty.dat", "STAWKA = 0.5\r\nPROG = 1 000\r\n");
    doc->SetFieldText(100, QString());
    ScriptedInteraction person;
    EXPECT_FALSE(engine->LoadRules(dir.filePath(QStringLiteral("X.EXP"))));
    EXPECT_TRUE(engine->Rules().isEmpty());
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(person.boxes[0].text.contains(u"wiersz 2: wartość kwoty PROG nie jest liczbą"))
        << qPrintable(person.boxes[0].text);
    EXPECT_TRUE(person.boxes[0].text.contains(u"nie będzie przeliczany"));
}

// The linter names words that are no figure, and identifier checks fed a number.
TEST_F(Rules, LinterKnowsFiguresAndIdentifierChecks) {
    // The linter is given both the layout and a figure table holding only PROG, so any other bare
    // word counts as unknown.
    auto layout = std::make_shared<FormLayout>(FormLayout::parse(QString::fromUtf8(kLayout)));
    auto figures = std::make_shared<const FigureTable>(FigureTable::Parse(QStringLiteral("PROG=1000")));
    auto findings = [&](const QString& line) {
        QStringList messages;
        for (const LintFinding& f : LintRules({line}, layout, figures))
            messages << f.message;
        return messages.join(u'|');
    };
    EXPECT_EQ(findings(QStringLiteral("IF [44]>PROG THEN 100=PROG*2 ELSE 100=0")), QString());
    EXPECT_TRUE(
        findings(QStringLiteral("100=PROGG*2")).contains(u"nieznana nazwa PROGG: nie ma jej w tabeli kwot"));
    EXPECT_TRUE(findings(QStringLiteral("IF [44]>PROGG THEN 100=1")).contains(u"nieznana nazwa PROGG"));
    // Words inside texts, references, numbers and series counts are no names.
    EXPECT_EQ(findings(QStringLiteral("X=IF(1E3>[44],'PROGG ''A'' B','')")), QString());
    EXPECT_EQ(findings(QStringLiteral("ITERATION=20;100;seriesCountEdt_1;[@15]-[@16]")), QString());
    // IDBLAD and PESELOK are reported when they are used in a numeric expression. After STR, or
    // inside IF tested by NIPOK, they are accepted.
    EXPECT_TRUE(findings(QStringLiteral("X=IDBLAD([12])")).contains(u"IDBLAD w wyrażeniu liczbowym"));
    EXPECT_TRUE(
        findings(QStringLiteral("IF PESELOK([12]) THEN X=1")).contains(u"PESELOK w wyrażeniu liczbowym"));
    EXPECT_EQ(findings(QStringLiteral("X=STR IDBLAD([12])")), QString());
    EXPECT_EQ(findings(QStringLiteral("ERROR1=IF(NIPOK([12]),'','Zły NIP')")), QString());
}

// The identifier checks of the rule files were written digit by digit before the language had
// functions for them; the functions must classify every identifier and birth date as those
// lines did.
TEST(RuleIdentifierChecks, AgreeWithTheDigitByDigitLines) {
    // Three masked fields for the combined identifier, the 10-digit identifier and the date. The
    // test builds its own documents from this layout, outside any fixture.
    const char* layoutText = R"LAY(
form frmIds "TEST"
field 1 masked mask="99999999999;1;_" max=11 "NIP / PESEL"
field 2 masked mask="9999999999;1;_" max=10 "NIP"
field 14 masked mask="99.99.9999;1;_" max=10 "Data urodzenia"
)LAY";
    auto layout = std::make_shared<FormLayout>(FormLayout::parse(QString::fromUtf8(layoutText)));
    // Each PCk variable is the digit at position k of field 1, or -1 when that position holds no
    // digit. The 11 padding spaces make positions past the end read as -1 too.
    QStringList before;
    for (int k = 1; k <= 11; ++k)
        before << QStringLiteral("PC%1=POS(COPY([1]+'           ',%1,1),'0123456789')-1").arg(k);
    // Only positions 1, 2, 4, 5, 7, 8, 9 and 10 of the date are read, skipping the two separators.
    for (int k : {1, 2, 4, 5, 7, 8, 9, 10})
        before << QStringLiteral("PD%1=POS(COPY([14]+'          ',%1,1),'0123456789')-1").arg(k);
    for (int k = 1; k <= 10; ++k)
        before << QStringLiteral("NC%1=POS(COPY([2]+'          ',%1,1),'0123456789')-1").arg(k);
    // PRODZ classifies field 1: 0 with no digit at all, 9 when one of the first ten positions is
    // not a digit, 2 when only position 11 is missing, 1 for eleven digits. PIDBLAD then maps
    // these classes and the two weighted checksums to codes 0 to 4.
    before << "PIDMIN=MIN([PC1],[PC2],[PC3],[PC4],[PC5],[PC6],[PC7],[PC8],[PC9],[PC10])"
           << "PIDMAX=MAX([PC1],[PC2],[PC3],[PC4],[PC5],[PC6],[PC7],[PC8],[PC9],[PC10],[PC11])"
           << "PRODZ=IF([PIDMAX]<0,0,IF([PIDMIN]<0,9,IF([PC11]<0,2,1)))"
           << "PPESK=(10-(1*[PC1]+3*[PC2]+7*[PC3]+9*[PC4]+1*[PC5]+3*[PC6]+7*[PC7]+9*[PC8]+1*[PC9]+3*[PC10]) "
              "MOD 10) MOD 10"
           << "PNIPK=(6*[PC1]+5*[PC2]+7*[PC3]+2*[PC4]+3*[PC5]+4*[PC6]+5*[PC7]+6*[PC8]+7*[PC9]) MOD 11"
           << "PIDBLAD=IF([PRODZ]=0,1,IF([PRODZ]=9,2,IF([PRODZ]=1,IF([PPESK]=[PC11],0,3),IF([PNIPK]=[PC10],0,"
              "4))))"
           << "PPESMM=[PC3]*10+[PC4]"
           << "PPESROK=[PC1]*10+[PC2]+IF([PPESMM]>80,1800,IF([PPESMM]>60,2200,IF([PPESMM]>40,2100,"
              "IF([PPESMM]>20,2000,1900))))"
           << "PDMIN=MIN([PD1],[PD2],[PD4],[PD5],[PD7],[PD8],[PD9],[PD10])"
           << "PDZGODNA=IF(([PD1]*10+[PD2]=[PC5]*10+[PC6]) AND ([PD4]*10+[PD5]=[PPESMM] MOD 20) AND "
              "([PD7]*1000+[PD8]*100+[PD9]*10+[PD10]=[PPESROK]),1,0)"
           << "B_PDUR=IF([PDMIN]<0,1,IF(([PIDBLAD]=0) AND ([PRODZ]=1) AND ([PDZGODNA]=0),2,0))"
           << "NMIN=MIN([NC1],[NC2],[NC3],[NC4],[NC5],[NC6],[NC7],[NC8],[NC9],[NC10])"
           << "NMAX=MAX([NC1],[NC2],[NC3],[NC4],[NC5],[NC6],[NC7],[NC8],[NC9],[NC10])"
           << "NNIPK=(6*[NC1]+5*[NC2]+7*[NC3]+2*[NC4]+3*[NC5]+4*[NC6]+5*[NC7]+6*[NC8]+7*[NC9]) MOD 11"
           << "NBLAD=IF([NMAX]<0,1,IF([NMIN]<0,2,IF([NNIPK]=[NC10],0,4)))";
    // Each of these lines must produce the same three variables as the digit-by-digit lines above,
    // using the built-in check functions.
    const QStringList after = {
        "PIDBLAD=STR IDBLAD([1])",
        "B_PDUR=STR IF(POS(' ',[14]+' ')<11,1,IF(PESELOK([1]) AND ([14]<>PESELDATA([1])),2,0))",
        "NBLAD=STR NIPBLAD([2])",
    };
    const char* ids[] = {"",           "44051401359", "44051401358", "02270803624",
                         "1234563218", "1234563219",  "1000000160",  "123",
                         "1234 67890", "4405140135 ", "00000000000", "0000000000"};
    const char* dates[] = {"",           "14.05.1944", "15.05.1944", "08.07.2002",
                           "08.07.1902", "14.05.19  ", "01.01.2000"};
    // Every identifier is combined with every date. The identifier fills field 1 and its first 10
    // characters fill field 2.
    for (const char* id : ids) {
        for (const char* date : dates) {
            SCOPED_TRACE(std::string(id) + " / " + date);
            // Index 0 collects the results of the old lines and index 1 those of the new ones.
            // Each run gets its own document and engine, so neither rule set can see variables
            // left by the other.
            QStringList results[2];
            for (int v = 0; v < 2; ++v) {
                FormDocument doc(layout);
                const QString text = QString::fromLatin1(id);
                doc.SetFieldText(1, text);
                doc.SetFieldText(2, text.left(10));
                doc.SetFieldText(14, QString::fromLatin1(date));
                RuleEngine engine(doc);
                engine.SetRules(v == 0 ? before : after);
                engine.RunPass();
                for (const char* name : {"PIDBLAD", "B_PDUR", "NBLAD"})
                    results[v] << engine.GetVariable(QString::fromLatin1(name));
            }
            EXPECT_EQ(results[1], results[0]);
        }
    }
}

// The ERROR1 hint keeps its letter case while the variable holding it is upper-cased. The indented
// ERROR2 line contributes no hint, and the Errors line without an index still does.
TEST_F(Rules, ErrorHintsKeepTheirLetters) {
    engine->SetRules({"ERROR1=IF([44]<0,'Kwota nie może być ujemna','')",
                      "  ERROR2='wcięta linia się nie liczy'", "Errors='Bez znaku równości też'",
                      "101=[ERROR1]"});
    doc->SetFieldText(44, QStringLiteral("-5"));
    engine->Recalculate();
    EXPECT_EQ(engine->ErrorHints(), QStringList{QStringLiteral("Kwota nie może być ujemna")}
                                        << QStringLiteral("Bez znaku równości też"));
    // The lookup uses a lower-case name and still finds ERROR1, because the evaluator is not case
    // sensitive.
    EXPECT_EQ(engine->GetVariable(QStringLiteral("error1")), QStringLiteral("KWOTA NIE MOŻE BYĆ UJEMNA"));
    // With 44=5 the IF yields an empty text, and that hint drops out of the list.
    doc->SetFieldText(44, QStringLiteral("5"));
    engine->Recalculate();
    EXPECT_EQ(engine->ErrorHints(), QStringList{QStringLiteral("Bez znaku równości też")});
    EXPECT_FALSE(engine->Evaluator().caseSensitive);
}

// With disabled set, Recalculate writes nothing; field 100 keeps its initial 0 even though 44=3.
TEST_F(Rules, SwitchedOffRulesChangeNothing) {
    engine->SetRules({"100=[44]*2"});
    engine->disabled = true;
    doc->SetFieldText(44, QStringLiteral("3"));
    engine->Recalculate();
    EXPECT_EQ(doc->GetFieldText(100), QStringLiteral("0"));
}

// The box is shown again on the second pass, not only once, and its text arrives upper-cased.
TEST_F(Rules, MessageBoxesShowOnEveryPass) {
    ScriptedInteraction person;
    engine->SetRules({"MESSAGEBOX('Uwaga')"});
    engine->Recalculate();
    engine->Recalculate();
    ASSERT_EQ(person.boxes.size(), 2);
    EXPECT_EQ(person.boxes[0].text, QStringLiteral("UWAGA"));
}

// Reusing results must give exactly what evaluating every line afresh gives, pass after pass,
// while values change under the rules.
TEST_F(Rules, ReusedResultsEqualFreshEvaluation) {
    // Covers both IF branches, a variable, rounding, string mode, an inserted bracket, an error
    // hint, a second assignment to 101 and a series ITERATION, so each kind of line is checked
    // against the cache.
    const QStringList rules = {"IF [6]=1 THEN 100=[44]+[45] ELSE 100=[44]-[45]",
                               "X=[100]*3",
                               "101=[X]/7",
                               "102=BCROUND([101],1)",
                               "12=STR[5]+[12]",
                               "120=IF([44]>[45],[44],[45])",
                               "31=[19]",
                               "ERROR1=IF([100]<0,'ujemna '+[12],'')",
                               "101=[44]+[12]",
                               "ITERATION=20;100;seriesCountEdt_1;[@15]-[@16]"};
    // Both documents share the fixture's layout but are separate from the fixture's own document,
    // so the two engines cannot affect each other.
    auto a = std::make_unique<FormDocument>(doc->layoutPtr());
    auto b = std::make_unique<FormDocument>(doc->layoutPtr());
    RuleEngine cached(*a), fresh(*b);
    // The fresh engine has its cache switched off and evaluates every line on every pass; it
    // serves as the reference.
    fresh.useCache = false;
    cached.SetRules(rules);
    fresh.SetRules(rules);
    // Each step changes one value, among them a negative amount, the other radio, brackets inside
    // text, a non-number, an apostrophe, exponent form and a comma decimal.
    const char* steps[] = {"6=1\n44=10\n45=2.5\n5=2022\n12=A",
                           "44=-3",
                           "506=1",
                           "19=x [44] y",
                           "45=abc",
                           "12=O'Brien",
                           "44=1e3",
                           "44=1,5",
                           "6=1"};
    a->ExpandSeries(QStringLiteral("2;"));
    b->ExpandSeries(QStringLiteral("2;"));
    for (const char* s : steps) {
        a->ApplyDocumentText(QString::fromUtf8(s));
        b->ApplyDocumentText(QString::fromUtf8(s));
        // A second pass with unchanged input is where cached results are reused, so both passes
        // must match field text, hints and variables.
        for (int pass = 0; pass < 2; ++pass) {
            cached.Recalculate();
            fresh.Recalculate();
            EXPECT_EQ(a->BuildDocumentText(), b->BuildDocumentText()) << s;
            EXPECT_EQ(cached.ErrorHints(), fresh.ErrorHints()) << s;
            EXPECT_EQ(cached.Variables(), fresh.Variables()) << s;
        }
    }
}

} // namespace
