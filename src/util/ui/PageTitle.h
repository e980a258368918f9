#pragma once
// The dark caption band at the top of every page of the main window.
#include <QString>

class QLabel;
class QWidget;

QLabel* PageTitle(const QString& title, QWidget* parent);
