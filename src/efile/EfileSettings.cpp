/*
 * Reads and writes `EfileSettings` under one settings group, checks gateway addresses and applies
 * the proxy choice. The constructor takes its defaults from the protocol constants. `Load` starts
 * from those defaults and replaces only keys whose stored values are usable, while `Save` writes
 * every field. `GatewayUrlProblem` and `ApplyProxySetting` keep no state; callers use them with
 * the loaded values.
 */
#include "efile/EfileSettings.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include "efile/EfileMessages.h"
#include "efile/GatewayProtocol.h"
#include "util/Settings.h"

namespace {
// `Load` and `Save` both get the group name from here, so they always read and write the same
// keys.
QString group() {
    return SettingsGroup(QStringLiteral("EDeklaracje"));
}
} // namespace

EfileSettings::EfileSettings()
    : productionUrl(QString::fromLatin1(efile::kProductionUrl)),
      testUrl(QString::fromLatin1(efile::kTestUrl)), requestTimeoutMs(efile::kDefaultRequestTimeoutMs),
      firstPollMs(efile::kDefaultFirstPollMs), pollGrowth(efile::kDefaultPollGrowth),
      maxPollIntervalMs(efile::kDefaultMaxPollIntervalMs), pollLimit(efile::kDefaultPollLimit) {}

EfileSettings EfileSettings::Load() {
    EfileSettings s;
    auto ini = OpenSettings();
    ini->beginGroup(group());
    // Only "produkcja", in any letter case, selects production; a missing key or any other text
    // means the test gateway.
    s.production = ini->value(QStringLiteral("Bramka")).toString().trimmed().toLower() == u"produkcja";
    // An empty or missing address keeps the default, so blanking the key restores the built-in
    // address.
    const auto text = [&](const char* key, QString& v) {
        const QString t = ini->value(QString::fromLatin1(key)).toString().trimmed();
        if (!t.isEmpty()) v = t;
    };
    text("AdresProdukcyjny", s.productionUrl);
    text("AdresTestowy", s.testUrl);
    s.proxy = ini->value(QStringLiteral("Proxy")).toString().trimmed();
    // Numbers out of sense fall back to the defaults, never to a busy loop or an endless wait.
    const auto number = [&](const char* key, int& v, int low, int high) {
        bool ok = false;
        const int n = ini->value(QString::fromLatin1(key)).toInt(&ok);
        if (ok && n >= low && n <= high) v = n;
    };
    // Out-of-range numbers are ignored rather than clamped. A stored `LimitCzasuMs` of 50 is below
    // 100, for example, so the default timeout is kept.
    number("LimitCzasuMs", s.requestTimeoutMs, 100, 600000);
    number("PierwszeOdpytanieMs", s.firstPollMs, 10, 600000);
    number("MaksOdstepMs", s.maxPollIntervalMs, 10, 3600000);
    number("LimitOdpytan", s.pollLimit, 1, 1000);
    bool ok = false;
    // Keeping the growth at 1.0 or more means the polling interval never shrinks between
    // questions.
    const double g = ini->value(QStringLiteral("WzrostOdstepu")).toDouble(&ok);
    if (ok && g >= 1.0 && g <= 10.0) s.pollGrowth = g;
    return s;
}

void EfileSettings::Save() const {
    auto ini = OpenSettings();
    ini->beginGroup(group());
    ini->setValue(QStringLiteral("Bramka"),
                  production ? QStringLiteral("produkcja") : QStringLiteral("test"));
    ini->setValue(QStringLiteral("AdresProdukcyjny"), productionUrl);
    ini->setValue(QStringLiteral("AdresTestowy"), testUrl);
    ini->setValue(QStringLiteral("Proxy"), proxy);
    ini->setValue(QStringLiteral("LimitCzasuMs"), requestTimeoutMs);
    ini->setValue(QStringLiteral("PierwszeOdpytanieMs"), firstPollMs);
    ini->setValue(QStringLiteral("WzrostOdstepu"), pollGrowth);
    ini->setValue(QStringLiteral("MaksOdstepMs"), maxPollIntervalMs);
    ini->setValue(QStringLiteral("LimitOdpytan"), pollLimit);
}

// Trims the text and checks it in order: empty gives the configured gateway, and "test",
// "production" or "produkcja" in any case give the stored addresses. Any text containing "://" is
// returned as it is; its validity is left to `GatewayUrlProblem`. "Test" gives `testUrl`, while
// "example.org" matches no rule and gives an empty string.
QString EfileSettings::resolveGateway(const QString& choice) const {
    const QString c = choice.trimmed();
    if (c.isEmpty()) return gatewayUrl();
    if (c.compare(u"test", Qt::CaseInsensitive) == 0) return testUrl;
    if (c.compare(u"production", Qt::CaseInsensitive) == 0 ||
        c.compare(u"produkcja", Qt::CaseInsensitive) == 0)
        return productionUrl;
    if (c.contains(QStringLiteral("://"))) return c;
    return QString();
}

QString GatewayUrlProblem(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return efile::EfileMessage(efile::EfileMsg::BadGatewayUrl, url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return QString();
    if (scheme == u"http") {
        const QString host = url.host().toLower();
        const QHostAddress address(host);
        if (host == u"localhost" || (!address.isNull() && address.isLoopback())) return QString();
        return efile::EfileMessage(efile::EfileMsg::HttpsOnly, url.toString());
    }
    return efile::EfileMessage(efile::EfileMsg::BadGatewayUrl, url.toString());
}

// An empty setting switches Qt's proxy factory to the system configuration, which applies to the
// whole process and not only to `manager`. "brak", in any case, disables the proxy for this
// manager only.
void ApplyProxySetting(QNetworkAccessManager& manager, const QString& proxy) {
    const QString p = proxy.trimmed();
    if (p.isEmpty()) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return;
    }
    if (p.compare(u"brak", Qt::CaseInsensitive) == 0) {
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    const QUrl u = QUrl::fromUserInput(p.contains(QStringLiteral("://")) ? p : QStringLiteral("http://") + p);
    manager.setProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, u.host(), quint16(u.port(8080)), u.userName(), u.password()));
}
