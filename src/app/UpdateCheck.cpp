/*
 * Fetches the published version text and, when it is newer, the package, using Qt's network
 * client, with each transfer run to its end in a local event loop inside fetch. FetchVersion and
 * Download are the two ways into fetch: one collects a capped body within a deadline, the other
 * writes into a file and stops only when no data arrives for the idle timeout. CheckForUpdate
 * chains them with questions shown through ShowBox, and StartRemoteHelp uses Download to fetch the
 * help tool; both pass the saved file to the openFile callback. Progress is written into state_
 * and sent out through onTransfer on each change, and busy_ stops a second check from starting
 * while one runs.
 */
#include "app/UpdateCheck.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include "app/AppMessages.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Numbers.h"
#include "util/TaxYear.h"

// The traffic of the download client, for the system's debug output (off unless enabled with
// QT_LOGGING_RULES="sumaris.update.debug=true").
Q_LOGGING_CATEGORY(lcUpdate, "sumaris.update", QtWarningMsg)

namespace {
// Subfolder names under the download base: one holds update packages, the other the remote-help
// tool.
const QString kUpdateFolder = QStringLiteral("Aktualizacje");
const QString kRemoteHelpFolder = QStringLiteral("zdalny");
// Sent as the User-Agent of every request, with the program title inside the parentheses.
QByteArray userAgent() {
    return "Mozilla/3.0 (compatible; " + ProgramTitle().toLatin1() + ')';
}
} // namespace

QString InstallerUrl(const QString& server) {
    QString base = server.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (!base.contains(QStringLiteral("://"))) base.prepend(QStringLiteral("http://"));
    return base + QString::fromLatin1(kInstallerPath);
}

QString VersionUrl(const QString& installerUrl) {
    QString url = installerUrl;
    // Only the first ".exe" is found and replaced, in any letter case; 4 is its length, so ".EXE"
    // also becomes ".ini".
    const qsizetype at = url.indexOf(QStringLiteral(".exe"), 0, Qt::CaseInsensitive);
    if (at >= 0) url.replace(at, 4, QStringLiteral(".ini"));
    return url;
}

QString ProgramVersionText() {
    // The major part is a number and the minor part is a string literal, so a minor part such as
    // "14" keeps its digits as they are written.
    return QString::number(SUMARIS_VERSION_MAJOR) + u'.' + QStringLiteral(SUMARIS_VERSION_MINOR);
}

bool IsNewerVersion(const QString& published, const QString& programVersion) {
    // The comparison is made on the numbers ParseNumber returns, not on the texts; only the
    // published text is trimmed.
    return ParseNumber(published.trimmed()) > ParseNumber(programVersion);
}

QString PackageFileName(const QString& publishedVersion) {
    QString version = publishedVersion.trimmed();
    // A comma is turned into a dot first, so "4,15" becomes "4.15". That matches the pattern and
    // goes into the file name as it is, while something like "v4.15" fails the pattern and is
    // replaced by GeneralNumberText of its parsed value.
    version.replace(u',', u'.');
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!plain.match(version).hasMatch()) version = GeneralNumberText(ParseNumber(version));
    return QStringLiteral("sumaris2022_%1_amd64.deb").arg(version);
}

QString PackageUrl(const QString& installerUrl, const QString& publishedVersion) {
    // Standard relative resolution replaces the last path segment, so the package name takes the
    // place of the installer's file name in the same server folder.
    return QUrl(installerUrl).resolved(QUrl(PackageFileName(publishedVersion))).toString();
}

QString PackageNotOpenedText(const QString& what, const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    return AppMessage(AppMsg::PackageNotOpened).arg(what, native);
}

UpdateCheck::UpdateCheck(const QString& installer) : installerUrl(installer) {}

QString UpdateCheck::DownloadBase() {
    // Never into the data folder: it stays as the package installed it.
    return ProgramDataFolder();
}

QString UpdateCheck::UpdateFolder() const {
    // The base folder set in downloadBase wins; DownloadBase() is used only while it is empty.
    return AddBackslash(downloadBase.isEmpty() ? DownloadBase() : downloadBase) + kUpdateFolder;
}

QString UpdateCheck::RemoteHelpFolder() const {
    return AddBackslash(downloadBase.isEmpty() ? DownloadBase() : downloadBase) + kRemoteHelpFolder;
}

void UpdateCheck::changed() {
    // Called after every change to state_; without a callback the state is only kept for State().
    if (onTransfer) onTransfer(state_);
}

