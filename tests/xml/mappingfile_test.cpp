// Mapping files: damaged ones are refused with their file and line, the linter finds what does
// not fit the layout or the template, every shipped mapping passes it, and the statements whose
// behaviour is not already shown by the declarations' exports.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/FormTypesFile.h"
#include "support/QtPrint.h"

#include "forms/FormTypes.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/MappingFile.h"

namespace {

const char* kHead = "namespace urn:x/\nfile X_ 12 13\nheader 10 510 5 509\n";

void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(MappingFile, DamagedFilesAreRefusedWithTheirLine) {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("inc/bad.map")), "set P_1 T 1\nbogus 2\n");
    struct Case {
        const char* body;
        const char* message; // "file:line: ..."
    } cases[] = {
        {"frobnicate P_1\n", "m.map:4: unknown statement 'frobnicate'"},
        {"set P_1 X 1\n", "m.map:4: not a value rule (T, D or N): 'X'"},
        {"set P_1 T abc\n", "m.map:4: not a field number: 'abc'"},
        {"run N 9-3\n", "m.map:4: not a range: '9-3'"},
        {"in PozycjeSzczegolowe\nset P_1 T 1\n", "m.map:4: block not closed with 'end'"},
        {"end\n", "m.map:4: 'end' without a block to close"},
        {"in A\nelse\nend\n", "m.map:5: 'else' outside an 'if'"},
        {"if sum 6 706 1\nend\n", "m.map:4: expected: sum BOX... < LIMIT"},
        {"choice P_6 6\n", "m.map:4: expected BOX=VALUE, not '6'"},
        {"pair 1 2 zero 3\n", "m.map:4: zero names neither field of the pair"},
        {"person OsobaFizyczna pesel 1 2 3 4\n",
         "m.map:4: identifier rule is rule, nip or rule-remove, not 'pesel'"},
        {"attachment both Z C\nend\n", "m.map:4: a taxpayer-and-spouse attachment needs its warning name"},
        {"set P_1 = \"open\n", "m.map:4: unterminated \"..."},
        {"include inc/missing.map\n", "m.map:4: no file inc/missing.map to include"},
        {"include inc/bad.map\n", "bad.map:2: unknown statement 'bogus'"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(kHead) + QString::fromUtf8(c.body);
        try {
            MappingProgram::parse(text, dir.filePath(QStringLiteral("m.map")));
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const MappingError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.body;
        }
    }
    // Without its header or file name line a mapping cannot export.
    EXPECT_THROW(
        MappingProgram::parse(QStringLiteral("file X_ 1 2\n"), dir.filePath(QStringLiteral("m.map"))),
        MappingError);
    EXPECT_THROW(
        MappingProgram::parse(QStringLiteral("header 1 2 3 4\n"), dir.filePath(QStringLiteral("m.map"))),
        MappingError);
}

// A file that multiplies itself (ten includes of a file that includes ten more, seven levels
// deep; one run line of thousands of long ranges) is refused at once with its line, not
// expanded into millions of items.
TEST(MappingFile, IncludesAndRangesHaveATotal) {
    QTemporaryDir dir;
    for (int level = 1; level <= 7; ++level) {
        QByteArray text = "set P_1 T 1\n";
        for (int k = 0; k < 10; ++k)
            text += level < 7 ? "include l" + QByteArray::number(level + 1) + ".map\n" : "set P_2 T 2\n";
        write(dir.filePath(QStringLiteral("l%1.map").arg(level)), text);
    }
    try {
        MappingProgram::parse(QString::fromLatin1(kHead) + QStringLiteral("include l1.map\n"),
                              dir.filePath(QStringLiteral("m.map")));
        ADD_FAILURE() << "accepted";
    } catch (const MappingError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("ponad 1000 plików"))) << e.what();
    }
    QString ranges = QString::fromLatin1(kHead) + QStringLiteral("run T");
    for (int k = 0; k < 9000; ++k)
        ranges += QStringLiteral(" 1-5001");
    try {
        MappingProgram::parse(ranges + u'\n', dir.filePath(QStringLiteral("m.map")));
        ADD_FAILURE() << "accepted";
    } catch (const MappingError& e) {
        EXPECT_EQ(std::string(e.what()), "m.map:4: plik mapowania (z dołączonymi) przekracza 200000 pozycji");
    }
    // The same shape within the bounds still parses.
    write(dir.filePath(QStringLiteral("small.map")), "run T 1-99\ninclude l6.map\n");
    EXPECT_NO_THROW(MappingProgram::parse(QString::fromLatin1(kHead) + QStringLiteral("include small.map\n"),
                                          dir.filePath(QStringLiteral("m.map"))));
}

