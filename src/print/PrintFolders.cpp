/*
 * Reads and extends a list of folders kept under one key in the configuration group of the
 * settings. Reading drops blank entries, and adding stores an absolute, cleaned path only once.
 */
#include "print/PrintFolders.h"

#include <QDir>

#include "util/Settings.h"

namespace {
const QString kKey = QStringLiteral("FolderySkryptow");
}

QStringList ChosenScriptFolders() {
    const auto settings = OpenSettings();
    settings->beginGroup(ConfigGroup());
    QStringList folders;
    for (const QString& f : settings->value(kKey).toStringList())
        if (!f.trimmed().isEmpty()) folders.append(f);
    return folders;
}

void AddChosenScriptFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) return;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    const auto settings = OpenSettings();
    settings->beginGroup(ConfigGroup());
    QStringList folders = settings->value(kKey).toStringList();
    // Stored entries are cleaned before the exact, case-sensitive comparison, so an entry written
    // differently but equal once cleaned blocks the add.
    for (const QString& f : folders)
        if (QDir::cleanPath(f) == clean) return;
    folders.append(clean);
    settings->setValue(kKey, folders);
}
