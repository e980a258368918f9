/*
 * Turns a line-based mapping file into a tree of MapStatement and runs that tree against an
 * XmlExport to fill a form's XML template. Parser reads the file and its includes against one
 * shared budget, and stores header lines in MappingProgram fields. Mapper walks the tree from the
 * document root and reads fields through XmlExport, using a Context that holds the current
 * element, the attachment flag and the row offset. Linter walks the same tree without running it,
 * checking field numbers and their kinds against form layouts and element names against the
 * template. Parsing errors throw MappingError; export errors throw XmlExportError.
 */
#include "xml/MappingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <functional>
#include <libxml/tree.h>

#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "util/Interaction.h"
#include "xml/XmlMessages.h"

// ---------------------------------------------------------------------------------------------
// Parsed form

namespace {

// Picks the XmlExport reader that Mapper::get uses for a field: T calls x_.T, D calls x_.D and N
// calls x_.N. The linter treats D reads as dates and the others as plain values.
enum class Rule { T, D, N };

// A value: a field read by a rule, or a fixed text.
struct MapValue {
    // Set by the "= TEXT" form. The text is then written as is, rule, field and blank are not
    // used, and no field reference is recorded.
    bool literal = false;
    QString text; // the fixed text
    Rule rule = Rule::T;
    // A field number. Inside a rows block it is an offset, to which Mapper adds 100 times the row
    // index.
    int field = 0;
    QString blank; // a stored text that counts as empty ("-" of an untouched box)
};

// How a stored field is used, for the linter.
enum class FieldUse { Value, Date, Box };

// One field that a statement reads, and how it reads it. The linter checks that the field exists
// in the layout and, for Date and Box, that its kind fits.
struct FieldRef {
    int field;
    FieldUse use;
};

// A parsed if-condition. Filled holds when the fields read by rule are not all blank; Same
// compares two fields; Range and Box ask XmlExport; SumBelow adds box values and compares the
// total with limit; Not negates its single inner condition.
struct MapCondition {
    enum Kind { Filled, Range, Box, SumBelow, Same, Not } kind = Filled;
    Rule rule = Rule::T;
    std::vector<int> fields; // Range: first, last
    int limit = 0;
    std::vector<MapCondition> inner; // Not: one
};

// One element written under the current element. With ifFilled it goes through SetXmlChildIfFilled
// instead of SetXmlChild.
struct SetItem {
    QString element;
    MapValue value;
    bool ifFilled = false;
};

// Single uses FillSingleAttachment and Repeated uses FillRepeatingAttachments. TaxpayerAndSpouse
// runs FillSingleAttachment twice, the second time with "M" appended to the element, the code and
// the warning name.
enum class AttachmentPattern { Single, Repeated, TaxpayerAndSpouse };

} // namespace

// One parsed statement. kind decides which of the fields below are used, while file, line and
// source locate the statement in errors and lint findings. in, if, rows and attachment keep their
// inner statements in body; only if fills elseBody.
struct MapStatement {
    enum Kind { In, If, Set, Groups, Choice, Pair, Remove, Person, Address, Rows, Attachment, Progress };
    Kind kind = Set;
    QString file;
    int line = 0;
    QString source; // the line as written

    QString name; // In: path; Choice: element; Person/Address: element; Rows: prototype; Attachment
    std::vector<SetItem> items;                   // Set (one or a run)
    std::vector<std::pair<int, int>> ranges;      // Groups
    std::vector<std::pair<int, QString>> choices; // Choice: box and value ("-" removes)
    bool keepWhenNone = false;                    // Choice
    // Pair uses first and second as its two field numbers; zero names the one that receives "0"
    // when both read the same.
    int first = 0, second = 0, zero = 0;          // Pair
    bool ifFilled = false;                        // Pair
    QStringList names;                            // Remove
    IdentifierRule idRule = IdentifierRule::NipOrPesel;
    std::vector<int> fields; // Person, Address, Rows (key offsets)
    MapCondition condition;  // If
    AttachmentPattern pattern = AttachmentPattern::Single;
    QString code, warnName, warnDeclaration; // Attachment
    std::vector<FieldRef> refs;              // for the linter
    std::vector<MapStatement> body, elseBody;
};

MappingProgram::MappingProgram() = default;
MappingProgram::MappingProgram(MappingProgram&&) noexcept = default;
MappingProgram& MappingProgram::operator=(MappingProgram&&) noexcept = default;
MappingProgram::~MappingProgram() = default;

// ---------------------------------------------------------------------------------------------
// Parser

namespace {

// Reads a mapping file whole and decodes it as UTF-8. A file that cannot be opened, or that holds
// a NUL byte, is refused with MappingError before any parsing.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw MappingError(XmlMessage(XmlMsg::CannotReadMapping, path, f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0')) throw MappingError(XmlMessage(XmlMsg::NotATextFile, path).toStdString());
    return QString::fromUtf8(bytes);
}

// Splits a line into words; "..." keeps blanks inside a word; # starts a comment.
QStringList words(const QString& line, bool* unterminated) {
    QStringList out;
    *unterminated = false;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        // # is recognised only where a word would start, so "a#b" stays one word while "a #b" ends
        // after a; a # inside quotes is kept.
        if (i >= n || line[i] == u'#') break;
        QString w;
        // A quoted word ends at the next quote even when no blank follows it: "a b"c gives the
        // words "a b" and c, and "" gives an empty word.
        if (line[i] == u'"') {
            const qsizetype end = line.indexOf(u'"', i + 1);
            // The words found so far are returned with the flag set, and block() then fails the
            // whole parse.
            if (end < 0) {
                *unterminated = true;
                return out;
            }
            w = line.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // An unquoted word keeps any quotes inside it, so a"b stays a"b.
            while (i < n && !line[i].isSpace())
                w += line[i++];
        }
        out.append(w);
    }
    return out;
}

// What one mapping file with all it includes may hold: far beyond any form (the largest shipped
// one includes a few dozen files and names a few thousand fields), near enough that a file
// multiplying itself through includes or ranges is refused in a moment.
constexpr int kMaxIncludes = 1000;
constexpr qint64 kMaxItems = 200'000; // statements, and numbers of lists, ranges and groups

