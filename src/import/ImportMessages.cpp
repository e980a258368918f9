/*
 * Maps each ImportMsg value to its Polish text. The %1..%3 placeholders are left for the variadic
 * ImportMessage in the header, which fills them through QString::arg. The texts are grouped as the
 * enum is: include errors, importer captions, picker and progress texts, ledger failures and the
 * export question. Other files format the texts through these ids, so a change here changes every
 * place that shows them.
 */
#include "import/ImportMessages.h"

// What the failed imports from a ledger file ask the person to check.
#define CHECK_FILE_NOT_IN_USE "Sprawdź czy:\r- plik nie jest aktualnie używany przez KPR\r"
// Both pieces are pasted into the failure texts by joining adjacent string literals inside
// QStringLiteral, so each whole message stays one literal. Like the texts around them, they break
// lines with a bare CR.
#define CHECK_NIP_MATCHES                                                                                    \
    "- NIP wprowadzony w Danych Podatnika zgadza się\r  z NIPem wprowadzonym w danych Właściciela"

QString ImportMessage(ImportMsg id) {
    switch (id) {
    // Errors found while expanding include lines. %1 is the definition file and %2 the line. The
    // three texts with %3 get the name as written, the chain of files, or the depth limit.
    case ImportMsg::IncludeNoName:
        return QStringLiteral("Definicja importu %1, wiersz %2: po #include brak nazwy pliku.");
    case ImportMsg::IncludeOutsideFolder:
        return QStringLiteral("Definicja importu %1, wiersz %2: plik „%3” musi leżeć w tym samym folderze "
                              "(sama nazwa, bez ścieżki i „..”).");
    case ImportMsg::IncludeMissing:
        return QStringLiteral("Definicja importu %1, wiersz %2: brak dołączanego pliku „%3”.");
    case ImportMsg::IncludeCycle:
        return QStringLiteral("Definicja importu %1, wiersz %2: pliki dołączają się wzajemnie (%3).");
    case ImportMsg::IncludeTooDeep:
        return QStringLiteral("Definicja importu %1, wiersz %2: dołączenia zagnieżdżone głębiej niż %3 "
                              "poziomów.");

    // The captions each importer returns from Description(). The registry copies them once, when
    // it builds its list of classes.
    case ImportMsg::EngineDescription:
        return QStringLiteral("Import danych na podstawie pomocą skryptu importu");
    case ImportMsg::FormImporterDescription:
        return QStringLiteral("Dane z innego dokumentu");
    case ImportMsg::FormOldImporterDescription:
        return QStringLiteral("Dane z ubiegłorocznej bazy dokumentów");
    case ImportMsg::IntFormImporterDescription:
        return QStringLiteral("Dane z deklaracji lub załącznika");
    case ImportMsg::CompanyDataDescription:
        return QStringLiteral("Dane firmy / osoby fizycznej prowadzącej działalność gospodarczą");
    case ImportMsg::EmployeeDescription:
        return QStringLiteral("Dane pracownika firmy");
    case ImportMsg::EmployeeOwnerDescription:
        return QStringLiteral("Dane właściciela firmy");
    case ImportMsg::CompanyOwnerDescription:
        return QStringLiteral("Dane właściciela lub pracownika firmy");
    case ImportMsg::TotalDescription:
        return QStringLiteral("Podsumowanie kolumn księgi przychodów i rozchodów");
    case ImportMsg::LumpSumDescription:
        return QStringLiteral("Pobierz dane z ORVA");
    case ImportMsg::Pit5Description:
        return QStringLiteral("Dane PIT-5");
    case ImportMsg::DirectPit5Description:
        return QStringLiteral("Dane z PIT-5/5L");

    // Picker captions, column titles and progress texts. SumsProgressMonth gets the month's long
    // name from the system locale in TKPRTotal::ComputeTotals.
    case ImportMsg::SelectFormCaption:
        return QStringLiteral("Wybierz formularz %1");
    case ImportMsg::ColumnNip:
        return QStringLiteral("NIP");
    case ImportMsg::ColumnNameDocument:
        return QStringLiteral("Nazwisko i Imię");
    case ImportMsg::ColumnDate:
        return QStringLiteral("Data");
    case ImportMsg::ColumnType:
        return QStringLiteral("Typ");
    case ImportMsg::ColumnName:
        return QStringLiteral("Nazwisko i imię");
    case ImportMsg::ColumnCompany:
        return QStringLiteral("Firma");
    case ImportMsg::ColumnFolder:
        return QStringLiteral("Katalog");
    case ImportMsg::ColumnInfo:
        return QStringLiteral("Info");
    case ImportMsg::SelectCompanyCaption:
        return QStringLiteral("Wybierz firmę Welkor...");
    case ImportMsg::SelectTaxpayerCaption:
        return QStringLiteral("Wybierz podatnika...");
    case ImportMsg::SumsProgressCaption:
        return QStringLiteral("Obliczanie sum...");
    case ImportMsg::SumsProgressText:
        return QStringLiteral("Czekaj cierpliwie...");
    case ImportMsg::SumsProgressMonth:
        return QStringLiteral("%1...");

    // Ledger failures. %1 is passed with its trailing separator, so %1%2 joins straight into a
    // full path, for example a folder ending in a backslash followed by the file name.
    case ImportMsg::AttachmentDataFailed:
        return QStringLiteral("Nieudane pobranie danych z załączników!");
    case ImportMsg::LedgerFileAccess:
        return QStringLiteral("Wystąpił problem z dostępem do pliku\r\n%1%2");
    case ImportMsg::LumpSumImportFailed:
        return QStringLiteral("Wystąpił problem importu z pliku\r%1%2\r" CHECK_FILE_NOT_IN_USE
                              "- firma jest na pewno na ewidencji przychodów\r" CHECK_NIP_MATCHES);
    case ImportMsg::Pit5ImportFailed:
        return QStringLiteral(
            "Wystąpił problem importu z pliku\r%1%2\r" CHECK_FILE_NOT_IN_USE
            "- wybrałeś właściwą deklarację dla typu podatku dochodowego\r" CHECK_NIP_MATCHES);
    case ImportMsg::Pit5ReadFailed:
        return QStringLiteral(
            "Błąd importu z pliku\r%1%2\rSprawdź czy plik nie jest aktualnie używany przez KPR");
    case ImportMsg::OwnerWithoutNip:
        return QStringLiteral(
            "Brak numeru NIP i PESEL w danych WŁAŚCICIELA.\r\nUzupełnij brakujące dane w KPR i "
            "ponów import.");
    // These are filled in ReadCompanyList: %2 is QFile::errorString() for the first two, and the
    // byte count of the short record for the third.
    case ImportMsg::CompanyListUnreadable:
        return QStringLiteral("Nie można odczytać pliku %1: %2");
    case ImportMsg::CompanyListReadError:
        return QStringLiteral("Błąd odczytu pliku %1: %2");
    case ImportMsg::CompanyListTruncated:
        return QStringLiteral("Plik %1 jest uszkodzony: ostatni rekord ma %2 z %3 bajtów.");

    // Three pieces of the question asked before an export: the head, one item line per check
    // message, then the question. The caller joins them.
    case ImportMsg::ExportCheckHead:
        return QStringLiteral("Kontrola formularza wykazała błędy:\r\n\r\n");
    case ImportMsg::ExportCheckItem:
        return QStringLiteral("- %1\r\n");
    case ImportMsg::ExportCheckQuestion:
        return QStringLiteral("\r\nCzy mimo to wykonać eksport deklaracji?");
    }
    // Reached only by a value outside the enum, such as one cast from an integer. The empty text
    // it gives has no placeholders, so a later arg() fills nothing.
    return QString();
}
