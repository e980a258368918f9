/*
 * Owns the program's global set of windows (App) and its data module: creates them one after
 * another under the main window, and destroys them along with the printer that is made on first
 * use. Also holds two small dialogs, a busy window with an endless bar and a gauge, and a page
 * viewer that falls back to a fixed text when no page is found. The data module is created between
 * the windows, its wizard callback reaching the new-database window through App, and it is
 * destroyed only after the windows are gone and App is cleared.
 */
#include "app/ui/AppWindows.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "app/AppMessages.h"
#include "app/ui/AttachmentList.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Pictures.h"
#include "app/ui/SelectFormWindow.h"
#include "app/ui/Splash.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "store/ui/NewDatabaseWizard.h"
#include "store/ui/NotesWindow.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "xml/ui/XmlErrorWindow.h"

// The single instance through which the rest of the program reaches each window and the data
// module; each of its pointers is null until CreateApplicationWindows sets it.
AppWindows App;
bool TestMode = false;

QString ProgramVersion() {
    return QString::number(SUMARIS_VERSION_MAJOR) + u'.' + QStringLiteral(SUMARIS_VERSION_MINOR);
}

QString ApplicationTitle() {
    return QGuiApplication::applicationDisplayName();
}

namespace {
std::unique_ptr<QPrinter> g_printer;
}

QPrinter& AppPrinter() {
    // Created on first use and shared; DestroyApplicationWindows releases it.
    if (!g_printer) g_printer = std::make_unique<QPrinter>();
    return *g_printer;
}

// A plain titled dialog with no controls, used for windows that are given only a name and a
// caption.
TPlaceholderWindow::TPlaceholderWindow(const QString& name, const QString& caption, QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(caption);
}

// ---------------------------------------------------------------------------------------------

TfrmWait::TfrmWait(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmWait"));
    auto* picture = new QLabel(this);
    picture->setPixmap(LogoPicture(48));
    // Moves by itself while the event loop runs, so the window never looks frozen.
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("Animate1"));
    // A range of 0 to 0 makes the bar animate continuously without any value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(8);
    label_ = new QLabel(QStringLiteral("Weryfikacja wstępna XSD"), this);
    label_->setObjectName(QStringLiteral("Label1"));
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setTextVisible(false);

    auto* texts = new QVBoxLayout;
    texts->addWidget(label_);
    texts->addWidget(busy);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addLayout(top);
    layout->addWidget(gauge_);
    setFixedSize(380, 120);
}

void TfrmWait::showEvent(QShowEvent* event) {
    // The gauge starts at zero on every show, whatever a previous run left in it.
    gauge_->setValue(0);
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------------------------------------

QString TfrmCoNowego::FindDefaultPage() {
    // The page is named after the program's file without its suffix; a program file "app" looks
    // for "app.html" in the program's folder.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".html";
    const QString beside = FindDataFile(name, AppFolder());
    // The page shipped in the data folder when none stands beside the program.
    return beside.isEmpty() ? FindDataFile(QStringLiteral("help/Co_nowego/Co_nowego.html")) : beside;
}

TfrmCoNowego::TfrmCoNowego(QWidget* parent, const QString& pagePath) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCoNowego"));
    // An empty path means the default page; a path that is given but does not exist leaves page_
    // empty, and that is never replaced by the default.
    page_ = pagePath.isEmpty() ? FindDefaultPage() : (QFileInfo::exists(pagePath) ? pagePath : QString());
    setWindowTitle(QStringLiteral("Co nowego w programie ") + ApplicationTitle());
    resize(720, 560);

    auto* heading = new QLabel(QStringLiteral("Co nowego w wersji ") + ProgramVersion(), this);
    heading->setObjectName(QStringLiteral("lbl_Wersja"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    heading->setFont(font);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("Web"));
    browser_->setOpenExternalLinks(true);
    // When PageExists() fails, the fixed message text is shown instead of a page.
    if (PageExists())
        browser_->setSource(QUrl::fromLocalFile(page_));
    else
        browser_->setPlainText(AppMessage(AppMsg::NoChangesText));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);
}

