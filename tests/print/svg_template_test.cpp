// Report templates in SVG: placeholders, pages and the graphics layer printed to PDF and read
// back, damaged files refused with a reason, the report options' page order.
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "print/PagePainter.h"
#include "print/PrintJob.h"
#include "print/PrintList.h"
#include "print/SvgTemplate.h"
#include "support/RecordedPages.h"
#include "util/Encoding.h"

namespace {

const QString kFixture = QStringLiteral(TEST_FIXTURES "/report.svg");

QList<PdfWord> printFixture(const QString& doc, const PrintOptions& options, QTemporaryDir& dir) {
    PrintTemplateEntry entry{"report.svg", kFixture, "", false};
    TScriptPrinter printer;
    QString error;
    EXPECT_TRUE(RunTemplate(entry, "TFRMPIT_37", doc, options, printer, &error)) << error.toStdString();
    const QString pdf = dir.filePath("r.pdf");
    WritePdf(printer.Engine().Document(), pdf);
    return ReadPdfWords(pdf);
}

TEST(SvgTemplate, PlaceholdersFollowTheValueRules) {
    const QMap<QString, QVariant> vars = {{"12", "Kowalski"},
                                          {"52", 1234567.5},
                                          {"53", -0.5},
                                          {"56", 9876.4},
                                          {"6", 1.0},
                                          {"1", 1234563218.0},
                                          {"163", "12345678901234567890123456"},
                                          {"67", "-,--"},
                                          {"wer", "Sumaris 2022 4.14"}};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{12}", "Kowalski"},
        {"Nazwisko: {12}.", "Nazwisko: Kowalski."},
        {"{52:kwota}", "1 234 567,50"},
        {"{53:kwota}", "-0,50"},
        {"{56:calk}", "9 876"},
        {"{52}", "1234567,5"},
        {"{67:kwota}", "-,--"}, // a zero passed as the ZeroAs text prints as that text
        {"{6=1?X}{6=2?Y}", "X"},
        {"{12=KOWALSKI?tak}", "tak"},
        {"{NIP3223(1)} {nip3322(1)}", "123-45-63-218 123-456-32-18"},
        {"{NRB(163)}", "12 3456 7890 1234 5678 9012 3456"},
        {"{NRB(12)}", ""}, // wrong length: nothing
        {"{NIP3223('1234567890')}", "123-45-67-890"},
        {"[{99}]", "[]"},              // a variable that is not set prints empty
        {"[{NRB(99)}{99=1?X}]", "[]"}, // so does a function or a condition over it
        {"{{12}} {12", "{12} {12"},    // doubled braces and an open one print as written
        {"{nie ma takiego}", "{nie ma takiego}"},
        {"{wer}", "Sumaris 2022 4.14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPlaceholders(c.text, vars), QString::fromUtf8(c.expected)) << c.text;
}

TEST(SvgTemplate, ValuesPrintWhereTheTemplatePlacesThem) {
    QTemporaryDir dir;
    const QString doc =
        "12=Kowalski\r\n52=1234567.5\r\n1=1234567890\r\n163=12345678901234567890123456\r\n6=1\r\n"
        "13=Brzęczyszczykiewicz\r\n14=Nowak\r\n";
    const QList<PdfWord> words = printFixture(doc, PrintOptions(), dir);
    const PdfWord* name = FindWord(words, "Kowalski");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->page, 1);
    EXPECT_NEAR(name->x, 20, 0.3); // x 15 in a layer moved by 5 mm
    EXPECT_GT(name->y, 36);        // baseline at 40 mm, letters above it
    EXPECT_LT(name->y, 38);
    const PdfWord* amount = FindWord(words, "567,50");
    ASSERT_TRUE(amount);
    EXPECT_NEAR(amount->right, 105, 0.3); // anchored at its end
    EXPECT_TRUE(FindWord(words, "123-45-67-890"));
    EXPECT_TRUE(FindWord(words, "3456"));
    EXPECT_TRUE(FindWord(words, "X"));
    EXPECT_FALSE(FindWord(words, "Y"));
    EXPECT_FALSE(FindWord(words, "UKRYTE")); // hidden layer
    const PdfWord* second = FindWord(words, "druga");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    EXPECT_NEAR(second->y, 362 - 307 - 3.3, 0.6); // relative to its own page
    EXPECT_TRUE(FindWord(words, "LOGO"));
    // A value wider than the room its text allows prints smaller, within it; a short one as is.
    const PdfWord* longName = FindWord(words, QString::fromUtf8("Brzęczyszczykiewicz"));
    const PdfWord* shortName = FindWord(words, "Nowak");
    ASSERT_TRUE(longName && shortName);
    EXPECT_NEAR(longName->x, 20, 0.3);
    EXPECT_LE(longName->right, 40.2);
    EXPECT_GT(longName->right, 38);
    EXPECT_GT(shortName->right - shortName->x, 8); // 3.5 mm letters, not shrunk

    PrintOptions plain;
    plain.graphics = false;
    EXPECT_FALSE(FindWord(printFixture(doc, plain, dir), "LOGO"));
}

TEST(SvgTemplate, GraphicsLayerFollowsTheOption) {
    for (bool graphics : {true, false}) {
        PrintOptions o;
        o.graphics = graphics;
        for (const QString& type : {QString("TFRMPIT_37"), QString("TFRMPIT_O")}) {
            const QList<PrintTemplateEntry> list = BuildPrintList(type);
            ASSERT_FALSE(list.isEmpty());
            ASSERT_TRUE(list.first().path.endsWith(".svg"));
            TScriptPrinter printer;
            QString error;
            ASSERT_TRUE(RunTemplate(list.first(), type, "12=Nowak\r\n", o, printer, &error));
            EXPECT_GE(printer.Engine().PageCount(), 2);
            EXPECT_EQ(FilledBoxes(printer.Engine()) > 0, graphics) << type.toStdString();
        }
    }
}

TEST(SvgTemplate, DamagedTemplatesAreRefusedWithAReason) {
    const struct {
        const char* data;
        const char* reason;
    } cases[] = {
        {"", "Premature end of document"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm'><rect></svg>", "wiersz 1"},
        {"<html/>", "to nie jest rysunek SVG"},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", "brak wymiarów strony"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='-5mm' height='297mm'/>",
         "nieprawidłowy rozmiar strony"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm'><inkscape:page/></svg>",
         "wiersz 1"}, // undeclared prefix
        {"<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm'></svg><svg/>", "wiersz 1"},
    };
    for (const auto& c : cases) {
        try {
            SvgTemplate::Parse(QByteArray(c.data), "x.svg");
            ADD_FAILURE() << "accepted: " << c.data;
        } catch (const SvgTemplateError& e) {
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.startsWith("Uszkodzony szablon wydruku x.svg")) << e.what();
            EXPECT_TRUE(what.contains(QString::fromUtf8(c.reason))) << e.what();
        }
    }
    QByteArray deep = "<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm'>";
    for (int i = 0; i < 5000; ++i)
        deep += "<g>";
    EXPECT_THROW(SvgTemplate::Parse(deep, "deep.svg"), SvgTemplateError);
}

