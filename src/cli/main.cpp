// sumaris-cli: the program's engines without a window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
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
    const int status = RunCli(args);
    fb::ShutdownEngine();
    return status;
}
