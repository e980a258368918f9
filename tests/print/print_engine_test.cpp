// The page engine called directly: header and footer lines, page numbers, columns, margins,
// the further shapes, and cancelling a job while it is built or written.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../support/ScriptedInteraction.h"
#include "PrintTestSupport.h"
#include "print/PagePainter.h"
#include "print/PageRecorder.h"
#include "print/ScriptPrinter.h"

namespace {

// Builds an ARIAL font of the given size, 10 by default, for the tests that write text.
PrintFont font(double size = 10) {
    PrintFont f;
    f.name = "ARIAL";
    f.size = size;
    return f;
}

// Writes the engine's document to a temporary PDF and reads its words back. EXPECT_TRUE lets the
// test go on, with an empty word list, if writing fails.
QList<PdfWord> pdfWords(const PageRecorder& engine) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    EXPECT_TRUE(WritePdf(engine.Document(), pdf));
    return ReadPdfWords(pdf);
}

// Keeps only the words of one page, counting pages from 1 as ReadPdfWords does.
QList<PdfWord> onPage(const QList<PdfWord>& words, int page) {
    QList<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.page == page) out.append(w);
    return out;
}

// Measurements are in millimetres, so the left and right margins are 20 and 190 mm. Every page
// must repeat both header lines, the footer and the page number line at their set heights, with
// the total page count filled in.
TEST(PrintEngine, HeaderFooterAndPageNumbersOnEveryPage) {
    PageRecorder engine;
    engine.Measurement = MeasureType::MM;
    engine.PrintPageNumbers = true;
    engine.ShowTotalPages = true;
    ASSERT_TRUE(engine.Start());
    engine.SetMargins(20, 0, 190, 297);
    engine.SetHeaderLine(1, "Naglowek", TextAlign::Left, font(), 10);
    engine.SetHeaderLine(2, "Srodek", TextAlign::Center, font(), 16);
    engine.SetFooterLine(1, "Stopka", TextAlign::Right, font(), 280);
    ASSERT_TRUE(engine.SetPageNumberFormat("Strona %d", TextAlign::Right, font(), 288));
    engine.SetFont(font());
    for (int p = 0; p < 3; ++p) {
        // NewPage is called only between bodies, so three bodies make exactly three pages.
        if (p > 0) engine.NewPage();
        engine.WriteText(QStringLiteral("body%1").arg(p + 1), 50, 100);
    }
    engine.Finish();
    ASSERT_EQ(engine.PageCount(), 3);

    // Renders the third page at 60 dots per inch when SCREENSHOTS names a folder.
    if (const QString folder = qEnvironmentVariable("SCREENSHOTS"); !folder.isEmpty())
        RenderPage(engine.Document(), 2, 60).save(folder + "/header-footer.png");
    const QList<PdfWord> words = pdfWords(engine);
    const double pageWidth = PaperInches(PaperSize::A4).width() * 25.4;
    for (int page = 1; page <= 3; ++page) {
        const QList<PdfWord> w = onPage(words, page);
        const PdfWord* header = FindWord(w, "Naglowek");
        ASSERT_TRUE(header) << page;
        EXPECT_NEAR(header->x, 20, 0.3); // at the left margin
        EXPECT_NEAR(header->y, 10, 1.5);
        const PdfWord* middle = FindWord(w, "Srodek");
        ASSERT_TRUE(middle);
        EXPECT_NEAR((middle->x + middle->right) / 2, pageWidth / 2, 0.3); // centred on the sheet
        const PdfWord* footer = FindWord(w, "Stopka");
        ASSERT_TRUE(footer);
        EXPECT_NEAR(footer->right, 190, 0.3); // ends at the right margin
        // "Strona n of 3", right-aligned, with the total known only when the document ended.
        const PdfWord* number = FindWord(w, QString::number(page));
        // On page 3 the page number and the total are both "3". The second match (nth 1) is
        // therefore the total there, while on pages 1 and 2 the first "3" is the total.
        const PdfWord* total = FindWord(w, "3", page == 3 ? 1 : 0);
        ASSERT_TRUE(number && total);
        EXPECT_NEAR(total->right, 190, 0.3);
        EXPECT_NEAR(total->y, 288, 1.5);
        EXPECT_TRUE(FindWord(w, "of"));
        EXPECT_TRUE(FindWord(w, QStringLiteral("body%1").arg(page)));
    }
}

