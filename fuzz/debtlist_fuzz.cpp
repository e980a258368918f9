// The ledger's list of unpaid invoices (PIT/WZ): decoded, the header's columns found, every line
// classified and its values taken; a bad list is a DebtListError, never a crash.
#include "FuzzSupport.h"
#include "forms/DebtList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    const QByteArray input = fuzz::bytes(data, size);
    for (const QString& text : {QString::fromUtf8(input), FromWin1250(input)}) {
        try {
            for (const DebtEntry& e : ParseDebtList(text))
                if (e.category != 0 && e.values.size() != 5) __builtin_trap();
        } catch (const DebtListError&) {
        }
        (void)NormaliseCsvDate(text.left(12));
    }
    return 0;
}
