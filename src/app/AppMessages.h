#pragma once
// Every text of the program's shell that a person reads while it works: the update check and
// remote help, the configuration page's messages and questions, the registry's and the attachment
// list's questions, the editors the store opens. Captions of a window's own controls stay in the
// code that lays the window out. In one table, so that they can be read and corrected in one place.
#include <QString>

enum class AppMsg {
    PackageNotOpened, // %1 what was saved, %2 the file
    Connecting,       // followed by the host
    Redirected,       // followed by the address
    Transferring,     // followed by the size
    Downloading,
    BytesReceived, // follows the count
    BytesOf,       // between the counts
    Bytes,         // follows the total
    ReplyTooLong,  // %1 the limit; follows the address
    NoReply,       // follows the address
    HttpStatus,    // follows the address; followed by the code
    CheckFailed,
    UpToDate,
    NewerVersion, // %1 installed version, %2 published version
    InstallQuestion,
    UpdatePackage, // what PackageNotOpened names
    ThenRestart,
    FileNotWritten,    // followed by the path
    RemoteHelpProgram, // what PackageNotOpened names
    ThenStartFromMenu,
    ConfigSaved,
    ConfigNotSaved, // followed by the file
    ConfigCancelled,
    FactorySettingsQuestion,
    FactorySettingsCaption,
    ChooseFolder,
    OppNoDatabase,
    OppLoaded,       // %1 organisations
    OppDuplicates,   // %1 numbers
    OppUnchanged,    // follows the reason
    OppFailed,       // followed by the reason
    RegistryTitleOf, // followed by the name of the form
    RegistryTitle,
    DeleteDocument, // %1 the document
    DeleteWithAttachments,
    DeleteDocumentCaption,
    NoAttachmentsForType,
    InformationCaption,
    AttachmentsTitle, // followed by the declaration
    DeleteQuestion,
    DeleteCaption,
    FormAlreadyOpen, // %1 the form
    NoDatabase,
    NoteLabel,
    SendFromDeclaration,
    SendCommitsFirst,
    OppProposal,
    OppProposalCaption,
    NoCompany,
    LoadingTree,
    CurrentCompany, // %1 company, %2 folder
    NoChangesText,
    ChooseFormTitle, // followed by the text given
};

// The text of a message, with its %n placeholders.
QString AppMessage(AppMsg id);
