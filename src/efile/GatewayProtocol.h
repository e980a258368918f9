#pragma once
// What this program assumes about the e-declarations gateway ("bramka"), kept in one place.
// Items marked UNCONFIRMED are our reading of the gateway's interface description (version 2.4)
// and of open clients, not something the authority states; change them here when it does.
#include <QStringList>

#include "forms/FormTypes.h"

namespace efile {

// Service addresses. The production and test gateways have different host spellings.
inline constexpr const char* kProductionUrl = "https://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty";
inline constexpr const char* kTestUrl = "https://test-bramka.edeklaracje.gov.pl/uslugi/dokumenty";

// SOAP 1.1 (the envelope of every example of the interface description).
inline constexpr const char* kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12Envelope = "http://www.w3.org/2003/05/soap-envelope";
// Namespace of every body element and child element, requests and answers alike.
inline constexpr const char* kGateNamespace = "https://bramka.e-deklaracje.mf.gov.pl/xsd";
// UNCONFIRMED: the HTTP headers are not described; these follow SOAP 1.1 and the WSDL's actions
// (the SOAPAction value quoted).
inline constexpr const char* kContentType = "text/xml; charset=UTF-8";
inline constexpr const char* kActionSend = "\"urn:sendUnsignDocument\"";
inline constexpr const char* kActionUpo = "\"urn:requestUPO\"";

// The authorisation data, appended as the last child of the declaration's root element.
inline constexpr const char* kAuthNamespace = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";
inline constexpr const char* kAuthPrefix = "podp";

// Statuses (groups: 1xx repeat / not processed, 2xx done, 3xx in progress, 4xx rejected).
enum class StatusKind { Repeat, Done, Pending, Unknown, Rejected, Other };
inline StatusKind ClassifyStatus(int status) {
    switch (status) {
    case 101: // resend the document
    case 102: // repeat the UPO request
        return StatusKind::Repeat;
    case 200:
        return StatusKind::Done;
    case 301:
    case 302:
    case 303:
    case 306:
        return StatusKind::Pending;
    case 300: // no such document
        return StatusKind::Unknown;
    default:
        break;
    }
    if (status >= 400 && status <= 499) return StatusKind::Rejected;
    return StatusKind::Other; // 100 (bad SOAP message) and anything undocumented
}

// Forms that a natural person may send with authorisation data, by the code in the
// declaration's KodFormularza: the official names of the forms marked "autoryzacja" in the list
// of forms. UNCONFIRMED: the current official list (a regulation that changes often) could not
// be read; the data folder holds the list the program offers, the 2022 variants with S included
// as the same returns.
inline QStringList EligibleFormCodes() {
    QStringList codes;
    for (const FormType& t : AllFormTypes())
        if (t.hasOption(u"autoryzacja")) codes << t.officialName;
    return codes;
}

// Polling defaults. UNCONFIRMED: no interval is recommended; an open client waits up to 600 s.
inline constexpr int kDefaultFirstPollMs = 2000;
inline constexpr double kDefaultPollGrowth = 1.5;
inline constexpr int kDefaultMaxPollIntervalMs = 30000;
inline constexpr int kDefaultPollLimit = 40;
inline constexpr int kDefaultRequestTimeoutMs = 60000;
// Repeats asked for by 101/102 before giving up.
inline constexpr int kMaxRepeats = 5;
// The largest answer read from the gateway (a UPO is a few kilobytes).
inline constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

} // namespace efile
