#pragma once
// The monthly PIT-5 / PIT-5L advance worked out from the ledger's PIT-5 record: the record
// (whose monthly totals are rewritten for the month) and the values computed from it.
#include "import/LedgerRecords.h"

class TBaseDataImporter;

struct Pit5WorkArea {
    LedgerRecord record = LedgerRecord::zeros(kPit5RecordSize);
    int month = 0;       // 1..12
    int special = 0;     // S
    double T[4][3] = {}; // rows revenue, costs, income, loss; columns group 1, group 2, total
    double E = 0;        // sum of the A4 totals
    double D = 0;        // deduction base
    double X = 0;        // excess
    double result46 = 0; // reported as result 46; nothing sets it
    double taxDue = 0;
    double earlierAdvances = 0;
    double advance = 0;
    double sum = 0;
};

// Offsets of the PIT-5 record.
namespace pit5 {
inline constexpr int kGroup1Arrays = 1212, kGroup2Arrays = 5428, kEntryArrays = 424;
inline constexpr int kGroup1Desc = 388, kGroup2Desc = 4604, kEntryDesc = 103;
inline constexpr int kExtraDesc = 8820, kExtraDescSize = 169, kExtraArrays = 9158, kExtraArraysSize = 522;
inline constexpr int kV = 10298, kP = 10306, kQ = 10410, kG = 11926, kI = 12030, kTaxDue = 12134;
inline constexpr int kSeparate = 13885, kType = 13929, kQuarterly = 13943;
} // namespace pit5

// Totals of a monthly array (13 doubles; the 13th is the total).
double MonthValue(const LedgerRecord& r, int array, int month);
void CumulativeTotal(LedgerRecord& r, int array, int month);
void YearTotal(LedgerRecord& r, int array, int month);

int SpecialFlag(const LedgerRecord& r);
void PreparePit5Month(Pit5WorkArea& w);
void ComputePit5(Pit5WorkArea& w);
// Stores the PIT-5 results; `year` and the work area's month make result 4.
void StorePit5Results(TBaseDataImporter& importer, Pit5WorkArea& w, int year);
