#pragma once
// One stored document to print: its type and its document text. A plain value, so that the
// layers that prepare documents for printing need nothing else of the print engine.
#include <QString>

struct PrintItem {
    QString typeCode;
    QString documentText;
};
