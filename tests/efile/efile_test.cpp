// Filing e-declarations: the document that goes to the gateway, the gateway's answers read
// defensively, the sends kept in the store, and the client against a scripted endpoint that is
// unreachable, slow, answers garbage or refuses.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FakeGateway.h"
#include "support/QtPrint.h"
#include "support/StoreFixture.h"

#include "efile/AuthorisationData.h"
#include "efile/Filing.h"
#include "efile/GatewayClient.h"
#include "efile/GatewayProtocol.h"
#include "forms/FormDocument.h"
#include "store/Dane.h"
#include "store/Filings.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlValidation.h"

namespace {

using namespace efile;

// Tests the e-filing path at unit level. pit37Text and exportedPit37 build a PIT-37 declaration
// from form field text. PrepareForSending then appends the authorisation block or refuses the
// document, and ParseGatewayAnswer and ParseUpo read SOAP replies and receipts. Filer, backed by a
// FilingStore, sends against a FakeGateway whose callback scripts each HTTP reply. The FilingTest
// fixture seeds the database with one committed form row and shortens polling and timeouts so send
// and poll loops end quickly; every case table runs in a loop under SCOPED_TRACE so a failure
// names its case.
QString pit37Text(const QString& birth = QStringLiteral("05.03.1980")) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    // Field text is key=value lines joined by CRLF; the birth date is spliced in after key 14 so
    // callers can vary it.
    doc->ApplyDocumentText(
        QStringLiteral("1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=Kowalski\r\n"
                       "13=Jan\r\n14=") +
        birth +
        QStringLiteral("\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n19=PROSTA\r\n20=1\r\n"
                       "22=WARSZAWA\r\n23=00-001\r\n"));
    // What is returned is the text the form builds after applying the fields, not the input
    // string.
    return doc->BuildDocumentText();
}

// ASSERT_* cannot be used in a function returning a value, so a failed export is only recorded
// with EXPECT and whatever xml came back is still returned.
QByteArray exportedPit37() {
    const XmlExportResult r = ExportDeclarationXml(QStringLiteral("TFRMPIT_37"), pit37Text(), {});
    EXPECT_TRUE(r.produced);
    return r.xml;
}

// A UPO in the shape of the receipt schema, enveloped in a signature as the gateway sends it.
QByteArray sampleUpo(const QByteArray& refId) {
    // The reference number is followed by a space and the digest contains a newline; the receipt
    // test below expects the space trimmed and the newline read as a single space.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ds:Signature "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
           "<ds:Object Id=\"o-id-1\"><Potwierdzenie wersjaSchemy=\"6-0\">"
           "<NazwaPodmiotuPrzyjmujacego>Ministerstwo Finansów</NazwaPodmiotuPrzyjmujacego>"
           "<NumerReferencyjny>" +
           refId +
           " </NumerReferencyjny><SkrotDokumentu>AAAA\n[0F]</SkrotDokumentu>"
           "<SkrotZlozonejStruktury>0123456789ABCDEF0123456789ABCDEF</SkrotZlozonejStruktury>"
           "<NazwaStrukturyLogicznej>PIT-37</NazwaStrukturyLogicznej>"
           "<DataWplyniecia>2023-04-12T10:01:21.000+02:00</DataWplyniecia><StempelCzasu>eA==</StempelCzasu>"
           "<PESEL1>12345678903</PESEL1><KodUrzedu>1435</KodUrzedu><KodFormularza>PIT-37</KodFormularza>"
           "<Przyjeto>true</Przyjeto></Potwierdzenie></ds:Object></ds:Signature>";
}