FetchResult UpdateCheck::fetch(const QUrl& url, QByteArray* body, QFile* file, qint64 maxBytes,
                               int deadlineMs) {
    FetchResult result;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are followed unless they lead to a less secure scheme, and HTTP/2 is switched off
    // for these requests.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    qCDebug(lcUpdate) << "GET" << url.toString();

    state_.status = AppMessage(AppMsg::Connecting) + url.host();
    changed();

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    // The idle timer is restarted on each redirect, header change and chunk, so it fires only
    // after idleTimeoutMs of silence, while the deadline counts from the start.
    idle.setInterval(idleTimeoutMs);
    bool timedOut = false;
    bool started = false;
    bool tooLong = false;
    QString writeError;

    QObject::connect(&idle, &QTimer::timeout, reply, [&] {
        timedOut = true;
        // Aborting makes the reply finish, which ends the loop below; timedOut lets the result
        // tell a timeout apart from the cancellation error that abort leaves behind.
        reply->abort();
    });
    // The idle timer restarts with every chunk; the deadline does not.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    // A deadline of zero or below means none, as with Download's default of -1.
    if (deadlineMs > 0) deadline.start(deadlineMs);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
        qCDebug(lcUpdate) << "redirected to" << to.toString();
        state_.status = AppMessage(AppMsg::Redirected) + to.toString();
        changed();
        idle.start();
    });
    auto startTransfer = [&] {
        if (started) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) return; // a redirect or an error answer is not the transfer
        started = true;
        const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        qCDebug(lcUpdate) << "HTTP" << status << "size" << size;
        // An absent or zero Content-Length leaves maximum at 0, which makes the progress lines
        // below report only the received count.
        state_.maximum = size > 0 ? size : 0;
        state_.position = 0;
        if (size > 0) state_.status = AppMessage(AppMsg::Transferring) + QString::number(size);
        state_.info = AppMessage(AppMsg::Downloading);
        changed();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        idle.start();
        startTransfer();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        idle.start();
        startTransfer();
        // The data is read even before the transfer has started, so a redirect's or an error's
        // body is drained and thrown away instead of building up.
        const QByteArray chunk = reply->readAll();
        if (!started) return; // body of an error answer or of a redirect
        if (file) {
            if (file->write(chunk) != chunk.size()) {
                writeError = file->fileName() + QStringLiteral(": ") + file->errorString();
                reply->abort();
            }
        } else if (body) {
            // maxBytes of -1 means no limit. With kMaxVersionBytes (65536), a body of 65000 bytes
            // and a chunk of 1000 give 66000, which is over the limit, so the reply is aborted and
            // the chunk is dropped.
            if (maxBytes >= 0 && body->size() + chunk.size() > maxBytes) {
                tooLong = true;
                reply->abort();
                return;
            }
            body->append(chunk);
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (!started) return;
        if (state_.maximum <= 0) {
            state_.status = QString::number(received) + AppMessage(AppMsg::BytesReceived);
        } else {
            state_.status = QString::number(received) + AppMessage(AppMsg::BytesOf) +
                            QString::number(state_.maximum) + AppMessage(AppMsg::Bytes);
            state_.position = received;
        }
        changed();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    // The loop is skipped when the reply has already finished, because its finished signal would
    // not come again to quit the loop.
    if (!reply->isFinished()) loop.exec();
    idle.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // Bytes still buffered when the reply finished are written or appended with the same checks as
    // in readyRead.
    if (started && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (file && file->write(rest) != rest.size())
            writeError = file->fileName() + QStringLiteral(": ") + file->errorString();
        else if (!file && body && !tooLong) {
            if (maxBytes >= 0 && body->size() + rest.size() > maxBytes)
                tooLong = true;
            else
                body->append(rest);
        }
    }
    qCDebug(lcUpdate) << "finished" << code << reply->errorString();
    // A write error and an oversized body are checked before the timeout and the network error,
    // because each of them aborts the reply and so also leaves a cancellation error on it.
    if (!writeError.isEmpty()) {
        result.error = writeError;
    } else if (tooLong) {
        result.error = url.toString() + AppMessage(AppMsg::ReplyTooLong).arg(maxBytes);
    } else if (timedOut) {
        // unreachable is set only when no HTTP status arrived at all, that is, when no answer came
        // from the server.
        result.unreachable = !status.isValid();
        result.error = url.toString() + AppMessage(AppMsg::NoReply);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.unreachable = !status.isValid();
        result.error = url.toString() + QStringLiteral(": ") + reply->errorString();
    } else if (code < 200 || code > 299) {
        result.error = url.toString() + AppMessage(AppMsg::HttpStatus) + QString::number(code);
    } else {
        result.ok = true;
    }
    delete reply;

    // The panel is reset after every transfer, whatever its result, and the callback sees the
    // reset.
    state_.status = QStringLiteral("gotowe");
    state_.position = 0;
    state_.info.clear();
    changed();
    return result;
}

