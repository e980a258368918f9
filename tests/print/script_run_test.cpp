// Print scripts run onto pages: placement, blocks, loops, pages, data tables and the limits
// that keep a hostile script from hanging the program.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "print/PagePainter.h"
#include "print/PageRecorder.h"
#include "print/ScriptPrinter.h"
#include "util/Encoding.h"

namespace {

// Millimetres per inch; `placed` multiplies recorded points by it, so the recorder's coordinates
// are taken to be inches.
constexpr double kMm = 25.4;

// Positions of the texts of a page, in millimetres.
QList<QPair<QString, QPointF>> placed(const PageRecorder& engine, int page = 0) {
    QList<QPair<QString, QPointF>> out;
    // Only the page's text commands are listed, in recorded order; `p1` is the text's anchor point
    // before scaling.
    for (const PrintCommand& c : TextsOf(engine, page))
        out.append({c.text, c.p1 * kMm});
    return out;
}

TEST(ScriptRun, TextPlacementReadBackFromPdf) {
    TScriptPrinter printer;
    // Parameter 7 is printed with the `0E` form and parameter 8 with its own font; the third
    // argument maps parameter numbers to their values.
    ASSERT_TRUE(RunScript(printer,
                          "MEASURE=MM\n"
                          "PAGE 0,0\n"
                          "FONT=ARIAL,12\n"
                          "T=50,20,C|ABC\n"
                          "T=150,30,R|RIGHT\n"
                          "T=10,40,30|long text that wraps within thirty millimetres\n"
                          "T=10,80,5X|ABCDEFGH\n"
                          "P7=10,90,0E\n"
                          "P8=10,100|x|TIMES NEW ROMAN,10,B\n",
                          {{7, "0,50"}, {8, "Zażółć gęślą"}}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    WritePdf(printer.Engine().Document(), pdf);
    const QList<PdfWord> words = ReadPdfWords(pdf);

    const PdfWord* abc = FindWord(words, "ABC");
    ASSERT_TRUE(abc);
    // Centring is judged by the midpoint of the word's left and right edges, within 0.3 mm.
    EXPECT_NEAR((abc->x + abc->right) / 2, 50, 0.3); // centred on X
    const PdfWord* right = FindWord(words, "RIGHT");
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->right, 150, 0.3); // ends at X
    // The wrap width is 30 mm from x 10, so every word must lie between 10 and 40 mm; the 0.1 and
    // 0.2 margins absorb font rounding.
    for (const char* w : {"long", "wraps", "millimetres"}) {
        const PdfWord* word = FindWord(words, w);
        ASSERT_TRUE(word) << w;
        EXPECT_GE(word->x, 9.9);
        EXPECT_LE(word->right, 40.2) << w;
    }
    EXPECT_GT(FindWord(words, "millimetres")->y, FindWord(words, "long")->y + 4);
    // With the `5X` width only the characters that fit into 5 mm print, so the right edge stays
    // within 10 + 5 mm plus a 0.2 margin.
    const PdfWord* shortened = FindWord(words, "A");
    ASSERT_TRUE(shortened); // only the leading characters that fit into 5 mm
    EXPECT_LE(shortened->right, 15.2);
    EXPECT_FALSE(FindWord(words, "0,50"));  // empty when the leading number is zero
    EXPECT_TRUE(FindWord(words, "Zażółć")); // Polish letters print
    EXPECT_TRUE(FindWord(words, "gęślą"));
}

TEST(ScriptRun, MillimetresAndInchesPrintAtTheSamePlace) {
    TScriptPrinter mm, inch;
    // 25.4 mm and 50.8 mm are 1 and 2 inches, so both scripts place the same commands; only `p1`
    // of each is compared, pairwise by index.
    ASSERT_TRUE(RunScript(mm, "MEASURE=MM\nPAGE 0,0\nT=25.4,50.8|A\nL=25.4,0,0,25.4|1\n"));
    ASSERT_TRUE(RunScript(inch, "MEASURE=INCH\nPAGE 0,0\nT=1,2|A\nL=1,0,0,1|1\n"));
    const auto a = mm.Engine().Pages()[0].commands, b = inch.Engine().Pages()[0].commands;
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].p1.x(), b[i].p1.x(), 1e-9);
        EXPECT_NEAR(a[i].p1.y(), b[i].p1.y(), 1e-9);
    }
}

