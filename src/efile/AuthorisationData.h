#pragma once
// Making the document that goes to the gateway from an exported e-declaration: the filer's
// identity read from the declaration, the authorisation data ("DaneAutoryzujace") appended as the
// last child of the root, the whole on one line in UTF-8 without a byte-order mark. What the
// gateway would refuse anyway (a company filer, a form that cannot be sent this way) is refused
// here, before anything is sent.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

namespace efile {

// The income of the return two years before the year of filing, in grosze. Accepts "1234,56",
// "1 234.56", "1234"; nullopt for anything else (negative, more than two decimals, too long).
std::optional<qint64> ParseAmount(const QString& text);
// As the authorisation data carry it: "0", "45000", "1234.56".
QString FormatAmount(qint64 grosze);

struct FilerIdentity {
    QString nip, pesel; // one of them
    QString firstName, surname;
    QDate birthDate;
    QString id() const { return pesel.isEmpty() ? nip : pesel; }
};

struct PreparedDocument {
    QString refusal;  // empty when the document may be sent
    QString formCode; // KodFormularza ("PIT-37")
    QString officeCode;
    FilerIdentity filer;
    QByteArray payload; // what is sent (base64 is applied by the client)
    bool ok() const { return refusal.isEmpty(); }
};

// The filer and form of an exported declaration, without the amount (for the question that asks
// for it). The refusal says why the document cannot be sent with authorisation data.
PreparedDocument InspectDeclaration(const QByteArray& exportedXml);
// InspectDeclaration, then the payload with the authorisation data appended.
PreparedDocument PrepareForSending(const QByteArray& exportedXml, qint64 amountGrosze);

} // namespace efile
