#pragma once
// SIGTERM and SIGINT end the program as a person closing it would: dialogs over the main
// window end as if cancelled (an open editor rolls its document back), then the main window
// closes and the settings are written on the way out.
class QWidget;

// Installs the handlers; the main window is closed when a signal arrives. Call once, from the
// GUI thread, after the window exists.
void CloseOnTerminationSignals(QWidget* mainWindow);

// What a signal triggers, callable directly: ends the topmost dialog, and once none is left,
// closes the main window.
void CloseOnRequest(QWidget* mainWindow);
