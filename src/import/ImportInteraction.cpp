/*
 * Keeps one process-wide ImportInteraction for the importers to ask, and falls back to a built-in
 * one that cancels every question. It also finds picker rows with an upper-case substring search.
 */
#include "import/ImportInteraction.h"

#include "util/Encoding.h"

namespace {
// Answers every question as cancelled: pick gives -1, and askYearAndMonths gives false without
// touching the year or months.
class CancellingImportInteraction : public ImportInteraction {
public:
    int pick(const PickerRequest&) override { return -1; }
    bool askYearAndMonths(int&, int&, const QString&) override { return false; }
};
CancellingImportInteraction g_cancelling;
// Not owned, and null until something is installed; while it is null, the cancelling instance
// answers.
ImportInteraction* g_current = nullptr;
} // namespace

ImportInteraction& CurrentImportInteraction() {
    return g_current ? *g_current : static_cast<ImportInteraction&>(g_cancelling);
}

ImportInteraction* SetImportInteraction(ImportInteraction* interaction) {
    ImportInteraction* previous = g_current;
    g_current = interaction;
    return previous;
}

int FindPickerRow(const QList<QStringList>& rows, const QString& text, const QList<int>& columns) {
    // An empty search text never matches, so the search never picks row 0 only because every row
    // contains "".
    if (text.isEmpty()) return -1;
    const QString wanted = UpperCase1250(text);
    for (int i = 0; i < rows.size(); ++i) {
        QString joined;
        // The chosen columns are joined without a separator, so a search text may match across two
        // columns. value(c) gives an empty text for a column the row does not have.
        for (int c : columns)
            joined += rows[i].value(c);
        if (UpperCase1250(joined).contains(wanted)) return i;
    }
    return -1;
}
