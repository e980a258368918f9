#pragma once
// Every text the print-script interpreter shows or ends a run with, in one table, so that they
// can be read and corrected in one place.
#include <QString>
#include <string>

enum class ScriptMsg {
    DefaultTitle,         // the title of a run
    FileOutsideFolders,   // %1 the file
    FileOpenTrace,        // %1 the file (shown with DEBUG.TXT in the working folder)
    ScriptTooLong,        // too many lines
    OutOfMemory,          //
    ParseFailed,          // a script that could not be read
    ParseFailedCaption,   //
    Cancelled,            //
    RunsTooLong,          // the step limit
    TooManyPages,         // the page limit
    CallsTooDeep,         // the call-depth limit
    RepeatPageNotNumber,  // %1 the text
    MessageCommand,       // %1 command number, %2 expression, %3 its value
    BarcodeNotDigits,     // %1 the value
    RoundStepZero,        //
    TableFirstParamRange, // %1 table, %2 the number as written
    SqlNoDatabase,        // %1 dataset
    SqlFailed,            // %1 dataset, %2 the server's message
};

// The text of a message (with its %n placeholders).
QString ScriptMessage(ScriptMsg id);

// The text with its placeholders filled.
template <typename... Args> QString ScriptMessage(ScriptMsg id, const Args&... args) {
    return ScriptMessage(id).arg(args...);
}

// The same, as the text of an exception.
template <typename... Args> std::string ScriptErrorText(ScriptMsg id, const Args&... args) {
    if constexpr (sizeof...(Args) == 0)
        return ScriptMessage(id).toStdString();
    else
        return ScriptMessage(id, args...).toStdString();
}