TEST(MappingFile, LinterReportsLineByLine) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("m.map"));
    write(map, QByteArray(kHead) +
                   "in PozycjeSzczegolowe\n" // 4
                   "  run N 7 8 999\n"       // 5: no field 999
                   "  set P_14 D 13\n"       // 6: 13 is the first name, no date
                   "  choice P_6 6=1 52=2\n" // 7: 52 is an amount, no box
                   "end\n"                   // 8
                   "in Podmiot9\n"           // 9: not in the template
                   "end\n"                   // 10
                   "in Zalaczniki\n"         // 11
                   "  attachment single Zalacznik_PIT_O FRMPIT_O warn PIT-O\n" // 12
                   "    rows P_D key 71\n"                                     // 13
                   "      set P_D5 T 76\n"                      // 14: no row offset 76 on PIT/O
                   "    end\n"                                  // 15
                   "  end\n"                                    // 16
                   "  attachment single Zalacznik_X FRMPIT_X\n" // 17: unknown type and element
                   "  end\n"                                    // 18
                   "end\n");
    const QList<MappingLintFinding> findings =
        LintMappingFile(map, QStringLiteral("TFRMPIT_37"),
                        QStringLiteral(SOURCE_ROOT "/data/_BIN2022/XMLTEMPL/frmPit_37.xml"));
    QStringList got;
    for (const MappingLintFinding& f : findings)
        got.append(QStringLiteral("%1:%2 %3").arg(f.file).arg(f.line).arg(f.message));
    EXPECT_EQ(got, QStringList({
                       "m.map:5 PIT-37 has no field 999",
                       "m.map:6 field 13 of PIT-37 is no date (text)",
                       "m.map:7 field 52 of PIT-37 is no box (amount)",
                       "m.map:9 the template has no element Podmiot9",
                       "m.map:14 PIT-O has no field 76 (row offset)",
                       "m.map:17 the template has no element Zalacznik_X",
                       "m.map:17 unknown attachment type FRMPIT_X",
                   }));
    // A file that does not parse is one finding at its line.
    write(map, QByteArray(kHead) + "run Q 1\n");
    const QList<MappingLintFinding> broken = LintMappingFile(map, QStringLiteral("TFRMPIT_37"), QString());
    ASSERT_EQ(broken.size(), 1);
    EXPECT_EQ(broken[0].line, 4);
    EXPECT_EQ(broken[0].file, QStringLiteral("m.map"));
}

TEST(MappingFile, EveryShippedMappingPassesTheLinter) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    int mappings = 0;
    for (const FormType& t : AllFormTypes()) {
        if (t.isAttachment()) continue;
        const QString component = t.className.mid(1);
        const QString path = XmlMappingPath(component);
        ASSERT_FALSE(path.isEmpty()) << "no mapping for " << t.className.toStdString();
        ++mappings;
        for (const MappingLintFinding& f : LintMappingFile(path, t.typeCode(), XmlTemplatePath(component)))
            ADD_FAILURE() << f.file.toStdString() << ":" << f.line << ": " << f.text.toStdString() << "\n    "
                          << f.message.toStdString();
    }
    EXPECT_EQ(mappings, 15); // every declaration exports
}

// A mapping of our own over a template of our own, in a data folder of its own.
class OwnMapping : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        SetAppFolder(dir.path());
        CopyShippedFormTypes(dir.filePath(QStringLiteral("_BIN2022")));
        write(
            dir.filePath(QStringLiteral("_BIN2022/XMLTEMPL/frmPit_16A.xml")),
            "<D "
            "xmlns=\"urn:x/\"><Naglowek><CelZlozenia>1</CelZlozenia></Naglowek><Poz><P_1>t</P_1></Poz></D>");
    }
    XmlExportResult run(const QByteArray& body, const QString& text) {
        write(dir.filePath(QStringLiteral("_BIN2022/XMLTEMPL/frmPit_16A.map")), QByteArray(kHead) + body);
        return ExportDeclarationXml(QStringLiteral("TFRMPIT_16A"), text, {});
    }
};

TEST_F(OwnMapping, StatementsNotShownByTheDeclarations) {
    // A box chosen as "-" removes the element; "keep" leaves it when no box is ticked; fixed
    // texts; a blank value with iffilled leaves the template's element.
    XmlExportResult r =
        run("in Poz\n choice P_1 1=A 2=- keep\n set P_2 = fixed\n set P_1 T 9 iffilled\nend\n",
            QStringLiteral("1=0\r\n2=1\r\n"));
    EXPECT_TRUE(r.xml.contains("<Poz>\n    <P_2>fixed</P_2>\n  </Poz>")) << r.xml.toStdString();
    r = run("in Poz\n choice P_1 1=A 2=- keep\n set P_1 T 9 iffilled\nend\n", QStringLiteral("1=0\r\n"));
    EXPECT_TRUE(r.xml.contains("<P_1>t</P_1>")) << r.xml.toStdString();
    // A group is written whole, zeros included, only when something in it is not 0.
    r = run("in Poz\n groups 3-4 5-6\nend\n", QStringLiteral("3=0\r\n4=7\r\n5=0\r\n6=0\r\n"));
    EXPECT_TRUE(r.xml.contains("<P_3>0</P_3>\n    <P_4>7</P_4>\n  </Poz>")) << r.xml.toStdString();
}

TEST_F(OwnMapping, FaultsStopTheExportWithTheirLine) {
    // An element the template lacks, and a box that is not a whole number.
    try {
        run("in Missing\nend\n", QString());
        FAIL();
    } catch (const XmlExportError& e) {
        EXPECT_EQ(std::string(e.what()), "frmPit_16A.map:4: the template has no element Missing here");
    }
    EXPECT_THROW(run("if sum 6 < 1\nend\n", QStringLiteral("6=x\r\n")), XmlExportError);
    // A damaged mapping file is reported, not exported.
    try {
        run("run T\n", QString());
        FAIL();
    } catch (const XmlExportError& e) {
        EXPECT_EQ(std::string(e.what()), "frmPit_16A.map:4: expected: run RULE NUMBERS");
    }
}

} // namespace
