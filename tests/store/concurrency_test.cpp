// Saves on a server database shared by several workstations: what a save reports is what the
// database holds, even when the server dies around the commit, and a document another
// workstation holds makes a save give up after the configured wait, naming the document.
#include <QElapsedTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/ServerFixture.h"

#include "forms/FormDocument.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

using ::testing::HasSubstr;

namespace {

std::unique_ptr<FormDocument> pit37(const QString& nip, const QString& surname, const QString& name) {
    auto doc = FormDocument::create("TFRMPIT_37");
    doc->ApplyDocumentText("1=" + nip + "\r\n12=" + surname + "\r\n13=" + name + "\r\n5=2022\r\n10=1\r\n");
    return doc;
}

class ConcurrencyTest : public ServerStoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ServerStoreTest::SetUp());
        konfig.BazaDanych = CopyTemplate(QStringLiteral("office"));
    }
    void TearDown() override {
        // A test that stopped the server leaves it running for the next.
        if (server && !server->running()) server->restart();
    }

    // The stored text of a document as a fresh connection reads it; null when it is not there.
    QString storedText(int id) const {
        fb::Attachment att = fb::Attachment::open(params());
        fb::Transaction tx = att.startTransaction(true);
        const QList<QVariantList> rows =
            att.rows(tx, "select coalesce(FOR_DANE, '') from FORMS where FOR_ID = ?", {id});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    }

    ScriptedInteraction ui;
};

// The server dies once the commit has returned, before anything else: the save is kept and
// reported kept, and closing the dead connection afterwards is no failure either.
TEST_F(ConcurrencyTest, ASaveWhoseCommitReturnedStaysSavedWhenTheServerDiesRightAfter) {
    TDane dane(konfig);
    dane.OpenDatabase();
    auto doc = pit37("12345678903", "KOWALSKI", "JAN");
    dane.SaveDocument(true, *doc, false);
    const int id = dane.Forms().current()->FOR_ID;
    bool killed = false;
    dane.afterCommit = [&] {
        server->kill();
        killed = true;
    };
    EXPECT_NO_THROW(dane.CommitAndRefresh(true));
    ASSERT_TRUE(killed);
    ASSERT_NE(dane.Forms().current(), nullptr);
    EXPECT_EQ(dane.Forms().current()->FOR_ID, id);
    EXPECT_NO_THROW(dane.CloseDatabase());

    server->restart();
    EXPECT_EQ(storedText(id), doc->BuildDocumentText());
}

// The server dies before the commit: whether the work was kept cannot be known, and the message
// says so with the document it concerns, never as a plain failure.
TEST_F(ConcurrencyTest, ACommitThatFailsIsReportedAsUnknownOutcomeNamingTheDocument) {
    TDane dane(konfig);
    dane.OpenDatabase();
    dane.SaveDocument(true, *pit37("12345678903", "KOWALSKI", "JAN"), false);
    const int id = dane.Forms().current()->FOR_ID;
    server->kill();
    try {
        dane.CommitAndRefresh(true);
        ADD_FAILURE() << "the commit on a dead server reported success";
    } catch (const CommitOutcomeUnknown& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_THAT(message.toStdString(),
                    HasSubstr(QStringLiteral("Dokument: PIT-37 KOWALSKI JAN (NIP/PESEL 12345678903), nr %1")
                                  .arg(id)
                                  .toStdString()));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Nie wiadomo, czy zmiany zostały zapisane")))
            << message.toStdString();
    }
}

// Another workstation holds the row (its change not yet committed): the save waits the configured
// time, then gives up naming the document; once the other lets go, saving again goes through.
TEST_F(ConcurrencyTest, ASaveOfAHeldDocumentGivesUpAfterTheWaitNamingIt) {
    konfig.CzasOczekiwania = 2;
    TDane dane(konfig);
    dane.OpenDatabase();
    dane.SaveDocument(true, *pit37("12345678903", "KOWALSKI", "JAN"), false);
    const int id = dane.Forms().current()->FOR_ID;
    dane.CommitAndRefresh(true);

    fb::Attachment other = fb::Attachment::open(params());
    fb::Transaction holding = other.startTransaction();
    other.execute(holding, "update FORMS set FOR_UWAGI = ? where FOR_ID = ?",
                  {QStringLiteral("w pracy"), id});

    auto editing = FormDocument::create("TFRMPIT_37");
    dane.LoadDocument(*editing, false);
    editing->SetFieldText(12, "KOWALSKI-NOWAK");
    QElapsedTimer waited;
    waited.start();
    try {
        dane.SaveDocument(false, *editing, false);
        ADD_FAILURE() << "a held document was saved over";
    } catch (const DocumentLocked& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  TDane::LockedMessage(
                      QStringLiteral("PIT-37 KOWALSKI JAN (NIP/PESEL 12345678903), nr %1").arg(id)));
    }
    // Bounded: it ended (with a wide margin for a loaded machine), not waited for the other.
    RecordProperty("waited_ms", int(waited.elapsed()));
    EXPECT_LT(waited.elapsed(), 60000);

    holding.rollback();
    dane.SaveDocument(false, *editing, false);
    dane.CommitAndRefresh(true);
    EXPECT_TRUE(storedText(id).contains("12=KOWALSKI-NOWAK\r\n"));
}

} // namespace
