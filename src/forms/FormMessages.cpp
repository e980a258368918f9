/*
 * Gives the Polish text template for each message id. Callers fill the %1, %2… placeholders with
 * QString::arg and mostly wrap the result in a LayoutError. Line breaks meant for message boxes
 * are written as \r\n inside the strings.
 */
#include "forms/FormMessages.h"

QString FormMessage(FormMsg id) {
    switch (id) {
    // The wrapper used by fail in the layout parser: %1 is the line number and %2 the message.
    // Messages passed through it therefore carry no line number of their own.
    case FormMsg::LayoutLine:
        return QStringLiteral("linia %1: %2");
    // Unlike most layout messages, this one carries its own line placeholder, because splitWords
    // throws it directly rather than through fail.
    case FormMsg::LayoutUnclosedQuote:
        return QStringLiteral("linia %1: niezamknięty cudzysłów");
    // Filled by one arg with the line number and then a two-string arg with the value's name and
    // the text that failed to parse.
    case FormMsg::LayoutNotANumber:
        return QStringLiteral("linia %1: %2 nie jest liczbą: %3");
    // No line placeholder: applyKindDefaults passes this through fail, which adds the line.
    case FormMsg::LayoutUnknownKind:
        return QStringLiteral("nieznany rodzaj pola: %1");
    // limitViolation cuts the offending text to 40 characters before it fills %1.
    case FormMsg::ValueNotANumber:
        return QStringLiteral("wartość \"%1\" nie jest liczbą");
    // %1 is the trimmed value with a dot for the decimal separator. %2 is maxValue written with
    // the field's number of decimals.
    case FormMsg::AmountTooLarge:
        return QStringLiteral("kwota %1 przekracza największą dopuszczalną wartość pola (%2)");
    // %1 is the normalized value and %2 the field's decimals. Trailing zeros have already been
    // dropped before the decimals are counted.
    case FormMsg::TooManyDecimals:
        return QStringLiteral("wartość %1 ma więcej niż %2 miejsc po przecinku");
    // %1 is the length of the trimmed text, %2 the field's maxLength.
    case FormMsg::TextTooLong:
        return QStringLiteral("tekst ma %1 znaków, a pole przyjmuje najwyżej %2");
    case FormMsg::LayoutMustStartWithForm:
        return QStringLiteral("plik musi zaczynać się od \"form\"");
    case FormMsg::LayoutNoFormName:
        return QStringLiteral("brak nazwy formularza");
    case FormMsg::LayoutPageInSeries:
        return QStringLiteral("strona wewnątrz serii");
    case FormMsg::LayoutSeriesInSeries:
        return QStringLiteral("seria wewnątrz serii");
    case FormMsg::LayoutNoSeriesNumber:
        return QStringLiteral("brak numeru serii");
    // Raised when a series line has no positive count=N word.
    case FormMsg::LayoutSeriesWithoutCount:
        return QStringLiteral("seria bez pola licznika (count=)");
    case FormMsg::LayoutSeriesRepeated:
        return QStringLiteral("seria %1 powtórzona");
    case FormMsg::LayoutEndseriesWithoutSeries:
        return QStringLiteral("endseries bez series");
    case FormMsg::LayoutFieldNeedsNumberAndKind:
        return QStringLiteral("pole wymaga numeru i rodzaju");
    case FormMsg::LayoutFieldNumberNotPositive:
        return QStringLiteral("numer pola musi być dodatni");
    case FormMsg::LayoutFieldRepeated:
        return QStringLiteral("pole %1 powtórzone");
    case FormMsg::LayoutUnknownAttribute:
        return QStringLiteral("nieznany atrybut: %1");
    case FormMsg::LayoutBadMaxval:
        return QStringLiteral("niepoprawna wartość maxval: %1");
    case FormMsg::LayoutUnknownChoice:
        return QStringLiteral("nieznany wybór z listy: %1");
    // %1 is the picker value. %2 is the number of the field that took it first.
    case FormMsg::LayoutChoiceTaken:
        return QStringLiteral("wybór %1 już ma pole %2");
    case FormMsg::LayoutMaskedWithoutMask:
        return QStringLiteral("pole maskowane bez maski");
    case FormMsg::LayoutEmptyMask:
        return QStringLiteral("pusta maska");
    case FormMsg::LayoutUnknownKey:
        return QStringLiteral("nieznany klucz: %1");
    case FormMsg::LayoutBadDecimals:
        return QStringLiteral("niedozwolona liczba miejsc po przecinku");
    case FormMsg::LayoutBadMaxLength:
        return QStringLiteral("niedozwolona długość max");
    case FormMsg::LayoutUnknownKeyword:
        return QStringLiteral("nieznane słowo kluczowe: %1");
    case FormMsg::LayoutNoEndseries:
        return QStringLiteral("brak endseries");
    case FormMsg::LayoutEmpty:
        return QStringLiteral("plik układu jest pusty");
    // %1 is the series k and %2 its count field number. This is raised when that field is missing,
    // is not numeric, or lacks the SERIA key.
    case FormMsg::LayoutBadCountField:
        return QStringLiteral("seria %1: pole licznika %2 musi być polem liczbowym z kluczem SERIA");
    // %1 is the file path and %2 QFile's error text.
    case FormMsg::LayoutUnreadable:
        return QStringLiteral("Nie można odczytać układu formularza %1: %2");
    case FormMsg::UnknownFormType:
        return QStringLiteral("Nieznany typ formularza: %1");
    // %1 is the type's display name. %2 is the layout name, matching the LAYOUT/<name>.lay path
    // that LayoutFilePath searches for.
    case FormMsg::LayoutMissing:
        return QStringLiteral("Brak układu formularza %1 (LAYOUT/%2.lay)");
    case FormMsg::FormListMissing:
        return QStringLiteral("Brak listy formularzy %1%2: program nie zna żadnego formularza.");
    case FormMsg::FormListUnreadable:
        return QStringLiteral("Nie można odczytać listy formularzy %1: %2");
    case FormMsg::FormListLine:
        return QStringLiteral("Lista formularzy %1, wiersz %2: %3");
    case FormMsg::FormListExpectedFields:
        return QStringLiteral("oczekiwano \"klasa;rola;nazwa[;opcje]\"");
    case FormMsg::FormListBadClass:
        return QStringLiteral("niepoprawna nazwa klasy formularza: %1");
    case FormMsg::FormListRepeated:
        return QStringLiteral("formularz %1 powtórzony (wiersz %2)");
    case FormMsg::FormListUnknownRole:
        return QStringLiteral("nieznana rola %1 (deklaracja, zalacznik, malzonek)");
    case FormMsg::FormListUnknownOption:
        return QStringLiteral("nieznana opcja: %1");
    case FormMsg::FormListSpouseWithoutBase:
        return QStringLiteral("kopia małżonka bez formularza bazowego");
    case FormMsg::FormListBaseNotSpouse:
        return QStringLiteral("formularz bazowy ma tylko kopia małżonka");
    case FormMsg::FormListBaseNotAttachment:
        return QStringLiteral("formularz bazowy %1 nie jest załącznikiem z tej listy");
    case FormMsg::SpouseCaption:
        return QStringLiteral("(Małżonek)");
    case FormMsg::OwnBusiness:
        return QStringLiteral("działalność własna");
    // This message has no placeholders.
    case FormMsg::NotADebtList:
        return QStringLiteral(
            "To nie jest poprawna lista zatorowa. W celu wygenerowania poprawnej\r\nlisty uruchom program "
            "Dravel(2), przejdź do menu\r\nKPR - Lista (anty) zatorowa\r\ni wygeneruj poprawne dane.");
    case FormMsg::FileUnreadable:
        return QStringLiteral("Nie można odczytać pliku %1: %2");
    case FormMsg::FieldNumberOutOfRange:
        return QStringLiteral("%1: %2 wykracza poza numery pól formularza");
    // %1 is a message placed before the notice that the form will not be recalculated.
    case FormMsg::FiguresDamaged:
        return QStringLiteral("%1\r\nFormularz nie będzie przeliczany.");
    case FormMsg::RuleFileUnreadable:
        return QStringLiteral(
            "Nie można odczytać pliku reguł %1:\r\n%2\r\nFormularz nie będzie przeliczany.");
    case FormMsg::RuleFileFailed:
        return QStringLiteral("Błąd obliczeń według pliku reguł %1:\r\n%2");
    // Five placeholders: source, first and last field, their count, and the highest field number.
    case FormMsg::FieldRangeOutOfRange:
        return QStringLiteral("%1: pola %2..%3 (%4 pozycji) wykraczają poza numery pól formularza (1..%5)");
    case FormMsg::LintUnknownName:
        return QStringLiteral("nieznana nazwa %1: nie ma jej w tabeli kwot %2");
    case FormMsg::LintIdentifierCheckNumeric:
        return QStringLiteral("%1 w wyrażeniu liczbowym dostaje numer jako liczbę (bez zer z przodu, długi "
                              "numer wcale): wyrażenie zacznij od STR");
    case FormMsg::LintFieldNotInLayout:
        return QStringLiteral("pole %1 nie istnieje w układzie");
    case FormMsg::LintReferenceNotInLayout:
        return QStringLiteral("pole [%1] nie istnieje w układzie");
    case FormMsg::LintVariableNotSet:
        return QStringLiteral("zmienna [%1] nie jest ustawiana powyżej");
    case FormMsg::LintFailure:
        return QStringLiteral("%1 (%2: %3)");
    case FormMsg::LintOnEmptyForm:
        return QStringLiteral("błąd na pustym formularzu");
    case FormMsg::LintOnFilledForm:
        return QStringLiteral("błąd na wypełnionym formularzu");
    case FormMsg::LintMessage:
        return QStringLiteral("komunikat: %1");
    case FormMsg::FiguresUnreadable:
        return QStringLiteral("%1: nie można odczytać tabeli kwot: %2");
    case FormMsg::FiguresNoEquals:
        return QStringLiteral("%1, wiersz %2: oczekiwano NAZWA = wartość: %3");
    case FormMsg::FiguresBadName:
        return QStringLiteral("%1, wiersz %2: niedozwolona nazwa kwoty \"%3\" (wielkie litery, cyfry i _)");
    case FormMsg::FiguresReserved:
        return QStringLiteral("%1, wiersz %2: nazwa \"%3\" jest zajęta przez język wyrażeń");
    case FormMsg::FiguresModePrefix:
        return QStringLiteral("%1, wiersz %2: nazwa \"%3\" zaczyna się od STR, NUM albo BOOL, które na "
                              "początku wyrażenia wybierają jego tryb");
    case FormMsg::FiguresBadValue:
        return QStringLiteral("%1, wiersz %2: wartość kwoty %3 nie jest liczbą: \"%4\"");
    case FormMsg::FiguresDuplicate:
        return QStringLiteral("%1, wiersz %2: kwota %3 jest już określona w wierszu %4");
    // Ends in a line break, so a reason can follow it on its own line.
    case FormMsg::ValueRefused:
        return QStringLiteral("Wartość nie została przyjęta:\r\n");
    case FormMsg::CloseWithoutSaving:
        return QStringLiteral("Czy na pewno chcesz zamknąć formularz bez zapisania zmian?");
    case FormMsg::CloseWithoutSavingYes:
        return QStringLiteral("Zamknij bez zapisywania");
    case FormMsg::CloseWithoutSavingNo:
        return QStringLiteral("Wróć do formularza");
    case FormMsg::NoPrintScripts:
        return QStringLiteral("Brak skryptów wydruku.");
    case FormMsg::NoXmlTemplate:
        return QStringLiteral("Brak pliku schematu XML dla wybranego dokumentu.");
    case FormMsg::DebtListProgress:
        return QStringLiteral("Wczytywanie listy zatorów");
    case FormMsg::DebtListLinesSkipped:
        return QStringLiteral("Brak niezbędnych danych dla linni CSV=");
    case FormMsg::DebtListCaption:
        return QStringLiteral("Informacja");
    }
    // An id with no case in the switch gives an empty string.
    return QString();
}
