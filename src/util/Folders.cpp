/*
 * Finds the program folder, the data folder for the year beside it, and files inside that folder
 * by case-insensitive name. AppFolder prefers a folder set through SetAppFolder over the
 * executable's own folder. DataFolder scans AppFolder for the best data folder and caches the
 * result for that program folder; SetAppFolder clears the cache. FindDataFile walks a relative
 * name one component at a time from the data folder or a given base, and DataFilePath falls back
 * to the plain joined path when nothing exists.
 */
#include "util/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "util/TaxYear.h"

namespace {
QString& appFolderOverride() {
    // This is empty until SetAppFolder is called, and empty again after SetAppFolder(""), which
    // brings back the executable's folder.
    static QString folder;
    return folder;
}

// The data folder found beside a program folder, kept until the program folder changes.
struct FoundDataFolder {
    QString appFolder;
    QString dataFolder;
};
FoundDataFolder& foundDataFolder() {
    static FoundDataFolder found;
    return found;
}

// The data folders beside the program ("_BIN" and a year), the newest year first; one that
// holds its year file comes before one that does not.
QString findDataFolder(const QString& appFolder) {
    QDir dir(appFolder);
    const QStringList names = dir.entryList({QString::fromLatin1(kDataFolderPrefix) + u'*'},
                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    QString best;
    int bestYear = 0;
    bool bestHasFile = false;
    for (const QString& name : names) {
        const int year = DataFolderNameYear(name);
        // Entries that match the prefix but give no year are skipped.
        if (year == 0) continue;
        const bool hasFile = !FindDataFile(QString::fromLatin1(kTaxYearFileName), appFolder + name).isEmpty();
        // Having the year file ranks before the year: "_BIN2023" with its file beats "_BIN2024"
        // without one. Among folders that are equal on that point, the later year wins.
        if (best.isEmpty() || hasFile > bestHasFile || (hasFile == bestHasFile && year > bestYear)) {
            best = name;
            bestYear = year;
            bestHasFile = hasFile;
        }
    }
    return best.isEmpty() ? QString() : appFolder + best + u'/';
}
} // namespace

QString AppFolder() {
    const QString& over = appFolderOverride();
    if (!over.isEmpty()) return AddBackslash(over);
    // Without an application object, the current working directory stands in for the executable's
    // folder.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return AddBackslash(dir);
}

QString DataFolder() {
    const QString app = AppFolder();
    FoundDataFolder& found = foundDataFolder();
    // The cache is used only when it holds a folder found for this same program folder.
    if (found.appFolder == app && !found.dataFolder.isEmpty()) return found.dataFolder;
    const QString folder = findDataFolder(app);
    // Nothing found yet is looked for again next time (a test may make the folder later).
    found = {app, folder};
    return folder.isEmpty() ? app + QString::fromLatin1(kDataFolderPrefix) + u'/' : folder;
}

void SetAppFolder(const QString& folder) {
    appFolderOverride() = folder;
    foundDataFolder() = {};
}

QString UserDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents path that is empty or is not an existing folder falls back to the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return AddBackslash(folder);
}

QString AddBackslash(const QString& text) {
    if (text.endsWith(u'/') || text.endsWith(u'\\')) return text;
    return text + u'/';
}

QString FindDataFile(const QString& relativeName, const QString& base) {
    QString current = base.isEmpty() ? DataFolder() : AddBackslash(base);
    QString name = relativeName;
    name.replace(u'\\', u'/');
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    // A name with no components, such as "" or "/", resolves to the base itself when the base
    // exists.
    if (parts.isEmpty()) return QFileInfo::exists(current) ? current : QString();
    QString path = current;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString candidate = path + part;
        // The exact name is tried first, and the folder is listed only when it is missing. The
        // first entry that differs only in letter case is taken, in the order the listing returns.
        if (!QFileInfo::exists(candidate)) {
            QDir dir(path);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            candidate.clear();
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    candidate = path + e;
                    break;
                }
            }
            if (candidate.isEmpty()) return QString();
        }
        // A "/" is added between components but not after the last, so a resolved file keeps its
        // own name as the end of the path.
        path = (i + 1 < parts.size()) ? AddBackslash(candidate) : candidate;
    }
    return path;
}

QString DataFilePath(const QString& relativeName, const QString& base) {
    QString found = FindDataFile(relativeName, base);
    if (!found.isEmpty()) return found;
    QString name = relativeName;
    name.replace(u'\\', u'/');
    // The fallback keeps the name's letter case as given, with "\" turned into "/".
    return (base.isEmpty() ? DataFolder() : AddBackslash(base)) + name;
}
