// The client wrapper: values through parameters and back, transactions, errors, services.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/StoreFixture.h"

namespace {

// Each test gets a new database file in its own temporary folder, holding one table T whose
// columns cover the types the wrapper converts, in the order ID, S, SM, BI, D, N, DT, TS, B, BB,
// OK.
class FirebirdTest : public ::testing::Test {
protected:
    void SetUp() override {
        fb::ConnectParams p = LocalParams(dir.filePath("scratch.fb"));
        p.defaultCharset = "WIN1250";
        p.forcedWrites = false;
        att = fb::Attachment::create(p);
        fb::Transaction tx = att.startTransaction();
        // The table is committed in its own transaction here, so each test's later transactions
        // see T.
        att.execute(
            tx, "create table T (ID integer, S varchar(20), SM smallint, BI bigint, D double precision, "
                "N numeric(15,2), DT date, TS timestamp, B blob sub_type 1, BB blob sub_type 0, OK boolean)");
        tx.commit();
    }
    QTemporaryDir dir;
    fb::Attachment att;
};

TEST_F(FirebirdTest, ValuesSurviveTheRoundTripThroughParameters) {
    // The line is 19 characters, so the text is 76,000 characters long, and its Polish letters
    // must also pass through the WIN1250 connection charset.
    const QString big = QString::fromUtf8("Zażółć gęślą jaźń\r\n").repeated(4000); // many blob segments
    // The entries follow T's column order. 1234.56 fits numeric(15,2) exactly, and the byte array
    // is built with an explicit length so its zero byte is kept.
    const QVariantList values{1,
                              QString::fromUtf8("Łódź 'ś' \"x\" %_"),
                              -7,
                              QVariant::fromValue<qlonglong>(9000000000LL),
                              2.5,
                              1234.56,
                              QDate(2022, 12, 31),
                              QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 600)),
                              big,
                              QByteArray("\x00\x01\xFF", 3),
                              true};
    // ID 2 sorts after ID 1, so the ordered select gives this row second. Every other column is
    // null.
    const QVariantList nulls{2,          QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                             QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    fb::Transaction tx = att.startTransaction();
    fb::Statement insert = att.prepare(tx, "insert into T values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.execute(tx, values);
    insert.execute(tx, nulls); // same statement, a different message layout
    const QList<QVariantList> rows = att.rows(tx, "select * from T order by ID");
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(rows[0][i].isNull(), false) << i;
        // Column 3 is the bigint, so it is compared as a number rather than as a variant.
        if (i == 3)
            EXPECT_EQ(rows[0][i].toLongLong(), 9000000000LL);
        else
            EXPECT_EQ(rows[0][i], values[i]) << i;
        EXPECT_EQ(rows[1][i], nulls[i]) << i;
    }
    // Texts convert where the server can: "42" into an integer, numbers into text.
    att.execute(tx, "insert into T (ID, S) values (?, ?)", {QStringLiteral("42"), 17});
    EXPECT_EQ(att.scalar(tx, "select S from T where ID = ?", {42}), QVariant("17"));
}

TEST_F(FirebirdTest, FailuresAreReportedAndLeaveTheTransactionUsable) {
    fb::Transaction tx = att.startTransaction();
    att.execute(tx, "insert into T (ID, S) values (1, 'kept')");
    // 21 characters exceed varchar(20). The next three calls fail for a parameter count, an
    // unknown table and a generator name carrying SQL.
    EXPECT_THROW(att.execute(tx, "insert into T (ID, S) values (2, ?)", {QString(21, u'x')}), fb::Error);
    EXPECT_THROW(att.execute(tx, "insert into T (ID) values (?, ?)", {1, 2}), fb::Error);
    EXPECT_THROW(att.execute(tx, "select nothing from nowhere"), fb::Error);
    EXPECT_THROW(att.nextValue(tx, "G; drop table T"), fb::Error);
    // A count of 1 shows the first insert survived the failures and the transaction still answers.
    EXPECT_EQ(att.scalar(tx, "select count(*) from T").toInt(), 1);
    tx.commit();
}

TEST_F(FirebirdTest, AnUnendedTransactionIsRolledBack) {
    {
        fb::Transaction tx = att.startTransaction();
        att.execute(tx, "insert into T (ID) values (1)");
    }
    fb::Transaction tx = att.startTransaction();
    EXPECT_EQ(att.scalar(tx, "select count(*) from T").toInt(), 0);
    att.execute(tx, "create generator G");
    tx.commit();
    tx = att.startTransaction();
    EXPECT_EQ(att.nextValue(tx, "G"), 1);
    // The generator starts at 0. A plain step gives 1, then a step of 5 gives 6.
    EXPECT_EQ(att.nextValue(tx, "G", 5), 6);
}

TEST(Firebird, OpeningWhatIsNoDatabaseFailsWithTheEnginesMessage) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.fb");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' give the engine a file of the right size but no database header.
    f.write(QByteArray(8192, 'x'));
    f.close();
    for (const QString& path : {dir.filePath("missing.fb"), garbage}) {
        try {
            fb::Attachment::open(LocalParams(path));
            ADD_FAILURE() << qPrintable(path);
        } catch (const fb::Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_NE(e.gdsCode(), 0);
        }
    }
    // A failed open of a missing path must not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.fb")));
}

TEST(Firebird, EmbeddedServicesManagerAnswers) {
    // An empty server name reaches the local engine's services.
    fb::Service svc = fb::Service::attach(QString(), "SYSDBA", "plumtrees");
    EXPECT_TRUE(svc.serverVersion().contains("3.0")) << qPrintable(svc.serverVersion());
}

} // namespace
