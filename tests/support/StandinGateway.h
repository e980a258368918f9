#pragma once
// The gateway stand-in (tests/gateway/standin.py) started on a free port for one test and
// stopped with it.
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

class StandinGateway {
public:
    explicit StandinGateway(const QStringList& options) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(
            QStringLiteral("python3"),
            QStringList{QStringLiteral(SOURCE_ROOT "/tests/gateway/standin.py"), QStringLiteral("0")} +
                options);
        if (!process_.waitForStarted(10000)) {
            ADD_FAILURE() << "the stand-in did not start: " << process_.errorString().toStdString();
            return;
        }
        // The first line of its output is the port it listens on.
        while (!process_.canReadLine() && process_.state() == QProcess::Running)
            process_.waitForReadyRead(10000);
        port_ = process_.readLine().trimmed().toUShort();
        if (port_ == 0)
            ADD_FAILURE() << "the stand-in gave no port: " << process_.readAllStandardError().toStdString();
    }
    ~StandinGateway() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    quint16 port() const { return port_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/uslugi/dokumenty").arg(port_); }

private:
    QProcess process_;
    quint16 port_ = 0;
};
