// sumaris-cli export / validate / schemas as a user runs them: from document texts to XML,
// exit statuses and the error report, and filling the local repository from a registry.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/QtPrint.h"

#include "forms/FormTypes.h"
#include "xml/XmlDom.h"
#include "xml/XmlExport.h"

#include "LoopbackRegistry.h"
#include "xml/FixtureRepository.h"

namespace {

using Result = CliResult;

// Every run in this file goes through this one call, so each check sees the tool's exit status
// together with its standard output and standard error; the input defaults to empty and is handed
// to RunCliTool unchanged.
Result cli(const QStringList& args, const QByteArray& input = {}) {
    return RunCliTool(args, input);
}

// Each test owns a fresh QTemporaryDir, so names such as out.xml or bad.txt can be reused across
// tests without one test seeing another's files.
class XmlCli : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Returns the path that WriteTestFile reports for name inside the temporary directory, and the
    // tests pass that path straight to the tool as an argument.
    QString write(const QString& name, const QByteArray& bytes) {
        return WriteTestFile(dir.path(), name, bytes);
    }
    // A missing or unreadable file reads as an empty array instead of failing here, so the content
    // check that follows is what reports it.
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Windows-1250, as stored: "Łącka" is A3 B9 63 6B 61.
const QByteArray kDeclaration = "1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=\xA3\xB9"
                                "cka\r\n13=Ewa\r\n"
                                "14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n20=1\r\n"
                                "22=WARSZAWA\r\n23=00-001\r\n138=0\r\n139=0\r\n";

// The steps share one exported out.xml: it is made once, validated, then copied and damaged in
// several ways, so every later check depends on the first export succeeding.
TEST_F(XmlCli, ExportThenValidate) {
    const QString decl = write(QStringLiteral("pit37.txt"), kDeclaration);
    const QString att = write(QStringLiteral("pito.txt"), "1=12345678903\r\n5=\xA3\xB9"
                                                          "cka\r\n6=Ewa\r\n7=05.03.1980\r\n4=1\r\n");
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    // The attachment is named as TYPE=path in a single argument, and the same --force flag is
    // passed on every export in this file.
    Result r =
        cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), decl, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_O=") + att, QStringLiteral("-o"), out, QStringLiteral("--force")});
    // ASSERT rather than EXPECT, because every later step reads or validates the file this export
    // writes.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray xml = read(out);
    // The surname is stored as Windows-1250 bytes, so finding it as UTF-8 text inside the element
    // shows that the export converted the encoding instead of copying bytes.
    EXPECT_TRUE(xml.contains(QStringLiteral("<etd:Nazwisko>Łącka</etd:Nazwisko>").toUtf8()));
    EXPECT_TRUE(xml.contains("<po:Zalacznik_PIT_O>"));

    // Standard output when no file is named.
    r = cli({QStringLiteral("export"), QStringLiteral("TfrmPit_37"), decl, QStringLiteral("--force")});
    // The type is spelled TfrmPit_37 here, so this run also checks that the type code is matched
    // without regard to case.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // The fixture schema and a repository built by MakeFixtureRepository are given explicitly, so
    // this validation does not depend on any schema the tool would find by itself.
    const QString fixture = QStringLiteral(TEST_FIXTURES "/test_pit37.xsd");
    const QString fixtureRepository = MakeFixtureRepository(dir.filePath(QStringLiteral("fixtures")));
    r = cli({QStringLiteral("validate"), out, QStringLiteral("--schema"), fixture,
             QStringLiteral("--repository"), fixtureRepository});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();

    // The year left empty: status 1 and the report.
    QByteArray broken = xml;
    // Two digits instead of four make the year break the fixture schema while the rest of the
    // document stays valid, so the report can point only at this element.
    broken.replace("<Rok>2022</Rok>", "<Rok>20</Rok>");
    r = cli({QStringLiteral("--utf8"), QStringLiteral("validate"), write(QStringLiteral("bad.xml"), broken),
             QStringLiteral("--schema"), fixture, QStringLiteral("--repository"), fixtureRepository});
    EXPECT_EQ(r.status, 1);
    // The report opens with the line number as Linia:<n> and closes with the offending element as
    // it stands in the file; 7 is where <Rok> falls in the exported layout, so reordering or
    // re-indenting the export's header moves this number.
    EXPECT_TRUE(r.out.startsWith("Linia:7\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n<Rok>20</Rok>\n")) << r.out.toStdString();

