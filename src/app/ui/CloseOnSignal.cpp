/*
 * Ends the program on SIGTERM or SIGINT through the event loop, using a socket pair. The handler
 * only writes one byte into one end of the pair. A QSocketNotifier on the other end reads it in
 * the GUI thread, sets the termination flag and calls CloseOnRequest. CloseOnRequest ends the
 * topmost modal window and schedules itself again until no modal window is left, then closes the
 * main window.
 */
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

// A connected pair: the handler writes to [0], and the notifier reads from [1].
int g_pipe[2] = {-1, -1};
QPointer<QWidget> g_main;
QSocketNotifier* g_notifier = nullptr;
// Set only from the event loop, never from inside the handler.
bool g_requested = false;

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
        QTimer::singleShot(0, [main] { CloseOnRequest(main); });
        return;
    }
    if (main) main->close();
}

void CloseOnTerminationSignals(QWidget* mainWindow) {
    g_main = mainWindow;
    if (g_notifier) return;
    // The pair is created at most once. If socketpair fails, no notifier or handlers are
    // installed, and the signals keep their default action.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
    g_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(g_notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], &c, 1);
        g_requested = true;
        CloseOnRequest(g_main);
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() {
    return g_requested;
}
