// The registry of an office's database: 100,000 stored documents (filled once for this test
// program, straight into the table). The page shows its first screen having read only a few
// rows of the list, and the grid reads on as it is scrolled, to the last document, in order.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/BulkDocuments.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "app/ui/FormsModel.h"
#include "app/ui/RegistryPage.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

struct LargeDatabase {
    QString path;
    int declarations = 0;
};

// Small texts keep the fill quick; the lists never read them anyway.
const LargeDatabase& Office() {
    static QTemporaryDir dir;
    static const LargeDatabase db = [] {
        LargeDatabase d;
        d.path = dir.filePath(QStringLiteral("office.fb"));
        if (!QFile::copy(TemplateDatabase(), d.path)) throw std::runtime_error("cannot copy the database");
        QFile::setPermissions(d.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        fb::ConnectParams p = LocalParams(d.path);
        p.forcedWrites = false;
        fb::Attachment att = fb::Attachment::open(p);
        BulkDocuments fill;
        fill.lines = 8;
        d.declarations = FillDocuments(att, fill);
        return d;
    }();
    return db;
}

class RegistryScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        konfig = KonfigFor(Office().path);
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
    }
    // The registry shown on the whole list, as a person opens it.
    void ShowRegistry(TRegistryPage& page) {
        page.SetStore(dane.get());
        page.resize(1000, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.ShowDocuments(QStringLiteral("TFRMPIT_ALL"));
    }
    ScriptedInteraction ui;
    TGlobalKonfig konfig;
    std::unique_ptr<TDane> dane;
};

TEST_F(RegistryScaleTest, OpensOnItsFirstRowsAndJumpsToTheEndReadingOnlyWhatItShows) {
    TRegistryPage page(konfig);
    ShowRegistry(page);
    page.SortByColumn(1); // "Oznaczenie Podatnika": by surname, through its index
    QApplication::processEvents();

    // The first screen is there, read from a few hundred rows at most, not from 70,000.
    QTableView* grid = page.grd_Pity;
    const int shown = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    EXPECT_GE(page.Model->rowCount(), qMin(shown, Office().declarations));
    EXPECT_LE(dane->Forms().recordCount(), 1000);
    EXPECT_LE(page.Model->rowCount(), 1000);

    // The End key (as a person pressing it twice: the grid first reaches the rows read, then the
    // list's length is known) goes to the last declaration; only the screens shown are read.
    grid->setFocus();
    const auto readRows = [&] {
        int read = 0;
        for (const FormRow& r : page.Model->Rows())
            read += r.FOR_ID != 0;
        return read;
    };
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
    }
    ASSERT_EQ(page.Model->rowCount(), Office().declarations);
    EXPECT_EQ(grid->currentIndex().row(), Office().declarations - 1);
    EXPECT_LE(readRows(), 1000);
    EXPECT_LE(dane->Forms().recordCount(), 1000);
    // The registry's current document is the last one, the attachment list on it.
    ASSERT_NE(dane->Forms().current(), nullptr);
    EXPECT_EQ(dane->Forms().current()->FOR_ID, page.Model->RowAt(Office().declarations - 1)->FOR_ID);

    // Scrolled up from the end to the middle, then down from the start: every declaration once,
    // in the order the list's own cursor reads them (as `db list` prints them).
    const int total = Office().declarations;
    QList<int> shownIds(total, 0);
    for (int r = total - 1; r >= total / 2; --r)
        shownIds[r] = page.Model->RowAt(r)->FOR_ID;
    for (int r = 0; r < total / 2; ++r)
        shownIds[r] = page.Model->RowAt(r)->FOR_ID;
    TDane other(konfig);
    other.OpenDatabase();
    other.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), dane->SortOrder(), QString());
    other.Forms().fetchAll();
    QList<int> listed;
    for (const FormRow& r : other.Forms().rows())
        listed << r.FOR_ID;
    EXPECT_EQ(shownIds, listed);
    EXPECT_EQ(QSet<int>(shownIds.begin(), shownIds.end()).size(), total);
}

// A save in a long list changes its one row and leaves the rows read so far as they are.
TEST_F(RegistryScaleTest, ARemarkChangesItsRowWithoutReadingTheListAgain) {
    TRegistryPage page(konfig);
    page.SetStore(dane.get());
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    const int before = dane->Forms().recordCount();
    ASSERT_GT(before, 10);
    dane->Forms().moveTo(5);
    const int id = dane->Forms().current()->FOR_ID;
    dane->CommitOrRollBack(
        [&] { dane->UpdateFormColumn(id, FormColumn::Remark, QStringLiteral("sprawdzone")); });
    page.Reload();
    EXPECT_EQ(dane->Forms().recordCount(), before);
    ASSERT_NE(dane->Forms().current(), nullptr);
    EXPECT_EQ(dane->Forms().current()->FOR_ID, id);
    EXPECT_EQ(page.Model->RowAt(page.Model->RowOf(id))->FOR_UWAGI, QStringLiteral("sprawdzone"));
}

// The list's length is counted apart from the grid: a refresh keeps the rows shown and the grid
// goes on at once; it grows by what another workstation added when the count comes.
TEST_F(RegistryScaleTest, AfterARefreshTheGridGrowsWhenTheCountComes) {
    TRegistryPage page(konfig);
    ShowRegistry(page);
    QTest::keyClick(page.grd_Pity, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(page.grd_Pity, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(page.Model->Windowed());
    const int before = page.Model->rowCount();

    {
        fb::Attachment other = fb::Attachment::open(LocalParams(Office().path));
        BulkDocuments one;
        one.documents = 1;
        one.mainPercent = 100;
        one.lines = 8;
        one.firstId = 900001;
        FillDocuments(other, one);
    }
    page.Reload();
    // The count's answer comes as an event: until the grid takes it, the rows shown stand.
    EXPECT_EQ(page.Model->rowCount(), before);
    EXPECT_EQ(page.Model->KnownTotal(), -1);
    QTRY_COMPARE(page.Model->rowCount(), before + 1);
    EXPECT_EQ(page.Model->KnownTotal(), before + 1);

    // Reading the list anew while a count runs: the old count's answer is dropped, the new one
    // taken; closing the database waits for counts still under way.
    page.ShowDocuments(QStringLiteral("TFRMPIT_ALL"));
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    page.Model->WaitForCount();
    QApplication::processEvents();
    EXPECT_EQ(page.Model->KnownTotal(), dane->DocumentCount());
    page.ShowDocuments(QStringLiteral("TFRMPIT_ALL"));
    dane->CloseDatabase();
}

} // namespace
