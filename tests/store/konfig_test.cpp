// Settings in the INI file (first start, last year's carry-over, the private file) and the
// program password's encoding.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/QtPrint.h"

#include "store/GlobalKonfig.h"
#include "store/ProgramPassword.h"
#include "util/Folders.h"
#include "util/Settings.h"

namespace {

TEST(ProgramPassword, EncodesCodesWithTheirLength) {
    const struct {
        const char* plain;
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"abc", "297298299", "abc"},
        {"", "", ""},
        {"ąę1", "3185323424 9", "ąę1"},
        {" a b ", "232297232298232", "a b"}, // blanks inside stay, the ends go
        {"\t", "19", ""},
    };
    for (const auto& c : cases) {
        QString encoded = QString::fromUtf8(c.encoded);
        encoded.remove(u' ');
        EXPECT_EQ(EncodePassword(QString::fromUtf8(c.plain)), encoded) << c.plain;
        EXPECT_EQ(DecodePassword(encoded), QString::fromUtf8(c.decoded)) << c.plain;
    }
    EXPECT_EQ(DecodePassword(EncodePassword(QString(40, u'x'))), QString(31, u'x'));
    for (const char* bad : {"2", "x97", "097", "3256", "29a", "-12"})
        EXPECT_THROW(DecodePassword(bad), std::invalid_argument) << bad;
}

class KonfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The program folder with its data folder, which gives the tax year.
        ASSERT_TRUE(QDir(dir.path()).mkpath("_BIN2022"));
        QFile year(dir.filePath("_BIN2022/rok.dat"));
        ASSERT_TRUE(year.open(QIODevice::WriteOnly));
        year.write("rok=2022\r\n");
        year.close();
        SetAppFolder(dir.path());
        SetSettingsFile(dir.filePath("conf/Sumaris.ini"));
        // The user's data folder of a fresh home.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("home/.local/share").toLocal8Bit());
    }
    void TearDown() override {
        SetSettingsFile(QString());
        SetAppFolder(QString());
        if (previousDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome);
    }
    QByteArray previousDataHome;
    void write(const QString& group, const QList<QPair<QString, QVariant>>& values) {
        QSettings s(SettingsFile(), QSettings::IniFormat);
        s.beginGroup(group);
        for (const auto& [k, v] : values)
            s.setValue(k, v);
    }
    QTemporaryDir dir;
};

TEST_F(KonfigTest, FirstStartTakesTheFactoryValues) {
    TGlobalKonfig k;
    QStringList statuses;
    k.LoadSettings([&](const QString& s) { statuses << s; });
    EXPECT_EQ(statuses, QStringList{"Odczyt konfiguracji"});
    EXPECT_EQ(k.AdresSieciowySerwera, "");
    // The program's folder may be writable (as here) or not: the database and the backups go
    // to the user's data folder either way, which is made on demand.
    const QString userData = dir.filePath("home/.local/share/Morvek/Sumaris2022/");
    EXPECT_EQ(ProgramDataFolder(), userData);
    EXPECT_TRUE(QFileInfo(userData).isDir());
    EXPECT_EQ(k.BazaDanych, userData + "_Sumaris2022.FB");
    EXPECT_EQ(k.Uzytkownik, "SYSDBA");
    EXPECT_EQ(k.Haslo, "plumtrees");
    EXPECT_EQ(k.ArchiwSciezka, userData);
    EXPECT_EQ(k.ArchiwUzytkownik, "SYSDBA");
    EXPECT_TRUE(k.SciezkaKPR.endsWith("/KPR_2022"));
    EXPECT_EQ(k.KPR_PL, 1);
    EXPECT_TRUE(k.AutoChkUpdates);
    EXPECT_TRUE(k.LocalRepository);
    EXPECT_FALSE(k.FullScreen);
    EXPECT_EQ(k.OLD_BazaDanych, "");
}

