// The data module: documents saved and loaded through the form model, the one transaction,
// the document list's filters, and connecting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "store/ScriptQueryGuard.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "forms/FormDocument.h"
#include "forms/FormLayout.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "support/BulkDocuments.h"
#include "support/DaneAccess.h"

namespace {

// A small attachment form with two series, stored as a spouse variant.
const char* kAttachmentLayout = R"LAY(
form frmTest "TEST"
page "Strona1"
field 1 masked mask="99999999999;1;_" max=11 key=iden1 "NIP"
field 2 text key=IDEN2 "Nazwisko"
field 1000 count key=SERIA "Liczba firm"
field 2000 count key=SERIA "Liczba dzieci"
series 1 count=1000 "Firma (@)"
field 11 text "Nazwa firmy @"
endseries
series 2 count=2000 "Dziecko (@)"
field 31 text "Imię dziecka"
endseries
)LAY";

// The layout is parsed once, on the first call, and the shared pointer is handed to every document
// made here. Each call still returns a fresh document with its own values, typed with the
// attachment code so a save stores it and labels it as that type.
std::unique_ptr<FormDocument> attachmentDoc() {
    static auto layout =
        std::make_shared<FormLayout>(FormLayout::parse(QString::fromUtf8(kAttachmentLayout)));
    auto doc = std::make_unique<FormDocument>(layout);
    doc->setTypeCode("TFRMPIT_BM");
    return doc;
}

// Builds a declaration from CRLF-separated key=value lines: field 1 holds the identifier, 12 the
// surname, 13 the first name and 5 the year 2022. The last line is 510=1 for a correction or 10=1
// otherwise. For example, pit37("1", "A", "B", true) applies
// "1=1\r\n12=A\r\n13=B\r\n5=2022\r\n510=1\r\n", and the first test expects FOR_KOREKTA 1 and the
// label "PIT-37 KOR" from exactly that.
std::unique_ptr<FormDocument> pit37(const QString& nip, const QString& surname, const QString& name,
                                    bool korekta = false) {
    auto doc = FormDocument::create("TFRMPIT_37");
    doc->ApplyDocumentText("1=" + nip + "\r\n12=" + surname + "\r\n13=" + name + "\r\n5=2022\r\n" +
                           (korekta ? "510=1\r\n" : "10=1\r\n"));
    return doc;
}

class DaneTest : public OpenStoreTest {
protected:
    // The main documents as another connection sees them after a commit.
    QList<QVariantList> committed(const QString& sql) {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction(true);
        return att.rows(tx, sql);
    }
    // Saves as a new main document, the way the tests pass the flags (true for a new record, false
    // for a main document rather than an attachment). It relies on the save leaving the list's
    // current row on the stored document, so that row's key is the new key.
    int save(std::unique_ptr<FormDocument> doc) {
        dane->SaveDocument(true, *doc, false);
        return dane->Forms().current()->FOR_ID;
    }
    // Gives the keys in list order, but only of the rows the list has read so far. The long-list
    // test therefore fetches everything before relying on it.
    QList<int> listed() {
        QList<int> ids;
        for (const FormRow& r : dane->Forms().rows())
            ids << r.FOR_ID;
        return ids;
    }
};

TEST_F(DaneTest, DocumentRoundTripWithKeysNotesAndCompany) {
    auto doc = pit37("12345678903", QString::fromUtf8("ŻÓŁKIEWSKA-NOWAK"), "ANNA", true);
    // The company context is set before the save, so the stored row carries it in FOR_FIRMA.
    dane->SetCompanyContext("FIRMA1");
    // The notes hold a CRLF and Polish letters so the reload below checks that both survive
    // storage unchanged.
    dane->Notatki = QString::fromUtf8("pierwsza\r\nżółta");
    // Opening the type's list first gives the save a list to place its new row in, so current()
    // afterwards points at it.
    dane->QueryDocuments("TFRMPIT_37", "", "", "");
    EXPECT_TRUE(dane->SaveDocument(true, *doc, false));
    const FormRow& row = *dane->Forms().current();
    EXPECT_EQ(row.FOR_NIP, "12345678903");
    EXPECT_EQ(row.FOR_TYP, "TFRMPIT_37");
    EXPECT_EQ(row.FOR_KOREKTA, 1);
    EXPECT_EQ(row.FOR_FIRMA, "FIRMA1");
    EXPECT_FALSE(row.FOR_MASTER_ID.has_value());
    // The save stamps the fill-in date with today's date and the creation time; neither comes from
    // the document text.
    EXPECT_EQ(row.FOR_DATA_WYPELNIENIA, QDate::currentDate());
    // The computed name is the surname, a space, then the first name.
    EXPECT_EQ(row.C_FOR_NAZIMIE, QString::fromUtf8("ŻÓŁKIEWSKA-NOWAK ANNA"));
    EXPECT_EQ(row.C_FOR_TYP, "PIT-37 KOR");
    EXPECT_TRUE(row.CREATE_AT.isValid());
    // Committing is what lets the second TDane below, on its own connection, see the row at all.
    dane->CommitAndRefresh(true);

    TDane other(konfig);
    other.OpenDatabase();
    other.QueryDocuments("TFRMPIT_37", "", "", "");
    ASSERT_EQ(other.Forms().recordCount(), 1);
    auto loaded = FormDocument::create("TFRMPIT_37");
    // Loads whatever row is current in other's list, here the single document found for the type.
    other.LoadDocument(*loaded, false);
    EXPECT_EQ(loaded->BuildDocumentText(), doc->BuildDocumentText());
    EXPECT_EQ(other.Notatki, dane->Notatki);
    // SaveDocument reports whether it wrote anything, so an unchanged document gives false. The
    // change below makes it true and updates the same row in place, leaving the count at 1 and
    // refreshing the computed name.
    EXPECT_FALSE(other.SaveDocument(false, *loaded, false)); // nothing changed
    loaded->SetFieldText(13, "EWA");
    EXPECT_TRUE(other.SaveDocument(false, *loaded, false));
    EXPECT_EQ(other.Forms().recordCount(), 1);
    EXPECT_EQ(other.Forms().current()->C_FOR_NAZIMIE, QString::fromUtf8("ŻÓŁKIEWSKA-NOWAK EWA"));
}

