// The printing commands of the command-line tool: every form with a layout prints, a stored
// script runs to PDF, expressions evaluate, errors give one line and status 2.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "util/Encoding.h"

namespace {

// Status stays -1 until a process result is filled in. Both streams are decoded as UTF-8 because
// every run passes --utf8.
struct CliResult {
    int status = -1;
    QString out, err;
};

// Runs the built command-line tool under SOURCE_ROOT with --utf8 ahead of the given arguments, and
// waits for it for up to 60 seconds.
CliResult cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(SOURCE_ROOT "/build/bin/sumaris-cli"), QStringList{"--utf8"} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The form type is derived from each layout file's name. For example, a file frmx.lay gives the
// type TFRMX. For each type the test makes a blank document with "form new", prints it to PDF and
// expects no error output and more than 1000 bytes of PDF. It also expects "print list" to give a
// non-empty answer.
TEST(PrintCli, EveryFormWithALayoutPrints) {
    QTemporaryDir dir;
    const QStringList layouts = QDir(SOURCE_ROOT "/data/_BIN2022/LAYOUT").entryList({"*.lay"});
    ASSERT_FALSE(layouts.isEmpty());
    for (const QString& file : layouts) {
        const QString type = "T" + QFileInfo(file).baseName().toUpper();
        const CliResult blank = cli({"form", "new", type});
        ASSERT_EQ(blank.status, 0) << type.toStdString() << blank.err.toStdString();
        const QString doc = dir.filePath(type + ".txt");
        WriteTextFile1250(doc, blank.out);
        const QString pdf = dir.filePath(type + ".pdf");
        const CliResult r = cli({"print", type, doc, "-o", pdf});
        EXPECT_EQ(r.status, 0) << type.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_GT(QFileInfo(pdf).size(), 1000) << type.toStdString();
        const CliResult list = cli({"print", "list", type});
        EXPECT_EQ(list.status, 0);
        EXPECT_FALSE(list.out.isEmpty()) << type.toStdString();
    }
}

// With --upper, the surname is printed as KOWALSKI. 12345.5 prints with two decimals, and the
// thousands group is a separate word, "345.50". The zero in field 67 prints as "-,--" and field 6
// marks its box with X. The second run, without --upper and with --zero-as, keeps "Kowalski" as
// typed and prints the zero as "0,00".
TEST(PrintCli, Pit37ValuesLandInTheirBoxes) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("pit37.txt");
    WriteTextFile1250(doc, "12=Kowalski\r\n13=Jan\r\n6=1\r\n65=12345.5\r\n67=0\r\n");
    const QString pdf = dir.filePath("p.pdf");
    ASSERT_EQ(cli({"print", "TFRMPIT_37", doc, "--template", "LAYOUT", "--upper", "-o", pdf}).status, 0);
    const QList<PdfWord> words = ReadPdfWords(pdf);
    EXPECT_TRUE(FindWord(words, "KOWALSKI"));
    EXPECT_TRUE(FindWord(words, "345.50")); // grouped thousands, two decimals
    EXPECT_TRUE(FindWord(words, "-,--"));   // a zero amount as ZeroAs
    EXPECT_TRUE(FindWord(words, "X"));      // the chosen box
    const QString plain = dir.filePath("plain.pdf");
    ASSERT_EQ(
        cli({"print", "TFRMPIT_37", doc, "--template", "LAYOUT", "--zero-as", "0,00", "-o", plain}).status,
        0);
    EXPECT_TRUE(FindWord(ReadPdfWords(plain), "Kowalski"));
    EXPECT_TRUE(FindWord(ReadPdfWords(plain), "0,00"));
}

// Parameter 1 comes from --param and parameter 2 from the file. The file's line "x=skip" has no
// numeric key, yet the run still succeeds. Parameter 1 (21) is found at x 20 mm through the P1
// line, and EVAL [1]*2 prints 42.
TEST(PrintCli, ScriptRunAndEval) {
    QTemporaryDir dir;
    const QString script = dir.filePath("s.scr");
    WriteTextFile1250(script, "PAGE 0,0\r\nP1=20,30\r\nT=20,40|EVAL [1]*2\r\n");
    const QString params = dir.filePath("p.txt");
    WriteTextFile1250(params, "2=b\r\nx=skip\r\n");
    const QString pdf = dir.filePath("s.pdf");
    const CliResult r = cli({"script", "run", script, "--param", "1=21", "--params", params, "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<PdfWord> words = ReadPdfWords(pdf);
    const PdfWord* w = FindWord(words, "21");
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->x, 20, 0.2);
    EXPECT_TRUE(FindWord(words, "42"));

    // The eval command prints the value with a newline: 2+3 gives 5. With no parameter 1 given,
    // the value prints as the --zero-as text. A condition that holds prints TRUE.
    EXPECT_EQ(cli({"script", "eval", "EVAL [1]+[2]", "--param", "1=2", "--param", "2=3"}).out, "5\n");
    EXPECT_EQ(cli({"script", "eval", "EVAL [1]", "--zero-as", "-,--"}).out, "-,--\n");
    EXPECT_EQ(cli({"script", "eval", "--condition", "[5]='1'", "--param", "5=1"}).out, "TRUE\n");

    // A script file that does not exist gives status 2 and exactly one line of error text.
    const CliResult missing = cli({"script", "run", dir.filePath("none.scr"), "-o", pdf});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.count('\n'), 1);
    // The earlier script has no query, so it runs without a database. After it is rewritten to
    // prepare an SQL query, the same run without --db fails with status 2 and "no database".
    const CliResult sql = cli({"script", "run", script, "-o", pdf});
    EXPECT_EQ(sql.status, 0);
    WriteTextFile1250(script,
                      "PAGE 0,0\r\nSQL Q\r\nSELECT 1 FROM RDB$DATABASE\r\nENDPROC\r\nPREPARESQL Q\r\n");
    const CliResult noDb = cli({"script", "run", script, "-o", pdf});
    EXPECT_EQ(noDb.status, 2);
    EXPECT_TRUE(noDb.err.contains("no database")) << noDb.err.toStdString();
}

