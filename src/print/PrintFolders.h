#pragma once
// The folders the person chose for print scripts and templates, kept in the settings file
// (group of the configuration, key "FolderySkryptow", a list). Scripts read files (INCLUDE,
// pictures) only under the data folder, the program's folder, their own folder and these.
#include <QString>
#include <QStringList>

QStringList ChosenScriptFolders();
// Adds a folder to them once (a script chosen from it in the script window).
void AddChosenScriptFolder(const QString& folder);