// Amounts are whole grosze in a qint64. A comma or a point is the decimal separator and a space
// may group thousands, so "1 234.56" gives 123456. Negatives, a three-digit fraction such as
// "1,234", letters, empty text and a fifteen-digit value all give nullopt.
TEST(EfileAmount, ParsedAndWrittenAsTheAuthorisationDataCarryIt) {
    const struct {
        const char* in;
        std::optional<qint64> grosze;
        const char* out;
    } cases[] = {
        {"0", 0, "0"},
        {"45000", 4500000, "45000"},
        {"1234,5", 123450, "1234.50"},
        {"1 234.56", 123456, "1234.56"},
        {"-1", std::nullopt, ""},
        {"1,234", std::nullopt, ""},
        {"12a", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"123456789012345", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ParseAmount(QString::fromUtf8(c.in)), c.grosze);
        // Only parsed amounts are formatted back: whole amounts print without decimals (4500000
        // gives "45000"), others with two (123450 gives "1234.50").
        if (c.grosze) {
            EXPECT_EQ(FormatAmount(*c.grosze), QString::fromUtf8(c.out));
        }
    }
}

// With 4512350 grosze the payload must have its XML declaration glued to the root, no newline
// anywhere, and the authorisation block as the last child of Deklaracja, with the birth date
// reordered to ISO form and the amount written as 45123.50.
TEST(EfilePayload, AuthorisationDataAreTheLastChildAndValidate) {
    const PreparedDocument p = PrepareForSending(exportedPit37(), 4512350);
    ASSERT_TRUE(p.ok()) << p.refusal.toStdString();
    EXPECT_EQ(p.formCode, QStringLiteral("PIT-37"));
    EXPECT_TRUE(p.payload.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja"));
    EXPECT_FALSE(p.payload.contains('\n'));
    EXPECT_TRUE(p.payload.endsWith(
        "<podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\">"
        "<podp:PESEL>12345678903</podp:PESEL><podp:ImiePierwsze>Jan</podp:ImiePierwsze>"
        "<podp:Nazwisko>Kowalski</podp:Nazwisko><podp:DataUrodzenia>1980-03-05</podp:DataUrodzenia>"
        "<podp:Kwota>45123.50</podp:Kwota></podp:DaneAutoryzujace></Deklaracja>"))
        << p.payload.right(400).toStdString();

    // The appended block stands against the authority's schema of the authorisation data.
    const qsizetype from = p.payload.indexOf("<podp:DaneAutoryzujace");
    // The block runs from its opening tag to just before the closing root tag, found by
    // subtracting that tag's length from the end; this relies on the payload ending exactly in
    // </Deklaracja>, as checked above.
    const QByteArray block =
        p.payload.mid(from, p.payload.size() - from - QByteArray("</Deklaracja>").size());
    // localRepository is switched off for this check; the schema file and target namespace are
    // passed explicitly.
    XmlValidationOptions noRepository;
    noRepository.localRepository = false;
    const XmlValidationResult check = ValidateXmlData(
        QStringLiteral(SOURCE_ROOT "/tests/gateway/schemas/mf-2.4-transcribed/DaneAutoryzujace.xsd"),
        QString::fromUtf8(block), true,
        QStringLiteral("http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/"), noRepository);
    EXPECT_TRUE(check.valid()) << XmlErrorMessage(check).toStdString() << check.detail.toStdString();

    // Sent again, the document carries one block, the new one.
    const PreparedDocument again = PrepareForSending(p.payload, 0);
    // Feeding the prepared payload back with amount 0 must replace the existing authorisation
    // block, not add a second: one namespace declaration remains and the amount reads 0.
    EXPECT_EQ(again.payload.count("DaneAutoryzujace xmlns"), 1);
    EXPECT_TRUE(again.payload.contains("<podp:Kwota>0</podp:Kwota>"));
}

// Each case must be refused with an empty payload and a refusal containing the expected fragment:
// a payer given as etd:OsobaNiefizyczna, a form code switched to DZ-1, a PIT-37 without its birth
// date element, and an unterminated document.
TEST(EfilePayload, WhatTheGatewayWouldRefuseIsRefusedBeforeSending) {
    const QByteArray company =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja xmlns=\"urn:x\" "
        "xmlns:etd=\"urn:etd\"><Naglowek>"
        "<KodFormularza>PIT-4R</KodFormularza></Naglowek><Podmiot1 rola=\"Płatnik\"><etd:OsobaNiefizyczna>"
        "<etd:NIP>5260250274</etd:NIP><etd:PelnaNazwa>Firma</etd:PelnaNazwa></etd:OsobaNiefizyczna></"
        "Podmiot1>"
        "</Deklaracja>";
    // The derived cases come from a real export by byte replacement, so each differs from a valid
    // document in one element only.
    QByteArray otherForm = exportedPit37();
    otherForm.replace(">PIT-37</KodFormularza>", ">DZ-1</KodFormularza>");
    QByteArray noBirthDate = exportedPit37();
    noBirthDate.replace("<etd:DataUrodzenia>1980-03-05</etd:DataUrodzenia>", "");
    const struct {
        const char* name;
        QByteArray xml;
        const char* says;
    } cases[] = {
        {"company payer", company, "podpisem kwalifikowanym"},
        {"form not sent this way", otherForm, "Formularza DZ-1 nie można wysłać"},
        {"no birth date", noBirthDate, "data urodzenia"},
        {"not XML", "<Deklaracja>", "nie jest poprawnym dokumentem XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedDocument p = PrepareForSending(c.xml, 0);
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.payload.isEmpty());
        EXPECT_TRUE(p.refusal.contains(QString::fromUtf8(c.says))) << p.refusal.toStdString();
    }
}

// The envelope namespace defaults to SOAP 1.1 and is overridden by the SOAP 1.2 case.
QByteArray envelope(const QByteArray& inner, const char* ns = "http://schemas.xmlsoap.org/soap/envelope/") {
    return QByteArray("<?xml version='1.0' encoding='UTF-8'?><soapenv:Envelope xmlns:soapenv=\"") + ns +
           "\"><soapenv:Body>" + inner + "</soapenv:Body></soapenv:Envelope>";
}

// Answered cases must yield the status and refId (empty for UPO responses), and for status 200 the
// UPO byte for byte, whether it came in CDATA or entity-escaped. Unanswered cases are a fault, a
// DOCTYPE with an internal entity, an HTML page, a response for another operation, a missing
// status, a body cut to 300 bytes and an empty body, each with its own error fragment.
TEST(EfileAnswers, ReadDefensively) {
    const QByteArray upo = sampleUpo("0123456789abcdef0123456789abcdef");
    const QByteArray gate = " xmlns:ns=\"https://bramka.e-deklaracje.mf.gov.pl/xsd\"";
    const QByteArray upoAnswer = "<ns:requestUPOResponse" + gate + "><ns:upo>";
    const QByteArray upoEnd = "</ns:upo><ns:status>200</ns:status><ns:statusOpis>Przetwarzanie dokumentu "
                              "zakończone poprawnie, pobierz UPO</ns:statusOpis></ns:requestUPOResponse>";
    const struct {
        const char* name;
        QByteArray body;
        const char* operation;
        bool answered;
        int status;
        const char* says; // refId when answered, error text otherwise
    } cases[] = {
        {"sent",
         envelope("<ns:sendUnsignDocumentResponse" + gate +
                  "><ns:refId>ab12</ns:refId><ns:status>301"
                  "</ns:status><ns:statusOpis>Dokument w trakcie przetwarzania</ns:statusOpis>"
                  "</ns:sendUnsignDocumentResponse>"),
         "sendUnsignDocument", true, 301, "ab12"},
        {"UPO in CDATA", envelope(upoAnswer + "<![CDATA[" + upo + "]]>" + upoEnd), "requestUPO", true, 200,
         ""},
        {"UPO escaped", envelope(upoAnswer + QString::fromUtf8(upo).toHtmlEscaped().toUtf8() + upoEnd),
         "requestUPO", true, 200, ""},
        {"SOAP 1.2",
         envelope(upoAnswer + "<![CDATA[" + upo + "]]>" + upoEnd, "http://www.w3.org/2003/05/soap-envelope"),
         "requestUPO", true, 200, ""},
        {"fault",
         envelope("<soapenv:Fault><faultcode>soapenv:Client</faultcode><faultstring>Nieprawidłowy "
                  "komunikat</faultstring></soapenv:Fault>"),
         "requestUPO", false, 0, "Nieprawidłowy komunikat"},
        {"document type", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + envelope("&a;"),
         "requestUPO", false, 0, "deklarację typu"},
        {"HTML page", "<html><body>502 Bad Gateway</body></html>", "requestUPO", false, 0,
         "nie jest komunikat SOAP"},
        {"other operation", envelope(upoAnswer + upoEnd), "sendUnsignDocument", false, 0,
         "nieoczekiwany element"},
        {"no status",
         envelope("<ns:requestUPOResponse" + gate +
                  "><ns:statusOpis>x</ns:statusOpis></ns:requestUPOResponse>"),
         "requestUPO", false, 0, "brak statusu"},
        {"cut short", envelope(upoAnswer + "<![CDATA[" + upo + "]]>" + upoEnd).left(300), "requestUPO", false,
         0, "nieczytelna"},
        {"empty", "", "requestUPO", false, 0, "pusta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The operation name decides which response element is expected, so a valid UPO response
        // is refused when a send response was asked for.
        const GatewayAnswer a = ParseGatewayAnswer(c.body, QString::fromLatin1(c.operation));
        EXPECT_EQ(a.answered, c.answered) << a.error.toStdString();
        if (c.answered) {
            EXPECT_EQ(a.status, c.status);
            EXPECT_EQ(a.refId, QString::fromUtf8(c.says));
            // The UPO is compared only for status 200; the send response carries none.
            if (c.status == 200) {
                EXPECT_EQ(a.upo, upo); // byte for byte
            }
        } else {
            EXPECT_TRUE(a.error.contains(QString::fromUtf8(c.says))) << a.error.toStdString();
        }
    }
}

// The receipt fields sit in Potwierdzenie inside ds:Signature/ds:Object. accepted is taken from
// Przyjeto. A bare Potwierdzenie with no fields fails, and unclosed XML fails with an error
// starting with the expected prefix.
TEST(EfileAnswers, ReceiptFieldsAreReadFromInsideTheSignature) {
    FilingReceipt r;
    QString error;
    bool accepted = false;
    ASSERT_TRUE(ParseUpo(sampleUpo("0123456789abcdef0123456789abcdef"), &r, &error, &accepted))
        << error.toStdString();
    EXPECT_EQ(r.number, QStringLiteral("0123456789abcdef0123456789abcdef")); // trailing space trimmed
    EXPECT_EQ(r.receivedAt, QStringLiteral("2023-04-12T10:01:21.000+02:00"));
    EXPECT_EQ(r.officeCode, QStringLiteral("1435"));
    EXPECT_EQ(r.formCode, QStringLiteral("PIT-37"));
    EXPECT_EQ(r.ident1, QStringLiteral("12345678903"));
    EXPECT_EQ(r.digest, QStringLiteral("AAAA [0F]"));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(ParseUpo("<Potwierdzenie/>", &r, &error));
    EXPECT_FALSE(ParseUpo("<a><b>", &r, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("UPO jest nieczytelne")));
}

TEST(EfileSettings, OnlyHttpsOrThisComputer) {
    EXPECT_TRUE(GatewayUrlProblem(QUrl(QString::fromLatin1(kProductionUrl))).isEmpty());
    EXPECT_TRUE(GatewayUrlProblem(QUrl(QString::fromLatin1(kTestUrl))).isEmpty());
    EXPECT_TRUE(GatewayUrlProblem(QUrl("http://127.0.0.1:8080/uslugi/dokumenty")).isEmpty());
    EXPECT_TRUE(GatewayUrlProblem(QUrl("http://localhost/uslugi/dokumenty")).isEmpty());
    EXPECT_FALSE(GatewayUrlProblem(QUrl("http://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty")).isEmpty());
    EXPECT_FALSE(GatewayUrlProblem(QUrl("ftp://127.0.0.1/x")).isEmpty());
    EfileSettings s;
    EXPECT_FALSE(s.production); // the test gateway until the person switches
    EXPECT_EQ(s.resolveGateway(""), s.testUrl);
    EXPECT_EQ(s.resolveGateway("production"), s.productionUrl);
    EXPECT_EQ(s.resolveGateway("http://127.0.0.1:1/x"), "http://127.0.0.1:1/x");
    EXPECT_EQ(s.resolveGateway("gdzieś"), "");
}

// The insert runs inside the caller's transaction and returns the generated FOR_ID through the
// returning clause; the caller commits.
int insertPit37(fb::Attachment& att, fb::Transaction& tx) {
    fb::Statement st =
        att.prepare(tx, "insert into FORMS (FOR_TYP, FOR_DANE, FOR_NIP, FOR_NAZWISKO, FOR_IMIE) "
                        "values ('TFRMPIT_37', ?, '12345678903', 'Kowalski', 'Jan') returning FOR_ID");
    return st.execute(tx, {pit37Text()}).value(0).toInt();
}

// A database with one stored PIT-37 and a filer pointed at `url` with short waits.
class FilingTest : public StoreTest {
protected:
    // The row is committed before any FilingStore opens the file so the store sees it. Polls start
    // at 20 ms and are capped at 50 ms, five polls at most (the first test needs three), with a
    // 1.5 s request timeout so the silent-server case ends quickly.
    void SetUp() override {
        StoreTest::SetUp();
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        forId = insertPit37(att, tx);
        tx.commit();
        settings.firstPollMs = 20;
        settings.maxPollIntervalMs = 50;
        settings.pollLimit = 5;
        settings.requestTimeoutMs = 1500;
        settings.proxy = QStringLiteral("brak");
    }
    // Each call returns a new store over the same database file, so every case starts from what
    // earlier cases wrote.
    std::unique_ptr<FilingStore> store() { return std::make_unique<FilingStore>(LocalTarget(dbPath)); }
    // Used to prove that a failed send leaves the stored form text unchanged.
    QString storedText() {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction(true);
        return att.scalar(tx, "select FOR_DANE from FORMS where FOR_ID = ?", {forId}).toString();
    }
    int forId = 0;
    EfileSettings settings;
};

// The gateway answers the send with 301 and a reference number, then the UPO request with 302
// twice and 200 with the receipt on the third poll, so polls ends at 3; the send must carry
// SOAPAction urn:sendUnsignDocument in its HTTP head.
TEST_F(FilingTest, SentPolledAndTheReceiptKeptWithEverySend) {
    int polls = 0;
    FakeGateway gateway([&](const QByteArray& head, const QByteArray& body) {
        if (body.contains("sendUnsignDocument")) {
            EXPECT_TRUE(head.contains("SOAPAction: \"urn:sendUnsignDocument\"")) << head.toStdString();
            return FakeGateway::sendAnswer("0123456789abcdef0123456789abcdef", 301,
                                           "Dokument w trakcie przetwarzania");
        }
        if (++polls < 3) return FakeGateway::upoAnswer(302, "Dokument wstępnie przetworzony");
        return FakeGateway::upoAnswer(200, "Przetwarzanie dokumentu zakończone poprawnie",
                                      sampleUpo("0123456789abcdef0123456789abcdef"));
    });
    auto s = store();
    Filer filer(*s, settings, gateway.url());
    QStringList said;
    filer.progress = [&](const QString& t) { said << t; };
    // 4500000 grosze must appear in the sent document as 45000.
    const FilingOutcome o = filer.send(forId, 4500000);
    ASSERT_EQ(o.kind, FilingOutcome::UpoReceived) << o.message.toStdString();
    EXPECT_EQ(o.receipt.number, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(polls, 3);

    // What went out: the base64 of the one-line document with the authorisation data.
    const QByteArray sent = gateway.bodies().first();
    // The first recorded body is the send; its xsd:document content is base64, cut out between the
    // tags, and 14 is the length of "<xsd:document>".
    const qsizetype from = sent.indexOf("<xsd:document>") + 14;
    const QByteArray document =
        QByteArray::fromBase64(sent.mid(from, sent.indexOf("</xsd:document>") - from));
    EXPECT_TRUE(document.contains("<podp:Kwota>45000</podp:Kwota></podp:DaneAutoryzujace></Deklaracja>"));

    // A second send is a row of its own; the first keeps its receipt.
    const FilingOutcome second = filer.send(forId, 4500000);
    // Sending the same form again adds a second row rather than updating the first, and both rows
    // must hold the full UPO, the decoded document, the receipt fields and status 200.
    ASSERT_EQ(second.kind, FilingOutcome::UpoReceived);
    const QList<FilingRow> rows = s->forDocument(forId);
    ASSERT_EQ(rows.size(), 2);
    for (const FilingRow& r : rows) {
        EXPECT_EQ(r.upo, sampleUpo("0123456789abcdef0123456789abcdef"));
        EXPECT_EQ(r.document, document);
        EXPECT_EQ(r.receipt.receivedAt, QStringLiteral("2023-04-12T10:01:21.000+02:00"));
        EXPECT_EQ(r.receipt.officeCode, QStringLiteral("1435"));
        EXPECT_EQ(r.status, 200);
    }
    // The sent amount is remembered under the identifier stored with the form row.
    EXPECT_EQ(s->rememberedAmount(QStringLiteral("12345678903")), 4500000);
    const FilingSummary summary = s->summaries().value(forId);
    // The summary text carries the receipt's received-at date reordered day first.
    EXPECT_EQ(FilingStateText(summary), QStringLiteral("UPO z dnia 12.04.2023"));
    // Nothing of the amount or the document in what the person is told.
    for (const QString& t : said)
        EXPECT_FALSE(t.contains(QStringLiteral("45000"))) << t.toStdString();
}

// For each status the send is accepted with 301 and the poll answered with that status and text.
// The outcome must be Rejected, and the stored row must keep the status and the gateway's exact
// text with no UPO. Rows accumulate on the same document across cases, so the test relies on
// forDocument listing the newest send first.
TEST_F(FilingTest, RejectionsAreStoredWithTheGatewaysText) {
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {401, "Weryfikacja negatywna - dokument niezgodny ze schematem xsd [cvc-complex-type.2.4.a]"},
        {412, "Weryfikacja negatywna - niezgodność danych autoryzujących z danymi w dokumencie"},
        {414, "Weryfikacja negatywna - błąd w danych autoryzujących"},
        {418, "Dla tej deklaracji wymagane jest użycie podpisu kwalifikowanego"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        FakeGateway gateway([&](const QByteArray&, const QByteArray& body) {
            if (body.contains("sendUnsignDocument"))
                return FakeGateway::sendAnswer("ref" + QByteArray::number(c.status), 301, "w trakcie");
            return FakeGateway::upoAnswer(c.status, c.text);
        });
        auto s = store();
        Filer filer(*s, settings, gateway.url());
        const FilingOutcome o = filer.send(forId, 0);
        EXPECT_EQ(o.kind, FilingOutcome::Rejected);
        EXPECT_EQ(o.status, c.status);
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.text))) << o.message.toStdString();
        const FilingRow last = s->forDocument(forId).first();
        EXPECT_EQ(last.status, c.status);
        EXPECT_EQ(last.statusText, QString::fromUtf8(c.text));
        EXPECT_TRUE(last.upo.isEmpty());
        EXPECT_EQ(FilingStateText(s->summaries().value(forId)), QStringLiteral("Odrzucono"));
    }
}