// A format is accepted only with exactly one integer conversion, which may carry flags, a width or
// a precision: "%.3d" with 7 gives "007". "%%" is a literal percent sign. Formats with no %d, with
// two of them, with %s or with a lone % are rejected. SetPageNumberFormat returns false for a
// rejected format and shows one message box, which the scripted person records.
TEST(PrintEngine, PageNumberFormats) {
    const struct {
        const char* format;
        int number;
        bool ok;
        const char* text;
    } cases[] = {
        {"Strona %d", 7, true, "Strona 7"},
        {"%3d", 7, true, "  7"},
        {"%-3d|", 7, true, "7  |"},
        {"%.3d", 7, true, "007"},
        {"100%% - %d", 2, true, "100% - 2"},
        {"bez numeru", 1, false, ""},
        {"%d z %d", 1, false, ""},
        {"%s", 1, false, ""},
        {"%", 1, false, ""},
    };
    for (const auto& c : cases) {
        QString out;
        EXPECT_EQ(FormatPageNumber(c.format, c.number, &out), c.ok) << c.format;
        if (c.ok) {
            EXPECT_EQ(out, c.text) << c.format;
        }
    }
    ScriptedInteraction person;
    PageRecorder engine;
    engine.Start();
    EXPECT_FALSE(engine.SetPageNumberFormat("Strona", TextAlign::Left, font(), 10));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].text, "Error in page number formatting.");
}

// Columns are numbered 1 to 20. Setting column 21 or 0 fails, and writing to column 25 fails and
// prints nothing. Each failure shows the same message, which makes three boxes. Column 1 starts at
// 30 mm, and a right-aligned column 20 text ends at 120 mm. The margin-right text ends at the
// right margin, 180 mm.
TEST(PrintEngine, ColumnsAndMarginAlignedText) {
    ScriptedInteraction person;
    PageRecorder engine;
    engine.Measurement = MeasureType::MM;
    engine.Start();
    engine.SetFont(font(12));
    engine.SetMargins(15, 0, 180, 297);
    EXPECT_TRUE(engine.SetColumn(1, 30));
    EXPECT_TRUE(engine.SetColumn(20, 120));
    EXPECT_FALSE(engine.SetColumn(21, 10));
    EXPECT_FALSE(engine.SetColumn(0, 10));
    engine.WriteColumn(1, "Kolumna", 20);
    engine.WriteColumnRight(20, "Prawa", 30);
    engine.WriteColumn(25, "nic", 40);
    engine.WriteTextMarginRight("Margines", 50);
    // An x of -1 continues straight after the previous text, while any other negative x starts at
    // the left margin, 15 mm.
    engine.WriteText("Lewy ", -5, 60); // a negative x other than -1: at the left margin
    engine.WriteText("Dalej", -1, 60);
    engine.Finish();
    ASSERT_EQ(person.boxes.size(), 3);
    for (const auto& box : person.boxes)
        EXPECT_EQ(box.text, "Column value must be between 1 and 20.");

    const QList<PdfWord> words = pdfWords(engine);
    ASSERT_TRUE(FindWord(words, "Kolumna"));
    EXPECT_NEAR(FindWord(words, "Kolumna")->x, 30, 0.3);
    ASSERT_TRUE(FindWord(words, "Prawa"));
    EXPECT_NEAR(FindWord(words, "Prawa")->right, 120, 0.3);
    EXPECT_FALSE(FindWord(words, "nic"));
    ASSERT_TRUE(FindWord(words, "Margines"));
    EXPECT_NEAR(FindWord(words, "Margines")->right, 180, 0.3);
    ASSERT_TRUE(FindWord(words, "Lewy") && FindWord(words, "Dalej"));
    EXPECT_NEAR(FindWord(words, "Lewy")->x, 15, 0.3);
    EXPECT_GT(FindWord(words, "Dalej")->x, FindWord(words, "Lewy")->right); // just after it and its blank
    EXPECT_LT(FindWord(words, "Dalej")->x, FindWord(words, "Lewy")->right + 2);
}