// Shared by reference between the top parser and every included one, so both limits hold for the
// whole include tree rather than for each file.
struct ParseBudget {
    int includes = 0;
    qint64 items = 0;
};

// Parses the lines of one file. An include line creates a nested Parser for the included file,
// with depth one higher and the same budget, and its statements are spliced in where the include
// line stood.
class Parser {
public:
    Parser(const QString& path, int depth, ParseBudget& budget)
        : path_(path), depth_(depth), budget_(budget) {}

    // program is null for included files, so header lines (namespace, schema, file, name, header,
    // attachments) in them fall through to statement() and fail as unknown. In the top file,
    // header lines are accepted at any block depth, because closeBlock passes program on.
    std::vector<MapStatement> parseBody(const QString& text, MappingProgram* program) {
        lines_ = text.split(u'\n');
        std::vector<MapStatement> body;
        const QString end = block(body, program, Scope::Top, 0);
        if (!end.isEmpty()) fail(XmlMessage(XmlMsg::BlockWithoutOpening).arg(end));
        return body;
    }

private:
    enum class Scope { Top, Block };

    // The message carries the file name without its folder and lineNo_, the line being read.
    // LintMappingFile later splits such messages at colons to recover both.
    [[noreturn]] void fail(const QString& message) const {
        throw MappingError(XmlMessage(XmlMsg::Where)
                               .arg(QFileInfo(path_).fileName())
                               .arg(lineNo_)
                               .arg(message)
                               .toStdString());
    }

    // Field numbers run from 0 to 999999: "12" gives 12, while "-3", "1e3" and "1000000" all fail.
    int number(const QString& w) const {
        bool ok = false;
        const int v = w.toInt(&ok);
        if (!ok || v < 0 || v > 999999) fail(XmlMessage(XmlMsg::NotAFieldNumber).arg(w));
        return v;
    }

    // Only the upper-case words T, D and N are rules.
    Rule rule(const QString& w) const {
        if (w == u"T") return Rule::T;
        if (w == u"D") return Rule::D;
        if (w == u"N") return Rule::N;
        fail(XmlMessage(XmlMsg::NotAValueRule).arg(w));
    }

    // N reads count as plain values for the linter; only D asks for a date field.
    static FieldUse useOf(Rule r) { return r == Rule::D ? FieldUse::Date : FieldUse::Value; }

    // Every parser adds to the same total, so a range 1-5000 uses 5000 of the 200000 allowed,
    // whichever file it appears in.
    void count(qint64 items) const {
        budget_.items += items;
        if (budget_.items > kMaxItems) fail(XmlMessage(XmlMsg::TooManyItems).arg(kMaxItems));
    }

    // Numbers and ranges "a-b" in the order written.
    std::vector<int> list(const QStringList& w, qsizetype& i, bool stopAtWord) const {
        std::vector<int> out;
        for (; i < w.size(); ++i) {
            const QString& t = w[i];
            if (stopAtWord && !t.isEmpty() && !t[0].isDigit()) break;
            const qsizetype dash = t.indexOf(u'-');
            // A dash at position 0 is not a range: "-5" goes to number(), which refuses negatives.
            if (dash > 0) {
                const int a = number(t.left(dash)), b = number(t.mid(dash + 1));
                // Reversed ranges are refused, and one range expands to at most 5001 numbers.
                if (b < a || b - a > 5000) fail(XmlMessage(XmlMsg::NotARange).arg(t));
                count(b - a + 1);
                for (int k = a; k <= b; ++k)
                    out.push_back(k);
            } else {
                count(1);
                out.push_back(number(t));
            }
        }
        return out;
    }

    // The count includes the keyword itself, so "include FILE" needs exactly 2 words.
    void expect(const QStringList& w, qsizetype count, const char* usage) const {
        if (w.size() != count) fail(XmlMessage(XmlMsg::Expected).arg(QLatin1String(usage)));
    }

    // Reads a condition from w[from] to the end of the line. not recurses, so "not not box 5" is
    // allowed. Fields read by filled, same, box and sum are added to refs for the linter.
    MapCondition condition(const QStringList& w, qsizetype from, std::vector<FieldRef>& refs) const {
        MapCondition c;
        if (from >= w.size()) fail(XmlMessage(XmlMsg::ConditionMissing));
        const QString& k = w[from];
        if (k == u"not") {
            c.kind = MapCondition::Not;
            c.inner.push_back(condition(w, from + 1, refs));
            return c;
        }
        qsizetype i = from + 1;
        if (k == u"filled" || k == u"same") {
            c.kind = k == u"filled" ? MapCondition::Filled : MapCondition::Same;
            if (i >= w.size()) fail(XmlMessage(XmlMsg::ExpectedRuleFields).arg(k));
            c.rule = rule(w[i++]);
            // Takes every remaining word, so nothing may follow the field list.
            c.fields = list(w, i, false);
            // same needs exactly two fields, as in "same N 10 11"; filled needs at least one.
            if (c.fields.empty() || (c.kind == MapCondition::Same && c.fields.size() != 2))
                fail(XmlMessage(XmlMsg::ExpectedFilledOrSame));
            for (int f : c.fields)
                refs.push_back({f, useOf(c.rule)});
        } else if (k == u"range") {
            c.kind = MapCondition::Range;
            const std::vector<int> l = list(w, i, false);
            if (l.size() < 2) fail(XmlMessage(XmlMsg::ExpectedRange));
            // Only the first and last numbers are kept, so "range 10-20" and "range 10 15 20" both
            // mean fields 10 to 20. No refs are recorded, so the linter does not check these
            // fields.
            c.fields = {l.front(), l.back()};
        } else if (k == u"box") {
            c.kind = MapCondition::Box;
            c.fields = list(w, i, false);
            if (c.fields.size() != 1) fail(XmlMessage(XmlMsg::ExpectedBox));
            refs.push_back({c.fields[0], FieldUse::Box});
        } else if (k == u"sum") {
            // The whole numbers in boxes added up (a box that is not a number stops the export).
            c.kind = MapCondition::SumBelow;
            c.fields = list(w, i, true);
            // In "sum 4 5 6 < 3" the list stops at <, after which exactly the < and one limit must
            // remain.
            if (c.fields.empty() || i + 2 != w.size() || w[i] != u"<") fail(XmlMessage(XmlMsg::ExpectedSum));
            c.limit = number(w[i + 1]);
            for (int f : c.fields)
                refs.push_back({f, FieldUse::Box});
        } else {
            fail(XmlMessage(XmlMsg::UnknownCondition).arg(k));
        }
        return c;
    }