TEST_F(DaneTest, AttachmentBelongsToTheCurrentDocumentAndKeepsItsSeries) {
    auto att = attachmentDoc();
    // An attachment takes its master key from the current declaration, and with no declaration
    // saved yet there is none, so the save throws.
    EXPECT_THROW(dane->SaveDocument(true, *att, true), std::runtime_error); // no declaration yet
    const int master = save(pit37("12345678903", "KOWALSKI", "JAN"));
    save(pit37("98765432109", "NOWAK", "PIOTR"));
    // The second save left the list on the second declaration, so the cursor is moved back; the
    // attachment must hang under the first one.
    ASSERT_TRUE(dane->Forms().locate(master));

    // Expands the series before the text is applied, so the fields of each instance exist. The
    // test later expects two instances of series 1 and one of series 2 from this string.
    att->ExpandSeries("2;1;");
    att->ApplyDocumentText("1=12345678903\r\n2=KOWALSKI\r\n111=Alfa\r\n211=Beta\r\n131=Ola\r\n");
    dane->SaveDocument(true, *att, true);
    const FormRow& row = *dane->Zalaczniki().current();
    EXPECT_EQ(row.FOR_MASTER_ID, master);
    // The expansion string is stored with the row, which lets a load rebuild the same instances
    // before filling them.
    EXPECT_EQ(row.FOR_SERIES, "2;1;");
    EXPECT_EQ(row.C_FOR_TYP, QStringLiteral("PIT/B(M)"));
    const int attId = row.FOR_ID;
    dane->CommitAndRefresh(true);

    // Empty type, company, order and filter list every main document: two here, even though the
    // table holds three rows.
    dane->QueryDocuments("", "", "", ""); // attachments never appear in the document list
    EXPECT_EQ(dane->Forms().recordCount(), 2);
    ASSERT_TRUE(dane->Forms().locate(master));
    // The attachment list follows the current declaration, so locating the master brings its one
    // attachment back.
    ASSERT_EQ(dane->Zalaczniki().recordCount(), 1);
    EXPECT_EQ(dane->Zalaczniki().current()->FOR_ID, attId);
    auto loaded = attachmentDoc();
    // Passing true reads from the attachment list's current row instead of the document list's.
    dane->LoadDocument(*loaded, true);
    EXPECT_EQ(loaded->seriesCount(1), 2);
    EXPECT_EQ(loaded->seriesCount(2), 1);
    EXPECT_EQ(loaded->BuildDocumentText(), att->BuildDocumentText());

    // Three rows are stored, the two declarations and one attachment. Deleting the master removes
    // two of them, which the committed count of 1 confirms.
    dane->DeleteRecord(dane->Forms()); // the declaration takes its attachment along
    dane->CommitAndRefresh(true);
    EXPECT_EQ(committed("select count(*) from FORMS"), (QList<QVariantList>{{1}}));
}

TEST_F(DaneTest, RollBackDiscardsEverySaveAndKeepsThePosition) {
    const int first = save(pit37("11111111116", "PIERWSZY", "A"));
    const int second = save(pit37("22222222222", "DRUGI", "B"));
    dane->CommitAndRefresh(true);
    ASSERT_TRUE(dane->Forms().locate(second));

    auto doc = FormDocument::create("TFRMPIT_37");
    // Loads the second document, which the committed list is positioned on, changes its surname
    // and saves over it. An attachment is then added in the same transaction.
    dane->LoadDocument(*doc, false);
    doc->SetFieldText(12, "ZMIENIONY");
    dane->SaveDocument(false, *doc, false);
    dane->SaveDocument(true, *attachmentDoc(), true); // an attachment saved while editing
    // Passing false rolls back instead of committing. The list is reread with the old surname, the
    // cursor stays on the same key, and the attachment is gone too, leaving two committed rows.
    dane->CommitAndRefresh(false);

    EXPECT_EQ(listed(), (QList<int>{first, second}));
    EXPECT_EQ(dane->Forms().current()->FOR_ID, second);
    EXPECT_EQ(dane->Forms().current()->FOR_NAZWISKO, "DRUGI");
    EXPECT_EQ(committed("select count(*) from FORMS"), (QList<QVariantList>{{2}}));
}

TEST_F(DaneTest, DuplicateGetsANewKeyAndTheSameContent) {
    const int id = save(pit37("12345678903", "KOWALSKI", "JAN"));
    // The copy gets a new key from the generator, while its document text is copied from the
    // source. The list's current row moves to the copy.
    dane->DuplicateRecord(dane->Forms());
    const FormRow& copy = *dane->Forms().current();
    EXPECT_NE(copy.FOR_ID, id);
    EXPECT_EQ(dane->DocumentText(copy.FOR_ID), dane->DocumentText(id));
    EXPECT_TRUE(dane->DocumentText(id).contains("12=KOWALSKI\r\n"));
    EXPECT_EQ(copy.C_FOR_NAZIMIE, "KOWALSKI JAN");
}