// The detail area spans 0 to 100 mm and automatic paging is on. The first wrapped text runs past
// the bottom and continues on page 2. The same text with keep-together does not fit the room left,
// so it starts whole at the top of page 3, where its first line is "one two".
TEST(PrintEngine, KeepTogetherMovesAWrappedTextThatDoesNotFitToANewPage) {
    PageRecorder engine;
    engine.Measurement = MeasureType::MM;
    engine.Start();
    engine.SetFont(font(10));
    engine.SetDetailArea(0, 100);
    engine.AutomaticPaging = true;
    const QString text = "one two three four five six seven eight nine ten";
    engine.WriteWrapped(text, 10, 25, 90); // split across pages without keep-together
    const int split = engine.PageCount();
    engine.WriteWrapped(text, 10, 25, 90, true);
    engine.Finish();
    EXPECT_EQ(split, 2);
    ASSERT_EQ(engine.PageCount(), 3);
    const QList<PrintCommand> together = TextsOf(engine, 2);
    ASSERT_FALSE(together.isEmpty());
    EXPECT_EQ(together.first().text, "one two");
    EXPECT_NEAR(together.first().p1.y() * 25.4, 0, 1e-6); // at the top of the detail area
}

// Coordinates are in inches and the page is rendered at 50 dots per inch, so the helper at()
// multiplies by 50 to reach a pixel. The flood fill from (2,2) is stopped by the black square from
// 1 to 3, so points inside are red and points outside are white. The pie's box is 4 to 6, drawn
// from (6,5) to (5,4), so only its upper right quarter is green. The clear ellipse shows its
// outline at y 5 but leaves its centre (2,6) white.
TEST(PrintEngine, FurtherShapesAtTheirPlaces) {
    PageRecorder engine;
    engine.Measurement = MeasureType::Inches;
    engine.Start();
    // A frame closed on all sides, flooded from inside: the fill stops at the border.
    engine.SetPenColor(Qt::black);
    engine.SetLineWidth(2);
    engine.SetBrushStyle(Qt::NoBrush);
    engine.Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    engine.SetBrushColor(Qt::red);
    engine.SetBrushStyle(Qt::SolidPattern);
    engine.FloodFill(2, 2, Qt::black);
    // A blue filled rectangle; a pie (quarter from three to twelve o'clock) in green.
    engine.SetBrushColor(Qt::blue);
    engine.FillRect(4, 1, 5, 2);
    engine.SetBrushColor(Qt::green);
    engine.Pie(4, 4, 6, 6, 6, 5, 5, 4);
    // An ellipse with a clear brush leaves its inside as it was.
    engine.SetBrushStyle(Qt::NoBrush);
    engine.Ellipse(1, 5, 3, 7);
    engine.MoveTo(1, 8);
    engine.LineTo(6, 8);
    engine.Finish();

    const QImage page = RenderPage(engine.Document(), 0, 50);
    if (const QString folder = qEnvironmentVariable("SCREENSHOTS"); !folder.isEmpty())
        page.save(folder + "/shapes.png");
    const auto at = [&](double x, double y) { return QColor(page.pixel(int(x * 50), int(y * 50))); };
    EXPECT_EQ(at(2, 2), QColor(Qt::red));
    EXPECT_EQ(at(1.5, 2.8), QColor(Qt::red));
    EXPECT_EQ(at(0.5, 2), QColor(Qt::white)); // outside the frame
    EXPECT_EQ(at(3.5, 2), QColor(Qt::white));
    EXPECT_EQ(at(4.5, 1.5), QColor(Qt::blue));
    EXPECT_EQ(at(5.5, 4.6), QColor(Qt::green)); // the upper right quarter
    EXPECT_EQ(at(4.5, 5.5), QColor(Qt::white)); // the lower left is not part of the pie
    EXPECT_EQ(at(2, 6), QColor(Qt::white));
    EXPECT_LT(qGray(at(2, 5.01).rgb()), 160); // the ellipse's outline (smoothed edges)
    EXPECT_LT(qGray(at(3, 8.01).rgb()), 160); // the line drawn by MoveTo and LineTo
}

