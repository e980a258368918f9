/*
 * Turns the line-based layout text into a FormLayout. Each non-blank line is split into words, and
 * its first word is a keyword that appends LayoutItems in file order. Field lines get their kind's
 * defaults first and their attributes after, and series blocks collect the indexes of their
 * template fields. Every problem throws a LayoutError naming the line, and the error is prefixed
 * with the source name when one is given. LayoutForType maps a form type to its layout file and
 * keeps one parsed, shared layout per file.
 */
#include "forms/FormLayout.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QHash>
#include <QSet>

#include "forms/EditMask.h"
#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "util/Folders.h"

namespace {

// quoted is set only when the word opens with a quote. parse relies on it so that a quoted label
// or caption containing "=" or "count=" is not read as an attribute.
struct Word {
    QString text;
    bool quoted = false;
};

// Splits a line into words: runs of non-blanks or double-quoted texts ("" for a quote);
// name="quoted value" stays one word with the quotes removed.
QList<Word> splitWords(const QString& line, int lineNo) {
    QList<Word> words;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n) break;
        Word w;
        // A word runs until a blank outside quotes, so label="a b" stays one word with its blank
        // kept.
        while (i < n && !line[i].isSpace()) {
            if (line[i] == u'"') {
                // A quote in mid-word (name="x") leaves quoted false and drops the quotes, giving
                // name=x. A word such as "Ala ""ma""" gives the quoted text Ala "ma".
                if (w.text.isEmpty()) w.quoted = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (line[i] == u'"') {
                        // Inside quotes, a doubled quote stands for one literal quote and does not
                        // end the quoted text.
                        if (i + 1 < n && line[i + 1] == u'"') {
                            w.text += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    w.text += line[i++];
                }
                // An unclosed quote is thrown directly, not through fail, because its message
                // already carries the line number.
                if (!closed)
                    throw LayoutError(FormMessage(FormMsg::LayoutUnclosedQuote).arg(lineNo).toStdString());
            } else {
                w.text += line[i++];
            }
        }
        words.append(w);
    }
    return words;
}

// what names the value in the message. The first arg fills the line and the two-string arg fills
// %2 and %3, so the error reads line, name, text.
int toInt(const QString& s, int lineNo, const char* what) {
    bool ok = false;
    int v = s.toInt(&ok);
    if (!ok)
        throw LayoutError(FormMessage(FormMsg::LayoutNotANumber)
                              .arg(lineNo)
                              .arg(QString::fromLatin1(what), s)
                              .toStdString());
    return v;
}

// Wraps a message as "linia N: message". Messages passed here therefore carry no line number of
// their own.
[[noreturn]] void fail(int lineNo, const QString& message) {
    throw LayoutError(FormMessage(FormMsg::LayoutLine).arg(lineNo).arg(message).toStdString());
}

// Runs before the field's attributes are read, so dp=, fmt= and align= written on the line
// override these defaults.
void applyKindDefaults(FieldDef& f, int lineNo) {
    const QString& k = f.kindName;
    if (k == u"masked")
        f.kind = FieldKind::Edit;
    else if (k == u"text")
        f.kind = FieldKind::Edit;
    else if (k == u"upper") {
        f.kind = FieldKind::Edit;
        f.upper = true;
    } else if (k == u"amount") {
        f.kind = FieldKind::Numeric;
        f.decimals = 2;
        f.displayFormat = QStringLiteral(",0.00");
    } else if (k == u"whole") {
        f.kind = FieldKind::Numeric;
        f.decimals = 0;
        f.displayFormat = QStringLiteral(",0");
    } else if (k == u"count") {
        f.kind = FieldKind::Numeric;
        // A count keeps two decimals in storage but its display format "0" shows none.
        f.decimals = 2;
        f.displayFormat = QStringLiteral("0");
        f.alignLeft = true;
    } else if (k == u"number") {
        f.kind = FieldKind::Numeric;
        f.decimals = 2;
        f.displayFormat = QStringLiteral(",0.00");
    } else if (k == u"radio")
        f.kind = FieldKind::Radio;
    else if (k == u"check")
        f.kind = FieldKind::Check;
    else if (k == u"memo")
        f.kind = FieldKind::Memo;
    else if (k == u"caption")
        f.kind = FieldKind::Caption;
    else if (k == u"combo")
        f.kind = FieldKind::ComboList;
    else if (k == u"combotext")
        f.kind = FieldKind::ComboText;
    else if (k == u"radiogroup")
        f.kind = FieldKind::RadioGroup;
    else
        fail(lineNo, FormMessage(FormMsg::LayoutUnknownKind).arg(k));
}

} // namespace

