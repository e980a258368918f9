// sumaris-cli: the program's engines without a window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/CliCommands.h"
#include "store/Firebird.h"

int main(int argc, char** argv) {
    // Printing measures and draws text, which needs the GUI platform; it runs offscreen.
    bool printing = false;
    for (int i = 1; i < argc && i < 3; ++i)
        printing = printing || !std::strcmp(argv[i], "print") || !std::strcmp(argv[i], "script");
    std::unique_ptr<QCoreApplication> app;
    if (printing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) { // keeps the platform quiet on stderr
            const QString dir = QDir::tempPath() + QStringLiteral("/sumaris-runtime");
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    int status = RunCli(args);
    fb::ShutdownEngine();
    app.reset();
    // What could not be written is a failure, not a success.
    if (std::fflush(stdout) != 0 && status == 0) {
        std::fputs("sumaris-cli: the output could not be written\n", stderr);
        status = 2;
    }
    std::fflush(stderr);
    // The embedded engine may still be ending a service thread of a backup or restore after its
    // shutdown has returned; the library destructors of a normal exit would pull its ground away.
    // Every database is closed by now and every output written, so the process ends here.
    std::_Exit(status);
}
