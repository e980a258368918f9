/*
 * Fetches one URL synchronously: a local event loop runs until the reply finishes or a single-shot
 * timer aborts it, then either the body or a message naming the URL is returned.
 */
#include "xml/HttpSchemaFetcher.h"
#include "util/TaxYear.h"
#include "xml/XmlMessages.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool HttpSchemaFetcher::fetch(const QUrl& url, QByteArray* body, QString* error) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, ProgramTitle());
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs_);
    // A reply that has already finished would never emit finished, so the loop is skipped.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A single-shot timer that has fired is no longer active.
    const bool timedOut = !timer.isActive();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply with no HTTP status (0) counts like 200.
    bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || status == 200);
    if (ok) {
        *body = reply->readAll();
    } else if (error) {
        *error = url.toString() + QStringLiteral(": ") +
                 (timedOut ? XmlMessage(XmlMsg::NoAnswer) : reply->errorString());
    }
    delete reply;
    return ok;
}
