/*
 * Evaluates the text expressions of a print script: plain text, STR string expressions, EVAL
 * arithmetic, FORMAT with a picture mask, conditions, and the EVAL functions that rewrite a
 * target. Every path comes down to a few lookups. These are internal variables such as PAGE and
 * RECNO, numbered parameters written [n], named items and their properties, and DATASET:FIELD
 * references handed to ScriptData. Reading a named item's X, Y or H evaluates that item's own
 * expression, so evaluation can recurse through program_. A dataset operation such as NEXT moves
 * that dataset's record as a side effect of being read. zeroAs, when set, replaces zero results.
 */
#include "print/ScriptEvaluator.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <optional>

#include "print/MathParser.h"
#include "print/ScriptMessages.h"
#include "print/ScriptSyntax.h"
#include "util/Encoding.h"
#include "util/Numbers.h"
#include "util/Words.h"

using namespace script;

// Pads the exponent of GeneralNumberText's output to at least two digits and keeps its sign: 1E5
// becomes 1E05 and 1E-5 becomes 1E-05.
QString ScriptEvaluator::numberText(double v) const {
    QString t = GeneralNumberText(v);
    const qsizetype e = t.indexOf(u'E');
    if (e >= 0) {
        QString exp = t.mid(e + 1);
        const bool neg = exp.startsWith(u'-');
        if (neg) exp = exp.mid(1);
        if (exp.size() < 2) exp.prepend(u'0');
        t = t.left(e + 1) + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    return t;
}

QString ScriptEvaluator::internalVar(const QString& n, bool* found) const {
    *found = true;
    if (n == u"PAGE") return QString::number(pageNumber);
    if (n == u"DATE") return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (n == u"TIME") return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    const int count = data_.recordCount();
    if (n == u"RECNO") return QString::number(data_.recno());
    if (n == u"RECORDCOUNT") return QString::number(count);
    if (n == u"FIELDCOUNT") return QString::number(data_.fieldCount());
    // RECORDLEFT counts the current row: with 5 rows and recno 2 it gives 4. Before the first step
    // (recno 0) it gives the whole count.
    if (n == u"RECORDLEFT") return QString::number(data_.recno() > 0 ? count - data_.recno() + 1 : count);
    *found = false;
    return QString();
}

void ScriptEvaluator::SetNamed(const QString& name, const QString& text) {
    const int i = program_.named(Upper(name).trimmed());
    // An unknown name is ignored, not created.
    if (i >= 0) program_.items[i].text = text;
}

QString ScriptEvaluator::GetNamed(const QString& referenceIn) {
    const QString reference = referenceIn.trimmed();
    // Any colon makes this a dataset reference. The operation flag is discarded, so an operation's
    // result text is returned just like a field.
    if (reference.contains(u':')) {
        bool op = false;
        return data_.datasetReference(reference, &op);
    }
    bool found = false;
    const QString var = internalVar(Upper(StripBrackets(reference)).trimmed(), &found);
    if (found) return var;
    const qsizetype dot = reference.indexOf(u'.');
    const QString name = Upper(dot < 0 ? reference : reference.left(dot)).trimmed();
    const QString prop = dot < 0 ? QString() : Upper(reference.mid(dot + 1)).trimmed();
    const int i = program_.named(name);
    if (i < 0) return QString();
    TPrintItem& it = program_.items[i];
    // TEXT[expr] picks one 1-based character of the item's text. An index that does not parse, is
    // fractional or is out of range gives a single space. Example: with text ABC, TEXT[2] gives B
    // and TEXT[4] a space.
    const auto charAt = [&](const QString& p) -> std::optional<QString> {
        if (!p.startsWith(QStringLiteral("TEXT[")) || !p.endsWith(u']')) return std::nullopt;
        const auto v = TMathParser::ParseString(p.mid(5, p.size() - 6));
        if (!v || *v != std::floor(*v) || *v < 1 || *v > it.text.size()) return QStringLiteral(" ");
        return QString(it.text[qsizetype(*v) - 1]);
    };
    // Set and parameter items have only their text: any property other than TEXT[...], or none,
    // returns it whole.
    if (it.kind == TPrintItem::Set || it.kind == TPrintItem::Param) {
        if (auto c = charAt(prop)) return *c;
        return it.text;
    }
    // X, Y and H are evaluated with EvaluateNumber on each read; W returns the width text already
    // recorded for the item.
    if (prop == u"X") return numberText(EvaluateNumber(it.x));
    if (prop == u"Y") return numberText(EvaluateNumber(it.y));
    if (prop == u"W") return it.printedWidth;
    if (prop == u"H") return numberText(EvaluateNumber(it.h));
    if (prop == u"TEXT") return it.text;
    if (auto c = charAt(prop)) return *c;
    return QString();
}

QString ScriptEvaluator::operandValue(const QString& operandIn) {
    const QString op = operandIn.trimmed();
    bool found = false;
    const QString var = internalVar(Upper(StripBrackets(op)).trimmed(), &found);
    if (found) return var;
    // [n] reads parameter n, where n is a number (decimal comma allowed) or an arithmetic
    // expression. A fractional or out-of-range result gives empty instead of a parameter.
    if (op.size() >= 2 && op.startsWith(u'[') && op.endsWith(u']')) {
        const QString inside = Upper(op.mid(1, op.size() - 2)).trimmed();
        double v = 0;
        if (IsNum(inside)) {
            v = LeadingNumber(QString(inside).replace(u',', u'.'));
        } else {
            const auto r = TMathParser::ParseString(arithmetic(inside));
            if (!r) return QString();
            v = *r;
        }
        if (v != std::floor(v) || std::fabs(v) > 2e9) return QString();
        return program_.param(int(v));
    }
    // A quoted operand is literal text with the quotes removed; anything else is a named
    // reference.
    if (op.size() >= 2 && op.startsWith(u'\'') && op.endsWith(u'\'')) return op.mid(1, op.size() - 2);
    return GetNamed(op);
}

QString ScriptEvaluator::strExpression(const QString& text) {
    QString rest = text;
    QString result;
    bool firstOperand = true;
    QChar pending;
    // The quoted operands '+' and '-' are taken whole where an operand starts.
    const auto findOp = [](const QString& s, QChar op) -> qsizetype {
        qsizetype from = 0;
        while (from < s.size() && s[from] == u' ')
            ++from;
        if (s.mid(from, 3) == u"'+'" || s.mid(from, 3) == u"'-'") from += 3;
        return s.indexOf(op, from);
    };
    // Operands are consumed left to right. Each split uses the first '+' left in the text if there
    // is one, and falls back to '-' only when no '+' remains. Addition concatenates; subtraction
    // removes the first occurrence of the operand's text. Example: 'A'+'B'-'A' gives A, then AB,
    // then B.
    for (int guard = 0; guard < 100000; ++guard) {
        qsizetype at = findOp(rest, u'+');
        QChar op = u'+';
        if (at < 0) at = findOp(rest, u'-'), op = u'-';
        const QString operand = at < 0 ? rest : rest.left(at);
        const QString value = operandValue(operand);
        if (firstOperand) {
            result = value;
            firstOperand = false;
        } else if (pending == u'+') {
            result += value;
        } else if (!value.isEmpty()) {
            // Subtracting an empty value, or one not found in the result, changes nothing.
            const qsizetype p = result.indexOf(value);
            if (p >= 0) result.remove(p, value.size());
        }
        if (at < 0) break;
        pending = op;
        rest = rest.mid(at + 1);
    }
    return result;
}

QString ScriptEvaluator::arithmetic(const QString& text) {
    static const QString opChars = QStringLiteral(" (+-*/)");
    QStringList runs;
    QString cur;
    bool curOp = false;
    // Splits the text into alternating runs of operator characters (space, parentheses, + - * /)
    // and of other characters; only the latter are values to replace.
    for (QChar c : text) {
        const bool isOp = opChars.contains(c);
        if (!cur.isEmpty() && isOp != curOp) {
            runs.append(cur);
            cur.clear();
        }
        cur += c;
        curOp = isOp;
    }
    if (!cur.isEmpty()) runs.append(cur);
    // Runs after the hundredth are dropped before evaluation.
    if (runs.size() > 100) runs = runs.mid(0, 100);
    QString joined;
    for (const QString& r : runs) {
        if (opChars.contains(r[0])) {
            joined += r;
            continue;
        }
        QString v;
        if (IsNum(r)) {
            v = QString(r).replace(u',', u'.');
        } else if (r.size() >= 2 && r.startsWith(u'[') && r.endsWith(u']')) {
            const QString inside = Upper(r.mid(1, r.size() - 2)).trimmed();
            double n = 0;
            bool integral = false;
            if (IsNum(inside)) {
                n = LeadingNumber(QString(inside).replace(u',', u'.'));
                integral = true;
            } else if (auto p = TMathParser::ParseString(inside)) {
                n = *p;
                integral = true;
            }
            // A bracketed run whose index is integral reads that parameter; otherwise the run is
            // looked up as a name.
            if (integral && n == std::floor(n) && std::fabs(n) < 2e9)
                v = program_.param(int(n));
            else
                v = GetNamed(r);
        } else {
            v = GetNamed(r);
        }
        // An empty value becomes 0 so the joined text still parses. Example: [3]*2 with parameter
        // 3 holding 4 joins to 4*2 and gives 8; with parameter 3 empty it gives 0.
        if (v.isEmpty()) v = QStringLiteral("0");
        joined += v;
    }
    const auto value = TMathParser::ParseString(joined);
    // An expression that does not parse is returned as its substituted text instead of a number.
    if (!value) return joined;
    if (*value == 0 && !zeroAs.isEmpty()) return zeroAs;
    // A zero result is written as plain 0, which also turns a negative zero into 0.
    return numberText(*value == 0 ? 0.0 : *value);
}

QString ScriptEvaluator::formatExpression(const QString& text) {
    const qsizetype comma = text.indexOf(u',');
    const QString expr = comma < 0 ? text : text.left(comma);
    QString mask = comma < 0 ? QString() : text.mid(comma + 1).trimmed();
    // A 0 anywhere in the mask means zeros are shown. The 0s are rewritten as # for FormatPicture,
    // and zeroAs is then not used even for a zero value.
    const bool showZeros = mask.contains(u'0');
    if (showZeros) mask.replace(u'0', u'#');
    const QString value = arithmetic(expr);
    if (mask.isEmpty()) return value;
    const double x = LeadingNumber(value);
    if (x != 0 || showZeros || zeroAs.isEmpty()) return FormatPicture(mask, x);
    return zeroAs;
}

QString ScriptEvaluator::Evaluate(const QString& textIn) {
    const QString text = textIn.trimmed();
    // Only the first seven characters are upper-cased, enough to detect the STR, EVAL and FORMAT
    // prefixes, each followed by a space.
    const QString up = Upper(text.left(7));
    if (up.startsWith(QStringLiteral("STR "))) return strExpression(text.mid(4));
    if (up.startsWith(QStringLiteral("EVAL "))) return arithmetic(text.mid(5));
    if (up.startsWith(QStringLiteral("FORMAT "))) return formatExpression(text.mid(7));
    // A bracketed name that is not an internal variable comes back upper-cased with its brackets,
    // not as a parameter value.
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']')) {
        const QString inside = Upper(text.mid(1, text.size() - 2)).trimmed();
        bool found = false;
        const QString var = internalVar(inside, &found);
        if (found) return var;
        return Upper(text);
    }
    return textIn.trimmed().isEmpty() ? QString() : text;
}