// Shapes Qt SVG draws (paths and the like) are kept as drawings and painted when the page is
// replayed, not turned into pictures of up to 4000 x 4000 pixels each (20 paths took 1.35 GB).
// Pictures come from the template itself or the data folder only.
TEST(SvgTemplate, ShapesStayVectorsAndPicturesComeOnlyFromTheTemplateOrTheDataFolder) {
    QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm' "
                     "viewBox='0 0 210 297'>";
    for (int i = 0; i < 20; ++i)
        svg += "<path id='p" + QByteArray::number(i) + "' d='M 0 0 L 210 297 L 0 297 Z' fill='#ccc'/>";
    svg += "</svg>";
    const auto tpl = SvgTemplate::Parse(svg, "paths.svg");
    PageRecorder engine;
    engine.Start();
    tpl->Render(engine, {}, SvgRenderOptions());
    engine.Finish();
    int drawings = 0, pictures = 0;
    for (const PrintCommand& c : engine.Pages()[0].commands) {
        drawings += c.kind == PrintCommand::Drawing;
        pictures += c.kind == PrintCommand::Graphic;
    }
    EXPECT_EQ(drawings, 20);
    EXPECT_EQ(pictures, 0);
    // On paper they are the template's grey.
    const QImage page = RenderPage(engine.Document(), 0, 30);
    EXPECT_EQ(page.pixelColor(10, page.height() - 10), QColor(0xcc, 0xcc, 0xcc));

    const QByteArray png = [] {
        QImage i(2, 2, QImage::Format_RGB32);
        i.fill(Qt::red);
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        i.save(&buffer, "PNG");
        return b.toBase64();
    }();
    const auto withImage = [](const QByteArray& href) {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
               "width='210mm' height='297mm'><image id='i' x='0' y='0' width='10' height='10' xlink:href='" +
               href + "'/></svg>";
    };
    EXPECT_NO_THROW(SvgTemplate::Parse(withImage("data:image/png;base64," + png), "in.svg"));
    QTemporaryDir dir;
    const QString outside = dir.filePath("p.png");
    QImage(2, 2, QImage::Format_RGB32).save(outside);
    for (const QByteArray& href : {outside.toUtf8(), "file://" + outside.toUtf8(), QByteArray("p.png")}) {
        try {
            SvgTemplate::Parse(withImage(href), "out.svg");
            ADD_FAILURE() << "accepted: " << href.constData();
        } catch (const SvgTemplateError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("spoza folderu danych")))
                << e.what();
        }
    }
}