    // "RULE FIELD [blank TEXT]" or "= TEXT" from w[i].
    MapValue value(const QStringList& w, qsizetype& i, std::vector<FieldRef>& refs) const {
        MapValue v;
        if (i >= w.size()) fail(XmlMessage(XmlMsg::ValueMissing));
        // A literal adds no field reference.
        if (w[i] == u"=") {
            if (i + 1 >= w.size()) fail(XmlMessage(XmlMsg::ExpectedText));
            v.literal = true;
            v.text = w[i + 1];
            i += 2;
            return v;
        }
        v.rule = rule(w[i]);
        if (i + 1 >= w.size()) fail(XmlMessage(XmlMsg::FieldNumberMissing));
        v.field = number(w[i + 1]);
        i += 2;
        // blank is taken only when its text follows it. A trailing blank is left at i, where set
        // reports it as unexpected.
        if (i + 1 < w.size() && w[i] == u"blank") {
            v.blank = w[i + 1];
            i += 2;
        }
        refs.push_back({v.field, useOf(v.rule)});
        return v;
    }

    // Reads statements up to "end" / "else" / the end of the text; returns the closing word.
    QString block(std::vector<MapStatement>& out, MappingProgram* program, Scope scope, int openLine) {
        while (next_ < lines_.size()) {
            lineNo_ = int(next_) + 1;
            const QString line = lines_[next_++];
            bool open = false;
            const QStringList w = words(line, &open);
            // An unclosed quote anywhere outside a comment fails the parse.
            if (open) fail(XmlMessage(XmlMsg::UnterminatedQuote));
            if (w.isEmpty()) continue;
            const QString& k = w[0];
            // end and else count only as the first word and must stand alone. At top level they
            // have nothing to close, so they fail.
            if (k == u"end" || k == u"else") {
                if (scope == Scope::Top) fail(XmlMessage(XmlMsg::BlockWithoutOpening).arg(k));
                expect(w, 1, "end / else alone on its line");
                return k;
            }
            // Header lines are checked before anything else and are neither counted nor stored as
            // statements.
            if (program && header(w, *program)) continue;
            if (k == u"include") {
                expect(w, 2, "include FILE");
                // The top file has depth 0, so includes can nest at most 8 levels deep.
                if (depth_ >= 8) fail(XmlMessage(XmlMsg::IncludesTooDeep));
                if (++budget_.includes > kMaxIncludes)
                    fail(XmlMessage(XmlMsg::TooManyIncludes).arg(kMaxIncludes));
                // The included path is relative to the folder of the file that includes it.
                const QString included = QFileInfo(path_).dir().filePath(w[1]);
                if (!QFileInfo::exists(included)) fail(XmlMessage(XmlMsg::IncludeMissing).arg(w[1]));
                Parser inner(included, depth_ + 1, budget_);
                // The included file is parsed as a complete top-level body: its blocks must close
                // inside it, an end in it cannot close a block of the includer, and header lines
                // are not allowed in it.
                std::vector<MapStatement> body = inner.parseBody(readText(included), nullptr);
                for (MapStatement& s : body)
                    out.push_back(std::move(s));
                continue;
            }
            // Each statement uses one item of the budget; include lines count only against the
            // include limit.
            count(1);
            MapStatement s;
            s.file = QFileInfo(path_).fileName();
            s.line = lineNo_;
            s.source = line.trimmed();
            statement(w, s, program);
            out.push_back(std::move(s));
        }
        // Running out of lines ends the top level normally; inside a block it fails, pointing at
        // the block's opening line.
        if (scope == Scope::Top) return QString();
        lineNo_ = openLine;
        fail(XmlMessage(XmlMsg::BlockNotClosed));
    }

    // Returns false for any other first word so that statement() can handle it. A repeated header
    // line overwrites the earlier value.
    bool header(const QStringList& w, MappingProgram& p) const {
        const QString& k = w[0];
        if (k == u"namespace") {
            if (w.size() > 2) fail(XmlMessage(XmlMsg::ExpectedNamespace));
            // namespace also sets the schema location to the namespace followed by schemat.xsd, so
            // a schema line must come after it to take effect. A bare namespace clears the
            // namespace and leaves the location unchanged.
            p.namespaceUri = w.value(1);
            if (!p.namespaceUri.isEmpty()) p.schemaLocation = p.namespaceUri + QStringLiteral("schemat.xsd");
        } else if (k == u"schema") {
            expect(w, 2, "schema LOCATION");
            p.schemaLocation = w[1];
        } else if (k == u"file") {
            expect(w, 4, "file PREFIX SURNAME FIRSTNAME");
            p.fileNamePrefix = w[1];
            p.surnameField = number(w[2]);
            p.firstNameField = number(w[3]);
        } else if (k == u"name") {
            expect(w, 2, "name DECLARATION");
            p.declarationName = w[1];
        } else if (k == u"header") {
            expect(w, 5, "header FILING CORRECTION YEAR OFFICE");
            p.filingBox = number(w[1]);
            p.correctionBox = number(w[2]);
            p.yearField = number(w[3]);
            p.officeField = number(w[4]);
        } else if (k == u"attachments") {
            if (w.size() != 2 || (w[1] != u"keep" && w[1] != u"remove"))
                fail(XmlMessage(XmlMsg::ExpectedAttachmentsRule));
            // Only keep or remove is accepted, and keep sets keepEmptyAttachments.
            p.keepEmptyAttachments = w[1] == u"keep";
        } else {
            return false;
        }
        return true;
    }

