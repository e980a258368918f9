// Expressions of the rule files and import definitions: any text, evaluated in both letter
// modes by the plain and the import evaluator.
#include "FuzzSupport.h"
#include "forms/expr/ConditionEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 4096) return 0;
    const QString text = fuzz::text(data, size);
    for (int i = 0; i < 3; ++i) {
        TConditionEvaluator plain;
        TImportConditionEvaluator import;
        TConditionEvaluator& ev = i == 2 ? import : plain;
        ev.caseSensitive = i == 1;
        ev.setCondition(text);
        (void)ev.EvaluateText();
        (void)ev.lastError();
    }
    return 0;
}
