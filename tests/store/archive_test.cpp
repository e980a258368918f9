// Backup and restore through the embedded engine's services, as the archive page runs them,
// and the page's proposed file names and settings.
#include <QDir>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "forms/FormDocument.h"
#include "store/Archive.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

// %1 is filled with the file name exactly as it was typed, surrounding spaces included.
const QString kBackupQuestion =
    "Czy na pewno przeprowadzić proces ARCHIWIZACJI danych?\n\nJeżeli plik %1 istnieje, to zostanie\n"
    "usunięty i zastąpiony bieżącą archiwizacją.\nJeżeli chcesz zachować istniejące dotychczas archiwum\n"
    "wciśnij NIE i zmień nazwę archiwum.";
const QString kRestoreQuestion = "Czy na pewno ODTWORZYĆ dane z pliku archiwum?\n"
                                 "Bieżące dane z programu zostaną bezpowrotnie skasowane\n"
                                 "i zastąpione danymi z archiwum.";

// A backup without its last record: the zeros that pad it out, then the end mark, cut off.
QByteArray withoutEndMark(const QByteArray& backup) {
    // Steps back over the trailing zero bytes, then cuts one more byte. For example, bytes A B X 0
    // 0 leave end at 3, and left(2) keeps A B.
    qsizetype end = backup.size();
    while (end > 0 && backup[end - 1] == '\0')
        --end;
    return backup.left(end - 1);
}

// Builds the document from numbered field lines separated by CRLF. Only the NIP and the surname
// vary; the other fields are fixed.
std::unique_ptr<FormDocument> pit37(const QString& nip, const QString& surname) {
    auto doc = FormDocument::create("TFRMPIT_37");
    doc->ApplyDocumentText("1=" + nip + "\r\n12=" + surname + "\r\n13=JAN\r\n5=2022\r\n10=1\r\n");
    return doc;
}

class ArchiveTest : public StoreTest {
protected:
    // Points the configuration at this test's copy and the archive folder at the temporary folder,
    // with a trailing slash. It then saves and commits three documents and keeps a snapshot that
    // later checks compare against.
    void SetUp() override {
        StoreTest::SetUp();
        konfig = KonfigFor(dbPath);
        UseArchive(konfig, dir.path() + "/");
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
        dane->Notatki = QString::fromUtf8("notatka żółta");
        // The last surname has Polish letters, so a backup or restore that lost them would no
        // longer match the snapshot.
        for (const char* name : {"KOWALSKI", "NOWAK", "ŻÓŁKIEWSKA"})
            dane->SaveDocument(true, *pit37("12345678903", QString::fromUtf8(name)), false);
        dane->CommitAndRefresh(true);
        saved = documents();
    }
    // Every stored document as another connection sees it.
    QList<QVariantList> documents() {
        // A separate attachment sees only committed data, so the result shows what a restore or
        // failure really left in the file.
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction(true);
        return att.rows(tx, "select FOR_ID, FOR_TYP, FOR_NAZWISKO, FOR_DANE, FOR_NOTATKI, CREATE_AT "
                            "from FORMS order by FOR_ID");
    }
    // Replaces the stored documents with a different one. The assertion guarantees that a later
    // match with the snapshot can only come from a restore.
    void changeDocuments() {
        dane->QueryDocuments("", "", "", "");
        dane->DeleteRecord(dane->Forms());
        dane->SaveDocument(true, *pit37("98765432109", "PO KOPII"), false);
        dane->CommitAndRefresh(true);
        ASSERT_NE(documents(), saved);
    }
    // Starts from the archive page's proposed settings and replaces only the file name.
    ArchiveEdits edits(const QString& file) {
        ArchiveEdits e = DataArchive(*dane, konfig).Edits();
        e.file = file;
        return e;
    }
    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : ui.boxes)
            t << b.text;
        return t;
    }
    // Any *.tmp file left in the folder after a run counts as a leftover scratch database.
    QStringList scratchFiles() const { return QDir(dir.path()).entryList({"*.tmp"}, QDir::Files); }

    ScriptedInteraction ui;
    TGlobalKonfig konfig;
    std::unique_ptr<TDane> dane;
    QList<QVariantList> saved;
};