TEST(ScriptRun, RepeatShiftsEveryPassRepeatCallStartsAtZero) {
    TScriptPrinter printer;
    ASSERT_TRUE(RunScript(printer, "PAGE 0,0\n"
                                   "PROCEDURE P\n"
                                   "T=20,0|C\n"
                                   "ENDPROC\n"
                                   "SET MODE=no\n"
                                   "LABEL A\n"
                                   "T=10,0|R\n"
                                   "IF {MODE='yes'} EXIT\n"
                                   "T=15,0|after\n"
                                   "LABEL B\n"
                                   "SET MODE=yes\n"
                                   "REPEAT A,B,,0,10,3\n"
                                   "REPEATCALL P,0,10,3\n"));
    // The procedure body is not printed at its definition, so every `C` comes from `REPEATCALL`;
    // `R` and `after` come from the top-level pass and the `REPEAT` passes.
    QList<double> repeatY, callY;
    int after = 0;
    for (const auto& [text, p] : placed(printer.Engine())) {
        if (text == "R") repeatY.append(p.y());
        if (text == "C") callY.append(p.y());
        if (text == "after") ++after;
    }
    // The top-level pass over the range prints R once at 0, then three passes at 10, 20, 30.
    ASSERT_EQ(repeatY.size(), 4);
    // `REPEAT A,B,,0,10,3` shifts its first pass by 10 and each later pass by a further 10, giving
    // 10, 20 and 30.
    EXPECT_NEAR(repeatY[1], 10, 1e-6);
    EXPECT_NEAR(repeatY[3], 30, 1e-6);
    ASSERT_EQ(callY.size(), 3);
    // `REPEATCALL P,0,10,3` starts its first call at 0, giving 0, 10 and 20.
    EXPECT_NEAR(callY[0], 0, 1e-6);
    EXPECT_NEAR(callY[2], 20, 1e-6);
    // EXIT ended each of the three passes, never the following pass.
    EXPECT_EQ(after, 1);
}

TEST(ScriptRun, PageFilterKeepsOnlyListedPages) {
    // The text before the first `PAGE` falls on page 0 of the filter; the two `PAGE` lines open
    // pages 1 and 2.
    const QString script = "T=1,1|before\nPAGE 0,0\nT=1,1|one\nPAGE 0,0\nT=1,1|two\n";
    const struct {
        const char* filter;
        QStringList texts;
    } cases[] = {{"", {"before", "one", "two"}}, {"1", {"one"}}, {"0,2", {"before", "two"}}};
    for (const auto& c : cases) {
        TScriptPrinter printer;
        printer.SetPages(c.filter);
        ASSERT_TRUE(RunScript(printer, script));
        QStringList texts;
        // Only the pages the filter kept are in the engine, so the texts are gathered across all
        // of them in order.
        for (int p = 0; p < printer.Engine().PageCount(); ++p)
            for (const auto& [t, pos] : placed(printer.Engine(), p))
                texts.append(t);
        EXPECT_EQ(texts, c.texts) << c.filter;
    }
}

TEST(ScriptRun, FormNamesAreCaseSensitive) {
    TScriptPrinter a5, lower;
    ASSERT_TRUE(RunScript(a5, "FORM=A5\nPAGE 0,0\n"));
    ASSERT_TRUE(RunScript(lower, "FORM=a5\nPAGE 0,0\n"));
    EXPECT_NEAR(a5.Engine().PageSizeInches().width(), 148 / 25.4, 1e-9);
    // The lowercase `a5` matches no form, so the page keeps the default A4 width of 210 mm.
    EXPECT_NEAR(lower.Engine().PageSizeInches().width(), 210 / 25.4, 1e-9); // ignored: A4
}

