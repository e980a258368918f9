// The table of the tax year's figures (EXPR/kwoty.dat): any text as a table, and an expression
// after a line "----" evaluated with the figures the table gave.
#include "FuzzSupport.h"
#include "forms/expr/ConditionEvaluator.h"
#include "forms/expr/ExprFigures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 16384) return 0;
    const auto [table, expression] = fuzz::split(fuzz::bytes(data, size));
    std::shared_ptr<const FigureTable> figures;
    try {
        figures = std::make_shared<const FigureTable>(FigureTable::Parse(FromWin1250(table)));
    } catch (const FigureTableError& e) {
        (void)e.message();
        return 0;
    }
    for (const QString& name : figures->names())
        (void)figures->Literal(name)->TextValue();
    TConditionEvaluator evaluator;
    evaluator.setFigures(figures);
    evaluator.setCondition(FromWin1250(expression.left(4096)));
    (void)evaluator.EvaluateText();
    return 0;
}