// The key column holds 32-bit numbers; a generator moved past them (by hand, or once by a
// script's query) must not store a document under a wrapped-round negative key.
TEST_F(DaneTest, ADocumentKeyPastTheColumnIsRefusedAndNothingIsStored) {
    const int first = save(pit37("12345678903", "KOWALSKI", "JAN"));
    dane->CommitAndRefresh(true);
    {
        // The generator is changed on a separate attachment and committed there, so the next key
        // dane asks for already comes from the new value.
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        // This is the largest 32-bit signed value, so the next key, 2147483648, no longer fits the
        // column; the error text must name it.
        att.execute(tx, QStringLiteral("set generator GEN_FORMS_ID to 2147483647"));
        tx.commit();
    }
    try {
        save(pit37("98765432109", "NOWAK", "EWA"));
        // Reached only if the save returned normally instead of throwing.
        ADD_FAILURE() << "stored";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("2147483648"))) << e.what();
    }
    // The commit after the failed save proves that nothing from it was left pending: only the
    // first key is stored.
    dane->CommitAndRefresh(true);
    EXPECT_EQ(committed("select FOR_ID from FORMS"), (QList<QVariantList>{{first}}));
}

// What a print script's query may name: documents and reference lists; no generator, no
// procedure, no other table, no system table but RDB$DATABASE. Words inside strings and
// comments are no names.
TEST(ScriptQueryGuard, OnlyDocumentsAndReferenceListsAreRead) {
    // The guard judges names against this set of database objects. A word counts as an object only
    // if the set names it, except for the system tables checked further down.
    const QSet<QString> objects = {"FORMS", "URZEDY_SKARBOWE", "LISTA_OPP",    "WERSJA",        "OPERATOR",
                                   "LOGS",  "GEN_FORMS_ID",    "RDB$DATABASE", "RDB$RELATIONS", "SOME_PROC"};
    // Names inside a string literal, in a line or block comment, or given as a WITH alias are not
    // object references, so these pass.
    const char* allowed[] = {
        "SELECT FOR_NAZWISKO FROM FORMS WHERE FOR_ID = ?",
        "select f.FOR_ID, u.NAZWA from FORMS f join URZEDY_SKARBOWE u on u.KODURZEDU = f.FOR_NIP",
        "SELECT 'OPERATOR LOGS gen_id(GEN_FORMS_ID,1)' FROM RDB$DATABASE -- LOGS\n",
        "/* OPERATOR */ SELECT COUNT(*) FROM LISTA_OPP",
        "WITH X AS (SELECT FOR_ID FROM FORMS) SELECT * FROM X",
    };
    for (const char* sql : allowed)
        EXPECT_NO_THROW(CheckScriptQueryText(QString::fromUtf8(sql), objects)) << sql;
    // Refused, in order: generator use in either syntax; tables outside documents and reference
    // lists, even quoted or in lower case; a procedure called in FROM; a system function; system
    // tables other than RDB$DATABASE, including a monitoring table outside the set; EXECUTE BLOCK;
    // EXECUTE PROCEDURE nested in a condition; a write; and empty text.
    const char* refused[] = {
        "select gen_id(GEN_FORMS_ID, 1000) from RDB$DATABASE",
        "SELECT NEXT VALUE FOR GEN_FORMS_ID FROM RDB$DATABASE",
        "SELECT * FROM OPERATOR",
        "SELECT * FROM \"LOGS\"",
        "SELECT * FROM FORMS, logs",
        "SELECT * FROM SOME_PROC(1)",
        "SELECT RDB$SET_CONTEXT('USER_SESSION', 'A', 1) FROM RDB$DATABASE",
        "SELECT * FROM RDB$RELATIONS",
        "SELECT * FROM MON$ATTACHMENTS",
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = GEN_ID(GEN_FORMS_ID, 1); SUSPEND; END",
        "SELECT * FROM FORMS WHERE EXISTS (EXECUTE PROCEDURE P)",
        "UPDATE FORMS SET FOR_NAZWISKO = 'X'",
        "",
    };
    for (const char* sql : refused)
        EXPECT_THROW(CheckScriptQueryText(QString::fromUtf8(sql), objects), std::runtime_error) << sql;
}

TEST_F(DaneTest, FiltersAreSearchTextsNotSql) {
    save(pit37("12345678903", "O'BRIEN", "JAN"));
    save(pit37("98765432109", QString::fromUtf8("ŻÓŁĆ"), ""));
    auto kor = pit37("55555555555", "KOREKTOWY", "K", true);
    dane->SetCompanyContext("Firma1");
    dane->SaveDocument(true, *kor, false);
    // Rows written by other means may lack the identifier or the first name.
    TDaneTestAccess::BazaDanych(*dane).execute(
        TDaneTestAccess::Transakcja(*dane),
        "insert into FORMS (FOR_TYP, FOR_NAZWISKO, FOR_IMIE) values ('TFRMPIT_37', ?, ?)",
        {"BEZNIPU", "ADAM"});
    dane->CommitAndRefresh(true);

    // Each case runs a query with a type, a company and a filter text, and lists the surnames
    // expected in any order.
    const struct {
        const char* type;
        const char* company;
        const char* filter;
        QStringList surnames;
    } cases[] = {
        {"TFRMPIT_ALL", "", "", {"O'BRIEN", "ŻÓŁĆ", "BEZNIPU", "KOREKTOWY"}},
        {"", "", "  ", {"O'BRIEN", "ŻÓŁĆ", "BEZNIPU", "KOREKTOWY"}},
        {"tfrmpit_37", "", "o'brien", {"O'BRIEN"}},
        {"", "", "żółć", {"ŻÓŁĆ"}},
        {"", "", "98765", {"ŻÓŁĆ"}},
        {"", "", "beznipuad", {"BEZNIPU"}}, // no identifier, still found
        {"", "", "98765432109", {"ŻÓŁĆ"}},
        // The name or the identifier begins with the text (looked up in their indexes).
        {"", "", "brien", {}},
        {"", "", "8765", {}},
        {"", "", "' OR '1'='1", {}},
        {"", "", "x'; DELETE FROM FORMS; --", {}},
        {"", "", "%", {}},
        {"TFRMPIT_28", "", "", {}},
        {"", "FIRMA1", "", {"KOREKTOWY"}},
        {"", "firma1", "kor", {"KOREKTOWY"}},
    };
    for (const auto& c : cases) {
        dane->QueryDocuments(c.type, QString::fromUtf8(c.company), "", QString::fromUtf8(c.filter));
        QStringList found;
        for (const FormRow& r : dane->Forms().rows())
            found << r.FOR_NAZWISKO;
        QStringList expected;
        for (const QString& s : c.surnames)
            expected << QString::fromUtf8(s.toUtf8());
        // Both lists are sorted because the query uses no order here, so the rows' sequence is not
        // fixed.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.type << " / " << c.company << " / " << c.filter;
    }
    EXPECT_EQ(committed("select count(*) from FORMS"), (QList<QVariantList>{{4}}));
}

