/*
 * Works out what a form can print and prepares what a template receives. ReadPrintList,
 * TemplatePath and TemplateCaption turn a Wydruki.dat line into the entries that BuildPrintList
 * returns. ReportPageOrder, ScriptParams and PrepareReportVariables turn the options and the
 * "n=value" lines of a document text into page numbers, script parameters and report variables.
 * LayoutWriter walks a FormLayout's items and writes a print script line by line, keeping a cursor
 * in millimetres and starting a new page when a box would pass the bottom margin.
 */
#include "print/PrintList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "print/PageRecorder.h"
#include "print/PrintMessages.h"
#include "print/SvgTemplate.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Numbers.h"
#include "util/TaxYear.h"
#include "util/Texts.h"

QStringList ReadPrintList(const QString& typeCode, const QString& listFile) {
    QString text;
    // Any exception while finding or reading the file gives an empty list, the same result as a
    // missing file, so no error reaches the caller.
    try {
        const QString path =
            listFile.isEmpty() ? FindDataFile(QStringLiteral("Print/Wydruki.dat")) : listFile;
        if (path.isEmpty()) return {};
        text = ReadTextFile(path);
    } catch (const std::exception&) {
        return {};
    }
    // Removing CR lets a CRLF file split on LF alone.
    text.replace(u'\r', QString());
    const QStringList lines = text.split(u'\n');
    // Returns nullopt when no line has the code, but an empty list when the line exists with only
    // blank fields; so an own empty line still wins at the check below and stops the fallback to
    // the base form.
    const auto namesOf = [&](const QString& typeCode) -> std::optional<QStringList> {
        const QString code = UpperCase1250(typeCode);
        for (const QString& line : lines) {
            const QStringList f = line.split(u';');
            // split always gives at least one field, and value(0) is empty text when there is
            // none.
            if (UpperCase1250(f.value(0)) != code) continue;
            QStringList names;
            for (qsizetype i = 1; i < f.size(); ++i)
                if (!f[i].trimmed().isEmpty()) names.append(f[i]);
            return names;
        }
        return std::nullopt;
    };
    if (const auto own = namesOf(typeCode)) return *own;
    // A spouse copy without a line of its own prints with its base form's templates.
    const FormType* type = FindFormType(typeCode);
    if (type && type->role == FormRole::SpouseVariant && !type->baseClass.isEmpty())
        if (const FormType* base = FindFormType(type->baseClass))
            if (const auto inherited = namesOf(base->typeCode())) return *inherited;
    return {};
}

QString TemplatePath(const QString& name) {
    // "C:\x.dat" (second character ':') and "/x.dat" come back unchanged; backslashes are
    // converted only in relative names.
    if ((name.size() > 1 && name[1] == u':') || name.startsWith(u'/')) return name;
    QString rel = name;
    rel.replace(u'\\', u'/');
    // A name found by FindDataFile is used; otherwise the path is still built under DataFolder(),
    // so the caller may get a path to a file that does not exist.
    const QString found = FindDataFile(QStringLiteral("Print/") + rel);
    return found.isEmpty() ? DataFolder() + QStringLiteral("Print/") + rel : found;
}

QString TemplateCaption(const QString& path) {
    QString caption;
    try {
        // A template that cannot be read is not an error here: its caption falls back to the bare
        // file name.
        caption = IsSvgTemplate(path) ? SvgTemplate::Load(path)->Name() : ReadNameLine(path);
    } catch (const std::exception&) {
    }
    return caption.isEmpty() ? QFileInfo(path).fileName() : caption;
}

