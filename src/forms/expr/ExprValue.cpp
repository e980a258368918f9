/*
 * Supplies the expression language's shared pieces: message texts and the exception that carries
 * them, the names of the value types, a locale-free text form of floating values, a text
 * comparison in Windows-1250 byte order, and a check that rejects NaN and infinity. ExprFail
 * builds its text with ExprMessage and throws EExpression, and CheckedFloat relies on that throw
 * so that it never returns a bad value.
 */
#include "forms/expr/ExprValue.h"

#include "util/Encoding.h"

#include <QByteArray>
#include <QHash>
#include <charconv>
#include <cmath>

namespace {

// The language's messages, indexed by ExprMsg.
const char* const kMessages[] = {
    "Bad numeric format",
    "Hex string too long",
    "Invalid char in hex number",
    "Unterminated string",
    "String too long",
    "Syntax error",
    "Unexpected end of factor",
    " ) expected",
    "invalid sub-expression",
    "Incorrectly formed parameters",
    "Unknown Identifier %s",
    "%s not allowed here",
    "%s not appropriate",
    "%s is not simple unary operator",
    "%s is not a simple binary operator",
    "%s is not relational operator",
    "Operator %s incompatible with %s",
    "cannot apply %s to boolean operands",
    "Invalid parameter to %s",
    "Invalid parameters to If",
    "Cannot read %s as String",
    "Cannot read %s as Float",
    "Cannot read %s as prInteger",
    "Cannot read %s as boolean",
    "Internal parser error. Code %d",
    "'%s' is not a valid integer value",
    "Integer overflow",
    "Division by zero",
    "Floating point division by zero",
    "Invalid floating point operation",
    "Floating point overflow",
    "Expression nested too deeply",
};
// Adding an ExprMsg code without a text here, or a text without a code, stops the build, because
// the count must equal TooDeeplyNested plus one.
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == int(ExprMsg::TooDeeplyNested) + 1);

// Copies the UTF-8 bytes with their explicit length, so the exception's what() text is UTF-8
// whatever characters the message holds.
std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Code units below 0x80 stand for themselves. The others come from a table built once, on first
// use, by decoding each byte from 0x80 to 0xFF with FromWin1250 and keeping those that give one
// character other than U+FFFD. A character with no byte gives '?'.
unsigned char Win1250Byte(char16_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString u = FromWin1250(QByteArray(1, char(b)));
            if (u.size() == 1 && u[0].unicode() != 0xFFFD)
                t.insert(u[0].unicode(), static_cast<unsigned char>(b));
        }
        return t;
    }();
    return table.value(c, '?');
}

} // namespace

QString ExprTypeName(ExprType type) {
    switch (type) {
    case ExprType::String:
        return QStringLiteral("String");
    case ExprType::Float:
        return QStringLiteral("Float");
    case ExprType::Integer:
        return QStringLiteral("Integer");
    case ExprType::Boolean:
        return QStringLiteral("Boolean");
    }
    return QString();
}

EExpression::EExpression(ExprMsg code, const QString& message)
    : std::runtime_error(Utf8(message)), code_(code), message_(message) {}

// The first %s or %d takes arg1 and every later one takes arg2; a text with no placeholder ignores
// both. For "Operator %s incompatible with %s" with + and Boolean, the result is "Operator +
// incompatible with Boolean".
QString ExprMessage(ExprMsg code, const QString& arg1, const QString& arg2) {
    const QString pattern = QString::fromLatin1(kMessages[int(code)]);
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() &&
            (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d'))) {
            out += used++ == 0 ? arg1 : arg2;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void ExprFail(ExprMsg code, const QString& arg1, const QString& arg2) {
    throw EExpression(code, ExprMessage(code, arg1, arg2));
}

// Whole values below 10^15 in size print as integers, so 3.0 gives 3. Other values go through a
// 15-digit scientific form whose digits, stripped of trailing zeros, are placed by the exponent.
// 1234.5 gives the digits 12345 and exponent 3, so four digits come before the point: 1234.5.
// 0.00015 gives 0.00015, but 0.000015 falls below the -3 limit and gives 1.5E-5.
QString FloatText(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));

    // d.dddddddddddddde[+-]x: the 15 significant digits and the exponent, locale-free.
    char buf[40];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char* e = buf;
    while (e < res.ptr && *e != 'e')
        ++e;
    char digits[16];
    int n = 0;
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits[n++] = *p;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    int exponent = 0;
    // from_chars does not accept a leading '+', so the '+' is skipped; a minus sign stays and is
    // parsed.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exponent);

    QString out;
    out.reserve(24);
    if (value < 0) out += QLatin1Char('-');
    const int pointPos = exponent + 1; // digits before the point
    if (pointPos > 15 || pointPos < -3) {
        out += QLatin1Char(digits[0]);
        if (n > 1) {
            out += QLatin1Char('.');
            out += QLatin1StringView(digits + 1, n - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(exponent);
    } else if (pointPos <= 0) {
        out += QLatin1StringView("0.");
        out += QString(-pointPos, QLatin1Char('0'));
        out += QLatin1StringView(digits, n);
    } else if (pointPos >= n) {
        out += QLatin1StringView(digits, n);
        out += QString(pointPos - n, QLatin1Char('0'));
    } else {
        out += QLatin1StringView(digits, pointPos);
        out += QLatin1Char('.');
        out += QLatin1StringView(digits + pointPos, n - pointPos);
    }
    return out;
}

// Equal code units are skipped, and differing ones are ordered by their Windows-1250 byte. Two
// different characters with no byte both become '?' and count as equal, so the scan goes on. When
// one text is a prefix of the other, the shorter one comes first.
int CompareText1250(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = a[i].unicode();
        const char16_t cb = b[i].unicode();
        if (ca == cb) continue;
        const unsigned char ba = Win1250Byte(ca);
        const unsigned char bb = Win1250Byte(cb);
        if (ba != bb) return ba < bb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// ExprFail throws, so the value is returned only when it is finite.
double CheckedFloat(double value) {
    if (std::isnan(value)) ExprFail(ExprMsg::InvalidFloatOperation);
    if (std::isinf(value)) ExprFail(ExprMsg::FloatOverflow);
    return value;
}