TEST(ScriptRun, TextBlockOverflowPrintsFooterAndHeaderOnTheNextPage) {
    QString script =
        "MEASURE=MM\nHEADER 20\nT=10,5|HEAD\nENDHEADER\nFOOTER 10\nT=10,2|FOOT\nENDFOOTER\nPAGE 0,0\n"
        "TEXT 10,0\nSuma: [12] zł, [[x]] [ABC]\n";
    for (int i = 0; i < 120; ++i)
        script += QStringLiteral("line %1\n").arg(i);
    script += "ENDTEXT\n";
    TScriptPrinter printer;
    ASSERT_TRUE(RunScript(printer, script, {{12, "99.50"}}));
    ASSERT_EQ(printer.Engine().PageCount(), 2);
    for (int p = 0; p < 2; ++p) {
        QStringList texts;
        // -1 marks that no `line …` text has been seen yet, so only the first one's `y` is kept.
        double firstLineY = -1;
        for (const auto& [t, pos] : placed(printer.Engine(), p)) {
            texts.append(t);
            if (t.startsWith("line") && firstLineY < 0) firstLineY = pos.y();
        }
        EXPECT_TRUE(texts.contains("HEAD")) << p;
        EXPECT_TRUE(texts.contains("FOOT")) << p;
        if (p == 0) {
            EXPECT_TRUE(texts.contains("Suma: 99.50 zł, [x] [ABC]"));
        }
        if (p == 1) {
            // The continuation starts right under the 20 mm header, not at the block's own y of 0.
            EXPECT_NEAR(firstLineY, 20, 0.01); // continues at the header height
        }
    }
}

TEST(ScriptRun, DataTableRowsFeedParametersAndStopAtTheEnd) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data.txt");
    WriteTextFile1250(data,
                      "TABLE OTHER,1,50\nx\nENDTABLE\ntable ROWS,2,20\nA</>1\nB</>2\nC</>3\nENDTABLE\n");
    TScriptPrinter printer;
    printer.DataFile = data;
    ASSERT_TRUE(RunScript(printer, "PAGE 0,0\n"
                                   "LABEL L\n"
                                   "NEXTRECORD ROWS\n"
                                   "P20=10,0\n"
                                   "LABEL M\n"
                                   "REPEAT L,M,,0,5,1000\n"
                                   "NEXTRECORD ROWS\n"
                                   "SET N=STR RECNO\n"
                                   "SET LEFT=STR RECORDLEFT\n"));
    QStringList texts;
    for (const auto& [t, pos] : placed(printer.Engine()))
        texts.append(t);
    // The top-level pass reads row A, and the `REPEAT` passes read B and C; the remaining passes
    // of the 1000 print nothing.
    EXPECT_EQ(texts, QStringList({"A", "B", "C"})); // passes past the last row end at once
    EXPECT_EQ(printer.Evaluate("STR N"), "3");
    EXPECT_EQ(printer.Evaluate("STR LEFT"), "1");
}

TEST(ScriptRun, HostileScriptsEndWithinTheLimits) {
    // The cases are a backward jump without end, self-recursion, nested pass counts far past any
    // limit, a non-numeric page, a malformed barcode, and SQL with no database.
    const char* scripts[] = {
        "PAGE 0,0\nT=1,1|x\nIF {'1'} REPEATPAGE 1\n",                        // jumps back for ever
        "PROCEDURE P\nT=0,0|x\nCALL P,0,0\nENDPROC\nPAGE 0,0\nCALL P,0,0\n", // calls itself
        "PAGE 0,0\nLABEL A\nREPEATCALL Q,0,0,1E9\nLABEL B\nREPEAT A,B,,0,0,999999999\n",
        "PAGE 0,0\nIF {'1'} REPEATPAGE x\n",   // not a page number
        "PAGE 0,0\nK=0,0,0,0|123456789012A\n", // 13 characters, not all digits
        "PAGE 0,0\nSQL Q\nSELECT 1 FROM RDB$DATABASE\nENDPROC\nPREPARESQL Q\n", // no database
    };
    for (const char* s : scripts) {
        // A fresh printer per script keeps one case's limits and error from carrying into the
        // next.
        TScriptPrinter printer;
        EXPECT_FALSE(RunScript(printer, s)) << s;
        EXPECT_FALSE(printer.lastError().isEmpty()) << s;
        // A failed run still leaves at least the one page it opened with `PAGE 0,0`.
        EXPECT_GE(printer.Engine().PageCount(), 1) << s; // the pages built so far stay
    }
}

