/*
 * Turns a form document's layout into on-screen sheets. BuildPages splits the layout items at Page
 * items and gives each range to layoutItems. That walker places the title, section bands, notes,
 * single fields, flowing choices and runs of table-like rows at absolute positions on canvases.
 * Each canvas gets a fixed height and is stacked into the page's vertical layout. Field widgets
 * come from hooks_.createField, and picker and series buttons call back through hooks_. Each
 * series keeps a hidden template and a row container keyed by k, so BuildSeriesRow and
 * DropSeriesRow can add or remove row panels after the sheet is built, while Metrics, computed
 * once from the base font, sizes everything.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "forms/ui/EditorMetrics.h"
#include "forms/ui/FormSheet.h"
#include "forms/ui/MorvekCalcEdit.h"
#include "forms/ui/MorvekEdit.h"
#include "forms/ui/PageControl.h"

namespace {

// Colours of the section band, the lighter subsection band, their text, the grey field numbers and
// the desk behind each white sheet.
const QColor kSectionBand(0xd9, 0xe2, 0xee);
const QColor kSubSectionBand(0xec, 0xf0, 0xf6);
const QColor kSectionText(0x1c, 0x33, 0x55);
const QColor kNumberText(0x8a, 0x8a, 0x8a);
const QColor kDesk(0xe4, 0xe7, 0xeb);

// Check boxes and radio buttons carry their label inside the widget, so they flow side by side and
// never show a separate caption.
bool IsChoice(const FormField* f) {
    return f->kind() == FieldKind::Check || f->kind() == FieldKind::Radio;
}

// The width is clamped to at least 1, and the bounding box is tall enough that wrapping is never
// cut off; empty text gives 0, so callers reserve no caption space for it.
int TextHeight(const QFont& font, const QString& text, int width) {
    if (text.isEmpty()) return 0;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, text)
        .height();
}

// The height comes from heightForWidth, so a long caption grows downward and callers advance the
// canvas by the label's height.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QFont& font, int x, int y, int w) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(true);
    l->setGeometry(x, y, w, l->heightForWidth(w));
    return l;
}

} // namespace

// For example, a 9 pt base gives a 7.5 pt small font, and a 7 pt base gives 6, the floor. H is an
// edit box's own hinted height, at least 20, so rows match real edits. numW fits "9999" in the
// small font, and contentW is the sheet width less both margins.
FormSheetBuilder::Metrics::Metrics(const QFont& base) : font(base) {
    small = base;
    small.setPointSizeF(qMax(6.0, base.pointSizeF() - 1.5));
    bold = base;
    bold.setBold(true);
    section = bold;
    title = bold;
    title.setPointSizeF(base.pointSizeF() + 3);
    note = base;
    note.setItalic(true);
    QLineEdit probe;
    probe.setFont(base);
    H = qMax(20, probe.sizeHint().height());
    const QFontMetrics fm(base);
    lineH = fm.height();
    smallLineH = QFontMetrics(small).height();
    charW = qMax(5, fm.averageCharWidth());
    digitW = fm.horizontalAdvance(QStringLiteral("0"));
    numW = QFontMetrics(small).horizontalAdvance(QStringLiteral("9999")) + 2;
    contentW = sheetW - 2 * margin;
}

FormSheetBuilder::FormSheetBuilder(FormDocument& doc, const QFont& font, Hooks hooks)
    : doc_(doc), hooks_(std::move(hooks)), m_(std::make_unique<Metrics>(font)) {}

FormSheetBuilder::~FormSheetBuilder() = default;

int FormSheetBuilder::SheetWidth() const {
    return m_->sheetW;
}

struct FormSheetBuilder::Canvas {
    QWidget* w = nullptr;
    int y = 0;
};

struct FormSheetBuilder::RunRow {
    QString caption;
    QList<FormField*> fields;
    QStringList notesAfter;
};

// The widths are measured on sample text in the base font. Counts (key SERIA or kind "count") get
// four digits, and more than 4 decimals get a long fixed sample. Other numbers get eight digits in
// groups plus their display decimals; for example, 2 decimals measure "99 999 999.99".
int FormSheetBuilder::boxWidth(const FieldDef& d) const {
    const QFontMetrics fm(m_->font);
    switch (d.kind) {
    case FieldKind::Numeric: {
        if (d.key == u"SERIA" || d.kindName == u"count")
            return fm.horizontalAdvance(QStringLiteral("9999")) + 16;
        if (d.decimals > 4) return fm.horizontalAdvance(QStringLiteral("999.9999999999")) + 14;
        // Room for tens of millions; larger values still scroll into view while edited.
        QString sample = QStringLiteral("99\u00A0999\u00A0999");
        if (d.displayDecimals() > 0) sample += u'.' + QString(d.displayDecimals(), u'9');
        return fm.horizontalAdvance(sample) + 10; // the frame and text margins take 8
    }
    case FieldKind::Edit: {
        if (!d.mask.isEmpty()) {
            QString sample; // the widest the filled field gets
            const EditMask mask(d.mask);
            // Each mask position adds its widest likely character: literals as they are, digits as
            // '0' and everything else as 'W'.
            for (const EditMask::Position& p : mask.positions()) {
                if (p.cls == EditMask::CharClass::Literal)
                    sample += p.literal;
                else if (p.cls == EditMask::CharClass::Digit || p.cls == EditMask::CharClass::DigitOrSign)
                    sample += u'0';
                else
                    sample += u'W';
            }
            return fm.horizontalAdvance(sample) + 18;
        }
        // An explicit width wins; otherwise maxLength is capped at 40, and otherwise 30 is used.
        // For example, maxLength 11 with charW 7 gives 11*7+14 = 91 px.
        const int chars = d.width > 0 ? d.width : d.maxLength > 0 ? qMin(d.maxLength, 40) : 30;
        return qMax(36, chars * m_->charW + 14);
    }
    case FieldKind::Memo:
        return 60 * m_->charW;
    case FieldKind::ComboList:
    case FieldKind::ComboText:
    case FieldKind::Caption:
        return qMax(160, (d.width > 0 ? d.width : 30) * m_->charW);
    case FieldKind::RadioGroup:
        // A radio group spans from the box column to the sheet's right edge.
        return m_->right() - m_->boxX();
    case FieldKind::Check:
    case FieldKind::Radio:
        // The label text plus 28 px for the indicator.
        return QFontMetrics(m_->font).horizontalAdvance(d.label) + 28;
    }
    // A kind the switch does not list gets 120 px.
    return 120;
}

// Numbers are right-aligned in a numW-wide cell, so callers put it at boxX - numW - 4 and the
// digits end just left of the box.
QLabel* FormSheetBuilder::addNumber(QWidget* parent, int number, int x, int y) {
    auto* l = new QLabel(QString::number(number), parent);
    l->setFont(m_->small);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kNumberText);
    l->setPalette(p);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(x, y, m_->numW, m_->H);
    return l;
}

// The button stands 4 px right of `beside`, so the caller must set beside's geometry first.
// NoFocus keeps it out of keyboard navigation, and autoDefault off stops Enter in the dialog from
// pressing it.
QPushButton* FormSheetBuilder::addPickerButton(QWidget* parent, const QString& name, QWidget* beside) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    const QRect g = beside->geometry();
    b->setGeometry(g.right() + 4, g.y(), 28, g.height());
    return b;
}

// Stretches on both sides centre the fixed-width white sheet on the grey desk, and top alignment
// keeps it at the top. The sheet's vertical layout is returned through `layout`, and later code
// finds the sheet by its object name "sheet".
QWidget* FormSheetBuilder::newPage(const QString& caption, QVBoxLayout** layout) {
    auto* area = new QScrollArea;
    area->setObjectName(caption);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* desk = new QWidget;
    desk->setObjectName(QStringLiteral("desk"));
    desk->setAutoFillBackground(true);
    QPalette dp = desk->palette();
    dp.setColor(QPalette::Window, kDesk);
    desk->setPalette(dp);
    auto* h = new QHBoxLayout(desk);
    h->setContentsMargins(8, 8, 8, 8);
    auto* sheet = new QWidget(desk);
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setAutoFillBackground(true);
    QPalette sp = sheet->palette();
    sp.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(sp);
    sheet->setFixedWidth(m_->sheetW);
    auto* v = new QVBoxLayout(sheet);
    v->setContentsMargins(0, 10, 0, 16);
    v->setSpacing(0);
    h->addStretch(1);
    h->addWidget(sheet, 0, Qt::AlignTop);
    h->addStretch(1);
    area->setWidget(desk);
    *layout = v;
    return area;
}

// When there is no Page item or no page control, one scroll area named "sb_1" holds every item and
// is returned. Otherwise each Page item becomes a tab and nullptr is returned, so the caller tells
// the two cases apart by the result.
QScrollArea* FormSheetBuilder::BuildPages(TPageControl* pages) {
    const FormLayout& layout = doc_.layout();
    QList<int> starts; // item index of every page
    for (int i = 0; i < layout.items.size(); ++i)
        if (layout.items[i].type == LayoutItem::Page) starts << i;
    if (starts.isEmpty() || !pages) {
        QVBoxLayout* v = nullptr;
        // newPage always creates a QScrollArea, so the cast holds.
        auto* single = static_cast<QScrollArea*>(newPage(QStringLiteral("sb_1"), &v));
        layoutItems(single->widget()->findChild<QWidget*>(QStringLiteral("sheet")), v, 0,
                    int(layout.items.size()), true);
        return single;
    }
    // Whatever stands before the first page belongs to it.
    for (int p = 0; p < starts.size(); ++p) {
        // With Page items at 2 and 7 among 10 items, page 0 covers 0..6 and page 1 covers 8..9.
        // Page items met inside a range fall to layoutItems' default branch.
        const int from = p == 0 ? 0 : starts[p] + 1;
        const int to = p + 1 < starts.size() ? starts[p + 1] : int(layout.items.size());
        QVBoxLayout* v = nullptr;
        QWidget* page = newPage(layout.items[starts[p]].text, &v);
        pages->addPage(page, layout.items[starts[p]].text);
        // Only the first page gets the form's title.
        layoutItems(page->findChild<QWidget*>(QStringLiteral("sheet")), v, from, to, p == 0);
    }
    return nullptr;
}

void FormSheetBuilder::layoutItems(QWidget* sheet, QVBoxLayout* pageLayout, int from, int to, bool first) {
    const FormLayout& layout = doc_.layout();
    const auto& items = layout.items;
    Canvas c;
    // A new canvas for absolutely placed widgets; flush fixes it to sheet width by its filled
    // height and hands it to the page layout.
    auto open = [&] {
        c.w = new QWidget(sheet);
        c.y = 0;
    };
    auto flush = [&] {
        if (!c.w) return;
        c.w->setFixedSize(m_->sheetW, c.y);
        pageLayout->addWidget(c.w);
        c.w = nullptr;
    };
    open();
    int i = from;
    // Page items at the start of the range draw nothing.
    while (i < to && items[i].type == LayoutItem::Page)
        ++i;
    if (first && !layout.title.isEmpty()) {
        FormField* header = nullptr;
        // The first field is pulled beside the title only when both its label and its box are at
        // most 120 px wide and it is no choice or memo. It is then consumed here, so the loop does
        // not lay it out again.
        if (i < to && items[i].type == LayoutItem::Field) {
            // A short field such as the tax year stands beside the title; a long caption does not.
            FormField* f = doc_.fieldAt(items[i].index);
            const bool small =
                QFontMetrics(m_->font).horizontalAdvance(f->label()) <= 120 && boxWidth(f->def()) <= 120;
            if (!IsChoice(f) && f->kind() != FieldKind::Memo && small) {
                header = f;
                ++i;
            }
        }
        layoutTitle(c, header);
    }
    while (i < to) {
        const LayoutItem& item = items[i];
        switch (item.type) {
        case LayoutItem::Section:
            layoutSection(c, item.text);
            ++i;
            break;
        case LayoutItem::Note:
            layoutNote(c, item.text, m_->indent);
            ++i;
            break;
        // Consecutive Row items form one run so their columns align. A Note directly followed by
        // another Row sticks to the previous row. Any other item ends the run, which includes a
        // Note not followed by a Row; that Note is then laid out as an ordinary note.
        case LayoutItem::Row: {
            QList<RunRow> rows;
            while (i < to) {
                if (items[i].type == LayoutItem::Row) {
                    RunRow r;
                    r.caption = items[i].text;
                    ++i;
                    while (i < to && items[i].type == LayoutItem::Field)
                        r.fields << doc_.fieldAt(items[i++].index);
                    // A Row may lack its EndRow; the fields simply end at the next non-Field item.
                    if (i < to && items[i].type == LayoutItem::EndRow) ++i;
                    rows << r;
                } else if (items[i].type == LayoutItem::Note && i + 1 < to &&
                           items[i + 1].type == LayoutItem::Row) {
                    rows.last().notesAfter << items[i].text;
                    ++i;
                } else {
                    break;
                }
            }
            layoutRun(c, rows, false);
            break;
        }
        // Radios join only while their group matches; check boxes join while the kind matches,
        // whatever their group.
        case LayoutItem::Field: {
            FormField* f = doc_.fieldAt(item.index);
            if (!IsChoice(f)) {
                layoutSingle(c, f);
                ++i;
                break;
            }
            // Choices of one box (or check boxes standing together) flow side by side.
            QList<FormField*> flow{f};
            ++i;
            while (i < to && items[i].type == LayoutItem::Field) {
                FormField* g = doc_.fieldAt(items[i].index);
                if (g->kind() != f->kind() ||
                    (f->kind() == FieldKind::Radio && g->def().group != f->def().group))
                    break;
                flow << g;
                ++i;
            }
            layoutChoices(c, flow);
            break;
        }
        // The series block goes straight into the page layout between two canvases. So the current
        // canvas is closed first and a new one opened after, and every item up to and including
        // EndSeries is skipped.
        case LayoutItem::Series: {
            flush();
            QWidget* block = buildSeries(layout.series[item.index].k, sheet);
            pageLayout->addWidget(block);
            while (i < to && items[i].type != LayoutItem::EndSeries)
                ++i;
            ++i;
            open();
            break;
        }
        default:
            ++i;
            break;
        }
    }
    flush();
    // The final stretch keeps the sheet's content at the top of the page.
    pageLayout->addStretch(1);
}

// The header box sits at the right edge with its number just left of it. Its label is attached to
// the edit at a negative offset, so it shows left of the number; other widget types show no label
// there. The title's width leaves room for headerW and 16 px, so it wraps before it reaches the
// box.
void FormSheetBuilder::layoutTitle(Canvas& c, FormField* header) {
    const Metrics& m = *m_;
    int headerW = 0;
    QWidget* box = nullptr;
    if (header) {
        box = hooks_.createField(header, c.w);
        const int bw = boxWidth(header->def());
        const int labelW = QFontMetrics(m.font).horizontalAdvance(header->label()) + 6;
        headerW = labelW + m.numW + 8 + bw;
        const int bx = m.right() - bw;
        box->setGeometry(bx, c.y + 6, bw, m.H);
        addNumber(c.w, header->number(), bx - m.numW - 4, c.y + 6);
        if (auto* e = qobject_cast<TMorvekEditBase*>(box); e && !header->label().isEmpty()) {
            e->setEditLabelAlign(EditLabelAlign::elRelative);
            e->setEditLabelLeft(-(m.numW + 6 + labelW));
            e->setEditLabelTop((m.H - m.lineH) / 2 - 1);
            e->setEditLabel(header->label());
        }
    }
    const int titleW = m.contentW - headerW - 16;
    QLabel* title = MakeLabel(c.w, doc_.layout().title.trimmed(), m.title, m.margin, c.y + 4, titleW);
    title->setObjectName(QStringLiteral("lblTitle"));
    int bottom = title->geometry().bottom();
    if (!doc_.layout().subtitle.isEmpty()) {
        QLabel* sub = MakeLabel(c.w, doc_.layout().subtitle.trimmed(), m.bold, m.margin, bottom + 2, titleW);
        bottom = sub->geometry().bottom();
    }
    if (box) bottom = qMax(bottom, box->geometry().bottom());
    // The canvas continues 12 px below whichever is lower: the title, the subtitle or the header
    // box.
    c.y = bottom + 12;
}

void FormSheetBuilder::layoutSection(Canvas& c, const QString& text) {
    const Metrics& m = *m_;
    // Text such as "B.1 ..." (capital letter, dot, digit) marks a subsection: it gets a lighter
    // band and 2 px above it instead of 6. No gap is added at the top of a canvas.
    static const QRegularExpression sub(QStringLiteral("^[A-Z]\\.\\d"));
    const bool isSub = sub.match(text).hasMatch();
    if (c.y > 0) c.y += isSub ? 2 : 6;
    auto* band = new QLabel(text, c.w);
    band->setFont(m.section);
    band->setWordWrap(true);
    band->setAutoFillBackground(true);
    band->setIndent(8);
    band->setMargin(3);
    QPalette p = band->palette();
    p.setColor(QPalette::Window, isSub ? kSubSectionBand : kSectionBand);
    p.setColor(QPalette::WindowText, kSectionText);
    band->setPalette(p);
    band->setGeometry(m.margin, c.y, m.contentW, band->heightForWidth(m.contentW));
    c.y += band->height() + m.gap + 2;
}

void FormSheetBuilder::layoutNote(Canvas& c, const QString& text, int indent) {
    const Metrics& m = *m_;
    // The note starts at the indent, and its width shrinks by the same amount, so it still ends at
    // the right margin.
    QLabel* l = MakeLabel(c.w, text, m.note, m.margin + indent, c.y, m.contentW - indent);
    c.y += l->height() + m.gap;
}

void FormSheetBuilder::layoutSingle(Canvas& c, FormField* f) {
    const Metrics& m = *m_;
    const FieldDef& d = f->def();
    const int n = f->number();
    // A picker goes beside the tax office or OPP field. n > 0 stops fields numbered 0 from
    // matching unset hook numbers of 0.
    const bool picker = n > 0 && (n == hooks_.taxOfficeField || n == hooks_.oppField);
    const int boxX = m.boxX();
    // The box is capped so that it, plus 32 px for a picker, ends at the right edge.
    const int bw = qMin(boxWidth(d), m.right() - boxX - (picker ? 32 : 0));
    const int h = d.kind == FieldKind::Memo         ? 3 * m.lineH + 10
                  : d.kind == FieldKind::RadioGroup ? m.H + 4
                                                    : m.H;
    QWidget* w = hooks_.createField(f, c.w);
    w->setGeometry(boxX, c.y, bw, h);
    addNumber(c.w, n, boxX - m.numW - 4, c.y);
    const int labelX = m.margin + m.indent;
    // The label runs from the indent to 12 px before the number.
    const int labelW = boxX - m.numW - 12 - labelX;
    // This centres one line of text on a box of height H, lifted by 1 px.
    const int labelTop = (m.H - m.lineH) / 2 - 1;
    int labelH = 0;
    if (!f->label().isEmpty()) {
        // A TMorvekEditBase draws its own label at positions relative to the box. Any other widget
        // gets a separate QLabel, recorded in rowCaptionOf_ against the widget.
        if (auto* e = qobject_cast<TMorvekEditBase*>(w)) {
            e->setEditLabelAlign(EditLabelAlign::elRelative);
            e->setEditLabelLeft(labelX - boxX);
            e->setEditLabelTop(labelTop);
            e->setEditLabelWidth(labelW);
            e->setEditLabel(f->label());
            labelH = e->label()->height();
        } else {
            QLabel* l = MakeLabel(c.w, f->label(), m.font, labelX, c.y + labelTop, labelW);
            rowCaptionOf_.insert(w, l);
            labelH = l->height();
        }
    }
    if (picker) {
        QPushButton* b = addPickerButton(
            c.w, n == hooks_.taxOfficeField ? QStringLiteral("btn_PobUS") : QStringLiteral("btn_PobOPP"), w);
        // The button is the connection's context, so the handler goes away with the button; it
        // passes the field number.
        QObject::connect(b, &QPushButton::clicked, b, [this, n] { hooks_.pick(n); });
    }
    // A label wrapping to more lines than the box is tall pushes the next item down.
    c.y += qMax(h, labelTop + labelH) + m.gap;
}

void FormSheetBuilder::layoutChoices(Canvas& c, const QList<FormField*>& fields) {
    const Metrics& m = *m_;
    const int start = m.margin + m.indent;
    int x = start;
    for (FormField* f : fields) {
        QWidget* w = hooks_.createField(f, c.w);
        // The width is capped so a single cell always fits within one line.
        const int ww = qMin(w->sizeHint().width(), m.right() - start - m.numW - 6);
        const int cell = m.numW + 4 + ww + 22;
        // A cell moves to a new line only when it is not first on its line and its end (without
        // the trailing 22 px gap) passes the right edge. For example, with start 20, right 400 and
        // cells of 150: 20 and 170 fit, but 320+128 = 448 does not, so the third cell wraps.
        if (x > start && x + cell - 22 > m.right()) {
            x = start;
            c.y += m.H + 2;
        }
        addNumber(c.w, f->number(), x, c.y);
        w->setGeometry(x + m.numW + 4, c.y, ww, m.H);
        x += cell;
    }
    c.y += m.H + m.gap;
}

// ownLabels means each field shows its own caption (series rows): no shared column header and no
// side caption column.
void FormSheetBuilder::layoutRun(Canvas& c, const QList<RunRow>& rows, bool ownLabels) {
    const Metrics& m = *m_;
    auto cellBox = [&](const FormField* f) { return qMin(boxWidth(f->def()), m.contentW / 2); };

    // Columns by caption: a field joins the column of its caption when that lies to the right of
    // the row's previous field, so "Przychód" stays under "Przychód" in every row. A caption the
    // run has not seen takes the next column (showing its own caption); unseen captions in front
    // of the first known one ("(tytuł)" before "Podatnik") stand under the row's caption instead.
    QStringList cols;
    // For example, a first row "A","B" makes columns [A,B]. A row "T","A","B" matches A at 0 and B
    // at 1, and T stands before the first match, so it gets -1. An unmatched caption after a match
    // takes prev+1, which may be an existing column with a different caption; it appends a new
    // column only past the end.
    QList<QList<int>> colOf; // -1: under the row's caption
    for (const RunRow& r : rows) {
        const int n = int(r.fields.size());
        QList<int> cs(n, -2);
        int prev = -1, firstMatched = -1;
        for (int j = 0; j < n; ++j)
            for (int k = prev + 1; k < cols.size(); ++k)
                if (cols[k] == r.fields[j]->label()) {
                    cs[j] = prev = k;
                    if (firstMatched < 0) firstMatched = j;
                    break;
                }
        prev = -1;
        for (int j = 0; j < n; ++j) {
            if (firstMatched > 0 && j < firstMatched) {
                cs[j] = -1;
                continue;
            }
            if (cs[j] <= prev) cs[j] = prev + 1;
            if (cs[j] >= cols.size()) cols << r.fields[j]->label();
            prev = cs[j];
        }
        colOf << cs;
    }
    const int ncols = int(cols.size());
    // Each column is as wide as its widest box (at least 40). leadW sums the cells that stand
    // under row captions.
    QList<int> colBox(ncols, 40);
    int leadW = 0;
    for (int r = 0; r < rows.size(); ++r)
        for (int j = 0; j < rows[r].fields.size(); ++j) {
            const int col = colOf[r][j];
            if (col >= 0)
                colBox[col] = qMax(colBox[col], cellBox(rows[r].fields[j]));
            else
                leadW += m.numW + 4 + cellBox(rows[r].fields[j]) + 6;
        }
    int total = 0;
    for (int b : colBox)
        total += m.numW + 4 + b + 6;
    // Row captions stand in a label column on the left when the columns fit after it and the lead
    // cells fit inside it. Otherwise captions go above the cells, which start at the indent.
    const bool side = !ownLabels && m.labelCol + total <= m.contentW + 6 && leadW <= m.labelCol - m.indent;
    const int cellsX = side ? m.margin + m.labelCol : m.margin + m.indent;
    const bool wrap = cellsX + total > m.right() + 6; // too wide for one line: cells flow on
    const bool shared = !ownLabels && !wrap;          // column captions shown once above the run
    // Each column starts after the previous one's number, 4 px, its box width and 6 px.
    QList<int> colX(ncols, cellsX);
    for (int k = 1; k < ncols; ++k)
        colX[k] = colX[k - 1] + m.numW + 4 + colBox[k - 1] + 6;
    // Aligned columns give a caption the column's width plus 10; otherwise it gets at least 140 px
    // or the box width.
    auto labelWidth = [&](int col, const FormField* f) {
        return col >= 0 && !wrap ? qMax(40, colBox[col] + 10) : qMax(140, cellBox(f));
    };

    // The field that shows each column's caption; the others of the column highlight it.
    QList<FormField*> owner(ncols, nullptr);
    int headerH = 0;
    // The owner is the first non-choice field whose label equals its column's caption. headerH is
    // the tallest owner caption in the small font, wrapped to its width.
    if (shared)
        for (int r = 0; r < rows.size(); ++r)
            for (int j = 0; j < rows[r].fields.size(); ++j) {
                FormField* f = rows[r].fields[j];
                const int col = colOf[r][j];
                if (col >= 0 && !owner[col] && !IsChoice(f) && !f->label().isEmpty() &&
                    f->label() == cols[col]) {
                    owner[col] = f;
                    headerH = qMax(headerH, TextHeight(m.small, f->label(), labelWidth(col, f)));
                }
            }
    // Choices and empty labels never get one. Without a shared header, and for lead cells, any
    // other label does. Otherwise a label is shown only when it differs from its column owner's
    // caption.
    auto needsOwnLabel = [&](int r, int j) {
        FormField* f = rows[r].fields[j];
        if (IsChoice(f) || f->label().isEmpty()) return false;
        const int col = colOf[r][j];
        if (!shared || col < 0) return true;
        return owner[col] != f && (!owner[col] || owner[col]->label() != f->label());
    };
    // Header space is reserved once, above the first row that has a column box.
    bool headerDone = headerH == 0;
    int headerY = 0;
    QHash<FormField*, QWidget*> made;
    QList<QPair<TMorvekEditBase*, FormField*>> links;

    // One cell: number, box and, where needed, its own caption right above the box.
    auto place = [&](int r, int j, int x, int y, QLabel* caption) {
        FormField* f = rows[r].fields[j];
        const int col = colOf[r][j];
        QWidget* w = hooks_.createField(f, c.w);
        made.insert(f, w);
        const int ww = IsChoice(f) ? qMin(w->sizeHint().width(), qMax(cellBox(f), 60)) : cellBox(f);
        w->setGeometry(x + m.numW + 4, y, ww, m.H);
        addNumber(c.w, f->number(), x, y);
        if (caption) rowCaptionOf_.insert(w, caption);
        auto* e = qobject_cast<TMorvekEditBase*>(w);
        const int lw = labelWidth(col, f);
        auto attach = [&](int top) {
            if (e) {
                e->setEditLabelFont(m.small);
                e->setEditLabelAlign(EditLabelAlign::elRelative);
                e->setEditLabelLeft(0);
                e->setEditLabelTop(top - y);
                e->setEditLabelWidth(lw);
                e->setEditLabel(f->label());
            } else {
                MakeLabel(c.w, f->label(), m.small, x + m.numW + 4, top, lw);
            }
        };
        if (needsOwnLabel(r, j)) {
            // The caption ends 1 px above the box; the subH reserved above y makes room for it.
            attach(y - TextHeight(m.small, f->label(), lw) - 1);
        } else if (shared && col >= 0 && !IsChoice(f)) {
            FormField* o = owner[col];
            // Column captions stand on the boxes: a one-line caption sits low in the header.
            if (o == f)
                attach(headerY + headerH - TextHeight(m.small, f->label(), lw));
            else if (o && e)
                links << qMakePair(e, o);
        }
        return x + m.numW + 4 + qMax(ww, col >= 0 && !wrap ? 0 : lw) + 6;
    };
    // The tallest own caption (plus 1 px) among either the lead cells or the column cells of row
    // r.
    auto ownLabelsHeight = [&](int r, bool lead) {
        int h = 0;
        for (int j = 0; j < rows[r].fields.size(); ++j)
            if ((colOf[r][j] < 0) == lead && needsOwnLabel(r, j))
                h = qMax(h, TextHeight(m.small, rows[r].fields[j]->label(),
                                       labelWidth(colOf[r][j], rows[r].fields[j])) +
                                1);
        return h;
    };

    for (int r = 0; r < rows.size(); ++r) {
        const RunRow& row = rows[r];
        bool hasBox = false, hasLead = false;
        for (int j = 0; j < row.fields.size(); ++j) {
            if (colOf[r][j] < 0)
                hasLead = true;
            else if (!IsChoice(row.fields[j]))
                hasBox = true;
        }
        const int subH = ownLabelsHeight(r, false);
        const int leadSubH = ownLabelsHeight(r, true);
        QLabel* caption = nullptr;
        int top = c.y;
        // Without the side column, the row caption takes a line of its own above the cells; series
        // rows show it in bold.
        if (!side && !row.caption.isEmpty()) {
            // A series row's caption heads a block of its own.
            caption = MakeLabel(c.w, row.caption, ownLabels ? m.bold : m.font, m.margin + m.indent, top,
                                m.contentW - m.indent);
            top += caption->height() + 3;
        }
        if (!headerDone && hasBox) {
            headerY = top;
            top += headerH + 2;
            headerDone = true;
        }
        int bottom = top;
        // Lead cells get their own line below the caption, with their captions above them.
        if (!side && hasLead) { // the cells in front of the columns get a line of their own
            int x = cellsX;
            for (int j = 0; j < row.fields.size(); ++j)
                if (colOf[r][j] < 0) x = place(r, j, x, top + leadSubH, caption);
            top += leadSubH + m.H + 4;
        }
        // In the side layout, the caption stands in the label column, centred on the box line.
        if (side && !row.caption.isEmpty())
            caption = MakeLabel(c.w, row.caption, m.font, m.margin + m.indent,
                                top + subH + (m.H - m.lineH) / 2 - 1, m.labelCol - m.indent - 10);
        int y = top + subH;
        // Cells are placed in lines: a cell goes to a new line when it is not first and would pass
        // the right edge by more than 6 px. Each line is lowered by its tallest own caption. The
        // last line's step is undone afterwards, so bottom = y + H is that line's foot.
        if (wrap) {
            // Lines of cells, each as wide as its box or its caption, each line as tall as its captions.
            QList<QList<int>> lines{{}};
            int x = cellsX;
            for (int j = 0; j < row.fields.size(); ++j) {
                if (colOf[r][j] < 0) continue;
                const FormField* f = row.fields[j];
                const int w = m.numW + 4 + qMax(cellBox(f), needsOwnLabel(r, j) ? labelWidth(-1, f) : 0) + 6;
                if (x > cellsX && x + w > m.right() + 6) {
                    lines.append(QList<int>());
                    x = cellsX;
                }
                lines.last() << j;
                x += w;
            }
            y = top;
            for (const QList<int>& line : lines) {
                int lineSub = 0;
                for (int j : line)
                    if (needsOwnLabel(r, j))
                        lineSub = qMax(
                            lineSub,
                            TextHeight(m.small, row.fields[j]->label(), labelWidth(-1, row.fields[j])) + 1);
                y += lineSub;
                int lx = cellsX;
                for (int j : line)
                    lx = place(r, j, lx, y, caption);
                y += m.H + 4;
            }
            y -= m.H + 4;
        } else {
            for (int j = 0; j < row.fields.size(); ++j)
                if (colOf[r][j] >= 0) place(r, j, colX[colOf[r][j]], y, caption);
        }
        bottom = y + m.H;
        if (caption) bottom = qMax(bottom, caption->geometry().bottom() + 1);
        // In the side layout, lead cells go under the row caption, starting at the indent.
        if (side && hasLead) { // under the caption, in the caption's column
            int lx = m.margin + m.indent;
            const int ly = bottom + 4 + leadSubH;
            for (int j = 0; j < row.fields.size(); ++j)
                if (colOf[r][j] < 0) lx = place(r, j, lx, ly, caption);
            bottom = ly + m.H;
        }
        c.y = bottom + m.gap;
        // Notes that stand between rows are indented 16 px further than normal notes.
        for (const QString& note : row.notesAfter)
            layoutNote(c, note, m.indent + 16);
    }
    for (const auto& [e, o] : links)
        if (auto* target = qobject_cast<TMorvekEditBase*>(made.value(o))) e->setLinkToControlLabel(target);
}

// The template row is laid out from the series' template fields, then hidden and kept in
// seriesTemplates_. Row panels go into the container kept in seriesRows_. The add and remove
// buttons pass their own object names ("btn_<k>_add", "btn_<k>_Remove") to the hooks.
QWidget* FormSheetBuilder::buildSeries(int k, QWidget* sheet) {
    const Metrics& m = *m_;
    const SeriesDef* s = doc_.layout().seriesByK(k);
    auto* block = new QWidget(sheet);
    block->setObjectName(QStringLiteral("seriesBlock_%1").arg(k));
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The template row: hidden, it carries the numbers the rows are made from.
    auto* tpl = new QWidget(block);
    tpl->setObjectName(QStringLiteral("seriesPnl_%1").arg(k));
    Canvas tc{tpl, 0};
    RunRow tr;
    tr.caption = s->caption;
    for (int idx : s->templateFields)
        tr.fields << doc_.fieldAt(idx);
    layoutRun(tc, {tr}, true);
    tpl->setFixedSize(m.sheetW, tc.y);
    tpl->hide();
    v->addWidget(tpl);
    seriesTemplates_.insert(k, tpl);

    auto* rows = new QWidget(block);
    rows->setObjectName(QStringLiteral("seriesRows_%1").arg(k));
    auto* rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    v->addWidget(rows);
    seriesRows_.insert(k, rows);

    auto* buttons = new QWidget(block);
    buttons->setFixedSize(m.sheetW, m.H + 2 * m.gap + 4);
    auto* add = new QPushButton(QStringLiteral("Dodaj"), buttons);
    add->setObjectName(QStringLiteral("btn_%1_add").arg(k));
    auto* remove = new QPushButton(QStringLiteral("Usuń"), buttons);
    remove->setObjectName(QStringLiteral("btn_%1_Remove").arg(k));
    int x = m.margin + m.indent + 14;
    for (QPushButton* b : {add, remove}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        const int bw = qMax(80, b->sizeHint().width());
        b->setGeometry(x, m.gap, bw, m.H + 2);
        x += bw + 8;
    }
    QObject::connect(add, &QPushButton::clicked, add, [this, add] { hooks_.addRow(add->objectName()); });
    QObject::connect(remove, &QPushButton::clicked, remove,
                     [this, remove] { hooks_.removeRow(remove->objectName()); });
    v->addWidget(buttons);

    // Rows the document already has (a stored document opened for editing).
    QList<int> existing;
    for (int i = 0; i < doc_.fieldCount(); ++i) {
        const FormField* f = doc_.fieldAt(i);
        if (f->seriesK() == k && f->seriesRow() > 0 && !existing.contains(f->seriesRow()))
            existing << f->seriesRow();
    }
    for (int row : existing)
        BuildSeriesRow(k, row);
    return block;
}

// Both the row container and the series definition must exist. An old panel for the same row
// number is dropped first, so a rebuild never duplicates it. Every '@' in the caption becomes the
// row number, so "@." becomes "2." for row 2. The fields are taken in document order.
void FormSheetBuilder::BuildSeriesRow(int k, int i) {
    QWidget* rows = seriesRows_.value(k);
    const SeriesDef* s = doc_.layout().seriesByK(k);
    if (!rows || !s) return;
    DropSeriesRow(k, i);
    auto* panel = new QWidget(rows);
    panel->setObjectName(QStringLiteral("seriesPnl_%1_%2").arg(k).arg(i));
    RunRow r;
    r.caption = QString(s->caption).replace(u'@', QString::number(i));
    for (int j = 0; j < doc_.fieldCount(); ++j) {
        FormField* f = doc_.fieldAt(j);
        if (f->seriesK() == k && f->seriesRow() == i) r.fields << f;
    }
    Canvas pc{panel, 0};
    layoutRun(pc, {r}, true);
    panel->setFixedSize(m_->sheetW, pc.y);
    rows->layout()->addWidget(panel);
    panel->show();
    // Positions are needed at once (keyboard order), not after the next layout pass.
    for (QWidget* w = rows; w; w = w->parentWidget()) {
        if (w->layout()) w->layout()->activate();
        if (qobject_cast<QScrollArea*>(w)) break;
    }
}

// Only a direct child of the row container with the panel's name is removed. The hooks are told of
// the panel before it is deleted, and a missing container or panel does nothing.
void FormSheetBuilder::DropSeriesRow(int k, int i) {
    QWidget* rows = seriesRows_.value(k);
    if (!rows) return;
    auto* panel = rows->findChild<QWidget*>(QStringLiteral("seriesPnl_%1_%2").arg(k).arg(i),
                                            Qt::FindDirectChildrenOnly);
    if (!panel) return;
    hooks_.forget(panel);
    delete panel;
}
