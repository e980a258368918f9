/*
 * Records a script's printing calls as page commands in inches, to be replayed later by the page
 * painter. Start opens a job. Text, shape and picture calls convert their coordinates from the
 * current Measurement unit to inches and append commands to the last page through record. NewLine,
 * NewPage and automatic paging move the current position, and each finished page gets its header,
 * footer and page-number commands in completePage. Text is measured against one shared
 * high-resolution image, and the progress window is polled from record. Finish closes the job, and
 * after a cancel it leaves no pages.
 */
#include "print/PageRecorder.h"

#include "print/PagePainter.h"
#include "print/PrintMessages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <new>
#include <optional>

namespace {

// Text is measured on a high-resolution surface, the same resolution the PDF output uses, so
// widths measured while recording are the widths printed.
const QImage& metricsDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        // QImage stores resolution as dots per metre, so the inch resolution is divided by 0.0254;
        // a resolution of 300 would give 11811.
        const int dpm = int(std::lround(kMetricsDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

// Colour is not compared; it does not affect metrics, so fonts differing only in colour share one
// cached metrics object.
bool sameFont(const PrintFont& a, const PrintFont& b) {
    return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut;
}

// Scripts measure the same few fonts over and over; the last metrics are kept.
const QFontMetricsF& metricsFor(const PrintFont& f) {
    // One cached metrics object per thread; switching between two fonts rebuilds it on every
    // switch.
    static thread_local PrintFont last;
    static thread_local std::optional<QFontMetricsF> metrics;
    if (!metrics || !sameFont(last, f)) {
        metrics.emplace(QtFontFor(f), &metricsDevice());
        last = f;
    }
    return *metrics;
}

} // namespace

PageRecorder::PageRecorder() = default;

double PageRecorder::toInches(double v) const {
    // Converts a value in the script's current unit to inches; for example 25.4 in MM mode gives
    // 1.0, and in Pixels mode the value is divided by kRecordingDpi.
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

double PageRecorder::fromInches(double v) const {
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

QSizeF PageRecorder::PageSizeInches() const {
    // Paper sizes are portrait; landscape swaps width and height.
    QSizeF s = PaperInches(Paper);
    return Orient == Orientation::Landscape ? s.transposed() : s;
}

QSizeF PageRecorder::PageSizeInches(int pageIndex) const {
    // A page keeps its own size only once one was stored (by AppendPages or Finish); otherwise, or
    // for an index out of range, the current paper and orientation apply.
    if (pageIndex >= 0 && pageIndex < pages_.size() && !pages_[pageIndex].size.isEmpty())
        return pages_[pageIndex].size;
    return PageSizeInches();
}

void PageRecorder::AppendPages(const PageRecorder& other) {
    for (int i = 0; i < other.PageCount(); ++i) {
        // Each copied page has its size fixed from the other recorder, so appended pages keep
        // their own paper size.
        PrintPage page = other.pages_[i];
        page.size = other.PageSizeInches(i);
        pages_.append(std::move(page));
    }
}

// Handlers run with automatic paging off, so text written from a page event cannot start another
// page and re-enter NewPage; the previous setting is restored afterwards.
void PageRecorder::fire(const std::function<void()>& event) {
    if (!event) return;
    const bool paging = AutomaticPaging;
    AutomaticPaging = false;
    event();
    AutomaticPaging = paging;
}

bool PageRecorder::Start() {
    // Everything from an earlier job is dropped, including the memory estimate and the set of
    // images already counted, so the size limit applies per job.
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
    // Until SetDetailArea or SetMargins are called, the detail area and margins span the whole
    // page.
    detailBottom_ = PageSizeInches().height();
    marginLeft_ = marginTop_ = 0;
    marginRight_ = PageSizeInches().width();
    marginBottom_ = PageSizeInches().height();
    tab_ = 0;
    ClearHeaderFooter();
    pollTimer_.invalidate();
    progressOpen_ = false;
    if (ShowProgress && Progress) {
        Progress->Open(PrintMessage(PrintMsg::Preparing), PrintMessage(PrintMsg::Abandon), ShowCancelBtn,
                       ProgressBarMax);
        progressOpen_ = true;
    }
    return true;
}

void PageRecorder::Cancel() {
    // A second cancel, or one after Finish, does nothing, so OnCancel fires once per job.
    if (!open_) return;
    open_ = false;
    cancelled_ = true;
    fire(OnCancel);
}

bool PageRecorder::PollProgress() {
    // Returns the cancel state without polling when no window is open, so callers can always test
    // its result.
    if (!open_ || !progressOpen_ || !Progress) return cancelled_;
    // The window needs a chance now and then, not on every drawing call.
    if (pollTimer_.isValid() && pollTimer_.elapsed() < 25) return cancelled_;
    // Restarting the timer before polling limits polls to one per 25 milliseconds.
    pollTimer_.start();
    if (Progress->Poll()) Cancel();
    return cancelled_;
}

void PageRecorder::Finish() {
    // The last page is completed only while the job is still open; after a cancel nothing more is
    // added.
    if (open_) {
        try {
            completePage();
        } catch (const std::exception&) {
            PrintEngineMessage(PrintMessage(PrintMsg::EngineLastPage));
        }
    }
    if (progressOpen_ && Progress) Progress->Close();
    progressOpen_ = false;
    open_ = false;
    angle_ = 0;
    // A cancelled job yields no pages, so nothing partial is printed or saved.
    if (cancelled_) pages_.clear();
    // Every page gets the final page count for "page x of y" formats; the size stored here is the
    // current paper size.
    for (PrintPage& page : pages_) {
        page.total = int(pages_.size());
        page.size = PageSizeInches();
    }
    ClearHeaderFooter();
    fire(PrintDone);
}

// Called once per page, when it is left (NewPage) or at Finish, so header and footer settings in
// force at that moment apply to it.
void PageRecorder::completePage() {
    if (pages_.isEmpty()) return;
    PrintPage& page = pages_.last();
    // The header and footer bands go underneath what the page printed itself.
    QList<PrintCommand> bands;
    appendBand(bands, header_, headerFrame_);
    appendBand(bands, footer_, footerFrame_);
    // Bands are placed before the page's own commands so they are drawn first, underneath.
    if (!bands.isEmpty()) page.commands = bands + page.commands;
    if (PrintPageNumbers && !pageFormat_.isEmpty()) {
        PrintCommand c;
        c.kind = PrintCommand::PageNumber;
        c.text = pageFormat_;
        c.withTotal = ShowTotalPages;
        c.font = pageFont_;
        // Alignment is stored as a single letter, L, R or C; any value other than Left or Right
        // becomes C.
        c.align = pageAlign_ == TextAlign::Left ? u'L' : pageAlign_ == TextAlign::Right ? u'R' : u'C';
        c.p1 = QPointF(marginLeft_, pageY_);
        c.p2 = QPointF(marginRight_, PageSizeInches().width());
        page.commands.append(c);
    }
}

void PageRecorder::appendBand(QList<PrintCommand>& into, const HeaderLine (&lines)[kMaxHeaderLines],
                              const HeaderFrame& frame) {
    // A frame is drawn only after a Set...Frame call; an invalid fill colour becomes transparent,
    // and a width of 0 leaves it without outline.
    if (frame.set) {
        PrintCommand c;
        c.kind = PrintCommand::FilledBox;
        c.p1 = frame.rect.topLeft();
        c.p2 = frame.rect.bottomRight();
        c.fill = frame.fill.isValid() ? frame.fill : QColor(Qt::transparent);
        c.outline = frame.width > 0;
        c.penWidth = penInches(frame.width, false);
        c.pen = pen_;
        into.append(c);
    }
    for (const HeaderLine& line : lines) {
        // Unused header lines are empty and skipped.
        if (line.text.isEmpty()) continue;
        PrintCommand c;
        c.kind = PrintCommand::Text;
        c.text = line.text;
        c.font = line.font;
        // The x position is computed now from the text's measured width, so the command stores a
        // fixed position.
        c.p1 = QPointF(alignedX(line.text, line.font, line.align), line.y);
        into.append(c);
    }
}

void PageRecorder::NewPage() {
    if (!open_) return;
    // The font is saved around the page events so that font changes made by OnNewPage or
    // AfterNewPage handlers do not carry into the page body.
    SaveFont();
    completePage();
    fire(OnNewPage);
    // A handler may cancel the job; then no new page is started and the font is restored before
    // returning.
    if (!open_) { // cancelled from the event
        RestoreFont();
        return;
    }
    PrintPage page;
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

void PageRecorder::NewLine() {
    const double lh = LineHeight() == 0 ? 0 : toInches(LineHeight());
    // A new page starts when fewer than two lines fit below the current position, so the line
    // being moved to still fits above detailBottom_.
    if (AutomaticPaging && curY_ + 2 * lh > detailBottom_) {
        NewPage();
        curY_ = detailTop_;
        return;
    }
    curY_ += lh;
}

void PageRecorder::record(PrintCommand c) {
    // Commands are dropped when the job is closed or when the poll reports a cancel.
    if (!open_ || pages_.isEmpty() || PollProgress()) return;
    // Rough memory estimate: the command itself, two bytes per UTF-16 character of text and font
    // name, and the point list.
    recordedBytes_ += qint64(sizeof(PrintCommand)) + (c.text.size() + c.font.name.size()) * 2 +
                      c.points.size() * qint64(sizeof(QPointF));
    // An image shared by several commands has one cache key, so its pixels are counted once per
    // job.
    if (c.image && !recordedImages_.contains(c.image->cacheKey())) {
        recordedImages_.insert(c.image->cacheKey());
        recordedBytes_ += c.image->sizeInBytes();
    }
    // Exceeding the limit throws out of the drawing call; the message gives the limit in
    // megabytes.
    if (recordedBytes_ > kMaxRecordedBytes)
        throw PrintError(
            PrintMessage(PrintMsg::EngineTooLarge).arg(kMaxRecordedBytes / (1024 * 1024)).toStdString());
    pages_.last().commands.append(std::move(c));
}

void PageRecorder::WriteText(const QString& text, double x, double y) {
    if (!open_) return;
    double xi;
    // x at or above 0 is a position in the current unit, exactly -1 continues after the previous
    // text, and any other negative value starts at the left margin.
    if (x >= 0)
        xi = toInches(x);
    else if (x == -1)
        xi = curX_;
    else
        xi = marginLeft_;
    // The tab offset is in inches and is added to every kind of x.
    if (tab_ > 0) xi += tab_;
    // y at or above 0 sets the line, capped at the page height; -1 moves to the next line, which
    // may start a page; any other negative value stays on the current line but starts a new page
    // if it already lies below the detail area.
    if (y >= 0) {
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
    // The continue position is only tracked for unrotated text, since a rotated text's end is not
    // to the right of its start.
    if (angle_ == 0) curX_ = c.p1.x() + TextWidthPixels(text) / kRecordingDpi;
    record(std::move(c));
}

void PageRecorder::WriteTextRight(const QString& text, double x, double y) {
    // Positions are worked out in inches and converted back because WriteText takes the current
    // unit; in MM mode, x 100 and a width of 0.5 inch give (3.937 - 0.5) × 25.4 ≈ 87.3 mm.
    WriteText(text, fromInches(toInches(x) - TextWidthPixels(text) / kRecordingDpi), y);
}

void PageRecorder::WriteTextCenter(const QString& text, double x, double y) {
    WriteText(text, fromInches(toInches(x) - TextWidthPixels(text) / kRecordingDpi / 2), y);
}

double PageRecorder::alignedX(const QString& text, const PrintFont& font, TextAlign align) const {
    // The width is measured at kMetricsDpi and converted to inches here.
    const double width = metricsFor(font).horizontalAdvance(text) / kMetricsDpi;
    switch (align) {
    case TextAlign::Left:
        return marginLeft_;
    case TextAlign::Center:
        // Centring uses the full page width, not the margins; a text wider than the page starts at
        // 0.
        return std::max(0.0, (PageSizeInches().width() - width) / 2);
    case TextAlign::Right:
        // Right alignment ends at the right margin; a result left of the page edge is clamped to
        // 0.
        return std::max(0.0, marginRight_ - width);
    }
    return marginLeft_;
}

void PageRecorder::WriteTextPageCenter(const QString& text, double y) {
    WriteText(text, fromInches(alignedX(text, font_, TextAlign::Center)), y);
}

void PageRecorder::WriteTextMarginRight(const QString& text, double y) {
    WriteText(text, fromInches(alignedX(text, font_, TextAlign::Right)), y);
}

void PageRecorder::WriteColumn(int column, const QString& text, double y) {
    // Columns are numbered from 1; an out-of-range column only shows a message and writes nothing.
    if (column < 1 || column > kMaxColumns) {
        PrintEngineMessage(PrintMessage(PrintMsg::EngineColumnRange).arg(kMaxColumns));
        return;
    }
    WriteText(text, fromInches(columns_[column - 1]), y);
}

void PageRecorder::WriteColumnRight(int column, const QString& text, double y) {
    if (column < 1 || column > kMaxColumns) {
        PrintEngineMessage(PrintMessage(PrintMsg::EngineColumnRange).arg(kMaxColumns));
        return;
    }
    // Column positions are stored in inches, so the text ends at the column stop; a stop nearer
    // the edge than the text's width gives 0.
    const double x = columns_[column - 1] - TextWidthPixels(text) / kRecordingDpi;
    WriteText(text, fromInches(std::max(0.0, x)), y);
}

bool PageRecorder::SetColumn(int column, double position) {
    if (column < 1 || column > kMaxColumns) {
        PrintEngineMessage(PrintMessage(PrintMsg::EngineColumnRange).arg(kMaxColumns));
        return false;
    }
    columns_[column - 1] = toInches(position);
    return true;
}

void PageRecorder::ClearColumns() {
    for (double& c : columns_)
        c = 0;
}

void PageRecorder::SetMargins(double left, double top, double right, double bottom) {
    const QSizeF page = PageSizeInches();
    // Margins stay on the page, and right and bottom are kept at least at left and top, so the
    // margin box never turns inside out.
    marginLeft_ = std::clamp(toInches(left), 0.0, page.width());
    marginTop_ = std::clamp(toInches(top), 0.0, page.height());
    marginRight_ = std::clamp(toInches(right), marginLeft_, page.width());
    marginBottom_ = std::clamp(toInches(bottom), marginTop_, page.height());
}

void PageRecorder::SetHeaderLine(int line, const QString& text, TextAlign align, const PrintFont& font,
                                 double y) {
    if (line < 1 || line > kMaxHeaderLines) return;
    // Lines outside 1..kMaxHeaderLines are ignored silently; text is cut to kMaxHeaderText
    // characters, and y is stored in inches.
    header_[line - 1] = {text.left(kMaxHeaderText), align, font, toInches(y)};
}

void PageRecorder::SetFooterLine(int line, const QString& text, TextAlign align, const PrintFont& font,
                                 double y) {
    if (line < 1 || line > kMaxHeaderLines) return;
    footer_[line - 1] = {text.left(kMaxHeaderText), align, font, toInches(y)};
}

void PageRecorder::SetHeaderFrame(double left, double top, double right, double bottom, int lineWidth,
                                  const QColor& fill) {
    headerFrame_ = {
        true, QRectF(QPointF(toInches(left), toInches(top)), QPointF(toInches(right), toInches(bottom))),
        lineWidth, fill};
}

void PageRecorder::SetFooterFrame(double left, double top, double right, double bottom, int lineWidth,
                                  const QColor& fill) {
    footerFrame_ = {
        true, QRectF(QPointF(toInches(left), toInches(top)), QPointF(toInches(right), toInches(bottom))),
        lineWidth, fill};
}

void PageRecorder::ClearHeaderFooter() {
    for (int i = 0; i < kMaxHeaderLines; ++i)
        header_[i] = footer_[i] = HeaderLine();
    headerFrame_ = footerFrame_ = HeaderFrame();
}

bool PageRecorder::SetPageNumberFormat(const QString& format, TextAlign align, const PrintFont& font,
                                       double y) {
    // The format is checked by formatting page 1 without a total; a format that fails keeps the
    // previous one.
    if (!FormatPageNumber(format, 1, nullptr)) {
        PrintEngineMessage(PrintMessage(PrintMsg::EnginePageNumberFormat));
        return false;
    }
    pageFormat_ = format;
    pageAlign_ = align;
    pageFont_ = font;
    pageY_ = toInches(y);
    return true;
}

void PageRecorder::SetFontStyle(bool bold, bool italic, bool underline, bool strikeOut) {
    font_.bold = bold;
    font_.italic = italic;
    font_.underline = underline;
    font_.strikeOut = strikeOut;
}

void PageRecorder::SavePosition() {
    // Both stacks hold at most ten entries; further saves are dropped silently, and a restore on
    // an empty stack changes nothing.
    if (positionStack_.size() < 10) positionStack_.append(curY_);
}

void PageRecorder::RestorePosition() {
    if (!positionStack_.isEmpty()) curY_ = positionStack_.takeLast();
}

int PageRecorder::LinesLeft() const {
    const double lh = LineHeightPixels() / kRecordingDpi;
    // Whole lines left between the current position and the bottom of the detail area; 0 for a
    // zero line height or a position already past the bottom.
    return lh > 0 ? std::max(0, int((detailBottom_ - curY_) / lh)) : 0;
}

void PageRecorder::wrapLines(const QString& input, double widthInches, QStringList& out) const {
    QString text = input;
    // Tabs become two spaces and every line ending becomes one newline, so splitting on newline
    // gives paragraphs; trailing newlines are removed so they add no blank lines.
    text.replace(u'\t', QStringLiteral("  "));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    const QFontMetricsF& fm = metricsFor(font_);
    const double limit = widthInches * kMetricsDpi;
    for (const QString& para : text.split(u'\n')) {
        const QStringList words = para.split(u' ');
        QString line;
        for (const QString& w : words) {
            const QString candidate = line.isEmpty() ? w : line + u' ' + w;
            // Greedy fill: a word goes to a new line only when the line already holds something,
            // so a single word wider than the limit stays whole on its own line.
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > limit) {
                out.append(line);
                line = w;
            } else {
                line = candidate;
            }
        }
        // Each paragraph ends its line, so blank lines inside the text are kept; only trailing
        // empty lines are removed below.
        out.append(line);
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
}

void PageRecorder::WriteWrapped(const QString& text, double left, double right, double y, bool keepTogether) {
    if (!open_) return;
    QStringList lines;
    wrapLines(text, toInches(right) - toInches(left), lines);
    // y of -1 moves to the next line, -2 keeps the current position, and any other value is taken
    // as a position in the current unit.
    if (y == -1)
        NewLine();
    else if (y != -2)
        curY_ = toInches(y);
    // With keepTogether the block moves to a new page when it does not fit in the lines left; a
    // block longer than a page still breaks later.
    if (keepTogether && LinesLeft() < lines.size()) NewPage();
    const double lh = toInches(LineHeight());
    for (const QString& line : lines) {
        // Each line is checked against the detail area, so a long block continues on further pages
        // when automatic paging is on.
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

double PageRecorder::TextWidthPixels(const QString& text) const {
    // A text is usually measured more than once in a row (placed, then its printed width).
    static thread_local QString lastText;
    static thread_local PrintFont lastFont;
    static thread_local double lastWidth = -1;
    // A negative cached width marks the per-thread cache as empty; a hit needs the same text and
    // font.
    if (lastWidth >= 0 && text == lastText && sameFont(lastFont, font_)) return lastWidth;
    // Measured at kMetricsDpi and rescaled to recording pixels.
    lastWidth = metricsFor(font_).horizontalAdvance(text) * kRecordingDpi / kMetricsDpi;
    lastText = text;
    lastFont = font_;
    return lastWidth;
}

double PageRecorder::TextWidth(const QString& text) const {
    return fromInches(TextWidthPixels(text) / kRecordingDpi);
}

double PageRecorder::LineHeightPixels() const {
    return metricsFor(font_).height() * kRecordingDpi / kMetricsDpi;
}

double PageRecorder::LineHeight() const {
    return fromInches(LineHeightPixels() / kRecordingDpi);
}

int PageRecorder::LinesPerPage() const {
    const double lh = LineHeightPixels();
    // Uses the whole page height, not the detail area.
    return lh > 0 ? int(PrintableSizePixels().height() / lh) : 0;
}

QSizeF PageRecorder::PrintableSizePixels() const {
    return PageSizeInches() * kRecordingDpi;
}

double PageRecorder::PageWidth() const {
    return fromInches(PageSizeInches().width());
}
double PageRecorder::PageHeight() const {
    return fromInches(PageSizeInches().height());
}

void PageRecorder::SetDetailArea(double top, double bottom) {
    detailTop_ = toInches(top);
    detailBottom_ = toInches(bottom);
    // The position starts one line above the top so that the first NewLine lands on detailTop_.
    curY_ = detailTop_ - toInches(LineHeight());
}

void PageRecorder::SaveFont() {
    if (fontStack_.size() < 10) fontStack_.append(font_);
}

void PageRecorder::RestoreFont() {
    if (!fontStack_.isEmpty()) font_ = fontStack_.takeLast();
}

double PageRecorder::penInches(int width, bool mm) const {
    // Widths in millimetres convert directly; other widths count as recording pixels scaled by
    // LineWidthFactor.
    if (mm) return width / 25.4;
    return width * LineWidthFactor / kRecordingDpi;
}

void PageRecorder::DrawLine(int width, bool mm, double x1, double y1, double x2, double y2) {
    PrintCommand c;
    c.kind = PrintCommand::Line;
    c.p1 = QPointF(toInches(x1), toInches(y1));
    c.p2 = QPointF(toInches(x2), toInches(y2));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

void PageRecorder::DrawFrame(int width, bool mm, double left, double top, double right, double bottom) {
    // A frame of width 0 records nothing.
    if (width == 0) return;
    PrintCommand c;
    c.kind = PrintCommand::Frame;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

void PageRecorder::DrawRoundFrame(int width, bool mm, double radius, double left, double top, double right,
                                  double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::RoundFrame;
    // Corner coordinates are whole units, as the rounded rectangle of the device takes them.
    c.p1 = QPointF(toInches(std::round(left)), toInches(std::round(top)));
    c.p2 = QPointF(toInches(std::round(right)), toInches(std::round(bottom)));
    c.radius = toInches(std::round(radius));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

void PageRecorder::DrawFilledBox(int width, const QColor& colour, bool mm, double left, double top,
                                 double right, double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::FilledBox;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.fill = colour;
    c.outline = width > 0;
    c.penWidth = penInches(width, mm);
    // The outline of a filled box is always black, whatever pen is set.
    c.pen = Qt::black;
    record(std::move(c));
}

void PageRecorder::DrawFilledRoundBox(int width, const QColor& colour, double radius, double left, double top,
                                      double right, double bottom) {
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

void PageRecorder::DrawEllipse(int width, bool mm, double left, double top, double right, double bottom) {
    PrintCommand c;
    c.kind = PrintCommand::Ellipse;
    c.p1 = QPointF(toInches(left), toInches(top));
    c.p2 = QPointF(toInches(right), toInches(bottom));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

void PageRecorder::DrawGraphic(const QImage& picture, double x, double y, double width, double height) {
    if (picture.isNull() || !open_) return;
    PrintCommand c;
    c.kind = PrintCommand::Graphic;
    c.p1 = QPointF(toInches(x), toInches(y));
    c.p2 = QPointF(toInches(x + width), toInches(y + height));
    try {
        // The picture is held by a shared pointer so commands and the memory count refer to one
        // image; a failed allocation only shows a message and records nothing.
        c.image = std::make_shared<const QImage>(picture);
    } catch (const std::bad_alloc&) {
        PrintEngineMessage(PrintMessage(PrintMsg::EngineGraphicMemory));
        return;
    } catch (const std::exception& e) {
        PrintEngineMessage(PrintMessage(PrintMsg::EngineGraphicError) + QString::fromUtf8(e.what()));
        return;
    }
    record(std::move(c));
}

void PageRecorder::DrawDrawing(std::shared_ptr<const PrintDrawing> drawing, double x, double y, double width,
                               double height) {
    if (!drawing || !open_) return;
    PrintCommand c;
    c.kind = PrintCommand::Drawing;
    c.p1 = QPointF(toInches(x), toInches(y));
    c.p2 = QPointF(toInches(x + width), toInches(y + height));
    c.drawing = std::move(drawing);
    record(std::move(c));
}

// Captures the current pen, brush, style and line width into the command, so later changes to them
// do not affect shapes already recorded.
PrintCommand PageRecorder::shape(PrintCommand::Kind kind, double left, double top, double right,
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

void PageRecorder::Ellipse(double left, double top, double right, double bottom) {
    record(shape(PrintCommand::Ellipse, left, top, right, bottom));
}

void PageRecorder::FillRect(double left, double top, double right, double bottom) {
    record(shape(PrintCommand::FillRect, left, top, right, bottom));
}

void PageRecorder::FrameRect(double left, double top, double right, double bottom) {
    record(shape(PrintCommand::FrameRect, left, top, right, bottom));
}

void PageRecorder::RoundFrameRect(double left, double top, double right, double bottom, double radius) {
    // Corners and radius are rounded in the current unit before conversion, as in DrawRoundFrame.
    PrintCommand c = shape(PrintCommand::RoundFrame, std::round(left), std::round(top), std::round(right),
                           std::round(bottom));
    c.radius = toInches(std::round(radius));
    record(std::move(c));
}

void PageRecorder::Arc(double left, double top, double right, double bottom, double x3, double y3, double x4,
                       double y4) {
    PrintCommand c = shape(PrintCommand::Arc, left, top, right, bottom);
    c.p3 = QPointF(toInches(x3), toInches(y3));
    c.p4 = QPointF(toInches(x4), toInches(y4));
    record(std::move(c));
}

void PageRecorder::Pie(double left, double top, double right, double bottom, double x3, double y3, double x4,
                       double y4) {
    PrintCommand c = shape(PrintCommand::Pie, left, top, right, bottom);
    c.p3 = QPointF(toInches(x3), toInches(y3));
    c.p4 = QPointF(toInches(x4), toInches(y4));
    record(std::move(c));
}

void PageRecorder::MoveTo(double x, double y) {
    penX_ = toInches(x);
    penY_ = toInches(y);
}

void PageRecorder::LineTo(double x, double y) {
    // The target is passed as the far corner so it is converted with the other coordinates; the
    // start is the pen position already stored in inches, and the pen then moves to the target.
    PrintCommand c = shape(PrintCommand::Line, 0, 0, x, y);
    c.p1 = QPointF(penX_, penY_);
    penX_ = c.p2.x();
    penY_ = c.p2.y();
    record(std::move(c));
}

void PageRecorder::Polyline(const QList<QPointF>& points) {
    // Only the point list carries geometry; the corners stay at 0.
    PrintCommand c = shape(PrintCommand::Polyline, 0, 0, 0, 0);
    for (const QPointF& p : points)
        c.points.append(QPointF(toInches(p.x()), toInches(p.y())));
    record(std::move(c));
}

void PageRecorder::Polygon(const QList<QPointF>& points) {
    PrintCommand c = shape(PrintCommand::Polygon, 0, 0, 0, 0);
    for (const QPointF& p : points)
        c.points.append(QPointF(toInches(p.x()), toInches(p.y())));
    record(std::move(c));
}

namespace {

// Resolution at which an area to flood is found.
constexpr double kFloodDpi = 150.0;

} // namespace

void PageRecorder::FloodFill(double x, double y, const QColor& colour, bool surface) {
    if (!open_ || pages_.isEmpty()) return;
    // Vector output knows no areas: the page as printed so far is rendered, the area found on
    // it, and the fill recorded as a picture of that area.
    const QSizeF inches = PageSizeInches();
    // Page size in pixels at 150 dpi, rounded up; an 8.5 by 11 inch page gives 1275 by 1650.
    const QSize size(int(std::ceil(inches.width() * kFloodDpi)), int(std::ceil(inches.height() * kFloodDpi)));
    const QPoint seed(int(toInches(x) * kFloodDpi), int(toInches(y) * kFloodDpi));
    // A seed off the page, or an empty page, records nothing.
    if (size.isEmpty() || !QRect(QPoint(), size).contains(seed)) return;
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // Antialiasing is off so that edges are not blended into in-between colours, which would
        // stop the fill short or let it leak.
        ReplayCommands(pages_.last(), pages_.last().commands.size(), painter, kFloodDpi, kFloodDpi, QPointF(),
                       false);
    }
    // Alpha bits are forced to opaque on both sides so only the colour is compared.
    const QRgb target = colour.rgb() | 0xff000000u;
    const auto inside = [&](int px, int py) {
        const QRgb v = reinterpret_cast<const QRgb*>(page.constScanLine(py))[px] | 0xff000000u;
        // In surface mode the area is the pixels of the given colour; otherwise it is every pixel
        // up to a border of that colour.
        return surface ? v == target : v != target;
    };
    // A seed outside the area records nothing.
    if (!inside(seed.x(), seed.y())) return;
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QList<QPoint> stack{seed};
    while (!stack.isEmpty()) {
        // Scanline fill: each popped point widens into the longest run of unfilled inside pixels
        // on its row, which is then marked in the mask.
        const QPoint p = stack.takeLast();
        int left = p.x(), right = p.x();
        uchar* row = mask.scanLine(p.y());
        if (row[p.x()]) continue;
        while (left > 0 && !row[left - 1] && inside(left - 1, p.y()))
            --left;
        while (right + 1 < size.width() && !row[right + 1] && inside(right + 1, p.y()))
            ++right;
        for (int i = left; i <= right; ++i)
            row[i] = 255;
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
        // The whole page is painted with the current brush, with no brush taken as solid so the
        // fill is visible; DestinationIn with the mask's alpha then keeps it only where the mask
        // is set.
        painter.fillRect(fill.rect(),
                         QBrush(brush_, brushStyle_ == Qt::NoBrush ? Qt::SolidPattern : brushStyle_));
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
    // The picture covers the whole page, so it is placed from the page's top-left corner at full
    // page size.
    c.p1 = QPointF(0, 0);
    c.p2 = QPointF(inches.width(), inches.height());
    c.pen = colour;
    c.surface = surface;
    c.image = std::make_shared<const QImage>(std::move(fill));
    record(std::move(c));
}
