#pragma once
// Every text of the filing module that a person reads outside a window's own construction
// (refusals, the gateway's failures, progress, outcomes and questions), in one table, so that
// they can be read and corrected in one place. The captions of the filing windows' own buttons,
// labels and titles stay where those windows are built.
#include <QString>

namespace efile {

enum class EfileMsg {
    // What is sent: the declaration and the authorisation data.
    NotSendable,       // %1 the form's code
    NotADeclaration,   //
    FilerNotAPerson,   //
    FilerMissing,      //
    FilerDataMissing,  // %1 what is missing, joined with ", "
    MissingNipOrPesel, //
    MissingFirstName,  //
    MissingSurname,    //
    MissingBirthDate,  //
    NotXml,            // %1 the parser's message
    NegativeAmount,    //
    BadGatewayUrl,     // %1 the address
    HttpsOnly,         // %1 the address

    // Filing.
    StatusText,           // %1 the status, %2 its description
    NoStatusDescription,  //
    TestGateway,          // %1 the address
    ProductionGateway,    // %1 the address
    OtherGateway,         // %1 the address
    DocumentNotFound,     // %1 the document's number
    DocumentIsAttachment, // %1 the document's number
    NoEDeclaration,       //
    ExportFailed,         // %1 why
    NoSchemaFile,         //
    SchemaRefused,        // %1 the schema's messages
    CannotCheck,          // %1 why
    Preparing,            //
    SendingTo,            // %1 the gateway's description
    Sent,                 // %1 the reference number
    NotAccepted,          // %1 the status text
    NoSuchFiling,         // %1 the filing's number
    UpoReceived,          // %1 the reference number
    NoReferenceNumber,    // %1 the status text
    DoneWithoutUpo,       //
    UnknownReference,     // %1 the reference number, %2 the status text
    Rejected,             // %1 the status text
    WaitingForUpo,        // %1 this question's number, %2 how many may be asked
    WaitCancelled,        //
    NoUpoYetStatus,       // %1 the last status text
    CancelledBeforeSend,  //
    NoUpoYet,             //

    // The gateway's answer and its receipt.
    AnswerUnreadable,  // %1 why (one of the following, or the parser's message)
    EmptyAnswer,       //
    HasDoctype,        //
    NotSoap,           //
    NoMessageBody,     //
    UnexpectedElement, // %1 the element
    NoStatus,          //
    GatewayFault,      // %1 the gateway's reason
    UpoUnreadable,     // %1 why
    EmptyDocument,     //
    NoConfirmation,    //
    NoReferenceInUpo,  //
    Interrupted,       //
    Timeout,           // %1 the host, %2 seconds
    AnswerTooLarge,    //
    CannotConnect,     // %1 the host, %2 the system's reason
    HttpError,         // %1 the host, %2 the HTTP status

    // The filing windows.
    LastStatus,        // %1 the status (tool tip of the state column)
    StateColumn,       // the state column's header
    StoreUnavailable,  // %1 why
    Filed,             // %1 reference number, %2 received, %3 office, %4 form
    WhatIsSent,        // %1 form, %2 filer, %3 tax office, %4 gateway
    FilerText,         // %1 first name, %2 surname, %3 identifier, %4 date of birth
    FilerNip,          // %1 the NIP
    FilerPesel,        // %1 the PESEL
    AmountNeeded,      //
    CannotSaveFile,    // %1 the path
    SaveUpoCaption,    //
    XmlFiles,          // the file dialog's filter
    PdfFiles,          // the file dialog's filter
    BatchSummary,      // %1 documents, %2 with UPO, %3 without
    Cancelled,         //
    Skipped,           //
    SendingTitle,      //
    FetchingUpoTitle,  //
    NotWaitingForUpo,  //
    NoUpo,             //
    EditFiledQuestion, // %1 the filing's state
};

// The text of a message (with its %n placeholders).
QString EfileMessage(EfileMsg id);

// The text with its placeholders filled.
template <typename... Args> QString EfileMessage(EfileMsg id, const Args&... args) {
    return EfileMessage(id).arg(args...);
}

} // namespace efile