TEST_F(KonfigTest, ADatabaseBesideTheProgramAndConfiguredPathsStayWhereTheyAre) {
    // An earlier installation's database beside the executable is still the default one.
    {
        QFile old(dir.filePath("_Sumaris2022.FB"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    TGlobalKonfig first;
    first.LoadSettings();
    EXPECT_EQ(first.BazaDanych, AppFolder() + "_Sumaris2022.FB");
    // A configured path is kept as configured.
    write(ConfigGroup(), {{"BazaDanych", "/dane/_Sumaris2022.FB"}, {"ArchiwSciezka", "/kopie/"}});
    TGlobalKonfig k;
    k.LoadSettings();
    EXPECT_EQ(k.BazaDanych, "/dane/_Sumaris2022.FB");
    EXPECT_EQ(k.ArchiwSciezka, "/kopie/");
}

TEST_F(KonfigTest, LastYearsSettingsCarryOver) {
    write(LastYearConfigGroup(), {{"AdresSieciowySerwera", " serwer "},
                                  {"BazaDanych", "/dane/2021/_Sumaris2021.FB"},
                                  {"Uzytkownik", "JAN"},
                                  {"Haslo", "tajne"},
                                  {"SciezkaKPR", "/kpr/KPR_2021"},
                                  {"KPR_PL", 0}});
    TGlobalKonfig k;
    k.LoadSettings();
    EXPECT_EQ(k.AdresSieciowySerwera, "serwer");
    EXPECT_EQ(k.BazaDanych, "/dane/2022/_Sumaris2022.FB");
    EXPECT_EQ(k.Uzytkownik, "JAN");
    EXPECT_EQ(k.Haslo, "tajne");
    EXPECT_EQ(k.SciezkaKPR, "/kpr/KPR_2022");
    EXPECT_EQ(k.KPR_PL, 0);
    // Last year's own database is the source for imports from last year.
    EXPECT_EQ(k.OLD_AdresSieciowySerwera, "serwer");
    EXPECT_EQ(k.OLD_BazaDanych, "/dane/2021/_Sumaris2021.FB");
    EXPECT_EQ(k.OLD_Uzytkownik, "JAN");
}

TEST_F(KonfigTest, SavedSettingsReadBackFromAPrivateFile) {
    TGlobalKonfig k;
    k.LoadSettings();
    k.BazaDanych = "  /dane/baza.fb ";
    k.SciezkaKPR = "/kpr/firma  ";
    k.Haslo = "hasło, z przecinkiem";
    k.FullScreen = true;
    k.AutoChkUpdates = false;
    k.Sortowanie = "FOR_NIP DESC";
    bool passwordStored = false;
    ASSERT_TRUE(k.SaveSettings([&] {
        passwordStored = true;
        throw std::runtime_error("no database"); // ignored
    }));
    EXPECT_TRUE(passwordStored);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(SettingsFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // database passwords inside

    TGlobalKonfig r;
    r.LoadSettings();
    EXPECT_EQ(r.BazaDanych, "/dane/baza.fb");
    EXPECT_EQ(r.SciezkaKPR, "/kpr/firma  "); // the ledger path is taken as stored
    EXPECT_EQ(r.Haslo, "hasło, z przecinkiem");
    EXPECT_TRUE(r.FullScreen);
    EXPECT_FALSE(r.AutoChkUpdates);
    EXPECT_EQ(r.Sortowanie, "FOR_NIP DESC");
    QSettings raw(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(ConfigGroup() + "/FullScreen").toString(), "1");
}

TEST_F(KonfigTest, OldSettingsFilesCarryOverOnFirstStart) {
    // What an earlier version left: the settings file, and the calibration window's place in a
    // file of its own beside it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("conf"));
    for (const char* name : {"Sumaris.ini", "morvekdruki.ini"})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TEST_FIXTURES "/old-settings/") + name, dir.filePath("conf/") + name));
    const QByteArray oldCalibration = [&] {
        QFile f(dir.filePath("conf/morvekdruki.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    TGlobalKonfig k;
    k.LoadSettings();
    EXPECT_EQ(k.BazaDanych, "/dane/_Sumaris2022.FB");
    EXPECT_EQ(k.Uzytkownik, "JAN");
    EXPECT_EQ(k.Haslo, "tajne");
    EXPECT_EQ(k.SciezkaKPR, "/kpr/KPR_2022");
    EXPECT_EQ(k.KPR_PL, 0);
    {
        const auto s = OpenSettings();
        const PrintDialogSettings print = PrintDialogSettings::Read(*s);
        EXPECT_TRUE(print.bigLetters);
        EXPECT_TRUE(print.graphics); // not stored: the default
        EXPECT_EQ(print.zeroAs, "0,00");
        EXPECT_EQ(print.mode, 2);
        EXPECT_EQ(print.pdfFolder, "");
        s->beginGroup(FormPosGroup());
        EXPECT_EQ(s->value("frmMain/Left").toInt(), 10);
        EXPECT_EQ(s->value("ustawxyform/Left").toInt(), 40);
        EXPECT_EQ(s->value("ustawxyform/Top").toInt(), 60);
        EXPECT_EQ(s->value("ustawxyform/Width").toInt(), 700);
        EXPECT_EQ(s->value("ustawxyform/Height").toInt(), 540);
        // The window moved since: its new place is not undone by the old file.
        s->setValue("ustawxyform/Width", 800);
        s->endGroup();
        CarryOverOldSettings(*s);
        EXPECT_EQ(s->value(FormPosGroup() + "/ustawxyform/Width").toInt(), 800);
        EXPECT_EQ(s->value(SettingsGroup("EDeklaracje") + "/Bramka").toString(), "produkcja");
    }
    // Saved at the end of the run, every old value is still there; the old file is left alone.
    ASSERT_TRUE(k.SaveSettings());
    QSettings raw(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(ConfigGroup() + "/BazaDanych").toString(), "/dane/_Sumaris2022.FB");
    EXPECT_EQ(raw.value(FormPosGroup() + "/frmPrint/Tryb").toInt(), 2);
    EXPECT_EQ(raw.value(FormPosGroup() + "/ustawxyform/Left").toInt(), 40);
    QFile old(dir.filePath("conf/morvekdruki.ini"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), oldCalibration);
}

} // namespace
