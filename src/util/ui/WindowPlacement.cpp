/*
 * Saves a window's normal geometry and maximised state to the settings under FormPosGroup().
 * Restoring puts the saved rectangle on the screen under its top-left corner, fits it with
 * FitToScreen and moves it down to leave room for the title bar. Restore leaves maximising to the
 * caller through its return value; Save does nothing for a hidden window, so it must run while the
 * window is still shown.
 */
#include "util/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>

#include "util/Settings.h"

QRect FitToScreen(const QRect& wanted, const QRect& available) {
    if (!available.isValid()) return wanted;
    QRect r = wanted;
    // Shrinking comes first, then right and bottom, then left and top, so left and top win.
    // Example: a 400-wide rectangle at left 1800 on a 1920 area has its right edge at 2199 and
    // moves to left 1520.
    r.setWidth(qMin(r.width(), available.width()));
    r.setHeight(qMin(r.height(), available.height()));
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

namespace {

QRect availableAround(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool has(PlacementParts parts, PlacementParts part) {
    return (int(parts) & int(part)) != 0;
}

} // namespace

bool RestoreWindowPlacement(QWidget& window, const QString& name, PlacementParts parts) {
    auto settings = OpenSettings();
    settings->beginGroup(FormPosGroup());
    // INT_MIN marks a coordinate that was never saved, because negative values can be real places
    // on screens left of or above the primary one.
    const int left = settings->value(name + QStringLiteral("/Left"), INT_MIN).toInt();
    const int top = settings->value(name + QStringLiteral("/Top"), INT_MIN).toInt();
    const int width = settings->value(name + QStringLiteral("/Width"), 0).toInt();
    const int height = settings->value(name + QStringLiteral("/Height"), 0).toInt();
    const bool maximised = settings->value(name + QStringLiteral("/Maximized"), false).toBool();
    settings->endGroup();

    QSize size = window.size();
    // A saved size below the window's minimum, or one that is not positive, is ignored and the
    // present size is kept.
    if (has(parts, PlacementParts::Size) && width >= window.minimumWidth() &&
        height >= window.minimumHeight() && width > 0 && height > 0)
        size = QSize(width, height);
    const bool placed = has(parts, PlacementParts::Position) && left != INT_MIN && top != INT_MIN;
    const QPoint anchor = placed ? QPoint(left, top) : QPoint();
    // Without a saved place, the window is centred on the screen at the origin, or on the primary
    // screen when no screen holds that point.
    const QRect area = placed ? availableAround(anchor) : availableAround(QPoint());
    QRect r(QPoint(0, 0), size);
    if (placed)
        r.moveTopLeft(anchor);
    else if (area.isValid())
        r.moveCenter(area.center());
    r = FitToScreen(r, area);
    // setGeometry places the client area; leave room for the frame's title bar above it.
    if (window.isWindow() && area.isValid()) {
        const int frameTop = qMax(0, window.geometry().top() - window.frameGeometry().top());
        // When the frame adds no height above the client area (the two tops are equal), 30 pixels
        // stand in for the title bar.
        const int titleBar = frameTop > 0 ? frameTop : 30;
        if (r.top() < area.top() + titleBar) {
            r.moveTop(area.top() + titleBar);
            if (r.bottom() > area.bottom()) r.setBottom(area.bottom());
        }
    }
    window.setGeometry(r);
    return maximised;
}

void SaveWindowPlacement(const QWidget& window, const QString& name, PlacementParts parts) {
    if (!window.isVisible()) return;
    const bool maximised = window.isMaximized();
    // A maximised or minimised window saves its normal geometry, so it comes back at its
    // unmaximised size.
    const QRect normal = maximised || window.isMinimized() ? window.normalGeometry() : window.geometry();
    if (!normal.isValid()) return;
    auto settings = OpenSettings();
    settings->beginGroup(FormPosGroup());
    if (has(parts, PlacementParts::Position)) {
        settings->setValue(name + QStringLiteral("/Left"), normal.left());
        settings->setValue(name + QStringLiteral("/Top"), normal.top());
    }
    if (has(parts, PlacementParts::Size)) {
        settings->setValue(name + QStringLiteral("/Width"), normal.width());
        settings->setValue(name + QStringLiteral("/Height"), normal.height());
        // The maximised flag is saved with the size, so windows saved with Position only never
        // store it and are restored as not maximised.
        settings->setValue(name + QStringLiteral("/Maximized"), maximised);
    }
    settings->endGroup();
}
