// Moving the pages of a print script and writing the offsets back.
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "print/Calibration.h"
#include "print/ScriptPrinter.h"
#include "util/Encoding.h"

namespace {

// Writes the script to a temporary file, opens it for calibration, applies the given moves, saves
// and returns the file's new text. The text is read back before the temporary directory is removed
// at return.
QString calibrated(const QString& script, const std::function<void(ScriptCalibration&)>& moves) {
    QTemporaryDir dir;
    const QString file = dir.filePath("s.scr");
    WriteTextFile1250(file, script);
    ScriptCalibration c;
    c.Open(file);
    moves(c);
    c.Save();
    return ReadTextFile(file);
}

// Each step moves the current page by 0.5: two Right calls take 10 to 11 and one Down takes 20 to
// 20.5. Offsets are rewritten with two decimals, other lines stay as they were, and page 1 is
// current right after Open.
TEST(Calibration, MovesAreWrittenIntoThePageLines) {
    EXPECT_EQ(calibrated("NAME=PIT\r\nPAGE 10,20\r\nT=1,1|x\r\n",
                         [](ScriptCalibration& c) {
                             EXPECT_EQ(c.FormName(), "PIT");
                             // The comma operator runs the three moves in order.
                             c.Right(), c.Right(), c.Down();
                         }),
              "NAME=PIT\r\nPAGE 11.00,20.50\r\nT=1,1|x\r\n");
    EXPECT_EQ(calibrated("PAGE 0,0\r\n", [](ScriptCalibration& c) { c.Left(), c.Up(); }),
              "PAGE -0.50,-0.50\r\n");
    // The further values, which the runner ignores, are dropped.
    EXPECT_EQ(calibrated("page 10,20,190,270\n", [](ScriptCalibration&) {}), "PAGE 10.00,20.00\n");
    // A script with no PAGE line has nothing to move, so the text comes back unchanged.
    EXPECT_EQ(calibrated("T=1,1|x\r\n", [](ScriptCalibration& c) { c.Right(); }), "T=1,1|x\r\n");
}

// A PAGE line whose offset is an expression is written back unchanged. The plain page 2 still
// takes its move: 4 becomes 4.50.
TEST(Calibration, AnOffsetGivenAsAnExpressionKeepsItsLine) {
    const QString out = calibrated("PAGE [5]+2,10\r\nPAGE 3,4\r\n", [](ScriptCalibration& c) {
        c.Right(); // page 1 cannot take the move
        c.SelectPage(2);
        c.Down();
    });
    EXPECT_EQ(out, "PAGE [5]+2,10\r\nPAGE 3.00,4.50\r\n");
}

// Pages are numbered from 1. Selecting a page past the end sets CurrentPage to 0, and moves made
// while it is 0 change nothing. Here only page 2 moves, from 2 to 2.50.
TEST(Calibration, APageOutsideTheListLeavesNoCurrentPage) {
    const QString out = calibrated("PAGE 1,1\nPAGE 2,2\nPAGE 3,3\n", [](ScriptCalibration& c) {
        EXPECT_EQ(c.CurrentPage(), 1);
        c.SelectPage(5);
        EXPECT_EQ(c.CurrentPage(), 0);
        c.Right(); // nothing to move
        c.SelectPage(2);
        c.Down();
    });
    EXPECT_EQ(out, "PAGE 1.00,1.00\nPAGE 2.00,2.50\nPAGE 3.00,3.00\n");
}

// The saved page offsets add to each text's own position. Page 1's text ends at 11+5 = 16 by
// 20.5+5 = 25.5 mm, and page 2's at -0.5+5 = 4.5 on both axes. Positions are recorded in inches,
// hence the factor of 25.4.
TEST(Calibration, TheSavedOffsetsMoveThePrintout) {
    QTemporaryDir dir;
    const QString file = dir.filePath("s.scr");
    WriteTextFile1250(file, "MEASURE=MM\r\nPAGE 10,20\r\nT=5,5|X\r\nPAGE 0,0\r\nT=5,5|Y\r\n");
    ScriptCalibration c;
    c.Open(file);
    c.Right(), c.Right(), c.Down(); // page 1 by 1 mm right and 0.5 mm down
    c.SelectPage(2);
    c.Left(), c.Up(); // page 2 by half a millimetre left and up
    c.Save();
    TScriptPrinter printer;
    printer.ScriptFile = file;
    ASSERT_TRUE(printer.Run());
    ASSERT_EQ(printer.Engine().PageCount(), 2);
    // Returns the position of the page's first text command in millimetres. The point (-1,-1)
    // means the page has no text.
    const auto textAt = [&](int page) {
        for (const PrintCommand& cmd : printer.Engine().Pages()[page].commands)
            if (cmd.kind == PrintCommand::Text) return cmd.p1 * 25.4;
        return QPointF(-1, -1);
    };
    EXPECT_NEAR(textAt(0).x(), 16, 1e-6);
    EXPECT_NEAR(textAt(0).y(), 25.5, 1e-6);
    EXPECT_NEAR(textAt(1).x(), 4.5, 1e-6);
    EXPECT_NEAR(textAt(1).y(), 4.5, 1e-6);
}

// Opening a missing file leaves the page list empty, and a later Save does not throw.
TEST(Calibration, MissingFileDoesNothing) {
    ScriptCalibration c;
    c.Open("/nonexistent/x.scr");
    EXPECT_TRUE(c.Pages().isEmpty());
    EXPECT_NO_THROW(c.Save());
}

} // namespace