// Output to a device that takes nothing (a full disk) is an error, not a printout.
TEST(PrintCli, WritingToAFullDeviceFails) {
    // /dev/full takes no data, so every write to it fails with "no space". The test is skipped
    // where that device is missing.
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const QString script = dir.filePath("s.scr");
    WriteTextFile1250(script, "PAGE 0,0\r\nT=20,40|tekst\r\n");
    // Both the script run and the form print must report failure with status 2, and the script run
    // must give one line of error text.
    const CliResult r = cli({"script", "run", script, "-o", "/dev/full"});
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    const QString doc = dir.filePath("k.txt");
    WriteTextFile1250(doc, "12=Kowalski\r\n");
    EXPECT_EQ(cli({"print", "TFRMPIT_37", doc, "-o", "/dev/full"}).status, 2);
}

// "db put" prints the new document's key, and "print --id" prints that stored document from the
// database.
TEST(PrintCli, StoredDocumentAndSqlDatasetWithBoundParameters) {
    QTemporaryDir dir;
    const QString db = dir.filePath("t.fb");
    ASSERT_EQ(cli({"db", "create", db}).status, 0);
    const QString doc = dir.filePath("k.txt");
    WriteTextFile1250(doc, "12=Kowalski\r\n13=Jan\r\n");
    const CliResult put = cli({"db", "put", "--db", db, "TFRMPIT_37", doc});
    ASSERT_EQ(put.status, 0) << put.err.toStdString();
    const QString pdf = dir.filePath("db.pdf");
    const CliResult printed = cli({"print", "--db", db, "--id", put.out.trimmed(), "-o", pdf});
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
    EXPECT_TRUE(FindWord(ReadPdfWords(pdf), "Kowalski"));

    const QString script = dir.filePath("q.scr");
    WriteTextFile1250(
        script, "PAGE 0,0\r\nSQL Q\r\nSELECT FOR_NAZWISKO FROM FORMS WHERE FOR_NAZWISKO = ?\r\n"
                "ENDPROC\r\nPREPARESQL Q,[1]\r\nT=10,10|STR 'n='+Q:COUNT\r\nT=10,20|STR Q:FOR_NAZWISKO\r\n");
    // The query's ? is bound to parameter 1. The second case's quote and OR clause match no
    // surname, so the count is 0, which shows the parameter is passed as a value.
    const struct {
        const char* param;
        const char* count;
    } cases[] = {{"1=Kowalski", "n=1"}, {"1=Kowalski' OR 1=1 --", "n=0"}}; // a value, never SQL text
    for (const auto& c : cases) {
        const CliResult r = cli({"script", "run", script, "--db", db, "--param", c.param, "-o", pdf});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(FindWord(ReadPdfWords(pdf), c.count)) << c.param;
    }

    // A script's query reads documents and reference lists only: moving the document key's
    // generator or reading the operators is refused before anything runs.
    for (const char* sql :
         {"select gen_id(GEN_FORMS_ID, 1000) from RDB$DATABASE", "SELECT * FROM OPERATOR"}) {
        WriteTextFile1250(script, "PAGE 0,0\r\nSQL Q\r\n" + QString::fromUtf8(sql) +
                                      "\r\nENDPROC\r\nPREPARESQL Q\r\nT=10,10|STR Q:COUNT\r\n");
        const CliResult r = cli({"script", "run", script, "--db", db, "-o", pdf});
        EXPECT_EQ(r.status, 2) << sql;
        EXPECT_TRUE(r.err.contains(QStringLiteral("odrzucone"))) << r.err.toStdString();
    }
    // The next key is exactly one more than the first. This shows that the refused gen_id call,
    // which would have advanced the generator by 1000, never ran.
    const CliResult next = cli({"db", "put", "--db", db, "TFRMPIT_37", doc});
    ASSERT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(next.out.trimmed().toLongLong(), put.out.trimmed().toLongLong() + 1);
}

} // namespace