FetchResult UpdateCheck::FetchVersion(QString* text) {
    QByteArray body;
    FetchResult r =
        fetch(QUrl(VersionUrl(installerUrl)), &body, nullptr, kMaxVersionBytes, versionDeadlineMs);
    if (text) {
        // The text comes from outside and is shown: no control characters reach a window or a
        // terminal.
        QString t;
        // On failure the text stays empty. Latin-1 decoding maps each byte to one character, and
        // line breaks and tabs become spaces, so "4.15\r\n" becomes "4.15", followed by spaces
        // that are then trimmed.
        if (r.ok)
            for (const QChar c : QString::fromLatin1(body)) {
                if (c.category() != QChar::Other_Control)
                    t += c;
                else if (c.isSpace())
                    t += u' '; // line breaks and tabs still part the words
            }
        *text = t.trimmed();
    }
    return r;
}

FetchResult UpdateCheck::Download(const QUrl& url, const QString& path) {
    QFile file(path);
    // Truncate empties a file that already exists; when the file cannot be opened, nothing is
    // requested from the network.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        FetchResult r;
        r.error = path + QStringLiteral(": ") + file.errorString();
        return r;
    }
    // No size limit and no deadline are given, so a download stops only on the idle timeout, an
    // error or a write failure.
    FetchResult r = fetch(url, nullptr, &file);
    file.close();
    return r;
}

UpdateCheck::Outcome UpdateCheck::CheckForUpdate(bool silent) {
    // The Release guard clears busy_ on every return below, so the flag cannot stay set after any
    // outcome.
    if (busy_) return Outcome::CheckFailed; // a check is already running (the window stays live)
    busy_ = true;
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{busy_};

    // The update folder is created before anything is fetched.
    QDir().mkpath(UpdateFolder());
    QString published;
    if (!FetchVersion(&published).ok) {
        if (!silent) ShowBox(BoxWarning, AppMessage(AppMsg::CheckFailed));
        return Outcome::CheckFailed;
    }
    if (!IsNewerVersion(published, programVersion)) {
        if (!silent) ShowBox(BoxInfo, AppMessage(AppMsg::UpToDate));
        return Outcome::UpToDate;
    }
    // The published text is cut to 40 characters for the question, and the installed version is
    // shown through FormatAmount of its parsed value.
    const QString question =
        AppMessage(AppMsg::NewerVersion).arg(FormatAmount(ParseNumber(programVersion)), published.left(40));
    // This question is shown in silent mode too, because silence hides only the failure and
    // up-to-date messages.
    if (ShowBox(BoxYesNo, question) == BoxResult::No) return Outcome::DownloadDeclined;

    // setBusy brackets only the download and is cleared before any result is shown.
    if (silent && showUpdatePage) showUpdatePage();
    if (setBusy) setBusy(true);
    const QString path = UpdateFolder() + u'/' + PackageFileName(published);
    const FetchResult download = Download(QUrl(PackageUrl(installerUrl, published)), path);
    if (setBusy) setBusy(false);
    if (!download.ok) {
        ShowBox(BoxError, download.error);
        return Outcome::DownloadFailed;
    }

    if (ShowBox(BoxYesNo, AppMessage(AppMsg::InstallQuestion)) == BoxResult::No)
        return Outcome::InstallDeclined;
    // The program ends only once the package installer is on its way: ending it without one
    // would leave the person with neither.
    if (!openFile || !openFile(path)) {
        ShowBox(BoxWarning, PackageNotOpenedText(AppMessage(AppMsg::UpdatePackage), path) +
                                AppMessage(AppMsg::ThenRestart));
        return Outcome::InstallFailed;
    }
    // closeProgram runs only after openFile has reported success.
    if (closeProgram) closeProgram();
    return Outcome::Installing;
}

bool UpdateCheck::StartRemoteHelp() {
    const QString path = RemoteHelpFolder() + u'/' + QString::fromLatin1(kRemoteHelpFile);
    // An existing file is taken as the tool and opened without downloading it again.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(RemoteHelpFolder());
        // Fetched under a temporary name: a broken transfer must not leave a file that the next
        // press would take for the tool.
        const QString part = path + QStringLiteral(".part");
        const QUrl url = QUrl(installerUrl).resolved(QUrl(QString::fromLatin1(kRemoteHelpPath)));
        const FetchResult r = Download(url, part);
        // The rename runs only after a successful transfer. When it fails, the message names the
        // target path rather than the network result.
        if (!r.ok || !QFile::rename(part, path)) {
            QFile::remove(part);
            ShowBox(BoxError, r.ok ? AppMessage(AppMsg::FileNotWritten) + path : r.error);
            return false;
        }
    }
    if (!openFile || !openFile(path)) {
        ShowBox(BoxWarning, PackageNotOpenedText(AppMessage(AppMsg::RemoteHelpProgram), path) +
                                AppMessage(AppMsg::ThenStartFromMenu));
        return false;
    }
    return true;
}
