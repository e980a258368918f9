/*
 * Requests are collected and answered in the server's thread: read() adds each socket's bytes to
 * its buffer in pending_ until the head and a Content-Length body are complete, records both under
 * mutex_ so the test thread can fetch them through heads() and bodies(), then writes whatever
 * answer_ returns and disconnects. soap(), sendAnswer() and upoAnswer() build ready-made replies
 * for answer_ to return.
 */
#pragma once
// A scripted SOAP endpoint on 127.0.0.1 for the client's tests, in a thread of its own: every
// POST's body is handed to `answer`, whose reply is sent back as it is (status line, headers
// and body), or never when it returns an empty reply (a gateway that does not answer).
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QTcpSocket>
#include <functional>

#include "support/LoopbackServer.h"

class FakeGateway {
public:
    using Handler = std::function<QByteArray(const QByteArray& head, const QByteArray& body)>;

    explicit FakeGateway(Handler answer) : answer_(std::move(answer)) {}

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/uslugi/dokumenty").arg(server_.port()); }
    QList<QByteArray> bodies() const {
        QMutexLocker lock(&mutex_);
        return bodies_;
    }
    QList<QByteArray> heads() const {
        QMutexLocker lock(&mutex_);
        return heads_;
    }

    // A SOAP 1.1 answer with HTTP 200.
    static QByteArray soap(const QByteArray& inner, int http = 200) {
        const QByteArray body = "<?xml version='1.0' encoding='UTF-8'?><soapenv:Envelope "
                                "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>" +
                                inner + "</soapenv:Body></soapenv:Envelope>";
        // Content-Length counts the envelope's bytes, and "Connection: close" matches read()
        // disconnecting once the reply is written.
        return "HTTP/1.1 " + QByteArray::number(http) +
               " X\r\nContent-Type: text/xml; charset=UTF-8\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    static QByteArray sendAnswer(const QByteArray& refId, int status, const QByteArray& text) {
        // The refId element is left out when refId is empty, as is the upo element when upoCdata
        // is empty.
        return soap("<ns:sendUnsignDocumentResponse xmlns:ns=\"https://bramka.e-deklaracje.mf.gov.pl/xsd\">" +
                    (refId.isEmpty() ? QByteArray() : "<ns:refId>" + refId + "</ns:refId>") + "<ns:status>" +
                    QByteArray::number(status) + "</ns:status><ns:statusOpis>" + text +
                    "</ns:statusOpis></ns:sendUnsignDocumentResponse>");
    }
    static QByteArray upoAnswer(int status, const QByteArray& text, const QByteArray& upoCdata = {}) {
        return soap("<ns:requestUPOResponse xmlns:ns=\"https://bramka.e-deklaracje.mf.gov.pl/xsd\">" +
                    (upoCdata.isEmpty() ? QByteArray() : "<ns:upo><![CDATA[" + upoCdata + "]]></ns:upo>") +
                    "<ns:status>" + QByteArray::number(status) + "</ns:status><ns:statusOpis>" + text +
                    "</ns:statusOpis></ns:requestUPOResponse>");
    }

private:
    void read(QTcpSocket* s) {
        // pending_ is only used in the server thread, so it needs no lock.
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buf.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // With the blank line at end = 100 and length 42, the request is complete only once 146
        // bytes have arrived.
        if (buf.size() < end + 4 + length) return;
        const QByteArray body = buf.mid(end + 4, length);
        // Bytes past the body are dropped with the buffer.
        pending_.remove(s);
        {
            QMutexLocker lock(&mutex_);
            heads_.append(head);
            bodies_.append(body);
        }
        const QByteArray reply = answer_(head, body);
        // The socket stays open, so the client waits until its own timeout.
        if (reply.isEmpty()) return; // never answers
        s->write(reply);
        s->disconnectFromHost();
    }

    Handler answer_;
    QHash<QTcpSocket*, QByteArray> pending_;
    // The lock is mutable so the const accessors can take it.
    mutable QMutex mutex_;
    QList<QByteArray> bodies_, heads_;
    LoopbackServer server_{[this](QTcpSocket* s) { read(s); }}; // last: stopped first
};