TEST_F(ArchiveTest, BackupThenRestoreBringsTheDocumentsBack) {
    const QString file = dir.filePath("kopia.gbk");
    DataArchive archive(*dane, konfig);
    QStringList log;
    QList<bool> busy;
    ArchiveObserver observer;
    observer.line = [&](const QString& line) { log << line; };
    observer.busy = [&](bool on) { busy << on; };
    int reconnects = 0;
    observer.beforeReconnect = [&] { ++reconnects; };

    // A single scripted Yes accepts the confirmation question. Any later boxes are informational.
    ui.boxAnswers = {BoxResult::Yes};
    // Cleared so that the check at 174 shows the folder was written by this run.
    konfig.ArchiwSciezka.clear();
    // The padded name still works, and the question echoes it with its spaces.
    EXPECT_EQ(archive.Archiwizuj(edits(" " + file + " "), observer), ArchiveOutcome::Done);
    EXPECT_EQ(boxTexts(), (QStringList{kBackupQuestion.arg(" " + file + " "),
                                       "Operacja ARCHIWIZACJI przebiegła pomyślnie!"}));
    EXPECT_EQ(ui.boxes[0].kind, BoxYesNo);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(log.contains("gbak:closing file, committing, and finishing. " +
                             QString::number(QFileInfo(file).size()) + " bytes written"))
        << qPrintable(log.join('\n'));
    // The busy callback is switched on once and off once around the backup.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // The stored folder is everything up to the last slash, so the leading space stays and the
    // trailing one is dropped: " /tmp/x/kopia.gbk " gives " /tmp/x/".
    EXPECT_EQ(konfig.ArchiwSciezka, " " + dir.path() + "/"); // the edits are stored after a run

    changeDocuments();
    ui.boxes.clear();
    log.clear();
    ui.boxAnswers = {BoxResult::Yes};
    EXPECT_EQ(archive.Odtwarzaj(edits(file), observer), ArchiveOutcome::Done);
    // Three boxes: the confirmation, the restore success, then the reconnect notice.
    EXPECT_EQ(boxTexts(), (QStringList{kRestoreQuestion, "Operacja odtwarzania danych przebiegła pomyślnie!",
                                       "OK. Połączenie z bazą nawiązane!"}));
    EXPECT_EQ(documents(), saved);
    // The restore drops the page's connection exactly once before replacing the file, and
    // reconnects afterwards.
    EXPECT_EQ(reconnects, 1);
    EXPECT_TRUE(dane->Connected());
    dane->QueryDocuments("TFRMPIT_37", "", "FOR_ID", "");
    EXPECT_EQ(dane->Forms().recordCount(), 3);
    EXPECT_TRUE(log.contains("gbak:finishing, closing, and going home"));
    EXPECT_TRUE(scratchFiles().isEmpty()) << qPrintable(scratchFiles().join(' '));
}

// No answers are scripted here, so both questions are not accepted and each run stops after its
// question box.
TEST_F(ArchiveTest, NoChangesNothing) {
    DataArchive archive(*dane, konfig);
    const QString file = dir.filePath("kopia.gbk");
    const QString folder = konfig.ArchiwSciezka;
    EXPECT_EQ(archive.Archiwizuj(edits(file)), ArchiveOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(file));
    // The file only has to exist. A cancelled restore never reads it.
    ASSERT_TRUE(QFile::copy(SOURCE_ROOT "/data/_BIN2022/SQL/scrpt_Forms.sql", file)); // any file
    ArchiveEdits e = edits(file);
    // The changed user must not reach the configuration, because a cancelled run stores no edits.
    e.user = "KTOS";
    EXPECT_EQ(archive.Odtwarzaj(e), ArchiveOutcome::Cancelled);
    EXPECT_EQ(boxTexts(), (QStringList{kBackupQuestion.arg(file), kRestoreQuestion}));
    EXPECT_TRUE(dane->Connected());
    EXPECT_EQ(konfig.ArchiwSciezka, folder);
    EXPECT_EQ(konfig.ArchiwUzytkownik, "SYSDBA");
}

