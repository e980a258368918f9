#pragma once
// Where windows stand: kept in the settings file under FormPos/<window name>, and always put
// back within reach on the screens there are now (a place saved on a larger screen or a
// screen since removed must not leave a window, or its title bar, out of sight).
#include <QRect>
#include <QString>

class QWidget;

enum class PlacementParts {
    Position = 1,        // left and top only (dialogs of a fixed size)
    Size = 2,            // width and height only (centred windows)
    PositionAndSize = 3, // both
};

// The rectangle moved (and if need be shrunk) so that it lies wholly inside the available area.
QRect FitToScreen(const QRect& wanted, const QRect& available);

// Restores what was saved (or centres the window at its present size) on the screen under the
// saved place, or the primary screen. Returns whether the window was saved maximised.
bool RestoreWindowPlacement(QWidget& window, const QString& name, PlacementParts parts);
void SaveWindowPlacement(const QWidget& window, const QString& name, PlacementParts parts);