double ScriptEvaluator::EvaluateNumber(const QString& textIn) {
    const QString text = textIn.trimmed();
    if (text.isEmpty()) return 0;
    // Plain numbers skip the arithmetic pass.
    if (IsNum(text)) return LeadingNumber(text);
    return LeadingNumber(arithmetic(text));
}

bool ScriptEvaluator::TestCondition(const QString& textIn) {
    const QString text = textIn.trimmed();
    if (text.isEmpty()) return true;
    // Operators are tried in list order and the first one present anywhere wins, so <> and <= are
    // found before = and <. A condition containing two operators splits at the one listed earlier.
    static const QStringList ops = {"<>", "<=", ">=", "=", "<", ">", "$"};
    QString op;
    qsizetype at = -1;
    for (const QString& o : ops) {
        at = text.indexOf(o);
        if (at >= 0) {
            op = o;
            break;
        }
    }
    const auto startsStrEval = [](const QString& s) {
        return s.startsWith(QStringLiteral("STR")) || s.startsWith(QStringLiteral("EVAL"));
    };
    // Without an operator, the condition holds when its STR value is non-empty.
    if (op.isEmpty()) {
        const QString e = startsStrEval(text) ? text : QStringLiteral("STR ") + text;
        return !Evaluate(e).isEmpty();
    }
    QString left = text.left(at).trimmed(), right = text.mid(at + op.size()).trimmed();
    // Each side becomes an STR expression unless it starts with STR or EVAL in upper case, and the
    // right side takes the left side's kind. Example: EVAL [1] > 5 compares EVAL [1] with EVAL 5.
    if (!startsStrEval(left)) left.prepend(QStringLiteral("STR "));
    if (left.startsWith(QStringLiteral("STR")) && !right.startsWith(QStringLiteral("STR ")))
        right.prepend(QStringLiteral("STR "));
    else if (left.startsWith(QStringLiteral("EVAL")) && !right.startsWith(QStringLiteral("EVAL ")))
        right.prepend(QStringLiteral("EVAL "));
    // Sides compare as numbers, by their first word, only when both are EVAL; in that mode $ is
    // always false.
    const bool numeric = left.startsWith(QStringLiteral("EVAL")) && right.startsWith(QStringLiteral("EVAL"));
    const QString l = Upper(Evaluate(left)).trimmed(), r = Upper(Evaluate(right)).trimmed();
    if (numeric) {
        const double a = FirstWordNumber(l), b = FirstWordNumber(r);
        if (op == u"=") return a == b;
        if (op == u"<>") return a != b;
        if (op == u"<") return a < b;
        if (op == u"<=") return a <= b;
        if (op == u">") return a > b;
        if (op == u">=") return a >= b;
        return false;
    }
    // Both sides were upper-cased, so this comparison ignores letter case. $ tests whether the
    // left contains the right.
    const int c = QString::compare(l, r, Qt::CaseSensitive);
    if (op == u"=") return c == 0;
    if (op == u"<>") return c != 0;
    if (op == u"<") return c < 0;
    if (op == u"<=") return c <= 0;
    if (op == u">") return c > 0;
    if (op == u">=") return c >= 0;
    return l.contains(r);
}

