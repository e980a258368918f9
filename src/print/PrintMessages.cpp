/*
 * Gives each PrintMsg id the fixed text shown or printed for it, mostly Polish, with some English
 * messages of the page engine. Texts with %1 to %4 are patterns: the caller must fill every
 * placeholder, in number order, before the text is shown. Some texts end in a newline, a colon and
 * blank, or a blank, so that what follows them stays apart; keep these endings when changing a
 * text.
 */
#include "print/PrintMessages.h"

QString PrintMessage(PrintMsg id) {
    switch (id) {
    case PrintMsg::Preparing:
        return QStringLiteral("Przygotowuję wydruk.......");
    case PrintMsg::Abandon:
        return QStringLiteral("Porzuć");
    case PrintMsg::EngineLastPage:
        return QStringLiteral("Error in completing last page.");
    case PrintMsg::EngineTooLarge:
        // %1 is the memory limit in megabytes.
        return QStringLiteral("Wydruk jest za duży: strony zajęłyby ponad %1 MB pamięci");
    case PrintMsg::EngineColumnRange:
        return QStringLiteral("Column value must be between 1 and %1.");
    case PrintMsg::EnginePageNumberFormat:
        return QStringLiteral("Error in page number formatting.");
    case PrintMsg::EngineGraphicMemory:
        return QStringLiteral("Not enough memory for graphic.");
    case PrintMsg::EngineGraphicError:
        // Ends in ": " so the graphic error's text can follow it.
        return QStringLiteral("Error in TMWGrphic: ");
    case PrintMsg::Printing:
        return QStringLiteral("Drukowanie.......");
    case PrintMsg::StopPrinting:
        return QStringLiteral("Przerwij wydruk");
    case PrintMsg::RowOffCaption:
        // %1 is the row number; the next text's %1 is the form.
        return QStringLiteral("Wiersz %1");
    case PrintMsg::RowsOffTitle:
        return QStringLiteral("%1 - wiersze, które nie zmieściły się na formularzu");
    case PrintMsg::NoPages:
        return QStringLiteral("Brak stron do wydruku");
    case PrintMsg::UnknownFormType:
        return QStringLiteral("Nieznany typ formularza ");
    case PrintMsg::TemplateMissing:
        // Ends in a newline, so the path of the missing file goes on its own line.
        return QStringLiteral("Wybrany formularz nie istnieje\n");
    case PrintMsg::LayoutPrintCaption:
        return QStringLiteral(" - wydruk wg układu formularza");
    case PrintMsg::PrintedBy:
        return QStringLiteral("Wydruk z programu ");
    case PrintMsg::SvgDamaged:
        // Four placeholders: the template, the reason, then the row and column in the file.
        return QStringLiteral("Uszkodzony szablon wydruku %1: %2 (wiersz %3, kolumna %4)");
    case PrintMsg::SvgNotSvg:
        // This text and the next ones up to "za dużo tekstu" start in lower case, have no
        // placeholder and no full stop, like the reason that fills %2 above.
        return QStringLiteral("to nie jest rysunek SVG");
    case PrintMsg::SvgNoDrawing:
        return QStringLiteral("brak rysunku SVG");
    case PrintMsg::SvgNoPageSize:
        return QStringLiteral("brak wymiarów strony (width, height)");
    case PrintMsg::SvgBadPageSize:
        return QStringLiteral("nieprawidłowy rozmiar strony");
    case PrintMsg::SvgBadViewBox:
        return QStringLiteral("nieprawidłowy viewBox");
    case PrintMsg::SvgTooManyPages:
        return QStringLiteral("za dużo stron");
    case PrintMsg::SvgTooManyElements:
        return QStringLiteral("za dużo elementów");
    case PrintMsg::SvgNestedTooDeeply:
        return QStringLiteral("zbyt głębokie zagnieżdżenie elementów");
    case PrintMsg::SvgTooMuchText:
        return QStringLiteral("za dużo tekstu");
    case PrintMsg::SvgImageOutside:
        // %1 is the template, %2 the image.
        return QStringLiteral("Szablon wydruku %1: obraz spoza folderu danych: %2");
    case PrintMsg::SvgUnreadable:
        return QStringLiteral("Nie można odczytać szablonu wydruku %1: %2");
    case PrintMsg::SvgTooLarge:
        return QStringLiteral("Szablon wydruku %1 jest za duży");
    case PrintMsg::NoPrinter:
        return QStringLiteral(
            "Brak zainstalowanej drukarki. Zainstaluj drukarkę albo wybierz wydruk do pliku PDF (F4).");
    case PrintMsg::PdfNotWritten:
        // The file name goes after the newline.
        return QStringLiteral("Nie udało się zapisać wydruku do pliku:\n");
    case PrintMsg::PrinterNotStarted:
        // Ends in a blank, so the printer name can follow.
        return QStringLiteral("Nie udało się rozpocząć drukowania na drukarce ");
    case PrintMsg::PageNotShown:
        return QStringLiteral("Nie udało się wyświetlić strony.");
    case PrintMsg::StopPrintingQuestion:
        return QStringLiteral("Przerwać drukowanie?");
    case PrintMsg::NoPrinterName:
        return QStringLiteral("brak zainstalowanej drukarki");
    case PrintMsg::ChoosePrinter:
        return QStringLiteral("Wybierz drukarkę");
    case PrintMsg::SetUpPrinter:
        return QStringLiteral("Ustaw drukarkę");
    case PrintMsg::PageBox:
        // '&' marks the underlined shortcut letter of a Qt label, so it is not printed.
        return QStringLiteral("strona &%1");
    case PrintMsg::WithAttachmentsCount:
        return QStringLiteral("Drukuj razem z &załącznikami (%1)");
    case PrintMsg::FirstTemplateOfEach:
        return QStringLiteral("Pierwszy szablon z listy wydruków każdego formularza");
    case PrintMsg::PreparingTitle:
        return QStringLiteral("Trwa przygotowanie wydruku...");
    case PrintMsg::NotAllPrinted:
        return QStringLiteral("Nie wszystkie dokumenty udało się wydrukować:\n");
    case PrintMsg::CoordinatesScriptsOnly:
        return QStringLiteral(
            "Współrzędne ustawia się tylko dla skryptów wydruku; wydruk wg układu formularza ich nie ma.");
    case PrintMsg::CoordinatesNotForSvg:
        return QStringLiteral("Współrzędne ustawia się tylko dla skryptów wydruku. Pola szablonu SVG można "
                              "przesunąć w edytorze arkusza (F6).");
    case PrintMsg::NoSvgEditor:
        return QStringLiteral("Nie znaleziono edytora rysunków SVG (Inkscape).\nZainstaluj program Inkscape, "
                              "aby edytować szablon wydruku:\n");
    case PrintMsg::NoPrintScripts:
        return QStringLiteral("Brak skryptów wydruku.");
    case PrintMsg::DialogTitle:
        return QStringLiteral("Wydruk");
    case PrintMsg::NoDocumentsChosen:
        return QStringLiteral("Nie zaznaczono dokumentów do wydruku.");
    case PrintMsg::ChosenDocuments:
        // %1 counts the chosen documents, %2 the forms including attachments.
        return QStringLiteral("Zaznaczone dokumenty: %1, formularzy razem z załącznikami: %2");
    case PrintMsg::ScriptNotOpened:
        return QStringLiteral("Błąd otwarcia pliku\n");
    case PrintMsg::ScriptNotSaved:
        return QStringLiteral("Błąd zapisu pliku!");
    case PrintMsg::CalibrationNotSaved:
        return QStringLiteral("Błąd zapisu formularza!");
    }
    // Reached only for a value outside the listed ids; the result is then an empty string.
    return QString();
}