TEST_F(DaneTest, SortOrderIsAColumnListOrNothing) {
    save(pit37("11111111116", "BBB", "X"));
    save(pit37("22222222222", "AAA", "Y"));
    save(pit37("33333333333", "CCC", "Z"));
    const struct {
        const char* order;
        const char* clause;
        QStringList surnames;
    } cases[] = {
        {"FOR_NAZWISKO ASC", "ORDER BY FOR_NAZWISKO ASC", {"AAA", "BBB", "CCC"}},
        {" for_nazwisko desc ", "ORDER BY FOR_NAZWISKO DESC", {"CCC", "BBB", "AAA"}},
        {"FOR_TYP, FOR_NIP DESC", "ORDER BY FOR_TYP, FOR_NIP DESC", {"CCC", "AAA", "BBB"}},
        {"FOR_NAZWISKO; DROP TABLE FORMS", "", {}},
        {"1", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        // OrderClause trims the text, upper-cases it and prefixes ORDER BY, as the second case
        // shows with " for_nazwisko desc ".
        EXPECT_EQ(TDane::OrderClause(c.order), c.clause) << c.order;
        dane->QueryDocuments("", "", c.order, "");
        EXPECT_EQ(dane->Forms().recordCount(), 3) << c.order;
        if (c.surnames.isEmpty()) continue;
        QStringList found;
        for (const FormRow& r : dane->Forms().rows())
            found << r.FOR_NAZWISKO;
        EXPECT_EQ(found, c.surnames) << c.order;
    }
}

TEST_F(DaneTest, ProgramPasswordIsKeptInTheOperatorRow) {
    // Non-ASCII letters check that the password survives its encoding and the reload on another
    // connection.
    konfig.HasloProgramu = QString::fromUtf8("tajne ąę");
    dane->StoreProgramPassword();
    dane->CommitAndRefresh(true);
    // The row holds an encoded form rather than the plain password, and the expected value is
    // fixed.
    EXPECT_EQ(committed("select OP_PASS from OPERATOR"),
              (QList<QVariantList>{{"311629731063110310123231853234"}}));
    // A copy with the password cleared makes LoadProgramPassword the only source of the value
    // checked below.
    TGlobalKonfig otherKonfig = konfig;
    otherKonfig.HasloProgramu.clear();
    TDane other(otherKonfig);
    other.OpenDatabase();
    other.LoadProgramPassword();
    EXPECT_EQ(otherKonfig.HasloProgramu, QString::fromUtf8("tajne ąę"));
}

TEST_F(DaneTest, OperatorTablesAreAddedToAnOlderDatabase) {
    // Closing dane's connection first keeps its attachment from holding the objects being dropped.
    dane->CloseDatabase();
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        // Each drop is committed on its own and a fresh transaction is started before the next.
        for (const char* sql : {"drop table OPERATOR", "drop table LOGS", "drop generator GEN_OP_ID",
                                "drop generator GEN_LOGS_ID"}) {
            att.execute(tx, sql);
            tx.commit();
            tx = att.startTransaction();
        }
    }
    dane->OpenDatabase();
    // Reopening creates the missing tables, but the operator list stays empty until the next
    // refresh opens it.
    EXPECT_TRUE(dane->Operators().isEmpty());
    dane->CommitAndRefresh(true); // the operator list opens with the next refresh
    ASSERT_EQ(dane->Operators().size(), 1);
    // The recreated table comes with exactly one operator, the administrator.
    EXPECT_EQ(dane->Operators().first().OP_NAZWISKO, "Administrator");
    // Running the table setup again must neither fail on the existing table nor add a second
    // default row; the committed count stays 1.
    dane->OpenDataSets(); // an existing table is never created twice
    EXPECT_EQ(committed("select count(*) from OPERATOR"), (QList<QVariantList>{{1}}));
}

TEST_F(DaneTest, LastYearsDocumentsOpenFromTheirOwnDatabase) {
    save(pit37("12345678903", "KOWALSKI-BARDZO-DLUGIE-NAZWISKO", "JAN"));
    dane->CommitAndRefresh(true);
    // The previous-year settings point at this same database, so its one committed document is
    // what the old list shows.
    konfig.OLD_BazaDanych = dbPath;
    konfig.OLD_Uzytkownik = "SYSDBA";
    konfig.OLD_Haslo = "plumtrees";
    dane->OpenLastYearDocuments("TFRMPIT_37");
    ASSERT_EQ(dane->OldForms().recordCount(), 1);
    // The computed name is cut to 30 characters: "KOWALSKI-BARDZO-DLUGIE-NAZWISKO JAN" ends after
    // "NAZWISK".
    EXPECT_EQ(dane->OldForms().current()->C_FOR_NAZIMIE, "KOWALSKI-BARDZO-DLUGIE-NAZWISK");

    // Records message boxes instead of showing them, so the failed open below can be checked by
    // its text.
    ScriptedInteraction ui;
    konfig.OLD_BazaDanych = dir.filePath("brak.fb");
    // Opening a missing previous-year database shows one error box naming the file, rethrows the
    // engine error and leaves the old list closed.
    EXPECT_THROW(dane->OpenLastYearDocuments("TFRMPIT_37"), fb::Error);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Błąd otwarcia ubiegłorocznej bazy dokumentów\n" + konfig.OLD_BazaDanych);
    EXPECT_FALSE(dane->OldForms().isOpen());
}

