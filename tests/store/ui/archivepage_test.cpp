// The archive page: the proposed file, and a backup and restore whose lines reach the log.
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "store/ui/ArchivePage.h"

namespace {

// Runs on an open store whose archive folder is set to the test's temporary directory with a
// trailing slash, so the proposed backup file is made there.
class ArchivePageTest : public OpenStoreTest {
protected:
    void Configure(TGlobalKonfig& k) override { UseArchive(k, dir.path() + "/"); }
    // Records every message box the page raises and answers them in turn from boxAnswers, so the
    // page's confirmations never wait for a person.
    ScriptedInteraction interaction;
};

TEST_F(ArchivePageTest, BackupAndRestoreLogTheirLines) {
    TArchivePage page(konfig);
    page.SetStore([this] { return dane.get(); });
    page.show();
    // The proposed name is the archive folder, today's date as yyyy-MM-dd and then test.gbk,
    // joined with no separator between the date and the suffix.
    const QString proposed = dir.path() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + "test.gbk";
    EXPECT_EQ(page.ed_ArchDatabaseName->text(), proposed);

    // No: nothing runs and the edits are not taken.
    page.ed_ArchDatabaseName->setText(dir.filePath("kopie/kopia.gbk"));
    // boxAnswers is still empty, so the confirmation is not answered Yes: the archive folder in
    // the settings must stay the original one and not become the kopie folder typed into the edit.
    page.btn_Archiwizuj->click();
    EXPECT_EQ(konfig.ArchiwSciezka, dir.path() + "/");
    EXPECT_TRUE(page.mmo_Log->toPlainText().isEmpty());

    page.ed_ArchDatabaseName->setText(proposed);
    // Two answers for three boxes: Yes confirms and Ok closes the second box; the third is the
    // success message, checked by its index.
    interaction.boxAnswers = {BoxResult::Yes, BoxResult::Ok};
    page.btn_Archiwizuj->click();
    ASSERT_EQ(interaction.boxes.size(), 3);
    EXPECT_EQ(interaction.boxes[2].text, "Operacja ARCHIWIZACJI przebiegła pomyślnie!");
    EXPECT_TRUE(QFile::exists(proposed));
    // More than five blocks in the log shows that the backup's own lines reached it, not just a
    // single line.
    EXPECT_GT(page.mmo_Log->blockCount(), 5);
    EXPECT_TRUE(page.isEnabled());
    EXPECT_FALSE(page.Busy());

    page.mmo_Log->clear();
    interaction.boxes.clear();
    interaction.boxAnswers = {BoxResult::Yes};
    // Only the confirmation needs Yes; mid(1) skips that first box and leaves the success message
    // and the reconnection message, in that order.
    page.btn_Odtwarzaj->click();
    QStringList texts;
    for (const auto& box : interaction.boxes)
        texts << box.text;
    EXPECT_EQ(texts.mid(1), (QStringList{"Operacja odtwarzania danych przebiegła pomyślnie!",
                                         "OK. Połączenie z bazą nawiązane!"}));
    EXPECT_TRUE(dane->Connected());
    EXPECT_GT(page.mmo_Log->blockCount(), 5);
}

} // namespace