// At 254 dots per inch there are 10 pixels per millimetre. With the factor set to 0, the frame
// drawn with false becomes a one-pixel hairline. The frame drawn with true keeps its 3 mm width,
// centred on the edge at 100 mm, so it covers 98.5 to 101.5 mm: 101 is dark and 102 is white.
TEST(PrintEngine, LineWidthFactorZeroGivesHairlinesMillimetresStay) {
    PageRecorder engine;
    engine.Measurement = MeasureType::MM;
    engine.LineWidthFactor = 0;
    engine.Start();
    engine.DrawFrame(3, false, 10, 10, 60, 60);
    engine.DrawFrame(3, true, 100, 10, 150, 60);
    engine.Finish();
    const QImage page = RenderPage(engine.Document(), 0, 254); // 10 dots per millimetre
    const auto grey = [&](double xmm, double ymm) { return qGray(page.pixel(int(xmm * 10), int(ymm * 10))); };
    EXPECT_LT(grey(10, 30), 200);  // the hairline is there
    EXPECT_EQ(grey(11, 30), 255);  // and thin
    EXPECT_LT(grey(101, 30), 100); // 3 mm wide: 1 mm inside the edge is still the line
    EXPECT_EQ(grey(102, 30), 255); // 3 mm centred on the edge: 1.5 mm on each side
}

// Answers "yes, cancel" at the given poll.
class CancellingProgress : public PrintProgress {
public:
    // Poll returns true from call number "at" onward. The recorded texts, positions and open state
    // let the tests check what the engine showed.
    explicit CancellingProgress(int at) : at_(at) {}
    void Open(const QString& text, const QString& cancel, bool, int) override {
        texts.append(text + u'|' + cancel);
        open = true;
    }
    void SetPosition(int p) override { positions.append(p); }
    bool Poll() override { return ++polls >= at_; }
    void Close() override { open = false; }
    QStringList texts;
    QList<int> positions;
    int polls = 0;
    bool open = false;

private:
    int at_;
};

// Cancelling at the first poll makes Run return false. The engine then reports Cancelled, fires
// OnCancel, keeps no pages and has closed the progress window it opened once.
TEST(PrintEngine, CancelWhileBuildingLeavesNoPages) {
    TScriptPrinter printer;
    CancellingProgress progress(1);
    printer.Engine().Progress = &progress;
    bool cancelEvent = false;
    printer.Engine().OnCancel = [&] { cancelEvent = true; };
    EXPECT_FALSE(RunScript(printer, "PAGE 0,0\nT=10,10|one\nPAGE 0,0\nT=10,10|two\n"));
    EXPECT_TRUE(printer.Engine().Cancelled());
    EXPECT_TRUE(cancelEvent);
    EXPECT_EQ(printer.Engine().PageCount(), 0);
    EXPECT_EQ(progress.texts, QStringList{"Przygotowuję wydruk.......|Porzuć"});
    EXPECT_FALSE(progress.open); // Finish closed the window

    // The next run starts afresh.
    printer.Engine().Progress = nullptr;
    EXPECT_TRUE(RunScript(printer, "PAGE 0,0\nT=10,10|one\n"));
    EXPECT_EQ(printer.Engine().PageCount(), 1);
}

