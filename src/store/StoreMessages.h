#pragma once
// Every text of the store that a person reads (messages, questions, errors, status lines), in
// one table, so that they can be read and corrected in one place. The captions that a window
// lays out when it is built stay in the window's own code.
#include <QString>
#include <string>

enum class StoreMsg {
    // The connection
    NoConnection,            //
    NoConnectionTo,          // %1 the database
    NoLastYearConnection,    //
    LastYearOpenFailed,      // %1 the database
    ConnectingStatus,        // %1 the database (start-up status line)
    ConnectedStatus,         // %1 the database (start-up status line)
    Connected,               //
    ConnectFailed,           //
    OtherYear,               // %1 the year the database belongs to
    DatabaseInUse,           // %1 the database, %2 the program
    EngineSaid,              // %1 the database engine's own text
    CannotOpen,              // %1 the database, %2 the cause
    OpenFailedAfterCreation, // %1 the database, %2 the engine's message
    ErrorCaption,            //
    // Documents
    DocumentNumber,       // %1 FOR_ID
    DocumentNip,          // %1 the identifier
    DocumentLocked,       // %1 the document
    CommitOutcomeUnknown, // %1 the documents, %2 the cause
    NoDocumentToSave,     //
    NoMasterForAttachment,
    DocumentIdOutOfRange, // %1 the generator's value
    NoDocumentToCopy,     //
    NoDocumentToDelete,   //
    NoOperatorList,       //
    // Creating a database
    NoCreationScript,      // %1 the script file
    CreatingForms,         // status lines of the four scripts
    CreatingTaxOffices,    //
    CreatingOperators,     //
    CreatingOrganisations, //
    CreationFailed,        // %1 server, %2 path, %3 its folder, %4 its file name
    // Creation scripts
    ScriptDefaultName,         //
    ScriptLineFailed,          // %1 script, %2 line, %3 the failure
    ScriptFailed,              // %1 script, %2 the failure
    ScriptNoConnection,        //
    ScriptUnsupportedCharset,  // %1 the character set
    ScriptNoDatabaseName,      //
    ScriptIncompleteStatement, //
    ScriptUnexpectedWord,      // %1 the word
    ScriptBadLoad,             //
    ScriptNoLoader,            // %1 the table
    ScriptNoFile,              // %1 the file
    // Print-script queries
    ScriptQueryRefused, // %1 what was refused
    ScriptQueryOnlySelect,
    ScriptQueryGenerator, //
    // Reference lists
    CannotReadFile,        // %1 the file, %2 the cause
    OppColumnKrs,          // names of the columns an organisation list lacks
    OppColumnName,         //
    OppColumnTown,         //
    NotOrganisationList,   // %1 the file, %2 the columns missing
    BadKrsNumber,          // %1 the file, %2 the row, %3 the value
    NotTaxOfficeList,      // %1 the file
    BadTaxOfficeCode,      // %1 the file, %2 the row, %3 the value
    TaxOfficePickerFailed, //
    // Backup and restore
    RestoreIncomplete,    //
    NoBackupFile,         //
    BackupOverDatabase,   // %1 the file
    RestoreCheckFailed,   // %1 the file, %2 the cause
    ResetArchiveQuestion, //
    ResetArchiveCaption,  //
    BackupQuestion,       // %1 the backup file
    BackupDone,           //
    RestoreQuestion,      //
    RestoreDone,          //
    ArchiveFileFilter,    // the file dialog's filter; its second entry is the preset one
    // Sends of e-declarations
    FilingNotSent,     //
    FilingPending,     //
    FilingUpo,         // %1 the date the UPO gives
    FilingUpoReceived, // the list filter's entry
    FilingRejected,    //
    // Settings
    ReadingSettings, //
    // The database layer
    EngineError,           // a failure the engine gave no text for
    UnsupportedColumnType, // %1 the type
    ParameterCount,        // %1 given, %2 expected
    ParameterTooLong,      //
    BadGeneratorName,      // %1 the name
    BadBlobId,             //
    NoTransaction,         //
    NoServiceConnection,   //
};

// The text of a message (with its %n placeholders).
QString StoreMessage(StoreMsg id);

// The text with its placeholders filled.
template <typename... Args> QString StoreMessage(StoreMsg id, const Args&... args) {
    return StoreMessage(id).arg(args...);
}

// The same, as the text of an exception.
template <typename... Args> std::string StoreErrorText(StoreMsg id, const Args&... args) {
    if constexpr (sizeof...(Args) == 0)
        return StoreMessage(id).toStdString();
    else
        return StoreMessage(id, args...).toStdString();
}