TEST(ScriptRun, BarcodeOfTwelveDigitsIsCrossedOutNotAnError) {
    TScriptPrinter printer;
    // Twelve digits are drawn crossed out and the run still succeeds; thirteen digits draw as a
    // normal code.
    ASSERT_TRUE(RunScript(printer, "PAGE 0,0\nK=0,0,0,0|590123412345\nK=0,40,0,0|5901234123457\n"));
    const QImage crossed = Ean13Picture("590123412345");
    EXPECT_EQ(crossed.pixelColor(110, 52), QColor(Qt::black)); // the diagonals cross in the middle
    const QImage code = Ean13Picture("5901234123457");
    // The picture is 220 by 105 px. At two pixels a module, the start guard's modules begin at x
    // 15, 17 and 19. The 95th module is at 15 + 2·94 = 203, and the next pixel column after it,
    // 205, is white.
    EXPECT_EQ(code.size(), QSize(220, 105));
    // Start guard 101 at 15 px, two pixels a module; bars from y = 10 to 95.
    EXPECT_EQ(code.pixelColor(15, 50), QColor(Qt::black));
    EXPECT_EQ(code.pixelColor(17, 50), QColor(Qt::white));
    EXPECT_EQ(code.pixelColor(19, 50), QColor(Qt::black));
    EXPECT_EQ(code.pixelColor(15, 9), QColor(Qt::white));
    EXPECT_EQ(code.pixelColor(15, 95), QColor(Qt::white));
    EXPECT_EQ(code.pixelColor(15 + 2 * 94, 50), QColor(Qt::black)); // end guard's last module
    EXPECT_EQ(code.pixelColor(15 + 2 * 95, 50), QColor(Qt::white));
}

TEST(ScriptRun, EvalInsideAProcedureActsDuringTheTopLevelPass) {
    TScriptPrinter printer;
    ASSERT_TRUE(
        RunScript(printer, "PROCEDURE P\nEVAL INC [1],1\nT=0,0|never\nENDPROC\nPAGE 0,0\n", {{1, "1"}}));
    EXPECT_EQ(printer.GetParam(1), "2");
    EXPECT_TRUE(placed(printer.Engine()).isEmpty());
}

TEST(ScriptRun, ColoursAndBlackMode) {
    EXPECT_EQ(ScriptColour("navy", false), QColor(0, 0, 128));
    EXPECT_EQ(ScriptColour("SHADE 300", true), QColor(44, 44, 44));
    // Numbers are read as Windows colours, so `$0000FF` is red.
    EXPECT_EQ(ScriptColour("$0000FF", false), QColor(255, 0, 0)); // Windows colours are 0x00BBGGRR
    // In black mode a coloured value such as `255` prints black, while white stays white.
    EXPECT_EQ(ScriptColour("255", true), QColor(0, 0, 0));
    EXPECT_EQ(ScriptColour("16777215", true), QColor(255, 255, 255));
    // An unreadable colour falls back to black.
    EXPECT_EQ(ScriptColour("junk", false), QColor(0, 0, 0));
}

TEST(ScriptRun, MissingScriptReportsAndFinishesEmpty) {
    TScriptPrinter printer;
    printer.ScriptFile = "/nonexistent/script.scr";
    // A missing script still counts as a finished run and leaves one empty page.
    EXPECT_TRUE(printer.Run());
    EXPECT_EQ(printer.Engine().PageCount(), 1);
    EXPECT_TRUE(printer.Engine().Pages()[0].commands.isEmpty());
}

} // namespace
