/*
 * Builds the main window and runs it: a banner, a bar with the close button and the chosen
 * company, and a splitter with the menu tree beside a stack of pages. LoadMenu fills the tree from
 * Menu.dat and keeps each node's action in mmo_Actions, reached through the index stored on the
 * node. Choosing a node goes through MenuNodeChanged to RunMenuAction, which acts on the action's
 * prefix. The pages reach each other through signals wired in the constructor. The first show runs
 * OnFirstShow once from the event loop, and closing saves the window placement.
 */
#include "app/ui/MainWindow.h"
#include "util/ui/PageTitle.h"
#include "util/ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <stdexcept>

#include "app/AppMessages.h"
#include "app/ui/AppWindows.h"
#include "app/ui/CompanyPage.h"
#include "app/ui/ConfigPage.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/OppProposal.h"
#include "app/ui/Pictures.h"
#include "app/ui/RegistryPage.h"
#include "app/ui/Splash.h"
#include "app/ui/UpdatePages.h"
#include "forms/FormTypes.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "store/ui/ArchivePage.h"
#include "util/CodePage.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Splitters.h"
#include "util/TaxYear.h"

namespace {
// Size the window is laid out for. RestorePlacement shrinks it to fit the screen, and the splitter
// gives the tree 230 of its 1166 pixels, leaving 936 for the pages.
const QSize kDesignSize(1166, 822);
const QString kNoCompany = AppMessage(AppMsg::NoCompany);

// Returns a bold copy of the widget's own font, so the label keeps the family and size it already
// has.
QFont boldFont(const QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    return f;
}
} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("MORVEK ") + ProgramTitle());
    setWindowIcon(QIcon(LogoPicture(64)));
    setMinimumSize(800, 450);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Banner.
    auto* banner = new QWidget(central);
    banner->setObjectName(QStringLiteral("pnl_Banner"));
    banner->setAutoFillBackground(true);
    QPalette white = banner->palette();
    white.setColor(QPalette::Window, Qt::white);
    banner->setPalette(white);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(8, 4, 12, 4);
    auto* leftPicture = new QLabel(banner);
    leftPicture->setObjectName(QStringLiteral("img_Left"));
    leftPicture->setPixmap(BannerTitlePicture());
    auto* rightPicture = new QLabel(banner);
    rightPicture->setObjectName(QStringLiteral("img_Right"));
    rightPicture->setPixmap(BannerDecorationPicture());
    bannerLayout->addWidget(leftPicture);
    bannerLayout->addStretch(1);
    bannerLayout->addWidget(rightPicture);
    layout->addWidget(banner);

    // Bar with the close button and the company.
    auto* bar = new QFrame(central);
    bar->setObjectName(QStringLiteral("pnl_Bar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 3, 4, 3);
    btn_KOniec = new QPushButton(QStringLiteral("Koniec"), bar);
    btn_KOniec->setObjectName(QStringLiteral("btn_KOniec"));
    btn_KOniec->setMinimumWidth(90);
    // Koniec goes through close(), so closeEvent can still refuse while the archive page is busy.
    connect(btn_KOniec, &QPushButton::clicked, this, &QWidget::close);
    pnl_CurrentCompany = new QLabel(kNoCompany, bar);
    pnl_CurrentCompany->setObjectName(QStringLiteral("pnl_CurrentCompany"));
    pnl_CurrentCompany->setFont(boldFont(pnl_CurrentCompany));
    pnl_CurrentCompany->setFrameShape(QFrame::Panel);
    pnl_CurrentCompany->setFrameShadow(QFrame::Sunken);
    // Matching the button's height keeps the sunken company panel level with the button in the
    // bar.
    pnl_CurrentCompany->setMinimumHeight(btn_KOniec->sizeHint().height());
    barLayout->addWidget(btn_KOniec);
    barLayout->addWidget(pnl_CurrentCompany, 1);
    layout->addWidget(bar);

    // Menu tree and pages.
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    tv_Menu = new QTreeWidget(splitter);
    tv_Menu->setObjectName(QStringLiteral("tv_Menu"));
    tv_Menu->setHeaderHidden(true);
    tv_Menu->setColumnCount(1);
    tv_Menu->setRootIsDecorated(false);
    tv_Menu->setIndentation(27);
    tv_Menu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_Menu->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_Menu->setIconSize(QSize(20, 20));
    tv_Menu->setMinimumWidth(230);
    tv_Menu->setMaximumWidth(300);
    // A caption too long for the pane is cut with "..." and shown whole in its tool tip.
    tv_Menu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tv_Menu->setTextElideMode(Qt::ElideRight);
    tv_Menu->header()->setStretchLastSection(true);
    {
        // The chosen node stays marked while the focus is on the page.
        QPalette pal = tv_Menu->palette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
        tv_Menu->setPalette(pal);
    }
    // Every change of the current node runs that node's action, whether it comes from the mouse,
    // the keyboard or setCurrentItem in GoToDocumentList. A cleared tree passes nullptr, which
    // MenuNodeChanged ignores.
    connect(tv_Menu, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { MenuNodeChanged(current); });

    pg_1 = new QStackedWidget(splitter);
    pg_1->setObjectName(QStringLiteral("pg_1"));
    // Made without a parent: addWidget on pg_1 below reparents this page and the other six.
    pg_HTML = new QWidget;
    pg_HTML->setObjectName(QStringLiteral("pg_HTML"));
    Web = new QTextBrowser(pg_HTML);
    Web->setObjectName(QStringLiteral("Web"));
    Web->setOpenExternalLinks(true);
    auto* htmlLayout = new QVBoxLayout(pg_HTML);
    htmlLayout->setContentsMargins(0, 0, 0, 0);
    htmlLayout->addWidget(Web);
    pg_KPRList = new TCompanyPage(GlobalKonfig());
    pg_Arch = new TArchivePage(GlobalKonfig());
    // The store is passed as a function, so the archive page reads App.Dane each time it calls it
    // rather than once here.
    pg_Arch->SetStore([] { return App.Dane; });
    pg_PITY = new TRegistryPage(GlobalKonfig());
    pg_Konfig = new TKonfigPage(GlobalKonfig());
    updatePages = new TUpdatePages(this);
    // The update pages ask for their own page through the same PG_ path that the menu tree uses.
    updatePages->showUpdatePage = [this] { RunMenuAction(QStringLiteral("PG_UPGRADE")); };
    updatePages->closeProgram = [this] { close(); };
    pg_Upgrade = updatePages->pg_Upgrade;
    pg_Zdalny = updatePages->pg_Zdalny;
    for (QWidget* page : std::initializer_list<QWidget*>{pg_HTML, pg_KPRList, pg_Arch, pg_PITY, pg_Konfig,
                                                         pg_Upgrade, pg_Zdalny})
        pg_1->addWidget(page);
    // The document registry is the page shown until the menu chooses another.
    pg_1->setCurrentWidget(pg_PITY);

    splitter->addWidget(tv_Menu);
    splitter->addWidget(pg_1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, kDesignSize.width() - 230});
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    pnl_Version = new QLabel(this);
    pnl_Version->setObjectName(QStringLiteral("pnl_Version"));
    pnl_Version->setFont(boldFont(pnl_Version));
    pnl_Version->setContentsMargins(6, 0, 6, 0);
    statusBar()->addWidget(pnl_Version);

    tmr_1 = new QTimer(this);
    tmr_1->setObjectName(QStringLiteral("tmr_1"));
    tmr_1->setSingleShot(true);
    // Single-shot with a two-second delay. OnFirstShow starts it as its last step, so the update
    // check waits until the startup questions are over.
    tmr_1->setInterval(2000);
    connect(tmr_1, &QTimer::timeout, this, &TfrmMain::UpdateCheckTimer);

    // The document list follows the menu, the company and whatever changed the database.
    connect(this, &TfrmMain::documentsRequested, pg_PITY, &TRegistryPage::ShowDocuments);
    // A change of company first updates the bar's panel and then tells the registry page.
    connect(pg_KPRList, &TCompanyPage::companyChanged, this,
            [this](const QString& name, const QString& folder) {
                SetCurrentCompany(name, folder);
                pg_PITY->CompanyChanged();
            });
    connect(pg_KPRList, &TCompanyPage::documentListRequested, this, &TfrmMain::GoToDocumentList);
    // Saving the configuration reloads the company list. A new connection or a restored database
    // makes the registry query its documents again.
    connect(pg_Konfig, &TKonfigPage::saved, pg_KPRList, &TCompanyPage::LoadCompanyList);
    connect(pg_Konfig, &TKonfigPage::connectionChanged, pg_PITY, &TRegistryPage::RequeryDocuments);
    connect(pg_Arch, &TArchivePage::databaseRestored, pg_PITY, &TRegistryPage::RequeryDocuments);
    // Starts as true; OnFirstShow sets it to false, and only when the database is connected.
    pg_PITY->SetFilter(true);

    // F1: the help page of the page at hand (the modal windows over it answer F1 themselves).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // WindowShortcut makes F1 work anywhere in this window but not in the modal dialogs, which are
    // windows of their own.
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(HelpCaptionOfCurrentPage()); });

    RestorePlacement();

    ShowStartupStatus(AppMessage(AppMsg::LoadingTree));
    // The result is not checked: a failed load leaves an empty tree, and the window still opens.
    LoadMenu();
    // Shown even when the menu could not be read: the version matters most in exactly that case.
    pnl_Version->setText(QStringLiteral("wersja: ") + ProgramVersion());
}

