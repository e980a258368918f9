// Layout files: parsed; a layout that parses makes a document whose series are expanded,
// grown, shrunk and written out.
#include "FuzzSupport.h"
#include "forms/FormDocument.h"
#include "forms/FormLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 16384) return 0;
    std::shared_ptr<const FormLayout> layout;
    try {
        layout = std::make_shared<const FormLayout>(
            FormLayout::parse(fuzz::text(data, size, true), QStringLiteral("fuzz.lay")));
    } catch (const LayoutError&) {
        return 0;
    }
    FormDocument doc(layout);
    doc.ExpandSeries(QStringLiteral("2;1;3;"));
    for (const SeriesDef& s : layout->series) {
        doc.AddSeriesRow(s.k);
        doc.RemoveSeriesRow(s.k);
        doc.RemoveSeriesRow(s.k);
    }
    const QString text = doc.BuildDocumentText();
    doc.ClearFields();
    doc.ApplyDocumentText(text);
    (void)doc.CheckLimits();
    (void)doc.keyValues();
    return 0;
}
