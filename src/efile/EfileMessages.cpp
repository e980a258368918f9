/*
 * Holds the text for every `EfileMsg` value in one switch; each enumerator declared in the header
 * has its own case. Texts with %1–%4 are filled by the variadic overload in the header, which
 * passes its arguments to `QString::arg`. Some short texts are fragments rather than whole
 * sentences: the `Missing*` phrases, the answer-reading reasons and the filer and file-filter
 * pieces. They are meant to be placed inside another message's placeholder. Because the switch has
 * no default, a compiler warning can point to any new enumerator that has no case.
 */
#include "efile/EfileMessages.h"

namespace efile {

QString EfileMessage(EfileMsg id) {
    switch (id) {
    // %1 is the form code that `inspect` found outside the eligible set.
    case EfileMsg::NotSendable:
        return QStringLiteral(
            "Formularza %1 nie można wysłać z danymi autoryzującymi; wymaga on podpisu kwalifikowanego.");
    // Texts without a placeholder, such as this one, are meant for the single-argument overload.
    case EfileMsg::NotADeclaration:
        return QStringLiteral("To nie jest e-deklaracja (brak elementu Naglowek/KodFormularza).");
    case EfileMsg::FilerNotAPerson:
        return QStringLiteral(
            "Składającym jest podmiot niebędący osobą fizyczną: deklarację trzeba podpisać "
            "podpisem kwalifikowanym, danych autoryzujących może użyć tylko osoba fizyczna.");
    case EfileMsg::FilerMissing:
        return QStringLiteral("W deklaracji brak danych składającego (Podmiot1/OsobaFizyczna).");
    // %1 receives the `Missing*` fragments below, joined with ", ". Those fragments start in lower
    // case, apart from the identifiers, so that they read naturally inside this sentence.
    case EfileMsg::FilerDataMissing:
        return QStringLiteral(
            "Dane autoryzujące wymagają danych składającego, których brak w deklaracji: %1.");
    case EfileMsg::MissingNipOrPesel:
        return QStringLiteral("NIP lub PESEL");
    case EfileMsg::MissingFirstName:
        return QStringLiteral("pierwsze imię");
    case EfileMsg::MissingSurname:
        return QStringLiteral("nazwisko");
    case EfileMsg::MissingBirthDate:
        return QStringLiteral("data urodzenia");
    // %1 is the parser's `what()` text, decoded as UTF-8.
    case EfileMsg::NotXml:
        return QStringLiteral("Deklaracja nie jest poprawnym dokumentem XML: %1");
    case EfileMsg::NegativeAmount:
        return QStringLiteral("Kwota przychodu nie może być ujemna.");
    // `GatewayUrlProblem` uses this text for an invalid address, an address without a host, or a
    // scheme other than http and https.
    case EfileMsg::BadGatewayUrl:
        return QStringLiteral("Nieprawidłowy adres bramki: %1");
    // Used for plain http to any host that is neither "localhost" nor a loopback address.
    case EfileMsg::HttpsOnly:
        return QStringLiteral("Bramka e-deklaracji jest dostępna tylko przez HTTPS: %1");

    // Built by `StatusMessage`, with %1 the numeric status and %2 the gateway's description. The
    // result is nested into `NotAccepted`, `NoReferenceNumber`, `UnknownReference`, `Rejected` and
    // `NoUpoYetStatus`.
    case EfileMsg::StatusText:
        return QStringLiteral("Status %1: %2");
    // Takes the place of an empty description, giving for example "Status 401: (bez opisu)".
    case EfileMsg::NoStatusDescription:
        return QStringLiteral("(bez opisu)");
    // `Filer::gatewayDescription` picks one of these three by comparing the address with the test
    // address first and then the production address. The chosen text becomes %1 of `SendingTo`.
    case EfileMsg::TestGateway:
        return QStringLiteral("bramka testowa (%1)");
    case EfileMsg::ProductionGateway:
        return QStringLiteral("bramka produkcyjna (%1)");
    case EfileMsg::OtherGateway:
        return QStringLiteral("bramka %1");
    // %1 is given the document id as an int, which `arg` formats directly.
    case EfileMsg::DocumentNotFound:
        return QStringLiteral("Nie znaleziono dokumentu nr %1 (czy został zapisany?).");
    case EfileMsg::DocumentIsAttachment:
        return QStringLiteral("Dokument nr %1 jest załącznikiem; wysyła się go z deklaracją.");
    case EfileMsg::NoEDeclaration:
        return QStringLiteral("Dla tego formularza nie ma e-deklaracji.");
    case EfileMsg::ExportFailed:
        return QStringLiteral("Eksport deklaracji nie powiódł się: %1");
    case EfileMsg::NoSchemaFile:
        return QStringLiteral("Brak pliku schematu XML dla wybranego dokumentu.");
    case EfileMsg::SchemaRefused:
        // The line break puts the schema's messages, possibly several lines, below the heading.
        return QStringLiteral("Deklaracja nie przeszła weryfikacji XSD:\n%1");
    case EfileMsg::CannotCheck:
        return QStringLiteral("Deklaracji nie można sprawdzić: %1");
    case EfileMsg::Preparing:
        return QStringLiteral("Przygotowanie deklaracji…");
    case EfileMsg::SendingTo:
        return QStringLiteral("Wysyłanie do: %1…");
    case EfileMsg::Sent:
        return QStringLiteral("Wysłano. Numer referencyjny: %1");
    case EfileMsg::NotAccepted:
        return QStringLiteral("Bramka nie przyjęła deklaracji. %1");
    case EfileMsg::NoSuchFiling:
        return QStringLiteral("Nie ma wysyłki nr %1.");
    case EfileMsg::UpoReceived:
        return QStringLiteral("UPO otrzymane. Numer referencyjny: %1");
    case EfileMsg::NoReferenceNumber:
        return QStringLiteral("Ta wysyłka nie otrzymała numeru referencyjnego. %1");
    case EfileMsg::DoneWithoutUpo:
        // `askOnce` returns this with the filing still pending, so later polling asks for the
        // receipt again.
        return QStringLiteral("Bramka podała status 200 bez UPO; trzeba zapytać ponownie.");
    case EfileMsg::UnknownReference:
        return QStringLiteral("Bramka nie zna dokumentu o numerze referencyjnym %1. %2");
    case EfileMsg::Rejected:
        return QStringLiteral("Bramka odrzuciła deklarację. %1");
    case EfileMsg::WaitingForUpo:
        // %1 counts from 1 and %2 is the poll limit. The third of ten questions, for example,
        // fills %1 with 3 and %2 with 10.
        return QStringLiteral("Oczekiwanie na UPO (zapytanie %1 z %2)…");
    case EfileMsg::WaitCancelled:
        return QStringLiteral("Przerwano oczekiwanie na UPO; można je pobrać później.");
    // `waitForUpo` wraps the last answer's message in this text once all its questions are used
    // up. `SendBatch` uses `NoUpoYet` instead, without a status.
    case EfileMsg::NoUpoYetStatus:
        return QStringLiteral("Bramka jeszcze nie wydała UPO (%1). Można je pobrać później.");
    case EfileMsg::CancelledBeforeSend:
        return QStringLiteral("Przerwano przed wysłaniem.");
    case EfileMsg::NoUpoYet:
        return QStringLiteral("Bramka jeszcze nie wydała UPO; można je pobrać później.");

    // %1 is either one of the fragments that follow (`EmptyAnswer` to `NoStatus`), which end with
    // a period because they end the sentence, or a parser message.
    case EfileMsg::AnswerUnreadable:
        return QStringLiteral("Odpowiedź bramki jest nieczytelna: %1");
    case EfileMsg::EmptyAnswer:
        return QStringLiteral("pusta odpowiedź.");
    case EfileMsg::HasDoctype:
        return QStringLiteral("zawiera deklarację typu dokumentu.");
    case EfileMsg::NotSoap:
        return QStringLiteral("to nie jest komunikat SOAP.");
    case EfileMsg::NoMessageBody:
        return QStringLiteral("brak treści komunikatu.");
    case EfileMsg::UnexpectedElement:
        return QStringLiteral("nieoczekiwany element %1.");
    case EfileMsg::NoStatus:
        return QStringLiteral("brak statusu.");
    case EfileMsg::GatewayFault:
        return QStringLiteral("Bramka zgłosiła błąd komunikatu: %1");
    case EfileMsg::UpoUnreadable:
        return QStringLiteral("UPO jest nieczytelne: %1");
    case EfileMsg::EmptyDocument:
        return QStringLiteral("pusty dokument.");
    case EfileMsg::NoConfirmation:
        return QStringLiteral("brak elementu Potwierdzenie.");
    case EfileMsg::NoReferenceInUpo:
        return QStringLiteral("brak numeru referencyjnego.");
    case EfileMsg::Interrupted:
        return QStringLiteral("Przerwano.");
    case EfileMsg::Timeout:
        // %1 is the host and %2 a count of seconds.
        return QStringLiteral("Bramka e-deklaracji (%1) nie odpowiedziała w ciągu %2 s.");
    case EfileMsg::AnswerTooLarge:
        return QStringLiteral("Odpowiedź bramki jest zbyt duża.");
    case EfileMsg::CannotConnect:
        return QStringLiteral("Nie można połączyć się z bramką e-deklaracji (%1): %2");
    case EfileMsg::HttpError:
        return QStringLiteral("Bramka e-deklaracji (%1) odpowiedziała błędem HTTP %2.");

    case EfileMsg::LastStatus:
        return QStringLiteral("Ostatni status bramki: %1");
    case EfileMsg::StateColumn:
        return QStringLiteral("Stan wysyłki");
    case EfileMsg::StoreUnavailable:
        return QStringLiteral("Nie można otworzyć wysyłek e-deklaracji w bazie danych:\n%1");
    case EfileMsg::Filed:
        // A blank line separates the heading from four labelled lines: reference number, date
        // received, office and form.
        return QStringLiteral("Deklaracja została złożona.\n\nNumer referencyjny: %1\nData wpływu: %2\n"
                              "Urząd: %3\nFormularz: %4");
    case EfileMsg::WhatIsSent:
        return QStringLiteral("Formularz: %1\nSkładający: %2\nUrząd skarbowy: %3\nBramka: %4");
    // %3 is meant to hold the `FilerNip` or `FilerPesel` text, so the identifier carries its own
    // label.
    case EfileMsg::FilerText:
        return QStringLiteral("%1 %2, %3, ur. %4");
    case EfileMsg::FilerNip:
        return QStringLiteral("NIP %1");
    case EfileMsg::FilerPesel:
        return QStringLiteral("PESEL %1");
    case EfileMsg::AmountNeeded:
        return QStringLiteral("Podaj kwotę przychodu (np. 45000,00), albo 0.");
    case EfileMsg::CannotSaveFile:
        return QStringLiteral("Nie można zapisać pliku %1");
    case EfileMsg::SaveUpoCaption:
        return QStringLiteral("Zapisz UPO");
    case EfileMsg::XmlFiles:
        return QStringLiteral("Pliki XML (*.xml)");
    case EfileMsg::PdfFiles:
        return QStringLiteral("Pliki PDF (*.pdf)");
    case EfileMsg::BatchSummary:
        return QStringLiteral("Dokumentów: %1, UPO otrzymano: %2, bez UPO: %3");
    case EfileMsg::Cancelled:
        return QStringLiteral("Anulowano.");
    case EfileMsg::Skipped:
        return QStringLiteral("Pominięto.");
    case EfileMsg::SendingTitle:
        return QStringLiteral("Wysyłanie e-deklaracji");
    case EfileMsg::FetchingUpoTitle:
        return QStringLiteral("Pobieranie UPO");
    case EfileMsg::NotWaitingForUpo:
        return QStringLiteral("Ta deklaracja nie czeka na UPO.");
    case EfileMsg::NoUpo:
        return QStringLiteral("Dla tej deklaracji nie ma UPO.");
    // %1 is the filing's state as shown in the state column; the text asks whether to edit anyway.
    case EfileMsg::EditFiledQuestion:
        return QStringLiteral(
            "Ta deklaracja została złożona (%1). Zmiana złożonej deklaracji wymaga korekty.\n\n"
            "Czy mimo to otworzyć ją do edycji?");
    }
    // Reached only for a value outside the enumerators, for example one produced by a cast; the
    // caller then gets an empty string.
    return QString();
}

} // namespace efile
