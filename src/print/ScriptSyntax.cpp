/*
 * Small, stateless text helpers shared by the script code. They test for and parse numbers while
 * tolerating trailing text, upper-case text, and cut a command line into its first word, the rest
 * and its comma fields. The number readers return 0 instead of reporting failure, so callers
 * cannot tell a missing number from a written 0.
 */
#include "print/ScriptSyntax.h"

#include <cmath>

#include "util/Encoding.h"

namespace script {

const QString kInternalBlock = QStringLiteral("INTERNALVAR");

// A second "." or "," rejects the text, as does a "-" anywhere but first; "-" or "," alone fails
// because no digit was seen, so "-1,5" passes and "1.2,3" fails.
bool IsNum(const QString& s) {
    bool digit = false, point = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if ((c == u'.' || c == u',') && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return false;
    }
    return digit;
}

// The scan takes an optional sign, digits, then "." and more digits; for "12.5kg" it stops at "k"
// and 12.5 is read.
double LeadingNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
    const qsizetype digitsStart = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
    }
    // Nothing numeric before the scan stopped, e.g. "kg" or "-": the text has no leading number.
    if (i == digitsStart) return 0;
    // An exponent counts only when complete.
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) ++j;
        const qsizetype e = j;
        while (j < s.size() && s[j].isDigit())
            ++j;
        // With no digits after the "e", as in "3e" or "3e+", the exponent is left out and 3 is
        // read.
        if (j > e) i = j;
    }
    bool ok = false;
    const double v = s.left(i).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// Only the part before the first blank counts, so "3,5 pcs" reads as 3.5, while "3x" fails as a
// whole and gives 0.
double FirstWordNumber(const QString& text) {
    QString w = text.trimmed().section(u' ', 0, 0);
    w.replace(u',', u'.');
    bool ok = false;
    const double v = w.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool IsSignedDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isDigit() || (i == 0 && s[i] == u'-' && s.size() > 1))) return false;
    return true;
}

QString Upper(const QString& s) {
    // Script lines are mostly plain ASCII: those are upper-cased without the code-page table.
    bool hasLower = false;
    for (const QChar c : s) {
        // Any character at or above 0x80 hands the whole text to UpperCase1250; below that only
        // a-z are shifted.
        if (c.unicode() >= 0x80) return UpperCase1250(s);
        hasLower = hasLower || (c >= u'a' && c <= u'z');
    }
    // A text without lower-case ASCII letters is returned as it is.
    if (!hasLower) return s;
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// Only leading blanks are removed; trailing blanks and empty fields stay, so "a, b ," gives "a",
// "b " and "".
QStringList Fields(const QString& part) {
    QStringList out = part.split(u',');
    for (QString& f : out) {
        qsizetype i = 0;
        while (i < f.size() && f[i] == u' ')
            ++i;
        f = f.mid(i);
    }
    return out;
}

QString FirstWord(const QString& line) {
    const QString t = line.trimmed();
    const qsizetype b = t.indexOf(u' ');
    return Upper(b < 0 ? t : t.left(b));
}

// Everything after the first blank of the trimmed line, further blanks included; an empty text
// when the line has a single word.
QString RestAfterBlank(const QString& line) {
    const QString t = line.trimmed();
    const qsizetype b = t.indexOf(u' ');
    return b < 0 ? QString() : t.mid(b + 1);
}

QString StripBrackets(const QString& s) {
    // "[]" becomes an empty text; "[" alone or "[x" stays as it is.
    if (s.size() >= 2 && s.startsWith(u'[') && s.endsWith(u']')) return s.mid(1, s.size() - 2);
    return s;
}

} // namespace script