QList<PrintTemplateEntry> BuildPrintList(const QString& typeCode, const QString& listFile) {
    QList<PrintTemplateEntry> out;
    QStringList names = ReadPrintList(typeCode, listFile);
    const FormType* type = FindFormType(typeCode);
    // The layout entry is added only when the list is empty and the type is known; LayoutForType
    // throwing means the form has no layout, so it gets no entry.
    if (names.isEmpty() && type) {
        try {
            LayoutForType(type->typeCode());
            names.append(QString::fromLatin1(kLayoutTemplateName));
        } catch (const std::exception&) {
        }
    }
    for (const QString& n : names) {
        PrintTemplateEntry e;
        e.name = n;
        // The check ignores case, so a listed "layout" also becomes the layout entry and gets no
        // file path.
        if (n.compare(QLatin1String(kLayoutTemplateName), Qt::CaseInsensitive) == 0) {
            e.fromLayout = true;
            e.caption = FormSymbol(typeCode) + PrintMessage(PrintMsg::LayoutPrintCaption);
        } else {
            e.path = TemplatePath(n);
            e.caption = TemplateCaption(e.path);
        }
        out.append(e);
    }
    return out;
}

QList<int> ReportPageOrder(int pageCount, const PrintOptions& options) {
    QList<int> pages;
    // Blank filter: every page from 1 to pageCount. Example with pageCount 3 and "2-4,1": "2-4"
    // adds 2 and 3 (the end is clipped to 3), "1" adds 1, giving [2,3,1]; parts keep the order
    // typed and repeated pages are dropped.
    if (options.pages.trimmed().isEmpty()) {
        for (int p = 1; p <= pageCount; ++p)
            pages.append(p);
    } else {
        for (const QString& part : options.pages.split(u',', Qt::SkipEmptyParts)) {
            const QString t = part.trimmed();
            // Only a dash after the first character makes a range: "-3" reads as the number -3,
            // which matches no page, and neither does a reversed range such as "4-2".
            const qsizetype dash = t.indexOf(u'-');
            bool ok1 = false, ok2 = false;
            const int a = (dash > 0 ? t.left(dash) : t).toInt(&ok1);
            const int b = dash > 0 ? t.mid(dash + 1).toInt(&ok2) : a;
            // A part that is not a number, or a range with a bad end, is skipped without an error.
            if (!ok1 || (dash > 0 && !ok2)) continue;
            for (int p = std::max(a, 1); p <= std::min(b, pageCount); ++p)
                if (!pages.contains(p)) pages.append(p);
        }
    }
    // Parity acts after the filter and reversal last: [2,3,1] with odd pages gives [3,1], and
    // reversed [1,3].
    if (options.parity == 1) pages.removeIf([](int p) { return p % 2 == 0; });
    if (options.parity == 2) pages.removeIf([](int p) { return p % 2 == 1; });
    if (options.reverse) std::reverse(pages.begin(), pages.end());
    return pages;
}

QList<QPair<int, QString>> ScriptParams(const QString& documentText, bool upperCase) {
    QList<QPair<int, QString>> out;
    QString text = documentText;
    text.replace(u'\r', QString());
    for (QString line : text.split(u'\n')) {
        const qsizetype e = line.indexOf(u'=');
        // e <= 0 skips lines without '=' and lines starting with it.
        if (e <= 0) continue;
        bool ok = false;
        const int n = line.left(e).toInt(&ok);
        if (!ok || n < 1) continue;
        // The whole line is upper-cased, but only the text after '=' is kept; numbers that occur
        // twice give two pairs.
        if (upperCase) line = UpperCase1250(line);
        out.append({n, line.mid(e + 1)});
    }
    return out;
}

