#pragma once
// The program's folders and case-insensitive look-ups in the data folder.
#include <QString>

// Folder of the running executable, with a trailing "/".
QString AppFolder();
// The data folder beside the executable: AppFolder() followed by "_BIN", its tax year and "/"
// (see TaxYear.h). Of several, the newest year's that holds its year file. With none, AppFolder()
// followed by "_BIN/", where nothing is found.
QString DataFolder();
// Overrides the executable's folder (tests, tools run from elsewhere). Empty restores the default.
void SetAppFolder(const QString& folder);

// Where files the person saves (XML exports, PDF printouts) are offered first: the desktop's
// documents folder ("~/Dokumenty"), the home folder when there is none. Ends with "/".
QString UserDocumentsFolder();

// The text with "/" appended unless it already ends with "/" or "\" (an empty text gives "/").
QString AddBackslash(const QString& text);

// Resolves a name relative to `base` (DataFolder() by default) without regard to letter case;
// "\" and "/" both separate components. Returns the existing path, or an empty text.
QString FindDataFile(const QString& relativeName, const QString& base = QString());
// Same as FindDataFile, but when nothing exists returns the name joined to the base as given.
QString DataFilePath(const QString& relativeName, const QString& base = QString());