// A list longer than a screen is read as it is shown; rows written through it stand in it
// once, whatever the cursor brings later, and deleted ones stay away.
TEST_F(DaneTest, ALongListIsReadOnDemandWithTheRowsWrittenThroughIt) {
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        // Writes 400 documents straight into the database. With every one a main document, all 400
        // belong to the list.
        BulkDocuments fill;
        fill.documents = 400;
        fill.mainPercent = 100;
        fill.lines = 3;
        FillDocuments(att, fill);
    }
    dane->QueryDocuments("TFRMPIT_ALL", "", "FOR_ID ASC", "");
    // Only part of the list is read at first, and the cursor starts on the lowest key because the
    // order is by key ascending.
    EXPECT_LT(dane->Forms().recordCount(), 400);
    EXPECT_FALSE(dane->Forms().atEnd());
    EXPECT_EQ(dane->Forms().current()->FOR_ID, 1);
    // Locating a key beyond the rows read so far makes the list read on until it reaches it.
    EXPECT_TRUE(dane->Forms().locate(350)); // reads on as far as it must
    EXPECT_EQ(dane->Forms().current()->FOR_ID, 350);

    const int added = save(pit37("12345678903", "NOWY", "JAN"));
    dane->Forms().locate(10);
    dane->DeleteRecord(dane->Forms());
    dane->CommitAndRefresh(true);
    // Reads the rest of the list so every row can be counted.
    dane->Forms().fetchAll();
    QList<int> expected;
    for (int id = 1; id <= 400; ++id)
        if (id != 10) expected << id;
    // The new key is above 400, so after sorting it comes last. The cursor reading by ascending
    // key would reach it again, yet it must appear only once.
    expected << added; // where it was written, not again where the cursor found it
    QList<int> ids = listed();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(listed().count(added), 1);
    EXPECT_TRUE(dane->Forms().atEnd());
}

