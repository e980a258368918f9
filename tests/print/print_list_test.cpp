// The print list of a form, the values handed to templates and their user functions.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "forms/FormTypes.h"
#include "print/PrintList.h"
#include "support/RecordedPages.h"
#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

// Only lines whose first field is the form code are chosen, and the case of the code does not
// matter. The first line names TFRMPIT_37 only in its second field and adds nothing. The
// lower-case line is the one used. The later TFRMPIT_37 line adds nothing either, so "second.scr"
// is absent and only the first matching line counts.
TEST(PrintList, OnlyTheFirstFieldSelectsTheLine) {
    QTemporaryDir dir;
    const QString list = dir.filePath("Wydruki.dat");
    // The list is semicolon-separated text in code page 1250 with CRLF line ends, the same form
    // the shipped list is read in.
    WriteTextFile1250(list, "TFRMPIT_O;TFRMPIT_37;o.scr\r\n"
                            "tfrmpit_37; ;a.scr;;c:\\abs\\b.scr; lead.scr\r\n"
                            "TFRMPIT_37;second.scr\r\n");
    // From "tfrmpit_37; ;a.scr;;c:\abs\b.scr; lead.scr" the code field, the " " field and the
    // empty field drop out. " lead.scr" keeps its leading blank, so kept fields are never trimmed.
    EXPECT_EQ(
        ReadPrintList("TFRMPIT_37", list),
        QStringList({"a.scr", "c:\\abs\\b.scr", " lead.scr"})); // blank fields skipped, others as written
    // A code with no line gives an empty list rather than an error.
    EXPECT_EQ(ReadPrintList("TFRMPIT_D", list), QStringList());
    // A list file that does not exist gives an empty list as well.
    EXPECT_EQ(ReadPrintList("TFRMPIT_37", dir.filePath("missing.dat")), QStringList());
    // An absolute path comes back unchanged; a bare name is joined to the Print folder instead.
    EXPECT_EQ(TemplatePath("c:\\abs\\b.scr"), "c:\\abs\\b.scr");
    EXPECT_TRUE(TemplatePath(" lead.scr").endsWith("Print/ lead.scr")); // the blank stays: no such file
}

// The application folder points at the shipped data so that the loop below builds the real print
// lists.
TEST(PrintList, ASpouseCopyPrintsWithItsBaseFormsTemplates) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QTemporaryDir dir;
    const QString list = dir.filePath("Wydruki.dat");
    WriteTextFile1250(list, "TFRMPIT_B;b.svg;LAYOUT\r\nTFRMPIT_Z;z.svg\r\nTFRMPIT_ZM;own.svg\r\n");
    // TFRMPIT_BM has no line of its own, so it takes the line of TFRMPIT_B, the code without its
    // final M. Every field is kept in order, including the non-file field "LAYOUT".
    EXPECT_EQ(ReadPrintList("TFRMPIT_BM", list), QStringList({"b.svg", "LAYOUT"}));
    EXPECT_EQ(ReadPrintList("tfrmpit_zm", list), QStringList({"own.svg"})); // its own line first
    EXPECT_EQ(ReadPrintList("TFRMPIT_MM", list), QStringList());            // nor has its base one
    EXPECT_EQ(ReadPrintList("TFRMPIT_O", list), QStringList());             // not a spouse copy

    // The shipped list has no lines for spouse copies; each prints its base form's templates,
    // the paper form first.
    int spouses = 0;
    // For every spouse variant the list must be non-empty, must start with an .svg template, and
    // must match its base form's list path for path.
    for (const FormType& type : AllFormTypes()) {
        if (type.role != FormRole::SpouseVariant) continue;
        ++spouses;
        const QList<PrintTemplateEntry> own = BuildPrintList(type.typeCode());
        const QList<PrintTemplateEntry> base = BuildPrintList(FindFormType(type.baseClass)->typeCode());
        ASSERT_FALSE(own.isEmpty()) << type.typeCode().toStdString();
        EXPECT_TRUE(own.first().path.endsWith(".svg")) << type.typeCode().toStdString();
        ASSERT_EQ(own.size(), base.size());
        for (qsizetype i = 0; i < own.size(); ++i)
            EXPECT_EQ(own[i].path, base[i].path) << type.typeCode().toStdString();
    }
    // The shipped form table holds ten spouse variants, so adding or removing one changes this
    // count.
    EXPECT_EQ(spouses, 10);
}

// The caption is the trimmed text after "NAME=" on the last such line. "NAME= Zeznanie PIT-37 "
// wins over the earlier "First". A missing script falls back to its file name.
TEST(PrintList, ScriptCaptionFromItsLastNameLine) {
    QTemporaryDir dir;
    const QString script = dir.filePath("x.scr");
    WriteTextFile1250(script, "NAME=First\r\nPAGE 0,0\r\nNAME= Zeznanie PIT-37 \r\n");
    EXPECT_EQ(TemplateCaption(script), "Zeznanie PIT-37");
    EXPECT_EQ(TemplateCaption(dir.filePath("none.scr")), "none.scr");
}

