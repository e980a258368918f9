/*
 * Runs a form's rule file. Each line becomes an optional IF condition with THEN and ELSE actions;
 * an action evaluates an expression, writes its result to a numbered field or a named variable, or
 * runs an ITERATION over fields. Recalculate walks the lines in order, so a line sees what earlier
 * lines wrote in the same pass. A failing line is reported through onFailure without stopping the
 * rest. The evaluator reads bracketed references back through GetReferenceValue, and prepared
 * expressions and results are cached.
 */
#include "forms/rules/RuleEngine.h"
#include <QRegularExpression>

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "forms/FormDocument.h"
#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Numbers.h"

namespace {

// Results of these functions change between passes or show dialogs, so they are never reused.
bool mayVary(const QString& text) {
    // The test is case-sensitive and also matches inside longer words or quoted text; any text it
    // matches is simply left out of the result cache.
    return text.contains(QLatin1String("ASK")) || text.contains(QLatin1String("MESSAGEBOX")) ||
           text.contains(QLatin1String("DATE"));
}

// A result cache that reaches this size is emptied whole, not trimmed.
constexpr int kMaxCachedResults = 20000;

// Stands in for an empty reference: an empty string literal, FALSE, or 0 for numeric and any other
// type.
QString defaultValue(ConditionType t) {
    switch (t) {
    case ConditionType::ctString:
        return QStringLiteral("''");
    case ConditionType::ctBoolean:
        return QStringLiteral("FALSE");
    default:
        return QStringLiteral("0");
    }
}

bool isWholeNumber(const QString& text) {
    return !text.isEmpty() && IsIntegerText(text);
}

// The rows of a series stop at 999, so no field of a form is numbered beyond its largest layout
// number plus 100 rows' worth of each.
constexpr qint64 kMaxRows = 999;

// A layout whose largest field number is 500 allows up to 500 without series, and 500 + 99900 =
// 100400 with them.
qint64 largestFieldNumber(const FormLayout& layout) {
    qint64 largest = 0;
    for (const FieldDef& f : layout.fields)
        largest = std::max<qint64>(largest, f.number);
    return layout.series.isEmpty() ? largest : largest + 100 * kMaxRows;
}

// A range of fields beyond the form: an error of its line, never hours of work or an overflow.
class RangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole number of the rules, or an error naming what it is; never an overflowed int.
qint64 wholeNumber(const QString& text, const char* what) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw std::runtime_error(std::string(what) + ": not a whole number: " + text.toStdString());
    if (v < -1000000000 || v > 1000000000)
        throw RangeError(FormMessage(FormMsg::FieldNumberOutOfRange)
                             .arg(QLatin1String(what), text.trimmed())
                             .toStdString());
    return v;
}

} // namespace

