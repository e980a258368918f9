/*
 * Selects a file in the desktop's file manager by running dbus-send with a FileManager1 ShowItems
 * call, and opens the file's folder when that fails. Both steps go through a replaceable runner;
 * an empty member falls back to askWithDbusSend or openWithDesktop.
 */
#include "util/ui/ShowInFolder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool askWithDbusSend(const QString& program, const QStringList& arguments) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) return false;
    QProcess p;
    p.start(found, arguments);
    // A file manager answers at once; a bus without one answers with an error as fast.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // Only a normal exit with code 0 counts as the file manager having taken the request.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool openWithDesktop(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

ShowInFolderRunner& runner() {
    static ShowInFolderRunner r;
    return r;
}

} // namespace

QStringList ShowItemsArguments(const QString& filePath) {
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // The trailing empty string is the method's second argument, after the array of file URIs.
    return {QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--reply-timeout=3000"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("--type=method_call"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
            QStringLiteral("array:string:") + uri,
            QStringLiteral("string:")};
}

void SetShowInFolderRunner(ShowInFolderRunner r) {
    runner() = std::move(r);
}

bool ShowFileInFolder(const QString& filePath) {
    if (filePath.isEmpty()) return false;
    const auto ask = runner().ask ? runner().ask : askWithDbusSend;
    const auto open = runner().openFolder ? runner().openFolder : openWithDesktop;
    // dbus-send splits an array's items at commas: a name holding one cannot go that way.
    const QFileInfo info(filePath);
    // A missing file, a comma in the path or a refused request all end in opening the folder part
    // of the file's absolute path.
    if (info.exists() && !filePath.contains(u',') &&
        ask(QStringLiteral("dbus-send"), ShowItemsArguments(filePath)))
        return true;
    return open(info.absolutePath());
}