    // For if, the body ends at else or end. After else, a second block must end at end, so a
    // second else fails. in, rows and attachment refuse else.
    void closeBlock(MapStatement& s, MappingProgram* program, bool allowElse) {
        const QString end = block(s.body, program, Scope::Block, s.line);
        if (end == u"else") {
            if (!allowElse) fail(XmlMessage(XmlMsg::ElseOutsideIf));
            if (block(s.elseBody, program, Scope::Block, s.line) != u"end")
                fail(XmlMessage(XmlMsg::SecondElse));
        }
    }

    void statement(const QStringList& w, MapStatement& s, MappingProgram* program) {
        const QString& k = w[0];
        if (k == u"in") {
            expect(w, 2, "in ELEMENT");
            s.kind = MapStatement::In;
            s.name = w[1];
            closeBlock(s, program, false);
        } else if (k == u"if") {
            s.kind = MapStatement::If;
            s.condition = condition(w, 1, s.refs);
            closeBlock(s, program, true);
        } else if (k == u"set") {
            // set ELEMENT RULE FIELD [blank TEXT] [iffilled] | set ELEMENT = TEXT
            s.kind = MapStatement::Set;
            if (w.size() < 3) fail(XmlMessage(XmlMsg::ExpectedSet));
            SetItem item;
            item.element = w[1];
            qsizetype i = 2;
            item.value = value(w, i, s.refs);
            // iffilled is accepted only directly after the value.
            if (i < w.size() && w[i] == u"iffilled") item.ifFilled = true, ++i;
            if (i != w.size()) fail(XmlMessage(XmlMsg::Unexpected).arg(w[i]));
            s.items.push_back(item);
        } else if (k == u"run") {
            // run RULE LIST [from FIELD] [except RULE LIST]... [name PREFIX] [iffilled]: P_n from
            // field n (from: the first number's field, the others following).
            s.kind = MapStatement::Set;
            if (w.size() < 3) fail(XmlMessage(XmlMsg::ExpectedRun));
            const Rule r = rule(w[1]);
            qsizetype i = 2;
            const std::vector<int> numbers = list(w, i, true);
            if (numbers.empty()) fail(XmlMessage(XmlMsg::ExpectedRun));
            int shift = 0;
            bool ifFilled = false;
            QString prefix = QStringLiteral("P_");
            QHash<int, Rule> except;
            while (i < w.size()) {
                if (w[i] == u"from" && i + 1 < w.size()) {
                    // shift moves every field by the same amount: "run N 1-3 from 41" writes P_1,
                    // P_2 and P_3 from fields 41, 42 and 43. If from is repeated, the last one
                    // wins.
                    shift = number(w[i + 1]) - numbers.front();
                    i += 2;
                } else if (w[i] == u"except" && i + 1 < w.size()) {
                    const Rule er = rule(w[i + 1]);
                    i += 2;
                    const std::vector<int> l = list(w, i, true);
                    if (l.empty()) fail(XmlMessage(XmlMsg::ExpectedExcept));
                    for (int n : l)
                        except.insert(n, er);
                } else if (w[i] == u"iffilled") {
                    ifFilled = true;
                    ++i;
                } else if (w[i] == u"name" && i + 1 < w.size()) {
                    // name replaces the default prefix P_, so "name K_" produces K_1, K_2 and so
                    // on.
                    prefix = w[i + 1];
                    i += 2;
                } else {
                    fail(XmlMessage(XmlMsg::Unexpected).arg(w[i]));
                }
            }
            // Each number becomes one item of a single Set statement, in the order written.
            for (int n : numbers) {
                SetItem item;
                item.element = prefix + QString::number(n);
                item.value.rule = except.value(n, r);
                item.value.field = n + shift;
                item.ifFilled = ifFilled;
                s.items.push_back(item);
                s.refs.push_back({n + shift, useOf(item.value.rule)});
            }
        } else if (k == u"groups") {
            s.kind = MapStatement::Groups;
            // Every word must be a range a-b; a single field is written as n-n.
            for (qsizetype i = 1; i < w.size(); ++i) {
                const qsizetype dash = w[i].indexOf(u'-');
                if (dash <= 0) fail(XmlMessage(XmlMsg::ExpectedGroups));
                const int a = number(w[i].left(dash)), b = number(w[i].mid(dash + 1));
                if (b < a || b - a > 5000) fail(XmlMessage(XmlMsg::NotARange).arg(w[i]));
                count(b - a + 1);
                s.ranges.push_back({a, b});
                for (int n = a; n <= b; ++n)
                    s.refs.push_back({n, FieldUse::Value});
            }
            if (s.ranges.empty()) fail(XmlMessage(XmlMsg::ExpectedGroups));
        } else if (k == u"choice") {
            // choice ELEMENT BOX=VALUE... [keep]
            s.kind = MapStatement::Choice;
            if (w.size() < 3) fail(XmlMessage(XmlMsg::ExpectedChoice));
            s.name = w[1];
            for (qsizetype i = 2; i < w.size(); ++i) {
                // keep counts only as the last word; anywhere else it fails as a malformed
                // BOX=VALUE.
                if (w[i] == u"keep" && i + 1 == w.size()) {
                    s.keepWhenNone = true;
                    break;
                }
                const qsizetype eq = w[i].indexOf(u'=');
                // Both sides must be present, so "12=" and "=A" fail. A value of "-" makes Mapper
                // remove the element instead of setting it.
                if (eq <= 0 || eq + 1 == w[i].size()) fail(XmlMessage(XmlMsg::ExpectedBoxValue).arg(w[i]));
                const int box = number(w[i].left(eq));
                s.choices.push_back({box, w[i].mid(eq + 1)});
                s.refs.push_back({box, FieldUse::Box});
            }
            if (s.choices.empty()) fail(XmlMessage(XmlMsg::ExpectedChoice));
        } else if (k == u"pair") {
            // pair A B [zero A|B] [iffilled]
            s.kind = MapStatement::Pair;
            if (w.size() < 3) fail(XmlMessage(XmlMsg::ExpectedPair));
            s.first = number(w[1]);
            s.second = number(w[2]);
            // Without a zero option, the first field is the one set to 0 when both fields match.
            s.zero = s.first;
            for (qsizetype i = 3; i < w.size(); ++i) {
                if (w[i] == u"zero" && i + 1 < w.size()) {
                    s.zero = number(w[++i]);
                    if (s.zero != s.first && s.zero != s.second) fail(XmlMessage(XmlMsg::ZeroNamesNeither));
                } else if (w[i] == u"iffilled") {
                    s.ifFilled = true;
                } else {
                    fail(XmlMessage(XmlMsg::Unexpected).arg(w[i]));
                }
            }
            s.refs.push_back({s.first, FieldUse::Value});
            s.refs.push_back({s.second, FieldUse::Value});
        } else if (k == u"remove") {
            s.kind = MapStatement::Remove;
            if (w.size() < 2) fail(XmlMessage(XmlMsg::ExpectedRemove));
            // The linter does not check these names against the template.
            s.names = w.mid(1);
        } else if (k == u"person") {
            // person ELEMENT rule|nip|rule-remove ID FIRST SURNAME BIRTH; BIRTH "-" when the form
            // asks for no date of birth
            s.kind = MapStatement::Person;
            expect(w, 7, "person ELEMENT rule|nip|rule-remove ID FIRST SURNAME BIRTH");
            s.name = w[1];
            if (w[2] == u"rule")
                s.idRule = IdentifierRule::NipOrPesel;
            else if (w[2] == u"nip")
                s.idRule = IdentifierRule::AlwaysNip;
            else if (w[2] == u"rule-remove")
                s.idRule = IdentifierRule::NipOrPeselRemoveOther;
            else
                fail(XmlMessage(XmlMsg::BadIdentifierRule).arg(w[2]));
            for (int i = 3; i < 6; ++i)
                s.fields.push_back(number(w[i]));
            // A birth field given as "-" is stored as 0. Mapper passes 0 on without a row offset,
            // and no reference is recorded for it.
            s.fields.push_back(w[6] == u"-" ? 0 : number(w[6]));
            // The ID, first name and surname are read as values and the birth field as a date; a
            // field given as 0 is not referenced.
            for (int i = 0; i < 4; ++i)
                if (s.fields[size_t(i)] > 0)
                    s.refs.push_back({s.fields[size_t(i)], i == 3 ? FieldUse::Date : FieldUse::Value});
        } else if (k == u"address") {
            s.kind = MapStatement::Address;
            // Exactly nine field numbers follow the element, and all are referenced as values.
            expect(w, 11, "address ELEMENT COUNTRY WOJ POWIAT GMINA ULICA DOM LOKAL MIEJSCOWOSC KOD");
            s.name = w[1];
            for (int i = 2; i < 11; ++i) {
                s.fields.push_back(number(w[i]));
                s.refs.push_back({s.fields.back(), FieldUse::Value});
            }
        } else if (k == u"rows") {
            // rows PROTOTYPE key OFFSET... ; body fields are offsets of row i (100*i + offset)
            s.kind = MapStatement::Rows;
            // At least one key offset must follow key. Body statements use offsets that Mapper
            // turns into 100*i + offset.
            if (w.size() < 4 || w[2] != u"key") fail(XmlMessage(XmlMsg::ExpectedRows));
            s.name = w[1];
            qsizetype i = 3;
            s.fields = list(w, i, false);
            for (int f : s.fields)
                s.refs.push_back({f, FieldUse::Value});
            closeBlock(s, program, false);
        } else if (k == u"attachment") {
            // attachment single|repeated|both ELEMENT CODE [warn NAME [declaration NAME]]
            s.kind = MapStatement::Attachment;
            if (w.size() < 4) fail(XmlMessage(XmlMsg::ExpectedAttachment));
            if (w[1] == u"single")
                s.pattern = AttachmentPattern::Single;
            else if (w[1] == u"repeated")
                s.pattern = AttachmentPattern::Repeated;
            else if (w[1] == u"both")
                s.pattern = AttachmentPattern::TaxpayerAndSpouse;
            else
                fail(XmlMessage(XmlMsg::BadAttachmentPattern).arg(w[1]));
            s.name = w[2];
            s.code = w[3];
            // Options come in pairs. An option word without its text, or any other word, fails.
            for (qsizetype i = 4; i < w.size(); i += 2) {
                if (i + 1 >= w.size()) fail(XmlMessage(XmlMsg::WithoutItsText).arg(w[i]));
                if (w[i] == u"warn")
                    s.warnName = w[i + 1];
                else if (w[i] == u"declaration")
                    s.warnDeclaration = w[i + 1];
                else
                    fail(XmlMessage(XmlMsg::Unexpected).arg(w[i]));
            }
            // both derives the spouse's warning name by appending M, so it needs a warn name.
            if (s.pattern == AttachmentPattern::TaxpayerAndSpouse && s.warnName.isEmpty())
                fail(XmlMessage(XmlMsg::SpouseWarningNameMissing));
            closeBlock(s, program, false);
        } else if (k == u"progress") {
            expect(w, 1, "progress");
            s.kind = MapStatement::Progress;
        } else {
            fail(XmlMessage(XmlMsg::UnknownStatement).arg(k));
        }
    }

