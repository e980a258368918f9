#pragma once
// The texts of sumaris-cli that recur or that a person reads in Polish: the words of the one-line
// results of the batch commands (a column scripts read), the check messages of a refused export,
// and the errors every command shares. The shape of each command's own arguments is told where
// they are taken apart, beside --help's usage text.
#include <QString>

enum class CliMsg {
    Refused,            // a value the form did not keep; followed by it
    EvalFailed,         // %1 the error, %2 the expression
    UnknownFormType,    // %1 the name given
    UnknownCommand,     // %1 the command
    WordsOutOfRange,    // followed by the amount given
    MissingValue,       // %1 the option
    NotADocumentNumber, // %1 the text
    NoDocument,         // %1 the id
    NoMainDocument,     // %1 the id
    CannotRead,         // %1 file, %2 reason
    CannotWrite,        // %1 file, %2 reason
    CannotCreateFolder, // %1 the folder
    NoPrintScripts,
    ScriptMissing,   // %1 the script
    VerdictUpo,      // result words: a receipt
    VerdictRejected, // the gateway rejected it
    VerdictNotSent,  // not sent
    VerdictPending,  // no final answer yet
    VerdictError,
    NoAmount,          // %1 the filer with no amount in the file of amounts
    NoUpo,             // %1 document
    VerdictCheckError, // the checks of the form
    VerdictExportError,
    VerdictNoSchema,
    NoXmlTemplate,
    ChecksFailed,  // followed by the check messages
    SchemaLocal,   // schemas list: a local copy
    SchemaMissing, // schemas list: none
};

// The text of a message, with its %n placeholders.
QString CliMessage(CliMsg id);
