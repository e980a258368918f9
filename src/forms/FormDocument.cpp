/*
 * Keeps a form's fields as FormField objects built from a shared layout, and moves their values in
 * and out as text. Values enter through SetControlValue and WriteValue, which route by field kind
 * to setNumber, setChecked, setText or the choice index. Each of these emits fieldChanged only on
 * a real change. setNumber may instead refuse a value and record a message that takeRefusals hands
 * out once. BuildDocumentText writes "number=value" lines, and ApplyDocumentText reads them back.
 * Series rows are extra fields copied from template fields; their count box (key SERIA) follows
 * the last row. A number-to-position index is rebuilt lazily after rows change.
 */
#include "forms/FormDocument.h"
#include "forms/DocumentText.h"
#include "util/TaxYear.h"

#include <QRegularExpression>
#include <cmath>

#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "util/Encoding.h"
#include "util/Numbers.h"

namespace {

// Rows of a series beyond this are not a real document (a damaged count); the series stays empty.
constexpr int kMaxSeriesRows = 999;

// A complete decimal number with "." as the point: sign, digits, optional fraction and exponent.
bool parseStrictNumber(const QString& text, double* out) {
    // Accepts "12.5", ".5", "5." and "-1e3"; rejects "1,5", "e3", "12 " and "". Commas must be
    // turned into points before the call.
    const int n = int(text.size());
    int i = 0;
    auto digits = [&] {
        int start = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - start;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    int intDigits = digits(), fracDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        fracDigits = digits();
    }
    // A lone sign or point has no digits, so it is no number.
    if (intDigits == 0 && fracDigits == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        // An exponent mark needs digits after it: "1e" and "1e+" fail.
        if (digits() == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    double v = text.toDouble(&ok);
    // "1e999" passes the grammar but gives no finite value, so it is rejected here.
    if (!ok || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Trims blanks and control characters from both ends.
QString trimControls(QStringView s) {
    qsizetype b = 0, e = s.size();
    // Everything at or below U+0020 counts as a control character or blank: spaces, tabs, CR and
    // LF.
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

FormField::FormField(const FieldDef& def, int number, int seriesRow)
    : def_(def), number_(number), seriesRow_(seriesRow), label_(def.label), enabled_(!def.calculated) {
    if (!def.mask.isEmpty()) mask_ = EditMask(def.mask);
    if (seriesRow > 0) label_.replace(u'@', QString::number(seriesRow));
    // A masked field starts with its mask's empty buffer, so its text_ always holds one character
    // per mask position.
    if (!mask_.isEmpty()) text_ = mask_.editFromText(QString());
}

QString FormField::text() const {
    // Only masked Edit fields convert their buffer to the stored form; every other kind returns
    // text_ as it stands.
    if (def_.kind == FieldKind::Edit && !mask_.isEmpty()) return mask_.textFromEdit(text_);
    return text_;
}

FormDocument::FormDocument(std::shared_ptr<const FormLayout> layout, QObject* parent)
    : QObject(parent), layout_(std::move(layout)) {
    // One field per layout field, in layout order and as row 0. CreateSeriesRow relies on
    // fields_[i] matching layout field i.
    fields_.reserve(size_t(layout_->fields.size()));
    for (const FieldDef& def : layout_->fields)
        fields_.push_back(std::make_unique<FormField>(def, def.number, 0));
}

std::unique_ptr<FormDocument> FormDocument::create(const QString& typeCode, QObject* parent) {
    const FormType* type = FindFormType(typeCode);
    // An unknown type code is thrown as a LayoutError whose message names the code.
    if (!type) throw LayoutError(FormMessage(FormMsg::UnknownFormType).arg(typeCode).toStdString());
    auto doc = std::make_unique<FormDocument>(LayoutForType(type->typeCode()), parent);
    doc->setTypeCode(type->typeCode());
    return doc;
}

void FormDocument::rebuildIndex() const {
    index_.clear();
    // Walking backwards makes the first field win for a number that repeats, because QHash::insert
    // replaces the earlier entry.
    for (int i = int(fields_.size()) - 1; i >= 0; --i)
        index_.insert(fields_[size_t(i)]->number(), i);
    indexValid_ = true;
}

FormField* FormDocument::FindFieldControl(int number) const {
    // The index is rebuilt only after row changes have marked it stale. An unknown number gives
    // null, which ReadValue and WriteValue pass over.
    if (!indexValid_) rebuildIndex();
    auto it = index_.constFind(number);
    return it == index_.constEnd() ? nullptr : fields_[size_t(*it)].get();
}

QString FormDocument::NumericEditText(const FormField* f) {
    // Zero gives an empty text, so a zero amount reads as blank in keyValues; any other value gets
    // the field's display decimals.
    if (f->value_ == 0) return QString();
    return FixedNumberText(f->value_, f->def().displayDecimals(), false);
}

QString FormDocument::GetControlValue(const FormField* f) const {
    if (!f) return QString();
    switch (f->kind()) {
    case FieldKind::Edit:
        return f->text();
    case FieldKind::Numeric:
        // The general number text is cached until setNumber changes the value.
        if (!f->numberTextValid_) {
            f->numberText_ = GeneralNumberText(f->value_);
            f->numberTextValid_ = true;
        }
        return f->numberText_;
    case FieldKind::Check:
    case FieldKind::Radio:
        return f->checked_ ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Memo: {
        QString t = f->text_.trimmed();
        // A memo's CR LF line breaks become spaces, so its value fits on one document line.
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        return t;
    }
    case FieldKind::Caption:
    case FieldKind::ComboText:
        return f->text_;
    case FieldKind::ComboList:
    case FieldKind::RadioGroup:
        return QString::number(f->index_);
    }
    return QString();
}

void FormDocument::SetControlValue(FormField* f, const QString& text) {
    if (!f) return;
    switch (f->kind()) {
    case FieldKind::Numeric: {
        QString t = text.trimmed();
        // Only the first comma becomes a point: "12,50" becomes "12.50". A text that still does
        // not parse counts as 0.
        int comma = t.indexOf(u',');
        if (comma >= 0) t[comma] = u'.';
        double v = 0;
        if (!parseStrictNumber(t, &v)) v = 0;
        givenText_ = t; // a refusal names the value as given, not its nearest double
        // A text with no more decimals than the field keeps is its own rounding (the common
        // case of stored texts); the exact decimal rounding is for the rest.
        const qsizetype dot = t.indexOf(u'.');
        // With 2 decimals, "12.5" is taken as it is, while "12.555" goes through RoundHalfAway.
        // The length and exponent checks leave long or exponent texts to the rounding.
        exactText_ = (dot < 0 ? 0 : t.size() - dot - 1) <= f->def().decimals && !t.contains(u'e') &&
                     !t.contains(u'E') && t.size() <= 16;
        // setNumber reads both flags, so they are set just for this call and reset right after it.
        setNumber(f, v);
        exactText_ = false;
        givenText_.clear();
        return;
    }
    case FieldKind::Check:
    case FieldKind::Radio:
        // Only the exact text "1" checks the box; anything else, " 1" included, unchecks it.
        setChecked(f, text == u"1");
        return;
    case FieldKind::ComboList:
    case FieldKind::RadioGroup: {
        bool ok = false;
        // A text that is no whole number leaves the choice as it was.
        int v = text.trimmed().toInt(&ok);
        if (ok && f->index_ != v) {
            f->index_ = v;
            emit fieldChanged(f);
        }
        return;
    }
    default:
        setText(f, text);
        return;
    }
}

QString FormDocument::ReadValue(const FormField* f) const {
    // Memos are read raw, line breaks included; every other kind reads as in the document text.
    if (f && f->kind() == FieldKind::Memo) return f->text_;
    return GetControlValue(f);
}

void FormDocument::WriteValue(FormField* f, const QString& text) {
    if (!f) return;
    if (f->kind() == FieldKind::Numeric) {
        // Rules mostly write what the field already holds; its own text changes nothing.
        if (!text.isEmpty() && text == GetControlValue(f)) return;
        // Unlike SetControlValue, there is no comma conversion and no exact-text path here, so the
        // value is always rounded to the field's decimals.
        double v = 0;
        if (!parseStrictNumber(text.trimmed(), &v)) v = 0;
        setNumber(f, v);
        return;
    }
    SetControlValue(f, text);
}

QString FormDocument::GetFieldText(int number) const {
    return ReadValue(FindFieldControl(number));
}

void FormDocument::SetFieldText(int number, const QString& text) {
    WriteValue(FindFieldControl(number), text);
}

bool FormDocument::setNumber(FormField* f, double value) {
    // Counts of series rows are whole numbers whatever decimals the count box shows.
    const bool count = f->def().key == u"SERIA";
    // A count box is rounded to whole rows, so 2.6 becomes 3; other fields are rounded to their
    // own decimals unless exactText_ is set.
    double v = exactText_ && !count ? value : RoundHalfAway(value, count ? 0 : f->def().decimals);
    if (v == 0 || !std::isfinite(v)) v = 0; // no negative zero
    // A count below 0 is set to 0.
    if (count && v < 0) v = 0;
    // The limit applies only when maxValue is above 0, and it is checked on the rounded value. A
    // refused value leaves the old one in place. The message shows the text as given when there is
    // one, otherwise the value with the field's decimals.
    if (f->def().maxValue > 0 && std::fabs(v) > f->def().maxValue) {
        refuse(f, FormMessage(FormMsg::AmountTooLarge)
                      .arg(givenText_.isEmpty() ? QString::number(value, 'f', f->def().decimals) : givenText_,
                           QString::number(f->def().maxValue, 'f', f->def().decimals)));
        return false;
    }
    if (v == f->value_) return true;
    f->value_ = v;
    f->numberTextValid_ = false;
    emit fieldChanged(f);
    return true;
}

void FormDocument::refuse(FormField* f, const QString& reason) {
    const QString label = f->label().trimmed();
    // The message reads "number (label): reason", or "number: reason" when the label is blank.
    refusals_.append(QStringLiteral("%1%2: %3")
                         .arg(f->number())
                         .arg(label.isEmpty() ? QString() : QStringLiteral(" (") + label + u')', reason));
    emit valueRefused(f, reason);
}

QStringList FormDocument::takeRefusals() {
    QStringList r;
    // The swap empties the list, so each refusal is handed out only once.
    r.swap(refusals_);
    return r;
}

QStringList FormDocument::CheckLimits() const {
    QStringList out;
    for (const auto& f : fields_) {
        // Only text-like kinds are checked, each through the text it stores in the document.
        if (f->kind() != FieldKind::Edit && f->kind() != FieldKind::Numeric && f->kind() != FieldKind::Memo)
            continue;
        const QString why = f->def().limitViolation(GetControlValue(f.get()));
        if (!why.isEmpty()) {
            const QString label = f->label().trimmed();
            out.append(QStringLiteral("%1%2: %3")
                           .arg(f->number())
                           .arg(label.isEmpty() ? QString() : QStringLiteral(" (") + label + u')', why));
        }
    }
    return out;
}

void FormDocument::setChecked(FormField* f, bool checked) {
    // Checking a radio button clears the checked ones of the same group, series and row, each with
    // its own signal. Unchecking leaves the others alone.
    if (checked && f->kind() == FieldKind::Radio) {
        // Choosing one choice of a box clears the others of the same box (and the same series row).
        for (auto& other : fields_) {
            FormField* o = other.get();
            if (o != f && o->kind() == FieldKind::Radio && o->checked_ && o->def().group == f->def().group &&
                o->seriesK() == f->seriesK() && o->seriesRow() == f->seriesRow()) {
                o->checked_ = false;
                emit fieldChanged(o);
            }
        }
    }
    if (f->checked_ == checked) return;
    f->checked_ = checked;
    emit fieldChanged(f);
}

void FormDocument::setText(FormField* f, const QString& text) {
    // Upper-casing comes before the mask, so the mask sees the text already upper-cased.
    QString t = f->def().upper ? UpperCase1250(text) : text;
    if (f->kind() == FieldKind::Edit && !f->mask_.isEmpty()) t = f->mask_.editFromText(t);
    if (t == f->text_) return;
    f->text_ = t;
    emit fieldChanged(f);
}

void FormDocument::setEditBuffer(FormField* f, const QString& buffer) {
    if (f->mask_.isEmpty()) {
        setText(f, buffer);
        return;
    }
    // The buffer is cut or padded with spaces to the mask's width. It is stored as given, with no
    // upper-casing and no mask conversion.
    QString b = buffer.left(f->mask_.positions().size());
    while (b.size() < f->mask_.positions().size())
        b += u' ';
    if (b == f->text_) return;
    f->text_ = b;
    emit fieldChanged(f);
}

QString FormDocument::BuildDocumentText() const {
    QString out;
    out.reserve(int(fields_.size()) * 12);
    // Fields are written in fields_ order, series rows included, each line ended by CR LF.
    for (const auto& f : fields_) {
        out += QString::number(f->number());
        out += u'=';
        out += GetControlValue(f.get());
        out += QStringLiteral("\r\n");
    }
    return out;
}

void FormDocument::ApplyDocumentText(const QString& text) {
    // Every position of each number, found once: a number may stand in several places (a
    // template field and its copies keep distinct numbers, but a layout may repeat one).
    QHash<int, QList<int>> positions;
    positions.reserve(qsizetype(fields_.size()));
    // The positions are taken from the fields that exist now, so the rows of a series must be
    // created before their lines can be applied.
    for (size_t i = 0; i < fields_.size(); ++i)
        positions[fields_[i]->number()].append(int(i));
    // Unknown numbers are passed over; for a repeated number each line is applied in turn, so the
    // last one stays. Fields the text does not mention keep their values.
    ForEachDocumentLine(text, [&](int number, QStringView rawValue) {
        auto it = positions.constFind(number);
        if (it == positions.constEnd()) return;
        const QString value = trimControls(rawValue);
        for (int i : *it)
            SetControlValue(fields_[size_t(i)].get(), value);
    });
}

void FormDocument::ProposeNewValues() {
    for (const auto& f : fields_)
        if (f->def().taxYear && f->kind() == FieldKind::Edit && f->text().isEmpty())
            setText(f.get(), TaxYearText());
}

KeyValues FormDocument::keyValues() const {
    KeyValues k;
    for (const auto& fp : fields_) {
        const FormField* f = fp.get();
        const QString& key = f->def().key;
        if (key.isEmpty()) continue;
        QString value;
        switch (f->kind()) {
        case FieldKind::Edit:
            value = f->text();
            break;
        case FieldKind::Numeric:
            value = NumericEditText(f);
            break;
        case FieldKind::Radio:
            value = f->checked_ ? QStringLiteral("1") : QStringLiteral("0");
            break;
        // Only Edit, Numeric and Radio fields give key values.
        default:
            continue;
        }
        if (key == u"IDEN1")
            k.nip = value.left(50);
        else if (key == u"IDEN2")
            k.nazwisko = value.left(50);
        else if (key == u"IDEN3")
            k.imie = value.left(50);
        else if (key == u"IDEN4")
            k.korekta = value.trimmed().toInt();
        else if (key == u"SERIA")
            k.series += value + u';';
    }
    return k;
}

void FormDocument::ClearFields() {
    // Numbers become 0, boxes unchecked and masked edits empty buffers. Choice indexes stay,
    // because an empty text is no number.
    for (auto& f : fields_)
        SetControlValue(f.get(), QString());
}

FormField* FormDocument::countField(int k) const {
    const SeriesDef* s = layout_->seriesByK(k);
    return s ? FindFieldControl(s->countField) : nullptr;
}

int FormDocument::seriesCount(int k) const {
    FormField* c = countField(k);
    // The count is rounded to a whole number; a series with no count box counts 0.
    return c ? int(std::lround(c->value())) : 0;
}

int FormDocument::lastSeriesRow(int k) const {
    int last = 0;
    // Taken from the rows that exist, not from the count box; 0 when the series has none.
    for (const auto& f : fields_)
        if (f->seriesK() == k && f->seriesRow() > last) last = f->seriesRow();
    return last;
}

void FormDocument::CreateSeriesRow(int k, int i) {
    const SeriesDef* s = layout_->seriesByK(k);
    // Requests for row 0, negative rows or rows beyond 999 are ignored.
    if (!s || i <= 0 || i > kMaxSeriesRows) return;
    for (int idx : s->templateFields) {
        const FieldDef& def = layout_->fields[idx];
        const FormField* tmpl = fields_[size_t(idx)].get(); // layout fields keep their layout positions
        // Row fields are numbered template number + 100 × row: field 12 in row 3 is 312.
        auto row = std::make_unique<FormField>(def, def.number + 100 * i, i);
        // The new row starts as a copy of the template's current state.
        row->enabled_ = tmpl->enabled_;
        row->text_ = tmpl->text_;
        row->value_ = tmpl->value_;
        row->numberTextValid_ = false;
        row->checked_ = tmpl->checked_;
        row->index_ = tmpl->index_;
        fields_.push_back(std::move(row));
    }
    // The index is marked stale and the signal sent only after every field of the row is added.
    indexValid_ = false;
    emit seriesRowAdded(k, i);
}

// Rows follow the rows that exist, whatever the count box was given: the count only ever
// says how many rows there are.
void FormDocument::AddSeriesRow(int k) {
    FormField* c = countField(k);
    if (!c) return;
    // Rows 1 and 2 exist and the count box says 5: the new row is 3 and the count becomes 3.
    const int row = lastSeriesRow(k) + 1;
    if (row > kMaxSeriesRows) return;
    CreateSeriesRow(k, row);
    setNumber(c, row);
}

void FormDocument::RemoveSeriesRow(int k) {
    FormField* c = countField(k);
    if (!c) return;
    const int row = lastSeriesRow(k);
    // With no rows left, the count is set to 0.
    if (row <= 0) {
        setNumber(c, 0);
        return;
    }
    // Only row fields go: the layout's template fields (row 0) stay whatever the count said.
    std::erase_if(fields_, [&](const std::unique_ptr<FormField>& f) {
        return f->seriesK() == k && f->seriesRow() == row;
    });
    indexValid_ = false;
    setNumber(c, row - 1);
    emit seriesRowRemoved(k, row);
}

void FormDocument::ExpandSeries(const QString& seriesText) {
    // Rebuild from scratch: drop the rows that exist, and tell the views which ones went.
    QList<QPair<int, int>> dropped;
    // Each series-row pair is listed once, in the order it is first met; the removal signals go
    // out in reverse.
    for (const auto& f : fields_)
        if (f->seriesRow() > 0 && !dropped.contains(qMakePair(f->seriesK(), f->seriesRow())))
            dropped.append(qMakePair(f->seriesK(), f->seriesRow()));
    if (std::erase_if(fields_, [](const std::unique_ptr<FormField>& f) { return f->seriesRow() > 0; }) > 0)
        indexValid_ = false;
    for (auto it = dropped.crbegin(); it != dropped.crend(); ++it)
        emit seriesRowRemoved(it->first, it->second);
    QString s = seriesText.trimmed();
    // After the erase, the first layout-size entries are exactly the layout fields, in layout
    // order.
    for (size_t i = 0; i < size_t(layout_->fields.size()); ++i) {
        FormField* f = fields_[i].get();
        if (!f->def().isNumeric() || f->def().key != u"SERIA") continue;
        QString countText;
        // One count is taken per count box, in layout order. Text after the last ";" is not read,
        // so a box without its own ";" gets an empty count, which is 0.
        int semi = s.indexOf(u';');
        if (semi >= 0) {
            countText = s.left(semi);
            s = s.mid(semi + 1);
        }
        SetControlValue(f, countText);
        long rows = std::lround(f->value());
        // A count outside 0-999, such as 5000, is set to 0 and gives no rows.
        if (rows < 0 || rows > kMaxSeriesRows) {
            setNumber(f, 0);
            rows = 0;
        }
        // The series is the one this box counts; its number need not be its place in the window.
        int k = 0;
        // When several series name this box, the last one wins; when none does, the count is set
        // but no rows are made.
        for (const SeriesDef& sd : layout_->series)
            if (sd.countField == f->number()) k = sd.k;
        if (k == 0) continue;
        for (int r = 1; r <= rows; ++r)
            CreateSeriesRow(k, r);
    }
}

QString FormDocument::SeriesNumberOf(const QString& name) {
    // The last run of digits: "A1B23" gives "23". A name with no digit gives "0".
    static const QRegularExpression digits(QStringLiteral("(\\d+)(?!.*\\d)"));
    auto m = digits.match(name);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("0");
}