    QString path_;
    int depth_;
    ParseBudget& budget_;
    QStringList lines_;
    qsizetype next_ = 0;
    int lineNo_ = 0;
};

} // namespace

// Parses the top file with a fresh budget; included files are read from disk as they are met.
MappingProgram MappingProgram::parse(const QString& text, const QString& path) {
    MappingProgram p;
    p.path = path;
    ParseBudget budget;
    Parser parser(path, 0, budget);
    p.body = parser.parseBody(text, &p);
    // Both values stay 0 when there is no header line, and such a file is refused; a file with no
    // file line is refused too.
    if (p.filingBox == 0 && p.yearField == 0)
        throw MappingError((QFileInfo(path).fileName() + ": no header line").toStdString());
    if (p.fileNamePrefix.isEmpty())
        throw MappingError((QFileInfo(path).fileName() + ": no file line").toStdString());
    // Without a name line, the declaration name is the file prefix minus its last character, so
    // prefix "ABC_" gives "ABC". The prefix is known to be non-empty at this point.
    if (p.declarationName.isEmpty()) p.declarationName = p.fileNamePrefix.chopped(1);
    return p;
}

MappingProgram MappingProgram::load(const QString& path) {
    return parse(readText(path), path);
}

// ---------------------------------------------------------------------------------------------
// Mapper

