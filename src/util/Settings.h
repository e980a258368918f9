#pragma once
// The program's settings: one INI file in the user's configuration folder, and here the one
// place that knows its groups and keys. The groups carry the names of the registry keys of the
// program's earlier platform ("Software/Morvek/Sumaris2022/Config"), built from the data
// folder's tax year, so that next year's program finds this year's settings to carry over.
// The file holds database passwords and is kept readable by its owner only.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The settings file; SetSettingsFile overrides it (tests, portable installs), empty restores it.
QString SettingsFile();
void SetSettingsFile(const QString& path);

// A handle on the settings file, which is made (private) when missing; changes are written when
// the handle goes. The first handle on a file in a run carries over what earlier versions kept
// elsewhere (CarryOverOldSettings).
std::unique_ptr<QSettings> OpenSettings();

// "Software/Morvek/Sumaris<year>/<name>" for the tax year less `yearsBack`.
QString SettingsGroup(const QString& name, int yearsBack = 0);
QString ConfigGroup();         // the configuration record (TGlobalKonfig)
QString LastYearConfigGroup(); // last year's program's, read to carry its settings over
QString FormPosGroup();        // window places: "<window name>/Left", "/Top", "/Width", ...

// Earlier versions kept the calibration window's place in a file of its own beside the
// settings file, "morvekdruki.ini", section "ustawxyform"; it now stands in FormPos under the
// window's name.
inline constexpr const char* kOldCalibrationIniName = "morvekdruki.ini";
inline constexpr const char* kCalibrationWindowName = "ustawxyform";

// Carries what the old places hold into the settings file. Values the settings file already
// has win, the old files stay as they are; running it again changes nothing.
void CarryOverOldSettings(QSettings& settings);

// The folders the person chose for print scripts and templates (configuration group, key
// "FolderySkryptow", a list). Scripts read files (INCLUDE, pictures) only under the data folder,
// the program's folder, their own folder and these.
QStringList ChosenScriptFolders();
// Adds a folder to them once (a script chosen from it in the script window).
void AddChosenScriptFolder(const QString& folder);

// The print dialog's options, kept between runs in FormPos under "frmPrint/".
struct PrintDialogSettings {
    bool bigLetters = false;
    bool graphics = true;
    bool attachments = false; // "Drukuj razem z załącznikami"
    QString zeroAs = QStringLiteral("-,--");
    // Indexes in the lists of the report options; an index out of its list reads as 0.
    int order = 0, pages = 0, duplex = 0, mode = 0;
    // The folder the person chose for PDF files; empty: the documents folder.
    QString pdfFolder;

    static PrintDialogSettings Read(QSettings& settings);
    void Write(QSettings& settings) const;
};