QString ScriptEvaluator::readTarget(const QString& targetIn) {
    const QString target = targetIn.trimmed();
    // A bracketed index may be signed digits or an arithmetic expression. A non-integral or
    // out-of-range index falls back to a name lookup with the brackets kept.
    if (target.size() >= 2 && target.startsWith(u'[') && target.endsWith(u']')) {
        const QString inside = target.mid(1, target.size() - 2).trimmed();
        double n = 0;
        bool ok = false;
        if (IsSignedDigits(inside))
            n = inside.toDouble(&ok);
        else if (auto v = TMathParser::ParseString(arithmetic(inside)))
            n = *v, ok = true;
        if (ok && n == std::floor(n) && std::fabs(n) < 2e9) return program_.param(int(n));
        return GetNamed(target);
    }
    return GetNamed(target);
}

void ScriptEvaluator::writeTarget(const QString& targetIn, const QString& value) {
    const QString t = StripBrackets(targetIn.trimmed()).trimmed();
    // Only a literal integer index, brackets optional, writes a parameter. A text of digits and
    // minus signs that does not convert writes nothing. Any other target is a named item.
    bool digits = !t.isEmpty();
    for (QChar c : t)
        digits = digits && (c.isDigit() || c == u'-');
    if (digits) {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (ok) program_.setParam(n, value);
        return;
    }
    SetNamed(t, value);
}

