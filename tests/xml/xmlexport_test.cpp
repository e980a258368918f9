// The export framework on small templates: value getters and rules, repeated rows, the
// attachments of a declaration and the too-many-attachments warning.
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"

#include "xml/XmlExport.h"

namespace {

// Joins the child names with spaces, so a test can compare which elements remain, and in what
// order, as one string.
QString names(XmlNode parent) {
    QStringList list;
    for (const XmlNode& c : parent.children())
        list.append(c.name());
    return list.join(u' ');
}

// Parses a template given as a C string, under the fixed name t.xml.
XmlDocument parse(const char* text) {
    return XmlDocument::parse(QByteArray(text), QStringLiteral("t.xml"));
}

TEST(XmlExportValues, KindsRulesAndRanges) {
    XmlDocument doc = parse("<r/>");
    // The text mixes normal lines with a trailing space after box 1's value, a blank date mask in
    // 26, a second line for box 1, a line whose key is not a number, a line with no =, and a line
    // ending in a bare line feed; every read below must cope with all of them.
    const QString text =
        QStringLiteral("1=1234567890 \r\n14=05.03.1980\r\n26=  .  .    \r\n44=0\r\n45=12.5\r\n"
                       "46= 7 \r\n1=999\r\nx=5\r\nabc\r\n47=\n");
    XmlExport x(doc, text, {});
    // Kind 0 turns 05.03.1980 into 1980-03-05 and a blank date mask into empty; kinds 1-3 keep a 0
    // while kinds 4 and 5 turn it into empty; kinds 1 and 4 trim ' 7 ' to 7; box 99, which has no
    // line, is empty in every kind tried.
    struct Case {
        int number, kind;
        const char* expected;
    } cases[] = {
        {1, 1, "999"}, // the last line of a number counts, as in the editor
        {14, 0, "1980-03-05"}, {26, 0, ""}, {44, 1, "0"},    {44, 2, "0"}, {44, 3, "0"},
        {44, 4, ""},           {44, 5, ""}, {45, 4, "12.5"}, {46, 1, "7"}, {46, 4, "7"},
        {47, 4, ""},           {99, 1, ""}, {99, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x.GetXmlFieldValue(c.number, c.kind), QString::fromLatin1(c.expected))
            << c.number << " kind " << c.kind;
    // The range joins the trimmed values of every line whose number falls inside it, and a 0 adds
    // nothing: 44..47 gives empty + 12.5 + 7 + empty = 12.57, and 1..1 joins both lines of box 1
    // into 1234567890999, although the single value of box 1 is 999.
    EXPECT_EQ(x.GetXmlFieldRange(44, 47), QStringLiteral("12.57"));
    EXPECT_EQ(x.GetXmlFieldRange(44, 44), QString());
    EXPECT_EQ(x.GetXmlFieldRange(1, 1), QStringLiteral("1234567890999"));
    // The third argument reads from the current attachment, and none has been chosen yet, so the
    // result is empty.
    EXPECT_EQ(x.GetXmlFieldValue(1, 1, true), QString()); // no current attachment

    // Ten digits after trimming count as a NIP; eleven digits and an empty string do not.
    EXPECT_TRUE(IsNipIdentifier(QStringLiteral(" 1234567890 ")));
    EXPECT_FALSE(IsNipIdentifier(QStringLiteral("12345678903")));
    EXPECT_FALSE(IsNipIdentifier(QString()));
    // Only the exact text 0 becomes empty, while 00 passes through unchanged.
    EXPECT_EQ(ZeroToEmpty(QStringLiteral("0")), QString());
    EXPECT_EQ(ZeroToEmpty(QStringLiteral("00")), QStringLiteral("00"));

    // BoxValue gives 0 for a 0, for an empty line and for a missing box, and 12.5 is not accepted,
    // so it throws XmlExportError.
    EXPECT_EQ(x.BoxValue(44), 0);
    EXPECT_EQ(x.BoxValue(47), 0); // empty counts as not ticked
    EXPECT_EQ(x.BoxValue(99), 0);
    EXPECT_THROW(x.BoxValue(45), XmlExportError);
}

// HeaderBlock takes the two purpose boxes 10 and 510, then box 5 for Rok and box 509 for
// KodUrzedu, and removes the children whose boxes are absent.
TEST(XmlExportBlocks, HeaderChoosesPurposeLaterBoxWinning) {
    const char* tmpl =
        "<r><Naglowek><CelZlozenia poz=\"P_10\">1</CelZlozenia><Rok/><KodUrzedu/></Naglowek></r>";
    // Box 10 alone gives purpose 1, box 510 gives 2, and both ticked give 2; Rok stays only when
    // box 5 is present and KodUrzedu only when box 509 is, so the third case, with neither, keeps
    // CelZlozenia alone.
    struct Case {
        const char* text;
        const char* cel;
        const char* children;
    } cases[] = {
        {"10=1\r\n510=0\r\n5=2022\r\n509=1435\r\n", "1", "CelZlozenia Rok KodUrzedu"},
        {"10=0\r\n510=1\r\n5=2022\r\n", "2", "CelZlozenia Rok"},
        {"10=1\r\n510=1\r\n", "2", "CelZlozenia"},
    };
    for (const Case& c : cases) {
        XmlDocument doc = parse(tmpl);
        XmlExport x(doc, QString::fromLatin1(c.text), {});
        const XmlNode n = FindXmlNode(x.root(), QStringLiteral("Naglowek"));
        x.HeaderBlock(n, 10, 510, 5, 509);
        EXPECT_EQ(FindXmlNode(n, QStringLiteral("CelZlozenia")).text(), QString::fromLatin1(c.cel)) << c.text;
        EXPECT_EQ(names(n), QString::fromLatin1(c.children)) << c.text;
    }
    // Neither box ticked: the template's purpose stays.
    XmlDocument doc = parse("<r><Naglowek><CelZlozenia>2</CelZlozenia></Naglowek></r>");
    XmlExport x(doc, QStringLiteral("10=0\r\n510=0\r\n"), {});
    x.HeaderBlock(x.root().firstChild(), 10, 510, 5, 509);
    EXPECT_EQ(x.root().firstChild().firstChild().text(), QStringLiteral("2"));
}

// The row prototype stands between a and b, so a test can see that the filled rows take its place
// and that the siblings stay around them.
const char* kRows = "<r><S><a/><row><k/><v/></row><b/></S></r>";

// A template may nest one address variant inside the other: the variant kept is filled in its
// place, the other one goes, and nothing is written into a removed element.
TEST(XmlExportBlocks, NestedAddressVariants) {
    // In these cases 515 feeds KodKraju and 22 feeds Miejscowosc; when 515 is absent, the Polish
    // variant is kept and gets PL as its country code.
    const AddressFields f{515, 16, 17, 18, 19, 20, 21, 22, 23};
    struct Case {
        const char* adres;
        const char* text;
        const char* expected;
    } cases[] = {
        {"<AdresPol><AdresZagr/></AdresPol>", "515=DE\r\n22=Berlin\r\n",
         "<AdresZamieszkania><AdresZagr><KodKraju>DE</KodKraju><Miejscowosc>Berlin</Miejscowosc></"
         "AdresZagr></AdresZamieszkania>"},
        {"<AdresZagr><AdresPol/></AdresZagr>", "22=Radom\r\n",
         "<AdresZamieszkania><AdresPol><KodKraju>PL</KodKraju><Miejscowosc>Radom</Miejscowosc></AdresPol></"
         "AdresZamieszkania>"},
        {"<AdresPol/><AdresZagr/>", "515=DE\r\n22=Berlin\r\n",
         "<AdresZamieszkania><AdresZagr><KodKraju>DE</KodKraju><Miejscowosc>Berlin</Miejscowosc></"
         "AdresZagr></AdresZamieszkania>"},
    };
    for (const Case& c : cases) {
        const QByteArray tmpl = QByteArray("<Deklaracja xmlns:etd=\"e\"><Podmiot1><AdresZamieszkania>") +
                                c.adres + "</AdresZamieszkania></Podmiot1></Deklaracja>";
        XmlDocument doc = XmlDocument::parse(tmpl, QStringLiteral("t.xml"));
        XmlExport x(doc, QString::fromLatin1(c.text), {});
        x.AddressBlock(FindXmlNode(x.root(), QStringLiteral("AdresZamieszkania")), f);
        QByteArray out = doc.serialize();
        // Spaces and line breaks are stripped from the output and from the expected text alike, so
        // the comparison ignores the serializer's indentation.
        out.replace(" ", "").replace("\n", "");
        EXPECT_TRUE(out.contains(QByteArray(c.expected).replace(" ", ""))) << c.adres << "\n"
                                                                           << out.constData();
    }
}

// A value XML cannot hold stops the export with a message naming the element, before anything
// is written.
TEST(XmlExportBlocks, ControlCharactersAreRefused) {
    XmlDocument doc = parse("<r xmlns:etd=\"e\"><OsobaFizyczna/></r>");
    // Box 12 holds a control character and box 13 a tab, so the check must reject the first but
    // not the second; box 14 holds the blank date mask.
    XmlExport x(doc, QStringLiteral("12=NO\x01WAK\r\n13=Jan\tMaria\r\n1=12345678903\r\n14=  .  .    \r\n"),
                {});
    x.PersonBlock(FindXmlNode(x.root(), QStringLiteral("OsobaFizyczna")), PersonFields{1, 13, 12, 14});
    try {
        // The error is expected to name the element by its path with prefix, give the character's
        // code and say that the file was not written.
        CheckXmlCharacters(x.root());
        ADD_FAILURE() << "accepted";
    } catch (const XmlExportError& e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.contains(u"r/OsobaFizyczna/etd:Nazwisko")) << qPrintable(m);
        EXPECT_TRUE(m.contains(u"(kod 1)")) << qPrintable(m);
        EXPECT_TRUE(m.contains(u"nie został zapisany")) << qPrintable(m);
    }
    // Tab and line feed pass in both text and attributes, so the refusal above comes from the
    // code-1 character and not from the tab in box 13.
    XmlDocument fine = parse("<r><a b=\"x\">tab\tand line\nbreaks</a></r>");
    EXPECT_NO_THROW(CheckXmlCharacters(fine.documentElement()));
}

// FillRepeatingRows asks the key callback for rows 1, 2, 3 and so on, and stops at the first key
// that is blank after trimming; the filled rows stand where the prototype stood, and the prototype
// itself is removed even when no row is made.
TEST(XmlExportBlocks, RepeatingRowsStandAtThePrototypeInOrder) {
    struct Case {
        const char* text;
        const char* children;
        const char* values;
    } cases[] = {
        {"", "a b", ""},
        {"101=  \r\n201=B\r\n", "a b", ""}, // the first blank key ends the table
        {"101=A\r\n102=1\r\n201=B\r\n202=\r\n301=C\r\n302=3\r\n401=\r\n501=E\r\n", "a row row row b",
         "A1|B|C3"},
    };
    for (const Case& c : cases) {
        XmlDocument doc = parse(kRows);
        XmlExport x(doc, QString::fromLatin1(c.text), {});
        const XmlNode s = FindXmlNode(x.root(), QStringLiteral("S"));
        // Row i reads its key from box 100*i+1 and its value from box 100*i+2, so row 2 reads 201
        // and 202; in the third case 401 is empty, so 501 is never reached.
        x.FillRepeatingRows(
            s, QStringLiteral("row"), [&](int i) { return x.T(100 * i + 1); },
            [&](XmlNode row, int i) {
                SetXmlChild(row, QStringLiteral("k"), x.T(100 * i + 1));
                SetXmlChild(row, QStringLiteral("v"), x.T(100 * i + 2));
            });
        EXPECT_EQ(names(s), QString::fromLatin1(c.children)) << c.text;
        QStringList values;
        // A row's text is its k and v run together, so row 1 reads A1 and row 2, whose value is
        // empty, reads just B.
        for (const XmlNode& row : s.children())
            if (row.name() == u"row") values.append(row.text());
        EXPECT_EQ(values.join(u'|'), QString::fromLatin1(c.values)) << c.text;
    }
}

// Each attachment element has a single P_1 child, which the tests fill from box 1 of the
// attachment's text.
const char* kAttachments =
    "<r><Zalaczniki><Z_O><P_1/></Z_O><Z_ZG><P_1/></Z_ZG><Z_D><P_1/></Z_D></Zalaczniki></r>";

TEST(XmlExportAttachments, LookupIsByTypeWithoutRegardToCase) {
    XmlDocument doc = parse(kAttachments);
    // Types in the list match regardless of case and surrounding spaces, so tfrmpit_o with its
    // trailing space counts as the first PIT/O entry, ahead of TFRMPIT_O.
    XmlExport x(doc, QString(),
                {{QStringLiteral("TFRMPIT_D"), QStringLiteral("1=d")},
                 {QStringLiteral("tfrmpit_o "), QStringLiteral("1=o1")},
                 {QStringLiteral("TFRMPIT_O"), QStringLiteral("1=o2")}});
    // AttachmentFound reflects only the latest lookup, while AnyAttachmentExported is set by the
    // first lookup that succeeds and is not cleared by a later miss.
    EXPECT_FALSE(x.HasAttachment(QStringLiteral("FRMPIT_ZG")));
    EXPECT_FALSE(x.AnyAttachmentExported);
    EXPECT_FALSE(x.AttachmentFound);
    EXPECT_TRUE(x.HasAttachment(QStringLiteral("FRMPIT_O")));
    EXPECT_TRUE(x.AnyAttachmentExported);
    EXPECT_TRUE(x.AttachmentFound);
    // After a successful lookup, passing true as the second argument makes T read box 1 from the
    // chosen attachment's text.
    EXPECT_EQ(x.T(1, true), QStringLiteral("o1"));
    EXPECT_EQ(x.T(1), QString()); // the declaration's own text is separate
    // HasNextAttachment moves to the next entry of the same type in list order, here from o1 to
    // o2, and reports false once none is left.
    EXPECT_TRUE(x.HasNextAttachment(QStringLiteral("FRMPIT_O")));
    EXPECT_EQ(x.T(1, true), QStringLiteral("o2"));
    EXPECT_FALSE(x.HasNextAttachment(QStringLiteral("FRMPIT_O")));
    EXPECT_FALSE(x.HasAttachment(QStringLiteral("FRMPIT_ZG")));
    EXPECT_FALSE(x.AttachmentFound);
    EXPECT_TRUE(x.AnyAttachmentExported); // stays set for the rest of the export
}

// ScriptedInteraction records the message boxes instead of showing them, so the warning can be
// inspected afterwards.
TEST(XmlExportAttachments, SingleAndRepeatedTypes) {
    ScriptedInteraction person;
    XmlDocument doc = parse(kAttachments);
    XmlExport x(doc, QString(),
                {{QStringLiteral("TFRMPIT_O"), QStringLiteral("1=o1")},
                 {QStringLiteral("TFRMPIT_ZG"), QStringLiteral("1=z1")},
                 {QStringLiteral("TFRMPIT_O"), QStringLiteral("1=o2")},
                 {QStringLiteral("TFRMPIT_ZG"), QStringLiteral("1=z2")},
                 {QStringLiteral("TFRMPIT_O"), QStringLiteral("1=o3")}});
    const XmlNode zal = FindXmlNode(x.root(), QStringLiteral("Zalaczniki"));
    auto fill = [&](XmlNode a) { SetXmlChild(a, QStringLiteral("P_1"), x.T(1, true)); };
    // Three PIT/O entries meet a single Z_O element, so only the first one, o1, is exported and
    // the warning is raised.
    x.FillSingleAttachment(zal, QStringLiteral("Z_O"), QStringLiteral("FRMPIT_O"), QStringLiteral("PIT-37"),
                           QStringLiteral("PIT-O"), fill);
    // Each ZG entry gets its own Z_ZG element in the prototype's place, giving z1 and z2 in list
    // order.
    x.FillRepeatingAttachments(zal, QStringLiteral("Z_ZG"), QStringLiteral("FRMPIT_ZG"), fill);
    // With no PIT/D entry, the Z_D element is removed, which is why it is missing from the names
    // checked below.
    x.FillSingleAttachment(zal, QStringLiteral("Z_D"), QStringLiteral("FRMPIT_D"), QStringLiteral("PIT-37"),
                           QStringLiteral("PIT-D"), fill);
    x.FillSingleAttachment(zal, QStringLiteral("Z_X"), QStringLiteral("FRMPIT_O"), QStringLiteral("PIT-37"),
                           QStringLiteral("PIT-O"), fill); // not in the template: nothing happens

    EXPECT_EQ(names(zal), QStringLiteral("Z_O Z_ZG Z_ZG"));
    QStringList values;
    for (const XmlNode& a : zal.children())
        values.append(a.text());
    EXPECT_EQ(values.join(u' '), QStringLiteral("o1 z1 z2"));
    ASSERT_EQ(person.boxes.size(), 1); // once, however many more there are
    EXPECT_EQ(person.boxes[0].kind, int(BoxWarning));
    EXPECT_EQ(person.boxes[0].caption, QStringLiteral("Za dużo załączników"));
    // The expected warning text is built with a limit of 1, which matches the single Z_O element.
    EXPECT_EQ(person.boxes[0].text,
              TooManyAttachmentsText(QStringLiteral("PIT-37"), QStringLiteral("PIT-O"), 1));
}

TEST(XmlExportAttachments, TooManyWarningText) {
    EXPECT_EQ(TooManyAttachmentsText(QStringLiteral("PIT-37"), QStringLiteral("PIT-O"), 1),
              QStringLiteral("UWAGA! Zgodnie ze świętym schematem XML do deklaracji\r\n"
                             "PIT-37 można załączyć najwyżej 1 załącznik PIT-O.\r\n"
                             "Wyeksportowana deklaracja będzie niekompletna!\r\n"
                             "Jeżeli pominięte w eksporcie XML załączniki powinny\r\n"
                             "być załączone do deklaracji, należy je wysłać oddzielnie."));
    // Only the second line depends on the limit: 0 turns it into a refusal, and the noun takes a
    // different form depending on the count, as 2, 4, 5 and 99 show.
    struct Case {
        int limit;
        const char* line;
    } cases[] = {
        {0, "PIT-36 nie można załączyć załączników PIT-B."},
        {2, "PIT-36 można załączyć najwyżej 2 załączniki PIT-B."},
        {4, "PIT-36 można załączyć najwyżej 4 załączniki PIT-B."},
        {5, "PIT-36 można załączyć najwyżej 5 załączników PIT-B."},
        {99, "PIT-36 można załączyć najwyżej 99 załączników PIT-B."},
        {100, "PIT-36 można załączyć najwyżej 100 załącznik PIT-B."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TooManyAttachmentsText(QStringLiteral("PIT-36"), QStringLiteral("PIT-B"), c.limit)
                      .split(QStringLiteral("\r\n"))[1],
                  QString::fromUtf8(c.line));
}

} // namespace