namespace {

// What statements see while running: the element they write under, whether fields are read from
// the current attachment, and the offset added to field numbers.
struct Context {
    XmlNode element;
    bool fromAttachment = false;
    int rowBase = 0; // 100 * row inside a row table
};

class Mapper {
public:
    // Runs statements against one XmlExport. p_ is read only for the declaration name used in
    // attachment warnings.
    Mapper(XmlExport& x, const MappingProgram& p) : x_(x), p_(p) {}

    void body(const std::vector<MapStatement>& statements, const Context& c) {
        for (const MapStatement& s : statements)
            statement(s, c);
    }

private:
    [[noreturn]] static void fail(const MapStatement& s, const QString& message) {
        throw XmlExportError(XmlMessage(XmlMsg::Where).arg(s.file).arg(s.line).arg(message).toStdString());
    }

    // Field numbers are shifted by the row base, so field 5 in row 2 reads field 205.
    QString get(Rule rule, int field, const Context& c) const {
        const int n = field + c.rowBase;
        switch (rule) {
        case Rule::T:
            return x_.T(n, c.fromAttachment);
        case Rule::D:
            return x_.D(n, c.fromAttachment);
        case Rule::N:
            return x_.N(n, c.fromAttachment);
        }
        return QString();
    }

    QString value(const MapValue& v, const Context& c) const {
        if (v.literal) return v.text;
        QString text = get(v.rule, v.field, c);
        // A stored text equal to blank, compared exactly and without trimming, is written as
        // empty.
        if (!v.blank.isEmpty() && text == v.blank) text.clear();
        return text;
    }

    bool test(const MapCondition& k, const Context& c) const {
        switch (k.kind) {
        case MapCondition::Not:
            return !test(k.inner.front(), c);
        // The texts are joined and trimmed, so the condition holds when any field has a non-blank
        // character; "filled T 5 6" is false only when both fields are blank.
        case MapCondition::Filled: {
            QString all;
            for (int f : k.fields)
                all += get(k.rule, f, c);
            return !all.trimmed().isEmpty();
        }
        case MapCondition::Same:
            // The texts are compared exactly, so two empty fields count as the same.
            return get(k.rule, k.fields[0], c) == get(k.rule, k.fields[1], c);
        case MapCondition::Range:
            return !x_.GetXmlFieldRange(k.fields[0] + c.rowBase, k.fields[1] + c.rowBase, c.fromAttachment)
                        .isEmpty();
        case MapCondition::Box:
            return x_.Box(k.fields[0] + c.rowBase, c.fromAttachment);
        // Box values are added in a 64-bit sum. "sum 4 5 < 1" holds only when the total is below
        // 1, for example 0.
        case MapCondition::SumBelow: {
            long long sum = 0;
            for (int f : k.fields)
                sum += x_.BoxValue(f + c.rowBase, c.fromAttachment);
            return sum < k.limit;
        }
        }
        return false;
    }

    // Searches from the current element. A missing element stops the export with an XmlExportError
    // naming the statement's file and line.
    XmlNode find(const MapStatement& s, const Context& c, const QString& name) const {
        const XmlNode found = FindXmlNode(c.element, name);
        if (!found) fail(s, XmlMessage(XmlMsg::NoElementHere).arg(name));
        return found;
    }

    void set(XmlNode e, const SetItem& item, const Context& c) const {
        const QString v = value(item.value, c);
        if (item.ifFilled)
            SetXmlChildIfFilled(e, item.element, v);
        else
            SetXmlChild(e, item.element, v);
    }

