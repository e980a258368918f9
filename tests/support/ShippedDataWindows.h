#pragma once
// Window tests over the shipped data folder: windows stay open when one closes, the settings go
// to a scratch folder of the test's own, and a window is shown and made active before it is used.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "util/Folders.h"

class ShippedDataWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QGuiApplication::setQuitOnLastWindowClosed(false);
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
    }
    void TearDown() override { SetAppFolder(QString()); }

    // Shows the window and waits until it is the active one.
    static void ShowActive(QWidget& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    QTemporaryDir dir;
};