// A damaged backup is found out before the current database is replaced: it stays as it was,
// connected, and no scratch database is left behind.
TEST_F(ArchiveTest, ADamagedBackupLeavesTheDatabaseAlone) {
    const QString good = dir.filePath("dobra.gbk");
    // The backup is made directly through the service call, bypassing the page and its questions.
    BackupDatabase(ServiceAccess{QString(), "SYSDBA", "plumtrees"}, dbPath, good);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    // Changing the documents after the backup means a restore from the good file is visible in the
    // comparison at 259.
    changeDocuments();
    const QList<QVariantList> current = documents();

    // A fixed byte pattern, the same on every run, that is not a backup.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"urwana.gbk", whole.left(whole.size() / 2)},
        {"prawie.gbk", withoutEndMark(whole)},
        {"smieci.gbk", noise},
        {"pusta.gbk", QByteArray()},
    };
    DataArchive archive(*dane, konfig);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        ui.boxes.clear();
        ui.boxAnswers = {BoxResult::Yes};
        // Every damaged case ends Failed. The second box is the error, and the current data and
        // connection must be untouched.
        EXPECT_EQ(archive.Odtwarzaj(edits(file)), ArchiveOutcome::Failed);
        ASSERT_EQ(ui.boxes.size(), 2);
        EXPECT_EQ(ui.boxes[1].kind, BoxError);
        EXPECT_TRUE(ui.boxes[1].text.startsWith("Nie można odtworzyć danych z pliku archiwum " + file +
                                                ".\nBieżące dane pozostały bez zmian.\n\n"))
            << qPrintable(ui.boxes[1].text);
        EXPECT_TRUE(dane->Connected());
        EXPECT_EQ(documents(), current);
        EXPECT_TRUE(scratchFiles().isEmpty()) << qPrintable(scratchFiles().join(' '));
    }
    // A missing backup file throws RestoreCheckFailed straight from the service call, leaving the
    // database as it was.
    EXPECT_THROW(
        RestoreDatabase(ServiceAccess{QString(), "SYSDBA", "plumtrees"}, dir.filePath("brak.gbk"), dbPath),
        RestoreCheckFailed);
    EXPECT_EQ(documents(), current);

    // The whole file still restores.
    RestoreDatabase(ServiceAccess{QString(), "SYSDBA", "plumtrees"}, good, dbPath, {}, {},
                    [&] { dane->CloseDatabase(); });
    EXPECT_EQ(documents(), saved);
}

// The backup service writes over whatever file it is given: never a database, never reported
// as done when it failed.
TEST_F(ArchiveTest, ABackupNeverOverwritesADatabaseAndFailuresAreNotSuccesses) {
    const QString other = dir.filePath("inna.fb");
    ASSERT_TRUE(QFile::copy(dbPath, other));
    DataArchive archive(*dane, konfig);
    // The live database, the same file reached through "./", another database copy, and a file in
    // a folder that does not exist.
    for (const QString& file : {dbPath, dir.path() + "/./test.fb", other, dir.filePath("brak/kopia.gbk")}) {
        SCOPED_TRACE(qPrintable(file));
        ui.boxes.clear();
        ui.boxAnswers = {BoxResult::Yes};
        // Each case must end Failed with an error box, never Done.
        EXPECT_EQ(archive.Archiwizuj(edits(file)), ArchiveOutcome::Failed);
        ASSERT_EQ(ui.boxes.size(), 2);
        EXPECT_EQ(ui.boxes[1].kind, BoxError);
        EXPECT_FALSE(ui.boxes[1].text.isEmpty());
    }
    EXPECT_EQ(documents(), saved);
    // Opening the other copy checks that it is still a database after the attempted backup over
    // it.
    fb::Attachment att = fb::Attachment::open(LocalParams(other));
    // The folder set in SetUp is unchanged, because failed runs store no edits.
    EXPECT_EQ(konfig.ArchiwSciezka, dir.path() + "/"); // a failed run stores nothing
}

