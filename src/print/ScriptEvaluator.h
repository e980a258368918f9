#pragma once
// The expressions of print scripts: "STR a+b-c" (text joined and cut), "EVAL" arithmetic,
// "FORMAT expr,mask", [n] parameters, named commands and their properties, internal variables,
// conditions and the EVAL functions.
#include <QString>

#include "print/ScriptData.h"
#include "print/ScriptProgram.h"

class ScriptEvaluator {
public:
    ScriptEvaluator(ScriptProgram& program, ScriptData& data) : program_(program), data_(data) {}

    QString zeroAs;     // the text of a zero result, empty: "0"
    int pageNumber = 0; // PAGE

    QString Evaluate(const QString& text);
    double EvaluateNumber(const QString& text);
    bool TestCondition(const QString& text);
    QString GetNamed(const QString& reference);
    void SetNamed(const QString& name, const QString& text);
    void ApplyEvalFunction(const QString& function, const QString& arguments);
    // A target of the EVAL functions and the PREPARESQL parameters: [n] or a name.
    QString readTarget(const QString& target);

private:
    QString internalVar(const QString& nameUpper, bool* found) const;
    QString operandValue(const QString& operand);
    QString strExpression(const QString& text);
    QString arithmetic(const QString& text);
    QString formatExpression(const QString& text);
    void writeTarget(const QString& target, const QString& value);
    QString numberText(double v) const;

    ScriptProgram& program_;
    ScriptData& data_;
};
