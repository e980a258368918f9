#include "util/Settings.h"

#include <QStandardPaths>

namespace {
QString& settingsOverride() {
    static QString path;
    return path;
}
} // namespace

const QString kFormPosGroup = QStringLiteral("Software/Morvek/Sumaris2022/FormPos");

QString SettingsFile() {
    if (!settingsOverride().isEmpty()) return settingsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Morvek/Sumaris.ini");
}

void SetSettingsFile(const QString& path) {
    settingsOverride() = path;
}

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
}
