#pragma once
// Tests prepare rows inside the data module's own open transaction, which the program itself
// reaches only through the module's operations. Rows prepared so count as the transaction's
// pending work, as rows the program writes do (its lists show them until they are committed).
#include "store/Dane.h"

struct TDaneTestAccess {
    static fb::Transaction& Transakcja(TDane& dane) {
        dane.connection_.notePending(QStringLiteral("test"));
        return dane.Transakcja();
    }
    static fb::Attachment& BazaDanych(TDane& dane) { return dane.BazaDanych(); }
};
