/*
 * Maps each ScriptMsg to its text. Placeholders are written as %1 and %2 for the header's
 * templates to fill with QString::arg. The switch names every enumerator, so each one returns its
 * own text.
 */
#include "print/ScriptMessages.h"

QString ScriptMessage(ScriptMsg id) {
    // The limits and failures of a run keep the English texts the page engine's diagnostics
    // use; what a person reads in a window is Polish.
    switch (id) {
    case ScriptMsg::DefaultTitle:
        return QStringLiteral("Drukowanie");
    case ScriptMsg::FileOutsideFolders:
        return QStringLiteral("Plik spoza folderów danych i skryptów: %1");
    case ScriptMsg::FileOpenTrace:
        return QStringLiteral("FileOpen error nr 2:%1");
    case ScriptMsg::ScriptTooLong:
        return QStringLiteral("script too long");
    case ScriptMsg::OutOfMemory:
        return QStringLiteral("Za mało pamięci na wydruk");
    case ScriptMsg::ParseFailed:
        return QStringLiteral("Błąd analizy formularza wydruku!");
    case ScriptMsg::ParseFailedCaption:
        return QStringLiteral("Błąd!");
    case ScriptMsg::Cancelled:
        return QStringLiteral("the printout was cancelled");
    // These three are the texts of the ScriptLimit errors that end a whole run.
    case ScriptMsg::RunsTooLong:
        return QStringLiteral("the script runs too long");
    case ScriptMsg::TooManyPages:
        return QStringLiteral("the script prints too many pages");
    case ScriptMsg::CallsTooDeep:
        return QStringLiteral("procedures call each other too deeply");
    case ScriptMsg::RepeatPageNotNumber:
        return QStringLiteral("REPEATPAGE: not a page number: %1");
    case ScriptMsg::MessageCommand:
        // Three placeholders; the blank line separates the expression from its value.
        return QStringLiteral("Command nr: %1\nExpression: %2\n\n%3");
    case ScriptMsg::BarcodeNotDigits:
        return QStringLiteral("barcode value is not 13 digits: %1");
    case ScriptMsg::RoundStepZero:
        return QStringLiteral("ROUND with step 0");
    case ScriptMsg::TableFirstParamRange:
        return QStringLiteral("Tabela %1 pliku danych: numer pierwszego parametru poza zakresem (%2)");
    case ScriptMsg::SqlNoDatabase:
        return QStringLiteral("SQL dataset %1: no database");
    case ScriptMsg::SqlFailed:
        return QStringLiteral("SQL dataset %1: %2");
    }
    // Reached only for a value outside the enumeration, which gives an empty text.
    return QString();
}
