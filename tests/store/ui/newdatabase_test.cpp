// The new-database wizard: its three choices, and creating the database it names.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "store/GlobalKonfig.h"
#include "store/ui/NewDatabaseWizard.h"

// Found by argument lookup, so beside the type's own namespace.
bool operator==(const DatabaseTarget& a, const DatabaseTarget& b) {
    // Compares all four fields, so EXPECT_EQ on targets checks the server, the path, the user and
    // the password together.
    return a.server == b.server && a.path == b.path && a.user == b.user && a.password == b.password;
}
// Lets gtest print a target on failure as its four fields between bars, in the same order as the
// comparison.
void PrintTo(const DatabaseTarget& t, std::ostream* os) {
    *os << "{" << t.server.toStdString() << "|" << t.path.toStdString() << "|" << t.user.toStdString() << "|"
        << t.password.toStdString() << "}";
}

namespace {

TEST(NewDatabaseWizard, ChoicesSetTheTarget) {
    // An empty server stands for a local database, which is why the destination label below shows
    // only the path.
    const DatabaseTarget configured{"", "/dane/_Sumaris2022.FB", "JAN", "tajne"};
    TfrmNewDatabase w;
    w.Reset(configured);
    EXPECT_TRUE(w.pnl_Advanced->isHidden());
    EXPECT_TRUE(w.rb_Current->isChecked());
    EXPECT_FALSE(w.ed_Path->isEnabled());
    EXPECT_EQ(w.Target(), configured);
    EXPECT_EQ(w.lbl_Destination->text(), "/dane/_Sumaris2022.FB");

    w.chk_Advanced->click();
    EXPECT_FALSE(w.pnl_Advanced->isHidden());
    w.rb_Default->click();
    // The default choice ignores the edits: the default path, the SYSDBA user and a fixed
    // password.
    EXPECT_EQ(w.Target(), (DatabaseTarget{"", DefaultDatabasePath(), "SYSDBA", "plumtrees"}));

    w.rb_Custom->click();
    EXPECT_TRUE(w.ed_Path->isEnabled());
    EXPECT_EQ(w.Target(), configured); // the edits still hold the configured values
    w.ed_Server->setText(" serwer ");
    w.ed_Path->setText(" /srv/baza.fb ");
    w.ed_User->setText(" ADAM ");
    // Server and path are trimmed but the user is taken as typed, spaces included; the password is
    // still the configured one, since its edit was not touched.
    EXPECT_EQ(w.Target(), (DatabaseTarget{"serwer", "/srv/baza.fb", " ADAM ", "tajne"}));
    // With a server, the destination reads server, space, colon, space, path.
    EXPECT_EQ(w.lbl_Destination->text(), "serwer : /srv/baza.fb");

    w.rb_Current->click();
    EXPECT_EQ(w.Target(), configured);
    EXPECT_FALSE(w.ed_Path->isEnabled());

    // Every showing starts again from the configured values.
    w.rb_Custom->click();
    // Reset after choosing Custom must bring back the Current choice and refill the edits,
    // whatever was picked before.
    w.Reset(configured);
    EXPECT_TRUE(w.rb_Current->isChecked());
    EXPECT_EQ(w.ed_Path->text(), "/dane/_Sumaris2022.FB");
}

// Creates a database through CreateDatabase with this wizard as the chooser, collecting the status
// lines it reports and recording any message boxes.
class CreateThroughWizard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        // The configuration names a file that is never made, so a test can check afterwards that a
        // failed or cancelled creation left the setting as it was.
        konfig = KonfigFor(dir.filePath("brak.fb"));
    }
    // Answers the wizard once it shows: a custom path, then OK or "Anuluj".
    void answer(const QString& path, bool ok) {
        // Execute blocks in the wizard's modal loop, so the answer is queued as a zero-delay timer
        // and runs inside that loop; the assertion checks the wizard really is the active modal
        // window.
        QTimer::singleShot(0, [this, path, ok] {
            ASSERT_EQ(QApplication::activeModalWidget(), &wizard);
            // An empty path leaves the wizard on its Current choice and only presses a button.
            if (!path.isEmpty()) {
                wizard.chk_Advanced->click();
                wizard.rb_Custom->click();
                wizard.ed_Path->setText(path);
            }
            (ok ? wizard.btn_OK : wizard.btn_Cancel)->click();
        });
    }
    // Passes CreateDatabase a chooser that shows the wizard on the target and returns its result,
    // and a reporter that appends each status line.
    bool create() {
        return CreateDatabase(
            konfig, [this](DatabaseTarget& t) { return wizard.Execute(t); },
            [this](const QString& s) { statuses << s; });
    }
    QTemporaryDir dir;
    TGlobalKonfig konfig;
    TfrmNewDatabase wizard;
    QStringList statuses;
    ScriptedInteraction interaction;
};

TEST_F(CreateThroughWizard, CreatesTheChosenDatabaseAndAdoptsIt) {
    const QString path = dir.filePath("nowy/_Sumaris2022.FB"); // its folder is made too
    answer(path, true);
    ASSERT_TRUE(create());
    // A successful creation shows no message box at all.
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_EQ(konfig.BazaDanych, path);
    // The four steps must be reported in exactly this order and with exactly this text.
    EXPECT_EQ(statuses, (QStringList{"Tworzenie bazy danych formularzy...",
                                     "Tworzenie bazy danych urzędów skarbowych...",
                                     "Tworzenie bazy użytkowników, logów operacji, etc.",
                                     "Tworzenie bazy danych organizacji pożytku publicznego...(to może "
                                     "potrwać)"}));
    // The new file is opened directly, not through the settings, to check that it holds 400 tax
    // offices, version 2022 and an operator named Administrator.
    fb::Attachment att = fb::Attachment::open(LocalParams(path));
    fb::Transaction tx = att.startTransaction(true);
    EXPECT_EQ(att.scalar(tx, "select count(*) from URZEDY_SKARBOWE").toInt(), 400);
    EXPECT_EQ(att.scalar(tx, "select WER_VER from WERSJA").toInt(), 2022);
    EXPECT_EQ(att.scalar(tx, "select OP_NAZWISKO from OPERATOR").toString(), "Administrator");
}

TEST_F(CreateThroughWizard, CancelOrFailureLeavesTheSettings) {
    // Cancel with no custom path: nothing is created, reported or shown.
    answer(QString(), false);
    EXPECT_FALSE(create());
    EXPECT_FALSE(QFile::exists(konfig.BazaDanych));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(interaction.boxes.isEmpty());

    // A file that is already there is not overwritten; the failure is shown.
    const QString existing = dir.filePath("jest.fb");
    // A file that is not a database, whose bytes are read back at the end.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nie baza");
    f.close();
    answer(existing, true);
    EXPECT_FALSE(create());
    EXPECT_EQ(konfig.BazaDanych, dir.filePath("brak.fb"));
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].caption, "Błąd");
    // The error text starts with the message, a line break, a colon and the path it failed on.
    EXPECT_TRUE(interaction.boxes[0].text.startsWith("Błąd tworzenia bazy danych\n:" + existing));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "nie baza");
}

} // namespace
