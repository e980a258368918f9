/*
 * Builds the "program update" and "remote help" pages and one transfer panel (progress bar, info
 * and status) that moves to whichever page is downloading. Both actions run through an UpdateCheck
 * that prepare fills with the installer URL, the download base, the progress callback and the file
 * opener. CheckForUpdate refuses to start again while one is running and manages the wait cursor
 * and its button. StartRemoteHelp moves the panel to its page and returns it to the update page
 * only when starting succeeds.
 */
#include "app/ui/UpdatePages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>

#include "store/GlobalKonfig.h"
#include "util/ui/PageTitle.h"

namespace {
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Each page is laid out as title, inner widget, stretch. The inner widget's layout is returned
// through body, and moveTransferPanel relies on that widget being item 1.
QWidget* page(const QString& name, const QString& title, QVBoxLayout** body) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageTitle(title, w));
    auto* inner = new QWidget(w);
    *body = new QVBoxLayout(inner);
    (*body)->setContentsMargins(16, 12, 16, 12);
    (*body)->setSpacing(10);
    layout->addWidget(inner);
    layout->addStretch(1);
    return w;
}
} // namespace

TUpdatePages::TUpdatePages(QObject* parent) : QObject(parent) {
    QVBoxLayout* body = nullptr;
    pg_Upgrade = page(QStringLiteral("pg_Upgrade"), QStringLiteral("Aktualizacja programu"), &body);
    body->addWidget(wrapped(
        QStringLiteral(
            "W tym miejscu można sprawdzić, czy pojawiły się nowe wersje programu do pobrania. Program "
            "aktualizacyjny można pobrać w dwojaki sposób: programu Sumaris w tym oto miejscu lub we "
            "własnym zakresie pobierając z naszej strony internetowej."),
        pg_Upgrade));
    btn_Upgrade = new QPushButton(QStringLiteral("Sprawdź dostępność aktualizacji"), pg_Upgrade);
    btn_Upgrade->setObjectName(QStringLiteral("btn_Upgrade"));
    body->addWidget(btn_Upgrade, 0, Qt::AlignLeft);
    body->addWidget(
        wrapped(QStringLiteral("Istnieje możliwość ustawienia automatycznego sprawdzania dostępności "
                               "nowszych wersji.\nOpcja dostępna w menu system - konfiguracja "
                               "programu - ustawienia ogólne."),
                pg_Upgrade));

    pnl_Transfer = new QWidget(pg_Upgrade);
    pnl_Transfer->setObjectName(QStringLiteral("pnl_Transfer"));
    auto* transfer = new QVBoxLayout(pnl_Transfer);
    transfer->setContentsMargins(0, 6, 0, 0);
    pb_Transfer = new QProgressBar(pnl_Transfer);
    pb_Transfer->setObjectName(QStringLiteral("pb_Transfer"));
    pb_Transfer->setRange(0, 1); // an empty bar at rest (a range of 0 would animate as busy)
    pb_Transfer->setValue(0);
    pb_Transfer->setTextVisible(false);
    lbl_Info = new QLabel(pnl_Transfer);
    lbl_Info->setObjectName(QStringLiteral("lbl_Info"));
    lbl_Status = new QLabel(QStringLiteral("..."), pnl_Transfer);
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    transfer->addWidget(pb_Transfer);
    transfer->addWidget(lbl_Info);
    transfer->addWidget(lbl_Status);
    body->addWidget(pnl_Transfer);

    pg_Zdalny = page(QStringLiteral("pg_Zdalny"), QStringLiteral("Pomoc zdalna autora programu"), &body);
    body->addWidget(
        wrapped(QStringLiteral("Istnieje możliwość udostępnienia autorowi widoku pulpitu bieżącego "
                               "komputera (tzw. PULPITU ZDALNEGO) po uprzednim umówieniu się na taką "
                               "usługę."),
                pg_Zdalny));
    btn_Zdalny = new QPushButton(QStringLiteral("Uruchom program do pulpitu zdalnego "), pg_Zdalny);
    btn_Zdalny->setObjectName(QStringLiteral("btn_Zdalny"));
    body->addWidget(btn_Zdalny, 0, Qt::AlignLeft);
    body->addWidget(
        wrapped(QStringLiteral("Uruchomienie programu wymaga zgody administratora komputera (instalator "
                               "pakietów zapyta o hasło), a przy pierwszym użyciu także akceptacji "
                               "warunków licencji programu do pulpitu zdalnego."),
                pg_Zdalny));

    // The default way to open a fetched file. Because prepare hands it to each check, replacing it
    // before a check changes what is run.
    openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // A press on the button runs a non-silent check.
    connect(btn_Upgrade, &QPushButton::clicked, this, [this] { CheckForUpdate(false); });
    connect(btn_Zdalny, &QPushButton::clicked, this, &TUpdatePages::StartRemoteHelp);
}