void ScriptEvaluator::ApplyEvalFunction(const QString& functionIn, const QString& arguments) {
    const QString f = Upper(functionIn).trimmed();
    static const QStringList oneArg = {"UPCASE", "LOCASE", "TRIM", "LEN", "INT", "ODD", "FRAC", "SAY"};
    const QStringList args = arguments.split(u',');
    // The one-argument functions take the whole argument text as their target, commas included.
    // The others use the text before the first comma and read further arguments from the rest.
    const QString target = oneArg.contains(f) ? arguments : args.value(0);
    const QString value = readTarget(target);
    // x is the value's first word as a number, used by the numeric functions.
    const double x = FirstWordNumber(value);
    QString result;
    if (f == u"FORMAT") {
        // The mask is everything after the first comma.
        result = FormatPicture(arguments.section(u',', 1), x);
    } else if (f == u"UPCASE") {
        result = Upper(value);
    } else if (f == u"LOCASE") {
        result = LowerCase1250(value);
    } else if (f == u"COPY") {
        // COPY is 1-based: a start below 1 counts as 1, and a start past the end or a non-positive
        // count gives empty. Example: HELLO with 2,3 gives ELL.
        const long long from = (long long)EvaluateNumber(args.value(1));
        const long long count = (long long)EvaluateNumber(args.value(2));
        const long long start = std::max(1LL, from);
        result = (from > value.size() || count <= 0)
                     ? QString()
                     : value.mid(start - 1, std::min<long long>(count, value.size()));
    } else if (f == u"PAD" || f == u"LEFTPAD") {
        // The length is capped at 100000. The fill character is the first character after the
        // second comma, untrimmed, so a space after that comma pads with spaces.
        const long long len = std::min(100000LL, (long long)EvaluateNumber(args.value(1)));
        const QString third = args.value(2);
        const QChar ch = third.isEmpty() ? QChar(u' ') : third[0];
        result = value;
        if (f == u"PAD") {
            while (result.size() < len)
                result += ch;
        } else {
            result = PadLeft(value, int(len), ch);
        }
    } else if (f == u"TRIM") {
        result = value.trimmed();
    } else if (f == u"LEN") {
        result = QString::number(value.trimmed().size());
    } else if (f == u"ROUND") {
        const double s = EvaluateNumber(args.value(1));
        // A zero step aborts the script unless the value itself is zero.
        if (s == 0 && x != 0) throw ScriptAbort(ScriptErrorText(ScriptMsg::RoundStepZero));
        result = numberText(RoundToMultiple(x, s));
    } else if (f == u"INC") {
        result = numberText(x + EvaluateNumber(args.value(1)));
    } else if (f == u"INT") {
        result = numberText(std::trunc(x));
    } else if (f == u"ODD") {
        // ODD tests the truncated magnitude, so -3.7 counts as odd.
        result = std::fmod(std::fabs(std::trunc(x)), 2.0) == 1.0 ? QStringLiteral("1") : QStringLiteral("0");
    } else if (f == u"FRAC") {
        // FRAC keeps the sign: -2.5 gives -0.5.
        result = numberText(x - std::trunc(x));
    } else if (f == u"SAY") {
        result = AmountInWords(x);
    } else {
        // An unknown function leaves the target unchanged.
        return;
    }
    // The result replaces the target it was read from.
    writeTarget(target, result);
}
