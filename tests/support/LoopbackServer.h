#pragma once
// A TCP server on 127.0.0.1 in a thread of its own, so that a child process can use it too: the
// data arriving on every connection is handed to `onData`, in that thread.
#include <QCoreApplication>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <functional>

class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(QTcpSocket*)> onData) : onData_(std::move(onData)) {
        anchor_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &anchor_,
            [this] {
                server_ = new QTcpServer;
                server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
                QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                    while (QTcpSocket* socket = server_->nextPendingConnection()) {
                        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                         [this, socket] { onData_(socket); });
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Stops answering; the port is closed.
    void stop() {
        if (!thread_.isRunning()) return;
        QMetaObject::invokeMethod(
            &anchor_,
            [this] {
                delete server_;
                server_ = nullptr;
                anchor_.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    quint16 port() const { return port_; }

private:
    std::function<void(QTcpSocket*)> onData_;
    QThread thread_;
    QObject anchor_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
};
