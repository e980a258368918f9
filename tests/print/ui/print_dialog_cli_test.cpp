// Every template of every form printed through the print dialog (as the editor sets it up) and
// through `sumaris-cli print`: the same pages with the same words, every page an A4 sheet.
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../PrintTestSupport.h"
#include "support/CliRunner.h"
#include "support/QtPrint.h"

#include "forms/FormTypes.h"
#include "print/PrintList.h"
#include "print/ui/PrintDialog.h"
#include "util/Encoding.h"

namespace {

// What is compared of one PDF: the size of every page in points and its text cut into words, with
// no positions, so two files match when they have the same page count and the same words in the
// same order.
struct PdfFacts {
    QList<QSizeF> pages; // points
    QStringList words;
};

// Both facts come from the external pdfinfo and pdftotext tools. If either tool is missing or does
// not finish within 30 s, its output is empty and so are the matching facts. The test then stops
// at its check that the command line gave pages.
PdfFacts ReadPdf(const QString& pdf) {
    PdfFacts facts;
    QProcess info;
    // The page range 1 to 9999 makes pdfinfo report a box for every page and not only the first,
    // so the number of MediaBox lines is the number of pages.
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"),
                                           QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    info.waitForFinished(30000);
    // MediaBox: the sheet in points (the PDF writer rounds to whole points, within 0.5 pt).
    static const QRegularExpression size(
        QStringLiteral(R"(MediaBox:\s+[\d.]+\s+[\d.]+\s+([\d.]+)\s+([\d.]+))"));
    // Each MediaBox match gives one page: the first two numbers (the box's origin) are skipped,
    // and the third and fourth become width and height.
    for (auto it = size.globalMatch(QString::fromUtf8(info.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        facts.pages.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    // Splitting on any run of whitespace, and dropping empty parts, makes line breaks and spacing
    // irrelevant; only the order of the words counts.
    facts.words = QString::fromUtf8(text.readAllStandardOutput())
                      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return facts;
}

TEST(PrintDialogAndCli, EveryTemplateOfEveryFormGivesTheSamePagesOnA4) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("doc.txt");
    // One text, written in the 1250 encoding, is printed by every form type and every template.
    const QString text = "1=5260250995\r\n6=1\r\n12=Kowalski\r\n13=Jan\r\n30=1234.5\r\n52=85000.5\r\n";
    WriteTextFile1250(doc, text);
    int printed = 0;
    for (const FormType& type : AllFormTypes()) {
        const QString code = type.typeCode();
        const QList<PrintTemplateEntry> list = BuildPrintList(code);
        ASSERT_FALSE(list.isEmpty()) << code.toStdString();
        for (int i = 0; i < list.size(); ++i) {
            SCOPED_TRACE((code + " " + list[i].name).toStdString());
            const QString cliPdf = dir.filePath(QStringLiteral("cli-%1-%2.pdf").arg(code).arg(i));
            // The command line picks the template by name, while the dialog below gets it by its
            // index in the same list, so both print the same entry.
            const CliResult r = RunCliTool({"print", code, doc, "--template", list[i].name, "-o", cliPdf});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();

            TfrmPrint dialog;
            ASSERT_TRUE(
                SetUpPrintDialog(dialog, code, i, ReadTextFile(doc), type.editorCaption(), QString()));
            const QString dialogPdf = dir.filePath(QStringLiteral("dialog-%1-%2.pdf").arg(code).arg(i));
            dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
            dialog.Printer().setOutputFileName(dialogPdf);
            ASSERT_TRUE(dialog.Drukuj());

            const PdfFacts cli = ReadPdf(cliPdf), shown = ReadPdf(dialogPdf);
            ASSERT_FALSE(cli.pages.isEmpty());
            EXPECT_EQ(shown.pages.size(), cli.pages.size());
            EXPECT_EQ(shown.words, cli.words);
            // A4 is 210 × 297 mm; at 72 points per inch that is 210 / 25.4 × 72 = 595.28 by 297 /
            // 25.4 × 72 = 841.89 points. The 0.5 pt tolerance covers the writer's rounding to
            // whole points.
            for (const QSizeF& page : cli.pages + shown.pages) {
                EXPECT_NEAR(page.width(), 595.28, 0.5);
                EXPECT_NEAR(page.height(), 841.89, 0.5);
            }
            ++printed;
        }
        // The form's own template stands first, before the printout generated from its layout.
        EXPECT_TRUE(list.first().path.endsWith(".svg")) << code.toStdString();
        // The last entry must be the printout generated from the form's layout.
        EXPECT_TRUE(list.last().fromLayout) << code.toStdString();
    }
    // The count holds only if every form type has exactly two templates: its SVG form and its
    // layout printout.
    EXPECT_EQ(printed, 2 * AllFormTypes().size());
}

} // namespace
