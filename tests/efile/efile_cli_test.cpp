// sumaris-cli send / upo against the gateway stand-in: a PIT-37 filed and its receipt kept and
// written out, each rejection with its status, an unreachable or garbled gateway, and a batch.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/StandinGateway.h"
#include "support/StoreFixture.h"

#include "forms/FormDocument.h"
#include "store/Filings.h"
#include "util/Folders.h"

namespace {

const QString kTaxpayer = QStringLiteral("12345678903;Jan;Kowalski;1980-03-05;45000");

// Builds a PIT-37 through FormDocument; the PESEL and surname can be changed, so the batch test
// can file for three different taxpayers.
QString pit37Text(const QString& pesel = QStringLiteral("12345678903"),
                  const QString& surname = QStringLiteral("Kowalski")) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    doc->ApplyDocumentText(QStringLiteral("1=%1\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=%2\r\n13=Jan\r\n"
                                          "14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n"
                                          "19=PROSTA\r\n20=1\r\n22=WARSZAWA\r\n23=00-001\r\n")
                               .arg(pesel, surname));
    // The text stored is the document's own rebuild of these fields, not the raw string above.
    return doc->BuildDocumentText();
}

// The schema the stand-in checks PIT-37 against: our test schema over the shared types.
QStringList formSchema() {
    return {QStringLiteral("--schema"), QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/test_pit37.xsd"),
            QStringLiteral("--catalog"), QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/catalog.xml")};
}

class EfileCli : public StoreTest {
protected:
    // The poll settings are written into a temporary config, and XDG_CONFIG_HOME is pointed there
    // so the child CLI process reads them.
    void SetUp() override {
        StoreTest::SetUp();
        // Short waits between UPO requests, in the settings the tool reads.
        ASSERT_TRUE(config.isValid());
        {
            QSettings ini(config.filePath(QStringLiteral("Morvek/Sumaris.ini")), QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("Software/Morvek/Sumaris2022/EDeklaracje"));
            ini.setValue(QStringLiteral("PierwszeOdpytanieMs"), 50);
            ini.setValue(QStringLiteral("MaksOdstepMs"), 200);
            ini.setValue(QStringLiteral("LimitOdpytan"), 20);
            ini.setValue(QStringLiteral("LimitCzasuMs"), 5000);
            ini.setValue(QStringLiteral("Proxy"), QStringLiteral("brak"));
        }
        // Kept so TearDown can put the variable back for later tests.
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previousConfig); }

    // Inserts the text straight into FORMS and returns the new FOR_ID.
    int store(const QString& text) {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        fb::Statement st = att.prepare(
            tx, "insert into FORMS (FOR_TYP, FOR_DANE) values ('TFRMPIT_37', ?) returning FOR_ID");
        const int id = st.execute(tx, {text}).value(0).toInt();
        tx.commit();
        return id;
    }
    CliResult send(int id, const QString& amount, const QString& gateway) {
        return RunCliTool(
            {"send", "--db", dbPath, "--id", QString::number(id), "--amount", amount, "--gateway", gateway});
    }
    // The filing rows the store holds for one document; tests use them to see what a send kept.
    QList<FilingRow> sends(int id) { return FilingStore(LocalTarget(dbPath)).forDocument(id); }

    QTemporaryDir config;
    QByteArray previousConfig;
};

TEST_F(EfileCli, Pit37FiledAndItsReceiptWrittenOut) {
    StandinGateway gateway(formSchema() + QStringList{"--taxpayer", kTaxpayer, "--polls", "2"});
    const int id = store(pit37Text());
    // "45 000,00", with a space and a comma, has to match the registry's 45000.
    const CliResult r = send(id, QStringLiteral("45 000,00"), gateway.url());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("UPO\t")) << r.out.toStdString();

    const QList<FilingRow> rows = sends(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, 200);
    // The receipt is tied to the send through its reference number.
    EXPECT_EQ(rows[0].receipt.number, rows[0].refId);
    EXPECT_EQ(rows[0].receipt.formCode, QStringLiteral("PIT-37"));
    EXPECT_EQ(rows[0].receipt.ident1, QStringLiteral("12345678903"));
    EXPECT_FALSE(rows[0].receipt.receivedAt.isEmpty());
    EXPECT_TRUE(r.out.contains(rows[0].refId.toUtf8()));

    const QString file = dir.filePath(QStringLiteral("upo.xml"));
    const CliResult upo = RunCliTool({"upo", "--db", dbPath, "--id", QString::number(id), "-o", file});
    ASSERT_EQ(upo.status, 0) << upo.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file written by upo is byte for byte the receipt kept in the store.
    EXPECT_EQ(f.readAll(), rows[0].upo);
    EXPECT_TRUE(rows[0].upo.contains("<Potwierdzenie"));

    // A document never sent has no receipt.
    const CliResult none = RunCliTool({"upo", "--db", dbPath, "--id", QString::number(store(pit37Text()))});
    // A document with no filing exits 1 with "brak UPO" rather than 2.
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.contains("brak UPO"));
}

