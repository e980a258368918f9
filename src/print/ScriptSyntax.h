#pragma once
// The small text rules the print-script reader, evaluator and interpreter share: numbers as
// scripts write them, upper case, fields of a command line.
#include <QString>
#include <QStringList>

namespace script {

// The block of the parameter entries (added after the script's own commands).
extern const QString kInternalBlock;

// Digits, at most one "." or ",", an optional leading "-"; at least one digit.
bool IsNum(const QString& s);
// The leading numeric part of a text, "." as the decimal point; 0 when there is none.
double LeadingNumber(const QString& text);
// The first blank-separated word read as a number, "." or "," as the decimal point.
double FirstWordNumber(const QString& text);
// An optional "-" and digits only.
bool IsSignedDigits(const QString& s);
// Upper case as the scripts know it (Windows-1250 letters included).
QString Upper(const QString& s);
// Fields of a part: cut at ",", each without its leading blanks.
QStringList Fields(const QString& part);
// The first blank-separated word of a line in upper case, and what follows it.
QString FirstWord(const QString& line);
QString RestAfterBlank(const QString& line);
// "[x]" without its brackets; anything else as it is.
QString StripBrackets(const QString& s);

} // namespace script
