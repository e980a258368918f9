#pragma once
// Databases for the store tests: one created from the creation scripts per test program,
// copied into a fresh temporary folder for every test that writes.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "forms/FormDocument.h"
#include "store/Dane.h"
#include "store/DatabaseCreation.h"
#include "store/Firebird.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"

inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("NULL") : v.toString().toStdString());
}
inline void PrintTo(const QList<QVariantList>& rows, std::ostream* os) {
    for (const QVariantList& r : rows) {
        *os << "{";
        for (const QVariant& v : r)
            PrintTo(v, os), *os << ";";
        *os << "}";
    }
}

// Every test database is made and opened with the program's default credentials.
inline DatabaseTarget LocalTarget(const QString& path) {
    return DatabaseTarget{QString(), path, kDefaultUser, kDefaultPassword};
}

// `database` is a path or a server's connection string.
inline fb::ConnectParams LocalParams(const QString& database) {
    fb::ConnectParams p;
    p.database = database;
    p.user = QString::fromLatin1(kDefaultUser);
    p.password = QString::fromLatin1(kDefaultPassword);
    return p;
}

// A workstation's configuration that opens the database at `path` (on `server` when given).
inline TGlobalKonfig KonfigFor(const QString& path, const QString& server = QString()) {
    TGlobalKonfig k;
    k.AdresSieciowySerwera = server;
    k.BazaDanych = path;
    k.Uzytkownik = QString::fromLatin1(kDefaultUser);
    k.Haslo = QString::fromLatin1(kDefaultPassword);
    return k;
}

// The same credentials for the archive (backups to `folder`, which ends with "/").
inline void UseArchive(TGlobalKonfig& k, const QString& folder) {
    k.ArchiwSciezka = folder;
    k.ArchiwUzytkownik = QString::fromLatin1(kDefaultUser);
    k.ArchiwHaslo = QString::fromLatin1(kDefaultPassword);
}

// ... and for last year's database at `path`.
inline void UseLastYear(TGlobalKonfig& k, const QString& path) {
    k.OLD_BazaDanych = path;
    k.OLD_Uzytkownik = QString::fromLatin1(kDefaultUser);
    k.OLD_Haslo = QString::fromLatin1(kDefaultPassword);
}

// The database every test copies; created on first use.
inline const QString& TemplateDatabase() {
    static QTemporaryDir dir;
    static const QString path = [] {
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        const QString p = dir.filePath(QStringLiteral("template.fb"));
        const CreationOutcome outcome = RunCreationScripts(LocalTarget(p));
        if (!outcome.ok) throw std::runtime_error(outcome.errors.join(u'\n').toStdString());
        return p;
    }();
    return path;
}

// Last year's database at konfig.OLD_BazaDanych: a copy of the template holding these documents
// (form type, document text), committed.
inline void MakeLastYearDatabase(const TGlobalKonfig& konfig,
                                 const QList<std::pair<QString, QString>>& documents) {
    ASSERT_TRUE(QFile::copy(TemplateDatabase(), konfig.OLD_BazaDanych));
    QFile::setPermissions(konfig.OLD_BazaDanych, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TGlobalKonfig old = konfig;
    old.BazaDanych = konfig.OLD_BazaDanych;
    TDane last(old);
    last.OpenDatabase();
    for (const auto& [type, text] : documents) {
        auto doc = FormDocument::create(type);
        doc->ApplyDocumentText(text);
        last.SaveDocument(true, *doc, false);
    }
    last.CommitAndRefresh(true);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        dbPath = dir.filePath(QStringLiteral("test.fb"));
        ASSERT_TRUE(QFile::copy(TemplateDatabase(), dbPath));
        QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir dir;
    QString dbPath;
};

// A data module open on the test's own database. A fixture that needs more in the configuration
// sets it in Configure, before the module opens.
class OpenStoreTest : public StoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StoreTest::SetUp());
        konfig = KonfigFor(dbPath);
        Configure(konfig);
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
    }
    virtual void Configure(TGlobalKonfig&) {}

    TGlobalKonfig konfig;
    std::unique_ptr<TDane> dane;
};
