/*
 * Checks a rule file in three stages and collects findings. Each finding is kept once per line and
 * message, and the list is sorted by line number at the end. First, every expression of each line
 * (the condition and the right-hand side of each action) is scanned for bare words that are not a
 * reserved word, a figure or a series count name, and for identifier checks used outside string
 * mode. Next, one top-to-bottom walk checks bracketed references against the layout's fields and
 * against the variables assigned on earlier lines. Last, a RuleEngine runs the rules on two fresh
 * documents, one empty and one filled with samples.
 */
#include "forms/rules/RuleLinter.h"

#include <QRegularExpression>
#include <QSet>

#include "forms/FormDocument.h"
#include "forms/FormMessages.h"
#include "forms/rules/RuleEngine.h"
#include "util/Encoding.h"
#include "util/Numbers.h"

namespace {

// Whether a field number exists in the layout or in some row of one of its series.
bool fieldExists(const FormLayout& layout, int n) {
    // Series rows are not in the layout: a row field is its template's number plus a whole
    // multiple of 100. For example, with template 205, field 405 passes because (405 - 205) % 100
    // == 0. There is no upper bound on the row, and the template number itself is found by
    // fieldByNumber.
    if (layout.fieldByNumber(n)) return true;
    for (const SeriesDef& s : layout.series)
        for (int idx : s.templateFields) {
            int t = layout.fields[idx].number;
            if (n > t && (n - t) % 100 == 0) return true;
        }
    return false;
}

// Fills every field with a plausible value of its kind.
void fillSamples(FormDocument& doc) {
    // Radio groups already given a choice. Only the first Radio field met in each group is
    // checked, so each group ends up with one choice.
    QSet<int> groups;
    for (int i = 0; i < doc.fieldCount(); ++i) {
        FormField* f = doc.fieldAt(i);
        switch (f->kind()) {
        case FieldKind::Numeric:
            // A series count says how many rows there are; it keeps the rows made above.
            if (f->def().key != u"SERIA") doc.setNumber(f, 1000 + f->number() % 97 + 0.25);
            break;
        case FieldKind::Check:
            doc.setChecked(f, true);
            break;
        case FieldKind::Radio:
            if (!groups.contains(f->def().group)) {
                groups.insert(f->def().group);
                doc.setChecked(f, true);
            }
            break;
        case FieldKind::Edit:
            // The buffer follows the mask position by position. Literals keep their character,
            // letter and alphanumeric positions get 'A', and every other class gets '1'.
            if (!f->mask().isEmpty()) {
                QString buffer;
                for (const auto& p : f->mask().positions())
                    buffer +=
                        p.cls == EditMask::CharClass::Literal ? p.literal
                        : (p.cls == EditMask::CharClass::Letter || p.cls == EditMask::CharClass::AlphaNumeric)
                            ? QChar(u'A')
                            : QChar(u'1');
                doc.setEditBuffer(f, buffer);
            } else {
                // The sample text carries a non-ASCII letter and an apostrophe, so rules that take
                // this text in are run with both.
                doc.setText(f, QStringLiteral("Próbny O'Tekst"));
            }
            break;
        case FieldKind::Memo:
            // Memo text is stored with CRLF line breaks, the same form the editor writes into the
            // document.
            doc.setText(f, QStringLiteral("linia 1\r\nlinia 2"));
            break;
        default:
            break;
        }
    }
}

// The expressions of a rule line: the condition and the expressions of its actions (targets are
// not expressions).
QStringList expressionsOf(const QString& line) {
    // For example, "IF [1]>0 THEN 5=[1]*2 ELSE X=0" gives "[1]>0", "[1]*2" and "0". The condition
    // is cut between "IF " and " THEN ". Each action is cut after its first '='. An action without
    // '=' is taken whole. THEN is found in any case, but " ELSE " only as written in capitals.
    const QString t = line.trimmed();
    QStringList actions;
    QStringList out;
    const int then = int(t.indexOf(QLatin1String(" THEN "), 0, Qt::CaseInsensitive));
    if (t.startsWith(QLatin1String("IF "), Qt::CaseInsensitive) && then >= 2) {
        out << t.mid(3, then - 3).trimmed();
        const QString rest = t.mid(then + 6);
        const int els = int(rest.indexOf(QLatin1String(" ELSE ")));
        actions << (els >= 0 ? rest.left(els) : rest);
        if (els >= 0) actions << rest.mid(els + 6);
    } else {
        actions << t;
    }
    for (const QString& a : actions) {
        const int eq = int(a.indexOf(u'='));
        out << (eq < 0 ? a : a.mid(eq + 1)).trimmed();
    }
    return out;
}

// The bare words of an expression that are not followed by an argument list: outside texts,
// references and numbers. These are figures of the table, or nothing the language knows.
QStringList bareWords(const QString& expression) {
    // Texts are skipped with '' counted as one apostrophe. A reference skips to its ']', or to the
    // end when there is none. A number or a $ token swallows following letters, digits and dots,
    // so "2E3" is no word. A name followed by spaces and '(' is a function. For example,
    // "MAX(KWOTA_A, [5]) + 'Ab''c' + 2E3" yields only KWOTA_A.
    QStringList words;
    const qsizetype n = expression.size();
    auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = expression[i];
        if (c == u'\'') { // a text, with '' for an apostrophe
            ++i;
            while (i < n) {
                // Stops at a lone apostrophe and steps over a doubled one. The ++i after the loop
                // passes the closing apostrophe, or goes past the end of an unclosed text.
                if (expression[i] == u'\'' && !(i + 1 < n && expression[i + 1] == u'\'')) break;
                i += expression[i] == u'\'' ? 2 : 1;
            }
            ++i;
        } else if (c == u'[') {
            const qsizetype close = expression.indexOf(u']', i);
            i = close < 0 ? n : close + 1;
        } else if (isDigit(c) || c == u'$') {
            ++i;
            while (i < n && (isDigit(expression[i]) || isLetter(expression[i]) || expression[i] == u'.'))
                ++i;
        } else if (isLetter(c)) {
            const qsizetype start = i;
            while (i < n && (isLetter(expression[i]) || isDigit(expression[i])))
                ++i;
            qsizetype j = i;
            while (j < n && expression[j] == u' ')
                ++j;
            if (j < n && expression[j] == u'(') continue; // a function
            words << expression.mid(start, i - start).toUpper();
        } else {
            ++i;
        }
    }
    return words;
}

