#pragma once
// What every sumaris-cli command shares: usage errors, output in the chosen encoding, options
// taken out of the argument list, and document texts read from a file or standard input.
#include <QString>
#include <QStringList>
#include <cstdio>
#include <stdexcept>

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Two kinds of output. Data (document texts, values, lists of stored documents) is written in
// Windows-1250, as the program stores it and reads it back, unless --utf8 was given. Reports a
// person reads (the findings of the linters, the validator's report, check messages) are UTF-8,
// as the error lines are and as the terminals are: in Windows-1250 every Polish letter of a
// report showed garbled.
struct Output {
    bool utf8 = false;
    void write(const QString& text, FILE* to = stdout) const;
    void report(const QString& text, FILE* to = stdout) const;
};
// An error line on standard error: "sumaris-cli: " and the text on one line, in UTF-8.
void PrintErrorLine(const QString& text);

// Takes "NAME VALUE" out of args; `fallback` when absent (then *present is false).
QString takeOption(QStringList& args, const QString& name, bool* present = nullptr,
                   const QString& fallback = QString());
// Takes a flag without a value out of args; whether it was there.
bool takeFlag(QStringList& args, const QString& name);
// A document text: Windows-1250 unless it starts with a UTF-8 byte-order mark; an empty name or
// "-" reads standard input. Throws std::runtime_error naming the file when it cannot be read.
QString readDocumentText(const QString& file);
