#pragma once
// The e-declarations gateway's two operations this program uses, as SOAP 1.1 calls over HTTPS
// (Qt Network): sendUnsignDocument and requestUPO. Each call waits for its answer in a local
// event loop (windows stay responsive) up to the configured timeout, and can be cancelled.
// Nothing of a request (the document, the amount) is ever written to a log.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

#include "efile/EfileSettings.h"
#include "store/Filings.h"

namespace efile {

struct GatewayAnswer {
    // True when the gateway answered with a status; otherwise `error` says what went wrong
    // (unreachable, timeout, cancelled, an answer that is not the gateway's).
    bool answered = false;
    QString error;
    bool fault = false; // the gateway refused the message with a SOAP fault (`error` says why)
    QString refId;
    int status = 0;
    QString statusText; // statusOpis
    QByteArray upo;     // requestUPO with status 200: the receipt as it came (UTF-8)
};

// The answer to one operation from the bytes of an HTTP body; `operation` is "sendUnsignDocument"
// or "requestUPO". A SOAP fault, a document type declaration, a foreign or missing element gives
// answered = false with the reason.
GatewayAnswer ParseGatewayAnswer(const QByteArray& body, const QString& operation);

// The receipt's fields; false with `error` when it has no Potwierdzenie.
bool ParseUpo(const QByteArray& upo, FilingReceipt* receipt, QString* error, bool* accepted = nullptr,
              QStringList* errors = nullptr);

class GatewayClient {
public:
    GatewayClient(QUrl url, EfileSettings settings);
    ~GatewayClient();
    GatewayClient(const GatewayClient&) = delete;
    GatewayClient& operator=(const GatewayClient&) = delete;

    // Checked before anything is sent (see GatewayUrlProblem).
    QString urlProblem() const { return GatewayUrlProblem(url_); }
    QUrl url() const { return url_; }

    GatewayAnswer sendUnsignDocument(const QByteArray& document);
    GatewayAnswer requestUPO(const QString& refId);

    // Asked while waiting; true ends the wait (the answer is an error "Przerwano").
    std::function<bool()> cancelled;
    // Waits `ms` in the event loop (between two UPO requests); false when cancelled meanwhile.
    bool pause(int ms);

private:
    GatewayAnswer call(const char* action, const QString& operation, const QByteArray& envelope);
    QUrl url_;
    EfileSettings settings_;
    struct Impl;
    Impl* d;
};

} // namespace efile