// Counts the 0 and # characters right after the first dot and stops at any other character. For
// example ",0.00" gives 2, ",0.0#" gives 2, and a format with no dot gives 0.
int FieldDef::displayDecimals() const {
    int dot = displayFormat.indexOf(u'.');
    if (dot < 0) return 0;
    int n = 0;
    for (int i = dot + 1; i < displayFormat.size() && (displayFormat[i] == u'0' || displayFormat[i] == u'#');
         ++i)
        ++n;
    return n;
}

// Fifteen significant digits are shared between whole and decimal places, capped to 1..14 whole
// digits. For example, decimals 2 gives whole 13, so 10^13 - 0.01 = 9999999999999.99. Decimals 0
// gives clamp(15) = 14, so 10^14 - 1. Decimals 15 gives whole 1, so 10 - 1e-15.
double FieldDef::defaultMaxValue(int decimals) {
    const int whole = std::clamp(15 - decimals, 1, 14);
    return std::pow(10.0, whole) - std::pow(10.0, -decimals);
}

QString FieldDef::limitViolation(const QString& text) const {
    // An empty numeric text is not a violation. A comma is taken as the decimal separator, so
    // "1,5" is checked as 1.5.
    if (isNumeric()) {
        QString t = text.trimmed();
        if (t.isEmpty()) return QString();
        t.replace(u',', u'.');
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return FormMessage(FormMsg::ValueNotANumber).arg(text.left(40));
        // The relative 1e-15 margin lets a value a rounding step above maxValue pass instead of
        // being reported as too large.
        if (std::fabs(v) > maxValue * (1 + 1e-15))
            return FormMessage(FormMsg::AmountTooLarge).arg(t, QString::number(maxValue, 'f', decimals));
        // Trailing zeros do not count as decimals. With 2 decimals, "12.500" trims to "12.5" and
        // passes, while "1.234" has 3 and is reported.
        const qsizetype dot = t.indexOf(u'.');
        if (dot >= 0) {
            qsizetype end = t.size();
            while (end > dot + 1 && t[end - 1] == u'0')
                --end;
            if (end - dot - 1 > decimals) return FormMessage(FormMsg::TooManyDecimals).arg(t).arg(decimals);
        }
        return QString();
    }
    // Only Edit and Memo texts are length-checked, and a maxLength of 0 means no limit. Length is
    // measured on the trimmed text.
    if ((kind == FieldKind::Edit || kind == FieldKind::Memo) && maxLength > 0 &&
        text.trimmed().size() > maxLength)
        return FormMessage(FormMsg::TextTooLong).arg(text.trimmed().size()).arg(maxLength);
    return QString();
}

