#pragma once
// The update check and the remote-help download: the published version is fetched from the
// download server and compared as a decimal number with the program's; a newer package is
// downloaded and handed to the system's package installer. Everything the person is asked or
// told goes through Interaction; the windows plug in through the callbacks, so the whole flow
// also runs headless.
#include <QString>
#include <QUrl>
#include <functional>

// Path of the installer on the download server; the version resource sits beside it.
inline constexpr const char* kInstallerPath = "/ftp/MorvekSumaris2022_Setup.exe";
// Path of the remote-help tool on the download server and the name it is saved under. On this
// platform the tool is a package opened with the system's package installer, as the update is.
inline constexpr const char* kRemoteHelpPath = "/serwis/pliki/pomoc_amd64.deb";
inline constexpr const char* kRemoteHelpFile = "pomoc_amd64.deb";

// What a downloaded package that no handler opened tells the person: where it was saved and the
// command that installs it ("Pakiet aktualizacji został zapisany w pliku: ...").
QString PackageNotOpenedText(const QString& what, const QString& path);

// The installer address on a download server ("http://host" or "http://host/").
QString InstallerUrl(const QString& server);
// The version address: the installer address with its first ".exe" (in any letter case)
// replaced by ".ini"; unchanged when it has none.
QString VersionUrl(const QString& installerUrl);
// The program's version text ("4.14").
QString ProgramVersionText();
// Whether the published version text names a newer version than `programVersion`. Both are
// read as decimal numbers ("," or "." as the mark), so 4.2 is newer than 4.14; a text that is
// not a number counts as 0 and is never newer.
bool IsNewerVersion(const QString& published, const QString& programVersion);
// File name of the program's package for a published version: "sumaris2022_4.15_amd64.deb".
// Anything but digits and one decimal mark is normalised, so a server's text never reaches the
// file system or the address as it came.
QString PackageFileName(const QString& publishedVersion);
// The package's address: beside the installer (same folder on the server).
QString PackageUrl(const QString& installerUrl, const QString& publishedVersion);

// The progress panel of a transfer: a bar, an information line and a status line.
struct TransferState {
    qint64 maximum = 0;
    qint64 position = 0;
    QString info;
    QString status = QStringLiteral("...");
};

// What a transfer ended with.
struct FetchResult {
    bool ok = false;
    bool unreachable = false; // no answer from the server at all (as opposed to an error answer)
    QString error;            // "address: reason" when not ok
};

class UpdateCheck {
public:
    explicit UpdateCheck(const QString& installerUrl);

    enum class Outcome {
        CheckFailed,      // version resource not fetched
        UpToDate,         // published version not newer
        DownloadDeclined, // newer version, the person said No
        DownloadFailed,   // package not fetched (reported)
        InstallDeclined,  // downloaded; the person keeps the program running
        InstallFailed,    // downloaded, but the package installer could not be started (reported)
        Installing,       // package handed over, program asked to close
    };

    // The whole check. Silent: nothing is shown unless a newer version is published.
    Outcome CheckForUpdate(bool silent);
    // Fetches the version resource into `text` (trimmed, control characters removed): at most
    // kMaxVersionBytes within versionDeadlineMs, otherwise it fails.
    FetchResult FetchVersion(QString* text);
    // Fetches `url` into the file `path` (created or replaced); a partly written file stays.
    FetchResult Download(const QUrl& url, const QString& path);
    // Fetches the remote-help tool unless it is there already and opens it. Returns whether it
    // was opened; a failure is reported.
    bool StartRemoteHelp();

    // The folder that holds "Aktualizacje" and "zdalny"; DownloadBase() when left empty.
    QString downloadBase;
    // The data folder when it is writable, otherwise the user's data folder (an installed
    // program's folders belong to the system).
    static QString DownloadBase();
    QString UpdateFolder() const;
    QString RemoteHelpFolder() const;

    QString installerUrl;
    QString programVersion = ProgramVersionText();
    // Giving up on a transfer when nothing arrives for this long.
    int idleTimeoutMs = 30000;
    // Giving up on the version resource after this long, however it trickles in.
    int versionDeadlineMs = 60000;
    // The version resource is a line of a few bytes; anything longer is not one.
    static constexpr qint64 kMaxVersionBytes = 64 * 1024;

    // Every change of the progress panel.
    std::function<void(const TransferState&)> onTransfer;
    // Silent mode, before the download: bring the update page forward.
    std::function<void()> showUpdatePage;
    // Download running: hourglass cursor and a disabled check button (true), and back (false).
    std::function<void(bool)> setBusy;
    // Opens a downloaded file with the system's handler; whether that worked.
    std::function<bool(const QString&)> openFile;
    // Ends the program (after the package installer has been started).
    std::function<void()> closeProgram;

    const TransferState& State() const { return state_; }

private:
    FetchResult fetch(const QUrl& url, QByteArray* body, class QFile* file, qint64 maxBytes = -1,
                      int deadlineMs = -1);
    void changed();

    TransferState state_;
    bool busy_ = false;
};
