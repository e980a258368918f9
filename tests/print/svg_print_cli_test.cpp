// The shipped PIT-37 report template through the command-line tool: values in their boxes, the
// template list, and a damaged template ending the run with one line and status 2.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "util/Encoding.h"

namespace {

struct CliResult {
    int status = -1;
    QString out, err;
};

CliResult cli(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, QStringList{"--utf8"} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(SvgTemplateCli, Pit37ValuesLandInTheirBoxes) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("pit37.txt");
    WriteTextFile1250(doc, "12=Kowalski\r\n6=1\r\n52=85000\r\n53=3000\r\n56=9876\r\n65=0\r\n");
    const QString pdf = dir.filePath("p.pdf");
    const QString program = SOURCE_ROOT "/build/bin/sumaris-cli";
    const CliResult r = cli(program, {"print", "TFRMPIT_37", doc, "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QList<PdfWord> words = ReadPdfWords(pdf);
    // The value stands below its box's number and caption, inside the box.
    const PdfWord* caption = FindWord(words, "12.");
    const PdfWord* value = FindWord(words, "Kowalski");
    ASSERT_TRUE(caption && value);
    EXPECT_EQ(value->page, caption->page);
    EXPECT_NEAR(value->x, caption->x, 1.0);
    EXPECT_GT(value->y, caption->y);
    EXPECT_LT(value->y, caption->y + 8);
    // An amount with grouped thousands and grosze, at the right edge of its box (the next
    // box's number stands just beyond it).
    const PdfWord* amount = FindWord(words, "000,00");
    const PdfWord* next = FindWord(words, "53.");
    ASSERT_TRUE(amount && next);
    EXPECT_TRUE(FindWord(words, "85"));
    EXPECT_LT(amount->right, next->x);
    EXPECT_GT(amount->right, next->x - 4);
    EXPECT_TRUE(FindWord(words, "9") && FindWord(words, "876")); // whole złoty, grouped
    EXPECT_TRUE(FindWord(words, "-,--"));                        // zero as ZeroAs
    EXPECT_TRUE(FindWord(words, "X"));

    const CliResult list = cli(program, {"print", "list", "TFRMPIT_37"});
    EXPECT_EQ(list.out.section('\n', 0, 0), "PIT-37.svg\tPIT-37 (29) - wzór formularza");
    EXPECT_TRUE(list.out.section('\n', 1, 1).startsWith("LAYOUT\t"));
}

// One box of each family of report templates: an amount stands right-aligned in its box, just
// before the number of the box to its right (in a table, the next column); a text stands below
// its box's number.
TEST(SvgTemplateCli, ValuesLandInTheirBoxesOnEveryFamilyOfTemplates) {
    struct Case {
        const char* type;
        int box;
        const char* value;   // as written in the document
        const char* printed; // the last word of the printed value
        const char* nextBox; // the number of the box to the right; none for a text
    };
    const Case cases[] = {
        {"TFRMPIT_36", 47, "4321.87", "321,87", "48."},   // table of exempt revenue
        {"TFRMPIT_36L", 71, "4321.87", "321,87", "72."},  // plain row of boxes
        {"TFRMPIT_28", 354, "4321.87", "321,87", "355."}, // second line of the table of rates
        {"TFRMPIT_38", 20, "4321.87", "321,87", "21."},
        {"TFRMPIT_39", 120, "4321.87", "321,87", "121."},
        {"TFRMPIT_16A", 10, "4321.87", "321,87", "11."}, // month table
        {"TFRMPIT_4R", 22, "4321", "321", "23."},        // month table, whole numbers
        {"TFRMPIT_ZG", 8, "4321.87", "321,87", "9."},
        {"TFRMPIT_DSF", 8, "Nowakowska", "Nowakowska", nullptr},
    };
    const QString program = SOURCE_ROOT "/build/bin/sumaris-cli";
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " box " + std::to_string(c.box));
        const QString doc = dir.filePath(QString(c.type) + ".txt");
        WriteTextFile1250(doc, QString("%1=%2\r\n").arg(c.box).arg(c.value));
        const QString pdf = dir.filePath(QString(c.type) + ".pdf");
        const CliResult r = cli(program, {"print", c.type, doc, "-o", pdf});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QList<PdfWord> words = ReadPdfWords(pdf);
        const PdfWord* number = FindWord(words, QString("%1.").arg(c.box));
        const PdfWord* value = FindWord(words, c.printed);
        ASSERT_TRUE(number && value);
        EXPECT_EQ(value->page, number->page);
        EXPECT_GT(value->y, number->y);
        EXPECT_LT(value->y, number->y + 8);
        if (!c.nextBox) {
            EXPECT_NEAR(value->x, number->x, 1.0);
            continue;
        }
        const PdfWord* next = FindWord(words, c.nextBox);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->page, number->page);
        EXPECT_NEAR(next->y, number->y, 0.5); // the boxes stand side by side
        EXPECT_LT(value->right, next->x);
        EXPECT_GT(value->right, next->x - 4);
    }
}

