/*
 * Opens the program's INI settings and names the groups inside it. OpenSettings takes the override
 * path from SetSettingsFile, or else the user's configuration folder, and makes a missing file
 * with owner-only permissions. On the first open of each path in a run, it calls
 * CarryOverOldSettings. Group names come from the tax year through SettingsGroup, so the same key
 * lands in another group each year. PrintDialogSettings and the script-folder functions read and
 * write their keys under these groups.
 */
#include "util/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "util/TaxYear.h"

namespace {
QString& settingsOverride() {
    // Empty means no override.
    static QString path;
    return path;
}

// Settings files already carried over in this run.
QSet<QString>& carriedOver() {
    // Keyed by the resolved path, so a file set later by SetSettingsFile is also carried over
    // once.
    static QSet<QString> files;
    return files;
}

const QString kPrintPrefix = QStringLiteral("frmPrint/");
const QString kScriptFoldersKey = QStringLiteral("FolderySkryptow"); // in the configuration group

// The file made private before anything is written into it: the writer keeps the permissions
// of an existing file.
void makePrivateFile(const QString& path) {
    // An existing file keeps whatever permissions it has.
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Opening for writing with owner-only read and write creates an empty file with those
    // permissions before QSettings first writes it.
    if (f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) f.close();
}
} // namespace

QString SettingsFile() {
    if (!settingsOverride().isEmpty()) return settingsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Morvek/Sumaris.ini");
}

void SetSettingsFile(const QString& path) {
    settingsOverride() = path;
}

std::unique_ptr<QSettings> OpenSettings() {
    const QString path = SettingsFile();
    makePrivateFile(path);
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Inserted before the carry-over, so the carry-over runs once per path per run.
    if (!carriedOver().contains(path)) {
        carriedOver().insert(path);
        CarryOverOldSettings(*settings);
    }
    return settings;
}

QString SettingsGroup(const QString& name, int yearsBack) {
    // With no tax year known, TaxYearText is empty and the year part of the group name is left
    // out.
    return QStringLiteral("Software/Morvek/Sumaris%1/%2").arg(TaxYearText(yearsBack), name);
}

QString ConfigGroup() {
    return SettingsGroup(QStringLiteral("Config"));
}

QString LastYearConfigGroup() {
    return SettingsGroup(QStringLiteral("Config"), 1);
}

QString FormPosGroup() {
    return SettingsGroup(QStringLiteral("FormPos"));
}

void CarryOverOldSettings(QSettings& settings) {
    // The calibration window's place.
    const QString oldFile =
        QFileInfo(settings.fileName()).absolutePath() + u'/' + QString::fromLatin1(kOldCalibrationIniName);
    if (QFileInfo(oldFile).isFile()) {
        QSettings old(oldFile, QSettings::IniFormat);
        old.beginGroup(QString::fromLatin1(kCalibrationWindowName));
        const QStringList keys = old.childKeys();
        settings.beginGroup(FormPosGroup());
        settings.beginGroup(QString::fromLatin1(kCalibrationWindowName));
        // Only keys missing from the new group are copied, so values already set win and a second
        // run copies nothing.
        for (const QString& key : keys)
            if (!settings.contains(key)) settings.setValue(key, old.value(key));
        settings.endGroup();
        settings.endGroup();
        old.endGroup();
    }
}

PrintDialogSettings PrintDialogSettings::Read(QSettings& settings) {
    PrintDialogSettings s;
    settings.beginGroup(FormPosGroup());
    // Every key sits under FormPos with the frmPrint/ prefix; a missing key gives the field's
    // default.
    const auto value = [&](const char* key, const QVariant& fallback) {
        return settings.value(kPrintPrefix + QLatin1String(key), fallback);
    };
    s.bigLetters = value("PrintBigLetters", s.bigLetters).toBool();
    s.graphics = value("PrintGraphics", s.graphics).toBool();
    s.attachments = value("Zalaczniki", s.attachments).toBool();
    s.zeroAs = value("Zero", s.zeroAs).toString();
    s.order = value("Kolejnosc", 0).toInt();
    s.pages = value("Parzyste", 0).toInt();
    s.duplex = value("Duplex", 0).toInt();
    s.mode = value("Tryb", 0).toInt();
    s.pdfFolder = value("FolderPdf", QString()).toString();
    settings.endGroup();
    return s;
}

void PrintDialogSettings::Write(QSettings& settings) const {
    settings.beginGroup(FormPosGroup());
    const auto set = [&](const char* key, const QVariant& v) {
        settings.setValue(kPrintPrefix + QLatin1String(key), v);
    };
    set("PrintBigLetters", bigLetters);
    set("PrintGraphics", graphics);
    set("Zalaczniki", attachments);
    set("Zero", zeroAs);
    set("Kolejnosc", order);
    set("Parzyste", pages);
    set("Duplex", duplex);
    set("Tryb", mode);
    // An empty folder removes the key rather than storing an empty string, so Read gets its empty
    // default back.
    if (pdfFolder.isEmpty())
        settings.remove(kPrintPrefix + QStringLiteral("FolderPdf"));
    else
        set("FolderPdf", pdfFolder);
    settings.endGroup();
}

QStringList ChosenScriptFolders() {
    const auto settings = OpenSettings();
    settings->beginGroup(ConfigGroup());
    QStringList folders;
    // Blank entries are left out; the others come back as stored, untrimmed.
    for (const QString& f : settings->value(kScriptFoldersKey).toStringList())
        if (!f.trimmed().isEmpty()) folders.append(f);
    return folders;
}

void AddChosenScriptFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) return;
    // Stored absolute and cleaned; stored entries are compared as text after cleanPath, so a
    // difference in letter case counts as another folder.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    const auto settings = OpenSettings();
    settings->beginGroup(ConfigGroup());
    QStringList folders = settings->value(kScriptFoldersKey).toStringList();
    for (const QString& f : folders)
        if (QDir::cleanPath(f) == clean) return;
    folders.append(clean);
    // The handle is destroyed at return, which writes the new list.
    settings->setValue(kScriptFoldersKey, folders);
}
