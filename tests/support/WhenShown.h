#pragma once
// Waiting for a window the code under test opens modally (or for a popup menu) and acting in it,
// from the event loop that window runs.
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>

// Runs `then` once a window of type T other than `previous` is the active modal one (or, for a
// menu, the active popup); gives up after ten seconds.
template <typename T>
void WhenShown(std::function<void(T*)> then, QWidget* previous = nullptr, int tries = 200) {
    QTimer::singleShot(50, [then, previous, tries] {
        QWidget* w =
            std::is_same_v<T, QMenu> ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (auto* t = qobject_cast<T*>(w); t && w != previous) {
            then(t);
            return;
        }
        if (tries > 0)
            WhenShown<T>(then, previous, tries - 1);
        else
            ADD_FAILURE() << "window not shown: " << T::staticMetaObject.className();
    });
}