// Rows of a series print one under another, each under its own heading.
TEST(SvgTemplateCli, SeriesRowsPrintUnderTheirHeadings) {
    struct Case {
        const char* type;
        const char* doc;
        const char* printed;
    };
    const Case cases[] = {
        {"TFRMPIT_DZ", "1000=3\r\n201=11111111111\r\n301=22222222222\r\n401=33333333333\r\n", "22222222222"},
        {"TFRMPIT_B", "1000=3\r\n114=1000\r\n214=4321.87\r\n314=2000\r\n", "321,87"},
    };
    const QString program = SOURCE_ROOT "/build/bin/sumaris-cli";
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QString doc = dir.filePath(QString(c.type) + ".txt");
        WriteTextFile1250(doc, QString::fromLatin1(c.doc));
        const QString pdf = dir.filePath(QString(c.type) + ".pdf");
        const CliResult r = cli(program, {"print", c.type, doc, "-o", pdf});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QList<PdfWord> words = ReadPdfWords(pdf);
        const PdfWord* second = FindWord(words, "C.2.");
        const PdfWord* third = FindWord(words, "C.3.");
        const PdfWord* value = FindWord(words, c.printed);
        ASSERT_TRUE(second && third && value);
        EXPECT_EQ(value->page, second->page);
        EXPECT_GT(value->y, second->y);
        EXPECT_TRUE(third->page > value->page || third->y > value->y);
    }
}

// A paper form has a fixed number of rows; a document may hold more. The rows beyond the
// template print after the form, so nothing typed is missing from the printout.
TEST(SvgTemplateCli, RowsBeyondTheTemplatePrintAfterTheForm) {
    QString text = QStringLiteral("1=44051401359\r\n1000=6\r\n");
    for (int i = 1; i <= 6; ++i)
        text += QStringLiteral("%1=DAROBIORCA%2\r\n%3=%4.50\r\n")
                    .arg(73 + 100 * i)
                    .arg(i)
                    .arg(74 + 100 * i)
                    .arg(i * 1000);
    QTemporaryDir dir;
    const QString doc = dir.filePath("o.txt");
    WriteTextFile1250(doc, text);
    const QString pdf = dir.filePath("o.pdf");
    const CliResult r = cli(SOURCE_ROOT "/build/bin/sumaris-cli", {"print", "TFRMPIT_O", doc, "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<PdfWord> words = ReadPdfWords(pdf);
    const PdfWord* fourth = FindWord(words, "DAROBIORCA4");
    const PdfWord* fifth = FindWord(words, "DAROBIORCA5");
    const PdfWord* sixth = FindWord(words, "DAROBIORCA6");
    ASSERT_TRUE(fourth && fifth && sixth);
    EXPECT_GT(fifth->page, fourth->page);
    EXPECT_TRUE(FindWord(words, "D.5."));
    EXPECT_TRUE(FindWord(words, "6") && FindWord(words, "000,50"));
    // A document whose rows all fit gets no such page.
    WriteTextFile1250(doc, QStringLiteral("1=44051401359\r\n1000=1\r\n173=DAROBIORCA1\r\n"));
    ASSERT_EQ(cli(SOURCE_ROOT "/build/bin/sumaris-cli", {"print", "TFRMPIT_O", doc, "-o", pdf}).status, 0);
    EXPECT_FALSE(FindWord(ReadPdfWords(pdf), "zmieściły"));
}

TEST(SvgTemplateCli, DamagedTemplateEndsWithOneLineAndStatus2) {
    // A program folder of its own whose PIT-37 template is damaged.
    QTemporaryDir dir;
    const QString program = dir.filePath("sumaris-cli");
    ASSERT_TRUE(QFile::copy(SOURCE_ROOT "/build/bin/sumaris-cli", program));
    QDir(dir.path()).mkpath("_BIN2022/Print");
    const QDir data(SOURCE_ROOT "/data/_BIN2022");
    for (const QString& e : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e != "Print") QFile::link(data.filePath(e), dir.filePath("_BIN2022/" + e));
    WriteTextFile1250(dir.filePath("_BIN2022/Print/Wydruki.dat"), "TFRMPIT_37;PIT-37.svg;LAYOUT\r\n");
    QFile bad(dir.filePath("_BIN2022/Print/PIT-37.svg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm'>\n<text>{12}</tex>");
    bad.close();
    const QString doc = dir.filePath("d.txt");
    WriteTextFile1250(doc, "12=Kowalski\r\n");
    const CliResult r = cli(program, {"print", "TFRMPIT_37", doc, "-o", dir.filePath("o.pdf")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Uszkodzony szablon wydruku PIT-37.svg")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("wiersz 2")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("o.pdf")));
}

} // namespace
