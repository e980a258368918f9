/*
 * Maps each UtilMsg value to its Polish text, leaving %1, %2 and %3 for the caller to fill with
 * QString::arg.
 */
#include "util/UtilMessages.h"

QString UtilMessage(UtilMsg id) {
    switch (id) {
    case UtilMsg::CaptionInfo:
        return QStringLiteral("Informacje");
    case UtilMsg::CaptionError:
        return QStringLiteral("Błąd!");
    case UtilMsg::CaptionWarning:
        return QStringLiteral("Uwaga!");
    case UtilMsg::FileUnreadable:
        return QStringLiteral("Nie można odczytać pliku %1: %2");
    case UtilMsg::FileNotWritten:
        return QStringLiteral("Nie można zapisać pliku %1: %2");
    case UtilMsg::DataFolderMissing:
        return QStringLiteral("Nie znaleziono folderu danych programu (%1 i rok podatkowy) w folderze %2.");
    case UtilMsg::YearFileMissing:
        return QStringLiteral("Brak pliku %1 z rokiem podatkowym w folderze danych %2.");
    case UtilMsg::YearFileOtherYear:
        return QStringLiteral("Folder danych %1 jest według pliku %2 folderem roku %3.");
    // These reasons are written in lower case without a full stop, as parts of a sentence such as
    // the %2 of YearFileDamaged.
    case UtilMsg::YearGivenTwice:
        return QStringLiteral("rok podano więcej niż raz");
    case UtilMsg::YearNotAYear:
        return QStringLiteral("\"%1\" nie jest rokiem");
    case UtilMsg::YearOutOfRange:
        return QStringLiteral("rok %1 jest spoza lat %2-%3");
    case UtilMsg::YearLineMissing:
        return QStringLiteral("brak wiersza \"rok=\"");
    case UtilMsg::YearFileUnreadable:
        return QStringLiteral("nie można go odczytać (%1)");
    case UtilMsg::YearFileTooLarge:
        return QStringLiteral("jest za duży");
    case UtilMsg::YearFileDamaged:
        return QStringLiteral("Plik z rokiem podatkowym %1 jest uszkodzony: %2.");
    // Ends with a dash and a blank so that the program title can be appended directly.
    case UtilMsg::HelpTitle:
        return QStringLiteral("Pomoc – ");
    case UtilMsg::HelpPageMissing:
        return QStringLiteral("<p>Nie znaleziono strony pomocy <b>%1</b>.</p>");
    }
    // Reached only for a value that is none of the enumerators, which gives empty text.
    return QString();
}
