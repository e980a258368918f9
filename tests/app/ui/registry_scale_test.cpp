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
    ScriptedInteraction ui;
    TGlobalKonfig konfig;
    std::unique_ptr<TDane> dane;
};

TEST_F(RegistryScaleTest, OpensOnItsFirstRowsAndReadsOnAsItScrollsToTheEnd) {
    TRegistryPage page(konfig);
    page.SetStore(dane.get());
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.ShowDocuments(QStringLiteral("TFRMPIT_ALL"));
    page.SortByColumn(1); // "Oznaczenie Podatnika": by surname, through its index
    QApplication::processEvents();

    // The first screen is there, read from a few hundred rows at most, not from 70,000.
    QTableView* grid = page.grd_Pity;
    const int shown = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    EXPECT_GE(page.Model->rowCount(), qMin(shown, Office().declarations));
    EXPECT_LE(dane->Forms().recordCount(), 1000);
    EXPECT_LE(page.Model->rowCount(), 1000);

    // Scrolling to the end a screen at a time (as the End key of a person holding it down)
    // brings every declaration, each once, in the order of the list.
    grid->setFocus();
    int steps = 0;
    while (page.Model->canFetchMore(QModelIndex()) && steps++ < 5000) {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
    }
    ASSERT_EQ(page.Model->rowCount(), Office().declarations);
    QSet<int> ids;
    QString previous;
    for (int r = 0; r < page.Model->rowCount(); ++r) {
        const FormRow* row = page.Model->RowAt(r);
        ids.insert(row->FOR_ID);
        EXPECT_FALSE(row->FOR_MASTER_ID.has_value());
        // Sorted by surname: the filler's surnames begin with plain letters, whatever follows.
        if (r > 0 && previous.at(0) > row->FOR_NAZWISKO.at(0)) ADD_FAILURE() << "out of order at row " << r;
        previous = row->FOR_NAZWISKO;
    }
    EXPECT_EQ(ids.size(), Office().declarations);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), page.Model->rowCount() - 1);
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

} // namespace