// numbers catches repeated field numbers. currentSeries and inRow carry the block state from line
// to line.
FormLayout FormLayout::parse(const QString& text, const QString& sourceName) {
    FormLayout layout;
    QSet<int> numbers;
    int currentSeries = -1; // index into layout.series while inside a series block
    bool inRow = false;
    const QStringList lines = text.split(u'\n');
    try {
        for (int li = 0; li < lines.size(); ++li) {
            const int lineNo = li + 1;
            QString line = lines[li];
            // Dropping a trailing \r lets files with CRLF line ends parse the same as LF ones.
            if (line.endsWith(u'\r')) line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
            // words always has at least one entry here because the trimmed line is non-empty.
            QList<Word> words = splitWords(trimmed, lineNo);
            const QString kw = words[0].text;
            // Rows end implicitly: every structural keyword first emits the EndRow of an open row,
            // while field lines stay inside it.
            auto closeRow = [&] {
                if (inRow) layout.items.append({LayoutItem::EndRow, {}, -1});
                inRow = false;
            };
            auto textArg = [&](int i) { return i < words.size() ? words[i].text : QString(); };
            // Until a form line has set a name, any other keyword is an error.
            if (layout.formName.isEmpty() && kw != u"form")
                fail(lineNo, FormMessage(FormMsg::LayoutMustStartWithForm));
            if (kw == u"form") {
                if (words.size() < 2) fail(lineNo, FormMessage(FormMsg::LayoutNoFormName));
                layout.formName = words[1].text;
                layout.title = textArg(2);
            } else if (kw == u"subtitle") {
                layout.subtitle = textArg(1);
            } else if (kw == u"page") {
                closeRow();
                if (currentSeries >= 0) fail(lineNo, FormMessage(FormMsg::LayoutPageInSeries));
                // The Page item's index is its running page number, counted in pageCount.
                layout.items.append({LayoutItem::Page, textArg(1), layout.pageCount++});
            } else if (kw == u"section" || kw == u"note") {
                closeRow();
                layout.items.append(
                    {kw == u"section" ? LayoutItem::Section : LayoutItem::Note, textArg(1), -1});
            } else if (kw == u"row") {
                closeRow();
                layout.items.append({LayoutItem::Row, textArg(1), -1});
                inRow = true;
            } else if (kw == u"endrow") {
                closeRow();
            } else if (kw == u"series") {
                closeRow();
                if (currentSeries >= 0) fail(lineNo, FormMessage(FormMsg::LayoutSeriesInSeries));
                SeriesDef s;
                if (words.size() < 2) fail(lineNo, FormMessage(FormMsg::LayoutNoSeriesNumber));
                s.k = toInt(words[1].text, lineNo, "numer serii");
                // Unquoted count=N sets the count field number. Any other word becomes the
                // caption, and a later one replaces an earlier one.
                for (int i = 2; i < words.size(); ++i) {
                    const QString& w = words[i].text;
                    if (!words[i].quoted && w.startsWith(QStringLiteral("count=")))
                        s.countField = toInt(w.mid(6), lineNo, "pole licznika");
                    else
                        s.caption = w;
                }
                if (s.countField <= 0) fail(lineNo, FormMessage(FormMsg::LayoutSeriesWithoutCount));
                if (layout.seriesByK(s.k)) fail(lineNo, FormMessage(FormMsg::LayoutSeriesRepeated).arg(s.k));
                layout.series.append(s);
                currentSeries = int(layout.series.size()) - 1;
                // For Series and EndSeries items, index points into layout.series, not into
                // fields.
                layout.items.append({LayoutItem::Series, s.caption, currentSeries});
            } else if (kw == u"endseries") {
                closeRow();
                if (currentSeries < 0) fail(lineNo, FormMessage(FormMsg::LayoutEndseriesWithoutSeries));
                layout.items.append({LayoutItem::EndSeries, {}, currentSeries});
                currentSeries = -1;
            } else if (kw == u"field") {
                if (words.size() < 3) fail(lineNo, FormMessage(FormMsg::LayoutFieldNeedsNumberAndKind));
                FieldDef f;
                f.line = lineNo;
                f.number = toInt(words[1].text, lineNo, "numer pola");
                if (f.number <= 0) fail(lineNo, FormMessage(FormMsg::LayoutFieldNumberNotPositive));
                if (numbers.contains(f.number))
                    fail(lineNo, FormMessage(FormMsg::LayoutFieldRepeated).arg(f.number));
                numbers.insert(f.number);
                f.kindName = words[2].text;
                applyKindDefaults(f, lineNo);
                // group defaults to the field's own number, so a radio without group= excludes
                // nothing else.
                f.group = f.number;
                for (int i = 3; i < words.size(); ++i) {
                    const Word& w = words[i];
                    int eq = w.quoted ? -1 : w.text.indexOf(u'=');
                    if (w.quoted) {
                        f.label = w.text;
                        continue;
                    }
                    // Only calc and taxyear may appear without "=". A quoted word has already been
                    // taken as the label.
                    if (eq < 0 && w.text != u"calc" && w.text != u"taxyear")
                        fail(lineNo, FormMessage(FormMsg::LayoutUnknownAttribute).arg(w.text));
                    if (w.text == u"calc") {
                        f.calculated = true;
                        continue;
                    }
                    if (w.text == u"taxyear") {
                        f.taxYear = true;
                        continue;
                    }
                    // The word is split at its first "=", so a value may itself contain "=".
                    const QString name = w.text.left(eq);
                    const QString value = w.text.mid(eq + 1);
                    if (name == u"mask")
                        f.mask = value;
                    else if (name == u"max")
                        f.maxLength = toInt(value, lineNo, "max");
                    else if (name == u"maxval") {
                        bool ok = false;
                        f.maxValue = value.toDouble(&ok);
                        if (!ok || !(f.maxValue > 0))
                            fail(lineNo, FormMessage(FormMsg::LayoutBadMaxval).arg(value));
                    } else if (name == u"dp")
                        f.decimals = toInt(value, lineNo, "dp");
                    else if (name == u"fmt")
                        f.displayFormat = value;
                    else if (name == u"key")
                        f.key = value.toUpper();
                    else if (name == u"group")
                        f.group = toInt(value, lineNo, "group");
                    else if (name == u"align")
                        f.alignLeft = value == u"left";
                    else if (name == u"items")
                        f.items = value.split(u'|');
                    else if (name == u"width")
                        f.width = toInt(value, lineNo, "width");
                    else if (name == u"who")
                        f.who = value;
                    else if (name == u"picker") {
                        static const QStringList pickers = {"office", "office-name", "opp"};
                        if (!pickers.contains(value))
                            fail(lineNo, FormMessage(FormMsg::LayoutUnknownChoice).arg(value));
                        for (const FieldDef& other : layout.fields)
                            if (other.picker == value)
                                fail(lineNo,
                                     FormMessage(FormMsg::LayoutChoiceTaken).arg(value).arg(other.number));
                        f.picker = value;
                    } else
                        fail(lineNo, FormMessage(FormMsg::LayoutUnknownAttribute).arg(name));
                }
                // A masked field needs mask=. Any field given a mask needs one that yields a
                // non-empty EditMask.
                if (f.kindName == u"masked" && f.mask.isEmpty())
                    fail(lineNo, FormMessage(FormMsg::LayoutMaskedWithoutMask));
                if (!f.mask.isEmpty() && EditMask(f.mask).isEmpty())
                    fail(lineNo, FormMessage(FormMsg::LayoutEmptyMask));
                // The empty key is listed so that fields without key= pass.
                static const QStringList keys = {QString(), "IDEN1", "IDEN2", "IDEN3", "IDEN4", "SERIA"};
                if (!keys.contains(f.key)) fail(lineNo, FormMessage(FormMsg::LayoutUnknownKey).arg(f.key));
                // The 0..15 range keeps defaultMaxValue within its fifteen-digit rule.
                if (f.decimals < 0 || f.decimals > 15) fail(lineNo, FormMessage(FormMsg::LayoutBadDecimals));
                if (f.maxLength < 0) fail(lineNo, FormMessage(FormMsg::LayoutBadMaxLength));
                if (f.isNumeric()) {
                    const double limit = FieldDef::defaultMaxValue(f.decimals);
                    // An unset maxval (0) or one above the default becomes the default. For
                    // example, an amount with maxval=1e20 gets 9999999999999.99.
                    if (f.maxValue <= 0 || f.maxValue > limit) f.maxValue = limit;
                }
                // A field inside a series block records the series k and becomes a template field
                // through its index in fields.
                if (currentSeries >= 0) {
                    f.series = layout.series[currentSeries].k;
                    layout.series[currentSeries].templateFields.append(int(layout.fields.size()));
                }
                // The Field item stores the index the field is about to take in fields.
                layout.items.append({LayoutItem::Field, {}, int(layout.fields.size())});
                layout.fields.append(f);
            } else {
                fail(lineNo, FormMessage(FormMsg::LayoutUnknownKeyword).arg(kw));
            }
        }
        // An unclosed series is reported at the last line of the file.
        if (currentSeries >= 0) fail(int(lines.size()), FormMessage(FormMsg::LayoutNoEndseries));
        if (inRow) layout.items.append({LayoutItem::EndRow, {}, -1});
        // A text holding only blanks and comments never sets formName and is reported as empty.
        if (layout.formName.isEmpty()) throw LayoutError(FormMessage(FormMsg::LayoutEmpty).toStdString());
        // Count fields are checked only after every line has been read, so a count field may be
        // defined after its series.
        for (const SeriesDef& s : layout.series) {
            const FieldDef* c = layout.fieldByNumber(s.countField);
            if (!c || !c->isNumeric() || c->key != u"SERIA")
                throw LayoutError(
                    FormMessage(FormMsg::LayoutBadCountField).arg(s.k).arg(s.countField).toStdString());
        }
    } catch (const LayoutError& e) {
        // Without a source name the error is rethrown unchanged. Otherwise it is rethrown with
        // "name, " in front of the message.
        if (sourceName.isEmpty()) throw;
        throw LayoutError((sourceName + QStringLiteral(", ") + QString::fromUtf8(e.what())).toStdString());
    }
    return layout;
}

