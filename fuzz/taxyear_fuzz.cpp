// rok.dat, the data folder's year file: key=value lines with comments, one "rok" of four digits.
#include "FuzzSupport.h"
#include "util/TaxYear.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    QString why;
    const int year = ParseTaxYear(QByteArray(reinterpret_cast<const char*>(data), int(size)), &why);
    // A year comes with no complaint, a complaint with no year.
    if ((year == 0) == why.isEmpty()) __builtin_trap();
    if (year != 0 && (year < 2000 || year > 2099)) __builtin_trap();
    return 0;
}
