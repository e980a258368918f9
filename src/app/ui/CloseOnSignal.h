#pragma once
// SIGTERM and SIGINT end the program as a person closing it would: dialogs over the main
// window end as if cancelled (an open editor rolls its document back), then the main window
// closes and the settings are written on the way out.
class QWidget;

// Installs the handlers (once; later calls only name the window), from the GUI thread. Before
// the main window exists (nullptr), a signal ends the dialogs of the start-up and is remembered,
// so that the start-up can end there.
void CloseOnTerminationSignals(QWidget* mainWindow);
// Whether a signal has asked the program to end.
bool TerminationRequested();

// What a signal triggers, callable directly: ends the topmost dialog, and once none is left,
// closes the main window.
void CloseOnRequest(QWidget* mainWindow);