// The pages belong to the main window's page stack, which deletes them.
TUpdatePages::~TUpdatePages() = default;

void TUpdatePages::prepare(UpdateCheck& check) {
    // A set installerUrl overrides the address built from the configured update server.
    check.installerUrl =
        installerUrl.isEmpty() ? InstallerUrl(GlobalKonfig().SerwerAktualizacji) : installerUrl;
    check.downloadBase = downloadBase;
    check.onTransfer = [this](const TransferState& s) { showTransfer(s); };
    check.openFile = openFile;
}

void TUpdatePages::showTransfer(const TransferState& s) {
    // The bar counts in kilobytes when a package is larger than its int range allows.
    const int scale = s.maximum > INT_MAX ? 1024 : 1;
    // A transfer of unknown size leaves the bar empty; the status line counts the bytes.
    pb_Transfer->setRange(0, s.maximum > 0 ? int(s.maximum / scale) : 1);
    pb_Transfer->setValue(s.maximum > 0 ? int(s.position / scale) : 0);
    lbl_Info->setText(s.info);
    lbl_Status->setText(s.status);
}

void TUpdatePages::moveTransferPanel(QWidget* target) {
    // The panel goes below the page's own content (the page: title, content, stretch).
    QWidget* inner = target->layout()->itemAt(1)->widget();
    // If the panel is already on that page, nothing is done, so it is never added to the layout
    // twice.
    if (pnl_Transfer->parentWidget() == inner) return;
    pnl_Transfer->setParent(inner);
    inner->layout()->addWidget(pnl_Transfer);
    // Reparenting hides a widget, so the panel must be shown again.
    pnl_Transfer->show();
}

UpdateCheck::Outcome TUpdatePages::CheckForUpdate(bool silent) {
    // A press that arrives while a check is still running gets CheckFailed, and no second check
    // starts.
    if (checking_) return UpdateCheck::Outcome::CheckFailed; // the window stays live while it runs
    checking_ = true;
    UpdateCheck check(QString{});
    prepare(check);
    // Only the update check may switch to the update page or close the program. Remote help gets
    // neither.
    check.showUpdatePage = showUpdatePage;
    check.closeProgram = closeProgram;
    bool cursor = false;
    // The cursor flag makes the wait cursor be pushed once when busy begins and restored once when
    // it ends, and the button is disabled for that time.
    check.setBusy = [this, &cursor](bool busy) {
        if (busy && !cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!busy && cursor) QApplication::restoreOverrideCursor();
        cursor = busy;
        btn_Upgrade->setEnabled(!busy);
    };
    const UpdateCheck::Outcome outcome = check.CheckForUpdate(silent);
    checking_ = false;
    return outcome;
}

void TUpdatePages::StartRemoteHelp() {
    // Ignores a call while a start is under way or after one has succeeded.
    if (!btn_Zdalny->isEnabled()) return;
    moveTransferPanel(pg_Zdalny);
    UpdateCheck check(QString{});
    prepare(check);
    btn_Zdalny->setEnabled(false); // no second press while the tool is fetched
    if (!check.StartRemoteHelp()) {
        btn_Zdalny->setEnabled(true); // the panel stays here until the next attempt
        return;
    }
    // After a successful start the button stays disabled with the waiting text, and the panel goes
    // back under the update page.
    btn_Zdalny->setText(QStringLiteral("URUCHAMIANIE PROGRAMU... czekaj cierpliwie"));
    moveTransferPanel(pg_Upgrade);
}
