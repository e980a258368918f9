#pragma once
// "Show the file in its folder": the desktop's file manager opens the folder with the file
// selected (the freedesktop FileManager1 interface on the session bus, asked through
// dbus-send); without one, the folder itself is opened.
#include <QString>
#include <QStringList>
#include <functional>

// The dbus-send arguments that ask the file manager to select the file.
QStringList ShowItemsArguments(const QString& filePath);

// How the two steps are carried out; tests replace them. `ask` returns true when the file
// manager took the request; `openFolder` opens a folder with the desktop's handler.
struct ShowInFolderRunner {
    std::function<bool(const QString& program, const QStringList& arguments)> ask;
    std::function<bool(const QString& folder)> openFolder;
};
// Replaces the runner; an empty one restores dbus-send and QDesktopServices.
void SetShowInFolderRunner(ShowInFolderRunner runner);

// Shows the file selected in its folder, or opens the folder. False when neither worked.
bool ShowFileInFolder(const QString& filePath);
