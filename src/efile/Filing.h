#pragma once
// Filing a stored declaration: export it through the program's export, check it, append the
// authorisation data, send it, then ask for the receipt (UPO) until the gateway's answer is final,
// keeping every send and every answer in the store as they come. Used by the windows and by
// sumaris-cli alike; no window is opened here.
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "efile/AuthorisationData.h"
#include "efile/EfileSettings.h"
#include "efile/GatewayClient.h"
#include "store/Filings.h"

namespace efile {

struct FilingOutcome {
    enum Kind {
        UpoReceived, // the receipt is stored
        Rejected,    // the gateway refused the document (status and its text)
        Pending,     // sent; the receipt is not there yet (ask again later)
        Refused,     // not sent: the program refused it before sending
        Error,       // not sent, or no answer: the gateway could not be reached or answered garbage
    };
    Kind kind = Error;
    int filingId = 0; // the stored send; 0 when nothing was stored
    int status = 0;
    QString message; // for the person, in Polish
    FilingReceipt receipt;
};

// What would be sent: the filer, the form and where it goes (the question before sending).
struct FilingPreview {
    QString refusal; // empty when the document may be sent
    QString note;    // e.g. that the form's schema was not at hand for a full check
    int forId = 0;
    QString formCode, officeCode;
    FilerIdentity filer;
    QByteArray exported; // the validated export, without authorisation data
};

class Filer {
public:
    // `gateway` is an address (EfileSettings::resolveGateway).
    Filer(FilingStore& store, EfileSettings settings, QString gateway);

    // Exports and checks the stored document; the preview tells what would be sent or why not.
    FilingPreview preview(int forId);
    // Sends the document (once) and stores the send; Pending with the send's id when the gateway
    // took it for processing. Does not wait for the receipt.
    FilingOutcome submit(int forId, qint64 amountGrosze);
    // One question about a stored send; the answer is stored.
    FilingOutcome askOnce(int filingId);
    // Asks with a growing interval until the answer is final or the configured limit is reached.
    FilingOutcome waitForUpo(int filingId);
    // submit, then waitForUpo.
    FilingOutcome send(int forId, qint64 amountGrosze);

    // Progress texts ("Wysyłanie…", "Oczekiwanie na UPO…").
    std::function<void(const QString&)> progress;
    // Asked while waiting; true stops (the send, if made, stays pending).
    std::function<bool()> cancelled;

    QString gateway() const { return gateway_; }
    // "bramka testowa" / "bramka produkcyjna" / the address.
    QString gatewayDescription() const;
    const EfileSettings& settings() const { return settings_; }
    GatewayClient& client() { return client_; }

private:
    void say(const QString& text) const;
    FilingStore& store_;
    EfileSettings settings_;
    QString gateway_;
    GatewayClient client_;
};

// A batch: every document sent one after another, then all pending ones asked about in rounds.
// `done` is told the outcome of each document as it becomes final (or stays pending at the end).
struct BatchItem {
    int forId = 0;
    qint64 amountGrosze = 0;
};
QList<FilingOutcome> SendBatch(Filer& filer, const QList<BatchItem>& items,
                               const std::function<void(int index, const FilingOutcome&)>& done = {});

// "Status 412: ..." with the gateway's text.
QString StatusMessage(int status, const QString& text);

} // namespace efile
