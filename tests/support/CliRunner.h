#pragma once
// Runs sumaris-cli from beside the test program, as a user would, and collects what it gave.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include "util/Encoding.h"

struct CliResult {
    int status;
    QByteArray out, err;
};

inline CliResult RunCliTool(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sumaris-cli"), args);
    // A tool that did not start, crashed or hung is a failure of the test, never "exit 0".
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "sumaris-cli did not start: " << p.errorString().toStdString();
        return {-1, {}, {}};
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "sumaris-cli did not finish: " << args.join(u' ').toStdString();
        return {-1, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    if (p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "sumaris-cli crashed: " << args.join(u' ').toStdString();
        return {-1, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Writes bytes to a file in a folder; its path.
inline QString WriteTestFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile f(QDir(folder).filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// Stores a document text with `db put` (under a declaration when a master is given), as a
// person scripting the tool would; the new document's id.
inline QString PutWithCli(const QString& db, const QString& file, const QString& type, const QString& text,
                          const QString& master = QString()) {
    WriteTextFile1250(file, text);
    QStringList args{QStringLiteral("db"), QStringLiteral("put"), QStringLiteral("--db"), db, type, file};
    if (!master.isEmpty()) args << QStringLiteral("--master") << master;
    const CliResult r = RunCliTool(args);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return QString::fromLatin1(r.out).trimmed();
}