FormLayout FormLayout::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(FormMessage(FormMsg::LayoutUnreadable).arg(path, f.errorString()).toStdString());
    // The whole file is decoded as UTF-8, and its path becomes the source name in errors.
    return parse(QString::fromUtf8(f.readAll()), path);
}

const FieldDef* FormLayout::fieldByNumber(int number) const {
    for (const FieldDef& f : fields)
        if (f.number == number) return &f;
    return nullptr;
}

// 0 can mean "none" because parse accepts only positive field numbers.
int FormLayout::pickerField(QStringView picker) const {
    for (const FieldDef& f : fields)
        if (f.picker == picker) return f.number;
    return 0;
}

const SeriesDef* FormLayout::seriesByK(int k) const {
    for (const SeriesDef& s : series)
        if (s.k == k) return &s;
    return nullptr;
}

QString LayoutFilePath(const QString& layoutName) {
    // LayoutForType treats an empty result as a missing layout file.
    return FindDataFile(QStringLiteral("LAYOUT/") + layoutName + QStringLiteral(".lay"));
}

std::shared_ptr<const FormLayout> LayoutForType(const QString& typeCode) {
    static QHash<QString, std::shared_ptr<const FormLayout>> cache;
    const FormType* type = FindFormType(typeCode);
    if (!type) throw LayoutError(FormMessage(FormMsg::UnknownFormType).arg(typeCode).toStdString());
    const QString name = type->layoutName();
    const QString path = LayoutFilePath(name);
    // Types that resolve to the same file share one parsed layout. The name serves as the key only
    // when no file was found, and nothing is stored under it.
    const QString cacheKey = path.isEmpty() ? name : path;
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd()) return *it;
    // A missing file throws before anything is cached, so a later call looks for the file again. A
    // load that throws is not cached either.
    if (path.isEmpty())
        throw LayoutError(FormMessage(FormMsg::LayoutMissing).arg(type->displayName(), name).toStdString());
    auto layout = std::make_shared<const FormLayout>(FormLayout::load(path));
    cache.insert(cacheKey, layout);
    return layout;
}
