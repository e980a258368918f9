// Rule files: the lines run as passes over a PIT/O (a form with a series, two rows) and the
// check messages are taken; short files also go through the linter.
#include "FuzzSupport.h"
#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"
#include "forms/rules/RuleLinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 8192) return 0;
    static const auto layout = LayoutForType(QStringLiteral("TFRMPIT_O"));
    QString text = fuzz::text(data, size);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    FormDocument doc(layout);
    for (const SeriesDef& s : layout->series) {
        doc.AddSeriesRow(s.k);
        doc.AddSeriesRow(s.k);
    }
    RuleEngine engine(doc);
    static const auto figures = FigureTable::ForRulesFolder(); // the shipped table
    engine.SetFigures(figures);
    engine.SetRules(lines);
    engine.Recalculate();
    engine.Recalculate();
    (void)doc.BuildDocumentText();
    if (size < 512) (void)LintRules(lines, layout);
    return 0;
}