TfrmMain::~TfrmMain() = default;

// Clears the tree and mmo_Actions first, so node indices count from 0 for the new file. Each line
// is split on ';'. Field 1 equal to "0" makes a top-level node, field 2 is the action, field 3 is
// an index into MenuImageList and field 4 is the caption and tool tip.
bool TfrmMain::LoadMenu() {
    tv_Menu->clear();
    mmo_Actions.clear();
    QString text;
    try {
        // A read failure is shown with the exception's text and leaves the tree and the action
        // list empty.
        text = ReadTextFile(DataFolder() + QStringLiteral("Menu.dat"));
    } catch (const std::exception& e) {
        ShowBox(BoxError, QString::fromUtf8(e.what()));
        return false;
    }
    // The menu lists documents by form type: a missing or damaged list of forms is told here,
    // once, rather than as an unknown type at every document.
    if (const QString problem = FormTypesProblem(); !problem.isEmpty()) ShowBox(BoxError, problem);
    QStringList lines = text.split(u'\n');
    // A final line break ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    const QList<QIcon>& pictures = MenuImageList();
    QTreeWidgetItem* topLevel = nullptr;
    TTCL fields;
    for (QString line : lines) {
        // Files with CRLF line ends leave '\r' after the split on '\n'. Dropping it keeps it out
        // of the caption and the action.
        if (line.endsWith(u'\r')) line.chop(1);
        fields.Split(line, QStringLiteral(";"));
        // Any other level hangs under the last top-level node. A child line that comes before any
        // top-level line is made top-level itself, but it does not become the parent of the lines
        // after it.
        const bool isTop = fields.Field(1) == QStringLiteral("0") || !topLevel;
        auto* item = isTop ? new QTreeWidgetItem(tv_Menu) : new QTreeWidgetItem(topLevel);
        if (fields.Field(1) == QStringLiteral("0")) topLevel = item;
        item->setText(0, fields.Field(4));
        item->setToolTip(0, fields.Field(4));
        // An icon index outside MenuImageList gets an empty icon from value() instead of failing.
        item->setIcon(0, pictures.value(fields.FieldAsInteger(3)));
        // The node stores its position in mmo_Actions. For example, the third line read gets 2,
        // and its action is mmo_Actions[2], whatever its place in the tree.
        item->setData(0, Qt::UserRole, int(mmo_Actions.size()));
        mmo_Actions.append(fields.Field(2));
    }
    tv_Menu->expandAll();
    return true;
}

