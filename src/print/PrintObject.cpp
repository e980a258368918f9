/*
 * Records a print script's text and drawing calls as per-page lists of commands in inches, and
 * replays those lists onto any QPainter to make a PDF, a preview image or the picture a flood fill
 * needs. TMWPrintObject keeps the state the calls share: the current line and column, font, pen
 * and brush, margins, the detail area, header and footer bands and the page-number format. A run
 * goes Start, then writes and draws with NewLine and NewPage as needed, then Finish, which closes
 * the last page and stamps each page's total and size. WritePdf and RenderPage then read the
 * finished pages through ReplayPage, and text is measured on a 1200 dpi device so recorded and
 * printed widths agree.
 */
#include "print/PrintObject.h"

#include "util/Interaction.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSaveFile>
#include <cmath>
#include <new>
#include <optional>

namespace {

// Resolution of the measuring device and also of the PDF writer, so both see the same text widths.
constexpr double kMetricsDpi = 1200.0;

// Text is measured on a high-resolution surface, the same resolution the PDF output uses, so
// widths measured while recording are the widths printed.
const QImage& metricsDevice() {
    // Built once on first use; a 1x1 image is enough, since only its resolution matters to font
    // metrics.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        // Qt stores resolution per metre: 1200 / 0.0254 rounds to 47244 dots per metre.
        const int dpm = int(std::lround(kMetricsDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

// Compares every PrintFont field that changes text metrics; the colour is left out, as it changes
// no width.
bool sameFont(const PrintFont& a, const PrintFont& b) {
    return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut;
}

// Scripts measure the same few fonts over and over; the last metrics are kept.
const QFontMetricsF& metricsFor(const PrintFont& f) {
    // Per-thread cache of one font: the reference returned stays good until this thread asks for a
    // different font.
    static thread_local PrintFont last;
    static thread_local std::optional<QFontMetricsF> metrics;
    // The metrics are rebuilt only when the font differs from the last one asked for, or on the
    // first call.
    if (!metrics || !sameFont(last, f)) {
        metrics.emplace(QtFontFor(f), &metricsDevice());
        last = f;
    }
    return *metrics;
}

} // namespace

// Returns width by height in inches for portrait orientation; PageSizeInches swaps them for
// landscape.
QSizeF PaperInches(PaperSize size) {
    switch (size) {
    case PaperSize::Letter:
    case PaperSize::LetterSmall:
    case PaperSize::Note:
        return {8.5, 11};
    case PaperSize::Tabloid:
    case PaperSize::P11x17:
        return {11, 17};
    case PaperSize::Ledger:
        return {17, 11};
    case PaperSize::Legal:
        return {8.5, 14};
    case PaperSize::Statement:
        return {5.5, 8.5};
    case PaperSize::Executive:
        return {7.25, 10.5};
    // The ISO sizes exactly (A4 is 595.28 x 841.89 pt), not rounded to a tenth of an inch.
    case PaperSize::A3:
        // Millimetres divided by 25.4 give inches, so A4 is about 8.27 by 11.69.
        return QSizeF(297, 420) / 25.4;
    case PaperSize::A4:
        return QSizeF(210, 297) / 25.4;
    case PaperSize::A5:
        return QSizeF(148, 210) / 25.4;
    case PaperSize::B4:
        return {9.8, 13.9};
    case PaperSize::B5:
        return {7.2, 10.1};
    case PaperSize::Folio:
        return {8.5, 13};
    case PaperSize::Quarto:
        return {8.5, 10.8};
    case PaperSize::P10x14:
        return {10, 14};
    case PaperSize::Env9:
        return {3.875, 8.875};
    case PaperSize::Env10:
        return {4.125, 9.5};
    case PaperSize::Env11:
        return {4.5, 10.375};
    case PaperSize::Env12:
        return {4.75, 11};
    case PaperSize::Env14:
        return {5, 11.5};
    case PaperSize::EnvDL:
        return {4.3, 8.7};
    case PaperSize::EnvC3:
        return {12.8, 18};
    case PaperSize::EnvC4:
        return {9, 12.8};
    case PaperSize::EnvC5:
        return {6.4, 9.0};
    case PaperSize::EnvC6:
        return {4.5, 6.4};
    case PaperSize::EnvC65:
        return {4.5, 9};
    case PaperSize::EnvB4:
        return {9.8, 13.9};
    case PaperSize::EnvB5:
        return {6.9, 9.8};
    case PaperSize::EnvB6:
        return {6.9, 4.9};
    case PaperSize::EnvItaly:
        return {4.3, 9.1};
    case PaperSize::EnvMonarch:
        return {3.875, 7.5};
    case PaperSize::EnvPersonal:
        return {3.625, 6.5};
    case PaperSize::TBA1:
    case PaperSize::TBA2:
    case PaperSize::TBA3:
    case PaperSize::TBA4:
        // These sizes have no dimensions: a zero size makes PageSizeInches(index) fall back to the
        // object's paper, and it gives FloodFill and RenderPage an empty area.
        return {0, 0};
    }
    // A value outside the switch is treated as A4.
    return QSizeF(210, 297) / 25.4;
}

// Maps a font name to one of four families, testing in this order: monospaced, serif, known sans
// names, then DejaVu Sans for anything else.
QString MappedFontFamily(const QString& windowsName) {
    // Matching ignores case and surrounding spaces: " courier new " becomes "COURIER NEW" and maps
    // to Liberation Mono.
    const QString n = windowsName.trimmed().toUpper();
    if (n.contains(u"COURIER") || n.contains(u"MONO") || n == u"FIXEDSYS" || n == u"LUCIDA CONSOLE")
        return QStringLiteral("Liberation Mono");
    // A name holding both SERIF and SANS, such as "MS SANS SERIF", is not serif; it falls to the
    // sans test below.
    if (n.contains(u"TIMES") || (n.contains(u"SERIF") && !n.contains(u"SANS")) || n == u"GEORGIA")
        return QStringLiteral("Liberation Serif");
    // An empty name counts as sans, so a font with no name still prints as Liberation Sans.
    if (n == u"ARIAL" || n == u"MS SANS SERIF" || n == u"HELVETICA" || n == u"MICROSOFT SANS SERIF" ||
        n.startsWith(u"ARIAL ") || n == u"TAHOMA" || n == u"VERDANA" || n == u"SANS SERIF" || n.isEmpty())
        return QStringLiteral("Liberation Sans");
    return QStringLiteral("DejaVu Sans");
}

// Builds the QFont used both for measuring and for drawing, so the two see the same font.
QFont QtFontFor(const PrintFont& f) {
    QFont font(MappedFontFamily(f.name));
    // A size of zero or below prints at 8 points.
    font.setPointSizeF(f.size > 0 ? f.size : 8);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

TMWPrintObject::TMWPrintObject() = default;

// Converts a value in the script's current unit to inches; millimetres divide by 25.4 and pixels
// by the recording resolution.
double TMWPrintObject::toInches(double v) const {
    switch (Measurement) {
    case MeasureType::Inches:
        return v;
    case MeasureType::MM:
        return v / 25.4;
    case MeasureType::Pixels:
        return v / kRecordingDpi;
    }
    return v;
}

// The inverse of toInches, used to hand positions back to the script in its own unit.
double TMWPrintObject::fromInches(double v) const {
    switch (Measurement) {
    case MeasureType::Inches:
        return v;
    case MeasureType::MM:
        return v * 25.4;
    case MeasureType::Pixels:
        return v * kRecordingDpi;
    }
    return v;
}

QSizeF TMWPrintObject::PageSizeInches() const {
    QSizeF s = PaperInches(Paper);
    return Orient == Orientation::Landscape ? s.transposed() : s;
}

// A page carries its own size once Finish or AppendPages has stamped it; otherwise, or for an
// index out of range, the object's current paper is used.
QSizeF TMWPrintObject::PageSizeInches(int pageIndex) const {
    if (pageIndex >= 0 && pageIndex < pages_.size() && !pages_[pageIndex].size.isEmpty())
        return pages_[pageIndex].size;
    return PageSizeInches();
}

// Copies the other object's pages after these, each with its size fixed from the other object so
// its paper goes with it.
void TMWPrintObject::AppendPages(const TMWPrintObject& other) {
    for (int i = 0; i < other.PageCount(); ++i) {
        PrintPage page = other.pages_[i];
        page.size = other.PageSizeInches(i);
        pages_.append(std::move(page));
    }
}

// Every engine diagnostic goes through this one information box.
void PrintEngineMessage(const QString& text) {
    ShowBox(BoxInfo, text);
}

// Expands a printf-like format holding exactly one %d or %u (with optional '-', width and
// .precision); "%%" gives a literal percent. Returns false for zero or more placeholders, an
// unknown conversion, or width or precision above 100.
bool FormatPageNumber(const QString& format, int number, QString* out) {
    QString result;
    int placeholders = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch != u'%') {
            result += ch;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        // %[-][width][.precision]d
        qsizetype j = i + 1;
        const bool left = j < format.size() && format[j] == u'-';
        if (left) ++j;
        int width = 0, precision = -1;
        // Stopping once the value reaches 1000 keeps a long run of digits from overflowing; such a
        // width then fails the 100 limit below.
        while (j < format.size() && format[j].isDigit() && width < 1000)
            width = width * 10 + format[j++].digitValue();
        if (j < format.size() && format[j] == u'.') {
            precision = 0;
            ++j;
            while (j < format.size() && format[j].isDigit() && precision < 1000)
                precision = precision * 10 + format[j++].digitValue();
        }
        if (j >= format.size() || (format[j].toLower() != u'd' && format[j].toLower() != u'u') ||
            width > 100 || precision > 100)
            return false;
        // Widening to qint64 before abs keeps the smallest int from overflowing.
        QString digits = QString::number(std::abs(qint64(number)));
        // Precision pads with zeros: "%.3d" with 7 gives "007".
        if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
        if (number < 0) digits.prepend(u'-');
        // Width pads with spaces, after the sign: "%-4d" with 7 gives "7   ", "%4d" with -7 gives
        // "  -7".
        if (width > digits.size())
            digits = left ? digits + QString(width - digits.size(), u' ')
                          : QString(width - digits.size(), u' ') + digits;
        result += digits;
        ++placeholders;
        // i jumps to the conversion letter; the loop's ++i then moves past it.
        i = j;
    }
    // The result is written only after the whole format checked out, so a caller's string is
    // untouched on failure.
    if (placeholders != 1) return false;
    if (out) *out = result;
    return true;
}

// A format that fails gives an empty text; with withTotal, page 2 of 5 with "%d" becomes "2 of 5".
QString PageNumberText(const PrintCommand& marker, const PrintPage& page) {
    QString text;
    if (!FormatPageNumber(marker.text, page.number, &text)) return QString();
    if (marker.withTotal) text += QStringLiteral(" of ") + QString::number(page.total);
    return text;
}

// Automatic paging is off while a handler runs, so text the handler writes past the bottom cannot
// start another page from inside NewPage; the earlier setting comes back afterwards.
void TMWPrintObject::fire(const std::function<void()>& event) {
    if (!event) return;
    const bool paging = AutomaticPaging;
    AutomaticPaging = false;
    event();
    AutomaticPaging = paging;
}

// Resets all recording state and opens page 1: margins span the whole page, the detail area is the
// full page height, and header, footer and the size tally start empty.
bool TMWPrintObject::Start() {
    pages_.clear();
    recordedBytes_ = 0;
    recordedImages_.clear();
    PrintPage first;
    first.number = 1;
    pages_.append(first);
    open_ = true;
    cancelled_ = false;
    fontStack_.clear();
    positionStack_.clear();
    angle_ = 0;
    curX_ = curY_ = penX_ = penY_ = 0;
    detailTop_ = 0;
    detailBottom_ = PageSizeInches().height();
    marginLeft_ = marginTop_ = 0;
    marginRight_ = PageSizeInches().width();
    marginBottom_ = PageSizeInches().height();
    tab_ = 0;
    ClearHeaderFooter();
    pollTimer_.invalidate();
    progressOpen_ = false;
    // The progress window opens only when asked for and a progress object is set; progressOpen_
    // tells later calls it may be polled and closed.
    if (ShowProgress && Progress) {
        Progress->Open(QStringLiteral("Przygotowuję wydruk......."), QStringLiteral("Porzuć"), ShowCancelBtn,
                       ProgressBarMax);
        progressOpen_ = true;
    }
    return true;
}

// Only an open recording can be cancelled, so a second call does nothing and OnCancel fires once.
void TMWPrintObject::Cancel() {
    if (!open_) return;
    open_ = false;
    cancelled_ = true;
    fire(OnCancel);
}

// Returns whether the run is cancelled; record asks this before every command, so a cancel stops
// further commands from being kept.
bool TMWPrintObject::PollProgress() {
    if (!open_ || !progressOpen_ || !Progress) return cancelled_;
    // The window needs a chance now and then, not on every drawing call.
    if (pollTimer_.isValid() && pollTimer_.elapsed() < 25) return cancelled_;
    pollTimer_.start();
    if (Progress->Poll()) Cancel();
    return cancelled_;
}

// Closes the last page, closes the progress window and stamps every page with the final count and
// the current paper size; a cancelled run ends with no pages.
void TMWPrintObject::Finish() {
    if (open_) {
        // completePage is what adds the header, footer and page number to the last page; a failure
        // there is reported and Finish still goes on.
        try {
            completePage();
        } catch (const std::exception&) {
            PrintEngineMessage(QStringLiteral("Error in completing last page."));
        }
    }
    if (progressOpen_ && Progress) Progress->Close();
    progressOpen_ = false;
    open_ = false;
    angle_ = 0;
    // Clearing first means a cancelled run gives PageCount 0, and WritePdf or a preview then has
    // nothing to show.
    if (cancelled_) pages_.clear();
    for (PrintPage& page : pages_) {
        page.total = int(pages_.size());
        page.size = PageSizeInches();
    }
    ClearHeaderFooter();
    fire(PrintDone);
}

// Adds the header and footer bands and the page-number command to the page being closed.
void TMWPrintObject::completePage() {
    if (pages_.isEmpty()) return;
    PrintPage& page = pages_.last();
    // The header and footer bands go underneath what the page printed itself.
    QList<PrintCommand> bands;
    appendBand(bands, header_, headerFrame_);
    appendBand(bands, footer_, footerFrame_);
    // Prepending puts the bands first in the list, so replay draws them before, and so under, the
    // page's own commands.
    if (!bands.isEmpty()) page.commands = bands + page.commands;
    // The page number is appended last so it is drawn on top; its text is made only at replay,
    // when the total is known.
    if (PrintPageNumbers && !pageFormat_.isEmpty()) {
        PrintCommand c;
        c.kind = PrintCommand::PageNumber;
        c.text = pageFormat_;
        c.withTotal = ShowTotalPages;
        c.font = pageFont_;
        c.align = pageAlign_ == TextAlign::Left ? u'L' : pageAlign_ == TextAlign::Right ? u'R' : u'C';
        // p1 holds the left margin and the line's position; p2 holds the right margin and the page
        // width, which replay uses for right and centred alignment.
        c.p1 = QPointF(marginLeft_, pageY_);
        c.p2 = QPointF(marginRight_, PageSizeInches().width());
        page.commands.append(c);
    }
}

// A band's frame is recorded before its lines so the lines show over a filled frame.
void TMWPrintObject::appendBand(QList<PrintCommand>& into, const HeaderLine (&lines)[kMaxHeaderLines],
                                const HeaderFrame& frame) {
    if (frame.set) {
        PrintCommand c;
        c.kind = PrintCommand::FilledBox;
        c.p1 = frame.rect.topLeft();
        c.p2 = frame.rect.bottomRight();
        // A frame without a valid colour is filled transparent, leaving only its outline.
        c.fill = frame.fill.isValid() ? frame.fill : QColor(Qt::transparent);
        c.outline = frame.width > 0;
        c.penWidth = penInches(frame.width, false);
        c.pen = pen_;
        into.append(c);
    }
    for (const HeaderLine& line : lines) {
        // Lines never set, or set to empty text, are skipped.
        if (line.text.isEmpty()) continue;
        PrintCommand c;
        c.kind = PrintCommand::Text;
        c.text = line.text;
        c.font = line.font;
        // The horizontal position is fixed here from the line's own font and alignment, against
        // the current margins.
        c.p1 = QPointF(alignedX(line.text, line.font, line.align), line.y);
        into.append(c);
    }
}

// Closes the current page, runs OnNewPage, opens the next page and runs AfterNewPage, with the
// current font saved across both handlers so their font changes do not leak into the page text.
void TMWPrintObject::NewPage() {
    if (!open_) return;
    SaveFont();
    completePage();
    fire(OnNewPage);
    // A handler may cancel; then no page is added and the font is still restored.
    if (!open_) { // cancelled from the event
        RestoreFont();
        return;
    }
    PrintPage page;
    // Page numbers run 1, 2, 3 in the order pages are opened.
    page.number = int(pages_.size()) + 1;
    pages_.append(page);
    curY_ = detailTop_;
    curX_ = 0;
    fire(AfterNewPage);
    RestoreFont();
    if (progressOpen_ && Progress && ProgressBarMax > 0)
        Progress->SetPosition((int(pages_.size()) * std::max(1, ProgressBarInc)) % (ProgressBarMax + 1));
    PollProgress();
}

void TMWPrintObject::NewLine() {
    // LineHeight is in the script's unit, so it is converted back to inches.
    const double lh = LineHeight() == 0 ? 0 : toInches(LineHeight());
    // A new page starts when fewer than two lines fit: with lines of 0.2 in, the line at 10.7 and
    // the bottom at 11, 10.7 + 0.4 = 11.1 is past it.
    if (AutomaticPaging && curY_ + 2 * lh > detailBottom_) {
        NewPage();
        curY_ = detailTop_;
        return;
    }
    curY_ += lh;
}

void TMWPrintObject::record(PrintCommand c) {
    // Commands made while no recording is open or after a cancel are dropped.
    if (!open_ || pages_.isEmpty() || PollProgress()) return;
    // Estimated memory: the command itself, two bytes per character of text and font name, and the
    // point list.
    recordedBytes_ += qint64(sizeof(PrintCommand)) + (c.text.size() + c.font.name.size()) * 2 +
                      c.points.size() * qint64(sizeof(QPointF));
    // An image shared by many commands is counted once, by Qt's cache key.
    if (c.image && !recordedImages_.contains(c.image->cacheKey())) {
        recordedImages_.insert(c.image->cacheKey());
        recordedBytes_ += c.image->sizeInBytes();
    }
    // Going over the limit throws, stopping the script rather than letting pages grow without
    // bound.
    if (recordedBytes_ > kMaxRecordedBytes)
        throw PrintError(QStringLiteral("Wydruk jest za duży: strony zajęłyby ponad %1 MB pamięci")
                             .arg(kMaxRecordedBytes / (1024 * 1024))
                             .toStdString());
    pages_.last().commands.append(std::move(c));
}

// x and y are in the script's unit; -1 means the current position (or the next line, for y),
// another negative x means the left margin, and another negative y keeps the current line.
void TMWPrintObject::WriteText(const QString& text, double x, double y) {
    if (!open_) return;
    double xi;
    if (x >= 0)
        xi = toInches(x);
    else if (x == -1)
        xi = curX_;
    else
        xi = marginLeft_;
    if (tab_ > 0) xi += tab_;
    if (y >= 0) {
        // A given y is clamped to the page height so text cannot be placed below the page.
        curY_ = std::min(toInches(y), PageSizeInches().height());
    } else if (y == -1) {
        NewLine();
    } else if (AutomaticPaging && curY_ > detailBottom_) {
        NewPage();
    }
    PrintCommand c;
    c.kind = PrintCommand::Text;
    c.p1 = QPointF(std::max(0.0, xi), curY_);
    c.text = text;
    c.font = font_;
    c.angle = angle_;
    c.opaque = !Transparent;
    c.fill = brush_;
    // Only unrotated text moves the column on, to the end of the text, so the next -1 x follows
    // it.
    if (angle_ == 0) curX_ = c.p1.x() + TextWidthPixels(text) / kRecordingDpi;
    record(std::move(c));
}

// x is where the text should end: its width is taken off before WriteText places the left edge.
void TMWPrintObject::WriteTextRight(const QString& text, double x, double y) {
    WriteText(text, fromInches(toInches(x) - TextWidthPixels(text) / kRecordingDpi), y);
}

// x is the text's centre: half its width is taken off.
void TMWPrintObject::WriteTextCenter(const QString& text, double x, double y) {
    WriteText(text, fromInches(toInches(x) - TextWidthPixels(text) / kRecordingDpi / 2), y);
}

// Returns the left edge in inches; centred text is centred on the whole page width, not between
// the margins, and right-aligned text ends at the right margin, never going left of 0.
double TMWPrintObject::alignedX(const QString& text, const PrintFont& font, TextAlign align) const {
    const double width = metricsFor(font).horizontalAdvance(text) / kMetricsDpi;
    switch (align) {
    case TextAlign::Left:
        return marginLeft_;
    case TextAlign::Center:
        return std::max(0.0, (PageSizeInches().width() - width) / 2);
    case TextAlign::Right:
        return std::max(0.0, marginRight_ - width);
    }
    return marginLeft_;
}

// alignedX gives inches, so they are turned back into the script's unit, which WriteText expects.
void TMWPrintObject::WriteTextPageCenter(const QString& text, double y) {
    WriteText(text, fromInches(alignedX(text, font_, TextAlign::Center)), y);
}

void TMWPrintObject::WriteTextMarginRight(const QString& text, double y) {
    WriteText(text, fromInches(alignedX(text, font_, TextAlign::Right)), y);
}

// Columns are numbered from 1; a wrong number shows a message and writes nothing.
void TMWPrintObject::WriteColumn(int column, const QString& text, double y) {
    if (column < 1 || column > kMaxColumns) {
        PrintEngineMessage(QStringLiteral("Column value must be between 1 and %1.").arg(kMaxColumns));
        return;
    }
    // Column positions are kept in inches and start at 0 until SetColumn sets them.
    WriteText(text, fromInches(columns_[column - 1]), y);
}

void TMWPrintObject::WriteColumnRight(int column, const QString& text, double y) {
    if (column < 1 || column > kMaxColumns) {
        PrintEngineMessage(QStringLiteral("Column value must be between 1 and %1.").arg(kMaxColumns));
        return;
    }
    // The text ends at the column position; a text too wide for it starts at the page's left edge.
    const double x = columns_[column - 1] - TextWidthPixels(text) / kRecordingDpi;
    WriteText(text, fromInches(std::max(0.0, x)), y);
}

bool TMWPrintObject::SetColumn(int column, double position) {
    if (column < 1 || column > kMaxColumns) {
        PrintEngineMessage(QStringLiteral("Column value must be between 1 and %1.").arg(kMaxColumns));
        return false;
    }
    columns_[column - 1] = toInches(position);
    return true;
}

void TMWPrintObject::ClearColumns() {
    for (double& c : columns_)
        c = 0;
}

// Each margin is clamped into the page, and right and bottom never come before left and top: left
// 2 and right 1 in inches give a right margin of 2.
void TMWPrintObject::SetMargins(double left, double top, double right, double bottom) {
    const QSizeF page = PageSizeInches();
    marginLeft_ = std::clamp(toInches(left), 0.0, page.width());
    marginTop_ = std::clamp(toInches(top), 0.0, page.height());
    marginRight_ = std::clamp(toInches(right), marginLeft_, page.width());
    marginBottom_ = std::clamp(toInches(bottom), marginTop_, page.height());
}

// Lines are numbered from 1; numbers out of range are ignored silently, and text is cut to
// kMaxHeaderText characters.
void TMWPrintObject::SetHeaderLine(int line, const QString& text, TextAlign align, const PrintFont& font,
                                   double y) {
    if (line < 1 || line > kMaxHeaderLines) return;
    header_[line - 1] = {text.left(kMaxHeaderText), align, font, toInches(y)};
}

void TMWPrintObject::SetFooterLine(int line, const QString& text, TextAlign align, const PrintFont& font,
                                   double y) {
    if (line < 1 || line > kMaxHeaderLines) return;
    footer_[line - 1] = {text.left(kMaxHeaderText), align, font, toInches(y)};
}

// A frame set here is drawn on every page completed until Start, Finish or ClearHeaderFooter
// clears it.
void TMWPrintObject::SetHeaderFrame(double left, double top, double right, double bottom, int lineWidth,
                                    const QColor& fill) {
    headerFrame_ = {
        true, QRectF(QPointF(toInches(left), toInches(top)), QPointF(toInches(right), toInches(bottom))),
        lineWidth, fill};
}

void TMWPrintObject::SetFooterFrame(double left, double top, double right, double bottom, int lineWidth,
                                    const QColor& fill) {
    footerFrame_ = {
        true, QRectF(QPointF(toInches(left), toInches(top)), QPointF(toInches(right), toInches(bottom))),
        lineWidth, fill};
}

void TMWPrintObject::ClearHeaderFooter() {
    for (int i = 0; i < kMaxHeaderLines; ++i)
        header_[i] = footer_[i] = HeaderLine();
    headerFrame_ = footerFrame_ = HeaderFrame();
}

// The format is tried with the number 1 first, so a bad format is reported now rather than at each
// page.
bool TMWPrintObject::SetPageNumberFormat(const QString& format, TextAlign align, const PrintFont& font,
                                         double y) {
    if (!FormatPageNumber(format, 1, nullptr)) {
        PrintEngineMessage(QStringLiteral("Error in page number formatting."));
        return false;
    }
    pageFormat_ = format;
    pageAlign_ = align;
    pageFont_ = font;
    pageY_ = toInches(y);
    return true;
}

// Changes only the style flags; name, size and colour stay.
void TMWPrintObject::SetFontStyle(bool bold, bool italic, bool underline, bool strikeOut) {
    font_.bold = bold;
    font_.italic = italic;
    font_.underline = underline;
    font_.strikeOut = strikeOut;
}

// At most ten positions are kept; further saves are dropped, while restores still take the newest
// kept one.
void TMWPrintObject::SavePosition() {
    if (positionStack_.size() < 10) positionStack_.append(curY_);
}

void TMWPrintObject::RestorePosition() {
    if (!positionStack_.isEmpty()) curY_ = positionStack_.takeLast();
}

// Whole lines left between the current position and the bottom of the detail area: from 10 in down
// to 11 in with 0.25 in lines gives 4.
int TMWPrintObject::LinesLeft() const {
    const double lh = LineHeightPixels() / kRecordingDpi;
    return lh > 0 ? std::max(0, int((detailBottom_ - curY_) / lh)) : 0;
}

// Greedy word wrap into out, with the current font: words are added to a line until it would pass
// the width, so a single word wider than the width stays on a line of its own, unbroken.
void TMWPrintObject::wrapLines(const QString& input, double widthInches, QStringList& out) const {
    QString text = input;
    // A tab counts as two spaces, and every line ending becomes '\n'.
    text.replace(u'\t', QStringLiteral("  "));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Trailing line breaks would only give empty lines at the end.
    while (text.endsWith(u'\n'))
        text.chop(1);
    const QFontMetricsF& fm = metricsFor(font_);
    const double limit = widthInches * kMetricsDpi;
    // Each paragraph starts a new line; an empty paragraph inside the text yields an empty line.
    for (const QString& para : text.split(u'\n')) {
        const QStringList words = para.split(u' ');
        QString line;
        for (const QString& w : words) {
            const QString candidate = line.isEmpty() ? w : line + u' ' + w;
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > limit) {
                out.append(line);
                line = w;
            } else {
                line = candidate;
            }
        }
        out.append(line);
    }
    // Empty lines at the end are dropped, so a text of only spaces or breaks records nothing.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
}

// left and right are in the script's unit; y takes -1 for the next line, -2 for the current
// position, or an absolute position.
void TMWPrintObject::WriteWrapped(const QString& text, double left, double right, double y,
                                  bool keepTogether) {
    if (!open_) return;
    QStringList lines;
    wrapLines(text, toInches(right) - toInches(left), lines);
    if (y == -1)
        NewLine();
    else if (y != -2)
        curY_ = toInches(y);
    // With keepTogether, a block that does not fit on what is left moves to a new page; a block
    // longer than a whole page still runs over.
    if (keepTogether && LinesLeft() < lines.size()) NewPage();
    // The line height is converted back from the script's unit to inches.
    const double lh = toInches(LineHeight());
    for (const QString& line : lines) {
        // Unlike NewLine, each line checks only that it fits itself above the bottom.
        if (AutomaticPaging && curY_ + lh > detailBottom_) NewPage();
        PrintCommand c;
        c.kind = PrintCommand::Text;
        c.p1 = QPointF(std::max(0.0, toInches(left)), curY_);
        c.text = line;
        c.font = font_;
        c.opaque = !Transparent;
        c.fill = brush_;
        record(std::move(c));
        curY_ += lh;
    }
}

// Width in recording pixels: the width at 1200 dpi scaled to the recording resolution, so 1200
// measured pixels is one inch of recording pixels.
double TMWPrintObject::TextWidthPixels(const QString& text) const {
    // A text is usually measured more than once in a row (placed, then its printed width).
    static thread_local QString lastText;
    static thread_local PrintFont lastFont;
    static thread_local double lastWidth = -1;
    // The cache holds one text and font per thread; a negative width means nothing measured yet.
    if (lastWidth >= 0 && text == lastText && sameFont(lastFont, font_)) return lastWidth;
    lastWidth = metricsFor(font_).horizontalAdvance(text) * kRecordingDpi / kMetricsDpi;
    lastText = text;
    lastFont = font_;
    return lastWidth;
}

// Width in the script's unit.
double TMWPrintObject::TextWidth(const QString& text) const {
    return fromInches(TextWidthPixels(text) / kRecordingDpi);
}

// Line height in recording pixels, from the font's full height at the measuring resolution.
double TMWPrintObject::LineHeightPixels() const {
    return metricsFor(font_).height() * kRecordingDpi / kMetricsDpi;
}

double TMWPrintObject::LineHeight() const {
    return fromInches(LineHeightPixels() / kRecordingDpi);
}

// Counts lines of the whole page height, not of the detail area or margins.
int TMWPrintObject::LinesPerPage() const {
    const double lh = LineHeightPixels();
    return lh > 0 ? int(PrintableSizePixels().height() / lh) : 0;
}

QSizeF TMWPrintObject::PrintableSizePixels() const {
    return PageSizeInches() * kRecordingDpi;
}

double TMWPrintObject::PageWidth() const {
    return fromInches(PageSizeInches().width());
}
double TMWPrintObject::PageHeight() const {
    return fromInches(PageSizeInches().height());
}

// The line is set one line above the top, so the first write with y = -1 steps onto the top of the
// area.
void TMWPrintObject::SetDetailArea(double top, double bottom) {
    detailTop_ = toInches(top);
    detailBottom_ = toInches(bottom);
    curY_ = detailTop_ - toInches(LineHeight());
}

// At most ten fonts are kept, as with positions.
void TMWPrintObject::SaveFont() {
    if (fontStack_.size() < 10) fontStack_.append(font_);
}

void TMWPrintObject::RestoreFont() {
    if (!fontStack_.isEmpty()) font_ = fontStack_.takeLast();
}

// A width in millimetres becomes inches; any other width is scaled by LineWidthFactor and read as
// recording pixels; zero gives a hairline at replay.
double TMWPrintObject::penInches(int width, bool mm) const {
    if (mm) return width / 25.4;
    return width * LineWidthFactor / kRecordingDpi;
}

void TMWPrintObject::DrawLine(int width, bool mm, double x1, double y1, double x2, double y2) {
    PrintCommand c;
    c.kind = PrintCommand::Line;
    c.p1 = QPointF(toInches(x1), toInches(y1));
    c.p2 = QPointF(toInches(x2), toInches(y2));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

// A zero width records nothing.
void TMWPrintObject::DrawFrame(int width, bool mm, double left, double top, double right, double bottom) {
    if (width == 0) return;
    PrintCommand c;
    c.kind = PrintCommand::Frame;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

void TMWPrintObject::DrawRoundFrame(int width, bool mm, double radius, double left, double top, double right,
                                    double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::RoundFrame;
    // Corner coordinates are whole units, as the rounded rectangle of the device takes them.
    c.p1 = QPointF(toInches(std::round(left)), toInches(std::round(top)));
    c.p2 = QPointF(toInches(std::round(right)), toInches(std::round(bottom)));
    // The radius is recorded as given; replay halves it when drawing.
    c.radius = toInches(std::round(radius));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

// This box's outline is always black, whatever pen is set.
void TMWPrintObject::DrawFilledBox(int width, const QColor& colour, bool mm, double left, double top,
                                   double right, double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::FilledBox;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.fill = colour;
    c.outline = width > 0;
    c.penWidth = penInches(width, mm);
    c.pen = Qt::black;
    record(std::move(c));
}

void TMWPrintObject::DrawFilledRoundBox(int width, const QColor& colour, double radius, double left,
                                        double top, double right, double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::FilledRoundBox;
    c.p1 = QPointF(toInches(std::round(left)), toInches(std::round(top)));
    c.p2 = QPointF(toInches(std::round(right)), toInches(std::round(bottom)));
    c.radius = toInches(std::round(radius));
    c.fill = colour;
    c.pen = colour;
    c.outline = width == 0;
    c.penWidth = width / kRecordingDpi;
    record(std::move(c));
}

void TMWPrintObject::DrawEllipse(int width, bool mm, double left, double top, double right, double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::Ellipse;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

// A null picture or a closed recording records nothing.
void TMWPrintObject::DrawGraphic(const QImage& picture, double x, double y, double width, double height) {
    if (picture.isNull() || !open_) return;
    PrintCommand c;
    c.kind = PrintCommand::Graphic;
    c.p1 = QPointF(toInches(x), toInches(y));
    c.p2 = QPointF(toInches(x + width), toInches(y + height));
    try {
        // The picture is held through a shared pointer so a command can be copied without copying
        // the pointer's target.
        c.image = std::make_shared<const QImage>(picture);
    } catch (const std::bad_alloc&) {
        PrintEngineMessage(QStringLiteral("Not enough memory for graphic."));
        return;
    } catch (const std::exception& e) {
        PrintEngineMessage(QStringLiteral("Error in TMWGrphic: ") + QString::fromUtf8(e.what()));
        return;
    }
    record(std::move(c));
}

void TMWPrintObject::DrawDrawing(std::shared_ptr<const PrintDrawing> drawing, double x, double y,
                                 double width, double height) {
    if (!drawing || !open_) return;
    PrintCommand c;
    c.kind = PrintCommand::Drawing;
    c.p1 = QPointF(toInches(x), toInches(y));
    c.p2 = QPointF(toInches(x + width), toInches(y + height));
    c.drawing = std::move(drawing);
    record(std::move(c));
}

// Builds a command from the pen, brush, style and line-width settings the shape calls share, with
// both corners converted to inches.
PrintCommand TMWPrintObject::shape(PrintCommand::Kind kind, double left, double top, double right,
                                   double bottom) const {
    PrintCommand c;
    c.kind = kind;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.pen = pen_;
    c.penStyle = penStyle_;
    c.penMode = penMode_;
    c.penWidth = penInches(lineWidth_, lineWidthMm_);
    c.fill = brush_;
    c.brushStyle = brushStyle_;
    return c;
}

void TMWPrintObject::Ellipse(double left, double top, double right, double bottom) {
    record(shape(PrintCommand::Ellipse, left, top, right, bottom));
}

void TMWPrintObject::FillRect(double left, double top, double right, double bottom) {
    record(shape(PrintCommand::FillRect, left, top, right, bottom));
}

void TMWPrintObject::FrameRect(double left, double top, double right, double bottom) {
    record(shape(PrintCommand::FrameRect, left, top, right, bottom));
}

void TMWPrintObject::RoundFrameRect(double left, double top, double right, double bottom, double radius) {
    // Corners are rounded to whole units before conversion, as for DrawRoundFrame.
    PrintCommand c = shape(PrintCommand::RoundFrame, std::round(left), std::round(top), std::round(right),
                           std::round(bottom));
    c.radius = toInches(std::round(radius));
    record(std::move(c));
}

void TMWPrintObject::Arc(double left, double top, double right, double bottom, double x3, double y3,
                         double x4, double y4) {
    // p3 and p4 are points whose directions from the box's centre mark where the arc starts and
    // ends.
    PrintCommand c = shape(PrintCommand::Arc, left, top, right, bottom);
    c.p3 = QPointF(toInches(x3), toInches(y3));
    c.p4 = QPointF(toInches(x4), toInches(y4));
    record(std::move(c));
}

void TMWPrintObject::Pie(double left, double top, double right, double bottom, double x3, double y3,
                         double x4, double y4) {
    PrintCommand c = shape(PrintCommand::Pie, left, top, right, bottom);
    c.p3 = QPointF(toInches(x3), toInches(y3));
    c.p4 = QPointF(toInches(x4), toInches(y4));
    record(std::move(c));
}

// Only sets where the next LineTo starts; nothing is recorded.
void TMWPrintObject::MoveTo(double x, double y) {
    penX_ = toInches(x);
    penY_ = toInches(y);
}

// The end point goes through shape for conversion, then the start is replaced by the pen position,
// and the pen moves to the end, so LineTo calls chain.
void TMWPrintObject::LineTo(double x, double y) {
    PrintCommand c = shape(PrintCommand::Line, 0, 0, x, y);
    c.p1 = QPointF(penX_, penY_);
    penX_ = c.p2.x();
    penY_ = c.p2.y();
    record(std::move(c));
}

// Both corners stay at zero; the points carry the shape.
void TMWPrintObject::Polyline(const QList<QPointF>& points) {
    PrintCommand c = shape(PrintCommand::Polyline, 0, 0, 0, 0);
    for (const QPointF& p : points)
        c.points.append(QPointF(toInches(p.x()), toInches(p.y())));
    record(std::move(c));
}

void TMWPrintObject::Polygon(const QList<QPointF>& points) {
    PrintCommand c = shape(PrintCommand::Polygon, 0, 0, 0, 0);
    for (const QPointF& p : points)
        c.points.append(QPointF(toInches(p.x()), toInches(p.y())));
    record(std::move(c));
}

namespace {

void replayCommands(const PrintPage& page, qsizetype count, QPainter& painter, double dpiX, double dpiY,
                    const QPointF& origin, bool antialias);

// Resolution at which an area to flood is found.
constexpr double kFloodDpi = 150.0;

} // namespace

// With surface true, fills the connected area of the given colour around the seed; with surface
// false, fills around the seed up to the given colour.
void TMWPrintObject::FloodFill(double x, double y, const QColor& colour, bool surface) {
    if (!open_ || pages_.isEmpty()) return;
    // Vector output knows no areas: the page as printed so far is rendered, the area found on
    // it, and the fill recorded as a picture of that area.
    const QSizeF inches = PageSizeInches();
    // The page in pixels at 150 dpi: 8.5 by 11 inches gives 1275 by 1650.
    const QSize size(int(std::ceil(inches.width() * kFloodDpi)), int(std::ceil(inches.height() * kFloodDpi)));
    const QPoint seed(int(toInches(x) * kFloodDpi), int(toInches(y) * kFloodDpi));
    // A seed off the page, or a page with no size, records nothing.
    if (size.isEmpty() || !QRect(QPoint(), size).contains(seed)) return;
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // Antialiasing is off so edges are not blended into colours that would break the
        // comparison with the target.
        replayCommands(pages_.last(), pages_.last().commands.size(), painter, kFloodDpi, kFloodDpi, QPointF(),
                       false);
    }
    // The alpha byte is forced to opaque on both sides, so only red, green and blue are compared.
    const QRgb target = colour.rgb() | 0xff000000u;
    const auto inside = [&](int px, int py) {
        const QRgb v = reinterpret_cast<const QRgb*>(page.constScanLine(py))[px] | 0xff000000u;
        return surface ? v == target : v != target;
    };
    // A seed that is not itself in the area fills nothing.
    if (!inside(seed.x(), seed.y())) return;
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    // Scanline fill: each popped point is widened left and right into a run and marked in the
    // mask, then one seed is pushed for each new run in the rows above and below.
    QList<QPoint> stack{seed};
    while (!stack.isEmpty()) {
        const QPoint p = stack.takeLast();
        int left = p.x(), right = p.x();
        uchar* row = mask.scanLine(p.y());
        // A point already marked by another run is skipped, so each pixel is filled once.
        if (row[p.x()]) continue;
        while (left > 0 && !row[left - 1] && inside(left - 1, p.y()))
            --left;
        while (right + 1 < size.width() && !row[right + 1] && inside(right + 1, p.y()))
            ++right;
        for (int i = left; i <= right; ++i)
            row[i] = 255;
        // A pixel is pushed only at the start of a stretch (the run's left end, or after a marked
        // or outside pixel), keeping the stack to one entry per stretch.
        for (int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < 0 || ny >= size.height()) continue;
            const uchar* next = mask.constScanLine(ny);
            for (int i = left; i <= right; ++i)
                if (!next[i] && inside(i, ny) && (i == left || next[i - 1] || !inside(i - 1, ny)))
                    stack.append(QPoint(i, ny));
        }
    }
    QImage fill(size, QImage::Format_ARGB32_Premultiplied);
    fill.fill(Qt::transparent);
    {
        QPainter painter(&fill);
        // The brush in its style fills the whole image; no brush style counts as solid.
        painter.fillRect(fill.rect(),
                         QBrush(brush_, brushStyle_ == Qt::NoBrush ? Qt::SolidPattern : brushStyle_));
        // DestinationIn keeps the brush only where the mask image below is opaque, so the fill is
        // the brush cut to the found area.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage alpha(size, QImage::Format_ARGB32_Premultiplied);
        alpha.fill(Qt::transparent);
        for (int py = 0; py < size.height(); ++py) {
            const uchar* m = mask.constScanLine(py);
            QRgb* a = reinterpret_cast<QRgb*>(alpha.scanLine(py));
            for (int px = 0; px < size.width(); ++px)
                if (m[px]) a[px] = 0xff000000u;
        }
        painter.drawImage(0, 0, alpha);
    }
    PrintCommand c;
    c.kind = PrintCommand::FloodFill;
    // The picture covers the whole page, so replay stretches it over the page at any resolution.
    c.p1 = QPointF(0, 0);
    c.p2 = QPointF(inches.width(), inches.height());
    c.pen = colour;
    c.surface = surface;
    c.image = std::make_shared<const QImage>(std::move(fill));
    record(std::move(c));
}

namespace {

// The message shown when replaying a command of this kind throws.
const char* replayError(PrintCommand::Kind kind) {
    switch (kind) {
    case PrintCommand::Text:
        return "Error Writing Line of Text.";
    case PrintCommand::Line:
    case PrintCommand::Frame:
        return "Error in Line Drawing command.";
    case PrintCommand::RoundFrame:
    case PrintCommand::FilledRoundBox:
        return "Error in RoundFrameRect command.";
    case PrintCommand::FilledBox:
    case PrintCommand::FillRect:
        return "Error in FillRect command.";
    case PrintCommand::Graphic:
        return "Error in Graphics Drawing routine.";
    case PrintCommand::Ellipse:
        return "Error in Ellipse command.";
    case PrintCommand::PageNumber:
        return "Error writing page number information.";
    case PrintCommand::FrameRect:
        return "Error in FrameRect command.";
    case PrintCommand::Arc:
        return "Error in Arc command.";
    case PrintCommand::Pie:
        return "Error in Pie command.";
    case PrintCommand::FloodFill:
        return "Error in FloodFill command.";
    case PrintCommand::Polyline:
        return "Error in PolyLine command.";
    case PrintCommand::Polygon:
        return "Error in Polygon command.";
    case PrintCommand::Drawing:
        return "Error in Graphics Drawing routine.";
    }
    return "Error Writing Line of Text.";
}

// Maps a pen mode to a raster operation; replay uses it only on devices that support raster
// operations, so elsewhere these modes draw as Copy.
QPainter::CompositionMode compositionFor(PenMode mode) {
    switch (mode) {
    case PenMode::Copy:
        return QPainter::CompositionMode_SourceOver;
    case PenMode::Xor:
        return QPainter::RasterOp_SourceXorDestination;
    case PenMode::Not:
        return QPainter::RasterOp_NotDestination;
    case PenMode::Merge:
        return QPainter::RasterOp_SourceOrDestination;
    case PenMode::Mask:
        return QPainter::RasterOp_SourceAndDestination;
    }
    return QPainter::CompositionMode_SourceOver;
}

// Angle (degrees, counter-clockwise from three o'clock) of the ray from the centre of the box
// through a point, on the circle the ellipse is drawn from.
double rayAngle(const QRectF& box, const QPointF& p) {
    // Dividing by the box's width and height maps the ellipse onto a circle, so a point's angle is
    // the one the drawing calls expect; y is negated because device y grows downward. For a 200 by
    // 100 box at the origin, (200, 50) gives 0 and (100, 0) gives 90.
    const QPointF c = box.center();
    // A box with no width or height uses a scale of 1 on that side instead of dividing by zero.
    const double sx = box.width() > 0 ? 1 / box.width() : 1, sy = box.height() > 0 ? 1 / box.height() : 1;
    return std::atan2(-(p.y() - c.y()) * sy, (p.x() - c.x()) * sx) * 180 / M_PI;
}

// Draws the first count commands of a page; positions are in inches and become device pixels by
// dpiX and dpiY plus origin.
void replayCommands(const PrintPage& page, qsizetype count, QPainter& painter, double dpiX, double dpiY,
                    const QPointF& origin, bool antialias) {
    const auto pt = [&](const QPointF& p) {
        return QPointF(origin.x() + p.x() * dpiX, origin.y() + p.y() * dpiY);
    };
    // Pen widths and radii use the larger resolution, so a line keeps its width on a device with
    // unequal resolutions.
    const double dpi = std::max(dpiX, dpiY);
    const auto penFor = [&](const PrintCommand& c) {
        QPen pen(c.pen);
        pen.setWidthF(c.penWidth * dpi);
        // A zero width gives a cosmetic pen: one device pixel at any resolution.
        pen.setCosmetic(c.penWidth == 0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setStyle(c.penStyle);
        return pen;
    };
    const auto brushFor = [](const PrintCommand& c) {
        return c.brushStyle == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(c.fill, c.brushStyle);
    };
    // Read once; devices without raster operations keep the normal composition for every command.
    const bool rasterOps =
        painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    for (qsizetype i = 0; i < count && i < page.commands.size(); ++i) {
        const PrintCommand& c = page.commands[i];
        try {
            if (c.penMode != PenMode::Copy && rasterOps)
                painter.setCompositionMode(compositionFor(c.penMode));
            switch (c.kind) {
            case PrintCommand::Text:
            case PrintCommand::PageNumber: {
                const QString text = c.kind == PrintCommand::Text ? c.text : PageNumberText(c, page);
                QFont f = QtFontFor(c.font);
                painter.setFont(f);
                // Metrics for the painter's own device, so the background and baseline fit the
                // text as this device draws it.
                const QFontMetricsF fm(f, painter.device());
                painter.setPen(c.font.color);
                QPointF at = pt(c.p1);
                // Left-aligned numbers keep p1, the left margin.
                if (c.kind == PrintCommand::PageNumber) {
                    const double width = fm.horizontalAdvance(text);
                    // Centred numbers are centred on the page width carried in p2.y; right-aligned
                    // ones end at the right margin carried in p2.x.
                    if (c.align == u'C')
                        at.setX(origin.x() + c.p2.y() * dpiX / 2 - width / 2);
                    else if (c.align == u'R')
                        at.setX(origin.x() + c.p2.x() * dpiX - width);
                }
                painter.save();
                // The text's top left is at p1; rotation turns about that point, and a positive
                // angle turns counter-clockwise on the page.
                painter.translate(at);
                if (c.angle != 0) painter.rotate(-c.angle);
                // An opaque text first fills its box in the command's fill colour.
                if (c.opaque) painter.fillRect(QRectF(0, 0, fm.horizontalAdvance(text), fm.height()), c.fill);
                // The baseline sits an ascent below the top, so p1 is the top of the text.
                painter.drawText(QPointF(0, fm.ascent()), text);
                painter.restore();
                break;
            }
            case PrintCommand::Line:
                painter.setPen(penFor(c));
                painter.drawLine(pt(c.p1), pt(c.p2));
                break;
            case PrintCommand::Frame:
                painter.setPen(penFor(c));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(pt(c.p1), pt(c.p2)).normalized());
                break;
            case PrintCommand::RoundFrame:
            case PrintCommand::FilledRoundBox: {
                if (c.kind == PrintCommand::FilledRoundBox)
                    painter.setBrush(c.fill);
                else
                    painter.setBrush(Qt::NoBrush);
                if (c.outline)
                    painter.setPen(penFor(c));
                else
                    painter.setPen(Qt::NoPen);
                // The recorded value is halved into the radius drawRoundedRect takes.
                const double r = c.radius * dpi / 2;
                painter.drawRoundedRect(QRectF(pt(c.p1), pt(c.p2)).normalized(), r, r);
                break;
            }
            // The fill goes first, then the outline on top when asked for.
            case PrintCommand::FilledBox: {
                const QRectF r = QRectF(pt(c.p1), pt(c.p2)).normalized();
                painter.fillRect(r, c.fill);
                if (c.outline) {
                    painter.setPen(penFor(c));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                break;
            }
            // Without a brush style nothing is drawn.
            case PrintCommand::FillRect:
                if (c.brushStyle != Qt::NoBrush)
                    painter.fillRect(QRectF(pt(c.p1), pt(c.p2)).normalized(), brushFor(c));
                break;
            // Drawn with a one-pixel cosmetic pen in the brush colour, not the pen.
            case PrintCommand::FrameRect: {
                QPen pen(c.fill);
                pen.setCosmetic(true);
                pen.setWidth(0);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(pt(c.p1), pt(c.p2)).normalized());
                break;
            }
            case PrintCommand::Ellipse:
                painter.setPen(penFor(c));
                painter.setBrush(brushFor(c));
                painter.drawEllipse(QRectF(pt(c.p1), pt(c.p2)).normalized());
                break;
            case PrintCommand::Arc:
            case PrintCommand::Pie: {
                const QRectF box = QRectF(pt(c.p1), pt(c.p2)).normalized();
                const double start = rayAngle(box, pt(c.p3));
                double span = rayAngle(box, pt(c.p4)) - start;
                if (span <= 0) span += 360; // counter-clockwise; the same ray is the whole ellipse
                painter.setPen(penFor(c));
                if (c.kind == PrintCommand::Arc) {
                    painter.setBrush(Qt::NoBrush);
                    // Qt takes angles in sixteenths of a degree: 90 degrees is 1440.
                    painter.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
                } else {
                    painter.setBrush(brushFor(c));
                    painter.drawPie(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
                }
                break;
            }
            case PrintCommand::Polyline:
            case PrintCommand::Polygon: {
                QPolygonF poly;
                for (const QPointF& p : c.points)
                    poly.append(pt(p));
                painter.setPen(penFor(c));
                if (c.kind == PrintCommand::Polyline) {
                    painter.setBrush(Qt::NoBrush);
                    painter.drawPolyline(poly);
                } else {
                    painter.setBrush(brushFor(c));
                    painter.drawPolygon(poly);
                }
                break;
            }
            case PrintCommand::Graphic:
            case PrintCommand::FloodFill:
                if (c.image) painter.drawImage(QRectF(pt(c.p1), pt(c.p2)).normalized(), *c.image);
                break;
            case PrintCommand::Drawing:
                if (c.drawing) {
                    painter.save();
                    c.drawing->paint(painter, QRectF(pt(c.p1), pt(c.p2)).normalized());
                    painter.restore();
                }
                break;
            }
            // The normal composition returns before the next command, so a raster mode affects
            // only its own command.
            if (c.penMode != PenMode::Copy && rasterOps)
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } catch (const std::exception&) {
            // One bad command must not lose the rest of the page.
            PrintEngineMessage(QString::fromLatin1(replayError(c.kind)));
        }
    }
    painter.restore();
}

} // namespace

// Replays a whole page with antialiasing, for printing and preview.
void ReplayPage(const PrintPage& page, QPainter& painter, double dpiX, double dpiY, const QPointF& origin) {
    replayCommands(page, page.commands.size(), painter, dpiX, dpiY, origin, true);
}

bool WritePdf(const TMWPrintObject& engine, const QString& path, const QString& title,
              const QList<int>& pages, PrintProgress* progress) {
    // A file is written beside the target and put in its place only when complete, so that a
    // failure or a cancel never leaves a half-written file (nor spoils an earlier one). A
    // device or pipe (/dev/stdout) is written directly.
    const QFileInfo target(path);
    // Something that exists yet is neither file nor folder, such as a device or pipe, is written
    // directly.
    const bool direct = target.exists() && !target.isFile() && !target.isDir();
    QSaveFile saveFile(path);
    QFile deviceFile(path);
    // One device reference serves both cases, so the writing below does not depend on which is
    // used.
    QFileDevice& file = direct ? static_cast<QFileDevice&>(deviceFile) : saveFile;
    const auto discard = [&] {
        if (!direct) saveFile.cancelWriting();
    };
    // An open failure throws with Qt's reason.
    if (!file.open(QIODevice::WriteOnly))
        throw PrintError(("cannot write " + path + ": " + file.errorString()).toStdString());
    QList<int> list;
    // Page numbers count from 1; numbers outside the document are dropped, and a number given
    // twice is printed twice.
    for (int n : pages)
        if (n >= 1 && n <= engine.PageCount()) list.append(n);
    // An empty list prints every page; a list whose numbers were all dropped prints none.
    if (pages.isEmpty())
        for (int i = 1; i <= engine.PageCount(); ++i)
            list.append(i);
    bool cancelled = false;
    {
        QPdfWriter writer(&file);
        // The PDF is drawn at the measuring resolution, so text fills the widths measured while
        // recording.
        writer.setResolution(int(kMetricsDpi));
        writer.setCreator(QStringLiteral("Sumaris 2022"));
        if (!title.isEmpty()) writer.setTitle(title);
        // Each sheet is the page's own size in inches, kept exact rather than snapped to a named
        // size.
        const auto sheet = [&](int index) {
            return QPageSize(engine.PageSizeInches(index), QPageSize::Inch, QString(), QPageSize::ExactMatch);
        };
        // The first sheet must be set before painting begins; later ones change between pages.
        writer.setPageSize(sheet(list.isEmpty() ? 0 : list.first() - 1));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (progress)
            progress->Open(QStringLiteral("Drukowanie......."), QStringLiteral("Przerwij wydruk"), true, 100);
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (progress) progress->Close();
            discard();
            throw PrintError(("cannot write " + path).toStdString());
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0) {
                // Documents printed together keep their sheets.
                if (engine.PageSizeInches(list[i] - 1) != engine.PageSizeInches(list[i - 1] - 1))
                    writer.setPageSize(sheet(list[i] - 1));
                writer.newPage();
            }
            ReplayPage(engine.Pages()[list[i] - 1], painter, writer.resolution(), writer.resolution());
            if (progress) {
                // Percent of the chosen pages done: after 3 of 4 pages, 75.
                progress->SetPosition(int((i + 1) * 100 / list.size()));
                // A cancel stops at the end of the current page; the painter is still ended below.
                if (progress->Poll()) {
                    cancelled = true;
                    break;
                }
            }
        }
        // Ending the painter finishes the PDF data; a failure there is only reported when the run
        // was not cancelled.
        const bool ended = painter.end();
        if (progress) progress->Close();
        if (!ended && !cancelled) {
            discard();
            throw PrintError(("cannot write " + path).toStdString());
        }
    }
    if (cancelled) {
        discard(); // the temporary file goes with the QSaveFile
        return false;
    }
    if (direct) {
        // A device takes what is written only when it is flushed: a full one says so then.
        const bool written = deviceFile.flush() && deviceFile.error() == QFileDevice::NoError;
        const QString reason = deviceFile.errorString();
        deviceFile.close();
        if (!written) throw PrintError(("cannot write " + path + ": " + reason).toStdString());
        return true;
    }
    // Only the commit puts the finished file in place of the target.
    if (!saveFile.commit())
        throw PrintError(("cannot write " + path + ": " + saveFile.errorString()).toStdString());
    return true;
}

// Renders one page to a white image of the page's size at the given resolution: 8.5 by 11 inches
// at 96 dpi gives 816 by 1056 pixels.
QImage RenderPage(const TMWPrintObject& engine, int pageIndex, double dpi) {
    const QSizeF inches = engine.PageSizeInches(pageIndex);
    QImage image(QSize(int(std::ceil(inches.width() * dpi)), int(std::ceil(inches.height() * dpi))),
                 QImage::Format_RGB32);
    // The image records its resolution, so text metrics taken on it match the replay's scale.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    // An index with no page gives a blank image of the current paper's size.
    if (pageIndex < 0 || pageIndex >= engine.PageCount()) return image;
    QPainter painter(&image);
    ReplayPage(engine.Pages()[pageIndex], painter, dpi, dpi);
    return image;
}
