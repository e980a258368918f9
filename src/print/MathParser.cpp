/*
 * Evaluates print-script arithmetic by recursive descent, one method per precedence level. expr
 * handles + and -, term * and /, modterm MOD, power ^, unary a leading minus, and primary numbers,
 * parentheses and calls. All methods share the position pos in the text and skip spaces before
 * reading. Any error throws ParseFailure, which ParseString turns into no value. Because MOD sits
 * below * and /, it binds tighter: 2*7 MOD 3 is 2*(7 MOD 3) = 2.
 */
#include "print/MathParser.h"

#include <cmath>
#include <stdexcept>

namespace {

struct ParseFailure {};

class Parser {
public:
    explicit Parser(const QString& t) : s(t) {}

    double run() {
        const double v = expr();
        skip();
        // Text left after a complete expression, as in "2 3", is an error.
        if (pos < s.size()) throw ParseFailure{};
        return v;
    }

private:
    // A reference to the caller's text, so the parser must not outlive it.
    const QString& s;
    qsizetype pos = 0;
    int depth = 0;

    // Nesting is bounded like the original parser's stack of pending entries.
    struct Depth {
        int& d;
        explicit Depth(int& dd) : d(dd) {
            // Only expr counts a level, and run enters it once, so at most 14 nested parentheses
            // or function arguments pass.
            if (++d > 15) throw ParseFailure{};
        }
        ~Depth() { --d; }
    };

    void skip() {
        // Only the space character is skipped; a tab reaches primary and fails.
        while (pos < s.size() && s[pos] == u' ')
            ++pos;
    }
    QChar peek() {
        skip();
        return pos < s.size() ? s[pos] : QChar();
    }
    bool isNameChar(QChar c) const { return c.isLetterOrNumber() || c == u'_'; }
    QString peekName() {
        skip();
        qsizetype e = pos;
        if (e < s.size() && s[e].isLetter()) {
            while (e < s.size() && isNameChar(s[e]))
                ++e;
        }
        // The name is upper-cased and pos is not moved, so callers compare without regard to case
        // and then advance by the name's length.
        return s.mid(pos, e - pos).toUpper();
    }

    double expr() {
        Depth guard(depth);
        double v = term();
        for (;;) {
            const QChar c = peek();
            if (c == u'+') {
                ++pos;
                v += term();
            } else if (c == u'-') {
                ++pos;
                v -= term();
            } else
                return v;
        }
    }
    double term() {
        double v = modterm();
        // Overflow in a chain of products and quotients is caught once, by check when the chain
        // ends.
        for (;;) {
            const QChar c = peek();
            if (c == u'*') {
                ++pos;
                v *= power();
            } else if (c == u'/') {
                ++pos;
                const double d = power();
                // Division by zero fails the whole text instead of giving an infinity.
                if (d == 0) throw ParseFailure{};
                v /= d;
            } else
                return check(v);
        }
    }
    double modterm() {
        double v = power();
        while (peekName() == u"MOD") {
            pos += 3;
            // Both operands are rounded first, and fmod keeps the left operand's sign: 7.6 MOD 3
            // is 8 MOD 3 = 2.
            const double d = std::round(power());
            const double a = std::round(v);
            if (d == 0) throw ParseFailure{};
            v = std::fmod(a, d);
        }
        return v;
    }
    double power() {
        const double base = unary();
        if (peek() == u'^') {
            ++pos;
            // The exponent is parsed by recursion, so ^ groups to the right: 2^3^2 is 2^9 = 512.
            const double e = power();
            // The power is computed as exp(e·ln base), so only a positive base passes. The base
            // includes a leading minus, so -2^2 fails, as does 0^2.
            if (base <= 0) throw ParseFailure{};
            const double l = e * std::log(base);
            if (std::fabs(l) > 11356) throw ParseFailure{};
            return check(std::exp(l));
        }
        return base;
    }
    double unary() {
        if (peek() == u'-') {
            ++pos;
            // Only one minus is taken, since primary does not call unary: "--2" fails.
            return -primary();
        }
        return primary();
    }
    double primary() {
        const QChar c = peek();
        if (c.isNull()) throw ParseFailure{};
        if (c == u'(') {
            ++pos;
            const double v = expr();
            if (peek() != u')') throw ParseFailure{};
            ++pos;
            return v;
        }
        if (c.isDigit() || c == u'.') return number();
        if (c.isLetter()) {
            const QString name = peekName();
            pos += name.size();
            // Every name must have a parenthesised argument; a bare name fails before its spelling
            // is checked.
            if (peek() != u'(') throw ParseFailure{};
            ++pos;
            const double a = expr();
            if (peek() != u')') throw ParseFailure{};
            ++pos;
            return function(name, a);
        }
        throw ParseFailure{}; // "!" and any other character
    }
    double number() {
        const qsizetype start = pos;
        while (pos < s.size() && s[pos].isDigit())
            ++pos;
        if (pos < s.size() && s[pos] == u'.') {
            ++pos;
            while (pos < s.size() && s[pos].isDigit())
                ++pos;
        }
        QString text = s.mid(start, pos - start);
        if (text == u".") throw ParseFailure{};
        if (pos < s.size() && (s[pos] == u'E' || s[pos] == u'e')) {
            qsizetype p = pos + 1;
            if (p < s.size() && (s[p] == u'+' || s[p] == u'-')) ++p;
            const qsizetype digits = p;
            while (p < s.size() && s[p].isDigit())
                ++p;
            // The exponent needs one to four digits: 1E5 and 2.5e-3 parse, while 1E and 1E12345
            // fail.
            if (p == digits || p - digits > 4) throw ParseFailure{};
            text += s.mid(pos, p - pos);
            pos = p;
        }
        if (text.startsWith(u'.')) text.prepend(u'0');
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok) throw ParseFailure{};
        return check(v);
    }
    static double check(double v) {
        if (!std::isfinite(v)) throw ParseFailure{};
        return v;
    }
    static double function(const QString& name, double a) {
        if (name == u"ABS") return std::fabs(a);
        if (name == u"ATAN") return std::atan(a);
        if (name == u"COS" || name == u"SIN") {
            if (std::fabs(a) > 9e18) throw ParseFailure{};
            return name == u"COS" ? std::cos(a) : std::sin(a);
        }
        if (name == u"EXP") {
            if (std::fabs(a) > 11356) throw ParseFailure{};
            return check(std::exp(a));
        }
        if (name == u"LN") {
            if (a <= 0) throw ParseFailure{};
            return std::log(a);
        }
        if (name == u"ROUND" || name == u"TRUNC") {
            if (std::fabs(a) > 1e9) throw ParseFailure{};
            // nearbyint follows the current rounding mode, which by default sends halves to the
            // even neighbour: ROUND(2.5) is 2 and ROUND(3.5) is 4.
            return name == u"ROUND" ? std::nearbyint(a) : std::trunc(a);
        }
        if (name == u"SQRT") {
            if (a < 0) throw ParseFailure{};
            return std::sqrt(a);
        }
        if (name == u"SQR") return check(a * a);
        // An unknown name fails even when its argument is valid.
        throw ParseFailure{};
    }
};

} // namespace

std::optional<double> TMathParser::ParseString(const QString& text) {
    try {
        Parser p(text);
        // Only ParseFailure is turned into no value; any other exception leaves the function.
        return p.run();
    } catch (const ParseFailure&) {
        return std::nullopt;
    }
}
