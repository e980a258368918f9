#pragma once
// What a print run recorded, counted the way print tests look at it.
#include "print/PageRecorder.h"

// Filled boxes over all pages: a run with graphics draws some, one without draws none.
inline int FilledBoxes(const PageRecorder& engine) {
    int n = 0;
    for (const PrintPage& p : engine.Pages())
        for (const PrintCommand& c : p.commands)
            n += c.kind == PrintCommand::FilledBox;
    return n;
}
