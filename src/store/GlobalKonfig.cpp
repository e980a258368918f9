/*
 * Loads and saves the single settings record through QSettings, inside the group ConfigGroup(),
 * and works out the default places of the data folder, the database and the ledger. LoadSettings
 * reads every key. When no OLD_ database is stored, it takes last year's group as the import
 * source. It then calls ApplySettingsDefaults, which fills blank database settings first from last
 * year's group and then from factory values. Missing text keys read as empty, while a missing or
 * non-numeric integer keeps the field's current value, and so does a flag read without
 * whenUnreadable. SaveSettings writes the same keys back and keeps the file readable only by its
 * owner.
 */
#include "store/GlobalKonfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "store/StoreMessages.h"
#include "util/Folders.h"
#include "util/TaxYear.h"

namespace {

// A text value; a missing one reads as empty. An unquoted value with commas comes back from
// the INI reader as a list, which is joined again.
QString readString(const QSettings& s, const QString& key) {
    // Going through QVariant lets an absent key give an empty string and lets a list value be told
    // apart; the list items are joined with a comma and a space.
    const QVariant v = s.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// An integer value; false when missing or not a number.
bool readInt(const QSettings& s, const QString& key, int* out) {
    const QVariant v = s.value(key);
    if (!v.isValid()) return false;
    bool ok = false;
    // The value is read through toString, so both a stored number and a text parse; surrounding
    // blanks are ignored. On failure *out is not touched, so the caller's current value stays as
    // the default.
    int n = v.toString().trimmed().toInt(&ok);
    if (ok) *out = n;
    return ok;
}

// Any non-zero number reads as true. When the key is missing or not a number, the flag becomes
// true if whenUnreadable is set and otherwise keeps its current value; e.g. AutoChkUpdates=yes
// reads as true.
void readBool(const QSettings& s, const QString& key, bool* out, bool whenUnreadable) {
    int n = 0;
    if (readInt(s, key, &n))
        *out = n != 0;
    else if (whenUnreadable)
        *out = true;
}

void restrictToOwner(const QString& path) {
    // Owner read and write only, because the file holds the database and archive passwords; a
    // failing setPermissions is not reported.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TGlobalKonfig& GlobalKonfig() {
    // Function-local static, built on the first call; every caller gets the same record.
    static TGlobalKonfig konfig;
    return konfig;
}

QString ProgramDataFolder() {
    // Always the user's own folder: an installed program's folder (/opt/sumaris2022) is not
    // the user's to write, and the data folder beside it stays as shipped.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     QStringLiteral("/Morvek/") + ProgramYearName() + u'/';
    // mkpath creates every missing level; if creation fails, nothing is reported and the path is
    // still returned.
    QDir().mkpath(folder);
    return folder;
}

QString DefaultDatabasePath() {
    // A database an earlier installation kept beside the program stays in use where it is.
    const QString name = u'_' + ProgramYearName() + QStringLiteral(".FB");
    const QString besideProgram = AppFolder() + name;
    // Only an existing regular file counts here; a folder of that name is ignored.
    if (QFileInfo(besideProgram).isFile()) return besideProgram;
    return ProgramDataFolder() + name;
}

QString DefaultLedgerPath() {
    return QDir::homePath() + QStringLiteral("/KPR_") + TaxYearText();
}

void TGlobalKonfig::ResetArchiveSettings() {
    ArchiwAdresSieciowySerwera.clear();
    ArchiwSciezka = ProgramDataFolder();
    ArchiwUzytkownik = QString::fromLatin1(kDefaultUser);
    ArchiwHaslo = QString::fromLatin1(kDefaultPassword);
}

void TGlobalKonfig::ResetDatabaseSettings() {
    AdresSieciowySerwera.clear();
    BazaDanych = DefaultDatabasePath();
    Uzytkownik = QString::fromLatin1(kDefaultUser);
    Haslo = QString::fromLatin1(kDefaultPassword);
}

void TGlobalKonfig::LoadSettings(const std::function<void(const QString&)>& status) {
    if (status) status(StoreMessage(StoreMsg::ReadingSettings));
    const auto settings = OpenSettings();
    QSettings& s = *settings;
    // Every key below is relative to this year's group until endGroup.
    s.beginGroup(ConfigGroup());
    // The helper trims text settings; SciezkaKPR below is read without this lambda and so is not
    // trimmed.
    auto text = [&](const char* key) { return readString(s, QString::fromLatin1(key)).trimmed(); };
    readBool(s, QStringLiteral("KprSpisNag"), &KprSpisNag, false);
    AdresSieciowySerwera = text("AdresSieciowySerwera");
    BazaDanych = text("BazaDanych");
    Uzytkownik = text("Uzytkownik");
    Haslo = text("Haslo");
    ArchiwAdresSieciowySerwera = text("ArchiwAdresSieciowySerwera");
    ArchiwSciezka = text("ArchiwSciezka");
    ArchiwUzytkownik = text("ArchiwUzytkownik");
    ArchiwHaslo = text("ArchiwHaslo");
    SciezkaKPR = readString(s, QStringLiteral("SciezkaKPR")); // taken as stored
    // A missing KPR_PL leaves the field as it was, which is kDefaultLedgerCodePage in a fresh
    // record.
    readInt(s, QStringLiteral("KPR_PL"), &KPR_PL);
    OLD_AdresSieciowySerwera = text("OLD_AdresSieciowySerwera");
    OLD_BazaDanych = text("OLD_BazaDanych");
    OLD_Uzytkownik = text("OLD_Uzytkownik");
    OLD_Haslo = text("OLD_Haslo");
    readBool(s, QStringLiteral("AutoChkUpdates"), &AutoChkUpdates, true);
    readBool(s, QStringLiteral("FullScreen"), &FullScreen, false);
    Sortowanie = text("Sortowanie");
    // A zero, negative or unreadable wait falls back to kDefaultLockWaitSeconds, so the field is
    // always positive after loading.
    readInt(s, QStringLiteral("CzasOczekiwania"), &CzasOczekiwania);
    if (CzasOczekiwania <= 0) CzasOczekiwania = kDefaultLockWaitSeconds;
    readBool(s, QStringLiteral("LocalRepository"), &LocalRepository, true);
    SerwerAktualizacji = text("SerwerAktualizacji");
    if (SerwerAktualizacji.isEmpty()) SerwerAktualizacji = QString::fromLatin1(kDefaultUpdateServerAddress);
    s.endGroup();

    // Last year's own database becomes the source for imports from last year.
    if (OLD_BazaDanych.isEmpty()) {
        // This runs only when no OLD_ database was saved, so a stored import source is never
        // overridden by last year's group.
        s.beginGroup(LastYearConfigGroup());
        OLD_AdresSieciowySerwera = readString(s, QStringLiteral("AdresSieciowySerwera")).trimmed();
        OLD_BazaDanych = readString(s, QStringLiteral("BazaDanych")).trimmed();
        OLD_Uzytkownik = readString(s, QStringLiteral("Uzytkownik")).trimmed();
        OLD_Haslo = readString(s, QStringLiteral("Haslo")).trimmed();
        s.endGroup();
    }
    // The archive counts as never configured only when both path and user are blank; then all four
    // archive fields get factory values, and a password alone does not prevent that.
    if ((ArchiwSciezka + ArchiwUzytkownik).trimmed().isEmpty()) ResetArchiveSettings();
    ApplySettingsDefaults();
}

void TGlobalKonfig::ApplySettingsDefaults() {
    // Only when all three database fields are blank is this taken as a first start; if any one is
    // set, the stored values are kept and only blank ones are filled below.
    if ((BazaDanych + Uzytkownik + Haslo).trimmed().isEmpty()) {
        // First start of this year's program: carry last year's settings over to a database of
        // the same name and place for this year.
        const auto settings = OpenSettings();
        QSettings& s = *settings;
        s.beginGroup(LastYearConfigGroup());
        // Carried-over values are cut to 30 or 200 characters.
        auto text = [&](const char* key, int max) {
            return readString(s, QString::fromLatin1(key)).trimmed().left(max);
        };
        const QString server = text("AdresSieciowySerwera", 30);
        const QString path = text("BazaDanych", 200);
        const QString user = text("Uzytkownik", 30);
        const QString password = text("Haslo", 30);
        const QString ledger = text("SciezkaKPR", 200);
        // Stays 0 when last year's KPR_PL is missing or not a number.
        int ledgerCodePage = 0;
        readInt(s, QStringLiteral("KPR_PL"), &ledgerCodePage);
        AdresSieciowySerwera = server;
        // Last year's number in the paths becomes this year's.
        const auto thisYears = [](QString text) {
            return TaxYear() == 0 ? text : text.replace(TaxYearText(1), TaxYearText());
        };
        BazaDanych = thisYears(path);
        Uzytkownik = user;
        Haslo = password;
        SciezkaKPR = thisYears(ledger);
        KPR_PL = ledgerCodePage;
    }
    // These checks run whether or not the carry-over ran, so any field still blank gets its
    // factory value.
    if (BazaDanych.isEmpty()) BazaDanych = DefaultDatabasePath();
    if (Uzytkownik.isEmpty()) Uzytkownik = QString::fromLatin1(kDefaultUser);
    if (Haslo.isEmpty()) Haslo = QString::fromLatin1(kDefaultPassword);
    // A blank ledger path also resets the code page, so the two stay a pair; a carried-over path
    // keeps last year's code page.
    if (SciezkaKPR.isEmpty()) {
        SciezkaKPR = DefaultLedgerPath();
        KPR_PL = kDefaultLedgerCodePage;
    }
}

bool TGlobalKonfig::SaveSettings(const std::function<void()>& storeProgramPassword) {
    const QString path = SettingsFile();
    const auto settings = OpenSettings(); // made private when missing
    // The file is narrowed before the passwords are written into it. The call is repeated after
    // sync so that the file as written also ends up owner-only.
    restrictToOwner(path);
    QSettings& s = *settings;
    s.beginGroup(ConfigGroup());
    s.setValue(QStringLiteral("KprSpisNag"), int(KprSpisNag));
    s.setValue(QStringLiteral("AdresSieciowySerwera"), AdresSieciowySerwera);
    s.setValue(QStringLiteral("BazaDanych"), BazaDanych);
    s.setValue(QStringLiteral("Uzytkownik"), Uzytkownik);
    s.setValue(QStringLiteral("Haslo"), Haslo);
    // Runs while the group is open and before the archive keys; any exception it throws is
    // swallowed, so the rest of the settings are still saved.
    if (storeProgramPassword) {
        try {
            storeProgramPassword();
        } catch (...) {
            // The previous password stays in the database.
        }
    }
    s.setValue(QStringLiteral("ArchiwAdresSieciowySerwera"), ArchiwAdresSieciowySerwera);
    s.setValue(QStringLiteral("ArchiwSciezka"), ArchiwSciezka);
    s.setValue(QStringLiteral("ArchiwUzytkownik"), ArchiwUzytkownik);
    s.setValue(QStringLiteral("ArchiwHaslo"), ArchiwHaslo);
    s.setValue(QStringLiteral("SciezkaKPR"), SciezkaKPR);
    s.setValue(QStringLiteral("KPR_PL"), KPR_PL);
    s.setValue(QStringLiteral("OLD_AdresSieciowySerwera"), OLD_AdresSieciowySerwera);
    s.setValue(QStringLiteral("OLD_BazaDanych"), OLD_BazaDanych);
    s.setValue(QStringLiteral("OLD_Uzytkownik"), OLD_Uzytkownik);
    s.setValue(QStringLiteral("OLD_Haslo"), OLD_Haslo);
    s.setValue(QStringLiteral("AutoChkUpdates"), int(AutoChkUpdates));
    s.setValue(QStringLiteral("FullScreen"), int(FullScreen));
    s.setValue(QStringLiteral("Sortowanie"), Sortowanie);
    s.setValue(QStringLiteral("CzasOczekiwania"), CzasOczekiwania);
    s.setValue(QStringLiteral("LocalRepository"), int(LocalRepository));
    s.setValue(QStringLiteral("SerwerAktualizacji"), SerwerAktualizacji);
    s.endGroup();
    // sync writes to disk; status() then tells whether that failed, and this becomes the return
    // value.
    s.sync();
    restrictToOwner(path);
    return s.status() == QSettings::NoError;
}
