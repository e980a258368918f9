// The store against a real Firebird server: a database created through "127.0.0.1/PORT:path",
// documents saved, listed and loaded, and the archive page's backup and restore run by the
// server's own services. The server is the packaged binary, started for this test program on
// a free loopback port with its own configuration and security database.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>

#include "support/FirebirdServer.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/ServerFixture.h"

using firebird_server::writeFile;

#include "forms/FormDocument.h"
#include "store/Archive.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

std::unique_ptr<FormDocument> pit37(const QString& nip, const QString& surname, const QString& name) {
    auto doc = FormDocument::create("TFRMPIT_37");
    doc->ApplyDocumentText("1=" + nip + "\r\n12=" + surname + "\r\n13=" + name + "\r\n5=2022\r\n10=1\r\n");
    return doc;
}

class ServerTest : public ServerStoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ServerStoreTest::SetUp());
        UseArchive(konfig, server->folder() + "/");
    }

    QList<QVariantList> documents() const {
        fb::Attachment att = fb::Attachment::open(params());
        fb::Transaction tx = att.startTransaction(true);
        return att.rows(tx, "select FOR_ID, FOR_TYP, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, FOR_DANE, CREATE_AT "
                            "from FORMS order by FOR_ID");
    }
    // Every listed PIT-37 loaded into a form, as its field text.
    QStringList loadedTexts(TDane& dane) const {
        dane.QueryDocuments("TFRMPIT_37", "", "FOR_ID", "");
        QStringList texts;
        for (int i = 0; i < dane.Forms().recordCount(); ++i) {
            dane.Forms().moveTo(i);
            auto doc = FormDocument::create("TFRMPIT_37");
            dane.LoadDocument(*doc, false);
            texts << doc->BuildDocumentText();
        }
        return texts;
    }

    ScriptedInteraction ui;
};

TEST_F(ServerTest, DocumentsSurviveBackupAndRestoreByTheServer) {
    konfig.BazaDanych = server->folder() + "/nowa.fb";
    const DatabaseTarget target{konfig.AdresSieciowySerwera, konfig.BazaDanych, "SYSDBA", "plumtrees"};
    const CreationOutcome created = RunCreationScripts(target);
    ASSERT_TRUE(created.ok) << qPrintable(created.errors.join('\n'));

    TDane dane(konfig);
    ASSERT_TRUE(dane.Connect(false));
    EXPECT_EQ(dane.DatabaseName(), konfig.AdresSieciowySerwera + ":" + konfig.BazaDanych);
    QStringList texts;
    for (const auto& [nip, surname, name] :
         {std::tuple{"12345678903", "KOWALSKI", "JAN"}, std::tuple{"98765432109", "ŻÓŁKIEWSKA-NOWAK", "ANNA"},
          std::tuple{"55555555555", "O'BRIEN", "ŁUCJA"}}) {
        auto doc = pit37(nip, QString::fromUtf8(surname), QString::fromUtf8(name));
        dane.SaveDocument(true, *doc, false);
        texts << doc->BuildDocumentText();
    }
    dane.CommitAndRefresh(true);
    dane.QueryDocuments("TFRMPIT_37", "", "", "żółk");
    ASSERT_EQ(dane.Forms().recordCount(), 1);
    EXPECT_EQ(dane.Forms().current()->C_FOR_NAZIMIE, QString::fromUtf8("ŻÓŁKIEWSKA-NOWAK ANNA"));
    EXPECT_EQ(loadedTexts(dane), texts);
    const QList<QVariantList> saved = documents();

    // A blank server edit: the services of the database's own server.
    DataArchive archive(dane, konfig);
    ArchiveEdits edits = archive.Edits();
    ASSERT_TRUE(edits.server.isEmpty());
    EXPECT_EQ(edits.file, server->folder() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + "nowa.gbk");
    QStringList log;
    ArchiveObserver observer;
    observer.line = [&](const QString& line) { log << line; };
    ui.boxAnswers = {BoxResult::Yes};
    ASSERT_EQ(archive.Archiwizuj(edits, observer), ArchiveOutcome::Done) << qPrintable(ui.boxes.last().text);
    EXPECT_EQ(ui.boxes.last().text, "Operacja ARCHIWIZACJI przebiegła pomyślnie!");
    EXPECT_TRUE(QFile::exists(edits.file));
    EXPECT_EQ(log.filter("writing data for table FORMS").size(), 1) << qPrintable(log.join('\n'));

    dane.QueryDocuments("", "", "", "");
    dane.DeleteRecord(dane.Forms());
    dane.CommitAndRefresh(true);
    ASSERT_NE(documents(), saved);

    ui.boxes.clear();
    log.clear();
    ui.boxAnswers = {BoxResult::Yes};
    ASSERT_EQ(archive.Odtwarzaj(edits, observer), ArchiveOutcome::Done) << qPrintable(ui.boxes.last().text);
    EXPECT_EQ(ui.boxes.size(), 3);
    EXPECT_EQ(ui.boxes.last().text, "OK. Połączenie z bazą nawiązane!");
    EXPECT_TRUE(log.contains("gbak:finishing, closing, and going home"));
    EXPECT_EQ(documents(), saved);
    EXPECT_EQ(loadedTexts(dane), texts);
    EXPECT_EQ(QDir(server->folder()).entryList({"*.tmp"}), QStringList());
}