// The cases are a closed local port, a server that accepts but never replies (ended by the 1.5 s
// timeout), a 200 with non-XML bytes, an HTTP 500, and plain http to a non-local host refused by
// the URL rule. None may create a filing row, and each outcome must be Error or Refused with
// filingId 0.
TEST_F(FilingTest, UnreachableSlowOrGarbageLeaveNothingStoredAsSent) {
    const QString before = storedText();
    QTcpServer silent; // takes connections, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Listening and then closing yields a local port where nothing listens, so the connection is
    // refused.
    const quint16 closedPort = closed.serverPort();
    closed.close();
    FakeGateway garbage([](const QByteArray&, const QByteArray&) {
        // Content-Length 9 covers exactly the 0x01 byte, the 0xFF byte and the seven characters
        // "<html>x".
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n\x01\xff<html>x");
    });
    FakeGateway error500([](const QByteArray&, const QByteArray&) {
        return QByteArray("HTTP/1.1 500 Internal\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
    });
    const struct {
        const char* name;
        QString url;
        const char* says;
    } cases[] = {
        {"unreachable", QStringLiteral("http://127.0.0.1:%1/uslugi/dokumenty").arg(closedPort),
         "Nie można połączyć się"},
        {"slow", QStringLiteral("http://127.0.0.1:%1/uslugi/dokumenty").arg(silent.serverPort()),
         "nie odpowiedziała w ciągu"},
        {"garbage", garbage.url(), "nieczytelna"},
        {"server error", error500.url(), "błędem HTTP 500"},
        {"plain http elsewhere", QStringLiteral("http://example.com/uslugi/dokumenty"), "tylko przez HTTPS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = store();
        Filer filer(*s, settings, c.url);
        const FilingOutcome o = filer.send(forId, 100);
        EXPECT_TRUE(o.kind == FilingOutcome::Error || o.kind == FilingOutcome::Refused);
        EXPECT_EQ(o.filingId, 0);
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.says))) << o.message.toStdString();
        EXPECT_TRUE(s->forDocument(forId).isEmpty());
    }
    EXPECT_EQ(storedText(), before);
}

