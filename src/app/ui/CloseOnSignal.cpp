#include "app/ui/CloseOnSignal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "forms/ui/FormEditor.h"

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop does the rest.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &c, 1);
}

QWidget* topModal() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) return w;
    return nullptr;
}

} // namespace

void CloseOnRequest(QWidget* mainWindow) {
    QPointer<QWidget> main(mainWindow);
    if (QWidget* modal = topModal()) {
        if (auto* editor = qobject_cast<FormEditorWindow*>(modal))
            editor->Abandon();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The dialog's own loop returns first; the next one (or the main window) follows.
        QTimer::singleShot(0, [main] {
            if (main) CloseOnRequest(main);
        });
        return;
    }
    if (main) main->close();
}

void CloseOnTerminationSignals(QWidget* mainWindow) {
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [mainWindow] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], &c, 1);
        CloseOnRequest(mainWindow);
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
