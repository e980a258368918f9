// The database verbs of sumaris-cli against a server database: `db edit` saves a new text into
// a stored document the way the editor does, and the verbs read no document text they do not
// print (counted in the pages the server fetched for them).
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/BulkDocuments.h"
#include "support/CliRunner.h"
#include "support/ServerFixture.h"

namespace {

class DbStoreCliTest : public ServerStoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ServerStoreTest::SetUp());
        path = CopyTemplate(QStringLiteral("cli"));
        db = server->address() + u':' + path;
    }
    fb::ConnectParams params() const {
        fb::ConnectParams p = LocalParams(db);
        return p;
    }
    // Pages the server has fetched for this database since it was opened.
    static qlonglong pageFetches(fb::Attachment& att) {
        fb::Transaction tx = att.startTransaction(true);
        return att
            .scalar(tx, "select s.MON$PAGE_FETCHES from MON$IO_STATS s join MON$DATABASE d on "
                        "s.MON$STAT_ID = d.MON$STAT_ID")
            .toLongLong();
    }

    QTemporaryDir dir;
    QString path, db;
};

TEST_F(DbStoreCliTest, EditSavesANewTextAndKeepsNotesAndCompany) {
    QFile first(dir.filePath("first.txt")), second(dir.filePath("second.txt"));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly) && second.open(QIODevice::WriteOnly));
    first.write("1=12345678903\r\n12=KOWALSKI\r\n13=JAN\r\n5=2022\r\n10=1\r\n");
    second.write("1=12345678903\r\n12=KOWALSKI-NOWAK\r\n13=JAN\r\n5=2022\r\n10=1\r\n");
    first.close();
    second.close();
    const CliResult put = RunCliTool({"db", "put", "--db", db, "TFRMPIT_37", first.fileName()});
    ASSERT_EQ(put.status, 0) << put.err.toStdString();
    const QString id = QString::fromLatin1(put.out).trimmed();
    {
        fb::Attachment att = fb::Attachment::open(params());
        fb::Transaction tx = att.startTransaction();
        att.execute(tx, "update FORMS set FOR_NOTATKI = ?, FOR_FIRMA = ? where FOR_ID = ?",
                    {QStringLiteral("notatki"), QStringLiteral("FIRMA1"), id.toInt()});
        tx.commit();
    }

    const CliResult edit = RunCliTool({"db", "edit", "--db", db, "--id", id, second.fileName()});
    ASSERT_EQ(edit.status, 0) << edit.err.toStdString();
    EXPECT_EQ(QString::fromLatin1(edit.out).trimmed(), id);
    const CliResult get = RunCliTool({"db", "get", "--db", db, id});
    EXPECT_TRUE(get.out.contains("\r\n12=KOWALSKI-NOWAK\r\n")) << get.out.toStdString();
    fb::Attachment att = fb::Attachment::open(params());
    fb::Transaction tx = att.startTransaction(true);
    EXPECT_EQ(att.rows(tx,
                       "select FOR_NAZWISKO, FOR_NOTATKI, FOR_FIRMA, (select count(*) from FORMS) from FORMS "
                       "where FOR_ID = ?",
                       {id.toInt()}),
              (QList<QVariantList>{{"KOWALSKI-NOWAK", "notatki", "FIRMA1", 1}}));

    EXPECT_EQ(RunCliTool({"db", "edit", "--db", db, "--id", "999", second.fileName()}).status, 2);
}

// Forty documents of some 90 kB each: reading their texts would fetch thousands of pages. A list
// fetches the few pages of its rows; getting one document, the pages of its one text.
TEST_F(DbStoreCliTest, VerbsReadNoTextTheyDoNotPrint) {
    fb::Attachment watcher = fb::Attachment::open(params()); // keeps the database open on the server
    BulkDocuments fill;
    fill.documents = 40;
    fill.mainPercent = 100;
    fill.lines = 8000;
    FillDocuments(watcher, fill);
    const qlonglong oneText = 8000 * 11 / 1024; // pages of one text, at least

    const qlonglong beforeList = pageFetches(watcher);
    const CliResult list = RunCliTool({"db", "list", "--db", db});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_EQ(list.out.count('\n'), 40);
    const qlonglong listed = pageFetches(watcher) - beforeList;

    const qlonglong beforeGet = pageFetches(watcher);
    const CliResult get = RunCliTool({"db", "get", "--db", db, "7"});
    ASSERT_EQ(get.status, 0) << get.err.toStdString();
    EXPECT_GT(get.out.size(), 8000 * 8);
    const qlonglong got = pageFetches(watcher) - beforeGet;

    RecordProperty("list_page_fetches", int(listed));
    RecordProperty("get_page_fetches", int(got));
    // Reading the texts of all forty would fetch 40 times oneText pages and more; connecting
    // and the few rows of a list fetch far fewer.
    EXPECT_LT(listed, 20 * oneText) << "list " << listed << ", get " << got;
    EXPECT_LT(got, 20 * oneText) << "list " << listed << ", get " << got;
}

} // namespace
