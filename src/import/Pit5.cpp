/*
 * Works out the monthly PIT-5 advance from the PIT-5 record held in a Pit5WorkArea and writes the
 * results to an importer as numbered fields. Each amount series is a monthly array of 13 doubles,
 * twelve months followed by a total at +96. PreparePit5Month rewrites those totals for the work
 * area's month, then calls ComputePit5, which fills the revenue, cost, income and loss table and
 * derives the deduction base, excess, tax due and advance. StorePit5Results recomputes several
 * totals again while storing them. All three change the record in place.
 */
#include "import/Pit5.h"

#include <algorithm>

#include "import/LedgerImporters.h"
#include "util/Numbers.h"

using namespace pit5;

double MonthValue(const LedgerRecord& r, int array, int month) {
    // Month k (1..12) sits at array + 8 * (k - 1): month 3 reads array + 16.
    return r.amount(array + 8 * (month - 1));
}

static double Total(const LedgerRecord& r, int array) {
    return r.amount(array + 96);
}

void CumulativeTotal(LedgerRecord& r, int array, int month) {
    double total = 0;
    // Months past 12 are capped, so the total slot is never added into itself; month 0 or below
    // writes a total of 0.
    for (int k = 1; k <= std::min(month, 12); ++k)
        total += MonthValue(r, array, k);
    r.setAmount(array + 96, total);
}

void YearTotal(LedgerRecord& r, int array, int month) {
    double total = 0;
    // Only the sign of month matters: any month of 1 or more sums all twelve values.
    if (month >= 1)
        for (int k = 1; k <= 12; ++k)
            total += MonthValue(r, array, k);
    r.setAmount(array + 96, total);
}

int SpecialFlag(const LedgerRecord& r) {
    // A record whose type byte is non-zero is never special.
    if (r.byte(kType) != 0) return 0;
    for (int i = 0; i < 2; ++i) {
        const int base = kExtraArrays + kExtraArraysSize * i;
        // The two extra entries are kExtraArraysSize bytes apart; the kind byte is at +416 and the
        // flag byte at +521.
        const char kind = char(r.byte(base + 416));
        const char flag = char(r.byte(base + 521));
        if (kind == 'D' || kind == 'd' || kind == 'G' || kind == 'g' || flag == 'I' || flag == 'i') return 1;
    }
    return 0;
}

void PreparePit5Month(Pit5WorkArea& w) {
    LedgerRecord& r = w.record;
    const int m = w.month;
    w.special = SpecialFlag(r);
    for (int group : {kGroup1Arrays, kGroup2Arrays})
        for (int i = 0; i < 8; ++i) {
            // Per entry, the array at b gets only month m as its total, while the three arrays at
            // b + 104, b + 208 and b + 312 (13 doubles apart) get their totals through month m.
            const int b = group + kEntryArrays * i;
            r.setAmount(b + 96, MonthValue(r, b, m));
            for (int a = 1; a <= 3; ++a)
                CumulativeTotal(r, b + 104 * a, m);
        }
    for (int i = 0; i < 2; ++i) {
        const int b = kExtraArrays + kExtraArraysSize * i;
        r.setAmount(b + 96, MonthValue(r, b, m));
        for (int a = 1; a <= 3; ++a)
            CumulativeTotal(r, b + 104 * a, m);
        // Extra entries also carry an array at b + 417, which feeds kI in ComputePit5.
        CumulativeTotal(r, b + 417, m);
    }
    for (int array : {kQ, 10514, 12632, kG, kI})
        CumulativeTotal(r, array, m);
    // Reads the double at 12824 + 8 * m: month 4 reads 12856. Month 1 or earlier has no earlier
    // advances.
    w.earlierAdvances = m <= 1 ? 0 : r.amount(12824 + 8 * m);
    // ComputePit5 reads the totals just prepared, so it must run after them.
    ComputePit5(w);
}