// Accepts digits with an optional leading minus and at most one separator. The first '.' and the
// first ',' both become a marker, so 1.5 and 1,5 pass while 1.5,2 fails on its second marker.
// Empty text passes, so callers test for emptiness first.
bool IsRuleNumber(const QString& text) {
    QString t = text;
    int dot = t.indexOf(u'.');
    if (dot >= 0) t[dot] = u'\x01';
    int comma = t.indexOf(u',');
    if (comma >= 0) t[comma] = u'\x01';
    bool sep = false;
    for (int i = 0; i < t.size(); ++i) {
        QChar c = t[i];
        if (c >= u'0' && c <= u'9') continue;
        if (c == u'\x01' && !sep) {
            sep = true;
            continue;
        }
        if (c == u'-' && i == 0) continue;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

QString TFieldConditionEvaluator::GetReferenceValue(const QString& name) {
    // A field number too large for int gives an empty value. Any other name is looked up as a
    // variable, case-insensitively through GetVariable.
    const QString n = name.trimmed();
    if (isWholeNumber(n)) {
        bool ok = false;
        int number = n.toInt(&ok);
        return ok ? engine_.Document().GetFieldText(number) : QString();
    }
    return engine_.GetVariable(n);
}

// Any apostrophe makes the whole expression a string expression before substitution. In numeric
// mode, a value that is not a number switches conditionType to string for that reference and all
// later ones. evaluateCached reads this final type to choose its result cache.
QString TFieldConditionEvaluator::SubstituteReferences(const QString& text) {
    if (text.contains(u'\'')) conditionType = ConditionType::ctString;
    QString out;
    out.reserve(text.size() + 16);
    int pos = 0;
    while (true) {
        int open = int(text.indexOf(u'[', pos));
        int close = int(text.indexOf(u']', pos));
        // The scan stops when no '[' is left or when the next ']' comes before it; the rest of the
        // text is copied as it stands.
        if (open < 0 || close < open) break;
        out += QStringView(text).mid(pos, open - pos);
        QString value = GetReferenceValue(text.mid(open + 1, close - open - 1));
        if (value.isEmpty()) {
            out += defaultValue(conditionType);
        } else {
            // A very small or very large number is stored in exponent form (5E-6); it is still
            // a number, written out in full so that the expression reads it as one.
            if (conditionType == ConditionType::ctNumeric && !IsRuleNumber(value)) {
                static const QRegularExpression exponent(
                    QStringLiteral("^-?\\d+(\\.\\d+)?[eE][-+]?\\d{1,3}$"));
                bool ok = false;
                const double d = exponent.match(value).hasMatch() ? value.toDouble(&ok) : 0.0;
                if (ok && std::isfinite(d) && std::fabs(d) < 1e15) {
                    value = FixedNumberText(d, 15, false);
                    while (value.endsWith(u'0'))
                        value.chop(1);
                    if (value.endsWith(u'.')) value.chop(1);
                    if (value == u"-0") value = QStringLiteral("0");
                }
            }
            if (conditionType == ConditionType::ctNumeric && !IsRuleNumber(value))
                conditionType = ConditionType::ctString;
            if (conditionType == ConditionType::ctString) {
                // An apostrophe in a value (O'Neill) is doubled so that the text survives.
                value.replace(QStringLiteral("'"), QStringLiteral("''"));
                out += u'\'';
                out += value;
                out += u'\'';
            } else {
                out += value;
            }
        }
        // The inserted value is not scanned again; the search goes on after it.
        pos = close + 1;
    }
    out += QStringView(text).mid(pos);
    return out;
}

// ---------------------------------------------------------------------------------------------

RuleEngine::RuleEngine(FormDocument& document) : doc_(document), evaluator_(*this) {
    evaluator_.defaultConditionType = ConditionType::ctNumeric;
}

RuleEngine::~RuleEngine() = default;

// The rules are emptied first. A form whose file is missing, whose figures are damaged or whose
// text cannot be read is left with no rules, and the call returns false. Once the lines are set it
// returns true, even when the first recalculation throws.
bool RuleEngine::LoadRules(const QString& fileName) {
    QString path = fileName;
    if (QFileInfo(fileName).isRelative() && !fileName.contains(QLatin1String(":\\")))
        path = FindFormDataFile(QStringLiteral("EXPR"), fileName); // a spouse copy may use its base form's
    SetRules({});
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    try {
        // Figures come from the rules file's own folder and are set before any rule runs.
        SetFigures(FigureTable::ForRulesFolder(QFileInfo(path).absolutePath()));
    } catch (const FigureTableError& e) {
        // Without its figures the form would compute wrong taxes: it is not computed at all.
        ShowBox(BoxError, FormMessage(FormMsg::FiguresDamaged).arg(e.message()));
        return false;
    }
    QString text;
    try {
        text = ReadTextFile(path);
    } catch (const std::exception& e) {
        // The form then has no rules, and the person is told so: its figures would be wrong.
        ShowBox(BoxError, FormMessage(FormMsg::RuleFileUnreadable).arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    // CRLF is replaced before a lone CR, because otherwise each CRLF would split into two lines
    // with an empty one between them. The empty piece after a final newline is dropped. Empty
    // lines inside the file stay and parse into actions that do nothing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    SetRules(lines);
    try {
        Recalculate();
    } catch (const std::exception& e) {
        // A failing line fails alone inside the pass; whatever escapes it keeps the rules loaded.
        ShowBox(BoxError, FormMessage(FormMsg::RuleFileFailed).arg(path, QString::fromUtf8(e.what())));
    }
    return true;
}

// Cached results depend on the figures, so every result cache is cleared; prepared expressions are
// kept.
void RuleEngine::SetFigures(std::shared_ptr<const FigureTable> figures) {
    evaluator_.setFigures(std::move(figures));
    for (auto& cache : results_)
        cache.clear();
}

// lines_ and parsed_ stay aligned by index, so a failure report can take the raw text of line i
// from lines_.
void RuleEngine::SetRules(const QStringList& lines) {
    lines_ = lines;
    parsed_.clear();
    parsed_.reserve(size_t(lines.size()));
    for (const QString& l : lines)
        parsed_.push_back(parseLine(l));
}

// Splits at the first '='. Text without one is an expression evaluated only for its effects. A
// numbered target too large for int becomes None and is ignored. ITERATION matches in any case,
// and variable names are stored in capitals.
RuleEngine::Action RuleEngine::parseAction(const QString& text) {
    Action a;
    a.expression = text.trimmed();
    int eq = int(text.indexOf(u'='));
    if (eq < 0) return a;
    a.assigns = true;
    a.target = text.left(eq).trimmed();
    a.expression = text.mid(eq + 1).trimmed();
    a.dynsum = a.expression.contains(QLatin1String("DYNSUM"), Qt::CaseInsensitive);
    if (isWholeNumber(a.target)) {
        bool ok = false;
        a.field = a.target.toInt(&ok);
        a.kind = ok ? Action::Field : Action::None;
    } else if (a.target.compare(QLatin1String("ITERATION"), Qt::CaseInsensitive) == 0) {
        a.kind = Action::Iteration;
    } else {
        a.kind = Action::Variable;
        a.target = UpperCase1250(a.target);
    }
    return a;
}

// IF and THEN match in any case, but ELSE matches only in capitals. IF [10]>0 THEN 20=[10] ELSE
// 20=0 gives the condition [10]>0 and two assignments to field 20. A line that starts with IF but
// has no THEN becomes a plain action.
RuleEngine::Line RuleEngine::parseLine(const QString& raw) {
    Line line;
    const QString t = raw.trimmed();
    int then = int(t.indexOf(QLatin1String(" THEN "), 0, Qt::CaseInsensitive));
    if (t.startsWith(QLatin1String("IF "), Qt::CaseInsensitive) && then >= 2) {
        line.conditional = true;
        line.condition = t.mid(3, then - 3).trimmed();
        QString rest = t.mid(then + 6);
        int els = int(rest.indexOf(QLatin1String(" ELSE "))); // capitals only
        if (els >= 0) {
            line.thenAction = parseAction(rest.left(els).trimmed());
            line.elseAction = parseAction(rest.mid(els + 6).trimmed());
        } else {
            line.thenAction = parseAction(rest.trimmed());
        }
        return line;
    }
    line.thenAction = parseAction(t);
    return line;
}

void RuleEngine::Recalculate() {
    if (disabled) return;
    RunPass();
    UpdateErrorHint();
}

// Any condition other than TRUE, in any case, takes the ELSE branch; this includes an empty result
// from a failed evaluation. The ELSE branch runs only when it has something to do. currentLine_
// lets evaluateChecked name the line, and it is -1 outside a pass.
void RuleEngine::RunPass() {
    for (size_t i = 0; i < parsed_.size(); ++i) {
        const Line& line = parsed_[i];
        currentLine_ = int(i);
        try {
            if (line.conditional) {
                if (evaluateChecked(line.condition).toUpper() == u"TRUE")
                    runAction(line.thenAction);
                else if (!line.elseAction.expression.isEmpty() || line.elseAction.assigns)
                    runAction(line.elseAction);
            } else {
                runAction(line.thenAction);
            }
        } catch (const std::exception& e) {
            // A failing line does nothing more; the pass goes on.
            if (onFailure) onFailure(int(i), lines_[int(i)], QString::fromUtf8(e.what()));
        } catch (...) {
            if (onFailure) onFailure(int(i), lines_[int(i)], QStringLiteral("error"));
        }
    }
    currentLine_ = -1;
}

// Errors that the evaluation records in lastError_ are reported here without throwing, and the
// caller still uses the returned value.
QString RuleEngine::evaluateChecked(const QString& expression) {
    QString value = EvaluateRule(expression);
    if (onFailure && !lastError_.isEmpty()) onFailure(currentLine_, expression, lastError_);
    return value;
}

// DYNSUM is expanded before the target is chosen. An ITERATION takes its text unevaluated, in the
// form start;step;count;template.
void RuleEngine::runAction(const Action& a) {
    if (!a.assigns) {
        if (!a.expression.isEmpty()) evaluateChecked(a.expression);
        return;
    }
    const QString expression = a.dynsum ? ExpandDynSum(a.expression) : a.expression;
    switch (a.kind) {
    case Action::Field:
        doc_.SetFieldText(a.field, evaluateChecked(expression));
        break;
    case Action::Iteration:
        RunIteration(expression);
        break;
    case Action::Variable:
        SetVariable(a.target, evaluateChecked(expression));
        break;
    case Action::None:
        break;
    }
}

// A numeric result with a decimal comma comes back with a point, so 1,5 gives 1.5.
QString RuleEngine::EvaluateRule(const QString& expression) {
    QString result;
    if (useCache) {
        result = evaluateCached(expression);
    } else {
        evaluator_.setCondition(expression);
        result = evaluator_.EvaluateText();
        lastError_ = evaluator_.lastError();
    }
    if (!result.isEmpty() && IsRuleNumber(result)) result.replace(u',', u'.');
    return result;
}

// The same steps as the evaluator's EvaluateText, with the preparation of each expression kept
// and the result of each substituted text reused.
QString RuleEngine::evaluateCached(const QString& expression) {
    lastError_.clear();
    const int cs = evaluator_.caseSensitive ? 1 : 0;
    // Preparation is cached per expression and case mode. A failed preparation is not stored, so
    // it is tried again on the next call. An empty condition is stored with empty text and always
    // gives an empty result.
    auto pit = prepared_[cs].constFind(expression);
    if (pit == prepared_[cs].constEnd()) {
        evaluator_.setCondition(expression);
        QString text = evaluator_.condition();
        Prepared p{ConditionType::ctNumeric, QString()};
        if (!text.isEmpty()) {
            try {
                p.type = evaluator_.DetectConditionType(text);
                p.text = text;
            } catch (const std::exception& e) {
                lastError_ = QString::fromUtf8(e.what());
                return QString();
            }
        }
        pit = prepared_[cs].insert(expression, p);
    }
    const Prepared& p = *pit;
    if (p.text.isEmpty()) return QString();
    try {
        evaluator_.conditionType = p.type;
        // Substitution runs on every call because field values change. The result cache is keyed
        // by the substituted text and chosen by the type that substitution ends with, so equal
        // inputs reuse one parse.
        const QString text = evaluator_.SubstituteReferences(p.text);
        auto& cache = results_[int(evaluator_.conditionType)];
        if (auto rit = cache.constFind(text); rit != cache.constEnd()) return *rit;
        auto root = evaluator_.ParseExpression(text);
        QString value = root->TextValue();
        if (!mayVary(text)) {
            if (cache.size() >= kMaxCachedResults) cache.clear();
            cache.insert(text, value);
        }
        return value;
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
        return QString();
    } catch (...) {
        lastError_ = QStringLiteral("error");
        return QString();
    }
}

// Lines starting with ERROR are evaluated from their first '=' onward, case-sensitively, and each
// non-empty value becomes a hint. These errors are not reported through onFailure. A throw ends
// the scan with the hints found so far, and the case mode is restored either way.
QStringList RuleEngine::UpdateErrorHint() {
    hints_.clear();
    const bool previous = evaluator_.caseSensitive;
    evaluator_.caseSensitive = true;
    try {
        for (const QString& raw : lines_) {
            if (!raw.startsWith(QLatin1String("ERROR"), Qt::CaseInsensitive)) continue;
            int eq = int(raw.indexOf(u'='));
            if (eq < 0) continue;
            QString value = EvaluateRule(raw.mid(eq + 1));
            if (!value.isEmpty()) hints_.append(value);
        }
    } catch (...) {
    }
    evaluator_.caseSensitive = previous;
    return hints_;
}

// An empty value removes the variable, so an emptied variable and an unset one both read as empty
// and get defaultValue when referenced.
void RuleEngine::SetVariable(const QString& name, const QString& value) {
    const QString key = UpperCase1250(name);
    if (value.isEmpty())
        variables_.remove(key);
    else
        variables_.insert(key, value);
}

QString RuleEngine::GetVariable(const QString& name) const {
    return variables_.value(UpperCase1250(name));
}

// Accepts a literal whole number, or seriesCountEdt_<k> for series k, whose count field's numeric
// text is read; an empty count field counts as 0. Anything else throws.
int RuleEngine::countValue(const QString& text) {
    const QString t = text.trimmed();
    if (isWholeNumber(t)) return int(wholeNumber(t, "count"));
    // The name of a series count field, seriesCountEdt_<k>.
    if (t.startsWith(QLatin1String("seriesCountEdt_"), Qt::CaseInsensitive)) {
        bool ok = false;
        int k = t.mid(15).toInt(&ok);
        if (ok && doc_.layout().seriesByK(k)) {
            const QString edit =
                FormDocument::NumericEditText(doc_.FindFieldControl(doc_.layout().seriesByK(k)->countField));
            return edit.isEmpty() ? 0 : int(wholeNumber(edit, "count"));
        }
    }
    throw std::runtime_error("no such component: " + t.toStdString());
}

// DYNSUM([100],2,3) becomes SUM([100],[102],[104]). Malformed arguments, or a count that cannot be
// read, turn the expression into the text Wrong input data!. Only a RangeError escapes, so that
// the line fails and is reported.
QString RuleEngine::ExpandDynSum(const QString& expression) {
    const QString bad = QStringLiteral("Wrong input data!");
    int at = int(expression.indexOf(QLatin1String("DYNSUM"), 0, Qt::CaseInsensitive));
    if (at < 0) return expression;
    QString s = expression.mid(at + 6).trimmed();
    if (s.startsWith(u'(')) s = s.mid(1);
    if (s.endsWith(u')')) s.chop(1);
    s = s.trimmed();
    if (!s.startsWith(u'[')) return bad;
    const QStringList parts = s.split(u',');
    if (parts.size() < 3) return bad;
    QString start = parts[0].trimmed();
    start.remove(u'[');
    start.remove(u']');
    start = start.trimmed();
    const QString step = parts[1].trimmed();
    if (!isWholeNumber(start) || !isWholeNumber(step)) return bad;
    int count = 0;
    qint64 a = 0, d = 0;
    try {
        count = countValue(parts[2]);
        a = wholeNumber(start, "DYNSUM start");
        d = wholeNumber(step, "DYNSUM step");
    } catch (const RangeError&) {
        throw;
    } catch (...) {
        return bad;
    }
    checkRange("DYNSUM", a, d, count);
    QStringList refs;
    refs.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        refs << QStringLiteral("[%1]").arg(a + i * d);
    return QStringLiteral("SUM(") + refs.join(u',') + u')';
}

// A count of zero or less is not checked. With a largest number of 500, first 100, step 2 and
// count 3 end at 104 and pass. A first number of 0, or a last number past 500, throws.
void RuleEngine::checkRange(const char* what, qint64 first, qint64 step, qint64 count) const {
    if (count <= 0) return;
    const qint64 largest = largestFieldNumber(doc_.layout());
    const qint64 last = first + (count - 1) * step; // all within ±10^9 · 10^9: no overflow
    if (count > largest || first < 1 || first > largest || last < 1 || last > largest)
        throw RangeError(FormMessage(FormMsg::FieldRangeOutOfRange)
                             .arg(QLatin1String(what))
                             .arg(first)
                             .arg(last)
                             .arg(count)
                             .arg(largest)
                             .toStdString());
}

// For i from 1 to count, field start + i·step gets the template evaluated with each @n replaced by
// n + i·step. The first field written is therefore start + step, which is the value checkRange is
// given. 100;2;3;[@50]*2 sets field 102 to [52]*2, field 104 to [54]*2 and field 106 to [56]*2.
// The template may itself contain ';'.
void RuleEngine::RunIteration(const QString& expression) {
    const QStringList parts = expression.split(u';');
    if (parts.size() < 4) throw std::runtime_error("ITERATION needs start;step;count;template");
    const QString startText = parts[0].trimmed(), stepText = parts[1].trimmed();
    if (!isWholeNumber(startText) || !isWholeNumber(stepText))
        throw std::runtime_error("ITERATION: bad numbers");
    const qint64 start = wholeNumber(startText, "ITERATION start"),
                 step = wholeNumber(stepText, "ITERATION step");
    const int count = countValue(parts[2]);
    const QString tmpl = parts.mid(3).join(u';');
    checkRange("ITERATION", start + step, step, count);
    for (int i = 1; i <= count; ++i) {
        QString expr;
        for (int k = 0; k < tmpl.size(); ++k) {
            if (tmpl[k] != u'@') {
                expr += tmpl[k];
                continue;
            }
            int e = k + 1;
            while (e < tmpl.size() && (tmpl[e].isDigit() || tmpl[e] == u'-'))
                ++e;
            const QString num = tmpl.mid(k + 1, e - k - 1);
            if (!isWholeNumber(num)) throw std::runtime_error("ITERATION: @ without a number");
            expr += QString::number(wholeNumber(num, "ITERATION @") + i * step);
            k = e - 1;
        }
        // Fields are written in order, so a later step can read an earlier step's result.
        doc_.SetFieldText(int(start + i * step), evaluateChecked(expr));
    }
}
