#pragma once
// All settings in one record, read once at start and written once at exit, in the settings
// file's group ConfigGroup() (util/Settings.h); last year's group is read to carry its
// settings over. Names and paths that carry the tax year are built from the data folder's
// year (util/TaxYear.h).
#include <QString>

#include "util/Settings.h"
#include "util/TaxYear.h"
#include <functional>

// Where updates are published unless the settings name another server (a host of ours).
inline constexpr const char* kDefaultUpdateServerAddress = "http://aktualizacje.morvek.example";

inline constexpr int kDefaultLockWaitSeconds = 10;

// The code page of the ledger's files (KPR_PL) when nothing chose one: CP-852, in the window
// and in sumaris-cli alike.
constexpr int kDefaultLedgerCodePage = 1;

struct TGlobalKonfig {
    bool KprSpisNag = false;
    QString AdresSieciowySerwera; // database server, empty for a local file (embedded engine)
    QString BazaDanych;           // database path as the server sees it
    QString Uzytkownik;
    QString Haslo;
    QString HasloProgramu; // program password; kept in the database, not in the settings file
    QString ArchiwAdresSieciowySerwera;
    QString ArchiwSciezka;
    QString ArchiwUzytkownik;
    QString ArchiwHaslo;
    QString SciezkaKPR;
    int KPR_PL = kDefaultLedgerCodePage; // 0 Mazovia, 1 CP-852
    QString OLD_AdresSieciowySerwera;
    QString OLD_BazaDanych;
    QString OLD_Uzytkownik;
    QString OLD_Haslo;
    QString KatalogFirmy;
    QString NazwaFirmy;
    bool AutoChkUpdates = false;
    bool FullScreen = false;
    QString Sortowanie;
    // Seconds a save waits for a document another workstation holds before it gives up.
    int CzasOczekiwania = kDefaultLockWaitSeconds;
    bool LocalRepository = false;
    // Download server of updates and of the remote-help tool ("http://host"); never empty.
    QString SerwerAktualizacji = QString::fromLatin1(kDefaultUpdateServerAddress);

    // `status` receives "Odczyt konfiguracji" (the start-up status line).
    void LoadSettings(const std::function<void(const QString&)>& status = {});
    void ApplySettingsDefaults();
    // `storeProgramPassword` runs between the database and the archive values; its failure
    // is ignored. Returns false when the file could not be written.
    bool SaveSettings(const std::function<void()>& storeProgramPassword = {});
    void ResetArchiveSettings();
    // Factory values of the four database settings.
    void ResetDatabaseSettings();
};

// The one instance the program reads.
TGlobalKonfig& GlobalKonfig();

// The folder for the program's own files (database, backups, downloads): the user's data
// folder ("~/.local/share/Morvek/Sumaris2022/"), made when missing. Ends with "/".
QString ProgramDataFolder();
// ProgramDataFolder() + "_Sumaris2022.FB"; a "_Sumaris2022.FB" already beside the executable
// (an earlier installation's) is kept instead.
QString DefaultDatabasePath();
// The ledger's own folder on this platform, "~/KPR_2022" (the earlier platform used
// "c:\KPR_2022").
QString DefaultLedgerPath();
inline constexpr const char* kDefaultUser = "SYSDBA";
inline constexpr const char* kDefaultPassword = "plumtrees";