QMap<QString, QVariant> PrepareReportVariables(const QString& documentText, const PrintOptions& options,
                                               const QString& versionText) {
    QMap<QString, QVariant> vars;
    // The three fixed variables go in first; field variables are keyed by number text, so they
    // never replace them.
    vars.insert(QStringLiteral("shaddows"), options.graphics);
    vars.insert(QStringLiteral("wer"), ProgramTitle() + u' ' + versionText.toLower());
    vars.insert(QStringLiteral("wer1"), PrintMessage(PrintMsg::PrintedBy) + ProgramTitle());
    QString text = documentText;
    text.replace(u'\r', QString());
    for (QString line : text.split(u'\n')) {
        const qsizetype e = line.indexOf(u'=');
        if (e < 0) continue;
        bool ok = false;
        const int n = line.left(e).trimmed().toInt(&ok);
        if (!ok || !IsIntegerText(line.left(e).trimmed())) continue;
        if (options.upperCase) line = UpperCase1250(line);
        // The raw value under kRawValuePrefix is stored whether or not the value then reads as a
        // number; for "7=abc" both "#7" and "7" hold "abc".
        if (n < 1) continue;
        const QString value = line.mid(e + 1);
        vars.insert(QString::fromLatin1(kRawValuePrefix) + QString::number(n), value);
        // A value reads as a number only if it is not empty, not a lone "-", shorter than 15
        // characters and does not start with a zero followed by something other than a decimal
        // point or comma, so "0123" stays text with its zeros while "0,5" can be a number.
        bool number = IsNumberText(value) && !value.isEmpty() && value != u"-";
        if (value.size() >= 15) number = false;
        if (value.size() >= 2 && value[0] == u'0' && value[1] != u'.' && value[1] != u',') number = false;
        const QString name = QString::number(n);
        if (!number) {
            vars.insert(name, value);
            continue;
        }
        const double v = ParseNumber(value);
        // A numeric zero is replaced by options.zeroAs ("-,--" by default) as text, not stored as
        // 0.
        if (v == 0)
            vars.insert(name, options.zeroAs);
        else
            vars.insert(name, v);
    }
    return vars;
}

QString CallReportFunction(const QString& nameIn, const QString& s) {
    // Names are matched without regard to case; an unknown name, or an argument of the wrong
    // length, gives a null QString.
    const QString name = nameIn.toUpper();
    if (name == u"NIP3223" || name == u"NIP3322") {
        if (s.trimmed().size() != 10) return QString();
        // "1234567890" gives "123-45-67-890" with NIP3223 and "123-456-78-90" with NIP3322; the
        // length test uses the trimmed text while the cut uses the text as given.
        if (name == u"NIP3223")
            return s.mid(0, 3) + u'-' + s.mid(3, 2) + u'-' + s.mid(5, 2) + u'-' + s.mid(7, 3);
        return s.mid(0, 3) + u'-' + s.mid(3, 3) + u'-' + s.mid(6, 2) + u'-' + s.mid(8, 2);
    }
    if (name == u"NRB") {
        if (s.size() != 26) return QString();
        // A 26-character number is split as 2 characters, then six groups of 4 separated by
        // blanks.
        QString out = s.left(2);
        for (int g = 0; g < 6; ++g)
            out += u' ' + s.mid(2 + 4 * g, 4);
        return out;
    }
    return QString();
}

// ---- printout generated from a layout ----

namespace {

QString clean(QString s) {
    // '|' separates the fields of a script line and each command is one line, so neither may
    // appear inside a text.
    s.replace(u'|', u'/');
    s.replace(u'\n', u' ');
    s = s.trimmed();
    // Texts that would read as expressions are kept literal by a leading blank-free quote-less form.
    const QString up = s.toUpper();
    if (up.startsWith(QStringLiteral("STR ")) || up.startsWith(QStringLiteral("EVAL ")) ||
        up.startsWith(QStringLiteral("FORMAT ")) || (s.startsWith(u'[') && s.endsWith(u']')))
        s.prepend(u'\u00a0');
    return s;
}

QString num(double v) {
    // Coordinates are always written with two decimals, for example 7.5 as "7.50".
    return QString::number(v, 'f', 2);
}

// Writes the script in the order of layout_.items: the footer first, then the title page, then
// sections, notes and field boxes placed in rows of up to 190 mm. measure_ serves only to measure
// label widths.
class LayoutWriter {
public:
    LayoutWriter(const FormLayout& layout, const QString& title, const QMap<int, QString>& values)
        : layout_(layout), title_(title), values_(values) {
        // Measuring in millimetres matches the MEASURE=MM line written at the start of run().
        measure_.Measurement = MeasureType::MM;
        measure_.Start();
    }

