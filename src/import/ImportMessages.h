#pragma once
// Every text of the import module that a person reads outside a window's own construction
// (messages, captions of pick lists and progress windows, the importers' captions), in one
// table, so that they can be read and corrected in one place. The captions of the import
// windows' own buttons and labels stay where those windows are built.
#include <QString>

enum class ImportMsg {
    // Reading an import definition: %1 the file, %2 the line number.
    IncludeNoName,        //
    IncludeOutsideFolder, // %3 the name as written
    IncludeMissing,       // %3 the name as written
    IncludeCycle,         // %3 the chain of files
    IncludeTooDeep,       // %3 the limit

    // Importers' captions, offered when a definition lets the person choose.
    EngineDescription,          //
    FormImporterDescription,    // another document of this year's database
    FormOldImporterDescription, // a document of last year's database
    IntFormImporterDescription, // the declaration or the attachment
    CompanyDataDescription,     //
    EmployeeDescription,        //
    EmployeeOwnerDescription,   //
    CompanyOwnerDescription,    //
    TotalDescription,           //
    LumpSumDescription,         //
    Pit5Description,            //
    DirectPit5Description,      //

    // Pick lists.
    SelectFormCaption,     // %1 the form's name
    ColumnNip,             //
    ColumnNameDocument,    // the name column of a document list
    ColumnDate,            //
    ColumnType,            //
    ColumnName,            // the name column of a ledger person list
    ColumnCompany,         //
    ColumnFolder,          //
    ColumnInfo,            //
    SelectCompanyCaption,  //
    SelectTaxpayerCaption, //
    SumsProgressCaption,   //
    SumsProgressText,      //
    SumsProgressMonth,     // %1 the month's name

    // Failures.
    AttachmentDataFailed,  //
    LedgerFileAccess,      // %1 the folder (ending with its separator), %2 the file
    LumpSumImportFailed,   // %1 the folder, %2 the file
    Pit5ImportFailed,      // %1 the folder, %2 the file
    Pit5ReadFailed,        // %1 the folder, %2 the file
    OwnerWithoutNip,       //
    CompanyListUnreadable, // %1 the file, %2 the system's reason
    CompanyListReadError,  // %1 the file, %2 the system's reason
    CompanyListTruncated,  // %1 the file, %2 bytes of the last record, %3 a record's size

    // Before an export whose checks found something.
    ExportCheckHead,     //
    ExportCheckItem,     // %1 a check message
    ExportCheckQuestion, //
};

// The text of a message (with its %n placeholders).
QString ImportMessage(ImportMsg id);

// The text with its placeholders filled.
template <typename... Args> QString ImportMessage(ImportMsg id, const Args&... args) {
    return ImportMessage(id).arg(args...);
}