// The action is upper-cased before it is run, so Menu.dat may write it in any case. An index past
// the end of mmo_Actions gives an empty action, which matches none of RunMenuAction's tests.
void TfrmMain::MenuNodeChanged(QTreeWidgetItem* current) {
    if (!current) return;
    current->setExpanded(true);
    CurrentAction = current->data(0, Qt::UserRole).toInt();
    RunMenuAction(UpperCase1250(mmo_Actions.value(CurrentAction)));
}

// Example: "Pierwsze kroki" becomes "Pierwsze_kroki" before the code-page conversion.
QString TfrmMain::HelpTopic(const QString& caption) {
    QString topic = caption;
    topic.replace(u' ', u'_');
    return ConvertCodePage(CpLatin, topic);
}

// Linear search by object name, so "PG_HTML" finds pg_HTML. If two pages differ only in case, the
// first in stack order wins.
QWidget* TfrmMain::Page(const QString& name) const {
    for (int i = 0; i < pg_1->count(); ++i)
        if (pg_1->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0) return pg_1->widget(i);
    return nullptr;
}

QString TfrmMain::HelpCaptionOfCurrentPage() const {
    const QWidget* page = pg_1->currentWidget();
    if (page == pg_Arch) return QStringLiteral("Kopia bezpieczeństwa");
    if (page == pg_Konfig) return QStringLiteral("Konfiguracja programu");
    if (page == pg_Upgrade || page == pg_Zdalny) return QStringLiteral("Aktualizacja programu");
    // The HTML page reports its menu caption only while the current node's action is HTML. If it
    // was reached by F1 from another page, it falls back to the first-steps topic.
    if (page == pg_HTML && tv_Menu->currentItem() && mmo_Actions.value(CurrentAction).toUpper() == u"HTML")
        return tv_Menu->currentItem()->text(0);
    return QStringLiteral("Pierwsze kroki");
}