    QString run() {
        out_ << "; printout generated from the form's layout";
        out_ << "MEASURE=MM"
             << "FORM=A4"
             << "LINEWIDTH=1";
        out_ << "FOOTER 8"
             << "FONT=ARIAL,6";
        out_ << "L=10,0,190,0|1,MM|SHADE 128";
        out_ << QStringLiteral("T=10,1.5|%1|ARIAL,6").arg(ProgramTitle());
        out_ << "T=200,1.5,R|STR 'Strona '+PAGE|ARIAL,6";
        out_ << "ENDFOOTER";
        newPage(true);
        int row = 0; // > 0 while the fields of a row stand side by side
        for (const LayoutItem& it : layout_.items) {
            switch (it.type) {
            // Page items are ignored: a page ends only when need() finds no room.
            case LayoutItem::Page:
                break;
            case LayoutItem::Section:
                section(it.text);
                row = 0;
                break;
            case LayoutItem::Note:
                note(it.text);
                break;
            case LayoutItem::Row:
                endLine();
                if (!it.text.trimmed().isEmpty()) note(it.text);
                row = 1;
                break;
            case LayoutItem::EndRow:
                endLine();
                row = 0;
                break;
            case LayoutItem::Field: {
                const FieldDef& f = layout_.fields[it.index];
                // A field that belongs to a series is skipped here, because series() prints it
                // once per row.
                if (f.series == 0) field(f, f.number);
                break;
            }
            case LayoutItem::Series:
                series(layout_.series[it.index]);
                break;
            case LayoutItem::EndSeries:
                break;
            }
        }
        (void)row;
        endLine();
        return out_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

private:
    // Millimetres on the A4 sheet: a 190 mm wide band from x 10 to x 200, content up to y 282.
    static constexpr double kLeft = 10, kRight = 200, kBottom = 282;

    void newPage(bool first) {
        out_ << "PAGE 0,0";
        y_ = 8;
        if (first) {
            // On the first page the title band sits 8 mm from the top edge, and content starts 16
            // mm lower, at y 24; later pages start at y 8.
            out_ << QStringLiteral("B=10,%1,190,14|1|SHADE 235").arg(num(y_));
            out_ << QStringLiteral("T=12,%1|%2|ARIAL,14,B").arg(num(y_ + 1), clean(title_));
            measure_.SetFont({QStringLiteral("ARIAL"), 7});
            out_ << QStringLiteral("T=12,%1,186X|%2|ARIAL,7").arg(num(y_ + 7.5), clean(layout_.title));
            if (!layout_.subtitle.isEmpty())
                out_
                    << QStringLiteral("T=12,%1,186X|%2|ARIAL,7").arg(num(y_ + 10.5), clean(layout_.subtitle));
            y_ += 16;
        }
        x_ = kLeft;
        lineH_ = 0;
    }
    void need(double h) {
        // The current row's height counts too, since it is added to y_ only by endLine(). With y_
        // 270, lineH_ 10 and h 5 the sum 285 passes 282, so a new page starts.
        if (y_ + lineH_ + h > kBottom) {
            endLine();
            newPage(false);
        }
    }
    void endLine() {
        y_ += lineH_;
        x_ = kLeft;
        lineH_ = 0;
    }
    void section(const QString& text) {
        endLine();
        // Asks for 12 mm while the band takes 6, so a band does not end up last on a page without
        // room below it.
        need(12);
        y_ += 1;
        out_ << QStringLiteral("B=10,%1,190,5|1|SHADE 210").arg(num(y_));
        out_ << QStringLiteral("T=11.5,%1,187X|%2|ARIAL,8,B").arg(num(y_ + 0.8), clean(text));
        y_ += 5;
    }
    void note(const QString& text) {
        endLine();
        need(9);
        out_ << QStringLiteral("T=11.5,%1,187X|%2|ARIAL,7,I").arg(num(y_ + 0.8), clean(text));
        y_ += 4;
    }
    double widthOf(const FieldDef& f) const {
        switch (f.kind) {
        // The widths split the 190 mm band: 47.5 is a quarter, 63.3 about a third, 95 a half, so
        // four numeric boxes or three check boxes fill a row.
        case FieldKind::Numeric:
            return 47.5;
        case FieldKind::Check:
        case FieldKind::Radio:
            return 63.3;
        case FieldKind::Memo:
            return 190;
        case FieldKind::ComboList:
        case FieldKind::ComboText:
        case FieldKind::RadioGroup:
            return 95;
        default:
            break;
        }
        // Other kinds are a quarter wide when short (width up to 12 or at most 14 characters),
        // otherwise half.
        if (f.width > 0 && f.width <= 12) return 47.5;
        if (f.maxLength > 0 && f.maxLength <= 14) return 47.5;
        return 95;
    }
    void series(const SeriesDef& s) {
        // The count field gives the rows; when it is 0 or less, or over 500, the rows are counted
        // from the values: the highest r at which any template field has a value at number + 100 *
        // r. With template field 10 and values for 110 and 310, there are 3 rows and row 2 prints
        // empty.
        int rows = int(ParseNumber(values_.value(s.countField)));
        if (rows <= 0 || rows > 500) {
            rows = 0;
            for (int r = 1; r <= 500; ++r)
                for (int idx : s.templateFields)
                    if (values_.contains(layout_.fields[idx].number + 100 * r)) rows = r;
        }
        for (int r = 1; r <= rows; ++r) {
            QString caption = s.caption;
            caption.replace(u'@', QString::number(r));
            if (!caption.trimmed().isEmpty())
                note(caption);
            else
                endLine();
            for (int idx : s.templateFields)
                field(layout_.fields[idx], layout_.fields[idx].number + 100 * r);
            endLine();
        }
    }
    void field(const FieldDef& f, int number) {
        if (f.kind == FieldKind::Caption) return;
        const double w = widthOf(f);
        // The 0.01 allowance keeps rounding from wrapping a box that ends exactly at 200, as the
        // fourth 47.5 mm box does.
        if (x_ + w > kRight + 0.01) endLine();
        const PrintFont labelFont{QStringLiteral("ARIAL"), 6};
        measure_.SetFont(labelFont);
        const bool choice = f.kind == FieldKind::Check || f.kind == FieldKind::Radio;
        const double labelW = w - (choice ? 12 : 7);
        // Label lines are the measured width over the space left for the label, held to 1..4.
        const int lines =
            std::clamp(int(std::ceil(measure_.TextWidth(f.label) / std::max(1.0, labelW - 2))), 1, 4);
        // A box is 16 mm for a memo; otherwise 3.5 mm + 2.6 mm per label line + 5 mm for the
        // value, at least 10 mm (7 mm for a check box). Two label lines give 13.7 mm.
        double h = f.kind == FieldKind::Memo
                       ? 16
                       : std::max(choice ? 7.0 : 10.0, 3.5 + 2.6 * lines + (choice ? 0 : 5));
        need(h);
        lineH_ = std::max(lineH_, h);
        const double x = x_, y = y_;
        const QString n = QString::number(number);
        out_ << QStringLiteral("R=%1,%2,%3,%4|1").arg(num(x), num(y), num(w), num(h));
        // The number is left out only for a grouped field that is not its group's own field.
        const bool showNumber = !(f.group != 0 && f.group != f.number);
        if (showNumber)
            out_ << QStringLiteral("T=%1,%2|%3.|ARIAL,6,B")
                        .arg(num(x + 0.8), num(y + 0.6),
                             QString::number(f.group && f.group != f.number ? f.group : number));
        if (choice) {
            out_ << QStringLiteral("R=%1,%2,3.5,3.5|1").arg(num(x + 6), num(y + 1.2));
            // A check or radio box shows an X only when the value is '1'.
            out_ << QStringLiteral("IF {[%1]='1'} T=%2,%3,C|X|ARIAL,9,B").arg(n, num(x + 7.75), num(y + 1.1));
            if (!f.label.isEmpty())
                out_ << QStringLiteral("T=%1,%2,%3|%4|ARIAL,6")
                            .arg(num(x + 11), num(y + 1.2), num(labelW), clean(f.label));
        } else {
            if (!f.label.isEmpty())
                out_ << QStringLiteral("T=%1,%2,%3|%4|ARIAL,6")
                            .arg(num(x + 6), num(y + 0.6), num(labelW), clean(f.label));
            // The value's baseline is 5 mm above the bottom of the box.
            const double vy = y + h - 5;
            if (f.kind == FieldKind::Numeric && f.kindName == u"count") {
                // A count prints as a number, a zero too: the zero text is for amounts.
                out_ << QStringLiteral("IF {[%1]} T=%2,%3,R|FORMAT [%1],0|COURIER NEW,10")
                            .arg(n, num(x + w - 1.5), num(vy));
            } else if (f.kind == FieldKind::Numeric) {
                // With two decimals and grouping the mask is "### ### ### ###.##"; without
                // grouping the blanks go, giving "############.##".
                QString mask = QStringLiteral("### ### ### ###");
                if (f.displayDecimals() > 0) mask += u'.' + QString(f.displayDecimals(), u'#');
                if (!f.displayGrouped()) mask.remove(u' ');
                out_ << QStringLiteral("IF {[%1]} T=%2,%3,R|FORMAT [%1],%4|COURIER NEW,10")
                            .arg(n, num(x + w - 1.5), num(vy), mask);
            } else if (f.kind == FieldKind::ComboList || f.kind == FieldKind::RadioGroup) {
                // The value of a combo list or radio group is an item index, so one conditional
                // line is written per item and only the matching one prints.
                for (int i = 0; i < f.items.size(); ++i)
                    out_ << QStringLiteral("IF {[%1]='%2'} T=%3,%4,%5X|%6|ARIAL,9")
                                .arg(n, QString::number(i), num(x + 1.5), num(vy), num(w - 3),
                                     clean(f.items[i]));
            } else if (f.kind == FieldKind::Memo) {
                out_ << QStringLiteral("P%1=%2,%3,%4|.|ARIAL,8").arg(n, num(x + 1.5), num(y + 4), num(w - 3));
            } else {
                out_ << QStringLiteral("P%1=%2,%3,%4X|.|COURIER NEW,10")
                            .arg(n, num(x + 1.5), num(vy), num(w - 3));
            }
        }
        // The next box of the row starts at the right edge of this one; endLine() sends x back to
        // the left margin.
        x_ += w;
    }

    const FormLayout& layout_;
    QString title_;
    QMap<int, QString> values_;
    PageRecorder measure_;
    QStringList out_;
    double x_ = kLeft, y_ = 0, lineH_ = 0;
};

} // namespace

QString FormSymbol(const QString& typeCode) {
    const FormType* type = FindFormType(typeCode);
    // An unknown type code is returned as given; a layout that throws or has an empty title gives
    // the type's display name.
    if (!type) return typeCode;
    try {
        if (const auto layout = LayoutForType(type->typeCode())) {
            const QString word = layout->title.trimmed().section(u' ', 0, 0);
            if (!word.isEmpty()) return word;
        }
    } catch (const std::exception&) {
    }
    return type->displayName();
}

QString LayoutPrintScript(const FormLayout& layout, const QString& formTitle, const QString& documentText) {
    QMap<int, QString> values;
    // Values are not upper-cased here; if a number occurs twice, the later line wins.
    for (const auto& [n, v] : ScriptParams(documentText, false))
        values.insert(n, v);
    return LayoutWriter(layout, formTitle, values).run();
}