TEST(ArchiveNames, ProposedFileIsDatedAndNamedAfterTheDatabase) {
    const QDate day(2023, 4, 15);
    // The date comes first as yyyy-MM-dd, then the database file name with its last extension
    // replaced by .gbk, matched without regard to case. "_Sumaris2022.FB" gives
    // "2023-04-15_Sumaris2022.gbk". The underscore belongs to the name and is not added.
    EXPECT_EQ(ProposedBackupFile("C:\\Sumaris\\", "C:\\Dane\\_Sumaris2022.FB", day),
              "C:\\Sumaris\\2023-04-15_Sumaris2022.gbk");
    EXPECT_EQ(ProposedBackupFile("/kopie/", "serwer/_baza.fb", QDate(2023, 12, 1)),
              "/kopie/2023-12-01_baza.gbk");
    // A name with no extension gets none, and dots in folder names are ignored.
    EXPECT_EQ(ProposedBackupFile("/kopie/", "/dane/baza", day), "/kopie/2023-04-15baza");
    EXPECT_EQ(ProposedBackupFile("/kopie/", "/dane.v2/b.fb.fb", day), "/kopie/2023-04-15b.fb.gbk");
    // The folder is kept up to and including the last slash or backslash. With neither, it is
    // empty.
    EXPECT_EQ(ArchiveFolderOf("C:\\Kopie\\x.gbk"), "C:\\Kopie\\");
    EXPECT_EQ(ArchiveFolderOf("/a/b/x.gbk"), "/a/b/");
    EXPECT_EQ(ArchiveFolderOf("x.gbk"), "");
    // A non-blank name is returned untouched, spaces included. A blank one falls back to the
    // program data folder with the default name.
    EXPECT_EQ(BrowseStartFile(" /a/x.gbk"), " /a/x.gbk");
    EXPECT_EQ(BrowseStartFile("  "), ProgramDataFolder() + "_Sumaris2022.gbk");
}

TEST(ArchiveSettings, EditsSettingsAndFactoryValues) {
    TGlobalKonfig konfig;
    konfig.BazaDanych = "/dane/_Sumaris2022.FB";
    konfig.ArchiwSciezka = "/kopie/";
    konfig.ArchiwUzytkownik = "ADAM";
    konfig.ArchiwHaslo = "tajne";
    TDane dane(konfig);
    DataArchive archive(dane, konfig);
    // The proposed name uses the date passed in, so consecutive days give consecutive names.
    ArchiveEdits e = archive.Edits(QDate(2023, 4, 15));
    EXPECT_EQ(e.file, "/kopie/2023-04-15_Sumaris2022.gbk");
    EXPECT_EQ(archive.Edits(QDate(2023, 4, 16)).file, "/kopie/2023-04-16_Sumaris2022.gbk");
    EXPECT_EQ(e.user, "ADAM");

    // A blank server means this computer: the database's own server, or the embedded engine.
    e.server = "  ";
    e.user = " ADAM ";
    EXPECT_EQ(archive.Access(e).server, "");
    EXPECT_EQ(archive.Access(e).user, "ADAM");
    konfig.AdresSieciowySerwera = "127.0.0.1/3051";
    EXPECT_EQ(archive.Access(e).server, "127.0.0.1/3051");
    e.server = " kopie.lan ";
    EXPECT_EQ(archive.Access(e).server, "kopie.lan");

    e.file = "/inne/kopia.gbk";
    // Stores the folder of the file, and the server exactly as typed, untrimmed.
    archive.StoreEdits(e);
    EXPECT_EQ(konfig.ArchiwSciezka, "/inne/");
    EXPECT_EQ(konfig.ArchiwAdresSieciowySerwera, " kopie.lan ");

    ScriptedInteraction ui;
    // No answer is scripted, so the reset is declined and the settings stay.
    EXPECT_FALSE(archive.ResetToFactory(e, QDate(2023, 4, 15)));
    EXPECT_EQ(konfig.ArchiwSciezka, "/inne/");
    ui.boxAnswers = {BoxResult::Yes};
    EXPECT_TRUE(archive.ResetToFactory(e, QDate(2023, 4, 15)));
    // Two boxes were recorded: the declined question and the accepted one.
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_EQ(ui.boxes[1].text, "Czy na pewno przywrócić ustawienia fabryczne archiwum?");
    EXPECT_EQ(ui.boxes[1].caption, "Przywracanie parametrów domyślnych");
    EXPECT_EQ(ui.boxes[1].kind, BoxYesNo);
    // The accepted reset rewrites the edits to the factory file name, server, user and password.
    EXPECT_EQ(e.file, ProgramDataFolder() + "2023-04-15_Sumaris2022.gbk");
    EXPECT_EQ(e.server, "");
    EXPECT_EQ(e.user, "SYSDBA");
    EXPECT_EQ(e.password, "plumtrees");
}

} // namespace
