#pragma once
// Checks a rule file against its form's layout. A failing rule does nothing at run time and
// says nothing, so authors need this: lines that do not parse, references to fields the layout
// lacks or to variables not assigned above, and expressions that fail on an empty form and on
// a form filled with sample values; names that are no figure of the tax year's table, and the
// identifier checks (PESELOK, NIPOK, ...) in a numeric expression, which reads a number as digits
// no longer.
#include <QList>
#include <QString>
#include <QStringList>

#include "forms/FormLayout.h"
#include "forms/expr/ExprFigures.h"

struct LintFinding {
    int line = 0; // 1-based
    QString text; // the rule line
    QString message;
};

// `figures` is the table the rules name; null takes the one of the data folder (a damaged table
// is a finding of line 0).
QList<LintFinding> LintRules(const QStringList& lines, std::shared_ptr<const FormLayout> layout,
                             std::shared_ptr<const FigureTable> figures = nullptr);