TEST_F(EfileCli, RejectionsExitOneWithTheStatusAndItsText) {
    const struct {
        const char* name;
        QStringList options;
        const char* amount;
        const char* says;
    } cases[] = {
        {"amount differs from the registry", formSchema() + QStringList{"--taxpayer", kTaxpayer}, "1000",
         "Status 414"},
        {"form needs a qualified signature",
         formSchema() + QStringList{"--taxpayer", kTaxpayer, "--forms", "PIT-36,PIT-38"}, "45000",
         "Status 418"},
        {"schema of another form",
         {"--schema", SOURCE_ROOT "/tests/gateway/fixtures/form.xsd"},
         "45000",
         "Status 401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh gateway per case, so each rejection comes from that case's options alone.
        StandinGateway gateway(c.options + QStringList{"--polls", "1"});
        const int id = store(pit37Text());
        const CliResult r = send(id, QString::fromLatin1(c.amount), gateway.url());
        EXPECT_EQ(r.status, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        const QList<FilingRow> rows = sends(id);
        ASSERT_EQ(rows.size(), 1);
        // A rejected send is still recorded, with its status and an empty receipt.
        EXPECT_TRUE(rows[0].upo.isEmpty());
    }
}

TEST_F(EfileCli, UnreachableOrGarbledGatewayExitsTwoAndKeepsNothing) {
    const int id = store(pit37Text());
    {
        StandinGateway garbage({"--fault", "garbage"});
        const CliResult r = send(id, "0", garbage.url());
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains("nieczytelna")) << r.err.toStdString();
    }
    // The port of a gateway that has just shut down, where connections are now refused.
    quint16 freed = 0;
    {
        StandinGateway gone({});
        freed = gone.port();
    }
    const CliResult r = send(id, "0", QStringLiteral("http://127.0.0.1:%1/uslugi/dokumenty").arg(freed));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("Nie można połączyć się")) << r.err.toStdString();
    // A real gateway is never reached over plain HTTP.
    EXPECT_EQ(send(id, "0", "http://bramka.example/uslugi/dokumenty").status, 2);
    // None of the three failures leaves a filing row.
    EXPECT_TRUE(sends(id).isEmpty());
}

TEST_F(EfileCli, BatchGivesAVerdictPerDocument) {
    // Three taxpayers are registered, holding amounts 45000, 0 and 0.
    StandinGateway gateway(formSchema() + QStringList{"--taxpayer", kTaxpayer, "--taxpayer",
                                                      "44051401359;Jan;Nowak;1980-03-05;0", "--taxpayer",
                                                      "02070803628;Jan;Wiśniewski;1980-03-05;0", "--polls",
                                                      "1"});
    const int a = store(pit37Text());
    const int b = store(pit37Text(QStringLiteral("44051401359"), QStringLiteral("Nowak")));
    const int c = store(pit37Text(QStringLiteral("02070803628"), QStringLiteral("Wiśniewski")));
    const QString amounts = dir.filePath(QStringLiteral("kwoty.txt"));
    QFile f(amounts);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // a's 45000 matches its record and gets a UPO; b's 12,50 differs from 0 and is rejected with
    // 414; c has no amount and is not sent.
    f.write("# PESEL;kwota\n12345678903;45000\n44051401359;12,50\n");
    f.close();
    const CliResult r = RunCliTool({"--utf8", "send", "--db", dbPath, "--all", "--type", "TFRMPIT_37",
                                    "--amounts", amounts, "--gateway", gateway.url()});
    // One rejection and one document left unsent make the whole batch exit 1.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Each output line starts with the document id and a tab; a missing line gives an empty string
    // that fails the checks below.
    const auto lineOf = [&](int id) {
        for (const QString& l : lines)
            if (l.startsWith(QString::number(id) + u'\t')) return l;
        return QString();
    };
    EXPECT_TRUE(lineOf(a).contains(QStringLiteral("\tUPO\t"))) << lineOf(a).toStdString();
    EXPECT_TRUE(lineOf(b).contains(QStringLiteral("ODRZUCONO\tBramka odrzuciła deklarację. Status 414")))
        << lineOf(b).toStdString();
    EXPECT_TRUE(lineOf(c).contains(QStringLiteral("NIE WYSŁANO"))) << lineOf(c).toStdString();
    EXPECT_TRUE(sends(c).isEmpty());
}

} // namespace