// ---------------------------------------------------------------------------------------------

QList<QDialog*> AppWindows::Dialogs() const {
    QList<QDialog*> list;
    // The casts give the braced list one element type; the main window is not part of the list,
    // and windows that are still null are skipped.
    for (QDialog* d : {static_cast<QDialog*>(frm_Login), static_cast<QDialog*>(frm_XMLError),
                       static_cast<QDialog*>(frmWait), static_cast<QDialog*>(frmCoNowego),
                       static_cast<QDialog*>(frmNewDatabase), frmSelectEmployee, frmPercentages,
                       frmSelectOldForm, frmPrint, static_cast<QDialog*>(frmNotatki),
                       static_cast<QDialog*>(frmListaZalacznikow), static_cast<QDialog*>(frmSelectForm)})
        if (d) list.append(d);
    return list;
}

void CreateApplicationWindows(const std::function<void()>& beforeEach) {
    // beforeEach runs before each creation, including the first, so a caller can do its own work
    // between the steps.
    auto step = [&] {
        if (beforeEach) beforeEach();
    };
    step();
    // The main window comes first, because every other window is created as its child.
    App.frmMain = new TfrmMain();
    QWidget* owner = App.frmMain;
    step();
    App.frm_Login = new Tfrm_Login(owner);
    step();
    App.frm_XMLError = new Tfrm_XMLError(owner);
    step();
    App.frmWait = new TfrmWait(owner);
    step();
    App.frmCoNowego = new TfrmCoNowego(owner);
    step();
    App.frmNewDatabase = new TfrmNewDatabase(owner);
    step();
    App.frmSelectEmployee =
        new TPlaceholderWindow(QStringLiteral("frmSelectEmployee"), QStringLiteral("Wybierz..."), owner);
    step();
    App.frmPercentages = new TPlaceholderWindow(
        QStringLiteral("frmPercentages"), QStringLiteral("Podaj definicję stawki ryczałtu w Welkor"), owner);
    step();
    App.frmSelectOldForm = new TPlaceholderWindow(QStringLiteral("frmSelectOldForm"),
                                                  QStringLiteral("Wybierz dokument do pobrania"), owner);
    step();
    App.frmPrint = new TPlaceholderWindow(QStringLiteral("frmPrint"), QStringLiteral("Wydruk"), owner);
    step();
    App.frmNotatki = new TfrmNotatki(owner);
    step();
    // The data module is created after the notes window and before the attachment list and the
    // form chooser, and it reports its start-up through ShowStartupStatus.
    App.Dane = CreateDataModule(ShowStartupStatus);
    step();
    App.frmListaZalacznikow = new TfrmListaZalacznikow(owner);
    step();
    App.frmSelectForm = new TfrmSelectForm(owner);
}

TDane* CreateDataModule(const std::function<void(const QString&)>& status) {
    auto* dane = new TDane(GlobalKonfig());
    dane->startupStatus = status;
    // The wizard answers false while the new-database window does not exist, so the module can ask
    // for it without a check of its own.
    dane->newDatabaseWizard = [](DatabaseTarget& target) {
        return App.frmNewDatabase && App.frmNewDatabase->Execute(target);
    };
    // An exception is shown as an error and the module is still returned, so the caller always
    // receives a non-null module.
    try {
        dane->DataModuleCreate();
    } catch (const std::exception& e) {
        // Whatever went wrong, the program opens without a database rather than not at all.
        ShowBox(BoxError, QString::fromUtf8(e.what()));
    }
    return dane;
}

void DestroyApplicationWindows() {
    // The dialogs are children of the main window and go with it.
    delete App.frmMain;
    // The module pointer is kept before App is reset to its defaults, so no stale window pointer
    // stays reachable while the module is torn down.
    TDane* dane = App.Dane;
    App = AppWindows();
    if (dane) {
        try {
            dane->DataModuleDestroy();
        } catch (const std::exception& e) {
            ShowBox(BoxError, QString::fromUtf8(e.what()));
        }
        delete dane;
    }
    g_printer.reset();
}
