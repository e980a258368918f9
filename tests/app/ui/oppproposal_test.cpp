// A database without the organisation list offers to load it, once per database.
#include <QFile>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "app/ui/OppProposal.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Settings.h"

namespace {

// Each test gets its own settings file in the fixture's directory, and TearDown clears it with an
// empty path so that later tests neither read nor write it.
class OppProposalTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        SetSettingsFile(dir.filePath(QStringLiteral("Sumaris.ini")));
    }
    void TearDown() override { SetSettingsFile(QString()); }
    // konfig is kept in the member rather than a local, so it outlives this call while the
    // returned store is in use. A failed connection is only reported by EXPECT, and the store is
    // returned all the same.
    std::unique_ptr<TDane> open(const QString& path) {
        konfig = KonfigFor(path);
        auto dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
        EXPECT_TRUE(dane->Connected());
        return dane;
    }
    TGlobalKonfig konfig;
    ScriptedInteraction person;
};

// chosen counts the callbacks that run. The first database answers Yes, so chosen becomes 1, and a
// second call on it returns false without a box. The copy with a loaded list is not asked. The
// third database is asked, so there are 2 boxes, but chosen stays 1. A true result therefore means
// the person was asked, not that they agreed.
TEST_F(OppProposalTest, AnEmptyListIsOfferedOnceForEachDatabase) {
    int chosen = 0;
    {
        auto dane = open(dbPath);
        person.boxAnswers = {BoxResult::Yes};
        EXPECT_TRUE(ProposeOppList(*dane, [&] { ++chosen; }));
        ASSERT_EQ(person.boxes.size(), 1);
        EXPECT_EQ(person.boxes[0].kind, BoxYesNo);
        EXPECT_EQ(person.boxes[0].text, kOppProposalText);
        EXPECT_TRUE(person.boxes[0].text.contains("Wczytaj wykaz OPP"));
        EXPECT_EQ(chosen, 1);
        // Asked and answered: the next start leaves the person alone, whatever the answer was.
        EXPECT_FALSE(ProposeOppList(*dane, [&] { ++chosen; }));
        EXPECT_EQ(person.boxes.size(), 1);
    }
    // Another new database is asked about; one with a list is not.
    const QString other = dir.filePath(QStringLiteral("inna.fb"));
    // The first store was destroyed at the end of its block, so this copy is taken while it is
    // closed.
    ASSERT_TRUE(QFile::copy(dbPath, other));
    {
        auto dane = open(other);
        const QString list = dir.filePath(QStringLiteral("opp.csv"));
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A semicolon-separated list with a header line and one organisation, enough for the list
        // to count as present.
        f.write("KRS;Nazwa;Miejscowosc\n0000000007;FUNDACJA TESTOWA;Gdynia\n");
        f.close();
        dane->LoadOppList(list);
        // The list is committed before the proposal, so ProposeOppList sees a database that has
        // it.
        dane->CommitAndRefresh(true);
        EXPECT_FALSE(ProposeOppList(*dane, [&] { ++chosen; }));
    }
    const QString third = dir.filePath(QStringLiteral("trzecia.fb"));
    ASSERT_TRUE(QFile::copy(TemplateDatabase(), third));
    // Gives the owner read and write rights on the copy, so the store can open it for writing
    // whatever rights the template carries.
    QFile::setPermissions(third, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto dane = open(third);
    // The single queued Yes was used by the first database, so this box gets the scripted default
    // answer.
    EXPECT_TRUE(ProposeOppList(*dane, [&] { ++chosen; })); // answered No
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(person.boxes.size(), 2);
}

} // namespace