// Two workstations on one server database: a save writes what its editor owns and nothing else,
// so what another user changed meanwhile in the same row stays.
TEST_F(ServerTest, ASaveKeepsWhatAnotherWorkstationChangedMeanwhile) {
    konfig.BazaDanych = server->folder() + "/dwa.fb";
    const CreationOutcome created =
        RunCreationScripts({konfig.AdresSieciowySerwera, konfig.BazaDanych, "SYSDBA", "plumtrees"});
    ASSERT_TRUE(created.ok) << qPrintable(created.errors.join('\n'));
    TGlobalKonfig konfigB = konfig;
    TDane a(konfig), b(konfigB);
    ASSERT_TRUE(a.Connect(true));
    ASSERT_TRUE(b.Connect(true));
    a.SaveDocument(true, *pit37("12345678903", "KOWALSKI", "JAN"), false);
    a.CommitAndRefresh(true);

    // User A opens the document; the list refreshes under it, as lists do.
    a.QueryDocuments("TFRMPIT_37", "", "", "");
    ASSERT_EQ(a.Forms().recordCount(), 1);
    const int id = a.Forms().current()->FOR_ID;
    auto editing = FormDocument::create("TFRMPIT_37");
    a.LoadDocument(*editing, false);
    a.CommitAndRefresh(false);
    // User B refreshes the list, changes the remark and commits.
    b.CommitAndRefresh(false);
    b.QueryDocuments("TFRMPIT_37", "", "", "");
    ASSERT_EQ(b.Forms().recordCount(), 1);
    b.CommitOrRollBack(
        [&] { b.UpdateFormColumn(id, FormColumn::Remark, QStringLiteral("Sprawdzone przez B")); });
    // User A saves.
    editing->SetFieldText(12, "KOWALSKI-NOWAK");
    a.SaveDocument(false, *editing, false);
    a.CommitAndRefresh(true);

    b.CommitAndRefresh(false);
    const std::optional<FormRow> stored = b.DocumentById(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->FOR_UWAGI, QStringLiteral("Sprawdzone przez B"));
    EXPECT_EQ(stored->FOR_NAZWISKO, QStringLiteral("KOWALSKI-NOWAK"));
}

// The server's restore takes a backup file that ends too early for complete; the page must not.
TEST_F(ServerTest, AnIncompleteBackupOnTheServerChangesNothing) {
    konfig.BazaDanych = server->folder() + "/kopia.fb";
    ASSERT_TRUE(QFile::copy(TemplateDatabase(), konfig.BazaDanych));
    TDane dane(konfig);
    dane.OpenDatabase();
    dane.SaveDocument(true, *pit37("12345678903", "KOWALSKI", "JAN"), false);
    dane.CommitAndRefresh(true);
    const QString whole = server->folder() + "/cala.gbk";
    BackupDatabase(ServiceAccess{server->address(), "SYSDBA", "plumtrees"}, konfig.BazaDanych, whole);
    dane.SaveDocument(true, *pit37("98765432109", "NOWAK", "PIOTR"), false);
    dane.CommitAndRefresh(true);
    const QList<QVariantList> current = documents();

    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString cut = server->folder() + "/urwana.gbk";
    QByteArray backup = in.readAll();
    while (backup.endsWith('\0')) // the padding, then the end mark
        backup.chop(1);
    writeFile(cut, backup.chopped(1));
    DataArchive archive(dane, konfig);
    ArchiveEdits edits = archive.Edits();
    edits.file = cut;
    ui.boxAnswers = {BoxResult::Yes};
    EXPECT_EQ(archive.Odtwarzaj(edits), ArchiveOutcome::Failed);
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_TRUE(ui.boxes[1].text.contains("Bieżące dane pozostały bez zmian."))
        << qPrintable(ui.boxes[1].text);
    EXPECT_TRUE(dane.Connected());
    EXPECT_EQ(documents(), current);
    EXPECT_EQ(QDir(server->folder()).entryList({"*.tmp"}), QStringList());
}

} // namespace