    // No local copy of the form's schema: the offline checks find nothing, status 0 and the
    // message on standard error; a value they forbid gives status 1 and the report.
    r = cli({QStringLiteral("--utf8"), QStringLiteral("validate"), out, QStringLiteral("--type"),
             QStringLiteral("TFRMPIT_37")});
    // Only --type is given, with no repository, so no schema file is found; the expected result is
    // a pass with empty standard output and the notice on standard error, not a failure.
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(u"jednorazowego pobrania schematu formularza"))
        << r.err.toStdString();
    broken = xml;
    // A 300-character street inserted before the town is enough to trip the maxLength check that
    // runs without the schema, and the report names both the rule and the element.
    broken.replace("<Miejscowosc>", "<Ulica>" + QByteArray(300, 'U') + "</Ulica><Miejscowosc>");
    r = cli({QStringLiteral("--utf8"), QStringLiteral("validate"),
             write(QStringLiteral("street.xml"), broken), QStringLiteral("--type"),
             QStringLiteral("TFRMPIT_37")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("Linia:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("maxLength")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\n<Ulica>UUU")) << r.out.toStdString();

    // The export itself refuses what the tax office would: nothing is written, status 2.
    const QString refused = dir.filePath(QStringLiteral("refused.xml"));
    // Each bad line is appended after the valid text, and the last line of a box number is the one
    // used, so 5=abcd replaces the good year, the 12= line replaces the surname with one holding a
    // control character, and box 19 gains a 300-character value.
    for (const QByteArray& line :
         {QByteArray("5=abcd\r\n"), QByteArray("19=") + QByteArray(300, 'U') + "\r\n",
          QByteArray("12=Ko\x01walski\r\n")}) {
        r = cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"),
                 write(QStringLiteral("bad.txt"), QByteArray(kDeclaration) + line), QStringLiteral("-o"),
                 refused, QStringLiteral("--force")});
        EXPECT_EQ(r.status, 2) << line.constData();
        // Each refusal gives exactly one line on standard error; refused.xml is never created by
        // any pass, so the existence check stays meaningful on every pass of the loop and shows
        // that the refusal comes before anything is written.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(refused));
    }
}

// The test walks a repository through its life: listed before any download, filled from a loopback
// registry, listed again, used offline for validation, and finally asked to fetch once the
// registry is stopped.
TEST_F(XmlCli, SchemasFetchFillsTheRepository) {
    // Keys are the paths the registry serves and values the bytes it returns; PIT-37's schema is
    // the fixture, and the four schemas below are read from the repository under the source tree.
    QHash<QString, QByteArray> files;
    files.insert(QStringLiteral("/wzor/2023/03/13/12275/schemat.xsd"),
                 read(QStringLiteral(TEST_FIXTURES "/test_pit37.xsd")));
    const QString shipped = QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium/crd.gov.pl");
    for (const char* path :
         {"/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/StrukturyDanych_v12-0E.xsd",
          "/xml/schematy/dziedzinowe/mf/2023/09/06/eD/KodyKrajow/KodyKrajow_v13-0E.xsd",
          "/xml/schematy/dziedzinowe/mf/2021/12/23/eD/KodyUrzedowSkarbowychExWUS/"
          "KodyUrzedowSkarbowychExWUS_v8-0E.xsd",
          "/xml/schematy/dziedzinowe/mf/2022/09/13/eD/ORDZU/ORD-ZU(3)_v10-0E.xsd"})
        files.insert(QString::fromLatin1(path), read(shipped + QString::fromLatin1(path)));
    // AddFixtureRegistryFiles adds its own entries to the same map before the registry is started
    // with it.
    AddFixtureRegistryFiles(files);
    LoopbackRegistry registry(files);
    const QString repo = dir.filePath(QStringLiteral("Repozytorium"));

    Result r = cli({QStringLiteral("schemas"), QStringLiteral("list"), QStringLiteral("--repository"), repo});
    // The list prints one tab-separated line per form: its name, its schema's address and a third
    // column, which is expected to read brak before the fetch and lokalnie after it.
    EXPECT_TRUE(r.out.contains("frmPit_37\thttp://crd.gov.pl/wzor/2023/03/13/12275/schemat.xsd\tbrak"));
    // (every declaration has a schema now; the loopback registry serves PIT-37's)
    r = cli({QStringLiteral("schemas"), QStringLiteral("fetch"), QStringLiteral("TFRMPIT_37"),
             QStringLiteral("--repository"), repo, QStringLiteral("--registry"), registry.base()});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    // The whole standard output is compared, so any extra line printed by fetch would fail here.
    EXPECT_EQ(r.out, QByteArray("frmPit_37: OK\n"));
    // Stopping the registry here means the list and the validation that follow must work with no
    // registry, and the last fetch cannot reach it.
    registry.stop();
    r = cli({QStringLiteral("schemas"), QStringLiteral("list"), QStringLiteral("--repository"), repo});
    EXPECT_TRUE(r.out.contains("frmPit_37\thttp://crd.gov.pl/wzor/2023/03/13/12275/schemat.xsd\tlokalnie"));

    // Offline, the form is known by the document's namespace; imports resolve in the repository.
    QFile::copy(QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium/catalog.xml"),
                repo + QStringLiteral("/catalog.xml"));
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_EQ(cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"),
                   write(QStringLiteral("d.txt"), kDeclaration), QStringLiteral("-o"), out,
                   QStringLiteral("--force")})
                  .status,
              0);
    // Neither --schema nor --type is given, so this pass depends only on the fetched schema and
    // the catalog.xml copied beside it.
    r = cli({QStringLiteral("validate"), out, QStringLiteral("--repository"), repo});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();

    // Unreachable registry: status 2 with the reason.
    r = cli({QStringLiteral("schemas"), QStringLiteral("fetch"), QStringLiteral("TFRMPIT_37"),
             QStringLiteral("--repository"), dir.filePath(QStringLiteral("x")), QStringLiteral("--registry"),
             registry.base()});
    EXPECT_EQ(r.status, 2);
    // The form's name still leads the line, followed by the reason, while the status becomes 2.
    EXPECT_TRUE(r.out.startsWith("frmPit_37: ")) << r.out.toStdString();
}

