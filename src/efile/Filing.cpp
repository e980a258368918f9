/*
 * Carries a declaration from the store to the gateway and follows it until the receipt (UPO)
 * arrives. `preview` exports, checks against the schema and inspects the document. `submit`
 * prepares the payload, sends it, repeats the send while the gateway asks for it again, and stores
 * a `FilingRow` for every answer. `askOnce` asks about one stored filing, and `waitForUpo` repeats
 * `askOnce` with growing pauses. `SendBatch` submits every item first and then polls all pending
 * ones in shared rounds. The `Filer` holds a reference to the store, a copy of the settings and
 * its own `GatewayClient`, whose cancellation check forwards to `Filer::cancelled`.
 */
#include "efile/Filing.h"

#include <QDateTime>
#include <QUrl>

#include "efile/EfileMessages.h"
#include "efile/GatewayProtocol.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlValidation.h"

namespace efile {

// An empty description is replaced, so `StatusMessage(401, "")` gives "Status 401: (bez opisu)".
QString StatusMessage(int status, const QString& text) {
    return EfileMessage(EfileMsg::StatusText, QString::number(status),
                        text.isEmpty() ? EfileMessage(EfileMsg::NoStatusDescription) : text);
}

// `client_` is built from the `gateway_` and `settings_` members, so those must be initialised
// first, which means being declared before it.
Filer::Filer(FilingStore& store, EfileSettings settings, QString gateway)
    : store_(store), settings_(std::move(settings)), gateway_(std::move(gateway)),
      client_(QUrl(gateway_), settings_) {
    // The lambda reads `Filer::cancelled` at each call, so a hook set after construction still
    // works, and an unset hook means not cancelled.
    client_.cancelled = [this] { return cancelled && cancelled(); };
}

void Filer::say(const QString& text) const {
    if (progress) progress(text);
}

// Addresses are compared as exact strings, and the test address is checked first.
QString Filer::gatewayDescription() const {
    if (gateway_ == settings_.testUrl) return EfileMessage(EfileMsg::TestGateway, gateway_);
    if (gateway_ == settings_.productionUrl) return EfileMessage(EfileMsg::ProductionGateway, gateway_);
    return EfileMessage(EfileMsg::OtherGateway, gateway_);
}

FilingPreview Filer::preview(int forId) {
    FilingPreview p;
    p.forId = forId;
    const std::optional<StoredDeclaration> d = store_.declaration(forId);
    if (!d) {
        p.refusal = EfileMessage(EfileMsg::DocumentNotFound, forId);
        return p;
    }
    // A nonzero `masterId` marks an attachment, which is sent only together with its declaration.
    if (d->masterId) {
        p.refusal = EfileMessage(EfileMsg::DocumentIsAttachment, forId);
        return p;
    }
    if (!FindDeclarationMapping(d->typeCode)) {
        p.refusal = EfileMessage(EfileMsg::NoEDeclaration);
        return p;
    }
    QList<StoredAttachment> attachments;
    for (const auto& a : d->attachments)
        attachments.append({a.first, a.second});
    XmlExportResult exported;
    // Any standard exception from the export becomes an `ExportFailed` refusal instead of reaching
    // the caller.
    try {
        exported = ExportDeclarationXml(d->typeCode, d->text, attachments);
    } catch (const std::exception& e) {
        p.refusal = EfileMessage(EfileMsg::ExportFailed, QString::fromUtf8(e.what()));
        return p;
    }
    if (!exported.produced) {
        p.refusal = EfileMessage(EfileMsg::NoSchemaFile);
        return p;
    }
    // What the schema refuses is never sent.
    XmlValidationOptions options;
    options.componentName = exported.componentName;
    const XmlValidationResult check = ValidateXmlData(
        exported.schemaLocation, QString::fromUtf8(exported.xml), true, exported.namespaceUri, options);
    switch (check.status) {
    case XmlValidationStatus::Valid:
        break;
    case XmlValidationStatus::Invalid:
        p.refusal = EfileMessage(EfileMsg::SchemaRefused, XmlErrorMessage(check));
        return p;
    case XmlValidationStatus::LoadFailed:
        p.refusal = EfileMessage(EfileMsg::CannotCheck, check.detail);
        return p;
    case XmlValidationStatus::SchemaUnavailable:
        // The form's schema is not in the local repository: the offline checks found nothing, and
        // the gateway checks against the schema itself (status 401).
        p.note = OfflineCheckedMessage();
        break;
    }
    // `p.refusal` is still empty at this point, so the inspection's refusal, if any, becomes the
    // preview's. The exported bytes are kept even when a refusal is set.
    const PreparedDocument inspected = InspectDeclaration(exported.xml);
    p.refusal = inspected.refusal;
    p.formCode = inspected.formCode;
    p.officeCode = inspected.officeCode;
    p.filer = inspected.filer;
    p.exported = exported.xml;
    return p;
}

// The checks run from cheapest to dearest: the gateway address before any export, then `preview`,
// then payload preparation. Each failure returns `Refused` with nothing sent or stored.
FilingOutcome Filer::submit(int forId, qint64 amountGrosze) {
    FilingOutcome out;
    if (const QString problem = client_.urlProblem(); !problem.isEmpty()) {
        out.kind = FilingOutcome::Refused;
        out.message = problem;
        return out;
    }
    say(EfileMessage(EfileMsg::Preparing));
    const FilingPreview p = preview(forId);
    if (!p.refusal.isEmpty()) {
        out.kind = FilingOutcome::Refused;
        out.message = p.refusal;
        return out;
    }
    const PreparedDocument doc = PrepareForSending(p.exported, amountGrosze);
    if (!doc.ok()) {
        out.kind = FilingOutcome::Refused;
        out.message = doc.refusal;
        return out;
    }
    say(EfileMessage(EfileMsg::SendingTo, gatewayDescription()));
    GatewayAnswer a;
    // At most kMaxRepeats + 1 sends are made, with a pause of `firstPollMs` between them. A
    // cancelled pause stops the loop and keeps the last answer.
    for (int attempt = 0; attempt <= kMaxRepeats; ++attempt) {
        a = client_.sendUnsignDocument(doc.payload);
        // 101: the gateway asks for the document again.
        if (!a.answered || ClassifyStatus(a.status) != StatusKind::Repeat || attempt == kMaxRepeats) break;
        if (!client_.pause(settings_.firstPollMs)) break;
    }
    if (!a.answered) {
        // Nothing reached the gateway, or nothing sensible came back: nothing is kept as sent.
        out.kind = FilingOutcome::Error;
        out.message = a.error;
        return out;
    }
    // A row is stored for every answered send, including rejections, together with the exact
    // payload and the amount.
    FilingRow row;
    row.forId = forId;
    row.sentAt = QDateTime::currentDateTime();
    row.gateway = gateway_;
    row.refId = a.refId;
    row.status = a.status;
    row.statusText = a.statusText;
    row.document = doc.payload;
    row.taxpayerId = doc.filer.id();
    out.filingId = store_.insert(row, amountGrosze);
    out.status = a.status;
    const StatusKind kind = ClassifyStatus(a.status);
    // A reference number with a pending, repeat or done status counts as sent, and the receipt is
    // then fetched through `askOnce`. A missing reference number or any other status counts as
    // rejected.
    if (!a.refId.isEmpty() && (kind == StatusKind::Pending || kind == StatusKind::Repeat)) {
        out.kind = FilingOutcome::Pending;
        out.message = EfileMessage(EfileMsg::Sent, a.refId);
    } else if (!a.refId.isEmpty() && kind == StatusKind::Done) {
        out.kind = FilingOutcome::Pending; // the receipt is asked for as usual
        out.message = EfileMessage(EfileMsg::Sent, a.refId);
    } else {
        out.kind = FilingOutcome::Rejected;
        out.message = EfileMessage(EfileMsg::NotAccepted, StatusMessage(a.status, a.statusText));
    }
    return out;
}

// The checks need no network and run in order: an unknown id returns a message with `kind` left at
// its default, a stored UPO is reported from the row, and a filing without a reference number is
// `Rejected` without asking the gateway.
FilingOutcome Filer::askOnce(int filingId) {
    FilingOutcome out;
    out.filingId = filingId;
    const std::optional<FilingRow> row = store_.byId(filingId);
    if (!row) {
        out.message = EfileMessage(EfileMsg::NoSuchFiling, filingId);
        return out;
    }
    if (!row->upo.isEmpty()) {
        out.kind = FilingOutcome::UpoReceived;
        out.status = row->status.value_or(200);
        out.receipt = row->receipt;
        out.message = EfileMessage(EfileMsg::UpoReceived, row->receipt.number);
        return out;
    }
    if (row->refId.isEmpty()) {
        out.kind = FilingOutcome::Rejected;
        out.status = row->status.value_or(0);
        out.message = EfileMessage(EfileMsg::NoReferenceNumber, StatusMessage(out.status, row->statusText));
        return out;
    }
    // A send is asked about where it was sent, whatever the gateway chosen now.
    GatewayClient own(QUrl(row->gateway), settings_);
    own.cancelled = client_.cancelled;
    GatewayClient& client = row->gateway == gateway_ ? client_ : own;
    const GatewayAnswer a = client.requestUPO(row->refId);
    if (!a.answered) {
        out.kind = FilingOutcome::Error;
        out.message = a.error;
        return out;
    }
    out.status = a.status;
    switch (ClassifyStatus(a.status)) {
    // A done status with an empty UPO saves only the status and stays `Pending`, so polling goes
    // on.
    case StatusKind::Done: {
        if (a.upo.isEmpty()) {
            store_.updateStatus(filingId, a.status, a.statusText);
            out.kind = FilingOutcome::Pending;
            out.message = EfileMessage(EfileMsg::DoneWithoutUpo);
            return out;
        }
        FilingReceipt receipt;
        QString error;
        // An unreadable UPO is still stored and reported as `UpoReceived`; only the message
        // changes to the parser's error.
        const bool readable = ParseUpo(a.upo, &receipt, &error);
        // The receipt is kept as it came, readable or not.
        store_.storeUpo(filingId, a.status, a.statusText, a.upo, receipt);
        out.kind = FilingOutcome::UpoReceived;
        out.receipt = receipt;
        out.message = readable
                          ? EfileMessage(EfileMsg::UpoReceived, receipt.number) +
                                (a.statusText.isEmpty() ? QString() : QStringLiteral("\n") + a.statusText)
                          : error;
        return out;
    }
    case StatusKind::Pending:
    case StatusKind::Repeat:
        store_.updateStatus(filingId, a.status, a.statusText);
        out.kind = FilingOutcome::Pending;
        out.message = StatusMessage(a.status, a.statusText);
        return out;
    case StatusKind::Unknown:
    case StatusKind::Rejected:
    case StatusKind::Other:
        break;
    }
    // Unknown, rejected and other statuses are all stored and reported as `Rejected`. Only the
    // unknown case names the reference number.
    store_.updateStatus(filingId, a.status, a.statusText);
    out.kind = FilingOutcome::Rejected;
    out.message =
        ClassifyStatus(a.status) == StatusKind::Unknown
            ? EfileMessage(EfileMsg::UnknownReference, row->refId, StatusMessage(a.status, a.statusText))
            : EfileMessage(EfileMsg::Rejected, StatusMessage(a.status, a.statusText));
    return out;
}

FilingOutcome Filer::waitForUpo(int filingId) {
    double interval = settings_.firstPollMs;
    FilingOutcome out;
    out.kind = FilingOutcome::Pending;
    out.filingId = filingId;
    for (int n = 1; n <= settings_.pollLimit; ++n) {
        say(EfileMessage(EfileMsg::WaitingForUpo, QString::number(n), QString::number(settings_.pollLimit)));
        if (!client_.pause(int(interval))) {
            out.message = EfileMessage(EfileMsg::WaitCancelled);
            return out;
        }
        out = askOnce(filingId);
        // Anything other than `Pending`, including `Error`, ends the wait at once.
        if (out.kind != FilingOutcome::Pending) return out;
        interval = qMin(interval * settings_.pollGrowth, double(settings_.maxPollIntervalMs));
    }
    // Reached after `pollLimit` questions; the last answer's message is kept inside the final
    // text.
    out.message = EfileMessage(EfileMsg::NoUpoYetStatus, out.message);
    return out;
}

// Only a `Pending` submission is followed by polling; refusals, errors and rejections are returned
// as `submit` gave them.
FilingOutcome Filer::send(int forId, qint64 amountGrosze) {
    FilingOutcome out = submit(forId, amountGrosze);
    if (out.kind != FilingOutcome::Pending) return out;
    return waitForUpo(out.filingId);
}

// Returns one outcome per item, in item order. `done` is called for each item once, as soon as it
// is final: at once for refusals, errors and rejections, and later, or after the last round, for
// pending items. Cancellation is checked before each submit, and skipped items are marked
// `Refused`.
QList<FilingOutcome> SendBatch(Filer& filer, const QList<BatchItem>& items,
                               const std::function<void(int, const FilingOutcome&)>& done) {
    QList<FilingOutcome> outcomes;
    QList<int> pending;
    for (int i = 0; i < items.size(); ++i) {
        if (filer.cancelled && filer.cancelled()) {
            FilingOutcome o;
            o.kind = FilingOutcome::Refused;
            o.message = EfileMessage(EfileMsg::CancelledBeforeSend);
            outcomes.append(o);
            if (done) done(i, o);
            continue;
        }
        // One document's failure never stops the others.
        FilingOutcome o;
        try {
            o = filer.submit(items[i].forId, items[i].amountGrosze);
        } catch (const std::exception& e) {
            o.kind = FilingOutcome::Error;
            o.message = QString::fromUtf8(e.what());
        }
        outcomes.append(o);
        if (o.kind == FilingOutcome::Pending)
            pending.append(i);
        else if (done)
            done(i, o);
    }
    // One pause per round covers every pending filing, and the interval grows as in `waitForUpo`.
    // A cancelled pause ends the polling, and the remaining items are reported below.
    double interval = filer.settings().firstPollMs;
    for (int round = 1; round <= filer.settings().pollLimit && !pending.isEmpty(); ++round) {
        if (!filer.client().pause(int(interval))) break;
        QList<int> still;
        for (int i : pending) {
            FilingOutcome o;
            try {
                o = filer.askOnce(outcomes[i].filingId);
            } catch (const std::exception& e) {
                o.kind = FilingOutcome::Error;
                o.filingId = outcomes[i].filingId;
                o.message = QString::fromUtf8(e.what());
            }
            // A failed question leaves the send pending; it is asked again next round.
            if (o.kind == FilingOutcome::Error) o.kind = FilingOutcome::Pending;
            outcomes[i] = o;
            if (o.kind == FilingOutcome::Pending)
                still.append(i);
            else if (done)
                done(i, o);
        }
        pending = still;
        interval = qMin(interval * filer.settings().pollGrowth, double(filer.settings().maxPollIntervalMs));
    }
    // Filings still pending after the rounds have their last status message replaced by
    // `NoUpoYet`.
    for (int i : pending) {
        outcomes[i].message = EfileMessage(EfileMsg::NoUpoYet);
        if (done) done(i, outcomes[i]);
    }
    return outcomes;
}

} // namespace efile