// Whether an expression runs in string mode (a leading STR or an apostrophe anywhere).
bool stringMode(const QString& expression) {
    // The apostrophe counts wherever it stands, even inside a text, and STR is matched in any
    // case.
    return expression.startsWith(QLatin1String("STR"), Qt::CaseInsensitive) || expression.contains(u'\'');
}

} // namespace

QList<LintFinding> LintRules(const QStringList& lines, std::shared_ptr<const FormLayout> layout,
                             std::shared_ptr<const FigureTable> figures) {
    QList<LintFinding> findings;
    QSet<QString> seen; // one finding per line and message
    auto report = [&](int index, const QString& message) {
        // The index and the message are joined by a control character, so the key of one pair
        // cannot equal the key of another.
        const QString key = QString::number(index) + u'\x01' + message;
        if (seen.contains(key)) return;
        seen.insert(key);
        findings.append({index + 1, lines.value(index), message});
    };

    // With no table given, the data folder's table is loaded. When it is damaged, the checks go on
    // with an empty table, so each bare word that is not reserved and not a count name is then
    // reported.
    if (!figures) {
        try {
            figures = FigureTable::ForRulesFolder();
        } catch (const FigureTableError& e) {
            report(-1, e.message());
            figures = std::make_shared<const FigureTable>();
        }
    }
    // Names of figures and the identifier checks, line by line.
    static const QRegularExpression identifierCheck(
        QStringLiteral("\\b(PESELOK|NIPOK|NRBOK|IDBLAD|NIPBLAD|PESELBLAD|PESELDATA)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    // Words shaped like the series count edits' object names (seriesCountEdt_k, upper-cased by
    // bareWords) are let through.
    static const QRegularExpression countName(QStringLiteral("^SERIESCOUNTEDT_[0-9]+$"));
    for (int i = 0; i < lines.size(); ++i) {
        for (const QString& expression : expressionsOf(lines[i])) {
            for (const QString& word : bareWords(expression)) {
                if (FigureTable::IsReservedWord(word) || figures->contains(word) ||
                    countName.match(word).hasMatch())
                    continue;
                report(i, FormMessage(FormMsg::LintUnknownName).arg(word, FigureTable::FileName()));
            }
            // Only the first identifier check of an expression is matched. It is reported only
            // when the expression is numeric.
            const QRegularExpressionMatch m = identifierCheck.match(expression);
            if (m.hasMatch() && !stringMode(expression))
                report(i, FormMessage(FormMsg::LintIdentifierCheckNumeric).arg(m.captured(1).toUpper()));
        }
    }

    // Static checks: references and targets.
    static const QRegularExpression ref(QStringLiteral("\\[([^\\]]*)\\]"));
    // Upper-cased names of the variables assigned by the lines already walked. References are
    // checked against this set before their own line's targets are added.
    QSet<QString> assigned;
    auto noteTargets = [&](int index) {
        const QString& line = lines[index];
        // Every action of the line may assign: the then-part and the else-part.
        QString t = line.trimmed();
        // The same THEN/ELSE split as expressionsOf. Here the text before each action's '=' is the
        // target.
        int then = int(t.indexOf(QLatin1String(" THEN "), 0, Qt::CaseInsensitive));
        QStringList actions;
        if (t.startsWith(QLatin1String("IF "), Qt::CaseInsensitive) && then >= 2) {
            QString rest = t.mid(then + 6);
            int els = int(rest.indexOf(QLatin1String(" ELSE ")));
            actions << (els >= 0 ? rest.left(els) : rest);
            if (els >= 0) actions << rest.mid(els + 6);
        } else {
            actions << t;
        }
        for (const QString& a : actions) {
            int eq = int(a.indexOf(u'='));
            if (eq < 0) continue;
            QString name = a.left(eq).trimmed();
            if (name.isEmpty()) continue;
            // A numeric target must exist in the layout or in a series row. When toInt fails, for
            // example on overflow, no finding is made for a target.
            if (IsIntegerText(name)) {
                bool ok = false;
                int n = name.toInt(&ok);
                if (ok && !fieldExists(*layout, n))
                    report(index, FormMessage(FormMsg::LintFieldNotInLayout).arg(n));
            } else if (name.compare(QLatin1String("ITERATION"), Qt::CaseInsensitive) != 0) {
                assigned.insert(UpperCase1250(name));
            }
        }
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Blank lines carry no references and no targets.
        if (line.trimmed().isEmpty()) continue;
        // ITERATION templates write [@n] for the field of each row.
        for (auto it = ref.globalMatch(line); it.hasNext();) {
            const QString name = it.next().captured(1).trimmed();
            if (name.startsWith(u'@')) continue;
            // An empty "[]" falls to the variable branch. A number that overflows int is reported
            // as not in the layout.
            if (IsIntegerText(name) && !name.isEmpty()) {
                bool ok = false;
                int n = name.toInt(&ok);
                if (!ok || !fieldExists(*layout, n))
                    report(i, FormMessage(FormMsg::LintReferenceNotInLayout).arg(name));
            } else if (!assigned.contains(UpperCase1250(name))) {
                report(i, FormMessage(FormMsg::LintVariableNotSet).arg(name));
            }
        }
        // Targets are noted after the references, so a line reading a variable it assigns itself,
        // such as "X=[X]+1", is flagged unless X was set above.
        noteTargets(i);
    }

    // Dynamic checks: run the rules as passes on an empty form and on a filled one.
    for (int round = 0; round < 2; ++round) {
        FormDocument doc(layout);
        // Two rows in every series, so expressions over series rows see more than one row.
        for (const SeriesDef& s : layout->series) {
            doc.AddSeriesRow(s.k);
            doc.AddSeriesRow(s.k);
        }
        // Samples are filled after the rows exist, so the row fields are filled too. The count
        // fields keep their counts because fillSamples skips SERIA.
        if (round == 1) fillSamples(doc);
        RuleEngine engine(doc);
        engine.SetFigures(figures);
        engine.SetRules(lines);
        // The failure text names the round, so the same failure on both forms gives two findings.
        // The callback is cleared before the ERROR lines run, so their failures arrive only
        // through LastError.
        engine.onFailure = [&](int index, const QString& expression, const QString& error) {
            report(index, FormMessage(FormMsg::LintFailure)
                              .arg(round == 0 ? FormMessage(FormMsg::LintOnEmptyForm)
                                              : FormMessage(FormMsg::LintOnFilledForm),
                                   expression, error));
        };
        engine.RunPass();
        engine.onFailure = nullptr;
        // The check messages are evaluated with their letters as written.
        engine.Evaluator().caseSensitive = true;
        for (int i = 0; i < lines.size(); ++i) {
            // An ERROR line is matched in any case, and its message is everything after the first
            // '='. A line without '=' is skipped.
            if (!lines[i].startsWith(QLatin1String("ERROR"), Qt::CaseInsensitive)) continue;
            int eq = int(lines[i].indexOf(u'='));
            if (eq < 0) continue;
            engine.EvaluateRule(lines[i].mid(eq + 1));
            // The message text does not name the round, so an identical error on both forms
            // collapses into one finding through report.
            if (!engine.LastError().isEmpty())
                report(i, FormMessage(FormMsg::LintMessage).arg(engine.LastError()));
        }
    }
    std::sort(findings.begin(), findings.end(),
              [](const LintFinding& a, const LintFinding& b) { return a.line < b.line; });
    return findings;
}
