#pragma once
// A local schema repository for tests: the shipped Repozytorium (shared schemas, catalog) with
// fixtures/registry laid over it, which holds, under their registry addresses, the official
// schemas kept as fixtures and the attachment parts of our test schemas (test_pit36.xsd,
// test_pit37.xsd import them by those addresses, as the authority's schemas do).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

inline const QString& ShippedRepository() {
    static const QString path = QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium");
    return path;
}

inline const QString& FixtureRegistry() {
    static const QString path = QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/registry");
    return path;
}

// Copies every file under `from` to the same relative path under `to`.
inline void CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

// Fills `folder` (created when missing) and returns it.
inline QString MakeFixtureRepository(const QString& folder) {
    QDir().mkpath(folder);
    CopyTree(ShippedRepository(), folder);
    CopyTree(FixtureRegistry(), folder);
    return folder;
}

// The files a loopback registry serves for the fixture mirror: URL path -> content.
inline void AddFixtureRegistryFiles(QHash<QString, QByteArray>& files) {
    const QString root = FixtureRegistry() + QStringLiteral("/crd.gov.pl");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) files.insert(file.mid(root.size()), f.readAll());
    }
}

// One fixture repository for the whole test program, made on first use.
inline QString SharedFixtureRepository() {
    static QTemporaryDir dir;
    static const QString folder = MakeFixtureRepository(dir.filePath(QStringLiteral("Repozytorium")));
    return folder;
}
