// sumaris-cli as a user runs it: output bytes, exit statuses and error lines.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/QtPrint.h"

namespace {

using Result = CliResult;

Result cli(const QStringList& args, const QByteArray& input = {}) {
    return RunCliTool(args, input);
}

TEST(Cli, FormNewPrintsEveryControl) {
    Result r = cli({"form", "new", "TFRMPIT_37"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.count("\r\n"), 184);
    // The tax year proposed; an untouched date is empty, not its mask's dots.
    EXPECT_TRUE(r.out.startsWith("5=2022\r\n") || r.out.contains("\r\n5=2022\r\n"));
    EXPECT_TRUE(r.out.contains("\r\n14=\r\n"));
    // The names a person knows the forms by serve as well as the type codes.
    EXPECT_EQ(cli({"form", "new", "PIT-37"}).out, r.out);
    EXPECT_EQ(cli({"form", "new", "pit/o"}).out, cli({"form", "new", "TFRMPIT_O"}).out);
}

TEST(Cli, FormApplyRoundTripsAndEncodes) {
    const QByteArray input = "12=\xA3\xA5KA\r\n44=1,5\r\n999=x\r\n"; // ŁĄKA in Windows-1250
    Result r = cli({"form", "apply", "TFRMPIT_37"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains("\r\n12=\xA3\xA5KA\r\n"));
    EXPECT_TRUE(r.out.contains("\r\n44=1.5\r\n"));
    Result u = cli({"--utf8", "form", "apply", "TFRMPIT_37"}, input);
    EXPECT_TRUE(u.out.contains(QStringLiteral("\r\n12=ŁĄKA\r\n").toUtf8()));
}

TEST(Cli, WordsAndPicture) {
    EXPECT_EQ(cli({"--utf8", "words", "12.34"}).out,
              QStringLiteral("dwanaście zł trzydzieścicztery gr\n").toUtf8());
    EXPECT_EQ(cli({"--utf8", "words", "3000000000"}).out, QStringLiteral("trzymiliardy zł\n").toUtf8());
    EXPECT_EQ(cli({"--utf8", "words", "-5"}).out, QStringLiteral("minus pięć zł\n").toUtf8());
    EXPECT_EQ(cli({"picture", "###,###.##", "1234.5"}).out, QByteArray("  1,234.50\n"));
}

TEST(Cli, EvalLintAndRecalc) {
    EXPECT_EQ(cli({"eval", "7 DIV 2"}).out, QByteArray("3\n"));
    EXPECT_EQ(cli({"eval", "'abc'"}).out, QByteArray("ABC\n"));
    EXPECT_EQ(cli({"eval", "--case-sensitive", "'abc'"}).out, QByteArray("abc\n"));
    EXPECT_EQ(cli({"eval", "--import", "9999999999"}).out, QByteArray("9999999999\n"));
    EXPECT_EQ(cli({"eval", "P_12"}).status, 2); // an unknown name is an error here, not an empty value

    QTemporaryDir dir;
    QFile rules(dir.filePath("bad.exp"));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write("54=[52]-[53]\r\n100=[44]+\r\n9999=1\r\n");
    rules.close();
    Result lint = cli({"lint", rules.fileName(), "--layout", "TFRMPIT_37"});
    EXPECT_EQ(lint.status, 1);
    EXPECT_TRUE(lint.out.startsWith("2: 100=[44]+")) << lint.out.toStdString();
    EXPECT_TRUE(lint.out.contains("3: 9999=1"));
    EXPECT_EQ(cli({"lint", "TFRMPIT_37"}).status, 0);

    Result r = cli({"recalc", "TFRMPIT_37"}, "6=1\r\n52=100000\r\n53=3000\r\n56=13710\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains("\r\n54=97000\r\n"));
    EXPECT_TRUE(r.out.contains("\r\n139=5670\r\n"));
    EXPECT_TRUE(r.out.contains("--\n"));
}

// eval knows what the rule files know: the tax year's figures by name, and an unknown name fails
// with the message the rule engine gives for it.
TEST(Cli, EvalNamesTheFiguresOfTheRuleFiles) {
    EXPECT_EQ(cli({"eval", "SKALA_PROG"}).out, QByteArray("120000\n"));
    EXPECT_EQ(cli({"eval", "skala_prog * SKALA_STAWKA_1 - SKALA_KWOTA_ZMNIEJSZAJACA"}).out,
              QByteArray("10800\n"));
    EXPECT_EQ(cli({"eval", "--case-sensitive", "skala_prog"}).out, QByteArray("120000\n"));

    QTemporaryDir dir;
    QFile rules(dir.filePath("unknown.exp"));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write("54=NIE_MA_TAKIEJ_KWOTY\r\n");
    rules.close();
    const Result lint = cli({"lint", rules.fileName(), "--layout", "TFRMPIT_37"});
    const QByteArray engineSays = "Unknown Identifier NIE_MA_TAKIEJ_KWOTY";
    EXPECT_TRUE(lint.out.contains(engineSays)) << lint.out.toStdString();
    const Result r = cli({"eval", "NIE_MA_TAKIEJ_KWOTY"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(engineSays)) << r.err.toStdString();
    // The import definitions' language knows no figures.
    EXPECT_EQ(cli({"eval", "--import", "SKALA_PROG"}).status, 2);
}

// The linter's report is read on a terminal: UTF-8 with or without --utf8, the rule file's own
// Windows-1250 letters included. Document texts stay Windows-1250 unless --utf8 is given.
TEST(Cli, LintReportIsReadableWithoutUtf8) {
    QTemporaryDir dir;
    QFile rules(dir.filePath("polish.exp"));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write("9999='\xA3\xA5KA'\r\n"); // ŁĄKA in Windows-1250
    rules.close();
    const QByteArray expected =
        QStringLiteral("1: 9999='ŁĄKA'\n    pole 9999 nie istnieje w układzie\n").toUtf8();
    for (const QStringList& flags : {QStringList{}, QStringList{"--utf8"}}) {
        const Result lint = cli(flags + QStringList{"lint", rules.fileName(), "--layout", "TFRMPIT_37"});
        EXPECT_EQ(lint.status, 1);
        EXPECT_TRUE(lint.out.contains(expected)) << lint.out.toStdString();
    }
    EXPECT_EQ(cli({"eval", "'\xC5\x81\xC4\x84KA'"}).out, QByteArray("\xA3\xA5KA\n"));
}

TEST(Cli, ErrorsAreOneLineWithStatusTwo) {
    QTemporaryDir dir;
    const QList<QStringList> bad = {
        {"form", "new", "TFRMPIT_99"},
        {"form", "apply", "TFRMPIT_37", dir.filePath("missing.txt")},
        {"form"},
        {"nonsense"},
        {"words"},
        {"words", "1000000000000000"}, // past the words: refused, not written wrong
        {"eval", "1/0"},
        {"eval", "1+"},
        {"db", "get", "--db", dir.filePath("missing.fdb"), "1"},
        {"db", "list"},
        {"db", "restore", dir.filePath("missing.gbk"), dir.filePath("x.fdb")},
    };
    for (const QStringList& args : bad) {
        Result r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The engine runs an embedded restore in a thread of its own that outlives the service; a
// process ending in that moment used to crash in about one run of four. Each run must end with
// its own status, whether the backup was sound or damaged.
TEST(Cli, RestoreEndsWithItsOwnStatusEveryTime) {
    QTemporaryDir dir;
    const QString db = dir.filePath("a.fdb");
    const QString backup = dir.filePath("a.fbk");
    ASSERT_EQ(cli({"db", "create", db}).status, 0);
    ASSERT_EQ(cli({"db", "backup", db, backup}).status, 0);
    QFile sound(backup);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    QByteArray bytes = sound.readAll();
    ASSERT_GT(bytes.size(), 100);
    bytes[20] = char(bytes[20] ^ 0x5A); // the backup's header
    QFile damaged(dir.filePath("bad.fbk"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    for (int i = 0; i < 12; ++i) {
        const QString target = dir.filePath(QStringLiteral("r%1.fdb").arg(i));
        Result bad = cli({"db", "restore", damaged.fileName(), target});
        EXPECT_EQ(bad.status, 2) << "run " << i;
        EXPECT_EQ(bad.err.count('\n'), 1) << bad.err.toStdString();
        if (i % 3 == 0) {
            Result good = cli({"db", "restore", backup, target});
            EXPECT_EQ(good.status, 0) << "run " << i << ": " << good.err.toStdString();
            EXPECT_TRUE(good.out.startsWith("restored: "));
        }
    }
}

} // namespace