void ComputePit5(Pit5WorkArea& w) {
    LedgerRecord& r = w.record;
    const int m = w.month;
    // T is reset so that a repeated call does not add onto the last call's values.
    for (auto& row : w.T)
        for (double& v : row)
            v = 0;
    double R1 = 0, R2 = 0, C1 = 0, C2 = 0;
    w.E = 0;
    // Positive values go to the income row 2, negative ones to the loss row 3 as positive amounts:
    // -40 adds 40 to T[3][c].
    auto incomeOrLoss = [&w](int c, double v) {
        if (v >= 0)
            w.T[2][c] += v;
        else
            w.T[3][c] += -v;
    };
    // When separate, each entry's income or loss is booked on its own; otherwise the group is
    // pooled. Entries of +100 and -30 give income 100 and loss 30 separately, or income 70 pooled.
    const bool separate = r.byte(kSeparate) != 0;
    const int type = r.byte(kType);
    auto group = [&](int arrays, int column, double& R, double& C) {
        for (int i = 0; i < 8; ++i) {
            const int b = arrays + kEntryArrays * i;
            const double x = Total(r, b + 104), y = Total(r, b + 208);
            w.T[0][column] += x;
            w.T[1][column] += y;
            if (separate)
                incomeOrLoss(column, x - y);
            else
                R += x, C += y;
            w.E += Total(r, b + 312);
        }
    };
    group(kGroup1Arrays, 0, R1, C1);
    // Group 2 is counted only for type 0; for other types column 1 stays zero.
    if (type == 0) group(kGroup2Arrays, 1, R2, C2);
    w.special = SpecialFlag(r);
    if (w.special == 1)
        for (int array : {kP, kG, kI})
            r.setAmount(array + 8 * (m - 1), 0);
    for (int i = 0; i < 2; ++i) {
        const int b = kExtraArrays + kExtraArraysSize * i;
        const double x = Total(r, b + 104), y = Total(r, b + 208);
        w.T[0][0] += x;
        w.T[1][0] += y;
        // An extra entry is booked on its own when separate is set or the 16-bit value at its
        // description + 167 is 2.
        if (separate || r.u16(kExtraDesc + kExtraDescSize * i + 167) == 2)
            incomeOrLoss(0, x - y);
        else
            R1 += x, C1 += y;
        if (w.special == 1) {
            const char kind = char(r.byte(b + 416));
            // The extra's A4 month value goes into P for kind D or d, into G for kind G or g.
            const double a4 = MonthValue(r, b + 312, m);
            if (kind == 'D' || kind == 'd')
                r.setAmount(kP + 8 * (m - 1), MonthValue(r, kP, m) + a4);
            else if (kind == 'G' || kind == 'g')
                r.setAmount(kG + 8 * (m - 1), MonthValue(r, kG, m) + a4);
            const char flag = char(r.byte(b + 521));
            if (flag == 'I' || flag == 'i')
                r.setAmount(kI + 8 * (m - 1), MonthValue(r, kI, m) + MonthValue(r, b + 417, m));
        }
    }
    // The rebuilt arrays are re-totalled through month m.
    if (w.special == 1)
        for (int array : {kP, kG, kI})
            CumulativeTotal(r, array, m);
    // V counts as group 1 revenue both in the table and in the pooled revenue.
    const double V = r.amount(kV);
    w.T[0][0] += V;
    R1 += V;
    incomeOrLoss(0, R1 - C1);
    incomeOrLoss(1, R2 - C2);
    // Column 2 adds columns 0 and 1 row by row, so income and loss of the two groups are not
    // netted against each other.
    for (auto& row : w.T)
        row[2] = row[0] + row[1];
    w.D = 0;
    // Type 0 uses P total + E + Q total, type 1 uses E + Q total, and any other type leaves D at
    // 0.
    if (type == 0)
        w.D = Total(r, kP) + w.E + Total(r, kQ);
    else if (type == 1)
        w.D = w.E + Total(r, kQ);
    // Income 5000 with D 1200 gives an excess of 3800; a D above the income gives 0.
    w.X = std::max(w.T[2][2] - w.D, 0.0);
    w.taxDue = std::max(MonthValue(r, kTaxDue, m), 0.0);
    const int quarterly = r.byte(kQuarterly);
    w.advance = 0;
    // Quarterly byte 0 pays every month, byte 1 only in months 3, 6, 9 and 12; any other value
    // leaves the advance at 0.
    if (quarterly == 0 || (quarterly == 1 && m % 3 == 0))
        w.advance = std::max(w.taxDue - w.earlierAdvances, 0.0);
    w.advance = RoundToMultiple(w.advance, 1);
    w.sum = w.earlierAdvances + w.advance;
}