// Every box of a form's layout has its value in the form's report template, so a box added to
// a layout is not silently left off the printout (the program's helper fields, numbered from
// 1000 or in a part marked as not printed, have no box on paper).
TEST(SvgTemplate, ShippedTemplatesPrintEveryBoxOfTheirLayout) {
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(\d+)[:=}])"));
    for (const char* code :
         {"TFRMPIT_37",  "TFRMPIT_O",   "TFRMPIT_D",    "TFRMPIT_2K", "TFRMORD_ZU",  "TFRMPIT_36",
          "TFRMPIT_36S", "TFRMPIT_36L", "TFRMPIT_36LS", "TFRMPIT_28", "TFRMPIT_28S", "TFRMPIT_38",
          "TFRMPIT_39",  "TFRMPIT_16A", "TFRMPIT_19A",  "TFRMPIT_4R", "TFRMPIT_8AR", "TFRMPIT_DSF",
          "TFRMPIT_DZ",  "TFRMPIT_B",   "TFRMPIT_ZG"}) {
        const QString type = QString::fromLatin1(code);
        const QList<PrintTemplateEntry> list = BuildPrintList(type);
        ASSERT_FALSE(list.isEmpty());
        ASSERT_TRUE(list.first().path.endsWith(".svg")) << type.toStdString(); // the paper form first
        QFile f(list.first().path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << type.toStdString();
        const QString svg = QString::fromUtf8(f.readAll());
        QSet<int> printed;
        for (auto it = placeholder.globalMatch(svg); it.hasNext();)
            printed.insert(it.next().captured(1).toInt());
        const auto layout = LayoutForType(FindFormType(type)->typeCode());
        bool helperPart = false;
        for (const LayoutItem& item : layout->items) {
            if (item.type == LayoutItem::Section)
                helperPart = item.text.contains(QString::fromUtf8("nie są drukowane"));
            if (item.type == LayoutItem::Page) helperPart = false;
            if (item.type != LayoutItem::Field || helperPart) continue;
            const FieldDef& field = layout->fields[item.index];
            if (field.number >= 1000 || field.kind == FieldKind::Caption) continue;
            if ((field.kind == FieldKind::Radio || field.kind == FieldKind::Check) &&
                field.label.trimmed().isEmpty())
                continue; // the unlabelled choice that clears a box
            const int number = field.series ? field.number + 100 : field.number; // first row of a series
            EXPECT_TRUE(printed.contains(number)) << type.toStdString() << " box " << number;
        }
    }
}

TEST(SvgTemplate, OnlyAReportTemplateHasPageBoxes) {
    QTemporaryDir dir;
    QFile::copy(kFixture, dir.filePath("two.svg"));
    WriteTextFile1250(dir.filePath("bad.svg"), "<svg");
    WriteTextFile1250(dir.filePath("s.scr"), "PAGE 0,0\r\n");
    const QString list = dir.filePath("Wydruki.dat");
    WriteTextFile1250(
        list,
        QString("TFRMPIT_37;%1/s.scr;%1/two.svg\r\nTFRMPIT_O;%1/two.svg;%1/bad.svg\r\n").arg(dir.path()));
    const QList<PrintTemplateEntry> pit37 = BuildPrintList("TFRMPIT_37", list);
    ASSERT_EQ(pit37.size(), 2);
    EXPECT_EQ(pit37[0].caption, "s.scr");
    EXPECT_EQ(pit37[1].caption, QString::fromUtf8("Raport próbny")); // the template's title
    // A script of the list is not cut to the pages of a report template beside it.
    EXPECT_EQ(EntryPageBoxes(pit37[0]), 0);
    EXPECT_EQ(EntryPageBoxes(pit37[1]), 2);
    const QList<PrintTemplateEntry> pitO = BuildPrintList("TFRMPIT_O", list);
    EXPECT_EQ(pitO[1].caption, "bad.svg");
    EXPECT_EQ(EntryPageBoxes(pitO[1]), 0);
}

TEST(SvgTemplate, ReportOptionsChooseAndOrderThePages) {
    const struct {
        const char* pages;
        int parity;
        bool reverse;
        QList<int> expected;
    } cases[] = {
        {"", 0, false, {1, 2, 3, 4, 5}}, {"", 1, false, {1, 3, 5}},           {"", 2, true, {4, 2}},
        {"", 0, true, {5, 4, 3, 2, 1}},  {"2-4,1,9", 0, false, {2, 3, 4, 1}}, {"2-4", 1, true, {3}},
    };
    for (const auto& c : cases) {
        PrintOptions o;
        o.pages = c.pages;
        o.parity = c.parity;
        o.reverse = c.reverse;
        EXPECT_EQ(ReportPageOrder(5, o), c.expected) << c.pages << " " << c.parity;
    }
}

} // namespace
