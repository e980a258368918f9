#pragma once
// The tax year's figures (thresholds, limits, rates, the tax scale) that the rule files name
// instead of writing them out. They stand once each in the file "kwoty.dat" beside the rule
// files, one a line:
//
//     NAME = value   # where the figure comes from
//
// A name is upper case letters, digits and "_" (not a function or operator of the language);
// a value is a plain number with "." as decimal point. "#" starts a comment, blank lines are
// ignored. An expression names a figure as a bare word: [129]>PROG_SKALI.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "forms/expr/ExprNodes.h"

// A damaged table: the message names the file and the line.
class FigureTableError : public std::runtime_error {
public:
    explicit FigureTableError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class FigureTable {
public:
    static const QString& FileName(); // "kwoty.dat"

    // Parses the text of a table; throws FigureTableError naming `source` and the line.
    static FigureTable Parse(const QString& text, const QString& source = FileName());
    // The table of the file at `path`: empty when there is none; throws FigureTableError when the
    // file cannot be read or is damaged.
    static std::shared_ptr<const FigureTable> Load(const QString& path);
    // The table beside the rule files of `rulesFolder` (the data folder's EXPR when empty).
    static std::shared_ptr<const FigureTable> ForRulesFolder(const QString& rulesFolder = QString());

    bool contains(const QString& name) const { return values_.contains(name.toUpper()); }
    // The figure as the literal its value text reads as (Integer or Float), or nullptr.
    ExprPtr Literal(const QString& name) const;
    QString valueText(const QString& name) const { return values_.value(name.toUpper()); }
    QStringList names() const;
    bool isEmpty() const { return values_.isEmpty(); }

    // Whether a word is taken by the language itself (functions, operators, TRUE, FALSE).
    static bool IsReservedWord(const QString& upperName);

private:
    QHash<QString, QString> values_; // name -> value text
};
