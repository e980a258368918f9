/*
 * Maps an AppMsg id to its fixed Polish text through one switch, with no state. Texts holding %1
 * or %2 are templates the caller fills with QString::arg. Texts that start with a space, a colon
 * or a line break, or end with a space or a blank line, are pieces meant to be joined to other
 * text. An id that no case names gets an empty string.
 */
#include "app/AppMessages.h"

QString AppMessage(AppMsg id) {
    switch (id) {
    // %2 appears twice; QString::arg replaces every occurrence of the lowest marker, so
    // .arg(name).arg(path) puts the same path in both places.
    case AppMsg::PackageNotOpened:
        return QStringLiteral(
            "%1 został zapisany w pliku:\n%2\n\nW systemie nie ma programu, który otworzyłby pakiet .deb. "
            "Zainstaluj go w terminalu poleceniem:\nsudo apt install \"%2\"");
    // These three end in ": " so whatever the caller appends follows straight after the colon.
    case AppMsg::Connecting:
        return QStringLiteral("Łączenie: ");
    case AppMsg::Redirected:
        return QStringLiteral("Przekierowanie: ");
    case AppMsg::Transferring:
        return QStringLiteral("Przesyłanie: ");
    case AppMsg::Downloading:
        return QStringLiteral("Pobieranie pliku z internetu..... Czekaj cierpliwie....");
    // Starts with a space, so it reads correctly when appended right after a number.
    case AppMsg::BytesReceived:
        return QStringLiteral(" bytes.");
    // Has a space on both sides, so it can stand between two numbers joined without separators.
    case AppMsg::BytesOf:
        return QStringLiteral(" bajtów z ");
    case AppMsg::Bytes:
        return QStringLiteral(" bajtów.");
    // Starts with ": " because it is appended after other text; %1 is the byte limit the caller
    // fills.
    case AppMsg::ReplyTooLong:
        return QStringLiteral(": odpowiedź dłuższa niż %1 bajtów");
    case AppMsg::NoReply:
        return QStringLiteral(": brak odpowiedzi serwera");
    case AppMsg::HttpStatus:
        return QStringLiteral(": odpowiedź HTTP ");
    case AppMsg::CheckFailed:
        return QStringLiteral(
            "Błąd sprawdzania dostępnej do pobrania wersji.\nUpewnij się, że masz połączenie z "
            "internetem.\nJeżeli sytuacja będzie się powtarzać, skontaktuj się dystrybutorem programu.");
    case AppMsg::UpToDate:
        return QStringLiteral("Aktualizacja nie jest wymagana.\nNa komputerze zainstalowano najnowszą "
                              "dostępną wersję aplikacji.");
    // Takes two values in order, %1 first, then %2.
    case AppMsg::NewerVersion:
        return QStringLiteral("Na serwerze WWW istnieje nowsza wersja programu.\nWersja aplikacji: %1\n"
                              "Wersja dostępna do pobrania: %2\n\nCzy chcesz pobrać i zainstalować nowszą "
                              "wersję programu?");
    case AppMsg::InstallQuestion:
        return QStringLiteral("Zgadzasz sie na zamknięcie aplikacji i uruchomienie instatora aktualizacji?");
    case AppMsg::UpdatePackage:
        return QStringLiteral("Pakiet aktualizacji");
    // Starts with a line break, so it continues a message on a new line.
    case AppMsg::ThenRestart:
        return QStringLiteral("\na następnie uruchom program ponownie.");
    // Ends with a space, so the appended file name follows after a gap.
    case AppMsg::FileNotWritten:
        return QStringLiteral("Nie można zapisać pliku ");
    case AppMsg::RemoteHelpProgram:
        return QStringLiteral("Program pomocy zdalnej");
    case AppMsg::ThenStartFromMenu:
        return QStringLiteral("\na następnie uruchom go z menu aplikacji.");
    case AppMsg::ConfigSaved:
        return QStringLiteral("Zapisano zmiany!");
    case AppMsg::ConfigNotSaved:
        return QStringLiteral("Nie udało się zapisać pliku konfiguracji ");
    case AppMsg::ConfigCancelled:
        return QStringLiteral("Anulowano edycję konfiguracji");
    case AppMsg::FactorySettingsQuestion:
        return QStringLiteral(
            "Czy na pewno przywrócić ustawienia fabryczne parametrów dostępu do bazy danych?");
    case AppMsg::FactorySettingsCaption:
        return QStringLiteral("Przywracanie parametrów domyślnych");
    case AppMsg::ChooseFolder:
        return QStringLiteral("Wybierz katalog");
    case AppMsg::OppNoDatabase:
        return QStringLiteral("Brak połączenia z bazą danych: wykaz OPP nie został wczytany.");
    case AppMsg::OppLoaded:
        // Fill %1 with the count; OppDuplicates and OppUnchanged start with line breaks so they
        // can be appended, e.g. OppLoaded.arg(120) + OppDuplicates.arg(3).
        return QStringLiteral("Wczytano wykaz organizacji pożytku publicznego.\nLiczba organizacji: %1");
    case AppMsg::OppDuplicates:
        return QStringLiteral("\nPominięte powtórzenia numerów KRS: %1");
    case AppMsg::OppUnchanged:
        return QStringLiteral("\n\nWykaz w bazie danych nie został zmieniony.");
    // Ends with a blank line, so text appended to it starts a new paragraph.
    case AppMsg::OppFailed:
        return QStringLiteral(
            "Nie udało się wczytać wykazu OPP; wykaz w bazie danych nie został zmieniony.\n\n");
    // Ends in " - " for a name appended after it; RegistryTitle is the form without one.
    case AppMsg::RegistryTitleOf:
        return QStringLiteral("Kartoteka dokumentów - ");
    case AppMsg::RegistryTitle:
        return QStringLiteral("Kartoteka dokumentów");
    case AppMsg::DeleteDocument:
        // Ends with a blank line, so a question appended to it, such as DeleteWithAttachments,
        // starts a new paragraph.
        return QStringLiteral("Dokument: %1\n\n");
    case AppMsg::DeleteWithAttachments:
        return QStringLiteral("Wraz z dokumentem skojarzone z nim\nzałączniki zostaną automatycznie "
                              "usunięte.\nCzy na pewno usunąć wskazany dokument?");
    case AppMsg::DeleteDocumentCaption:
        return QStringLiteral("Kasowanie dokumentu");
    case AppMsg::NoAttachmentsForType:
        return QStringLiteral("Dla tego typu dokumentu nie przewidziano załączników.");
    case AppMsg::InformationCaption:
        return QStringLiteral("Informacja");
    case AppMsg::AttachmentsTitle:
        return QStringLiteral("Załączniki do zeznania ");
    case AppMsg::DeleteQuestion:
        return QStringLiteral("Czy na pewno usunąć wskazany dokument?");
    case AppMsg::DeleteCaption:
        return QStringLiteral("Usuwanie dokumentu");
    case AppMsg::FormAlreadyOpen:
        return QStringLiteral("Formularz %1 jest już otwarty.");
    case AppMsg::NoDatabase:
        return QStringLiteral("Brak połączenia z bazą danych");
    case AppMsg::NoteLabel:
        return QStringLiteral("Wpisz treść notatki:");
    case AppMsg::SendFromDeclaration:
        return QStringLiteral("E-deklarację wysyła się z okna deklaracji, nie załącznika.");
    case AppMsg::SendCommitsFirst:
        return QStringLiteral("Przed wysłaniem deklaracja zostanie zapisana w bazie danych na stałe (zmian "
                              "nie będzie można już porzucić). Kontynuować?");
    case AppMsg::OppProposal:
        return QStringLiteral(
            "Baza danych nie zawiera wykazu organizacji pożytku publicznego (OPP), więc w zeznaniach nie "
            "można wybrać organizacji z listy.\n\nWykaz organizacji uprawnionych do 1,5% podatku publikuje "
            "co roku Narodowy Instytut Wolności - Centrum Rozwoju Społeczeństwa Obywatelskiego. Zapisz go "
            "jako plik CSV (opis w pomocy: Konfiguracja programu) i wczytaj przyciskiem \"Wczytaj wykaz "
            "OPP\" na stronie Konfiguracja programu.\n\nCzy wczytać wykaz teraz?");
    case AppMsg::OppProposalCaption:
        return QStringLiteral("Wykaz OPP");
    // Starts with a space, like CurrentCompany, so it sits apart from whatever precedes it.
    case AppMsg::NoCompany:
        return QStringLiteral(" Wybierz firmę Welkor ...");
    case AppMsg::LoadingTree:
        return QStringLiteral("Okno główne: Ładowanie drzewa dokumentów ...");
    case AppMsg::CurrentCompany:
        return QStringLiteral(" Bieżąca firma: %1, Katalog: %2");
    case AppMsg::NoChangesText:
        return QStringLiteral("Opis zmian w tej wersji nie jest dostępny.");
    case AppMsg::ChooseFormTitle:
        return QStringLiteral("Wybierz formularz ");
    }
    // Reached only for an id that no case names, such as a value cast from an integer outside the
    // listed ones.
    return QString();
}
