// The interpreter draws through the canvas interface alone: a canvas that writes the calls
// down, with widths of its own, gets the script's pages, texts and shapes.
#include <QStringList>
#include <gtest/gtest.h>

#include "print/ScriptCanvas.h"
#include "print/ScriptData.h"
#include "print/ScriptEvaluator.h"
#include "print/ScriptInterpreter.h"
#include "print/ScriptReader.h"

namespace {

// One unit is one inch and one pixel; a character is one unit wide, a line one unit high.
class NotedCanvas final : public ScriptCanvas {
public:
    // Each drawing call and each new page adds one line here, in the interpreter's order, so the
    // test compares the whole sequence at once.
    QStringList calls;

    bool IsOpen() const override { return true; }
    // pages_ starts at 1, so the first PAGE of the script needs no NewPage. Only the second PAGE
    // adds the single "page" entry.
    void NewPage() override {
        calls << "page";
        ++pages_;
    }
    int PageCount() const override { return pages_; }
    void LetMessagesThrough() override {}

    MeasureType Measurement() const override { return MeasureType::Inches; }
    double RecordingDpi() const override { return 1; }
    double toInches(double v) const override { return v; }
    double fromInches(double v) const override { return v; }
    double PageWidth() const override { return 80; }
    double PageHeight() const override { return 100; }
    double RightMargin() const override { return 0; }
    QSizeF PrintableSizePixels() const override { return {80, 100}; }
    double LineHeight() const override { return 1; }
    double LineHeightPixels() const override { return 1; }
    int LinesPerPage() const override { return 100; }
    // Widths equal character counts. "T=1,2,3X|WWWWWW" in a box 3 units wide is therefore cut to
    // "WWW".
    double TextWidth(const QString& text) const override { return double(text.size()); }
    double TextWidthPixels(const QString& text) const override { return double(text.size()); }

    double GetY() const override { return y_; }
    void SetY(double y) override { y_ = y; }
    void SetDetailArea(double, double) override {}

    const PrintFont& Font() const override { return font_; }
    void SetFont(const PrintFont& font) override { font_ = font; }
    void SaveFont() override {}
    void RestoreFont() override {}
    void SetFontAngle(double) override {}
    void SetPenColor(const QColor&) override {}
    void SetTransparent(bool) override {}

    void WriteText(const QString& text, double x, double y) override { note("text", text, x, y); }
    void WriteTextRight(const QString& text, double x, double y) override { note("right", text, x, y); }
    void WriteTextCenter(const QString& text, double x, double y) override { note("centre", text, x, y); }
    // Like a real canvas, it moves Y one line below the wrapped text. Only the left edge and the
    // top are written down.
    void WriteWrapped(const QString& text, double left, double, double y, bool) override {
        note("wrapped", text, left, y);
        y_ = y + 1;
    }

    void DrawLine(int, bool, double x1, double y1, double, double) override { note("line", {}, x1, y1); }
    void DrawFrame(int, bool, double left, double top, double, double) override {
        note("frame", {}, left, top);
    }
    void DrawRoundFrame(int, bool, double, double left, double top, double, double) override {
        note("roundframe", {}, left, top);
    }
    void DrawFilledBox(int, const QColor&, bool, double left, double top, double, double) override {
        note("box", {}, left, top);
    }
    void DrawFilledRoundBox(int, const QColor&, double, double left, double top, double, double) override {
        note("roundbox", {}, left, top);
    }
    void DrawGraphic(const QImage&, double x, double y, double, double) override {
        note("picture", {}, x, y);
    }

private:
    // Each entry is "kind x,y text" with the text trimmed off the end. Shapes have no text, so
    // they end at their position, for example "frame 1,4". Whole-number doubles print without
    // decimals.
    void note(const char* what, const QString& text, double x, double y) {
        calls << QStringLiteral("%1 %2,%3 %4").arg(QLatin1String(what)).arg(x).arg(y).arg(text).trimmed();
    }
    int pages_ = 1;
    double y_ = 0;
    PrintFont font_;
};

// The header is 2 units high, and page commands shift down by it. T=10,20 prints at 10,22, R=1,2
// frames at 1,4 and B=5,6 boxes at 5,8. TNAMEW=30,5 centres the page number at 30,7 and TEXT 4,5
// wraps at 4,7. The header's own text stays at 1,0 on both pages.
TEST(ScriptCanvas, TheInterpreterDrawsOnAnyCanvas) {
    ScriptProgram program;
    ScriptSetup setup;
    ScriptFileAccess files;
    ScriptReader(program, setup, files, QString())
        .readText("HEADER 2\nT=1,0|HEAD\nENDHEADER\n"
                  "PAGE 0,0\nT=10,20|STR 'A'+'B'\nTNAMEW=30,5,C|[PAGE]\nR=1,2,3,4|1\nB=5,6,1,1|1\n"
                  "PAGE 0,0\nT=1,2,3X|WWWWWW\nTEXT 4,5\nline one\nENDTEXT\n");
    // The reader fills the program, and it is indexed before the data, evaluator and interpreter
    // are built on it.
    program.buildIndexes();
    ScriptData data(program);
    ScriptEvaluator evaluator(program, data);
    ScriptInterpreter interpreter(program, setup, evaluator, data, files);
    interpreter.reset(true);
    NotedCanvas canvas;
    interpreter.run(canvas);
    interpreter.finish(canvas);

    // Below the header's 2 units, except in the header itself; the long text cut to 3 units.
    EXPECT_EQ(canvas.calls,
              QStringList({"text 1,0 HEAD", "text 10,22 AB", "centre 30,7 1", "frame 1,4", "box 5,8", "page",
                           "text 1,0 HEAD", "text 1,4 WWW", "wrapped 4,7 line one"}));
    // The named command W keeps the text it printed, so W.TEXT reads back "1", the page number it
    // centred.
    EXPECT_EQ(evaluator.GetNamed("W.TEXT"), "1");
}

} // namespace
