#pragma once
// Store tests against a real Firebird server: one server per test program, started before its
// first test and stopped after its last, with a configuration that reaches it.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "store/DatabaseCreation.h"
#include "store/Firebird.h"
#include "store/GlobalKonfig.h"
#include "support/FirebirdServer.h"
#include "support/StoreFixture.h"
#include "util/Folders.h"

class ServerStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        try {
            server = new TestServer;
        } catch (const std::exception& e) {
            startFailure = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A test of a server that did not start fails with the reason; derived fixtures call this
    // through ASSERT_NO_FATAL_FAILURE before they use `server`.
    void SetUp() override {
        ASSERT_NE(server, nullptr) << startFailure;
        konfig = KonfigFor(QString(), server->address());
    }

    // A fresh copy of the template database in the server's folder, named `stem` and a number;
    // its path as the server sees it.
    static QString CopyTemplate(const QString& stem) {
        static int n = 0;
        const QString path = server->folder() + QStringLiteral("/%1%2.fb").arg(stem).arg(++n);
        EXPECT_TRUE(QFile::copy(TemplateDatabase(), path)) << path.toStdString();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    // A connection of its own to the configured database.
    fb::ConnectParams params() const {
        return LocalParams(ConnectionString(konfig.AdresSieciowySerwera, konfig.BazaDanych));
    }

    static inline TestServer* server = nullptr;
    static inline std::string startFailure;
    TGlobalKonfig konfig;
};
