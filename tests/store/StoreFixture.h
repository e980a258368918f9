/*
 * Builds one template database per test program by running the creation scripts into a static
 * temporary folder, and gives each StoreTest its own writable copy of it in a fresh temporary
 * folder. TemplateDatabase does the creation lazily on its first call, so StoreTest::SetUp and any
 * test that opens the template directly share that single run. LocalTarget and LocalParams
 * describe the same local file and fixed account, one for the creation scripts and one for direct
 * connections. The PrintTo overloads let gtest show query results readably when an equality check
 * fails.
 */
#pragma once
// Databases for the store tests: one created from the creation scripts per test program,
// copied into a fresh temporary folder for every test that writes.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

#include "store/DatabaseCreation.h"
#include "store/Firebird.h"
#include "util/Folders.h"

// A null value prints as NULL, so it can be told apart from an empty string in a failure message.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("NULL") : v.toString().toStdString());
}
// Each row prints in braces with a semicolon after every value, e.g. {1;KOWALSKI;}.
inline void PrintTo(const QList<QVariantList>& rows, std::ostream* os) {
    for (const QVariantList& r : rows) {
        *os << "{";
        for (const QVariant& v : r)
            PrintTo(v, os), *os << ";";
        *os << "}";
    }
}

inline DatabaseTarget LocalTarget(const QString& path) {
    return DatabaseTarget{QString(), path, "SYSDBA", "plumtrees"};
}

inline fb::ConnectParams LocalParams(const QString& path) {
    fb::ConnectParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("plumtrees");
    return p;
}

// The database every test copies; created on first use.
inline const QString& TemplateDatabase() {
    static QTemporaryDir dir;
    // The lambda runs only on the first call. If it throws, the static is not initialised and the
    // next call tries the creation again.
    static const QString path = [] {
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        const QString p = dir.filePath(QStringLiteral("template.fb"));
        const CreationOutcome outcome = RunCreationScripts(LocalTarget(p));
        if (!outcome.ok) throw std::runtime_error(outcome.errors.join(u'\n').toStdString());
        return p;
    }();
    return path;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        dbPath = dir.filePath(QStringLiteral("test.fb"));
        ASSERT_TRUE(QFile::copy(TemplateDatabase(), dbPath));
        // Gives the owner read and write access to the copy, so the tests can open it for writing.
        QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir dir;
    QString dbPath;
};