// An older database is simulated by dropping WYSYLKI and its generator and setting WER_SUBVER to
// 1. Opening through TDane must recreate the table empty and raise WER_SUBVER to
// kFilingSubversion, leaving the FORMS row in place.
TEST_F(FilingTest, TheTableIsAddedToAnOlderDatabaseAndTheVersionGoesUp) {
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        att.execute(tx, "drop table WYSYLKI");
        att.execute(tx, "drop generator GEN_WYSYLKI_ID");
        att.execute(tx, "update WERSJA set WER_SUBVER = 1");
        tx.commit();
    }
    TGlobalKonfig konfig = KonfigFor(dbPath);
    {
        // The scope ends TDane before the direct attachment reads the upgraded schema.
        TDane dane(konfig);
        dane.OpenDatabase();
        dane.CloseDatabase();
    }
    fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
    fb::Transaction tx = att.startTransaction(true);
    EXPECT_EQ(att.scalar(tx, "select WER_SUBVER from WERSJA").toInt(), kFilingSubversion);
    EXPECT_EQ(att.scalar(tx, "select count(*) from WYSYLKI").toInt(), 0);
    // Documents stay as they were.
    EXPECT_EQ(att.scalar(tx, "select count(*) from FORMS").toInt(), 1);
}

// The first item reuses the fixture's form with amount 0; forty-nine more forms are inserted in
// one transaction with amounts of i*100 grosze.
TEST_F(FilingTest, ABatchOfFiftyGoesOnPastRejections) {
    QList<BatchItem> items;
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        items.append({forId, 0});
        for (int i = 1; i < 50; ++i)
            items.append({insertPit37(att, tx), qint64(i) * 100});
        tx.commit();
    }
    // Every seventh send is refused at once (100, no reference number), every fifth rejected later.
    int sends = 0;
    // sends counts send requests. Every seventh is answered 100 with an empty reference; the
    // others get "ref" plus that count.
    FakeGateway gateway([&](const QByteArray&, const QByteArray& body) {
        if (body.contains("sendUnsignDocument")) {
            ++sends;
            if (sends % 7 == 0) return FakeGateway::sendAnswer("", 100, "Błąd komunikatu");
            return FakeGateway::sendAnswer("ref" + QByteArray::number(sends), 301, "w trakcie");
        }
        // 14 is the length of "<xsd:refId>ref", so n is the send number. Multiples of 5 are
        // rejected with 414, and 35, a multiple of both 5 and 7, is refused at the send and never
        // polled.
        const qsizetype at = body.indexOf("<xsd:refId>ref") + 14;
        const int n = body.mid(at, body.indexOf("</xsd:refId>") - at).toInt();
        if (n % 5 == 0) return FakeGateway::upoAnswer(414, "Błąd w danych autoryzujących");
        return FakeGateway::upoAnswer(200, "ok", sampleUpo("ref" + QByteArray::number(n)));
    });
    auto s = store();
    Filer filer(*s, settings, gateway.url());
    int told = 0;
    const QList<FilingOutcome> outcomes = SendBatch(filer, items, [&](int, const FilingOutcome&) { ++told; });
    ASSERT_EQ(outcomes.size(), 50);
    EXPECT_EQ(told, 50);
    int upo = 0, rejected = 0;
    // The expected kind is recomputed from each item's one-based position, which assumes items are
    // sent in order with one send each. Seven are refused (7 to 49) and nine rejected late (5, 10,
    // 15, 20, 25, 30, 40, 45, 50), leaving 34 with a UPO.
    for (int i = 0; i < 50; ++i) {
        const int n = i + 1;
        SCOPED_TRACE(n);
        const bool refused = n % 7 == 0, late = !refused && n % 5 == 0;
        EXPECT_EQ(outcomes[i].kind, refused || late ? FilingOutcome::Rejected : FilingOutcome::UpoReceived)
            << outcomes[i].message.toStdString();
        (outcomes[i].kind == FilingOutcome::UpoReceived ? upo : rejected)++;
    }
    EXPECT_EQ(upo + rejected, 50);
    // Fifty summaries means even sends refused with status 100 leave a stored row for their
    // document.
    EXPECT_EQ(s->summaries().size(), 50);
}

