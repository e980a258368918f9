/*
 * A settings page for backing up the database to a file and restoring from one. Its edits hold the
 * archive server, file, user and password, and are exchanged with DataArchive when the page is
 * shown or hidden. The two actions build an ArchiveObserver whose callbacks append log lines, keep
 * the window painting and switch the busy state, then run DataArchive's backup or restore. A
 * restore that was not cancelled emits databaseRestored. The data module comes from the function
 * set with SetStore, and every action does nothing while it returns null.
 */
#include "store/ui/ArchivePage.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "store/Archive.h"
#include "store/GlobalKonfig.h"
#include "store/StoreMessages.h"
#include "util/ui/PageTitle.h"

namespace {
// The window repaints and the log moves while a service runs; clicks and keys wait, so that
// nothing else touches the database meanwhile.
void keepPainting() {
    // User input is excluded, so the buttons can't start a second run while the service is still
    // working.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

// Builds the explanation, the settings group, the two action buttons and a read-only,
// non-wrapping, fixed-font log.
TArchivePage::TArchivePage(TGlobalKonfig& konfig, QWidget* parent) : QWidget(parent), konfig_(konfig) {
    setObjectName(QStringLiteral("pg_Arch"));

    auto* explanation = new QLabel(
        QStringLiteral("Korzystając z poniższych opcji możesz utworzyć kopię danych programu, oraz "
                       "przywrócić dane z utworzonej poprzednio kopii, jeżeli aktualne dane zostały "
                       "uszkodzone. "),
        this);
    explanation->setWordWrap(true);

    auto* group = new QGroupBox(QStringLiteral(" Ustawienia dostępu do bazy ARCHIWUM "), this);
    group->setObjectName(QStringLiteral("gb_Archiwum"));
    group->setMaximumWidth(760);
    ed_ArchSerwer = new QLineEdit(group);
    ed_ArchSerwer->setObjectName(QStringLiteral("ed_ArchSerwer"));
    ed_ArchDatabaseName = new QLineEdit(group);
    ed_ArchDatabaseName->setObjectName(QStringLiteral("ed_ArchDatabaseName"));
    btn_ArchBrowse = new QToolButton(group);
    btn_ArchBrowse->setObjectName(QStringLiteral("btn_ArchBrowse"));
    btn_ArchBrowse->setText(QStringLiteral("..."));
    ed_ArchUser = new QLineEdit(group);
    ed_ArchUser->setObjectName(QStringLiteral("ed_ArchUser"));
    ed_ArchPass = new QLineEdit(group);
    ed_ArchPass->setObjectName(QStringLiteral("ed_ArchPass"));
    ed_ArchPass->setEchoMode(QLineEdit::Password);
    btn_Fabryczne = new QPushButton(QStringLiteral("Przywróć ustawienia fabryczne"), group);
    btn_Fabryczne->setObjectName(QStringLiteral("btn_Fabryczne"));

    auto* fileBox = new QHBoxLayout;
    fileBox->setSpacing(2);
    fileBox->addWidget(ed_ArchDatabaseName, 1);
    fileBox->addWidget(btn_ArchBrowse);
    auto* fabryczne = new QHBoxLayout;
    fabryczne->addWidget(btn_Fabryczne);
    fabryczne->addStretch(1);
    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(QStringLiteral("Lokalizacja sieciowa serwera: (adres IP lub nazwa w sieci)"), ed_ArchSerwer);
    form->addRow(QStringLiteral("Lokalizacja archiwum: (z punktu widzenia serwera)"), fileBox);
    form->addRow(QStringLiteral("Nazwa użytkownika:"), ed_ArchUser);
    form->addRow(QStringLiteral("Hasło dostępu do bazy:"), ed_ArchPass);
    // The empty label puts the factory-reset button in the field column under the edits.
    form->addRow(QString(), fabryczne);

    btn_Archiwizuj = new QPushButton(QStringLiteral("Archiwizuj"), this);
    btn_Archiwizuj->setObjectName(QStringLiteral("btn_Archiwizuj"));
    btn_Odtwarzaj = new QPushButton(QStringLiteral("Odtwarzaj"), this);
    btn_Odtwarzaj->setObjectName(QStringLiteral("btn_Odtwarzaj"));
    for (QPushButton* b : {btn_Archiwizuj, btn_Odtwarzaj})
        b->setMinimumWidth(110);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(btn_Archiwizuj);
    actions->addWidget(btn_Odtwarzaj);
    actions->addStretch(1);

    mmo_Log = new QPlainTextEdit(this);
    mmo_Log->setObjectName(QStringLiteral("mmo_Log"));
    mmo_Log->setReadOnly(true);
    mmo_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmo_Log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(10, 8, 10, 10);
    inner->setSpacing(8);
    inner->addWidget(explanation);
    inner->addWidget(group);
    inner->addLayout(actions);
    inner->addWidget(mmo_Log, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageTitle(QStringLiteral("Archiwizacja danych"), this));
    layout->addLayout(inner, 1);

    connect(btn_Archiwizuj, &QPushButton::clicked, this, &TArchivePage::Archiwizuj);
    connect(btn_Odtwarzaj, &QPushButton::clicked, this, &TArchivePage::Odtwarzaj);
    connect(btn_Fabryczne, &QPushButton::clicked, this, &TArchivePage::FactoryArchiveSettings);
    connect(btn_ArchBrowse, &QToolButton::clicked, this, &TArchivePage::Browse);
}

// Only program-made shows (not window-system ones such as restoring a minimized window) reload the
// edits and clear the log.
void TArchivePage::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        FillEdits();
        mmo_Log->clear();
    }
    QWidget::showEvent(event);
}

