/*
 * Maps each XmlMsg identifier to its fixed message text, some in English and some in Polish. No
 * text is built here: placeholders %1, %2 and %3 are left for callers to fill. In XmlExport.cpp
 * they are filled with QString::arg or through XmlMessage with extra arguments, as
 * TooManyAttachmentsText and checkCharacters do. Multi-line texts carry their own line breaks.
 */
#include "xml/XmlMessages.h"

// One switch over every identifier. An identifier that no case names, such as an integer cast to
// XmlMsg, falls through to the empty string after the switch.
QString XmlMessage(XmlMsg id) {
    switch (id) {
    // Messages for the mapping-file reader. A quoted '%1' is filled with the offending word of the
    // statement.
    case XmlMsg::BlockWithoutOpening:
        return QStringLiteral("'%1' without a block to close");
    case XmlMsg::NotAFieldNumber:
        return QStringLiteral("not a field number: '%1'");
    case XmlMsg::NotAValueRule:
        return QStringLiteral("not a value rule (T, D or N): '%1'");
    case XmlMsg::TooManyItems:
        // %1 is a count: the limit on items across the mapping file and its included files.
        return QStringLiteral("plik mapowania (z dołączonymi) przekracza %1 pozycji");
    case XmlMsg::NotARange:
        return QStringLiteral("not a range: '%1'");
    // Generic form of the Expected messages: %1 is filled with the expected statement shape.
    case XmlMsg::Expected:
        return QStringLiteral("expected: %1");
    case XmlMsg::ConditionMissing:
        return QStringLiteral("a condition is missing");
    case XmlMsg::ExpectedRuleFields:
        // In the Expected texts, upper-case words such as RULE, FIELD, FIRST-LAST and BOX=VALUE
        // stand for the operands a statement takes, and lower-case words are written literally.
        return QStringLiteral("expected: %1 RULE FIELD...");
    case XmlMsg::ExpectedFilledOrSame:
        return QStringLiteral("expected: filled RULE FIELD... or same RULE FIELD FIELD");
    case XmlMsg::ExpectedRange:
        return QStringLiteral("expected: range FIRST-LAST");
    case XmlMsg::ExpectedBox:
        return QStringLiteral("expected: box FIELD");
    case XmlMsg::ExpectedSum:
        return QStringLiteral("expected: sum BOX... < LIMIT");
    case XmlMsg::UnknownCondition:
        return QStringLiteral("unknown condition '%1'");
    case XmlMsg::ValueMissing:
        return QStringLiteral("a value is missing");
    case XmlMsg::ExpectedText:
        return QStringLiteral("expected: = TEXT");
    case XmlMsg::FieldNumberMissing:
        return QStringLiteral("a field number is missing");
    case XmlMsg::UnterminatedQuote:
        return QStringLiteral("unterminated \"...");
    case XmlMsg::IncludesTooDeep:
        return QStringLiteral("includes nested too deeply");
    case XmlMsg::TooManyIncludes:
        // %1 is filled with the limit on the total number of included files.
        return QStringLiteral("plik mapowania dołącza łącznie ponad %1 plików");
    case XmlMsg::IncludeMissing:
        return QStringLiteral("no file %1 to include");
    case XmlMsg::BlockNotClosed:
        return QStringLiteral("block not closed with 'end'");
    case XmlMsg::ExpectedNamespace:
        return QStringLiteral("expected: namespace URI");
    case XmlMsg::ExpectedAttachmentsRule:
        // The bar separates the two accepted words, keep and remove.
        return QStringLiteral("expected: attachments keep | remove");
    case XmlMsg::ElseOutsideIf:
        return QStringLiteral("'else' outside an 'if'");
    case XmlMsg::SecondElse:
        return QStringLiteral("second 'else'");
    case XmlMsg::ExpectedSet:
        return QStringLiteral("expected: set ELEMENT RULE FIELD");
    case XmlMsg::Unexpected:
        return QStringLiteral("unexpected '%1'");
    case XmlMsg::ExpectedRun:
        return QStringLiteral("expected: run RULE NUMBERS");
    case XmlMsg::ExpectedExcept:
        return QStringLiteral("expected: except RULE NUMBERS");
    case XmlMsg::ExpectedGroups:
        return QStringLiteral("expected: groups FIRST-LAST...");
    case XmlMsg::ExpectedChoice:
        return QStringLiteral("expected: choice ELEMENT BOX=VALUE...");
    case XmlMsg::ExpectedBoxValue:
        return QStringLiteral("expected BOX=VALUE, not '%1'");
    case XmlMsg::ExpectedPair:
        return QStringLiteral("expected: pair FIELD FIELD [zero FIELD] [iffilled]");
    case XmlMsg::ZeroNamesNeither:
        return QStringLiteral("zero names neither field of the pair");
    case XmlMsg::ExpectedRemove:
        return QStringLiteral("expected: remove ELEMENT...");
    case XmlMsg::BadIdentifierRule:
        // Lists the three accepted words; '%1' is the word that was given instead.
        return QStringLiteral("identifier rule is rule, nip or rule-remove, not '%1'");
    case XmlMsg::ExpectedRows:
        return QStringLiteral("expected: rows PROTOTYPE key OFFSET...");
    case XmlMsg::ExpectedAttachment:
        // single, repeated and both are the patterns this statement accepts, the same three that
        // BadAttachmentPattern lists.
        return QStringLiteral("expected: attachment single|repeated|both ELEMENT CODE");
    case XmlMsg::BadAttachmentPattern:
        return QStringLiteral("attachment pattern is single, repeated or both, not '%1'");
    case XmlMsg::WithoutItsText:
        return QStringLiteral("'%1' without its text");
    case XmlMsg::SpouseWarningNameMissing:
        return QStringLiteral("a taxpayer-and-spouse attachment needs its warning name");
    case XmlMsg::UnknownStatement:
        return QStringLiteral("unknown statement '%1'");
    case XmlMsg::NoElementHere:
        return QStringLiteral("the template has no element %1 here");
    case XmlMsg::RowTableInRowTable:
        return QStringLiteral("a row table inside a row table");
    case XmlMsg::NoElement:
        return QStringLiteral("the template has no element %1");
    case XmlMsg::NoField:
        // Three placeholders with nothing between %2 and %3, so whatever fills %3 is appended
        // directly after the field.
        return QStringLiteral("%1 has no field %2%3");
    case XmlMsg::RowOffset:
        // Starts with a space, so it reads correctly when appended directly after other text.
        return QStringLiteral(" (row offset)");
    case XmlMsg::FieldNoDate:
        return QStringLiteral("field %1 of %2 is no date (%3)");
    case XmlMsg::FieldNoBox:
        return QStringLiteral("field %1 of %2 is no box (%3)");
    case XmlMsg::UnknownAttachmentType:
        return QStringLiteral("unknown attachment type %1");
    case XmlMsg::UnknownSpouseAttachmentType:
        return QStringLiteral("unknown attachment type %1M");
    case XmlMsg::NoTemplate:
        return QStringLiteral("no XML template beside the mapping");
    case XmlMsg::HeaderAndFile:
        return QStringLiteral("header / file");
    case XmlMsg::Where:
        // Joins three parts with colons. Example: "a.map", "12" and "unknown statement 'x'" give
        // "a.map:12: unknown statement 'x'".
        return QStringLiteral("%1:%2: %3");

    // From here to TooManyAttachmentsCaption are the parts of TooManyAttachmentsText. Limit 0 uses
    // NoAttachmentsAllowed instead of a limit text.
    case XmlMsg::NoAttachmentsAllowed:
        return QStringLiteral("nie można załączyć załączników");
    case XmlMsg::AttachmentsLimit:
        // %1 takes the limit, and one of the two endings below is appended. Example: limit 3
        // appends "i", limit 7 appends "ów", and limit 1 appends nothing.
        return QStringLiteral("można załączyć najwyżej %1 załącznik");
    case XmlMsg::AttachmentsEnding2to4:
        return QStringLiteral("i");
    case XmlMsg::AttachmentsEnding5to99:
        return QStringLiteral("ów");
    case XmlMsg::TooManyAttachments:
        // Filled as %1 declaration name, %2 limit text, %3 attachment name, with "\r\n" between
        // lines. ShowTooManyAttachments shows it in a warning box.
        return QStringLiteral(
            "UWAGA! Zgodnie ze świętym schematem XML do deklaracji\r\n%1 %2 %3.\r\nWyeksportowana deklaracja "
            "będzie niekompletna!\r\nJeżeli pominięte w eksporcie XML załączniki powinny\r\nbyć załączone do "
            "deklaracji, należy je wysłać oddzielnie.");
    case XmlMsg::TooManyAttachmentsCaption:
        // Used as the caption of that warning box.
        return QStringLiteral("Za dużo załączników");
    case XmlMsg::ForbiddenCharacter:
        // Filled by checkCharacters: %1 is the element path joined with "/", %2 the character's
        // code as a decimal number, and %3 at most 80 characters of the text, with forbidden
        // characters replaced by '?'.
        return QStringLiteral("Wartość elementu %1 zawiera znak niedozwolony w dokumencie XML (kod %2): "
                              "\"%3\". Usuń ten znak z pola formularza; plik XML nie został zapisany.");
    case XmlMsg::NotAnInteger:
        // Filled by BoxValue: %1 is the field number and %2 the trimmed text that toInt rejected.
        return QStringLiteral("field %1: '%2' is not a valid integer value");
    case XmlMsg::NoSchemaFile:
        return QStringLiteral("Brak pliku schematu XML dla wybranego dokumentu.");

    // Messages for reading and checking the schema; %1 names the resource concerned.
    case XmlMsg::CannotRead:
        return QStringLiteral("cannot read %1");
    case XmlMsg::RefusedToLoad:
        return QStringLiteral("refused to load %1");
    case XmlMsg::NotInRepository:
        // %1 names the missing resource and %2 the repository it was looked for in.
        return QStringLiteral("%1 is not in the local repository %2");
    case XmlMsg::EmptyAnswer:
        return QStringLiteral("%1: empty answer");
    case XmlMsg::SchemaDidNotLoad:
        return QStringLiteral("the schema did not load");
    case XmlMsg::WrongNamespace:
        // %1 is filled with the schema's own namespace and %2 with the one that was expected.
        return QStringLiteral("the schema's namespace is %1, not %2");
    case XmlMsg::FieldLimit:
        // Three parts: the element name in quotes, a field, and a detail text.
        return QStringLiteral("Element '%1' (pole %2): %3");
    case XmlMsg::ExternalNotLoaded:
        return QStringLiteral("External resource not loaded: %1");
    case XmlMsg::NotValidated:
        return QStringLiteral("the document could not be validated");
    case XmlMsg::NotXml:
        return QStringLiteral("not an XML document");
    case XmlMsg::RemoteValidation:
        return QStringLiteral("Weryfikacja ze zdalnym schematem....");
    case XmlMsg::ErrorCaption:
        return QStringLiteral("Błąd");
    case XmlMsg::ErrorAtLine:
        // Three parts on separate lines, the first one after "Linia:".
        return QStringLiteral("Linia:%1\r\n%2\r\n%3");
    case XmlMsg::SchemaUnavailableFile:
        // This and the next text differ only in where the document goes, a file or the clipboard;
        // both carry blank lines made of doubled "\r\n".
        return QStringLiteral("Nie można połączyć się ze zdalnym źródłem schematów.\r\n\r\nDokument zostanie "
                              "zapisany, ale weryfikacja \r\nstruktury dokumentu nie będzie przeprowadzona.");
    case XmlMsg::SchemaUnavailableClipboard:
        return QStringLiteral(
            "Nie można połączyć się ze zdalnym źródłem schematów.\r\n\r\nDokument zostanie skopiowany do "
            "schowka, ale weryfikacja \r\nstruktury dokumentu nie będzie przeprowadzona.");
    case XmlMsg::LoadFailed:
        // The text inside the quotes has the form of a call, with %1 as its argument and %2 after
        // a line break.
        return QStringLiteral("Błąd \"XML.load(%1);\"\r%2");
    case XmlMsg::SavedToClipboard:
        return QStringLiteral("Dokument XML pomyślnie zapisano w SCHOWKU SYSTEMOWYM.");
    case XmlMsg::SavedToFile:
        return QStringLiteral("Dokument XML pomyślnie zapisano w pliku \r\n%1");
    case XmlMsg::OfflineChecked:
        // Long text with no placeholder, in three "\r\n"-separated sentences.
        return QStringLiteral("Schematu tego formularza nie ma w lokalnym repozytorium i nie można go teraz "
                              "pobrać.\r\nSprawdzono dane podmiotu i adresu oraz ograniczenia pól (długości "
                              "tekstów, kwoty) i nie znaleziono błędów.\r\nPełna weryfikacja wymaga "
                              "jednorazowego pobrania schematu formularza przy połączeniu z internetem.");

    case XmlMsg::ParseErrorAtLine:
        // %1 is filled with a line number and %2 with the parser's message.
        return QStringLiteral("line %1: %2");
    case XmlMsg::ExternalReference:
        return QStringLiteral("refers to an external resource, which is not loaded: %1");
    case XmlMsg::NoAnswer:
        return QStringLiteral("no answer");

    case XmlMsg::CannotReadMapping:
        // Messages for loading mapping files and editing the DOM. In this one, %1 is the file and
        // %2 the reason.
        return QStringLiteral("cannot read mapping file %1: %2");
    case XmlMsg::NotATextFile:
        return QStringLiteral("not a text file: %1");
    case XmlMsg::NoExportForType:
        return QStringLiteral("no e-declaration export for form type %1");
    case XmlMsg::NoMappingFile:
        // The path is fixed, with the form type name in %1 and the extension ".map".
        return QStringLiteral("no mapping file XMLTEMPL/%1.map");
    case XmlMsg::DomCannotSet:
        // %1 is filled with the element that could not be set.
        return QStringLiteral("cannot set %1: its parent element is not in the template");
    case XmlMsg::DomUndeclaredPrefix:
        // %1 is the element to create, %2 where it would go, and %3 the prefix that has no
        // declaration.
        return QStringLiteral("cannot create %1 in %2: the prefix %3 is not declared");
    case XmlMsg::DomCannotCreate:
        return QStringLiteral("cannot create %1");
    case XmlMsg::DomNotAChild:
        // The Dom messages name an element in %1 and, where there is one, its parent in %2.
        return QStringLiteral("cannot remove %1 from %2: it is not a child of it");
    case XmlMsg::DomCannotInsertAfter:
        return QStringLiteral("cannot insert after %1 in %2");
    case XmlMsg::DomCannotInsertBefore:
        return QStringLiteral("cannot insert before %1 in %2");
    case XmlMsg::CannotReadFile:
        return QStringLiteral("cannot read %1: %2");
    case XmlMsg::CannotSerialise:
        return QStringLiteral("cannot serialise the document");

    case XmlMsg::CreatingFile:
        // Texts for writing and previewing the exported file.
        return QStringLiteral("Tworzenie pliku XML");
    case XmlMsg::CannotWrite:
        return QStringLiteral("cannot write %1: %2");
    case XmlMsg::PreviewAfterExport:
        return QStringLiteral("Podgląd jest dostępny po eksporcie do pliku XML.");
    case XmlMsg::NoXmlViewer:
        // The line break here is "\n" rather than the "\r\n" of the other multi-line texts.
        return QStringLiteral("Nie udało się otworzyć pliku %1.\n\nW systemie nie ma programu przypisanego "
                              "do plików XML; otwórz plik ręcznie.");
    case XmlMsg::XmlFiles:
        // This and AllFiles follow the "description (pattern)" form that Qt file dialogs accept as
        // name filters.
        return QStringLiteral("Pliki XML (*.xml)");
    case XmlMsg::AllFiles:
        return QStringLiteral("Wszystkie pliki (*.*)");
    case XmlMsg::MailSubject:
        // %1 is filled with a name in the subject line; the next text is a fixed signature with no
        // placeholder.
        return QStringLiteral("Błąd parsowania dokumentu XML %1");
    case XmlMsg::MailSignature:
        return QStringLiteral("Wysłane z programu Sumaris");
    }
    // Reached only for a value no case names; callers then get an empty string.
    return QString();
}
