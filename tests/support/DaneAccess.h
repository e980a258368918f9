#pragma once
// Tests prepare rows inside the data module's own open transaction, which the program itself
// reaches only through the module's operations.
#include "store/Dane.h"

struct TDaneTestAccess {
    static fb::Transaction& Transakcja(TDane& dane) { return dane.Transakcja(); }
    static fb::Attachment& BazaDanych(TDane& dane) { return dane.BazaDanych(); }
};