// Every case is a usage or input mistake, and all of them share status 2, one line on standard
// error and nothing on standard output.
TEST_F(XmlCli, UsageAndInputErrors) {
    const QString decl = write(QStringLiteral("pit37.txt"), kDeclaration);
    // The cases in order: TFRMPIT_99; an attachment type as the declaration; no input file; an
    // --attachment without a TYPE= prefix; a missing input file; a text holding only 6=x;
    // validating a missing file; validate with no arguments; both --type and --schema; and the
    // schemas subcommand zrob.
    const QList<std::pair<QStringList, int>> cases = {
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_99"), decl}, 2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_O"), decl}, 2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37")}, 2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), decl, QStringLiteral("--attachment"), decl},
         2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), dir.filePath(QStringLiteral("brak.txt"))},
         2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37"),
          write(QStringLiteral("zly.txt"), "6=x\r\n")},
         2},
        {{QStringLiteral("validate"), dir.filePath(QStringLiteral("brak.xml")), QStringLiteral("--type"),
          QStringLiteral("TFRMPIT_37")},
         2},
        {{QStringLiteral("validate")}, 2},
        {{QStringLiteral("validate"), decl, QStringLiteral("--type"), QStringLiteral("TFRMPIT_37"),
          QStringLiteral("--schema"), decl},
         2},
        {{QStringLiteral("schemas"), QStringLiteral("zrob")}, 2},
    };
    for (const auto& [args, status] : cases) {
        const Result r = cli(args);
        // The joined arguments are printed with a failure, so the failing case can be told apart
        // inside the loop.
        EXPECT_EQ(r.status, status) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// A PIT-36 with the taxpayer's PIT/B, the spouse's PIT/B and a PIT/O, made from the blank texts
// the tool gives and filled box by box with values that name their box: every value lands in the
// position of its box, and the editor's worksheet boxes stay out.
TEST_F(XmlCli, Pit36WithAttachmentsFromBlankForms) {
    // Gets the blank text from form new and sets each box in it; a box's line is found as its
    // number plus = at the start of the text or after a line feed, so box 1 never matches 10=, and
    // the line is replaced up to the next carriage return. For example, in 1=\r\n3=\r\n box 3 is
    // found at 4 and becomes 3=Kowalski. A box the blank form lacks, such as 1000, is appended as
    // a new line.
    const auto filled = [&](const char* type, const QList<std::pair<int, QByteArray>>& boxes) {
        Result r = cli({QStringLiteral("form"), QStringLiteral("new"), QString::fromLatin1(type)});
        EXPECT_EQ(r.status, 0) << type;
        QByteArray text = r.out;
        for (const auto& [box, value] : boxes) {
            const QByteArray line = QByteArray::number(box) + '=';
            // When the line is absent, indexOf returns -1 and at becomes 0, the same as a match at
            // the start; the next line tells the two cases apart with startsWith.
            const qsizetype at = text.startsWith(line) ? 0 : text.indexOf("\n" + line) + 1;
            if (at > 0 || text.startsWith(line))
                text.replace(at, text.indexOf('\r', at) - at, line + value);
            else
                text += line + value + "\r\n";
        }
        return write(QString::fromLatin1(type) + QStringLiteral(".txt"), text);
    };
    // Each value is its base plus its box number, so box 5 with base 1000 holds 1005 and the XML
    // shows at once which box a value came from.
    const auto byBox = [](int base, std::initializer_list<int> numbers) {
        QList<std::pair<int, QByteArray>> list;
        for (int n : numbers)
            list.append({n, QByteArray::number(base + n)});
        return list;
    };
    // PIT/B: parts B and D hold 1000 + box, the partnership's row 1100 + box; 28-37 are the
    // editor's worksheet.
    QList<std::pair<int, QByteArray>> b = {{1, "12345678903"},  {3, "Kowalski"}, {4, "Jan"},  {1000, "1"},
                                           {111, "5261040828"}, {112, "Spolka"}, {113, "50"}, {28, "1"},
                                           {35, "999"},         {37, "999"}};
    b += byBox(1000, {5, 6, 7, 8, 9, 10, 22, 23, 24, 25, 26, 27});
    // Boxes 111-121 make up the partnership's row; in the expected XML they appear nested in P_C
    // as P_C11-P_C21, so box 114, holding 1114, becomes P_C14=1114.
    b += byBox(1000, {114, 115, 116, 117, 118, 119, 120, 121});
    QList<std::pair<int, QByteArray>> bm = {{1, "98765432109"}, {3, "Kowalska"}, {4, "Anna"}};
    // The spouse's boxes use base 2000, so none of their values can be mistaken for a value from
    // the taxpayer's 1000 range.
    bm += byBox(2000, {5, 6, 8, 22, 23, 25});
    const QString o = filled("TFRMPIT_O", {{1, "12345678903"},
                                           {5, "Kowalski"},
                                           {6, "Jan"},
                                           {7, "05.03.1980"},
                                           {2, "98765432109"},
                                           {8, "Kowalska"},
                                           {9, "Anna"},
                                           {10, "01.01.1982"},
                                           {4, "1"},
                                           {11, "760.00"},
                                           {2000, "1"},
                                           {201, "15210112345"},
                                           {205, "12"}});
    const QString decl =
        filled("TFRMPIT_36", {{1, "12345678903"},  {5, "2022"},      {10, "1"},           {609, "1435"},
                              {12, "Kowalski"},    {13, "Jan"},      {14, "05.03.1980"},  {606, "1"},
                              {2, "98765432109"},  {24, "Kowalska"}, {25, "Anna"},        {26, "01.01.1982"},
                              {16, "MAZOWIECKIE"}, {17, "WARSZAWA"}, {18, "WARSZAWA"},    {20, "1"},
                              {22, "WARSZAWA"},    {23, "00-001"},   {28, "MAZOWIECKIE"}, {29, "WARSZAWA"},
                              {30, "WARSZAWA"},    {32, "1"},        {34, "WARSZAWA"},    {35, "00-001"}});
    const QString out = dir.filePath(QStringLiteral("pit36.xml"));
    const Result r =
        cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_36"), decl, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_B=") + filled("TFRMPIT_B", b), QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_BM=") + filled("TFRMPIT_BM", bm), QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_O=") + o, QStringLiteral("-o"), out, QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const XmlDocument doc = XmlDocument::load(out);
    // Flattens the children of the element at path into name=text pairs, writing a child that has
    // children of its own as name=[...], so a whole section is compared as one string; path steps
    // are separated by |.
    const auto cells = [&](const QString& path) {
        QStringList list;
        for (const XmlNode& c : FindXmlNode(doc.documentElement(), path).children()) {
            QStringList inner;
            for (const XmlNode& cell : c.children())
                inner.append(cell.localName() + u'=' + cell.text());
            list.append(c.localName() + u'=' + (inner.isEmpty() ? c.text() : u'[' + inner.join(u' ') + u']'));
        }
        return list.join(u' ');
    };
    EXPECT_EQ(cells(QStringLiteral("Zalacznik_PIT_B|Podmiot1")),
              QStringLiteral("PESEL=12345678903 ImiePierwsze=Jan Nazwisko=Kowalski"));
    // No 999 appears and there is no P_28-P_37, so the worksheet boxes 28, 35 and 37 filled above
    // stay out of the export.
    EXPECT_EQ(cells(QStringLiteral("Zalacznik_PIT_B|PozycjeSzczegolowe")),
              QStringLiteral("P_5=1005 P_6=1006 P_7=1007 P_8=1008 P_9=1009 P_10=1010 "
                             "P_C=[P_C11=5261040828 P_C12=Spolka P_C13=50 P_C14=1114 P_C15=1115 P_C16=1116 "
                             "P_C17=1117 P_C18=1118 P_C19=1119 P_C20=1120 P_C21=1121] "
                             "P_22=1022 P_23=1023 P_24=1024 P_25=1025 P_26=1026 P_27=1027"));
    EXPECT_EQ(cells(QStringLiteral("Zalacznik_PIT_BM|Podmiot1")),
              QStringLiteral("PESEL=98765432109 ImiePierwsze=Anna Nazwisko=Kowalska"));
    EXPECT_EQ(cells(QStringLiteral("Zalacznik_PIT_BM|PozycjeSzczegolowe")),
              QStringLiteral("P_5=2005 P_6=2006 P_8=2008 P_22=2022 P_23=2023 P_25=2025"));
    // The birth date given as 01.01.1982 is written in XML date form as 1982-01-01.
    EXPECT_EQ(
        cells(QStringLiteral("Zalacznik_PIT_O|Podmiot2")),
        QStringLiteral("PESEL=98765432109 ImiePierwsze=Anna Nazwisko=Kowalska DataUrodzenia=1982-01-01"));
    // Read into its form on the way (for the declaration's identity): amounts as the form keeps them.
    EXPECT_EQ(cells(QStringLiteral("Zalacznik_PIT_O|PozycjeSzczegolowe")),
              QStringLiteral("P_4=1 P_11=760 P_60=0 P_61=0 P_E=[P_E1=15210112345 P_E5=12]"));
    QStringList attachments;
    // The attachment elements are checked by name and by order, not only by presence.
    for (const XmlNode& a : FindXmlNode(doc.documentElement(), QStringLiteral("Zalaczniki")).children())
        attachments.append(a.localName());
    EXPECT_EQ(attachments, QStringList({"Zalacznik_PIT_B", "Zalacznik_PIT_BM", "Zalacznik_PIT_O"}));
    // The result is also validated against the PIT-36 fixture schema, so the filled positions must
    // satisfy it as well.
    const Result v = cli({QStringLiteral("validate"), out, QStringLiteral("--schema"),
                          QStringLiteral(TEST_FIXTURES "/test_pit36.xsd"), QStringLiteral("--repository"),
                          MakeFixtureRepository(dir.filePath(QStringLiteral("fixtures")))});
    EXPECT_EQ(v.status, 0) << v.out.toStdString() << v.err.toStdString();
}