// The indexes the lists filter and sort on: an older database gets them when it is opened (once:
// opening it again changes nothing; one of an older layout is made anew), and Firebird uses them
// for the lists, for the filter and for reading a list on from any row in either direction.
TEST_F(DaneTest, ListIndexesAreAddedToAnOlderDatabaseAndServeTheLists) {
    const QStringList indexes = {
        "FORMS_NAZWISKO",  "FORMS_NAZWISKO_DESC", "FORMS_NIP",          "FORMS_NIP_DESC", "FORMS_ID_DESC",
        "FORMS_FIRMA",     "FORMS_FILTR",         "FORMS_TYP",          "FORMS_TYP_DESC", "FORMS_DATA",
        "FORMS_DATA_DESC", "FORMS_FIRMA_ID",      "FORMS_FIRMA_ID_DESC"};
    // Gives an index's columns in their position order, read on a separate read-only attachment.
    auto columns = [&](const QString& index) {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction(true);
        QStringList names;
        for (const QVariantList& r :
             att.rows(tx,
                      "select trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = ? "
                      "order by RDB$FIELD_POSITION",
                      {index}))
            names << r.value(0).toString();
        return names;
    };
    // Gives the names of all indexes on FORMS, sorted by name.
    auto present = [&] {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction(true);
        QStringList names;
        for (const QVariantList& r : att.rows(tx, "select trim(RDB$INDEX_NAME) from RDB$INDICES where "
                                                  "RDB$RELATION_NAME = 'FORMS' order by 1"))
            names << r.value(0).toString();
        return names;
    };
    // Dropping indexes needs dane's connection closed, so the test's own attachment can change the
    // table.
    dane.reset();
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        for (const QString& name : indexes)
            att.execute(tx, "drop index " + name);
        // The name and type indexes as databases of earlier versions have them.
        att.execute(tx, "create index FORMS_NAZWISKO on FORMS (FOR_NAZWISKO, FOR_IMIE)");
        att.execute(tx, "create index FORMS_TYP on FORMS (FOR_TYP)");
        tx.commit();
    }
    ASSERT_FALSE(present().contains("FORMS_NIP"));
    // Opening twice checks that the second opening finds everything in place and changes nothing.
    // Both times the name and type indexes end with FOR_ID.
    for (int opening = 0; opening < 2; ++opening) {
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
        dane.reset();
        for (const QString& name : indexes)
            EXPECT_TRUE(present().contains(name)) << name.toStdString();
        EXPECT_EQ(columns("FORMS_NAZWISKO"), QStringList({"FOR_NAZWISKO", "FOR_IMIE", "FOR_ID"}));
        EXPECT_EQ(columns("FORMS_TYP"), QStringList({"FOR_TYP", "FOR_ID"}));
    }
    dane = std::make_unique<TDane>(konfig);
    dane->OpenDatabase();
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        BulkDocuments fill;
        // 2000 rows give the optimizer real choices. Recomputing every index's statistics
        // afterwards lets it judge each index's selectivity on these rows.
        fill.documents = 2000;
        fill.lines = 3;
        FillDocuments(att, fill);
        fb::Transaction tx = att.startTransaction();
        for (const QString& name : present())
            att.execute(tx, "set statistics index " + name);
        tx.commit();
    }
    struct Case {
        const char* type;
        const char* company;
        const char* order;
        // A plan passes if it contains any one of the "|"-separated names.
        const char* plan; // what the plan must name (one of, separated by "|")
        const char* filter = "";
        // The few rows a type, a company or a filter text meets are found through its index and
        // sorted; the whole list is read through the order's index, with no sort.
        bool sorted = false;
    };
    const Case cases[] = {
        {"TFRMPIT_ALL", "", "FOR_NAZWISKO ASC", "ORDER FORMS_NAZWISKO "},
        {"TFRMPIT_ALL", "", "FOR_NAZWISKO DESC", "ORDER FORMS_NAZWISKO_DESC"},
        {"TFRMPIT_ALL", "", "FOR_NIP ASC", "ORDER FORMS_NIP"},
        {"TFRMPIT_ALL", "", "FOR_TYP ASC", "ORDER FORMS_TYP"},
        {"TFRMPIT_ALL", "", "FOR_TYP DESC", "ORDER FORMS_TYP_DESC"},
        {"TFRMPIT_ALL", "", "FOR_DATA_WYPELNIENIA ASC", "ORDER FORMS_DATA"},
        {"TFRMPIT_ALL", "", "FOR_DATA_WYPELNIENIA DESC", "ORDER FORMS_DATA_DESC"},
        {"TFRMPIT_ALL", "", "FOR_FIRMA ASC", "ORDER FORMS_FIRMA_ID"},
        {"TFRMPIT_ALL", "", "FOR_FIRMA DESC", "ORDER FORMS_FIRMA_ID_DESC"},
        {"TFRMPIT_37", "", "FOR_NAZWISKO ASC", "FORMS_TYP|FORMS_MASTER_TYP", "", true},
        {"TFRMPIT_ALL", "FIRMA1", "FOR_NAZWISKO ASC", "FORMS_FIRMA", "", true},
        {"TFRMPIT_ALL", "", "FOR_NAZWISKO ASC", "FORMS_FILTR", "kowal", true},
        {"TFRMPIT_ALL", "", "FOR_NAZWISKO ASC", "FORMS_NIP", "1000", true},
        {"TFRMPIT_ALL", "", "FOR_NAZWISKO ASC", "FORMS_FILTR", "nieistniejacy", true},
    };
    for (const Case& c : cases) {
        // The empty filter of the default cases is passed as is; DocumentListPlan reports the plan
        // of the query just run.
        dane->QueryDocuments(c.type, c.company, c.order, c.filter);
        const QString plan = dane->DocumentListPlan();
        const QStringList wanted = QString::fromLatin1(c.plan).split(u'|');
        EXPECT_TRUE(
            std::any_of(wanted.begin(), wanted.end(), [&](const QString& w) { return plan.contains(w); }))
            << c.type << " " << c.order << ": " << plan.toStdString();
        // Sorted cases read few rows through a selective index and sort them; the unfiltered cases
        // must walk the order's index and never sort.
        EXPECT_EQ(plan.contains("SORT ("), c.sorted)
            << c.order << " " << c.filter << ": " << plan.toStdString();
        // The order's index is never walked past rows the conditions leave out.
        if (c.sorted) {
            EXPECT_FALSE(plan.contains(" ORDER ")) << plan.toStdString();
        }
    }
    // Read on from a row, either way, through the order's indexes, without sorting.
    for (const char* order : {"FOR_NAZWISKO ASC", "FOR_NAZWISKO DESC", "FOR_NIP ASC", "FOR_TYP DESC",
                              "FOR_DATA_WYPELNIENIA ASC", "FOR_FIRMA DESC", ""}) {
        dane->QueryDocuments("TFRMPIT_ALL", "", order, "");
        ASSERT_NE(dane->Forms().current(), nullptr);
        // Each plan that reads on from the current row, forward or back, must walk an ORDER index
        // and never sort.
        for (const QString& plan : dane->DocumentWindowPlans(*dane->Forms().current())) {
            EXPECT_TRUE(plan.contains(" ORDER ")) << order << ": " << plan.toStdString();
            EXPECT_FALSE(plan.contains("SORT (")) << order << ": " << plan.toStdString();
        }
    }
}

// A list read where it is shown: from either end, on from any row, by place; every row once, in
// the order the list's own cursor reads them, whatever the order (nulls and equal names included).
TEST_F(DaneTest, TheDocumentListIsReadFromAnyRowInItsOrder) {
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        BulkDocuments fill;
        fill.documents = 700;
        fill.lines = 2;
        FillDocuments(att, fill);
        // Rows written by other means: no identifier, no first name, no surname.
        fb::Transaction tx = att.startTransaction();
        // These rows lack the identifier, first name or surname, so nulls take part in every order
        // tested below.
        att.execute(
            tx, "insert into FORMS (FOR_ID, FOR_TYP, FOR_NAZWISKO) values (5001, 'TFRMPIT_37', 'NOWAKSKI1')");
        att.execute(tx, "insert into FORMS (FOR_ID, FOR_TYP, FOR_NIP) values (5002, 'TFRMPIT_37', '1')");
        att.execute(tx, "insert into FORMS (FOR_ID, FOR_TYP) values (5003, 'TFRMPIT_37')");
        tx.commit();
    }
    // The orders include none at all, two columns, and a column given without direction.
    for (const char* order : {"FOR_NAZWISKO ASC", "FOR_NAZWISKO DESC", "FOR_NIP DESC", "", "FOR_FIRMA DESC",
                              "FOR_DATA_WYPELNIENIA, FOR_NAZWISKO DESC", "FOR_STATUS"}) {
        for (const char* type : {"TFRMPIT_ALL", "TFRMPIT_37"}) {
            dane->QueryDocuments(type, "", order, "");
            // The fully read list is the reference order that every way of reading in windows must
            // reproduce.
            dane->Forms().fetchAll();
            QList<int> expected;
            for (const FormRow& r : dane->Forms().rows())
                expected << r.FOR_ID;
            // DocumentCount counts the same rows the list holds, so the loops below know when they
            // are done.
            const int total = dane->DocumentCount();
            ASSERT_EQ(total, expected.size()) << order;
            const auto ids = [](const QList<FormRow>& rows) {
                QList<int> out;
                for (const FormRow& r : rows)
                    out << r.FOR_ID;
                return out;
            };
            // Forwards in steps of 7 from the first rows; backwards in steps of 5 from the last.
            QList<FormRow> forwards = dane->DocumentsAfter(nullptr, 7);
            while (forwards.size() < total) {
                const QList<FormRow> more = dane->DocumentsAfter(&forwards.last(), 7);
                ASSERT_FALSE(more.isEmpty()) << order << " after " << forwards.size();
                forwards << more;
            }
            EXPECT_EQ(ids(forwards), expected) << order << " " << type;
            // Reading backwards starts at the last rows, and each earlier window is put in front
            // of what was read so far, so the result must equal the reference order.
            QList<FormRow> backwards = dane->DocumentsBefore(nullptr, 5);
            while (backwards.size() < total) {
                const QList<FormRow> more = dane->DocumentsBefore(&backwards.first(), 5);
                ASSERT_FALSE(more.isEmpty()) << order << " before " << backwards.size();
                backwards = more + backwards;
            }
            EXPECT_EQ(ids(backwards), expected) << order << " " << type;
            // Reads ten rows at a position. Near the end the window shrinks: at total − 3 only 3
            // rows remain, as mid also gives.
            for (int first : {0, total / 3, total - 10, total - 3})
                EXPECT_EQ(ids(dane->DocumentsAt(first, 10, total)), expected.mid(first, 10))
                    << order << " " << first;
        }
    }
}

