// The desktop program: splash, the fourteen application windows in their fixed order, event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

#include "app/ui/AppWindows.h"
#include "app/ui/CloseOnSignal.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtInteraction.h"
#include "app/ui/Splash.h"
#include "store/Dane.h"
#include "store/Firebird.h"
#include "util/Interaction.h"
#include "util/TaxYear.h"
#include "util/Texts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Every number text the program writes or reads uses "." (Qt and the C library alike;
    // QApplication has just applied the user's locale to the C library).
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");

    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QtInteraction interaction;
    SetInteraction(&interaction);

    // The data folder says which tax year the program is for; without a sound year it cannot
    // open the right database nor read the right forms.
    if (const QString problem = TaxYearProblem(); !problem.isEmpty()) {
        ShowBox(BoxError, problem);
        SetInteraction(nullptr);
        return 1;
    }

    // From here on a termination signal ends the start-up's dialogs as cancelled.
    CloseOnTerminationSignals(nullptr);

    Splash = new TSplash();
    Splash->show();
    Splash->repaint();

    QGuiApplication::setApplicationDisplayName(ProgramTitle());
    TestMode = CommandLineSwitch(QStringLiteral("/TEST")) == QStringLiteral("/TEST");

    CreateApplicationWindows([] { Splash->Step(); });
    Splash->Step();
    delete Splash;
    Splash = nullptr;

    // A database held by another copy of the program: that copy carries on, this one ends.
    if (App.Dane && App.Dane->DatabaseInUse()) {
        DestroyApplicationWindows();
        SetInteraction(nullptr);
        return 1;
    }
    // Asked to end while starting (the creation wizard, the login): end here.
    if (TerminationRequested()) {
        DestroyApplicationWindows();
        SetInteraction(nullptr);
        fb::ShutdownEngine();
        return 0;
    }

    App.frmMain->show();
    CloseOnTerminationSignals(App.frmMain);
    const int result = QApplication::exec();

    CloseProgress();
    HideInfoBox();
    DestroyApplicationWindows();
    SetInteraction(nullptr);
    // Every window and the store are gone: the embedded engine ends before the libraries do.
    fb::ShutdownEngine();
    return result;
}