// The three-page document is built first, and each write below is cancelled at a different poll.
TEST(PrintEngine, CancelledPdfLeavesNoFileAndKeepsAnEarlierOne) {
    TScriptPrinter printer;
    ASSERT_TRUE(
        RunScript(printer, "PAGE 0,0\nT=10,10|one\nPAGE 0,0\nT=10,10|two\nPAGE 0,0\nT=10,10|three\n"));
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.pdf");
    CancellingProgress atSecondPage(2);
    // Cancelling at the second poll leaves neither the target file nor any other file in the
    // folder.
    EXPECT_FALSE(WritePdf(printer.Engine().Document(), fresh, QString(), {}, &atSecondPage));
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(atSecondPage.texts, QStringList{"Drukowanie.......|Przerwij wydruk"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()); // no temporary file left

    const QString earlier = dir.filePath("earlier.pdf");
    ASSERT_TRUE(WritePdf(printer.Engine().Document(), earlier));
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    CancellingProgress atOnce(1);
    // A cancelled write to a path that already exists leaves the earlier file's bytes unchanged.
    EXPECT_FALSE(WritePdf(printer.Engine().Document(), earlier, QString(), {2}, &atOnce));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    CancellingProgress never(1000);
    EXPECT_TRUE(WritePdf(printer.Engine().Document(), fresh, QString(), {}, &never));
    // Without cancelling, the progress positions are percentages after each of the three pages:
    // 100*1/3 = 33, 66 and 100. Page 3 holds the single word "three".
    EXPECT_EQ(never.positions, (QList<int>{33, 66, 100}));
    EXPECT_EQ(onPage(ReadPdfWords(fresh), 3).size(), 1);
}

// Documents printed together keep their own sheets and their own page numbers; the ISO sheets
// are exact (A4 595.28 x 841.89 pt) and a text stays where it was placed.
TEST(PrintEngine, AppendedDocumentsKeepTheirSheetsAndNumbers) {
    // The A4 script prints "Strona " and the page number in its footer. The A5 script sets a
    // landscape sheet with one page.
    TScriptPrinter a4, a5;
    ASSERT_TRUE(RunScript(a4, "FORM=A4\nMEASURE=MM\nFOOTER 10\nT=100,2|STR 'Strona '+PAGE\nENDFOOTER\n"
                              "PAGE 0,0\nT=20,30|one\nPAGE 0,0\nT=20,30|two\n"));
    ASSERT_TRUE(RunScript(a5, "FORM=A5\nLANDSCAPE\nMEASURE=MM\nPAGE 0,0\nT=20,30|three\n"));
    PageRecorder together;
    // The appended pages keep their own numbering, so the A5 page is number 1 again in the joined
    // document.
    together.AppendPages(a4.Engine());
    together.AppendPages(a5.Engine());
    ASSERT_EQ(together.PageCount(), 3);
    EXPECT_EQ(together.Pages()[2].number, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("together.pdf");
    ASSERT_TRUE(WritePdf(together.Document(), pdf));
    // The sheets as the PDF states them (whole points: the writer rounds, within 0.5 pt).
    QProcess info;
    info.start("pdfinfo", {"-box", "-f", "1", "-l", "3", pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    QList<QSizeF> sheets;
    // Captures the third and fourth numbers of each MediaBox, which are the sheet's width and
    // height in points.
    static const QRegularExpression box(R"(MediaBox:\s+[\d.]+\s+[\d.]+\s+([\d.]+)\s+([\d.]+))");
    for (auto it = box.globalMatch(QString::fromUtf8(info.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        sheets.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    ASSERT_EQ(sheets.size(), 3);
    const QSizeF a4Sheet(595.28, 841.89), a5Landscape(595.28, 419.53);
    for (int i = 0; i < 3; ++i) {
        const QSizeF want = i < 2 ? a4Sheet : a5Landscape;
        EXPECT_NEAR(sheets[i].width(), want.width(), 0.5) << i;
        EXPECT_NEAR(sheets[i].height(), want.height(), 0.5) << i;
    }
    const QList<PdfWord> words = ReadPdfWords(pdf);
    const PdfWord* two = FindWord(words, "two");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->page, 2);
    EXPECT_NEAR(two->x, 20, 0.3);
    const PdfWord* three = FindWord(words, "three");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->page, 3);
    EXPECT_NEAR(three->x, 20, 0.3);
    // Page 2 holds "two" together with its footer words "Strona" and "2", which makes three words.
    EXPECT_EQ(onPage(words, 2).size(), 3); // "two" and its own "Strona 2"
}

} // namespace
