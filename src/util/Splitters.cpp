/*
 * Splits a line into fields in two ways, each cutting at every occurrence of the whole delimiter
 * text from left to right. TTCL keeps each field as written and counts fields from 1.
 * TStringSplitter counts from 0 and, when trim is set, trims blanks both when splitting and when
 * GetText joins the fields back with the delimiter. Both keep empty fields that stand between two
 * delimiters.
 */
#include "util/Splitters.h"

#include "util/Texts.h"

namespace {

// The integer value of a whole field as the program reads one (blanks may lead, a sign may
// stand first); false when it is not an integer in the 32-bit range.
bool ReadInteger(const QString& text, int& value) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Blanks or a sign with no digits after them, and empty text, are not an integer.
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + (c.unicode() - '0');
        // Stops past 2147483648, the magnitude of the lowest int, so long input cannot overflow
        // the long long.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    // Only a negative value may reach 2147483648 in magnitude; +2147483648 is refused here.
    if (v > 2147483647LL) return false;
    value = int(v);
    return true;
}

} // namespace

void TTCL::Split(const QString& line, const QString& delimiter) {
    fields_.clear();
    QString rest = line;
    if (!delimiter.isEmpty()) {
        qsizetype at;
        while ((at = rest.indexOf(delimiter)) >= 0) {
            fields_.append(rest.left(at));
            rest.remove(0, at + delimiter.size());
        }
    }
    // An empty line gives no fields, while "a;" with ";" gives "a" and an empty last field. An
    // empty delimiter gives the whole line as one field.
    if (!line.isEmpty()) fields_.append(rest);
}

QString TTCL::Field(int i) const {
    // Counts from 1; 0 and negatives give empty text.
    if (i < 1 || i > fields_.size()) return QString();
    return fields_[i - 1];
}

int TTCL::FieldAsInteger(int i) const {
    int value = 0;
    return ReadInteger(Field(i), value) ? value : 0;
}

void TStringSplitter::SetText(const QString& text) {
    fields_.clear();
    QString rest = trim ? TrimBlanks(text) : text;
    bool endsWithDelimiter = false;
    if (!delimiter_.isEmpty()) {
        qsizetype at;
        while ((at = rest.indexOf(delimiter_)) >= 0) {
            const QString field = rest.left(at);
            fields_.append(trim ? TrimBlanks(field) : field);
            rest.remove(0, at + delimiter_.size());
            // True only when the last cut ended the text, so "a," keeps an empty second field
            // while empty text gives no fields at all.
            endsWithDelimiter = rest.isEmpty();
        }
    }
    const QString last = trim ? TrimBlanks(rest) : rest;
    if (!last.isEmpty() || endsWithDelimiter) fields_.append(last);
}

QString TStringSplitter::GetText() const {
    QString out;
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        if (i > 0) out += delimiter_;
        // Fields added through Add are trimmed here too when trim is set.
        out += trim ? TrimBlanks(fields_[i]) : fields_[i];
    }
    return out;
}

QString TStringSplitter::Field(int i) const {
    if (i < 0 || i >= fields_.size()) return QString();
    return fields_[i];
}
