// Document texts (FOR_DANE) with their series counts (FOR_SERIES, the first line): applied to a
// PIT/O and a PIT-37, rows removed and added, the text rebuilt and applied again.
#include "FuzzSupport.h"
#include "forms/FormDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    static const auto pitO = LayoutForType(QStringLiteral("TFRMPIT_O"));
    static const auto pit37 = LayoutForType(QStringLiteral("TFRMPIT_37"));
    const QString text = fuzz::text(data, size);
    const qsizetype nl = text.indexOf(u'\n');
    const QString series = nl < 0 ? text : text.left(nl);
    for (const auto& layout : {pitO, pit37}) {
        FormDocument doc(layout);
        doc.ExpandSeries(series);
        doc.ApplyDocumentText(text);
        for (const SeriesDef& s : layout->series) {
            doc.RemoveSeriesRow(s.k);
            doc.AddSeriesRow(s.k);
            doc.AddSeriesRow(s.k);
        }
        const QString built = doc.BuildDocumentText();
        FormDocument again(layout);
        again.ExpandSeries(again.keyValues().series);
        again.ApplyDocumentText(built);
        (void)again.CheckLimits();
        (void)doc.takeRefusals();
    }
    return 0;
}