// lint-mapping: every shipped mapping is clean; usage errors; a spouse attachment given on the
// command line goes to the spouse's element.
TEST_F(XmlCli, LintMappingAndSpouseAttachments) {
    // Every declaration's mapping, its attachments' included, is clean, one by one and all at once.
    Result r;
    // Attachment types are skipped because lint-mapping rejects them with status 2, as the check
    // for TFRMPIT_O below shows.
    for (const FormType& t : AllFormTypes()) {
        if (t.isAttachment()) continue;
        r = cli({QStringLiteral("lint-mapping"), t.typeCode()});
        EXPECT_EQ(r.status, 0) << t.typeCode().toStdString() << "\n" << r.out.toStdString();
        // A clean mapping prints nothing, so any output line is a finding.
        EXPECT_TRUE(r.out.isEmpty()) << t.typeCode().toStdString();
    }
    r = cli({QStringLiteral("lint-mapping"), QStringLiteral("--all")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("lint-mapping"), QStringLiteral("TFRMPIT_O")}).status, 2);
    EXPECT_EQ(cli({QStringLiteral("lint-mapping")}).status, 2);

    const QString decl = write(QStringLiteral("pit36.txt"), "1=12345678903\r\n6=1\r\n12=Nowak\r\n13=Jan\r\n");
    const QString b = write(QStringLiteral("bm.txt"), "1=1234567890\r\n3=Nowak\r\n4=Ewa\r\n");
    r = cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_36"), decl, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_BM=") + b, QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The declaration has only a few boxes and the BM text is given as TFRMPIT_BM; the expected
    // XML holds the BM element and no PIT_B element, so the file goes to the spouse's element and
    // is not taken for the taxpayer's attachment.
    EXPECT_TRUE(r.out.contains("<pb:Zalacznik_PIT_BM>"));
    EXPECT_FALSE(r.out.contains("<pb:Zalacznik_PIT_B>"));
}

} // namespace