// Switches to the HTML page first, so a missing help page is reported there too. Example: the
// caption "Pierwsze kroki" is looked up as help/Pierwsze_kroki/Pierwsze_kroki.html through
// FindDataFile. An empty topic skips the search and reports help//.html.
void TfrmMain::ShowHelp(const QString& caption) {
    pg_1->setCurrentWidget(pg_HTML);
    const QString topic = HelpTopic(caption);
    const QString relative = QStringLiteral("help/") + topic + u'/' + topic + QStringLiteral(".html");
    const QString path = topic.isEmpty() ? QString() : FindDataFile(relative);
    if (path.isEmpty()) {
        Web->clear();
        Web->setHtml(
            QStringLiteral("<p>Nie znaleziono strony pomocy <b>%1</b>.</p>").arg(relative.toHtmlEscaped()));
        return;
    }
    // Loading through setSource lets relative links and images in the help page resolve against
    // the page's own folder.
    Web->setSource(QUrl::fromLocalFile(path));
}

// Every test is checked, not just the first that matches. "TFRM..." does not start with "FRM", so
// form dialogs and document lists never both fire for one action.
void TfrmMain::RunMenuAction(const QString& action) {
    // Each kind of action is tried on its own: a failing one must not stop the others.
    try {
        if (action == QStringLiteral("HTML"))
            ShowHelp(tv_Menu->currentItem() ? tv_Menu->currentItem()->text(0) : QString());
    } catch (...) {
    }
    try {
        if (action == QStringLiteral("PRINTERCFG")) {
            // A modal page-setup dialog on the shared application printer; its result is not used
            // here.
            QPageSetupDialog dialog(&AppPrinter(), this);
            dialog.exec();
        }
    } catch (...) {
    }
    try {
        if (action.startsWith(QStringLiteral("FRM"))) {
            // Finds the dialog whose object name equals the action, ignoring case. It runs the
            // dialog modally unless it is already showing, and stops at the first match.
            for (QDialog* window : App.Dialogs()) {
                if (window->objectName().compare(action, Qt::CaseInsensitive) != 0) continue;
                if (!window->isVisible()) window->exec();
                break;
            }
        }
    } catch (...) {
    }
    try {
        // Example: "PG_HTML" shows pg_HTML. A name with no matching page leaves the current page
        // as it is.
        if (action.startsWith(QStringLiteral("PG_")))
            if (QWidget* page = Page(action)) pg_1->setCurrentWidget(page);
    } catch (...) {
    }
    try {
        if (action.startsWith(QStringLiteral("TFRM"))) {
            pg_1->setCurrentWidget(pg_PITY);
            // The all-forms action turns "Nowy" off, and any other form type turns it back on. The
            // comparison ignores case.
            newEnabled = action.compare(AllFormsAction(), Qt::CaseInsensitive) != 0;
            emit documentsRequested(action);
        }
    } catch (...) {
    }
}

void TfrmMain::SetCurrentCompany(const QString& name, const QString& folder) {
    // With an empty folder, the panel shows the no-company text whatever the name is. Otherwise
    // the name and the folder fill the two places in the message.
    pnl_CurrentCompany->setText(folder.isEmpty() ? kNoCompany
                                                 : AppMessage(AppMsg::CurrentCompany).arg(name, folder));
}