// Likewise only a program-made hide writes the edits back to the settings.
void TArchivePage::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) StoreEdits();
    QWidget::hideEvent(event);
}

ArchiveEdits TArchivePage::Edits() const {
    return ArchiveEdits{ed_ArchSerwer->text(), ed_ArchDatabaseName->text(), ed_ArchUser->text(),
                        ed_ArchPass->text()};
}

void TArchivePage::SetEdits(const ArchiveEdits& edits) {
    ed_ArchSerwer->setText(edits.server);
    ed_ArchDatabaseName->setText(edits.file);
    ed_ArchUser->setText(edits.user);
    ed_ArchPass->setText(edits.password);
}

void TArchivePage::FillEdits() {
    if (store()) SetEdits(DataArchive(*store(), konfig_).Edits());
}

void TArchivePage::StoreEdits() {
    if (store()) DataArchive(*store(), konfig_).StoreEdits(Edits());
}

void TArchivePage::FactoryArchiveSettings() {
    if (!store()) return;
    ArchiveEdits edits = Edits();
    // The edits go in as the starting point, and the page takes the result only when
    // ResetToFactory returns true.
    if (DataArchive(*store(), konfig_).ResetToFactory(edits)) SetEdits(edits);
}

void TArchivePage::Browse() {
    const QString filters = StoreMessage(StoreMsg::ArchiveFileFilter);
    // Preselects the second filter of the ";;"-separated list; with fewer than two filters this is
    // empty.
    QString selected = filters.section(QStringLiteral(";;"), 1, 1);
    // The server writes this file: it may not exist yet, and replacing it is asked before the run.
    const QString file =
        QFileDialog::getSaveFileName(this, QString(), BrowseStartFile(ed_ArchDatabaseName->text()), filters,
                                     &selected, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog returns an empty name and leaves the edit as it was.
    if (!file.isEmpty()) ed_ArchDatabaseName->setText(file);
}

void TArchivePage::AppendLine(const QString& line) {
    mmo_Log->appendPlainText(line);
    // Scrolls to the end so the newest line stays in view, then lets the window repaint.
    mmo_Log->verticalScrollBar()->setValue(mmo_Log->verticalScrollBar()->maximum());
    keepPainting();
}

void TArchivePage::SetBusy(bool busy) {
    // Repeated calls with the same state return at once, so each override cursor set is matched by
    // exactly one restore.
    if (busy == busy_) return;
    busy_ = busy;
    // Disabling the whole page blocks the edits and both buttons during a run.
    setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TArchivePage::Archiwizuj() {
    // Does nothing without a data module or while a run is busy.
    if (!store() || busy_) return;
    ArchiveObserver observer;
    observer.line = [this](const QString& line) { AppendLine(line); };
    observer.idle = keepPainting;
    observer.busy = [this](bool busy) { SetBusy(busy); };
    DataArchive(*store(), konfig_).Archiwizuj(Edits(), observer);
    // The page leaves the busy state after the run even if the observer was last told it was busy.
    SetBusy(false);
}

void TArchivePage::Odtwarzaj() {
    if (!store() || busy_) return;
    ArchiveObserver observer;
    observer.line = [this](const QString& line) { AppendLine(line); };
    observer.idle = keepPainting;
    observer.busy = [this](bool busy) { SetBusy(busy); };
    // The reconnection uses the settings as they stand: the configuration page's edits are
    // only filled while that page is shown, and would otherwise wipe the database settings.
    const ArchiveOutcome outcome = DataArchive(*store(), konfig_).Odtwarzaj(Edits(), observer);
    SetBusy(false);
    // Emitted on success and on failure alike, so listeners can check whether the program is
    // connected again.
    if (outcome != ArchiveOutcome::Cancelled) emit databaseRestored();
}
