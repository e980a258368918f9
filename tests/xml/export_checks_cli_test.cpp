// sumaris-cli export as the last step before the tax office: the declaration's figures from its
// attachments brought up to date, its attachments carrying its identity, its check messages
// stopping the export unless forced, and no box that only shows its mask's literals written.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/QtPrint.h"

#include "forms/EditMask.h"
#include "forms/FormDocument.h"
#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "import/AttachmentFigures.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"

namespace {

class ExportChecksCli : public ::testing::Test {
protected:
    // Points the app folder at the source tree's data folder once for the whole suite;
    // TearDownTestSuite sets it back to an empty path so later suites do not inherit it.
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }
    // Each test gets its own temporary folder, removed with the fixture; every input text and the
    // out.xml the CLI may write live in it.
    QTemporaryDir dir;
    // Returns the path of the file written, so the result can be passed straight into the CLI
    // arguments.
    QString write(const QString& name, const QByteArray& bytes) {
        return WriteTestFile(dir.path(), name, bytes);
    }
};

TEST_F(ExportChecksCli, ChecksStopTheExportUnlessForcedAndAttachmentsFollowTheDeclaration) {
    // A PIT-38 whose identifier was corrected after its two PIT/ZG were made, and which names no
    // tax office: the rules have something to say.
    const QByteArray declaration = "1=44051401359\r\n4=2022\r\n6=1\r\n8=NOWAK\r\n9=ANNA\r\n10=14.05.1944\r\n"
                                   "20=50000\r\n21=40000\r\n";
    const QString decl = write(QStringLiteral("pit38.txt"), declaration);
    // Both PIT/ZG texts carry an identity (80010112345, KOWALSKI) that differs from the
    // declaration's.
    const QString de = write(QStringLiteral("de.txt"), "1=80010112345\r\n3=KOWALSKI\r\n4=JAN\r\n6=NIEMCY\r\n"
                                                       "7=DE\r\n32=2000\r\n33=500\r\n");
    const QString us = write(QStringLiteral("us.txt"), "1=80010112345\r\n3=KOWALSKI\r\n4=JAN\r\n6=USA\r\n"
                                                       "7=US\r\n32=3000\r\n33=500\r\n");
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    const QStringList args = {QStringLiteral("--utf8"),       QStringLiteral("export"),
                              QStringLiteral("TFRMPIT_38"),   decl,
                              QStringLiteral("--attachment"), QStringLiteral("TFRMPIT_ZG=") + de,
                              QStringLiteral("--attachment"), QStringLiteral("TFRMPIT_ZG=") + us,
                              QStringLiteral("-o"),           out};

    // The expected check messages come from running the same preparation in-process, with the two
    // attachments given as empty texts. Asserting that there is at least one message makes sure
    // the refusal below comes from the checks.
    const QStringList messages =
        PrepareDeclaration(
            QStringLiteral("TFRMPIT_38"), QString::fromLatin1(declaration),
            {{QStringLiteral("TFRMPIT_ZG"), QString()}, {QStringLiteral("TFRMPIT_ZG"), QString()}})
            .messages;
    ASSERT_FALSE(messages.isEmpty());
    // Without --force the checks must stop the export: status 1 and no out.xml written.
    CliResult r = RunCliTool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(out));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(u"kontrola formularza wykazała błędy")) << r.err.toStdString();
    // Each message must appear in the CLI's error output, compared after simplified() collapses
    // its whitespace.
    for (const QString& m : messages)
        EXPECT_TRUE(err.contains(m.simplified())) << m.toStdString();

    // These are the same arguments plus --force, so the same messages no longer stop the export.
    r = RunCliTool(args + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    // Both attachments counted, and the credit computed from both.
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("P_69>2</")))) << xml.toStdString();
    // P_32 is expected to be 950.
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("P_32>950</")))) << xml.toStdString();
    // Two attachment elements, each matched once by its opening tag and once by its closing tag,
    // give 4.
    EXPECT_EQ(xml.count(QStringLiteral("Zalacznik_PIT_ZG>")), 4);
}

