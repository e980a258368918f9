/*
 * Gives each StoreMsg its Polish text with the %n placeholders unfilled. The header's templates
 * fill these with QString::arg and turn them into exception text. Every case returns its literal
 * directly, and only a value that names no enumerator reaches the empty string at the end.
 */
#include "store/StoreMessages.h"

// There is no default label, so a compiler that checks enum switches flags any StoreMsg added
// without a case here.
QString StoreMessage(StoreMsg id) {
    // Texts people have read for years stay word for word, their slips included ("Uzywanie",
    // "faormatki").
    switch (id) {
    // The connection
    case StoreMsg::NoConnection:
        return QStringLiteral("Brak połączenia z bazą danych");
    case StoreMsg::NoConnectionTo:
        // The one-argument StoreMessage(id) leaves %1 in the text as it stands, so texts with
        // placeholders go through the templated overload.
        return QStringLiteral("Brak połączenia z bazą danych %1");
    case StoreMsg::NoLastYearConnection:
        return QStringLiteral("Brak połączenia z ubiegłoroczną bazą danych");
    case StoreMsg::LastYearOpenFailed:
        return QStringLiteral("Błąd otwarcia ubiegłorocznej bazy dokumentów\n%1");
    case StoreMsg::ConnectingStatus:
        // The two status texts break their line with \r, where the message boxes use \n. A new
        // text for the same status line should use the same break.
        return QStringLiteral("Próba nawiązania połączenia z bazą:\r%1");
    case StoreMsg::ConnectedStatus:
        return QStringLiteral("Połączenie nawiązane:\r%1");
    case StoreMsg::Connected:
        return QStringLiteral("OK. Połączenie z bazą nawiązane!");
    case StoreMsg::ConnectFailed:
        return QStringLiteral("Połączenie nieudane!");
    case StoreMsg::OtherYear:
        // The doubled \n leaves a blank line between the year and the warning.
        return QStringLiteral("Nawiązano połączenia z bazą danych z roku %1!\n\n"
                              "Uzywanie tej wersji program z wybraną bazą może skutkować utratą danych! "
                              "Wskaż właściwą bazę lub skontaktuj się z dystrybutorem programu.");
    case StoreMsg::DatabaseInUse:
        // QString::arg fills the placeholders in number order: the database goes to %1 and the
        // program to %2, whatever their order in the text.
        return QStringLiteral("Baza danych %1 jest używana przez inny proces - prawdopodobnie program "
                              "%2 jest już uruchomiony.\n\nZamknij tamten program i uruchom ten ponownie.");
    case StoreMsg::EngineSaid:
        return QStringLiteral("Komunikat serwera bazy danych: %1");
    case StoreMsg::CannotOpen:
        // Two \n set the cause apart from the first line.
        return QStringLiteral("Nie można otworzyć bazy danych %1.\n\nPrzyczyna: %2");
    case StoreMsg::OpenFailedAfterCreation:
        return QStringLiteral("Błąd otwarcia bazy danych %1\n\nSprawdź czy na komputerze zainstalowano "
                              "niezbędny do pracy silnik Firebird/Interbase\ni czy usługa jest aktualnie "
                              "uruchomiona.\n\n%2");
    case StoreMsg::ErrorCaption:
        return QStringLiteral("Błąd");

    // Documents
    case StoreMsg::DocumentNumber:
        // These two are fragments, not sentences. They are lower-case and end without a full stop.
        return QStringLiteral("nr %1");
    case StoreMsg::DocumentNip:
        return QStringLiteral("(NIP/PESEL %1)");
    case StoreMsg::DocumentLocked:
        return QStringLiteral("Dokument %1 jest w tej chwili zmieniany na innym stanowisku.\n"
                              "Zmiany nie zostały zapisane - spróbuj zapisać ponownie za chwilę.");
    case StoreMsg::CommitOutcomeUnknown:
        // %1 and %2 each appear once. Whatever the caller passes as the documents stands on its
        // own line after the label.
        return QStringLiteral("Nie wiadomo, czy zmiany zostały zapisane: zatwierdzanie ich w bazie danych "
                              "przerwał błąd.\nDokument: %1\nPrzyczyna: %2\n\n"
                              "Sprawdź na liście dokumentów, czy dokument jest zapisany, zanim zapiszesz go "
                              "ponownie.");
    case StoreMsg::NoDocumentToSave:
        return QStringLiteral("Brak dokumentu do zapisania");
    case StoreMsg::NoMasterForAttachment:
        return QStringLiteral("Brak dokumentu głównego dla załącznika");
    case StoreMsg::DocumentIdOutOfRange:
        // The generator's name is part of the text and not a placeholder. Only its value is
        // filled.
        return QStringLiteral("Nie zapisano dokumentu: licznik numerów dokumentów (GEN_FORMS_ID = %1) jest "
                              "poza zakresem numerów");
    case StoreMsg::NoDocumentToCopy:
        return QStringLiteral("Brak dokumentu do skopiowania");
    case StoreMsg::NoDocumentToDelete:
        return QStringLiteral("Brak dokumentu do usunięcia");
    case StoreMsg::NoOperatorList:
        return QStringLiteral("Brak listy operatorów");

    // Creating a database
    case StoreMsg::NoCreationScript:
        return QStringLiteral("Brak skryptu %1");
    case StoreMsg::CreatingForms:
        return QStringLiteral("Tworzenie bazy danych formularzy...");
    case StoreMsg::CreatingTaxOffices:
        return QStringLiteral("Tworzenie bazy danych urzędów skarbowych...");
    case StoreMsg::CreatingOperators:
        return QStringLiteral("Tworzenie bazy użytkowników, logów operacji, etc.");
    case StoreMsg::CreatingOrganisations:
        return QStringLiteral("Tworzenie bazy danych organizacji pożytku publicznego...(to może potrwać)");
    case StoreMsg::CreationFailed:
        // %1 appears twice, and QString::arg fills every occurrence of the lowest-numbered
        // placeholder. Example: server "srv", path "/db/x.fb", folder "/db" and file "x.fb" give
        // the heading "srv:/db/x.fb", put "srv" again in cause a), and put the folder in b). The
        // leading spaces indent the continuation lines under their letter.
        return QStringLiteral("Błąd tworzenia bazy danych\n%1:%2\n\nMożliwe przyczyny:\n"
                              "a) serwer Firebird (Interbase) nie działa na komputerze docelowym %1\n"
                              "    lub jest on blokowany przez FIREWALL\n"
                              "b) folder %3\n"
                              "    nie istnieje na komputerze docelowym %1\n"
                              "c) plik bazy danych %4 już istnieje w podanej lokalizacji");

    // Creation scripts
    case StoreMsg::ScriptDefaultName:
        return QStringLiteral("skrypt");
    case StoreMsg::ScriptLineFailed:
        // Example: the values "forms.sql", "12" and "niepełne polecenie" give "forms.sql, wiersz
        // 12: niepełne polecenie".
        return QStringLiteral("%1, wiersz %2: %3");
    case StoreMsg::ScriptFailed:
        return QStringLiteral("%1: %2");
    case StoreMsg::ScriptNoConnection:
        // The script failures below begin lower-case without a full stop, fitting the place after
        // the colon in ScriptLineFailed and ScriptFailed.
        return QStringLiteral("brak połączenia z bazą danych (CONNECT)");
    case StoreMsg::ScriptUnsupportedCharset:
        return QStringLiteral("nieobsługiwany zestaw znaków %1");
    case StoreMsg::ScriptNoDatabaseName:
        return QStringLiteral("brak nazwy bazy danych");
    case StoreMsg::ScriptIncompleteStatement:
        return QStringLiteral("niepełne polecenie");
    case StoreMsg::ScriptUnexpectedWord:
        return QStringLiteral("nieoczekiwane słowo %1");
    case StoreMsg::ScriptBadLoad:
        return QStringLiteral("niepoprawne polecenie LOAD");
    case StoreMsg::ScriptNoLoader:
        return QStringLiteral("brak procedury wczytania tabeli %1");
    case StoreMsg::ScriptNoFile:
        return QStringLiteral("brak pliku %1");

    // Print-script queries
    case StoreMsg::ScriptQueryRefused:
        // The two texts after this one are lower-case fragments of the same form as the text that
        // fills %1.
        return QStringLiteral("zapytanie skryptu wydruku odrzucone: %1");
    case StoreMsg::ScriptQueryOnlySelect:
        return QStringLiteral("tylko SELECT");
    case StoreMsg::ScriptQueryGenerator:
        return QStringLiteral("wywołanie generatora");

    // Reference lists
    case StoreMsg::CannotReadFile:
        return QStringLiteral("Nie można odczytać pliku %1: %2");
    case StoreMsg::OppColumnKrs:
        return QStringLiteral("numer KRS");
    case StoreMsg::OppColumnName:
        return QStringLiteral("nazwa");
    case StoreMsg::OppColumnTown:
        return QStringLiteral("miejscowość");
    case StoreMsg::NotOrganisationList:
        // The missing columns reach %2 as one string, so any joining of several names is left to
        // the caller.
        return QStringLiteral("Plik %1 nie jest wykazem organizacji pożytku publicznego: brak kolumn: %2.");
    case StoreMsg::BadKrsNumber:
        return QStringLiteral("Plik %1, wiersz %2: niepoprawny numer KRS: %3");
    case StoreMsg::NotTaxOfficeList:
        // This text writes the expected column names into itself, while the organisation list
        // passes its missing names through %2.
        return QStringLiteral(
            "Plik %1 nie jest wykazem urzędów skarbowych: brak kolumn kod, nazwa, miejscowosc.");
    case StoreMsg::BadTaxOfficeCode:
        return QStringLiteral("Plik %1, wiersz %2: niepoprawny kod urzędu: %3");
    case StoreMsg::TaxOfficePickerFailed:
        return QStringLiteral("Błąd tworzenia faormatki urzędów skarbowych.");

    // Backup and restore
    case StoreMsg::RestoreIncomplete:
        return QStringLiteral("Odtwarzanie nie zostało ukończone (niekompletny plik archiwum).");
    case StoreMsg::NoBackupFile:
        return QStringLiteral("Nie podano pliku archiwum.");
    case StoreMsg::BackupOverDatabase:
        // The file name starts a line of its own after \n.
        return QStringLiteral("Plik archiwum nie może być plikiem bazy danych:\n%1");
    case StoreMsg::RestoreCheckFailed:
        // %1 is the archive file and %2 the cause, set apart by a blank line.
        return QStringLiteral("Nie można odtworzyć danych z pliku archiwum %1.\nBieżące dane pozostały bez "
                              "zmian.\n\n%2");
    case StoreMsg::ResetArchiveQuestion:
        return QStringLiteral("Czy na pewno przywrócić ustawienia fabryczne archiwum?");
    case StoreMsg::ResetArchiveCaption:
        return QStringLiteral("Przywracanie parametrów domyślnych");
    case StoreMsg::BackupQuestion:
        return QStringLiteral("Czy na pewno przeprowadzić proces ARCHIWIZACJI danych?\n\nJeżeli plik %1 "
                              "istnieje, to zostanie\nusunięty i zastąpiony bieżącą archiwizacją.\n"
                              "Jeżeli chcesz zachować istniejące dotychczas archiwum\n"
                              "wciśnij NIE i zmień nazwę archiwum.");
    case StoreMsg::BackupDone:
        return QStringLiteral("Operacja ARCHIWIZACJI przebiegła pomyślnie!");
    case StoreMsg::RestoreQuestion:
        return QStringLiteral("Czy na pewno ODTWORZYĆ dane z pliku archiwum?\n"
                              "Bieżące dane z programu zostaną bezpowrotnie skasowane\n"
                              "i zastąpione danymi z archiwum.");
    case StoreMsg::RestoreDone:
        return QStringLiteral("Operacja odtwarzania danych przebiegła pomyślnie!");
    case StoreMsg::ArchiveFileFilter:
        // The filter uses the Qt file dialog's syntax: entries are separated by ";;", and each is
        // a label with its patterns in parentheses. Both cases of each extension are listed for
        // file systems that match names by case.
        return QStringLiteral(
            "Bazy danych Firebird (*.fb *.FB);;Pliki archiwum GBK (*.gbk *.GBK);;Wszystkie Pliki (*)");

    // Sends of e-declarations
    case StoreMsg::FilingNotSent:
        return QStringLiteral("Nie wysłano");
    case StoreMsg::FilingPending:
        return QStringLiteral("Wysłano, oczekuje na UPO");
    case StoreMsg::FilingUpo:
        // %1 takes the date as the caller formats it.
        return QStringLiteral("UPO z dnia %1");
    case StoreMsg::FilingUpoReceived:
        return QStringLiteral("UPO otrzymane");
    case StoreMsg::FilingRejected:
        return QStringLiteral("Odrzucono");

    // Settings
    case StoreMsg::ReadingSettings:
        return QStringLiteral("Odczyt konfiguracji");

    // The database layer
    case StoreMsg::EngineError:
        return QStringLiteral("Firebird error");
    case StoreMsg::UnsupportedColumnType:
        return QStringLiteral("Nieobsługiwany typ kolumny %1");
    case StoreMsg::ParameterCount:
        // Example: 2 values given to a query with 3 markers gives "Liczba parametrów (2) nie
        // zgadza się z zapytaniem (3)".
        return QStringLiteral("Liczba parametrów (%1) nie zgadza się z zapytaniem (%2)");
    case StoreMsg::ParameterTooLong:
        return QStringLiteral("Wartość parametru jest zbyt długa");
    case StoreMsg::BadGeneratorName:
        return QStringLiteral("Niepoprawna nazwa generatora: %1");
    case StoreMsg::BadBlobId:
        return QStringLiteral("Niepoprawny identyfikator blobu");
    case StoreMsg::NoTransaction:
        return QStringLiteral("Brak aktywnej transakcji");
    case StoreMsg::NoServiceConnection:
        return QStringLiteral("Brak połączenia z menedżerem usług");
    }
    // Reached only by an integer cast to StoreMsg that names no enumerator. A later arg() then
    // finds no placeholder, and Qt warns about the missing argument.
    return QString();
}
