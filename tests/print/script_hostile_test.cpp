// Print scripts and data files made to hurt: a procedure that reads a table while a REPEATCALL
// runs it, parameter numbers past the integer range, tables switched thousands of times, steps
// without a data file, files outside the data folders, long values in narrow boxes, pictures
// and barcodes by the thousand. Each ends as it should, within its bounds.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "print/PageRecorder.h"
#include "print/ScriptPrinter.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Settings.h"

namespace {

int CountOf(const PageRecorder& engine, PrintCommand::Kind kind) {
    int n = 0;
    for (const PrintPage& p : engine.Pages())
        for (const PrintCommand& c : p.commands)
            n += c.kind == kind;
    return n;
}

// The procedure called by REPEATCALL reads a table of 1,000 fields: the items it adds must not
// pull the REPEATCALL's own command from under it (it crashed every time).
TEST(ScriptHostile, RepeatCallOfAProcedureThatReadsATable) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data.txt");
    WriteTextFile1250(data, "TABLE A,1000,1\nx</>y\nENDTABLE\n");
    TScriptPrinter printer;
    printer.DataFile = data;
    ASSERT_TRUE(RunScript(printer, "PROCEDURE P\n"
                                   "NEXTRECORD A\n"
                                   "T=0,0|STR [1]\n"
                                   "ENDPROC\n"
                                   "PAGE 0,0\n"
                                   "REPEATCALL P,0,5,4\n"))
        << printer.lastError().toStdString();
    EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Text), 4);
}

// Switching between two tables adds their parameters once: a thousand passes take no more
// items than two. A table whose parameters would pass the integer range is refused.
TEST(ScriptHostile, DataTablesAddTheirParametersOnceAndStayInRange) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data.txt");
    WriteTextFile1250(data, "TABLE A,1000,1\na\nENDTABLE\nTABLE B,1000,2000\nb\nENDTABLE\n");
    const auto itemsAfter = [&](int passes) {
        TScriptPrinter printer;
        printer.DataFile = data;
        EXPECT_TRUE(
            RunScript(printer, QStringLiteral("PAGE 0,0\nLABEL L\nNEXTRECORD A\nNEXTRECORD B\nLABEL M\n"
                                              "REPEAT L,M,,0,0,%1\n")
                                   .arg(passes)));
        return printer.Items().size();
    };
    EXPECT_EQ(itemsAfter(1000), itemsAfter(2));

    for (const char* table :
         {"TABLE A,2,2147483647\nx\nENDTABLE\n", "TABLE A,2,-2147483648\nx\nENDTABLE\n"}) {
        WriteTextFile1250(data, table);
        TScriptPrinter printer;
        printer.DataFile = data;
        EXPECT_FALSE(RunScript(printer, "PAGE 0,0\nNEXTRECORD A\nT=0,0|x\n")) << table;
        EXPECT_TRUE(printer.lastError().contains(QStringLiteral("poza zakresem"))) << table;
    }
}

// Without a data file NEXTRECORD finds no table, quietly: no attempt to open a file (which
// warned once for every step).
TEST(ScriptHostile, NextRecordWithoutADataFileIsQuiet) {
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++warnings; });
    TScriptPrinter printer;
    const bool ok = RunScript(printer, "PAGE 0,0\nLABEL L\nNEXTRECORD A\nPREVRECORD B\nLABEL M\n"
                                       "REPEAT L,M,,0,0,10000\n");
    qInstallMessageHandler(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(warnings, 0);
}

// INCLUDE and pictures read only from the data folder, the program's folder, the script's own
// folder and the folders chosen for scripts. (INCLUDE names are read in upper case and a name
// with a folder is taken from the working folder.)
TEST(ScriptHostile, FilesOutsideTheScriptFoldersAreRefused) {
    QTemporaryDir elsewhere;
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    QDir().mkpath(elsewhere.filePath("SUMARIS_HOSTILE"));
    WriteTextFile1250(elsewhere.filePath("SUMARIS_HOSTILE/SECRET.INC"), "T=0,0|SECRET\n");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(elsewhere.filePath("p.png")));

    const QString include = QStringLiteral("PAGE 0,0\nINCLUDE SUMARIS_HOSTILE/SECRET.INC\n");
    const QString image = QStringLiteral("PAGE 0,0\nI=0,0,10,10|%1\n").arg(elsewhere.filePath("p.png"));
    for (const QString& script : {include, image}) {
        TScriptPrinter printer;
        EXPECT_FALSE(RunScript(printer, script)) << script.toStdString();
        EXPECT_TRUE(printer.lastError().contains(QStringLiteral("spoza folderów"))) << script.toStdString();
        EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Text), 0);
        EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Graphic), 0);
    }
    // A folder chosen for scripts, and the script's own folder.
    {
        TScriptPrinter printer;
        printer.ReadFolders = {elsewhere.path()};
        EXPECT_TRUE(RunScript(printer, include)) << printer.lastError().toStdString();
        EXPECT_EQ(TextsOf(printer.Engine(), 0).value(0).text, "SECRET");
        EXPECT_TRUE(RunScript(printer, image)) << printer.lastError().toStdString();
        EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Graphic), 1);
    }
    {
        WriteTextFile1250(elsewhere.filePath("main.scr"), include);
        TScriptPrinter printer;
        printer.ScriptFile = elsewhere.filePath("main.scr");
        EXPECT_TRUE(printer.Run()) << printer.lastError().toStdString();
        EXPECT_EQ(TextsOf(printer.Engine(), 0).value(0).text, "SECRET");
    }
    QDir::setCurrent(previous);
}