TEST_F(ExportChecksCli, AttachmentsCarryTheDeclarationsCurrentIdentity) {
    // A PIT-36 whose identifier and names were corrected after its PIT/B and PIT/O were made.
    const QString decl = write(QStringLiteral("pit36.txt"), "1=44051401359\r\n5=2022\r\n10=1\r\n12=NOWAK\r\n"
                                                            "13=ANNA\r\n14=14.05.1944\r\n");
    const QString b = write(QStringLiteral("b.txt"), "1=80010112345\r\n3=KOWALSKI\r\n4=JAN\r\n22=100000\r\n"
                                                     "23=60000\r\n");
    const QString o =
        write(QStringLiteral("o.txt"), "1=80010112345\r\n5=KOWALSKI\r\n6=JAN\r\n7=01.01.1980\r\n"
                                       "4=1\r\n46=1000\r\n");
    // There is no -o here, so the XML is read from standard output.
    const CliResult r = RunCliTool({QStringLiteral("--utf8"), QStringLiteral("export"),
                                    QStringLiteral("TFRMPIT_36"), decl, QStringLiteral("--attachment"),
                                    QStringLiteral("TFRMPIT_B=") + b, QStringLiteral("--attachment"),
                                    QStringLiteral("TFRMPIT_O=") + o, QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString xml = QString::fromUtf8(r.out);
    // Three occurrences: one in the declaration and one in each of its two attachments.
    EXPECT_EQ(xml.count(QRegularExpression(QStringLiteral("PESEL>44051401359</"))), 3) << xml.toStdString();
    EXPECT_EQ(xml.count(QRegularExpression(QStringLiteral("Nazwisko>NOWAK</"))), 3) << xml.toStdString();
    // The attachments' own identity must be gone from the output entirely.
    EXPECT_FALSE(xml.contains(QStringLiteral("80010112345")));
    EXPECT_FALSE(xml.contains(QStringLiteral("KOWALSKI")));
}

TEST_F(ExportChecksCli, NewFormsExportNoMaskLiterals) {
    int forms = 0;
    // Every declaration with a mapping is checked; SCOPED_TRACE names the failing form type in any
    // assertion below.
    for (const DeclarationMapping* mapping : AllDeclarationMappings()) {
        const QString type = mapping->typeCode();
        SCOPED_TRACE(type.toStdString());
        // "form new" prints a fresh form's text on standard output; it is saved as the input file
        // for the export.
        CliResult r = RunCliTool({QStringLiteral("form"), QStringLiteral("new"), type});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString text = write(type + QStringLiteral(".txt"), r.out);
        // --force keeps the check messages of an untouched form from stopping the export.
        r = RunCliTool(
            {QStringLiteral("--utf8"), QStringLiteral("export"), type, text, QStringLiteral("--force")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString xml = QString::fromUtf8(r.out);
        // The year a new form proposes is the tax year.
        EXPECT_TRUE(xml.contains(QStringLiteral("<Rok>2022</Rok>"))) << xml.left(600).toStdString();
        // What an untouched masked box of this form would show: nowhere a value.
        for (const FieldDef& f : FormDocument::create(type)->layout().fields) {
            if (f.mask.isEmpty()) continue;
            // editFromText on an empty string gives what the mask displays with no input. Once
            // trimmed, an empty result means the mask shows nothing but spaces, so there is
            // nothing to look for.
            const EditMask mask(f.mask);
            const QString literals = mask.editFromText(QString()).trimmed();
            if (literals.isEmpty()) continue;
            // Wrapping the literals in > and < matches only an element whose whole value is those
            // literals.
            EXPECT_FALSE(xml.contains(u'>' + literals + u'<'))
                << "box " << f.number << " wrote " << literals.toStdString();
        }
        ++forms;
    }
    // At least 10 forms must have been checked, so an empty or shrunken mapping list cannot pass
    // silently.
    EXPECT_GE(forms, 10);
}

} // namespace