class ConnectTest : public StoreTest {
protected:
    // Each test starts with settings pointing at the fixture's database; tests change the path
    // before constructing TDane when they need another.
    void SetUp() override {
        StoreTest::SetUp();
        konfig = KonfigFor(dbPath);
    }
    // Gives the texts of the message boxes recorded so far, in the order they were shown.
    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : ui.boxes)
            t << b.text;
        return t;
    }
    ScriptedInteraction ui;
    TGlobalKonfig konfig;
};

TEST_F(ConnectTest, ReportsTheOutcomeWhenAsked) {
    TDane dane(konfig);
    QStringList statuses;
    dane.startupStatus = [&](const QString& s) { statuses << s; };
    // At startup the outcome goes to the status callback, first the attempt and then success, each
    // naming the path, and no box is shown.
    EXPECT_TRUE(dane.Connect(true));
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_EQ(statuses, (QStringList{"Próba nawiązania połączenia z bazą:\r" + dbPath,
                                     "Połączenie nawiązane:\r" + dbPath}));
    // Connecting outside startup shows a confirmation box instead and leaves the document list
    // open.
    EXPECT_TRUE(dane.Connect(false));
    EXPECT_EQ(boxTexts(), QStringList{"OK. Połączenie z bazą nawiązane!"});
    EXPECT_TRUE(dane.Forms().isOpen());
}

TEST_F(ConnectTest, WarnsAboutADatabaseOfAnotherYear) {
    {
        fb::Attachment att = fb::Attachment::open(LocalParams(dbPath));
        fb::Transaction tx = att.startTransaction();
        // Stamping another year into the version table makes the year check at connect fail.
        att.execute(tx, "update WERSJA set WER_VER = 2021");
        tx.commit();
    }
    TDane dane(konfig);
    // The connection still succeeds; the year mismatch only shows one error box.
    EXPECT_TRUE(dane.Connect(true));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].kind, BoxError);
    EXPECT_EQ(ui.boxes[0].text,
              "Nawiązano połączenia z bazą danych z roku 2021!\n\nUzywanie tej wersji program z "
              "wybraną bazą może skutkować utratą danych! Wskaż właściwą bazę lub skontaktuj się "
              "z dystrybutorem programu.");
}

TEST_F(ConnectTest, AMissingDatabaseOffersTheWizard) {
    konfig.BazaDanych = dir.filePath("nowa.fb");
    TDane dane(konfig);
    // Outside startup, with no wizard set, a missing database gives one failure box and is not
    // counted as in use.
    EXPECT_FALSE(dane.Connect(false)); // no wizard confirmed
    EXPECT_EQ(boxTexts(), QStringList{"Połączenie nieudane!"});
    EXPECT_FALSE(dane.DatabaseInUse());

    ui.boxes.clear();
    // A wizard that accepts lets a startup connect create the database, which then reports the
    // year 2022 and shows no box.
    dane.newDatabaseWizard = [](DatabaseTarget&) { return true; };
    EXPECT_TRUE(dane.Connect(true));
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_EQ(dane.DatabaseYear(), 2022);
}

TEST_F(ConnectTest, ADatabaseOfAnotherProgramIsReportedAndLeftAlone) {
    // A Firebird database that lacks our tables: it opens, and the reading of its year fails
    // inside the open transaction.
    const QString other = dir.filePath("inna.fb");
    fb::Attachment::create(LocalParams(other)).close();
    konfig.BazaDanych = other;
    bool wizardShown = false;
    TDane dane(konfig);
    // The wizard records whether it was offered; an existing foreign database must never reach it.
    dane.newDatabaseWizard = [&](DatabaseTarget&) { return wizardShown = true; };
    // Both startup and later connects must fail with exactly one box that names the file and
    // begins the reason.
    for (bool atStartup : {true, false}) {
        ui.boxes.clear();
        EXPECT_FALSE(dane.Connect(atStartup));
        EXPECT_FALSE(dane.Connected());
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_TRUE(
            ui.boxes[0].text.startsWith("Nie można otworzyć bazy danych " + other + ".\n\nPrzyczyna: "))
            << ui.boxes[0].text.toStdString();
    }
    EXPECT_FALSE(wizardShown);
    // Nothing of the failed attempts holds the file.
    fb::Attachment::open(LocalParams(other)).drop();
}

