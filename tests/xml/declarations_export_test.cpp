// The exports of the declarations other than PIT-37 from document texts, through their shipped
// templates and mapping files: the attachment patterns (taxpayer and spouse, repeated, single with
// a warning), the payer as a company, the special positions of PIT-28, PIT-19A and PIT-38, the
// Zalaczniki kept when empty, and the reduced attachments of the business declarations.
#include <QStringList>
#include <gtest/gtest.h>

#include "support/ExportedXml.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "xml/FixtureRepository.h"

#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlValidation.h"

namespace {

QString crlf(const QString& lines) {
    QString text = lines;
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

Exported exportOf(const QString& type, const QString& text, const QList<StoredAttachment>& attachments = {}) {
    return Exported::Of(type, crlf(text), attachments);
}

StoredAttachment attachment(const char* type, const QString& text) {
    return {QString::fromLatin1(type), crlf(text)};
}

const QString kPit36 = QStringLiteral("1=12345678903\n5=2022\n6=1\n10=1\n609=1435\n12=Kowalski\n13=Jan\n"
                                      "14=05.03.1980\n16=MAZOWIECKIE\n17=WARSZAWA\n18=WARSZAWA\n20=1\n"
                                      "22=WARSZAWA\n23=00-001\n");

// Our PIT-36 test schema (fixtures/test_pit36.xsd) over the authority's shared types.
void expectValidPit36(const Exported& e) {
    XmlValidationOptions fixture;
    fixture.repositoryFolder = SharedFixtureRepository();
    const XmlValidationResult check =
        ValidateXmlData(QStringLiteral(TEST_FIXTURES "/test_pit36.xsd"), QString::fromUtf8(e.result.xml),
                        true, e.result.namespaceUri, fixture);
    EXPECT_TRUE(check.valid()) << XmlErrorMessage(check).toStdString() << check.detail.toStdString();
}

TEST(DeclarationsExport, Pit36TaxpayerAndSpouseCopiesOfAnAttachment) {
    ScriptedInteraction person;
    // PIT/B: 3 surname, 4 first name, no date of birth; 7/8 income/loss of the business carried on
    // alone, 24/25 those of the source.
    const Exported e = exportOf(
        QStringLiteral("TFRMPIT_36"), kPit36,
        {attachment("TFRMPIT_B", QStringLiteral("1=1234567890\n3=Kowalski\n4=Jan\n5=300\n6=200\n7=100\n")),
         attachment("TFRMPIT_BM", QStringLiteral("1=82010112345\n3=Kowalska\n4=Anna\n8=50\n25=50\n")),
         attachment("TFRMPIT_B", QStringLiteral("1=1234567890\n3=Drugi\n"))});
    EXPECT_EQ(e.result.suggestedFileName, QStringLiteral("PIT-36_Kowalski_Jan.xml"));
    EXPECT_EQ(e.names(QStringLiteral("Zalaczniki")),
              QStringLiteral("pb:Zalacznik_PIT_B pb:Zalacznik_PIT_BM"));
    EXPECT_EQ(Exported::cells(FindXmlNode(e.root(), QStringLiteral("Zalacznik_PIT_B|Podmiot1"))),
              QStringLiteral("NIP=1234567890 ImiePierwsze=Jan Nazwisko=Kowalski"));
    EXPECT_EQ(Exported::cells(FindXmlNode(e.root(), QStringLiteral("Zalacznik_PIT_BM|Podmiot1"))),
              QStringLiteral("PESEL=82010112345 ImiePierwsze=Anna Nazwisko=Kowalska"));
    // Each box in the position of its number; of income and loss one is always stated.
    EXPECT_EQ(Exported::cells(FindXmlNode(e.root(), QStringLiteral("Zalacznik_PIT_B|PozycjeSzczegolowe"))),
              QStringLiteral("P_5=300 P_6=200 P_7=100 P_24=0"));
    EXPECT_EQ(Exported::cells(FindXmlNode(e.root(), QStringLiteral("Zalacznik_PIT_BM|PozycjeSzczegolowe"))),
              QStringLiteral("P_8=50 P_25=50"));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].caption, QStringLiteral("Za dużo załączników"));
    EXPECT_TRUE(
        person.boxes[0].text.contains(QStringLiteral("PIT-36 można załączyć najwyżej 1 załącznik PIT-B.")))
        << person.boxes[0].text.toStdString();
    // Individual taxation: no spouse; P_6 = 1.
    EXPECT_EQ(e.at(QStringLiteral("Podmiot2")), QStringLiteral("<none>"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_6")), QStringLiteral("1"));
    expectValidPit36(e);
}

// The manner of taxation decides the spouse: jointly with the address, as a widow(er) without
// it, individually or as a single parent not at all.
TEST(DeclarationsExport, Pit36Spouse) {
    struct Case {
        const char* boxes;
        const char* p6;
        const char* podmiot2;
    } cases[] = {
        {"6=0\n606=1\n706=0\n806=0\n", "2", "OsobaFizyczna AdresZamieszkania"},
        {"6=0\n606=0\n706=1\n806=0\n", "3", "OsobaFizyczna"},
        {"6=0\n606=0\n706=0\n806=1\n", "4", "<none>"},
    };
    for (const Case& c : cases) {
        const Exported e =
            exportOf(QStringLiteral("TFRMPIT_36"),
                     QString::fromLatin1(c.boxes) + QStringLiteral("2=98765432109\n24=Kowalska\n"
                                                                   "25=Anna\n28=MAZOWIECKIE\n"));
        EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_6")), QString::fromLatin1(c.p6)) << c.boxes;
        EXPECT_EQ(e.names(QStringLiteral("Podmiot2")), QString::fromLatin1(c.podmiot2)) << c.boxes;
    }
}

TEST(DeclarationsExport, Pit36SRepeatsAttachmentsWithoutPersonalData) {
    ScriptedInteraction person;
    QList<StoredAttachment> three;
    for (const char* income : {"100", "200", "300"})
        three.append(
            attachment("TFRMPIT_B", QStringLiteral("1=1234567890\n3=Kowalski\n7=") + QLatin1String(income)));
    const Exported e =
        exportOf(QStringLiteral("TFRMPIT_36S"), QStringLiteral("1=1234567890\n8=Nowak\n9=Ewa\n"), three);
    EXPECT_EQ(e.names(QStringLiteral("Zalaczniki")),
              QStringLiteral("pb:Zalacznik_PIT_B pb:Zalacznik_PIT_B pb:Zalacznik_PIT_B"));
    QStringList incomes;
    for (const XmlNode& a : FindXmlNode(e.root(), QStringLiteral("Zalaczniki")).children()) {
        EXPECT_EQ(e.names(a), QStringLiteral("pb:Naglowek pb:PozycjeSzczegolowe"));
        incomes.append(FindXmlNode(a, QStringLiteral("P_7")).text());
    }
    EXPECT_EQ(incomes, QStringList({"100", "200", "300"}));
    EXPECT_TRUE(person.boxes.isEmpty());
    EXPECT_EQ(e.names(QStringLiteral("Podmiot1|OsobaFizyczna")),
              QStringLiteral("etd:NIP etd:ImiePierwsze etd:Nazwisko"));
}

TEST(DeclarationsExport, PayerAsCompanyOrPerson) {
    Exported e = exportOf(QStringLiteral("TFRMPIT_4R"),
                          QStringLiteral("1=5261040828\n8=1\n9=Firma Sp. z o.o.\n209=\n4=2022\n10=1200\n"));
    EXPECT_EQ(e.names(QStringLiteral("Podmiot1")), QStringLiteral("OsobaNiefizyczna"));
    EXPECT_EQ(e.names(QStringLiteral("Podmiot1|OsobaNiefizyczna")), QStringLiteral("etd:NIP etd:PelnaNazwa"));
    EXPECT_EQ(e.at(QStringLiteral("Podmiot1|etd:PelnaNazwa")), QStringLiteral("Firma Sp. z o.o."));
    EXPECT_EQ(e.result.suggestedFileName, QStringLiteral("PIT-4R_Firma Sp. z o.o._.xml"));

    e = exportOf(QStringLiteral("TFRMPIT_8AR"),
                 QStringLiteral("1=5261040828\n8=0\n9=Kowalski\n509=Jan\n609=01.02.1970\n442=5\n"));
    EXPECT_EQ(e.names(QStringLiteral("Podmiot1")), QStringLiteral("OsobaFizyczna"));
    EXPECT_EQ(Exported::cells(FindXmlNode(e.root(), QStringLiteral("Podmiot1|OsobaFizyczna"))),
              QStringLiteral("NIP=5261040828 ImiePierwsze=Jan Nazwisko=Kowalski DataUrodzenia=1970-02-01"));
    EXPECT_EQ(e.result.suggestedFileName, QStringLiteral("PIT-8AR_Kowalski_Jan.xml"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_442")), QStringLiteral("5"));
    // The person in the form's own namespace, etd: only inside; the payer's lump-sum tax code.
    EXPECT_EQ(FindXmlNode(e.root(), QStringLiteral("Podmiot1|OsobaFizyczna")).namespaceUri(),
              e.result.namespaceUri);
    EXPECT_TRUE(e.result.xml.contains(
        R"x(kodPodatku="PPR" kodSystemowy="PT-8AR (12)" rodzajZobowiazania="P" wersjaSchemy="1-0E">PIT-8AR<)x"));
}

TEST(DeclarationsExport, SpecialPositions) {
    // PIT-28: positions 25 to 95 read the boxes 300 higher; P_34 keeps a 0 (rule T).
    Exported e = exportOf(QStringLiteral("TFRMPIT_28"),
                          QStringLiteral("1=12345678903\n7=Nowak\n8=Ewa\n25=111\n325=222\n334=0\n706=1\n"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_25")), QStringLiteral("222"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_34")), QStringLiteral("0"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_6A")), QStringLiteral("1"));
    // Neither tax to pay nor overpayment: P_236 = 0.
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_236")), QStringLiteral("0"));
    e = exportOf(QStringLiteral("TFRMPIT_28"), QStringLiteral("606=1\n261=1\n"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_6A")), QStringLiteral("<none>"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_261")), QStringLiteral("<none>"));

    // PIT-19A: the untouched dash of P_18 is no value; anything else is.
    e = exportOf(QStringLiteral("TFRMPIT_19A"), QStringLiteral("1=1234567890\n18=-\n110=X\n"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_18")), QStringLiteral("<none>"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_10A")), QStringLiteral("X"));
    // Its 2022 namespace is unknown: the registry's pattern, zeros where the date is unknown.
    EXPECT_EQ(e.result.namespaceUri, QStringLiteral("http://crd.gov.pl/wzor/2022/00/00/00000/"));
    EXPECT_EQ(e.result.schemaLocation, e.result.namespaceUri + QStringLiteral("schemat.xsd"));
    EXPECT_EQ(e.root().namespaceUri(), e.result.namespaceUri);
    e = exportOf(QStringLiteral("TFRMPIT_19A"), QStringLiteral("18=1-2\n"));
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_18")), QStringLiteral("1-2"));

    // PIT-38: income and loss exclude each other; with neither, the loss states 0.
    struct Case {
        const char* text;
        const char* names;
    } cases[] = {
        {"", "P_27 P_50"},
        {"26=100\n27=0\n", "P_26 P_50"},
        {"27=5\n49=7\n50=7\n", "P_27 P_49 P_50"},
    };
    for (const Case& c : cases) {
        e = exportOf(QStringLiteral("TFRMPIT_38"), QString::fromLatin1(c.text));
        EXPECT_EQ(e.names(QStringLiteral("PozycjeSzczegolowe")), QString::fromLatin1(c.names)) << c.text;
    }
    EXPECT_EQ(e.at(QStringLiteral("PozycjeSzczegolowe|P_50")), QStringLiteral("0"));
}

TEST(DeclarationsExport, EmptyAttachmentSectionKeptOnlyWhereTheFormWantsIt) {
    struct Case {
        const char* type;
        bool kept;
    } cases[] = {{"TFRMPIT_DSF", true}, {"TFRMPIT_DZ", true},   {"TFRMPIT_19A", true},
                 {"TFRMPIT_38", false}, {"TFRMPIT_16A", false}, {"TFRMPIT_36L", false}};
    for (const Case& c : cases) {
        const Exported e = exportOf(QString::fromLatin1(c.type), QStringLiteral("1=12345678903\n"));
        const XmlNode z = FindXmlNode(e.root(), QStringLiteral("Zalaczniki"));
        EXPECT_EQ(bool(z), c.kept) << c.type;
        // Kept, it holds nothing: the absent ORD-ZU has been taken out.
        if (z) {
            EXPECT_FALSE(z.firstChild()) << c.type;
        }
    }
    // With an ORD-ZU, every form carries it.
    const Exported e = exportOf(QStringLiteral("TFRMPIT_16A"), QStringLiteral("1=1234567890\n"),
                                {attachment("TFRMORD_ZU", QStringLiteral("13=Wyjaśnienie"))});
    EXPECT_EQ(e.at(QStringLiteral("Zalacznik_ORD-ZU|P_13")), QStringLiteral("Wyjaśnienie"));
}

TEST(DeclarationsExport, FlatRateDeclarationsWriteReducedAttachments) {
    ScriptedInteraction person;
    const QList<StoredAttachment> attachments = {
        // PIT/B with no business of its own, one partnership with neither income nor loss, no
        // totals; 37 is the editor's worksheet
        attachment("TFRMPIT_B", QStringLiteral("1=1234567890\n3=Nowak\n7=0\n8=\n111=1111111111\n112=Spółka\n"
                                               "118=0\n119=0\n37=X\n")),
        // PIT/Z: the books (B) and the share (D) only; 10-35 are the normative rates
        attachment("TFRMPIT_Z", QStringLiteral("1=1234567890\n5=A\n10=B\n11=3\n36=50\n37=C\n")),
        attachment("TFRMPIT_ZG", QStringLiteral("1=1234567890\n7=DE\n8=Z\n30=10\n31=1\n")),
        attachment("TFRMPIT_ZG", QStringLiteral("7=CZ\n")),
        attachment("TFRMPIT_O", QStringLiteral("1=1234567890\n4=1\n5=Nowak\n6=Ewa\n")),
        attachment("TFRMPIT_BR", QStringLiteral("13=5\n")),
        attachment("TFRMPIT_BR", QStringLiteral("13=6\n")),
    };
    for (const char* type : {"TFRMPIT_36L", "TFRMPIT_36LS"}) {
        person.boxes.clear();
        const Exported e = exportOf(QString::fromLatin1(type),
                                    QStringLiteral("1=1234567890\n8=Nowak\n9=Ewa\n"), attachments);
        SCOPED_TRACE(type);
        EXPECT_EQ(e.names(QStringLiteral("Zalacznik_PIT_B")),
                  QStringLiteral("pb:Naglowek pb:PozycjeSzczegolowe"));
        const XmlNode b = FindXmlNode(e.root(), QStringLiteral("Zalacznik_PIT_B|PozycjeSzczegolowe"));
        EXPECT_EQ(e.names(b), QStringLiteral("pb:P_C"));
        EXPECT_EQ(Exported::cells(b.firstChild()), QStringLiteral("P_C11=1111111111 P_C12=Spółka P_C18=0"));
        EXPECT_EQ(
            Exported::cells(FindXmlNode(e.root(), QStringLiteral("Zalacznik_PIT_Z|PozycjeSzczegolowe"))),
            QStringLiteral("P_5=A P_8=0 P_36=50 P_37=C"));
        QStringList zg;
        for (const XmlNode& a : FindXmlNode(e.root(), QStringLiteral("Zalaczniki")).children())
            if (a.localName() == u"Zalacznik_PIT_ZG")
                zg.append(Exported::cells(FindXmlNode(a, QStringLiteral("PozycjeSzczegolowe"))));
        EXPECT_EQ(zg, QStringList({"P_7=DE P_30=10 P_31=1", "P_7=CZ"}));
        // PIT/O alone keeps its personal data.
        EXPECT_EQ(e.at(QStringLiteral("Zalacznik_PIT_O|etd:Nazwisko")), QStringLiteral("Nowak"));
        // The second PIT/BR is left out with the warning naming PIT-36L in both declarations.
        ASSERT_EQ(person.boxes.size(), 1);
        EXPECT_TRUE(person.boxes[0].text.contains(
            QStringLiteral("PIT-36L można załączyć najwyżej 1 załącznik PIT-BR.")))
            << person.boxes[0].text.toStdString();
    }
    // PIT/B with business figures in PIT-36L: part B as in PIT-36, and the totals when they hold
    // something.
    const Exported e = exportOf(QStringLiteral("TFRMPIT_36L"), QString(),
                                {attachment("TFRMPIT_B", QStringLiteral("7=100\n9=0\n10=0\n22=X\n24=5\n"))});
    EXPECT_EQ(e.names(QStringLiteral("Zalacznik_PIT_B|PozycjeSzczegolowe")),
              QStringLiteral("pb:P_7 pb:P_22 pb:P_24"));
}

TEST(DeclarationsExport, Dz1ChildrenRows) {
    const Exported e = exportOf(QStringLiteral("TFRMPIT_DZ"),
                                QStringLiteral("1=12345678903\n7=1\n4=2022\n506=1435\n201=22222222222\n"
                                               "301=\n302=Anna\n303=Nowak\n304=01.02.2015\n"));
    EXPECT_EQ(e.at(QStringLiteral("CelZlozenia")), QStringLiteral("1"));
    EXPECT_EQ(e.at(QStringLiteral("KodUrzedu")), QStringLiteral("1435"));
    QStringList rows;
    for (const XmlNode& row : FindXmlNode(e.root(), QStringLiteral("PozycjeSzczegolowe")).children())
        rows.append(Exported::cells(row));
    EXPECT_EQ(rows, QStringList({"P_C1=22222222222", "P_C2=Anna P_C3=Nowak P_C4=2015-02-01"}));
}

} // namespace
