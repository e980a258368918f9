#pragma once
// A Firebird server of a test's (or a benchmark's) own: the packaged binary, started on a free
// loopback port with its own configuration and security database (SYSDBA / plumtrees).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>

namespace firebird_server {

inline QString firstExisting(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFileInfo(c).isExecutable()) return c;
    return QString();
}

inline QString firstFolderWith(const QStringList& candidates, const QString& file) {
    for (const QString& c : candidates)
        if (QFile::exists(c + "/" + file)) return c;
    return QString();
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// A server of our own: its root folder holds firebird.conf (loopback only, our port, our
// security database), the lock files and the databases. Stopped when destroyed; the kernel
// kills it should this program die first.
class TestServer {
public:
    TestServer() {
        const QString server =
            firstExisting({"/usr/sbin/firebird", "/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/firebird",
                           "/opt/firebird/bin/firebird"});
        const QString isql = firstExisting(
            {QStandardPaths::findExecutable("isql-fb"), "/usr/bin/isql-fb", "/opt/firebird/bin/isql"});
        if (server.isEmpty())
            throw std::runtime_error("Firebird server binary not found (/usr/sbin/firebird): install the "
                                     "Debian package firebird3.0-server");
        if (isql.isEmpty())
            throw std::runtime_error("isql-fb not found: install the Debian package firebird3.0-utils");
        if (!root_.isValid()) throw std::runtime_error("no temporary folder");
        for (const char* sub : {"lock", "tmp", "data"})
            QDir(root_.path()).mkdir(sub);
        // Everything else of the installed root (messages, plugins) linked as it is. The
        // character sets are copied: the server ignores a module that is only a link.
        const QString installed = firstFolderWith(
            {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0", "/opt/firebird"},
            "firebird.msg");
        if (installed.isEmpty())
            throw std::runtime_error("Firebird root folder (with firebird.msg) not found");
        for (const QFileInfo& entry :
             QDir(installed).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString name = entry.fileName();
            if (name == u"firebird.conf" || name == u"databases.conf") continue;
            if (name != u"intl") {
                QFile::link(entry.absoluteFilePath(), root_.filePath(name));
                continue;
            }
            QDir(root_.path()).mkdir(name);
            for (const QFileInfo& f : QDir(entry.absoluteFilePath()).entryInfoList(QDir::Files))
                if (!QFile::copy(f.canonicalFilePath(), root_.filePath(name + "/" + f.fileName())))
                    throw std::runtime_error(("cannot copy " + f.absoluteFilePath()).toStdString());
        }
        writeFile(root_.filePath("databases.conf"), {});
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("FIREBIRD", root_.path());
        env_.insert("FIREBIRD_LOCK", root_.filePath("lock"));
        env_.insert("FIREBIRD_TMP", root_.filePath("tmp"));
        env_.remove("ISC_USER");
        env_.remove("ISC_PASSWORD");

        // The port goes into the configuration before the security database is made, as the
        // embedded isql reads the same file.
        QString failure;
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = freePort();
            writeConfiguration();
            if (attempt == 0) createSecurityDatabase(isql);
            binary_ = server;
            if (start(server, failure)) return;
        }
        throw std::runtime_error(("Firebird server did not start: " + failure).toStdString());
    }
    ~TestServer() { stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    QString address() const { return "127.0.0.1/" + QString::number(port_); }
    QString folder() const { return root_.filePath("data"); }

    bool running() const { return proc_ && proc_->state() != QProcess::NotRunning; }
    // Ends the server at once, as a crash or a pulled plug would (its databases stay on disk).
    void kill() {
        if (!proc_) return;
        proc_->kill();
        proc_->waitForFinished(15000);
        proc_.reset();
    }
    // Starts it again on the same port, after kill().
    void restart() {
        QString failure;
        if (!start(binary_, failure))
            throw std::runtime_error(("Firebird server did not restart: " + failure).toStdString());
    }

private:
    static int freePort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free loopback port");
        return probe.serverPort();
    }

    void writeConfiguration() {
        writeFile(root_.filePath("firebird.conf"), QStringLiteral("RemoteBindAddress = 127.0.0.1\n"
                                                                  "RemoteServicePort = %1\n"
                                                                  "SecurityDatabase = %2\n"
                                                                  "ServerMode = Super\n")
                                                       .arg(port_)
                                                       .arg(root_.filePath("security3.fdb"))
                                                       .toUtf8());
    }

    void createSecurityDatabase(const QString& isql) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(isql, {"-q", "-user", "SYSDBA"});
        p.write(QStringLiteral("create database '%1';\ncreate user SYSDBA password 'plumtrees';\ncommit;\n")
                    .arg(root_.filePath("security3.fdb"))
                    .toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error(("cannot create the security database: " + p.readAll()).toStdString());
    }

    bool start(const QString& binary, QString& failure) {
        proc_ = std::make_unique<QProcess>();
        proc_->setProcessEnvironment(env_);
        proc_->setProcessChannelMode(QProcess::MergedChannels);
        // A restore that runs out of backup asks the server's console for the next volume.
        proc_->setStandardInputFile(QProcess::nullDevice());
        proc_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        proc_->start(binary, {});
        if (!proc_->waitForStarted(10000)) {
            failure = binary + ": " + proc_->errorString();
            proc_.reset();
            return false;
        }
        for (int waited = 0; waited < 15000; waited += 100) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (s.waitForConnected(100)) return true;
            if (proc_->state() == QProcess::NotRunning) break;
            QThread::msleep(100);
        }
        failure = QStringLiteral("nothing listens on port %1; output: ").arg(port_) + proc_->readAll();
        stop();
        return false;
    }

    void stop() {
        if (!proc_) return;
        if (proc_->state() != QProcess::NotRunning) {
            proc_->terminate();
            if (!proc_->waitForFinished(15000)) {
                proc_->kill();
                proc_->waitForFinished(5000);
            }
        }
        proc_.reset();
    }

    QTemporaryDir root_;
    QString binary_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> proc_;
    int port_ = 0;
};

} // namespace firebird_server

using firebird_server::TestServer;