TEST(ConnectFailureTest, OnlyAnAbsentDatabaseCountsAsMissing) {
    QTemporaryDir dir;
    const QString there = dir.filePath("jest.fb");
    // Creates an empty file so this path exists on disk, unlike the missing one.
    QFile(there).open(QIODevice::WriteOnly);
    const QString lock = "I/O error during \"lock\" operation for file \"x\" -Database already opened with "
                         "engine instance, incompatible with current";
    const QString open = "I/O error during \"open\" operation for file \"x\" -Error while trying to open "
                         "file -No such file or directory";
    const struct {
        QString server, path, message;
        ConnectFailure expected;
    } cases[] = {
        {"", there, lock, ConnectFailure::InUse},
        {"", dir.filePath("brak.fb"), open, ConnectFailure::Missing},
        {"", there, "file is not a valid database", ConnectFailure::Other}, // damaged: never overwritten
        {"", there, open, ConnectFailure::Other},
        {"serwer", "/data/x.fb", open, ConnectFailure::Missing},
        {"serwer", "/data/x.fb", "Unable to complete network request to host", ConnectFailure::Other},
        {"serwer", "/data/x.fb", "lock time-out on wait transaction", ConnectFailure::InUse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyConnectFailure(c.server, c.path, c.message), c.expected) << c.message.toStdString();
}

TEST_F(ConnectTest, ADatabaseHeldByAnotherProcessIsNeverOfferedForCreation) {
    // Another process holds the file: a second copy of the program as the same user (sharing the
    // engine's lock folder) or another engine instance (a lock folder of its own); here the
    // database's own shell stands for it.
    const QString ownLocks = qEnvironmentVariable("FIREBIRD_LOCK");
    // The engine sets FIREBIRD_LOCK when it loads. The loop then runs the holder once with the
    // same lock folder and once with a folder of its own.
    ASSERT_FALSE(ownLocks.isEmpty()) << "the engine sets its lock folder when it loads";
    for (const QString& locks : {ownLocks, dir.filePath("other-lock")}) {
        SCOPED_TRACE(locks.toStdString());
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", locks);
        QDir().mkpath(locks);
        holder.setProcessEnvironment(env);
        // The shell attaches when it runs its first statement; waiting for its output makes sure
        // it holds the database before the connect.
        holder.start("isql-fb", {"-user", "SYSDBA", dbPath});
        ASSERT_TRUE(holder.waitForStarted()) << "isql-fb (firebird3.0-utils) is needed";
        holder.write("select count(*) from WERSJA;\n");
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        // The file's bytes are kept so its size can be compared after the failed connect, showing
        // it was not recreated.
        const QByteArray before = [&] {
            QFile f(dbPath);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        ui.boxes.clear();
        bool wizardShown = false;
        TDane dane(konfig);
        dane.newDatabaseWizard = [&](DatabaseTarget&) { return wizardShown = true; };
        // Connecting fails, marks the database as in use, shows one error box and never offers the
        // wizard.
        EXPECT_FALSE(dane.Connect(true));
        EXPECT_TRUE(dane.DatabaseInUse());
        EXPECT_FALSE(wizardShown);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ui.boxes[0].kind, BoxError);
        // What is wrong in Polish, then the engine's own text for the record.
        const QString said = "Baza danych " + dbPath +
                             " jest używana przez inny proces - prawdopodobnie program Sumaris 2022 jest już "
                             "uruchomiony.\n\nZamknij tamten program i uruchom ten ponownie.\n\n"
                             "Komunikat serwera bazy danych: ";
        EXPECT_TRUE(ui.boxes[0].text.startsWith(said)) << ui.boxes[0].text.toStdString();
        // The box must also carry the engine's message after the fixed text.
        EXPECT_GT(ui.boxes[0].text.size(), said.size());

        // Closing the shell's input lets it exit and release the file.
        holder.closeWriteChannel();
        holder.waitForFinished(10000);
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().size(), before.size());
        // Once the other process lets go, the same settings connect.
        ui.boxes.clear();
        // The same TDane and settings connect once the holder is gone, and the in-use flag is
        // cleared.
        EXPECT_TRUE(dane.Connect(true));
        EXPECT_FALSE(dane.DatabaseInUse());
    }
}

TEST_F(ConnectTest, SettingsAndPasswordSurviveARestart) {
    // Settings go to a file in the test folder, which does not exist yet.
    SetSettingsFile(dir.filePath("Sumaris.ini"));
    {
        TDane dane(konfig);
        dane.DataModuleCreate(); // reads the missing file's defaults, then the configured database
        // With no settings file, the database path falls back to the default.
        EXPECT_EQ(konfig.BazaDanych, DefaultDatabasePath());
        konfig.BazaDanych = dbPath;
        ASSERT_TRUE(dane.Connect(false));
        konfig.HasloProgramu = "abc";
        konfig.Sortowanie = "FOR_NAZWISKO DESC";
        // Destroying the module writes the settings, so the fresh configuration below is filled
        // only from the file.
        dane.DataModuleDestroy();
    }
    TGlobalKonfig fresh;
    TDane dane(fresh);
    // Creating the module reads the saved path, password and sort order, and connects to the saved
    // database.
    dane.DataModuleCreate();
    EXPECT_TRUE(dane.Connected());
    EXPECT_EQ(fresh.BazaDanych, dbPath);
    EXPECT_EQ(fresh.HasloProgramu, "abc");
    EXPECT_EQ(dane.SortOrder(), "FOR_NAZWISKO DESC");
    // Clears the settings file path again, so later tests do not read or write this file.
    SetSettingsFile(QString());
}

} // namespace
