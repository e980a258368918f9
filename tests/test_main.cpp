// Shared main for every test program: a Qt application object (offscreen for
// widget tests) so that code relying on QCoreApplication works as in the program.
#include <QCoreApplication>
#include <QTemporaryDir>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "store/Firebird.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never touch the person's own settings, data or cache: every per-user folder of
    // this run is a temporary one.
    QTemporaryDir home;
    if (!home.isValid()) return 3;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(var, home.filePath(QString::fromLatin1(var)).toLocal8Bit().constData(), 1);
#ifdef QT_WIDGETS_LIB
    QApplication app(argc, argv);
#elif defined(QT_GUI_LIB)
    QGuiApplication app(argc, argv); // fonts and images of the printouts
#else
    QCoreApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    // As the command-line tool ends: the embedded engine shut down, and no library destructors
    // under a service thread of a backup or restore that may still be ending.
    fb::ShutdownEngine();
    home.remove();
    std::fflush(nullptr);
    std::_Exit(result);
}
