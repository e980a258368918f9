#pragma once
// Every text of the shared helpers that a person reads (the captions of the message boxes, files
// that cannot be read or written, the data folder and its tax year, the help window), in one
// table, so that they can be read and corrected in one place. The amounts in words are data
// (Words.cpp), not messages.
#include <QString>

enum class UtilMsg {
    CaptionInfo,       // caption of an information box
    CaptionError,      // caption of an error box
    CaptionWarning,    // caption of a warning box
    FileUnreadable,    // %1 path, %2 reason
    FileNotWritten,    // %1 path, %2 reason
    DataFolderMissing, // %1 folder name prefix, %2 program folder
    YearFileMissing,   // %1 file name, %2 data folder
    YearFileOtherYear, // %1 data folder, %2 file name, %3 year
    YearGivenTwice,
    YearNotAYear,   // %1 the text
    YearOutOfRange, // %1 year, %2-%3 the years known
    YearLineMissing,
    YearFileUnreadable, // %1 reason
    YearFileTooLarge,
    YearFileDamaged, // %1 path, %2 what is wrong
    HelpTitle,       // followed by the program title
    HelpPageMissing, // %1 page
};

// The text of a message, with its %n placeholders.
QString UtilMessage(UtilMsg id);
