#pragma once
// A small HTTP server on 127.0.0.1 for tests, in a thread of its own so that a child process
// can use it too. Answers GET requests from a table of paths: a body, or a redirect.
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include "support/LoopbackServer.h"

class LoopbackHttp {
public:
    struct Answer {
        Answer(int status_ = 200, QByteArray body_ = {}, QByteArray location_ = {}, bool withLength_ = true)
            : status(status_), body(std::move(body_)), location(std::move(location_)),
              withLength(withLength_) {}
        int status;
        QByteArray body;
        QByteArray location; // for a redirect
        QByteArray contentType;
        bool withLength; // without: the body ends when the connection closes
        int dripMs = 0;  // set: after the head, one byte of the body every dripMs, for ever
    };

    explicit LoopbackHttp(QHash<QString, Answer> routes) : routes_(std::move(routes)) {}

    // Stops answering; the port is closed.
    void stop() { server_.stop(); }

    quint16 port() const { return server_.port(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QStringList requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }
    QByteArray lastRequestHead() const {
        QMutexLocker lock(&mutex_);
        return lastHead_;
    }

private:
    void answer(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray head = buffer.left(buffer.indexOf("\r\n\r\n"));
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        const QString path =
            first.size() > 1 ? QString::fromUtf8(QByteArray::fromPercentEncoding(first[1])) : QString();
        pending_.remove(socket);
        {
            QMutexLocker lock(&mutex_);
            requests_.append(path);
            lastHead_ = head;
        }
        QByteArray response;
        if (!routes_.contains(path)) {
            response = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 9\r\n\r\nnot found";
        } else {
            const Answer& a = routes_[path];
            if (a.dripMs > 0) {
                socket->write("HTTP/1.1 200 X\r\nConnection: close\r\n\r\n");
                auto* drip = new QTimer(socket);
                QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("4"); });
                drip->start(a.dripMs);
                return;
            }
            response = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
            if (!a.location.isEmpty()) response += "Location: " + a.location + "\r\n";
            if (!a.contentType.isEmpty()) response += "Content-Type: " + a.contentType + "\r\n";
            if (a.withLength) response += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
            response += "\r\n" + a.body;
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    QHash<QString, Answer> routes_;
    QHash<QTcpSocket*, QByteArray> pending_;
    mutable QMutex mutex_;
    QStringList requests_;
    QByteArray lastHead_;
    LoopbackServer server_{[this](QTcpSocket* socket) { answer(socket); }}; // last: stopped first
};
