/*
 * Parses the gateway's SOAP answers and its UPO receipts, and carries out the two gateway
 * operations over Qt Network. sendUnsignDocument and requestUPO each wrap their content in a SOAP
 * 1.1 envelope and pass it to call. call posts it, waits in a local event loop bounded by the
 * timeout, the size limit and the cancelled callback, then hands the body to ParseGatewayAnswer.
 * The UPO bytes that answer carries are read separately by ParseUpo.
 */
#include "efile/GatewayClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "efile/EfileMessages.h"
#include "efile/GatewayProtocol.h"
#include "xml/XmlDom.h"

namespace efile {

namespace {

// With an empty localName this returns the first child of any name; a null parent gives a null
// node.
XmlNode firstElement(const XmlNode& parent, const QString& localName = QString()) {
    if (!parent) return XmlNode();
    for (const XmlNode& c : parent.children())
        if (localName.isEmpty() || c.localName() == localName) return c;
    return XmlNode();
}

// Depth-first, parent before children; branches deeper than 64 levels are not searched, so a
// deeply nested document cannot exhaust the stack.
XmlNode findDeep(const XmlNode& node, const QString& localName, int depth = 0) {
    if (!node || depth > 64) return XmlNode();
    if (node.localName() == localName) return node;
    for (const XmlNode& c : node.children())
        if (XmlNode found = findDeep(c, localName, depth + 1)) return found;
    return XmlNode();
}

// The whole body is upper-cased first, so "<!doctype" in any letter case is caught too.
bool hasDoctype(const QByteArray& body) {
    return body.toUpper().contains("<!DOCTYPE");
}

// Collapses runs of whitespace, then cuts to 300 characters plus an ellipsis, so gateway or parser
// texts stay short in messages.
QString shortText(QString s) {
    s = s.simplified();
    return s.size() > 300 ? s.left(300) + QStringLiteral("…") : s;
}

} // namespace

// The checks run in order: empty body, DOCTYPE, parse, SOAP envelope, body element, fault,
// expected response element, numeric status. Each failure returns at once with answered still
// false.
GatewayAnswer ParseGatewayAnswer(const QByteArray& body, const QString& operation) {
    GatewayAnswer a;
    // Wraps the specific reason inside the general "answer unreadable" message.
    const auto notGateway = [](EfileMsg why) {
        return EfileMessage(EfileMsg::AnswerUnreadable, EfileMessage(why));
    };
    if (body.trimmed().isEmpty()) {
        a.error = notGateway(EfileMsg::EmptyAnswer);
        return a;
    }
    // A SOAP message never carries a document type declaration; one is refused unread.
    if (hasDoctype(body)) {
        a.error = notGateway(EfileMsg::HasDoctype);
        return a;
    }
    try {
        const XmlDocument doc = XmlDocument::parse(body, QStringLiteral("odpowiedz.xml"));
        const XmlNode envelope = doc.documentElement();
        const QString ns = envelope.namespaceUri();
        if (envelope.localName() != u"Envelope" ||
            (ns != QLatin1String(kSoap11Envelope) && ns != QLatin1String(kSoap12Envelope))) {
            a.error = notGateway(EfileMsg::NotSoap);
            return a;
        }
        // A missing Body gives a null node, and firstElement of a null node is null again, so both
        // cases end in NoMessageBody.
        const XmlNode bodyNode = firstElement(envelope, QStringLiteral("Body"));
        const XmlNode answer = firstElement(bodyNode);
        if (!answer) {
            a.error = notGateway(EfileMsg::NoMessageBody);
            return a;
        }
        if (answer.localName() == u"Fault") {
            // faultstring is the SOAP 1.1 fault text; a SOAP 1.2 fault has its text nested under
            // Reason, hence the deep search.
            QString reason = firstElement(answer, QStringLiteral("faultstring")).text();
            if (reason.isEmpty()) reason = findDeep(answer, QStringLiteral("Text")).text();
            a.error = EfileMessage(EfileMsg::GatewayFault, shortText(reason));
            a.fault = true;
            return a;
        }
        // For the operation "requestUPO" the element must be named "requestUPOResponse".
        if (answer.localName() != operation + QStringLiteral("Response")) {
            a.error = EfileMessage(EfileMsg::AnswerUnreadable,
                                   EfileMessage(EfileMsg::UnexpectedElement, answer.localName()));
            return a;
        }
        bool ok = false;
        const XmlNode status = firstElement(answer, QStringLiteral("status"));
        // A missing status element or non-numeric text leaves ok false, so the answer counts as
        // not the gateway's.
        a.status = status ? status.text().trimmed().toInt(&ok) : 0;
        if (!ok) {
            a.error = notGateway(EfileMsg::NoStatus);
            return a;
        }
        a.refId = firstElement(answer, QStringLiteral("refId")).text().trimmed();
        a.statusText = firstElement(answer, QStringLiteral("statusOpis")).text().trimmed();
        // The receipt arrives as element text; it is kept as UTF-8 bytes for ParseUpo.
        if (const XmlNode upo = firstElement(answer, QStringLiteral("upo"))) a.upo = upo.text().toUtf8();
        a.answered = true;
    } catch (const XmlError& e) {
        a.error = EfileMessage(EfileMsg::AnswerUnreadable, shortText(QString::fromUtf8(e.what())));
    }
    return a;
}

// Each output is written only when its pointer is given. The receipt is written only after the
// reference number is found, so on failure *receipt is left as it was.
bool ParseUpo(const QByteArray& upo, FilingReceipt* receipt, QString* error, bool* accepted,
              QStringList* errors) {
    const auto fail = [&](const QString& why) {
        if (error) *error = EfileMessage(EfileMsg::UpoUnreadable, why);
        return false;
    };
    if (upo.trimmed().isEmpty()) return fail(EfileMessage(EfileMsg::EmptyDocument));
    if (hasDoctype(upo)) return fail(EfileMessage(EfileMsg::HasDoctype));
    try {
        const XmlDocument doc = XmlDocument::parse(upo, QStringLiteral("upo.xml"));
        // The receipt lies inside the signature that envelops it; it is found by its name.
        const XmlNode p = findDeep(doc.documentElement(), QStringLiteral("Potwierdzenie"));
        if (!p) return fail(EfileMessage(EfileMsg::NoConfirmation));
        // Reads only direct children of Potwierdzenie; a missing element reads as its text after
        // trimming.
        const auto text = [&](const char* name) {
            return firstElement(p, QString::fromLatin1(name)).text().trimmed();
        };
        FilingReceipt r;
        r.number = text("NumerReferencyjny");
        r.receivedAt = text("DataWplyniecia");
        r.officeCode = text("KodUrzedu");
        r.formCode = text("KodFormularza");
        // Takes the first of these elements whose text is not empty, e.g. PESEL1 when NIP1 is
        // absent.
        for (const char* n : {"NIP1", "PESEL1", "NumerIdentyfikacyjny"})
            if (r.ident1.isEmpty()) r.ident1 = text(n);
        for (const char* n : {"NIP2", "PESEL2"})
            if (r.ident2.isEmpty()) r.ident2 = text(n);
        r.digest = text("SkrotDokumentu").simplified();
        if (r.number.isEmpty()) return fail(EfileMessage(EfileMsg::NoReferenceInUpo));
        if (receipt) *receipt = r;
        // Only an explicit "false" or "0" marks the receipt as not accepted; an absent Przyjeto
        // counts as accepted.
        if (accepted) *accepted = text("Przyjeto") != u"false" && text("Przyjeto") != u"0";
        if (errors) {
            errors->clear();
            // Collects every direct Blad child in document order; the list is cleared first, so it
            // holds only this receipt's errors.
            for (const XmlNode& c : p.children())
                if (c.localName() == u"Blad") errors->append(c.text().trimmed());
        }
        return true;
    } catch (const XmlError& e) {
        return fail(shortText(QString::fromUtf8(e.what())));
    }
}

// ---------------------------------------------------------------------------------------------

struct GatewayClient::Impl {
    QNetworkAccessManager manager;
};

GatewayClient::GatewayClient(QUrl url, EfileSettings settings)
    : url_(std::move(url)), settings_(std::move(settings)), d(new Impl) {
    // Every request from this client goes through the manager, so the proxy setting applies to
    // both operations.
    ApplyProxySetting(d->manager, settings_.proxy);
}

GatewayClient::~GatewayClient() {
    // d is owned here; the class is not copyable, so only one owner ever deletes it.
    delete d;
}

// Waits in slices of at most 100 ms and checks cancelled between them. A wait of 0 ms or less
// returns at once.
bool GatewayClient::pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (cancelled && cancelled()) return false;
        QEventLoop loop;
        QTimer::singleShot(qMin<qint64>(100, ms - clock.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !(cancelled && cancelled());
}

// A URL problem ends the call before any connection is made.
GatewayAnswer GatewayClient::call(const char* action, const QString& operation, const QByteArray& envelope) {
    GatewayAnswer a;
    if (const QString problem = urlProblem(); !problem.isEmpty()) {
        a.error = problem;
        return a;
    }
    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kContentType));
    request.setRawHeader("SOAPAction", action);
    // Redirects are not followed; a 3xx answer is parsed, and if it is not an answer it becomes an
    // HTTP error below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = d->manager.post(request, envelope);
    bool timedOut = false, tooLarge = false, stopped = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Aborts at most once, when the bytes received pass kMaxAnswerBytes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > kMaxAnswerBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(settings_.requestTimeoutMs);
    // Polls cancelled every 100 ms while the request is running; stopped keeps the abort from
    // being repeated.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled() && !stopped) {
            stopped = true;
            reply->abort();
        }
    });
    watch.start(100);
    // A reply that has already finished will not emit finished again, and exec would then wait
    // until the deadline.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    watch.stop();

    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An aborted reply's partial body is discarded.
    const QByteArray body = tooLarge || timedOut || stopped ? QByteArray() : reply->readAll();
    const QString host = url_.host();
    // Each abort sets its own flag, and the flags are tested before the HTTP status, so the reason
    // for an abort wins over a generic connection error.
    if (stopped) {
        a.error = EfileMessage(EfileMsg::Interrupted);
    } else if (timedOut) {
        // Whole seconds show no decimals and others show one, e.g. 60000 ms gives "60" and 1500 ms
        // gives "1.5".
        a.error =
            EfileMessage(EfileMsg::Timeout)
                .arg(host)
                .arg(settings_.requestTimeoutMs / 1000.0, 0, 'f', settings_.requestTimeoutMs % 1000 ? 1 : 0);
    } else if (tooLarge) {
        a.error = EfileMessage(EfileMsg::AnswerTooLarge);
    } else if (!httpStatus.isValid()) {
        a.error = EfileMessage(EfileMsg::CannotConnect, host, reply->errorString());
    } else {
        a = ParseGatewayAnswer(body, operation);
        // An answered status or a SOAP fault keeps its own text even under a non-200 HTTP status;
        // only other failures are replaced by the HTTP error.
        if (!a.answered && httpStatus.toInt() != 200 && !a.fault)
            a.error = EfileMessage(EfileMsg::HttpError, host, QString::number(httpStatus.toInt()));
    }
    // Deleted later by the event loop, not at once, because the reply's signals may still be
    // queued.
    reply->deleteLater();
    return a;
}

namespace {
// The content is inserted as is; the callers pass base64 or an HTML-escaped refId, neither of
// which contains XML markup characters.
QByteArray envelope(const QByteArray& operation, const QByteArray& content) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<soapenv:Envelope xmlns:soapenv=\"") +
           kSoap11Envelope + "\" xmlns:xsd=\"" + kGateNamespace +
           "\"><soapenv:Header/><soapenv:Body><xsd:" + operation + ">" + content + "</xsd:" + operation +
           "></soapenv:Body></soapenv:Envelope>";
}
} // namespace

GatewayAnswer GatewayClient::sendUnsignDocument(const QByteArray& document) {
    return call(kActionSend, QStringLiteral("sendUnsignDocument"),
                envelope("sendUnsignDocument", "<xsd:document>" + document.toBase64() + "</xsd:document>"));
}

GatewayAnswer GatewayClient::requestUPO(const QString& refId) {
    return call(kActionUpo, QStringLiteral("requestUPO"),
                envelope("requestUPO", "<xsd:refId>" + refId.toHtmlEscaped().toUtf8() + "</xsd:refId>"));
}

} // namespace efile
