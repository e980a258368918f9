#pragma once
// Where and how the program talks to the e-declarations gateway; kept in the settings file under
// SettingsGroup("EDeklaracje") ("Software/Morvek/Sumaris2022/EDeklaracje"). The test gateway is used until
// the person switches.
#include <QString>
#include <QUrl>

struct EfileSettings {
    bool production = false;   // "Bramka": test / produkcja
    QString productionUrl;     // "AdresProdukcyjny"
    QString testUrl;           // "AdresTestowy"
    QString proxy;             // "Proxy": empty = the system's, "brak" = none, "host:port"
    int requestTimeoutMs = 0;  // "LimitCzasuMs": one request
    int firstPollMs = 0;       // "PierwszeOdpytanieMs": wait before the first UPO request
    double pollGrowth = 0;     // "WzrostOdstepu": each wait is this times the previous one
    int maxPollIntervalMs = 0; // "MaksOdstepMs"
    int pollLimit = 0;         // "LimitOdpytan": UPO requests before the send is left pending

    EfileSettings(); // the defaults
    static EfileSettings Load();
    void Save() const;

    // The configured gateway's address.
    QString gatewayUrl() const { return production ? productionUrl : testUrl; }
    // "test", "production" (also "produkcja") or an address; empty when the text is none of them.
    QString resolveGateway(const QString& choice) const;
};

// Why an address may not be used for filing, empty when it may: a real gateway is reached over
// HTTPS only; http:// is allowed for this computer (a local stand-in) alone.
QString GatewayUrlProblem(const QUrl& url);
// Applies the proxy setting to Qt's network access ("" = the system's configuration).
class QNetworkAccessManager;
void ApplyProxySetting(QNetworkAccessManager& manager, const QString& proxy);