    void statement(const MapStatement& s, const Context& c) {
        switch (s.kind) {
        // Only the element changes for the inner body; the attachment flag and row base are kept.
        case MapStatement::In: {
            Context inner = c;
            inner.element = find(s, c, s.name);
            body(s.body, inner);
            break;
        }
        case MapStatement::If:
            body(test(s.condition, c) ? s.body : s.elseBody, c);
            break;
        case MapStatement::Set:
            for (const SetItem& item : s.items)
                set(c.element, item, c);
            break;
        case MapStatement::Groups:
            // A group is written as a whole, zeros included, once anything in it is filled.
            for (const auto& [a, b] : s.ranges) {
                // A range with nothing filled is skipped. Otherwise every P_n in it is written
                // with its T text, empty ones included.
                if (x_.GetXmlFieldRange(a + c.rowBase, b + c.rowBase, c.fromAttachment).isEmpty()) continue;
                for (int n = a; n <= b; ++n)
                    SetXmlChild(c.element, QStringLiteral("P_") + QString::number(n), get(Rule::T, n, c));
            }
            break;
        case MapStatement::Choice: {
            QString v;
            // Boxes are tested in order, and a later ticked box overrides an earlier one. With no
            // box ticked, v stays empty; keep passes that empty text to SetXmlChildIfFilled, and
            // the plain form passes it to SetXmlChild.
            for (const auto& [box, code] : s.choices)
                if (x_.Box(box + c.rowBase, c.fromAttachment)) v = code;
            if (v == u"-")
                RemoveXmlChild(c.element, s.name);
            else if (s.keepWhenNone)
                SetXmlChildIfFilled(c.element, s.name, v);
            else
                SetXmlChild(c.element, s.name, v);
            break;
        }
        case MapStatement::Pair: {
            // Both fields are read with N; if they read the same, the one named by zero gets "0".
            // For example, fields 20 and 21 both reading "150", with the default zero, give P_20 =
            // 0 and P_21 = 150. Element names use the field numbers without any row offset.
            QString a = get(Rule::N, s.first, c), b = get(Rule::N, s.second, c);
            const QString na = QStringLiteral("P_") + QString::number(s.first);
            const QString nb = QStringLiteral("P_") + QString::number(s.second);
            // The 0 is written in the element's own turn: removed first and set afterwards, an
            // element of the template would lose its place and land after the ones that follow.
            if (a == b) (s.zero == s.first ? a : b) = QStringLiteral("0");
            if (s.ifFilled) {
                SetXmlChildIfFilled(c.element, na, a);
                SetXmlChildIfFilled(c.element, nb, b);
            } else {
                SetXmlChild(c.element, na, a);
                SetXmlChild(c.element, nb, b);
            }
            break;
        }
        case MapStatement::Remove:
            for (const QString& name : s.names)
                RemoveXmlChild(c.element, name);
            break;
        case MapStatement::Person: {
            // A birth field of 0 stays 0 instead of becoming the row base.
            const int b = c.rowBase;
            x_.PersonBlock(
                find(s, c, s.name),
                {s.fields[0] + b, s.fields[1] + b, s.fields[2] + b, s.fields[3] ? s.fields[3] + b : 0},
                c.fromAttachment, s.idRule);
            break;
        }
        case MapStatement::Address: {
            const auto& f = s.fields;
            x_.AddressBlock(find(s, c, s.name), {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]},
                            c.fromAttachment);
            break;
        }
        case MapStatement::Rows: {
            // A rows statement met while the row base is non-zero fails.
            if (c.rowBase) fail(s, XmlMessage(XmlMsg::RowTableInRowTable));
            x_.FillRepeatingRows(
                c.element, s.name,
                [&](int i) {
                    // Row i's key is the T texts of its key offsets joined together; with key 3 4,
                    // row 2 reads fields 203 and 204. FillRepeatingRows receives this key function
                    // together with the row filler.
                    QString key;
                    for (int f : s.fields)
                        key += x_.T(100 * i + f, c.fromAttachment);
                    return key;
                },
                [&](XmlNode row, int i) {
                    // Each row's statements run with the row element as the current element and
                    // 100*i added to their field numbers.
                    Context inner = c;
                    inner.element = row;
                    inner.rowBase = 100 * i;
                    body(s.body, inner);
                });
            break;
        }
        case MapStatement::Attachment:
            attachment(s, c);
            break;
        case MapStatement::Progress:
            // Advances the current interaction's progress by one step and writes nothing.
            CurrentInteraction().stepProgress();
            break;
        }
    }

    void attachment(const MapStatement& s, const Context& c) {
        const auto fill = [&](XmlNode a) {
            // Builds a fresh context from the attachment element, with attachment reads and no row
            // base, whatever the surrounding context held.
            Context inner;
            inner.element = a;
            inner.fromAttachment = true;
            body(s.body, inner);
        };
        // The warning uses the statement's own declaration name, or the program's declarationName
        // when the statement has none.
        const QString declaration = s.warnDeclaration.isEmpty() ? p_.declarationName : s.warnDeclaration;
        switch (s.pattern) {
        case AttachmentPattern::Single:
            x_.FillSingleAttachment(c.element, s.name, s.code, declaration, s.warnName, fill);
            break;
        case AttachmentPattern::Repeated:
            x_.FillRepeatingAttachments(c.element, s.name, s.code, fill);
            break;
        case AttachmentPattern::TaxpayerAndSpouse:
            x_.FillSingleAttachment(c.element, s.name, s.code, declaration, s.warnName, fill);
            x_.FillSingleAttachment(c.element, s.name + u'M', s.code + u'M', declaration, s.warnName + u'M',
                                    fill);
            break;
        }
    }

    XmlExport& x_;
    const MappingProgram& p_;
};

} // namespace

// Fills the header block from the four header fields first, then runs the statements from the
// document root with no attachment and no row base.
void MappingProgram::run(XmlExport& x, XmlNode naglowek) const {
    x.HeaderBlock(naglowek, filingBox, correctionBox, yearField, officeField);
    Mapper mapper(x, *this);
    Context top;
    top.element = x.root();
    mapper.body(body, top);
}

QString MappingProgram::suggestedFileName(const XmlExport& x) const {
    // Joins prefix, surname, an underscore, first name and .xml: prefix ABC_ with surname S and
    // first name F gives ABC_S_F.xml.
    return fileNamePrefix + x.T(surnameField) + u'_' + x.T(firstNameField) + QStringLiteral(".xml");
}

// ---------------------------------------------------------------------------------------------
// Linter

namespace {

// Collects findings into out_. elements_ holds the template's element names, and an empty set
// turns element checks off.
class Linter {
public:
    Linter(QList<MappingLintFinding>& out, QSet<QString> elements)
        : out_(out), elements_(std::move(elements)) {}

    void body(const std::vector<MapStatement>& statements, const FormLayout* layout, const QString& form,
              bool rows) {
        for (const MapStatement& s : statements)
            statement(s, layout, form, rows);
    }

private:
    void report(const MapStatement& s, const QString& message) {
        out_.append({s.file, s.line, s.source, message});
    }

    void element(const MapStatement& s, const QString& name) {
        if (elements_.isEmpty()) return;
        // Checks only the last |-separated part, minus anything up to its first colon, so "A|ns:B"
        // is looked up as B.
        QString local = name.section(u'|', -1);
        local = local.contains(u':') ? local.section(u':', 1) : local;
        if (!elements_.contains(local)) report(s, XmlMessage(XmlMsg::NoElement).arg(name));
    }

