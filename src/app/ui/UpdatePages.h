#pragma once
// The main window's pages "Aktualizacja programu" and "Pomoc zdalna autora programu": the
// update check and the remote-help tool, with one transfer panel (bar, information and status
// lines) that shows on whichever page is downloading.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/UpdateCheck.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TUpdatePages : public QObject {
    Q_OBJECT
public:
    explicit TUpdatePages(QObject* parent = nullptr);
    ~TUpdatePages() override;

    // The update check with the current settings; silent at start-up, interactive on the button.
    UpdateCheck::Outcome CheckForUpdate(bool silent);
    // The remote-help button.
    void StartRemoteHelp();

    QWidget* pg_Upgrade;
    QWidget* pg_Zdalny;
    QPushButton* btn_Upgrade;
    QPushButton* btn_Zdalny;
    QWidget* pnl_Transfer; // moved between the two pages
    QProgressBar* pb_Transfer;
    QLabel* lbl_Info;
    QLabel* lbl_Status;

    // Brings the update page forward (the main window's menu action).
    std::function<void()> showUpdatePage;
    // Ends the program once the package installer has started.
    std::function<void()> closeProgram;
    // Opens a downloaded file with the system's handler; QDesktopServices unless replaced.
    std::function<bool(const QString&)> openFile;
    // Where "Aktualizacje" and "zdalny" are made; the program's choice when empty.
    QString downloadBase;
    // The installer address; derived from the settings' download server when empty.
    QString installerUrl;

private:
    void prepare(UpdateCheck& check);
    void showTransfer(const TransferState& state);
    void moveTransferPanel(QWidget* page);

    bool checking_ = false;
};
