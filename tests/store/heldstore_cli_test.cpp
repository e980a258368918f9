// A database the window program holds open, reached by the command-line tool from a process of
// its own: the tool says in Polish what is wrong, and the engine's own text follows for the record.
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

namespace {

TEST_F(StoreTest, TheToolNamesADatabaseTheWindowProgramHolds) {
    ScriptedInteraction ui;
    TGlobalKonfig konfig = KonfigFor(dbPath);
    TDane window(konfig);
    ASSERT_TRUE(window.Connect(true)); // as the window program opens it at start

    const QString backup = dir.filePath("kopia.gbk");
    for (const QStringList& args :
         {QStringList{"db", "list", "--db", dbPath}, QStringList{"db", "get", "--db", dbPath, "1"},
          QStringList{"db", "backup", dbPath, backup}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliResult r = RunCliTool(args);
        const QString err = QString::fromUtf8(r.err);
        EXPECT_EQ(r.status, 2) << err.toStdString();
        const QString said = "sumaris-cli: Baza danych " + dbPath +
                             " jest używana przez inny proces - prawdopodobnie program Sumaris 2022 jest już "
                             "uruchomiony. Zamknij tamten program i uruchom ten ponownie. "
                             "Komunikat serwera bazy danych: ";
        EXPECT_TRUE(err.startsWith(said)) << err.toStdString();
        EXPECT_GT(err.trimmed().size(), said.size()) << "the engine's own text follows";
    }
    EXPECT_FALSE(QFile::exists(backup) && QFileInfo(backup).size() > 0);

    // Once the window program lets go, the same command works.
    window.CloseDatabase();
    const CliResult r = RunCliTool({"db", "list", "--db", dbPath});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

} // namespace
