/*
 * Turns numbers into Polish words. IntegerOfKind reduces a double to a non-negative whole number
 * of at most twelve digits according to its kind; MagnitudeWords splits a whole number into groups
 * of three digits from the 10^12 group down; GroupWords spells each group, and GrammaticalNumber
 * picks the form of the scale word after it. NumberInWords joins the first two, while
 * AmountInWords formats the amount with two decimals and spells the złoty and grosze parts
 * separately.
 */
#include "util/Words.h"

#include "util/Numbers.h"

#include <cmath>
#include <cstdint>

namespace {

// Indexed by digit; index 0 is empty so that a zero digit adds nothing.
const char16_t* const kDigitWords[10] = {u"",     u"jeden", u"dwa",    u"trzy",  u"cztery",
                                         u"pięć", u"sześć", u"siedem", u"osiem", u"dziewięć"};
const char16_t* const kTeenStems[10] = {u"",     u"jede", u"dwa",    u"trzy",  u"czter",
                                        u"pięt", u"szes", u"siedem", u"osiem", u"dziewięt"};

QString Word(const char16_t* w) {
    return QString::fromUtf16(w);
}

// The words of one group of three digits, without blanks between them.
QString GroupWords(int hundreds, int tens, int units) {
    QString out;
    if (hundreds == 1)
        out += QStringLiteral("sto");
    else if (hundreds == 2)
        out += QStringLiteral("dwieście");
    else if (hundreds == 3 || hundreds == 4)
        out += Word(kDigitWords[hundreds]) + QStringLiteral("sta");
    else if (hundreds >= 5)
        out += Word(kDigitWords[hundreds]) + QStringLiteral("set");

    // Ten to nineteen are one word that already holds the units, so the function returns before
    // the units are appended.
    if (tens == 1) {
        if (units == 0)
            out += QStringLiteral("dziesięć");
        else
            out += Word(kTeenStems[units]) + QStringLiteral("naście");
        return out;
    }
    if (tens == 2)
        out += QStringLiteral("dwadzieścia");
    else if (tens == 3)
        out += QStringLiteral("trzydzieści");
    else if (tens == 4)
        out += QStringLiteral("czterdzieści");
    else if (tens >= 5)
        out += Word(kDigitWords[tens]) + QStringLiteral("dziesiąt");
    out += Word(kDigitWords[units]);
    return out;
}

// 0 singular, 1 plural nominative, 2 plural genitive.
int GrammaticalNumber(int hundreds, int tens, int units) {
    // A 1 standing alone takes the singular (tysiąc); 2 to 4 outside the teens take the plural
    // (tysiące); everything else, including a 1 after other digits, takes the genitive (21 gives
    // tysięcy).
    if (units == 0 || units >= 5 || tens == 1) return 2;
    if (units == 1) return (hundreds == 0 && tens == 0) ? 0 : 2;
    return 1;
}

// The magnitude of the number as the kind writes it, at most 12 digits.
bool IntegerOfKind(double number, const QString& kind, unsigned long long& magnitude) {
    // The kind picks the rounding and the clamping; fmod then keeps only the lowest twelve digits
    // of the absolute value, so 1234567890123 gives 234567890123.
    const QString k = kind.toUpper();
    double value = 0;
    if (k == QLatin1String("D") || k == QLatin1String("R")) {
        value = std::isfinite(number) ? RoundHalfAway(number, 0) : 0.0;
    } else if (k == QLatin1String("L")) {
        value = std::isfinite(number) ? std::trunc(number) : 0.0;
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
    } else if (k == QLatin1String("W")) {
        value = std::isfinite(number) ? std::trunc(number) : 0.0;
        if (value > UINT16_MAX) value = UINT16_MAX;
        if (value < 0) value = 0;
    } else {
        return false;
    }
    // Twelve characters hold the number; a sign or further digits have no words.
    magnitude = static_cast<unsigned long long>(std::fmod(std::fabs(value), 1e12));
    return true;
}

} // namespace

namespace {

// The words of a whole number below 10^15, a blank after each group of three digits.
QString MagnitudeWords(unsigned long long magnitude) {
    static const char16_t* const kScales[4][3] = {
        {u"bilion", u"biliony", u"bilionów"},
        {u"miliard", u"miliardy", u"miliardów"},
        {u"milion", u"miliony", u"milionów"},
        {u"tysiąc", u"tysiące", u"tysięcy"},
    };
    const int groups[5] = {int(magnitude / 1000000000000ULL % 1000), int(magnitude / 1000000000ULL % 1000),
                           int(magnitude / 1000000ULL % 1000), int(magnitude / 1000ULL % 1000),
                           int(magnitude % 1000)};
    QString out;
    for (int g = 0; g < 5; ++g) {
        const int h = groups[g] / 100, t = groups[g] / 10 % 10, u = groups[g] % 10;
        QString words = GroupWords(h, t, u);
        // A group of 000 is skipped together with its scale word. For 1234 the result is
        // "jedentysiąc dwieścietrzydzieścicztery ": a group's words and its scale word are joined
        // without a blank, and a blank follows each group.
        if (words.isEmpty()) continue;
        if (g < 4) words += Word(kScales[g][GrammaticalNumber(h, t, u)]);
        out += words + QLatin1Char(' ');
    }
    return out;
}

} // namespace

QString NumberInWords(double number, const QString& kind) {
    unsigned long long magnitude = 0;
    // An unknown kind gives "nic"; a magnitude of zero gives empty text.
    if (!IntegerOfKind(number, kind, magnitude)) return QStringLiteral("nic");
    return MagnitudeWords(magnitude); // at most twelve digits: no bilion group
}

QString AmountInWords(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) >= kMaxAmountInWords) return QString();
    const QString text = FixedNumberText(std::fabs(amount), 2);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const unsigned long long whole = text.left(point).toULongLong();
    // The whole part and the two decimals come from the same rounded text, so 9.999 becomes 10.00
    // and the rounding carries into the złoty.
    const QString cents = text.mid(point + 1);
    // A negative amount says so; one that rounds to zero has no sign.
    QString out =
        amount < 0 && (whole > 0 || cents != QLatin1String("00")) ? QStringLiteral("minus ") : QString();
    // A whole part of zero has no words, so 0.50 gives "zł pięćdziesiąt gr".
    out += MagnitudeWords(whole) + QStringLiteral("zł");
    // Grosze are written only when they are not zero: 12.00 gives "dwanaście zł".
    if (cents != QLatin1String("00"))
        out += QLatin1Char(' ') + MagnitudeWords(cents.toULongLong()) + QStringLiteral("gr");
    return out;
}
