#pragma once
// Every text of printing that a person reads, outside the print-script interpreter (whose texts
// stand in ScriptMessages): the page engine's diagnostics (English, as they always were), report
// templates that cannot be used, the print dialog's, preview's and script windows' messages and the
// texts they show while they work. Captions of a window's own controls stay in the code that lays
// the window out. In one table, so that they can be read and corrected in one place.
#include <QString>

enum class PrintMsg {
    Preparing, // progress window while pages are recorded
    Abandon,   // the progress window's button
    EngineLastPage,
    EngineTooLarge,    // %1 megabytes
    EngineColumnRange, // %1 the largest column
    EnginePageNumberFormat,
    EngineGraphicMemory,
    EngineGraphicError, // followed by the reason
    Printing,           // progress window while pages go to the printer
    StopPrinting,       // the progress window's button
    RowOffCaption,      // %1 row
    RowsOffTitle,       // %1 the form
    NoPages,
    UnknownFormType,    // followed by the type code
    TemplateMissing,    // followed by the path
    LayoutPrintCaption, // follows the form's symbol
    PrintedBy,          // followed by the program title
    SvgDamaged,         // %1 file, %2 what is wrong, %3 line, %4 column
    SvgNotSvg,
    SvgNoDrawing,
    SvgNoPageSize,
    SvgBadPageSize,
    SvgBadViewBox,
    SvgTooManyPages,
    SvgTooManyElements,
    SvgNestedTooDeeply,
    SvgTooMuchText,
    SvgImageOutside, // %1 file, %2 the image
    SvgUnreadable,   // %1 path, %2 reason
    SvgTooLarge,     // %1 path
    NoPrinter,
    PdfNotWritten,     // followed by the reason
    PrinterNotStarted, // followed by the printer
    PageNotShown,
    StopPrintingQuestion,
    NoPrinterName,        // in place of a printer's name
    ChoosePrinter,        // the printer dialog's title (print dialog)
    SetUpPrinter,         // the printer dialog's title (script window)
    PageBox,              // %1 page
    WithAttachmentsCount, // %1 attachments
    FirstTemplateOfEach,
    PreparingTitle, // window title while preparing
    NotAllPrinted,  // followed by the failures
    CoordinatesScriptsOnly,
    CoordinatesNotForSvg,
    NoSvgEditor, // followed by the template
    NoPrintScripts,
    DialogTitle, // the print dialog's title
    NoDocumentsChosen,
    ChosenDocuments, // %1 documents, %2 forms
    ScriptNotOpened, // followed by the file
    ScriptNotSaved,
    CalibrationNotSaved,
};

// The text of a message, with its %n placeholders.
QString PrintMessage(PrintMsg id);
