#pragma once
// Every text of the XML export module that a person reads outside a window's own construction
// (the mapping files' errors, export and validation messages, the export command's boxes), in
// one table, so that they can be read and corrected in one place. The errors of mapping files are
// read by their authors and stay English, as the page engine's diagnostics do.
#include <QString>

enum class XmlMsg {
    // Reading and checking a mapping file.
    BlockWithoutOpening, // %1 end or else
    NotAFieldNumber,     // %1 the word
    NotAValueRule,       // %1 the word
    TooManyItems,        // %1 the limit
    NotARange,           // %1 the word
    Expected,            // %1 the statement's form
    ConditionMissing,
    ExpectedRuleFields, // %1 the condition
    ExpectedFilledOrSame,
    ExpectedRange,
    ExpectedBox,
    ExpectedSum,
    UnknownCondition, // %1 the word
    ValueMissing,
    ExpectedText,
    FieldNumberMissing,
    UnterminatedQuote,
    IncludesTooDeep,
    TooManyIncludes, // %1 the limit
    IncludeMissing,  // %1 the name
    BlockNotClosed,
    ExpectedNamespace,
    ExpectedAttachmentsRule,
    ElseOutsideIf,
    SecondElse,
    ExpectedSet,
    Unexpected, // %1 the word
    ExpectedRun,
    ExpectedExcept,
    ExpectedGroups,
    ExpectedChoice,
    ExpectedBoxValue, // %1 the word
    ExpectedPair,
    ZeroNamesNeither,
    ExpectedRemove,
    BadIdentifierRule, // %1 the word
    ExpectedRows,
    ExpectedAttachment,
    BadAttachmentPattern, // %1 the word
    WithoutItsText,       // %1 the word
    SpouseWarningNameMissing,
    UnknownStatement, // %1 the word
    NoElementHere,    // %1 the element
    RowTableInRowTable,
    NoElement, // %1 the element
    NoField,   // %1 the form, %2 the field, %3 RowOffset or nothing
    RowOffset,
    FieldNoDate,                 // %1 the field, %2 the form, %3 its kind
    FieldNoBox,                  // %1 the field, %2 the form, %3 its kind
    UnknownAttachmentType,       // %1 the code
    UnknownSpouseAttachmentType, // %1 the taxpayer's code
    NoTemplate,
    HeaderAndFile, // where the check of the header and file name points
    Where,         // %1 the file, %2 the line, %3 the message

    // Exporting a declaration.
    NoAttachmentsAllowed,
    AttachmentsLimit,       // %1 the limit; the ending follows
    AttachmentsEnding2to4,  // the ending for 2 to 4
    AttachmentsEnding5to99, // the ending for 5 to 99
    TooManyAttachments,     // %1 the declaration, %2 the limit text, %3 the attachment
    TooManyAttachmentsCaption,
    ForbiddenCharacter, // %1 the element, %2 the code, %3 the value
    NotAnInteger,       // %1 the field, %2 the text
    NoSchemaFile,

    // Validation.
    CannotRead,      // %1 the path
    RefusedToLoad,   // %1 the path
    NotInRepository, // %1 the address, %2 the folder
    EmptyAnswer,     // %1 the address
    SchemaDidNotLoad,
    WrongNamespace,    // %1 the schema's, %2 the expected
    FieldLimit,        // %1 the element, %2 the field, %3 what is wrong
    ExternalNotLoaded, // %1 the reference
    NotValidated,
    NotXml,
    RemoteValidation,
    ErrorCaption,
    ErrorAtLine, // %1 the line, %2 the reason, %3 the line's text
    SchemaUnavailableFile,
    SchemaUnavailableClipboard,
    LoadFailed, // %1 the document, %2 why
    SavedToClipboard,
    SavedToFile, // %1 the file
    OfflineChecked,

    // The parser's diagnostics and schema downloads.
    ParseErrorAtLine,  // %1 the line, %2 the parser's message
    ExternalReference, // %1 the reference
    NoAnswer,

    // Files and the template's elements.
    CannotReadMapping,     // %1 the file, %2 why
    NotATextFile,          // %1 the file
    NoExportForType,       // %1 the type code
    NoMappingFile,         // %1 the form's component name
    DomCannotSet,          // %1 the element
    DomUndeclaredPrefix,   // %1 the element, %2 where, %3 the prefix
    DomCannotCreate,       // %1 the element
    DomNotAChild,          // %1 the element, %2 where
    DomCannotInsertAfter,  // %1 the element, %2 where
    DomCannotInsertBefore, // %1 the element, %2 where
    CannotReadFile,        // %1 the file, %2 why
    CannotSerialise,       //

    // The export command and the error window.
    CreatingFile,
    CannotWrite, // %1 the file, %2 why
    PreviewAfterExport,
    NoXmlViewer, // %1 the file
    XmlFiles,    // the file dialog's filters
    AllFiles,
    MailSubject, // %1 the form (its first ten letters)
    MailSignature,
};

// The text of a message (with its %n placeholders).
QString XmlMessage(XmlMsg id);

// The text with its placeholders filled.
template <typename... Args> QString XmlMessage(XmlMsg id, const Args&... args) {
    return XmlMessage(id).arg(args...);
}