// Runs the base handler on every show, but only the first show queues OnFirstShow.
void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // After the window is on screen, as the modal windows of the first show need it there.
    QTimer::singleShot(0, this, &TfrmMain::OnFirstShow);
}

// Has its own guard, so a direct call and the queued call together still run the body once. Login
// comes first: when a program password is set and the login loop fails, the window closes before
// any company or database work.
void TfrmMain::OnFirstShow() {
    if (firstShowDone_) return;
    firstShowDone_ = true;
    const QString password = GlobalKonfig().HasloProgramu;
    if (!password.isEmpty() && App.frm_Login && !RunLoginLoop(*App.frm_Login, password)) {
        close();
        return;
    }
    // Companies load only after a successful login, and the filter is lifted only over a live
    // connection.
    pg_KPRList->LoadCompanyList();
    if (App.Dane && App.Dane->Connected()) pg_PITY->SetFilter(false);
    // The callback lets a "yes" to the question open the configuration page's file dialog.
    if (App.Dane) ProposeOppList(*App.Dane, [this] { pg_Konfig->ChooseOppFile(); });
    // The marker is left by the installer: show what changed once after an update.
    const QString marker = AppFolder() + QStringLiteral("zmiany_cont.txt");
    if (QFile::exists(marker)) {
        try {
            if (App.frmCoNowego && App.frmCoNowego->PageExists()) App.frmCoNowego->exec();
        } catch (...) {
        }
        // The marker is removed even when the changes window has no page or throws, so the window
        // shows at most once per update.
        QFile::remove(marker);
    }
    // Starts the two-second delay for UpdateCheckTimer once all startup dialogs are done.
    tmr_1->start();
}

// Two steps of the preorder iterator reach the third node of the tree. A tree with fewer than
// three nodes selects nothing, but the tree still takes the focus.
void TfrmMain::GoToDocumentList() {
    QTreeWidgetItemIterator it(tv_Menu);
    for (int i = 0; *it && i < 2; ++i)
        ++it;
    if (*it) {
        // setCurrentItem on the item that is already current emits no change signal, so the action
        // has to be run directly.
        if (tv_Menu->currentItem() == *it)
            MenuNodeChanged(*it); // chosen already: show its list again
        else
            tv_Menu->setCurrentItem(*it);
    }
    tv_Menu->setFocus();
}

// The check needs a connected database and the automatic-update setting; otherwise nothing happens
// until the next start.
void TfrmMain::UpdateCheckTimer() {
    tmr_1->stop();
    if (App.Dane && App.Dane->Connected() && GlobalKonfig().AutoChkUpdates) updatePages->CheckForUpdate(true);
}

// Example: on an available area of 1024 x 740, the design size 1166 x 822 becomes 1024 x 740,
// still above the 800 x 450 minimum. RestoreWindowPlacement then applies the saved position and
// size over it.
void TfrmMain::RestorePlacement() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the design size itself is the bound, so it is used unchanged.
    const QRect area =
        screen ? screen->availableGeometry() : QRect(0, 0, kDesignSize.width(), kDesignSize.height());
    resize(kDesignSize.boundedTo(area.size()).expandedTo(minimumSize()));
    RestoreWindowPlacement(*this, QStringLiteral("frmMain"), PlacementParts::PositionAndSize);
}

void TfrmMain::setVisible(bool visible) {
    // The settings are read after this window is made, so the maximised state is taken when
    // the window first shows.
    if (visible && !stateApplied_) {
        stateApplied_ = true;
        // Applied only the first time the window becomes visible. Later hide and show calls keep
        // whatever state the user left.
        if (GlobalKonfig().FullScreen) setWindowState(windowState() | Qt::WindowMaximized);
    }
    QMainWindow::setVisible(visible);
}

void TfrmMain::SavePlacement() {
    SaveWindowPlacement(*this, QStringLiteral("frmMain"), PlacementParts::PositionAndSize);
    // The maximised state goes into the settings, not the placement, and setVisible reads it back
    // at the next start.
    GlobalKonfig().FullScreen = isMaximized();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (pg_Arch->Busy()) {
        event->ignore(); // a backup or restore is writing its file
        return;
    }
    // Placement is saved only for a close that goes ahead. The list of open editors is cleared
    // before the base handler accepts the event.
    SavePlacement();
    OpenEditors.clear();
    QMainWindow::closeEvent(event);
}
