#pragma once
// The program's one settings file (INI): configuration and window positions alike.
#include <QSettings>
#include <QString>
#include <memory>

// The settings file; SetSettingsFile overrides it (tests, portable installs), empty restores it.
QString SettingsFile();
void SetSettingsFile(const QString& path);

// A handle on the settings file; changes are written when the handle goes.
std::unique_ptr<QSettings> OpenSettings();

// The group under which windows keep their places.
extern const QString kFormPosGroup; // "Software/Morvek/Sumaris2022/FormPos"