// The fields are traced through the conversion below. Key 0 is dropped. A value of 0 becomes the
// zero text. "0.5" and "0,5" both become the double 0.5, so a comma counts as a decimal point.
// "0123" and the fifteen-digit number stay text, and "12" becomes 12.0.
TEST(PrintList, ReportVariablesFollowTheValueRules) {
    PrintOptions o;
    o.zeroAs = "-,--";
    const QString doc =
        "0=skipped\r\nx=skipped\r\n1=0\r\n2=0.5\r\n3=0123\r\n4=123456789012345\r\n5=Kowalski\r\n"
        "6=0,5\r\n7=12\r\n8=\r\n";
    auto v = PrepareReportVariables(doc, o, "4.14");
    EXPECT_EQ(v.value("1"), QVariant(QString("-,--")));
    EXPECT_EQ(v.value("2"), QVariant(0.5));
    EXPECT_EQ(v.value("3"), QVariant(QString("0123")));
    EXPECT_EQ(v.value("4"), QVariant(QString("123456789012345")));
    EXPECT_EQ(v.value("5"), QVariant(QString("Kowalski")));
    EXPECT_EQ(v.value("6"), QVariant(0.5));
    EXPECT_EQ(v.value("7"), QVariant(12.0));
    EXPECT_FALSE(v.contains("0"));
    // Besides the numbered fields the result carries a "shaddows" flag, which is true with default
    // options.
    EXPECT_EQ(v.value("shaddows"), QVariant(true));
    // With upperCase set, text values come out in capitals.
    o.upperCase = true;
    v = PrepareReportVariables(doc, o, "4.14");
    EXPECT_EQ(v.value("5"), QVariant(QString("KOWALSKI")));
    // ScriptParams gives numbered pairs. Field 5 sits at index 4, so the entries for 0 and x take
    // no slot in it.
    EXPECT_EQ(ScriptParams(doc, true).value(4), qMakePair(5, QString("KOWALSKI")));
}

// Function names match in any case. NIP3223 groups ten digits 3-2-2-3 and NIP3322 groups them
// 3-3-2-2. Input whose trimmed length is not ten gives an empty result. NRB splits 26 digits into
// 2 followed by six groups of 4. Already spaced or shorter input gives a null string.
TEST(PrintList, UserFunctions) {
    EXPECT_EQ(CallReportFunction("nip3223", "1234567890"), "123-45-67-890");
    EXPECT_EQ(CallReportFunction("NIP3322", "1234567890"), "123-456-78-90");
    EXPECT_EQ(CallReportFunction("NIP3322", "123456789 "), QString()); // trimmed length 9
    EXPECT_EQ(CallReportFunction("NRB", "12345678901234567890123456"), "12 3456 7890 1234 5678 9012 3456");
    EXPECT_TRUE(CallReportFunction("NRB", "12 3456 7890 1234 5678 9012 34").isNull());
}

} // namespace

#include "print/PrintJob.h"
#include "print/ScriptPrinter.h"

namespace {

// PIT/O's list has the report template first and the layout printout second. The printout's
// caption takes the form symbol, so TFRMPIT_DZ prints as "DZ-1". Filled boxes appear only when the
// graphics option is on.
TEST(LayoutPrintout, ShadingFollowsTheGraphicsOption) {
    const QList<PrintTemplateEntry> list = BuildPrintList("TFRMPIT_O");
    ASSERT_EQ(list.size(), 2); // the report template first, the layout printout second
    ASSERT_TRUE(list[1].fromLayout);
    // Printouts are named by the form's symbol, not by its type code.
    EXPECT_EQ(list[1].caption, QString::fromUtf8("PIT/O - wydruk wg układu formularza"));
    EXPECT_TRUE(BuildPrintList("TFRMPIT_DZ").last().caption.startsWith(QStringLiteral("DZ-1 - ")));
    for (bool graphics : {true, false}) {
        PrintOptions o;
        o.graphics = graphics;
        TScriptPrinter printer;
        QString error;
        ASSERT_TRUE(RunTemplate(list[1], "TFRMPIT_O", "12=Nowak\r\n", o, printer, &error))
            << error.toStdString();
        EXPECT_EQ(FilledBoxes(printer.Engine()) > 0, graphics);
    }
    // A template whose file is missing makes RunTemplate fail. The error text is the message
    // followed by the path on its own line.
    PrintTemplateEntry missing{"x.scr", "/nonexistent/x.scr", "x.scr", false};
    TScriptPrinter printer;
    QString error;
    EXPECT_FALSE(RunTemplate(missing, "TFRMPIT_O", "", PrintOptions(), printer, &error));
    EXPECT_EQ(error, "Wybrany formularz nie istnieje\n/nonexistent/x.scr");
}

// PIT-37: box 152 counts the PIT/O attachments, box 52 is an amount. Both printouts print a
// count as the number typed (a zero too) and keep the zero text for amounts.
TEST(Printouts, ACountPrintsAsANumberTheZeroTextIsForAmounts) {
    PrintOptions o;
    o.zeroAs = "-,--";
    // Every template in the PIT-37 list is checked against the same data. The count 0 prints as
    // "0", and 2.00 prints as "2" and never as "2,00". Only the amount in box 52 takes the zero
    // text.
    for (const PrintTemplateEntry& entry : BuildPrintList("TFRMPIT_37")) {
        SCOPED_TRACE(entry.name.toStdString());
        TScriptPrinter printer;
        QString error;
        ASSERT_TRUE(
            RunTemplate(entry, "TFRMPIT_37", "152=0\r\n153=2.00\r\n154=\r\n52=0\r\n", o, printer, &error))
            << error.toStdString();
        QStringList texts;
        // Texts from all pages are trimmed before counting, so padding and page placement do not
        // change the counts.
        for (int p = 0; p < printer.Engine().PageCount(); ++p)
            for (const PrintCommand& c : TextsOf(printer.Engine(), p))
                texts.append(c.text.trimmed());
        EXPECT_EQ(texts.count("-,--"), 1); // box 52
        EXPECT_GE(texts.count("0"), 1);    // box 152
        EXPECT_EQ(texts.count("2"), 1);    // box 153
        EXPECT_EQ(texts.count("2,00"), 0);
    }
}

} // namespace