// No rows gives NotSent; otherwise the row with the higher id decides between pending (301, 302 or
// no status) and rejected (412). A row holding a receipt makes the state UpoReceived even when a
// later send was rejected.
TEST(EfileState, TheNewestSendDecidesUnlessAReceiptCame) {
    const auto row = [](int id, std::optional<int> status, bool upo) {
        FilingRow r;
        r.id = id;
        r.status = status;
        if (upo) r.upo = "x", r.receipt.receivedAt = QStringLiteral("2023-04-30T09:00:00");
        return r;
    };
    EXPECT_EQ(SummariseFilings({}).state, FilingState::NotSent);
    EXPECT_EQ(SummariseFilings({row(1, 301, false)}).state, FilingState::Pending);
    EXPECT_EQ(SummariseFilings({row(1, std::nullopt, false)}).state, FilingState::Pending);
    EXPECT_EQ(SummariseFilings({row(1, 412, false)}).state, FilingState::Rejected);
    EXPECT_EQ(SummariseFilings({row(1, 412, false), row(2, 302, false)}).state, FilingState::Pending);
    EXPECT_EQ(SummariseFilings({row(1, 200, true), row(2, 412, false)}).state, FilingState::UpoReceived);
    EXPECT_EQ(FilingStateText(SummariseFilings({row(1, 200, true)})),
              QStringLiteral("UPO z dnia 30.04.2023"));
}

} // namespace
