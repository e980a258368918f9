#pragma once
// A scripted person for the importers' pickers and the year-and-months window.
#include <QList>
#include <optional>

#include "import/ImportInteraction.h"

class ScriptedImport : public ImportInteraction {
public:
    QList<int> picks;                                 // consumed in order; -1 when exhausted
    QList<PickerRequest> shown;                       // every picker shown
    std::optional<std::pair<int, int>> yearAndMonths; // the answer; cancelled when unset
    int asked = 0;
    int proposedYear = 0; // the year the last question proposed

    ScriptedImport() { previous_ = SetImportInteraction(this); }
    ~ScriptedImport() override { SetImportInteraction(previous_); }

    int pick(const PickerRequest& request) override {
        shown.append(request);
        return picks.isEmpty() ? -1 : picks.takeFirst();
    }
    bool askYearAndMonths(int& year, int& months, const QString&) override {
        ++asked;
        proposedYear = year;
        if (!yearAndMonths) return false;
        year = yearAndMonths->first;
        months = yearAndMonths->second;
        return true;
    }

private:
    ImportInteraction* previous_ = nullptr;
};
