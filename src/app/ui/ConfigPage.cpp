/*
 * Settings page: three collapsible panels of controls over TGlobalKonfig, plus a status line that
 * reports the last action. FillControls copies konfig_ into the widgets each time the page is
 * switched to, and TakeControls copies them back. Zapisz, the connection test and the page itself
 * all work through that pair. The production-gateway checkbox is kept in EfileSettings rather than
 * in konfig_. The page also tests the database connection, restores factory database settings, and
 * replaces the public-benefit organisation list in the database from a CSV file.
 */
#include "app/ui/ConfigPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppMessages.h"
#include "app/ui/AppWindows.h"
#include "app/ui/CollapsiblePanel.h"
#include "app/ui/MainWindow.h"
#include "efile/EfileSettings.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "store/ReferenceLists.h"
#include "util/Interaction.h"

namespace {
const QColor kGreen(0, 128, 0);
const QColor kDarkRed(139, 0, 0);
const QString kDatabaseFilter =
    QStringLiteral("Bazy danych Firebird (*.fb *.FB);;Pliki archiwum GBK (*.gbk *.GBK);;Wszystkie Pliki (*)");

// A masked edit shows its text as password bullets.
QLineEdit* lineEdit(const char* name, QWidget* parent, bool masked = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (masked) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QToolButton* browseButton(const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

// Puts an edit and its browse button in one row, so the form takes them as a single field.
QWidget* withButton(QLineEdit* edit, QToolButton* button, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return box;
}

// Labels are aligned right and fields grow to the available width.
QFormLayout* formIn(QWidget* body) {
    auto* form = new QFormLayout(body);
    form->setContentsMargins(12, 8, 8, 10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QString ledgerFolderDefault() {
    return DefaultLedgerPath();
}
} // namespace

TKonfigPage::TKonfigPage(TGlobalKonfig& konfig, QWidget* parent) : QWidget(parent), konfig_(konfig) {
    setObjectName(QStringLiteral("pg_Konfig"));

    // Buttons and the status line.
    btn_Zapisz = new QPushButton(QStringLiteral("Zapisz"), this);
    btn_Zapisz->setObjectName(QStringLiteral("btn_Zapisz"));
    btn_Poniechaj = new QPushButton(QStringLiteral("Poniechaj"), this);
    btn_Poniechaj->setObjectName(QStringLiteral("btn_Poniechaj"));
    for (QPushButton* b : {btn_Zapisz, btn_Poniechaj})
        b->setMinimumWidth(100);
    lbl_Status = boldLabel(QString(), this);
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 8, 10, 8);
    bar->setSpacing(8);
    bar->addWidget(btn_Zapisz);
    bar->addWidget(btn_Poniechaj);
    bar->addSpacing(16);
    bar->addWidget(lbl_Status, 1);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pnl_Content"));
    // The width cap keeps the form from stretching across wide windows. The scroll area aligns the
    // content left and top.
    content->setMaximumWidth(760);

    // General settings.
    pnl_Ogolne = new TCollapsiblePanel(QStringLiteral("Ustawienia ogólne"), content);
    pnl_Ogolne->setObjectName(QStringLiteral("pnl_Ogolne"));
    QWidget* body = pnl_Ogolne->Body();
    chk_KprSpisNag =
        new QCheckBox(QStringLiteral("Przypominaj o wyborze firmy podczas pracy w trybie KPR"), body);
    chk_AutoChkUpdates =
        new QCheckBox(QStringLiteral("Automatycznie sprawdzaj dostępność aktualizacji"), body);
    chk_LocalRepository =
        new QCheckBox(QStringLiteral("Używaj lokalnego repozytorium dla weryfikacji XSD"), body);
    chk_BramkaProdukcyjna = new QCheckBox(
        QStringLiteral("Wysyłaj e-deklaracje do bramki produkcyjnej (bez zaznaczenia: do bramki testowej)"),
        body);
    chk_BramkaProdukcyjna->setObjectName(QStringLiteral("chk_BramkaProdukcyjna"));
    ed_HasloProgramu = lineEdit("ed_HasloProgramu", body, true);
    ed_HasloProgramu->setMaxLength(20);
    ed_HasloProgramu->setMaximumWidth(220);
    QFormLayout* form = formIn(body);
    form->addRow(chk_KprSpisNag);
    form->addRow(chk_AutoChkUpdates);
    form->addRow(chk_LocalRepository);
    form->addRow(chk_BramkaProdukcyjna);
    form->addRow(QStringLiteral("Hasło dostępu do programu: "), ed_HasloProgramu);

    // Import.
    pnl_Import = new TCollapsiblePanel(QStringLiteral("Import danych "), content);
    pnl_Import->setObjectName(QStringLiteral("pnl_Import"));
    body = pnl_Import->Body();
    ed_SciezkaKPR = lineEdit("ed_SciezkaKPR", body);
    btn_SciezkaKPR = browseButton("btn_SciezkaKPR", body);
    rb_Mazovia = new QRadioButton(QStringLiteral("Mazovia"), body);
    rb_CP852 = new QRadioButton(QStringLiteral("CP-852"), body);
    auto* codePages = new QButtonGroup(body);
    codePages->addButton(rb_Mazovia);
    codePages->addButton(rb_CP852);
    auto* codePageBox = new QWidget(body);
    auto* codePageLayout = new QHBoxLayout(codePageBox);
    codePageLayout->setContentsMargins(0, 0, 0, 0);
    codePageLayout->addWidget(rb_Mazovia);
    codePageLayout->addWidget(rb_CP852);
    codePageLayout->addStretch(1);
    ed_OLD_Serwer = lineEdit("ed_OLD_Serwer", body);
    ed_OLD_Uzytkownik = lineEdit("ed_OLD_Uzytkownik", body);
    ed_OLD_Baza = lineEdit("ed_OLD_Baza", body);
    btn_OLD_Baza = browseButton("btn_OLD_Baza", body);
    ed_OLD_Haslo = lineEdit("ed_OLD_Haslo", body, true);
    form = formIn(body);
    form->addRow(QStringLiteral("Ścieżka dostępu do Welkor"),
                 withButton(ed_SciezkaKPR, btn_SciezkaKPR, body));
    form->addRow(QStringLiteral("Standard polskich znaków:"), codePageBox);
    form->addRow(boldLabel(QStringLiteral("Lokalizacja poprzedniej wersji programu:"), body));
    form->addRow(QStringLiteral("Lokalizacja sieciowa serwera: (adres IP lub nazwa w sieci)"), ed_OLD_Serwer);
    form->addRow(QStringLiteral("Nazwa użytkownika:"), ed_OLD_Uzytkownik);
    form->addRow(QStringLiteral("Lokalizacja bazy danych: (z punktu widzenia serwera)"),
                 withButton(ed_OLD_Baza, btn_OLD_Baza, body));
    form->addRow(QStringLiteral("Hasło dostępu do bazy:"), ed_OLD_Haslo);

    // Database.
    pnl_Baza = new TCollapsiblePanel(QStringLiteral("Ustawienia bazy danych"), content);
    pnl_Baza->setObjectName(QStringLiteral("pnl_Baza"));
    body = pnl_Baza->Body();
    ed_Serwer = lineEdit("ed_Serwer", body);
    ed_Uzytkownik = lineEdit("ed_Uzytkownik", body);
    ed_Baza = lineEdit("ed_Baza", body);
    btn_Baza = browseButton("btn_Baza", body);
    ed_Haslo = lineEdit("ed_Haslo", body, true);
    // How long a save waits for a document another workstation is writing before it says so.
    sp_CzasOczekiwania = new QSpinBox(body);
    sp_CzasOczekiwania->setObjectName(QStringLiteral("sp_CzasOczekiwania"));
    // A wait of 1 to 600 seconds.
    sp_CzasOczekiwania->setRange(1, 600);
    sp_CzasOczekiwania->setSuffix(QStringLiteral(" s"));
    sp_CzasOczekiwania->setMaximumWidth(100);
    btn_Polacz = new QPushButton(QStringLiteral("Połącz / Testuj połączenie"), body);
    btn_Polacz->setObjectName(QStringLiteral("btn_Polacz"));
    btn_Fabryczne = new QPushButton(QStringLiteral("Przywróć ustawienia fabryczne"), body);
    btn_Fabryczne->setObjectName(QStringLiteral("btn_Fabryczne"));
    btn_WczytajOPP = new QPushButton(QStringLiteral("Wczytaj wykaz OPP"), body);
    btn_WczytajOPP->setObjectName(QStringLiteral("btn_WczytajOPP"));
    btn_WczytajOPP->setToolTip(
        QStringLiteral("Zastępuje wykaz organizacji pożytku publicznego w bazie danych "
                       "wykazem z pliku CSV"));
    auto* dbButtons = new QWidget(body);
    auto* dbButtonsLayout = new QHBoxLayout(dbButtons);
    dbButtonsLayout->setContentsMargins(0, 6, 0, 0);
    dbButtonsLayout->addWidget(btn_Polacz);
    dbButtonsLayout->addWidget(btn_Fabryczne);
    dbButtonsLayout->addStretch(1);
    dbButtonsLayout->addWidget(btn_WczytajOPP);
    form = formIn(body);
    form->addRow(QStringLiteral("Lokalizacja sieciowa serwera: (adres IP lub nazwa w sieci)"), ed_Serwer);
    form->addRow(QStringLiteral("Nazwa użytkownika:"), ed_Uzytkownik);
    form->addRow(QStringLiteral("Lokalizacja bazy danych: (z punktu widzenia serwera)"),
                 withButton(ed_Baza, btn_Baza, body));
    form->addRow(QStringLiteral("Hasło dostępu do bazy:"), ed_Haslo);
    form->addRow(QStringLiteral("Czas oczekiwania na dokument zapisywany na innym stanowisku:"),
                 sp_CzasOczekiwania);
    form->addRow(dbButtons);
    // Where the organisation list comes from and what the loader reads: the button alone says neither.
    auto* oppNote = new QLabel(
        QStringLiteral(
            "Wykaz organizacji pożytku publicznego uprawnionych do 1,5% podatku publikuje co roku "
            "Narodowy Instytut Wolności - Centrum Rozwoju Społeczeństwa Obywatelskiego. Zapisz go jako "
            "plik CSV: program rozpoznaje kolumny numeru KRS, nazwy i miejscowości po ich tytułach, "
            "wartości rozdzielone średnikiem, przecinkiem lub tabulatorem, stronę kodową UTF-8 albo "
            "Windows-1250. Więcej: F1."),
        body);
    oppNote->setObjectName(QStringLiteral("lbl_WykazOPP"));
    oppNote->setWordWrap(true);
    form->addRow(oppNote);

    auto* panels = new QVBoxLayout(content);
    panels->setContentsMargins(10, 4, 10, 10);
    panels->setSpacing(6);
    for (TCollapsiblePanel* p : {pnl_Ogolne, pnl_Import, pnl_Baza}) {
        panels->addWidget(p);
        // Opening or closing any panel clears the status, so an earlier saved or cancelled message
        // does not stay up.
        connect(p, &TCollapsiblePanel::titleClicked, lbl_Status, &QLabel::clear);
    }
    panels->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sb_Konfig"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the scroll area's width, and the vertical scroll bar appears only when
    // the panels are taller than the page.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageTitle(QStringLiteral("Konfiguracja programu"), this));
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);

    connect(btn_Zapisz, &QPushButton::clicked, this, &TKonfigPage::Zapisz);
    connect(btn_Poniechaj, &QPushButton::clicked, this, &TKonfigPage::Poniechaj);
    connect(btn_Polacz, &QPushButton::clicked, this, &TKonfigPage::TestConnection);
    connect(btn_Fabryczne, &QPushButton::clicked, this, &TKonfigPage::FactoryDatabaseSettings);
    connect(btn_WczytajOPP, &QPushButton::clicked, this, &TKonfigPage::ChooseOppFile);
    connect(btn_SciezkaKPR, &QToolButton::clicked, this, &TKonfigPage::ChooseLedgerFolder);
    connect(btn_Baza, &QToolButton::clicked, this, [this] { ChooseDatabase(ed_Baza); });
    connect(btn_OLD_Baza, &QToolButton::clicked, this, [this] { ChooseDatabase(ed_OLD_Baza); });
}

void TKonfigPage::showEvent(QShowEvent* event) {
    // Only when the page is switched to, not when the window comes back from the task bar.
    if (!event->spontaneous()) {
        FillControls();
        lbl_Status->clear();
    }
    QWidget::showEvent(event);
}

// Every control is overwritten from konfig_, which throws away unsaved edits, and all panels end
// collapsed.
void TKonfigPage::FillControls() {
    chk_KprSpisNag->setChecked(konfig_.KprSpisNag);
    chk_AutoChkUpdates->setChecked(konfig_.AutoChkUpdates);
    chk_LocalRepository->setChecked(konfig_.LocalRepository);
    chk_BramkaProdukcyjna->setChecked(EfileSettings::Load().production);
    ed_HasloProgramu->setText(konfig_.HasloProgramu);
    ed_SciezkaKPR->setText(konfig_.SciezkaKPR);
    // KPR_PL 0 selects Mazovia and any other value selects CP-852. TakeControls writes back only 0
    // or 1, so a stored 2 becomes 1 on the next save.
    rb_Mazovia->setChecked(konfig_.KPR_PL == 0);
    rb_CP852->setChecked(konfig_.KPR_PL != 0);
    ed_OLD_Serwer->setText(konfig_.OLD_AdresSieciowySerwera);
    ed_OLD_Uzytkownik->setText(konfig_.OLD_Uzytkownik);
    ed_OLD_Baza->setText(konfig_.OLD_BazaDanych);
    ed_OLD_Haslo->setText(konfig_.OLD_Haslo);
    ed_Serwer->setText(konfig_.AdresSieciowySerwera);
    ed_Uzytkownik->setText(konfig_.Uzytkownik);
    ed_Baza->setText(konfig_.BazaDanych);
    ed_Haslo->setText(konfig_.Haslo);
    sp_CzasOczekiwania->setValue(konfig_.CzasOczekiwania);
    CollapseAll();
}

void TKonfigPage::TakeControls() {
    konfig_.KprSpisNag = chk_KprSpisNag->isChecked();
    konfig_.AutoChkUpdates = chk_AutoChkUpdates->isChecked();
    konfig_.LocalRepository = chk_LocalRepository->isChecked();
    // The filing settings live in a group of their own.
    EfileSettings filing = EfileSettings::Load();
    // The filing settings are written only when the checkbox differs from what is stored.
    if (filing.production != chk_BramkaProdukcyjna->isChecked()) {
        filing.production = chk_BramkaProdukcyjna->isChecked();
        filing.Save();
    }
    konfig_.HasloProgramu = ed_HasloProgramu->text();
    konfig_.SciezkaKPR = ed_SciezkaKPR->text();
    konfig_.KPR_PL = rb_Mazovia->isChecked() ? 0 : 1;
    konfig_.OLD_AdresSieciowySerwera = ed_OLD_Serwer->text();
    konfig_.OLD_Uzytkownik = ed_OLD_Uzytkownik->text();
    konfig_.OLD_BazaDanych = ed_OLD_Baza->text();
    konfig_.OLD_Haslo = ed_OLD_Haslo->text();
    konfig_.AdresSieciowySerwera = ed_Serwer->text();
    konfig_.Uzytkownik = ed_Uzytkownik->text();
    konfig_.BazaDanych = ed_Baza->text();
    konfig_.Haslo = ed_Haslo->text();
    konfig_.CzasOczekiwania = sp_CzasOczekiwania->value();
}

void TKonfigPage::CollapseAll() {
    for (TCollapsiblePanel* p : {pnl_Ogolne, pnl_Import, pnl_Baza})
        p->SetExpanded(false);
}

void TKonfigPage::SetStatus(const QString& text, const QColor& colour) {
    QPalette pal = lbl_Status->palette();
    pal.setColor(QPalette::WindowText, colour);
    lbl_Status->setPalette(pal);
    lbl_Status->setText(text);
}

void TKonfigPage::Zapisz() {
    // The controls are taken even if the save then fails. The status then names the settings file,
    // and saved is emitted either way.
    TakeControls();
    CollapseAll();
    // Written at once as well as at exit, so that a crash does not lose the changes.
    if (konfig_.SaveSettings())
        SetStatus(AppMessage(AppMsg::ConfigSaved), kGreen);
    else
        SetStatus(AppMessage(AppMsg::ConfigNotSaved) + SettingsFile(), kDarkRed);
    emit saved();
}

void TKonfigPage::Poniechaj() {
    FillControls();
    SetStatus(AppMessage(AppMsg::ConfigCancelled), kDarkRed);
}

void TKonfigPage::TestConnection() {
    // The typed values go into konfig_ before connecting, and they stay there even when there is
    // no store to connect with.
    TakeControls();
    if (!App.Dane) return;
    try {
        App.Dane->Connect(false);
    } catch (const std::exception& e) {
        ShowBox(BoxError, QString::fromUtf8(e.what()));
    }
    // The wizard may have put the database elsewhere; "Zapisz" must not bring the old place back.
    ed_Serwer->setText(konfig_.AdresSieciowySerwera);
    ed_Uzytkownik->setText(konfig_.Uzytkownik);
    ed_Baza->setText(konfig_.BazaDanych);
    ed_Haslo->setText(konfig_.Haslo);
    // Emitted after a failed connection too.
    emit connectionChanged();
}

void TKonfigPage::FactoryDatabaseSettings() {
    if (ShowBox(BoxYesNo, AppMessage(AppMsg::FactorySettingsQuestion),
                AppMessage(AppMsg::FactorySettingsCaption)) != BoxResult::Yes)
        return;
    // FillControls collapses every panel, so the panels' expanded states are kept here and
    // restored after the refill. Unsaved edits in the other panels are replaced by konfig_'s
    // values.
    konfig_.ResetDatabaseSettings();
    const bool ogolne = pnl_Ogolne->IsExpanded(), import = pnl_Import->IsExpanded(),
               baza = pnl_Baza->IsExpanded();
    FillControls();
    pnl_Ogolne->SetExpanded(ogolne);
    pnl_Import->SetExpanded(import);
    pnl_Baza->SetExpanded(baza);
}

void TKonfigPage::ChooseLedgerFolder() {
    // An empty field starts the folder dialog at the default ledger path.
    const QString start = ed_SciezkaKPR->text().isEmpty() ? ledgerFolderDefault() : ed_SciezkaKPR->text();
    const QString folder = QFileDialog::getExistingDirectory(this, AppMessage(AppMsg::ChooseFolder), start);
    if (!folder.isEmpty()) ed_SciezkaKPR->setText(folder);
}

void TKonfigPage::ChooseDatabase(QLineEdit* edit) {
    QString start = edit->text();
    // Only the current database's field falls back to the default database path; the previous
    // version's field starts empty.
    if (start.trimmed().isEmpty() && edit == ed_Baza) start = DefaultDatabasePath();
    // The filter is preset to the first entry of the list, the database files.
    QString filter = kDatabaseFilter.section(QStringLiteral(";;"), 0, 0);
    const QString file = QFileDialog::getOpenFileName(this, QString(), start, kDatabaseFilter, &filter);
    if (!file.isEmpty()) edit->setText(file);
}

void TKonfigPage::ChooseOppFile() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Wczytaj wykaz OPP"), QString(),
                                     QStringLiteral("Wykaz OPP (*.csv *.CSV);;Wszystkie Pliki (*)"));
    if (!file.isEmpty()) LoadOppFile(file);
}

void TKonfigPage::LoadOppFile(const QString& path) {
    TDane* dane = App.Dane;
    // The list goes into the open database, so nothing is read without a connection.
    if (!dane || !dane->Connected()) {
        ShowBox(BoxWarning, AppMessage(AppMsg::OppNoDatabase));
        return;
    }
    try {
        // result.loaded and result.duplicates feed the message. The duplicates note is added only
        // when there are some.
        const OppLoadResult result = dane->LoadOppList(path);
        try {
            // The pickers read in the program's transaction; a fresh one sees the new list.
            dane->CommitAndRefresh(true);
        } catch (const std::exception&) {
        }
        QString text = AppMessage(AppMsg::OppLoaded).arg(result.loaded);
        if (result.duplicates > 0) text += AppMessage(AppMsg::OppDuplicates).arg(result.duplicates);
        ShowBox(BoxInfo, text);
    } catch (const ListFileError& e) {
        ShowBox(BoxWarning, e.message() + AppMessage(AppMsg::OppUnchanged));
    } catch (const std::exception& e) {
        ShowBox(BoxError, AppMessage(AppMsg::OppFailed) + QString::fromUtf8(e.what()));
    }
}