    void statement(const MapStatement& s, const FormLayout* layout, const QString& form, bool rows) {
        if (layout) {
            for (const FieldRef& r : s.refs) {
                // Every referenced field must exist in the layout; inside rows, the message adds a
                // note that the number is a row offset.
                const FieldDef* f = layout->fieldByNumber(r.field);
                if (!f) {
                    report(s, XmlMessage(XmlMsg::NoField)
                                  .arg(form)
                                  .arg(r.field)
                                  .arg(rows ? XmlMessage(XmlMsg::RowOffset) : QString()));
                    continue;
                }
                // A date needs an edit field with a mask, and a box needs a check or radio field.
                if (r.use == FieldUse::Date && (f->kind != FieldKind::Edit || f->mask.isEmpty()))
                    report(s, XmlMessage(XmlMsg::FieldNoDate).arg(r.field).arg(form, f->kindName));
                if (r.use == FieldUse::Box && f->kind != FieldKind::Check && f->kind != FieldKind::Radio)
                    report(s, XmlMessage(XmlMsg::FieldNoBox).arg(r.field).arg(form, f->kindName));
            }
        }
        switch (s.kind) {
        case MapStatement::In:
        case MapStatement::Person:
        case MapStatement::Address:
        case MapStatement::Rows:
            element(s, s.name);
            break;
        // The attachment's body is checked against the attachment form's own layout, found as type
        // T followed by the code. The function then returns, so the declaration's layout is not
        // applied to that body again.
        case MapStatement::Attachment: {
            element(s, s.name);
            // A form without a layout gives a null layout, which skips field checks for that body.
            const auto layoutOf = [](const FormType* t) {
                std::shared_ptr<const FormLayout> l;
                try {
                    if (t) l = LayoutForType(t->typeCode());
                } catch (const LayoutError&) {
                    // no layout yet: only the form is checked
                }
                return l;
            };
            const FormType* t = FindFormType(u'T' + s.code);
            if (!t) report(s, XmlMessage(XmlMsg::UnknownAttachmentType).arg(s.code));
            const std::shared_ptr<const FormLayout> l = layoutOf(t);
            body(s.body, l.get(), t ? t->displayName() : s.code, false);
            if (s.pattern == AttachmentPattern::TaxpayerAndSpouse) {
                // The spouse's copy runs the same statements over its own document; its layout is
                // normally the taxpayer's, and is checked on its own only when it is not.
                element(s, s.name + u'M');
                const FormType* m = FindFormType(QStringLiteral("T") + s.code + u'M');
                if (!m) report(s, XmlMessage(XmlMsg::UnknownSpouseAttachmentType).arg(s.code));
                const std::shared_ptr<const FormLayout> ml = layoutOf(m);
                // Layouts are compared as pointers, so a spouse form sharing the taxpayer's layout
                // object is not checked twice.
                if (m && ml != l) body(s.body, ml.get(), m->displayName(), false);
            }
            return;
        }
        default:
            break;
        }
        // Other kinds pass the same layout on, and inside a rows block the rows flag stays set for
        // the message.
        body(s.body, layout, form, rows || s.kind == MapStatement::Rows);
        body(s.elseBody, layout, form, rows || s.kind == MapStatement::Rows);
    }

    QList<MappingLintFinding>& out_;
    QSet<QString> elements_;
};

// Gathers the names of all elements in the template, recursing into children. libxml gives local
// names without a prefix, matching the stripped names that element() looks up.
void collectNames(const xmlNode* n, QSet<QString>& names) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        names.insert(QString::fromUtf8(reinterpret_cast<const char*>(n->name)));
        collectNames(n->children, names);
    }
}

} // namespace

// A mapping that fails to parse yields exactly one finding and nothing else.
QList<MappingLintFinding> LintMappingFile(const QString& path, const QString& typeCode,
                                          const QString& templatePath) {
    QList<MappingLintFinding> out;
    MappingProgram p;
    try {
        p = MappingProgram::load(path);
    } catch (const MappingError& e) {
        const QString text = QString::fromUtf8(e.what());
        // "file:line: message"
        const QStringList parts = text.split(u':');
        MappingLintFinding f;
        f.file = QFileInfo(path).fileName();
        f.message = text;
        if (parts.size() >= 3) {
            bool ok = false;
            const int line = parts[1].toInt(&ok);
            if (ok) {
                f.file = parts[0];
                f.line = line;
                f.message = text.section(u':', 2).trimmed();
            }
        }
        out.append(f);
        return out;
    }
    QSet<QString> names;
    // Without a template, element names cannot be checked; a finding says so and names stays
    // empty.
    if (templatePath.isEmpty()) {
        out.append({QFileInfo(path).fileName(), 0, QString(), XmlMessage(XmlMsg::NoTemplate)});
    } else {
        try {
            const XmlDocument doc = XmlDocument::load(templatePath);
            collectNames(doc.documentElement().raw(), names);
        } catch (const XmlError& e) {
            // A damaged template is reported, and because names stays empty, element checks are
            // off.
            out.append({QFileInfo(templatePath).fileName(), 0, QString(), QString::fromUtf8(e.what())});
        }
    }
    std::shared_ptr<const FormLayout> layout;
    const FormType* t = FindFormType(typeCode);
    try {
        // An unknown type code or a missing layout leaves layout null, so only element names and
        // structure are checked.
        if (t) layout = LayoutForType(t->typeCode());
    } catch (const LayoutError&) {
        // a form without a layout yet is checked for everything but its field numbers
    }
    Linter linter(out, names);
    MapStatement header;
    header.file = QFileInfo(path).fileName();
    if (layout) {
        const std::vector<std::pair<int, FieldUse>> fields = {
            {p.filingBox, FieldUse::Box},      {p.correctionBox, FieldUse::Box},
            {p.yearField, FieldUse::Value},    {p.officeField, FieldUse::Value},
            {p.surnameField, FieldUse::Value}, {p.firstNameField, FieldUse::Value}};
        for (const auto& [n, use] : fields)
            header.refs.push_back({n, use});
        header.source = XmlMessage(XmlMsg::HeaderAndFile);
    }
    std::vector<MapStatement> top;
    top.push_back(std::move(header));
    const QString form = t ? t->displayName() : typeCode;
    // Header fields are reported first, then the statements in file order.
    linter.body(top, layout.get(), form, false);
    linter.body(p.body, layout.get(), form, false);
    return out;
}