void StorePit5Results(TBaseDataImporter& imp, Pit5WorkArea& w, int year) {
    LedgerRecord& r = w.record;
    const int m = w.month;
    // Each call rewrites the array's total through month m in the record before returning it.
    auto cumulative = [&r, m](int array) {
        CumulativeTotal(r, array, m);
        return Total(r, array);
    };
    imp.SetFieldText(1, r.text(91));
    imp.SetFieldBool(2, r.byte(kQuarterly) != 0);
    imp.SetFieldInt(3, r.byte(kType));
    // Result 4 is the month, a dash and the year.
    imp.SetFieldText(4, ZeroPad(m, 2) + u'-' + ZeroPad(year, 4));
    imp.SetFieldText(5, r.text(20));
    imp.SetFieldText(6, r.text(105));
    imp.SetFieldText(7, r.text(137));
    imp.SetFieldText(8, r.date(160));
    // Only a TWelkorDataImporter stores field 9; other importers leave it unset.
    if (auto* ledger = dynamic_cast<TWelkorDataImporter*>(&imp)) ledger->StoreAddress(9, r, 164);
    imp.SetFieldText(10, r.text(86));
    // Each pair is a field number and the offset of its text.
    const int addressTexts[][2] = {{91, 360}, {81, 183}, {80, 164}, {82, 206}, {83, 233},
                                   {84, 264}, {85, 272}, {86, 280}, {87, 307}};
    for (const auto& [n, off] : addressTexts)
        imp.SetFieldText(n, r.text(off));
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 4; ++row)
            imp.SetFieldFloat(19 + 4 * c + row, w.T[row][c]);
    imp.SetFieldFloat(31, cumulative(kP));
    imp.SetFieldFloat(32, cumulative(kQ));
    imp.SetFieldFloat(33, w.X);
    imp.SetFieldFloat(34, cumulative(10514));
    imp.SetFieldFloat(43, cumulative(kG));
    imp.SetFieldFloat(45, cumulative(kI));
    imp.SetFieldFloat(46, w.result46);
    imp.SetFieldFloat(48, r.amount(11523));
    imp.SetFieldText(51, r.text(12550));
    imp.SetFieldText(251, r.text(12591));
    imp.SetFieldFloat(52, cumulative(12632));
    imp.SetFieldFloat(53, w.taxDue);
    imp.SetFieldFloat(54, w.earlierAdvances);
    imp.SetFieldFloat(55, w.advance);
    imp.SetFieldFloat(56, w.sum);
    // The total at 12944 covers all twelve months whenever m is at least 1.
    YearTotal(r, 12944, m);
    imp.SetFieldFloat(61, Total(r, 12944));
    imp.SetFieldFloat(65, cumulative(13612));
    // An entry of the two groups: its month, the totals so far of its three amounts and the sum
    // of the last two over the year.
    const auto entryAmounts = [&](int b, int n) {
        imp.SetFieldFloat(n + 5, MonthValue(r, b, m));
        imp.SetFieldFloat(n + 6, cumulative(b + 104));
        imp.SetFieldFloat(n + 7, cumulative(b + 208));
        imp.SetFieldFloat(n + 8, cumulative(b + 312));
        // Adds the two totals just recomputed for fields n + 7 and n + 8.
        imp.SetFieldFloat(n + 9, Total(r, b + 208) + Total(r, b + 312));
    };
    for (int i = 0; i < 8; ++i) {
        // Entry i uses fields 1000 + 10 * i: entry 3 gets texts at 1031..1034 and amounts at
        // 1035..1039.
        const int d = kGroup1Desc + kEntryDesc * i, n = 1000 + 10 * i;
        imp.SetFieldText(n + 1, r.text(d));
        imp.SetFieldText(n + 2, r.text(d + 14));
        imp.SetFieldText(n + 3, r.text(d + 29));
        imp.SetFieldText(n + 4, r.text(d + 66));
        entryAmounts(kGroup1Arrays + kEntryArrays * i, n);
    }
    for (int i = 0; i < 8; ++i) {
        const int d = kGroup2Desc + kEntryDesc * i, n = 1100 + 10 * i;
        // Group 2 entries store only their third and fourth texts.
        imp.SetFieldText(n + 3, r.text(d + 29));
        imp.SetFieldText(n + 4, r.text(d + 66));
        entryAmounts(kGroup2Arrays + kEntryArrays * i, n);
    }
    for (int i = 0; i < 2; ++i) {
        const int d = kExtraDesc + kExtraDescSize * i, b = kExtraArrays + kExtraArraysSize * i,
                  n = 1200 + 10 * i;
        imp.SetFieldText(n + 1, r.text(d));
        imp.SetFieldText(n + 2, r.text(d + 14));
        imp.SetFieldText(n + 3, r.text(d + 29));
        imp.SetFieldText(n + 4, r.text(d + 66));
        imp.SetFieldFloat(n + 5, MonthValue(r, b, m));
        imp.SetFieldFloat(n + 6, cumulative(b + 104));
        imp.SetFieldFloat(n + 7, cumulative(b + 208));
        // Extra entries store no n + 8, and their n + 9 is the b + 208 total alone.
        imp.SetFieldFloat(n + 9, Total(r, b + 208));
    }
    for (int k = 1; k <= 12; ++k)
        imp.SetFieldFloat(1300 + k, r.amount(12944 + 8 * (k - 1)));
    for (int k = 1; k <= 12; ++k)
        imp.SetFieldFloat(1400 + k, r.amount(11138 + 8 * (k - 1)));
}
