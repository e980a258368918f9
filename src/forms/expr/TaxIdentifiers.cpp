/*
 * Checks the digits of PESEL, NIP and bank account numbers and reports what is wrong with an
 * identifier as a small code. A PESEL or NIP text loses its trailing blanks through Number and
 * must then be all digits before its weighted check runs. A bank account instead drops every space
 * and an optional PL prefix in either case.
 */
#include "forms/expr/TaxIdentifiers.h"

namespace {

// The text without its trailing blanks.
QStringView Number(const QString& text) {
    QStringView v(text);
    while (!v.isEmpty() && v.back() == u' ')
        v.chop(1);
    return v;
}

bool AllDigits(QStringView v) {
    for (QChar c : v)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The caller must already have checked that position i holds a digit.
int Digit(QStringView v, qsizetype i) {
    return v[i].unicode() - u'0';
}

// Needs at least 11 digits. The check digit brings the weighted sum up to a multiple of ten: a sum
// of 101 needs 9, and a sum of 100 needs 0.
bool PeselCheck(QStringView v) {
    static const int weights[10] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += weights[i] * Digit(v, i);
    return (10 - sum % 10) % 10 == Digit(v, 10);
}

bool NipCheck(QStringView v) {
    static const int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * Digit(v, i);
    return sum % 11 == Digit(v, 9); // a remainder of 10 matches no digit
}

} // namespace

bool IsValidPesel(const QString& text) {
    const QStringView v = Number(text);
    return v.size() == 11 && AllDigits(v) && PeselCheck(v);
}

bool IsValidNip(const QString& text) {
    const QStringView v = Number(text);
    return v.size() == 10 && AllDigits(v) && NipCheck(v);
}

bool IsValidBankAccount(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c != u' ') digits += c;
    if (digits.startsWith(QLatin1String("PL"), Qt::CaseInsensitive)) digits.remove(0, 2);
    if (digits.size() != 26 || !AllDigits(digits)) return false;
    // The IBAN check: the account after its two check digits, then "PL" as 25 21 and the check
    // digits, read as one number, leaves 1 when divided by 97.
    const QString rearranged = digits.mid(2) + QStringLiteral("2521") + digits.left(2);
    // The remainder is taken after each digit, so it stays below 97 and the 30-digit number never
    // has to fit in an int.
    int remainder = 0;
    for (QChar c : rearranged)
        remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
    return remainder == 1;
}

namespace {

enum Accept { kNip = 1, kPesel = 2 };

// The order of the tests decides the code. Text with no digit at all, empty or blank text
// included, gives 1 before anything else; any non-digit gives 2. A length whose kind is not
// accepted also gives 2, so NipFault on eleven digits gives 2.
int Fault(const QString& text, int accept) {
    const QStringView v = Number(text);
    bool anyDigit = false;
    for (QChar c : v)
        anyDigit = anyDigit || (c >= u'0' && c <= u'9');
    if (!anyDigit) return 1;
    if (!AllDigits(v)) return 2;
    if (v.size() == 11 && (accept & kPesel)) return PeselCheck(v) ? 0 : 3;
    if (v.size() == 10 && (accept & kNip)) return NipCheck(v) ? 0 : 4;
    return 2;
}

} // namespace

int IdentifierFault(const QString& text) {
    return Fault(text, kNip | kPesel);
}

int NipFault(const QString& text) {
    return Fault(text, kNip);
}

int PeselFault(const QString& text) {
    return Fault(text, kPesel);
}

QString PeselBirthDate(const QString& text) {
    const QStringView v = Number(text);
    if (v.size() != 11 || !AllDigits(v)) return QString();
    // Year digits 02, month digits 27 and day digits 08 give month 7 of the 2000s, so the result
    // is 08.07.2002.
    const int coded = Digit(v, 2) * 10 + Digit(v, 3);
    // The month carries the century: +80 for the 1800s, +20 for the 2000s, +40, +60 after.
    const int century = coded > 80 ? 1800 : coded > 60 ? 2200 : coded > 40 ? 2100 : coded > 20 ? 2000 : 1900;
    const int year = century + Digit(v, 0) * 10 + Digit(v, 1);
    return QStringLiteral("%1%2.%3.%4")
        .arg(Digit(v, 4))
        .arg(Digit(v, 5))
        .arg(coded % 20, 2, 10, QLatin1Char('0'))
        .arg(year);
}
