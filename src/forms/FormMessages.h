#pragma once
// Every text of the form engine that a person reads (damaged layouts, lists of forms and figure
// tables, values a box refuses, the rule engine's and the rule linter's messages, the editor's
// questions), in one table, so that they can be read and corrected in one place. The expression
// language keeps its own table (ExprValue.cpp).
#include <QString>

enum class FormMsg {
    LayoutLine,          // %1 line number, %2 what is wrong
    LayoutUnclosedQuote, // %1 line
    LayoutNotANumber,    // %1 line, %2 what, %3 the text
    LayoutUnknownKind,   // %1 the kind
    ValueNotANumber,     // %1 the text
    AmountTooLarge,      // %1 the amount, %2 the box's maximum
    TooManyDecimals,     // %1 the value, %2 decimal places
    TextTooLong,         // %1 length, %2 the maximum
    LayoutMustStartWithForm,
    LayoutNoFormName,
    LayoutPageInSeries,
    LayoutSeriesInSeries,
    LayoutNoSeriesNumber,
    LayoutSeriesWithoutCount,
    LayoutSeriesRepeated, // %1 series
    LayoutEndseriesWithoutSeries,
    LayoutFieldNeedsNumberAndKind,
    LayoutFieldNumberNotPositive,
    LayoutFieldRepeated,    // %1 field
    LayoutUnknownAttribute, // %1 attribute
    LayoutBadMaxval,        // %1 value
    LayoutUnknownChoice,    // %1 choice
    LayoutChoiceTaken,      // %1 choice, %2 field
    LayoutMaskedWithoutMask,
    LayoutEmptyMask,
    LayoutUnknownKey, // %1 key
    LayoutBadDecimals,
    LayoutBadMaxLength,
    LayoutUnknownKeyword, // %1 keyword
    LayoutNoEndseries,
    LayoutEmpty,
    LayoutBadCountField, // %1 series, %2 count field
    LayoutUnreadable,    // %1 path, %2 reason
    UnknownFormType,     // %1 type code
    LayoutMissing,       // %1 form, %2 layout name
    FormListMissing,     // %1 folder, %2 file name
    FormListUnreadable,  // %1 path, %2 reason
    FormListLine,        // %1 file, %2 line, %3 what is wrong
    FormListExpectedFields,
    FormListBadClass,      // %1 class
    FormListRepeated,      // %1 class, %2 line
    FormListUnknownRole,   // %1 role
    FormListUnknownOption, // %1 option
    FormListSpouseWithoutBase,
    FormListBaseNotSpouse,
    FormListBaseNotAttachment, // %1 base form
    SpouseCaption,             // appended to a spouse variant's name
    OwnBusiness,
    NotADebtList,
    FileUnreadable,             // %1 path, %2 reason
    FieldNumberOutOfRange,      // %1 what, %2 the number
    FiguresDamaged,             // %1 the table's message
    RuleFileUnreadable,         // %1 path, %2 reason
    RuleFileFailed,             // %1 path, %2 reason
    FieldRangeOutOfRange,       // %1 what, %2..%3 fields, %4 count, %5 largest
    LintUnknownName,            // %1 the name, %2 the figure table
    LintIdentifierCheckNumeric, // %1 the function
    LintFieldNotInLayout,       // %1 field
    LintReferenceNotInLayout,   // %1 field
    LintVariableNotSet,         // %1 variable
    LintFailure,                // %1 the form, %2 expression, %3 error
    LintOnEmptyForm,
    LintOnFilledForm,
    LintMessage,       // %1 error of a check message
    FiguresUnreadable, // %1 file, %2 reason
    FiguresNoEquals,   // %1 file, %2 line, %3 the text
    FiguresBadName,    // %1 file, %2 line, %3 the name
    FiguresReserved,   // %1 file, %2 line, %3 the name
    FiguresModePrefix, // %1 file, %2 line, %3 the name
    FiguresBadValue,   // %1 file, %2 line, %3 name, %4 value
    FiguresDuplicate,  // %1 file, %2 line, %3 name, %4 earlier line
    ValueRefused,      // followed by the reasons
    CloseWithoutSaving,
    CloseWithoutSavingYes,
    CloseWithoutSavingNo,
    NoPrintScripts,
    NoXmlTemplate,
    DebtListProgress,
    DebtListLinesSkipped, // followed by line numbers
    DebtListCaption,      // caption of the debt list's boxes
};

// The text of a message, with its %n placeholders.
QString FormMessage(FormMsg id);
