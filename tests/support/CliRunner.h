#pragma once
// Runs sumaris-cli from beside the test program, as a user would, and collects what it gave.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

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