// A value far longer than its box is cut to the longest beginning that fits.
TEST(ScriptHostile, ALongValueIsShortenedToWhatFits) {
    TScriptPrinter printer;
    const QString value = QString(32000, u'W');
    ASSERT_TRUE(RunScript(printer, "PAGE 0,0\nP1=10,10,40X\n", {{1, value}}));
    const QList<PrintCommand> texts = TextsOf(printer.Engine(), 0);
    ASSERT_EQ(texts.size(), 1);
    const QString printed = texts[0].text;
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(value.startsWith(printed));
    PageRecorder& engine = printer.Engine();
    engine.SetFont(texts[0].font);
    EXPECT_LE(engine.TextWidth(printed), 40.0);
    EXPECT_GT(engine.TextWidth(printed + u'W'), 40.0);
}

// A picture drawn again shares its pixels; barcodes are bars, not pictures; recorded pages
// have a budget in bytes, and a script past it ends with a message rather than taking the
// machine's memory (20,000 barcodes took 1.9 GB).
TEST(ScriptHostile, PicturesAreSharedBarcodesAreBarsAndMemoryHasABudget) {
    QTemporaryDir dir;
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QImage big(2000, 2000, QImage::Format_RGB32);
    big.fill(Qt::white);
    ASSERT_TRUE(big.save(dir.filePath("big.png")));
    TScriptPrinter printer;
    printer.ReadFolders = {dir.path()};
    ASSERT_TRUE(RunScript(printer, QStringLiteral("PAGE 0,0\nLABEL A\nI=0,0,50,50|%1\nLABEL B\n"
                                                  "REPEAT A,B,,0,0,20\nK=0,100,0,0|5901234123457\n")
                                       .arg(dir.filePath("big.png"))));
    QSet<qint64> pixels;
    for (const PrintCommand& c : printer.Engine().Pages()[0].commands)
        if (c.kind == PrintCommand::Graphic) pixels.insert(c.image->cacheKey());
    EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Graphic), 21); // once, then 20 passes
    EXPECT_EQ(pixels.size(), 1);
    EXPECT_GE(CountOf(printer.Engine(), PrintCommand::FilledBox), 20); // the bars

    TScriptPrinter many;
    EXPECT_FALSE(RunScript(many, "PAGE 0,0\nLABEL A\nK=0,0,0,0|5901234123457\nLABEL B\n"
                                 "REPEAT A,B,,0,0,1000000\n"));
    EXPECT_TRUE(many.lastError().contains(QStringLiteral("za duży"))) << many.lastError().toStdString();
    qint64 kept = 0;
    for (const PrintPage& p : many.Engine().Pages())
        kept += p.commands.size();
    EXPECT_LT(kept * qint64(sizeof(PrintCommand)), PageRecorder::kMaxRecordedBytes);
}

// The folders the person chose for scripts and templates are kept in the settings file; a
// script reads from them, and a file anywhere else is refused by name.
TEST(ScriptHostile, ScriptsReadOnlyFromTheFoldersChosenInTheSettings) {
    QTemporaryDir settings, chosen, other;
    SetSettingsFile(settings.filePath("Sumaris.ini"));
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(chosen.filePath("p.png")));
    ASSERT_TRUE(picture.save(other.filePath("p.png")));
    AddChosenScriptFolder(chosen.path());
    AddChosenScriptFolder(chosen.path() + "/"); // kept once
    EXPECT_EQ(ChosenScriptFolders(), QStringList{QDir::cleanPath(chosen.path())});

    const auto script = [](const QString& file) {
        return QStringLiteral("PAGE 0,0\nI=0,0,10,10|%1\n").arg(file);
    };
    TScriptPrinter printer;
    EXPECT_TRUE(RunScript(printer, script(chosen.filePath("p.png")))) << printer.lastError().toStdString();
    EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Graphic), 1);
    EXPECT_FALSE(RunScript(printer, script(other.filePath("p.png"))));
    EXPECT_EQ(printer.lastError(), QStringLiteral("Plik spoza folderów danych i skryptów: ") +
                                       QDir::toNativeSeparators(other.filePath("p.png")));
    EXPECT_EQ(CountOf(printer.Engine(), PrintCommand::Graphic), 0);
    SetSettingsFile(QString());
}

} // namespace
