#include "print/PrintObject.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <cmath>
#include <optional>

namespace {

constexpr double kMetricsDpi = 1200.0;

// Text is measured on a high-resolution surface, the same resolution the PDF output uses, so
// widths measured while recording are the widths printed.
const QImage& metricsDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(kMetricsDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

bool sameFont(const PrintFont& a, const PrintFont& b) {
    return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut;
}

// Scripts measure the same few fonts over and over; the last metrics are kept.
const QFontMetricsF& metricsFor(const PrintFont& f) {
    static thread_local PrintFont last;
    static thread_local std::optional<QFontMetricsF> metrics;
    if (!metrics || !sameFont(last, f)) {
        metrics.emplace(QtFontFor(f), &metricsDevice());
        last = f;
    }
    return *metrics;
}

} // namespace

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
    case PaperSize::A3:
        return {11.7, 16.5};
    case PaperSize::A4:
        return {8.3, 11.7};
    case PaperSize::A5:
        return {5.9, 8.3};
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
        return {0, 0};
    }
    return {8.3, 11.7};
}

QString MappedFontFamily(const QString& windowsName) {
    const QString n = windowsName.trimmed().toUpper();
    if (n.contains(u"COURIER") || n.contains(u"MONO") || n == u"FIXEDSYS" || n == u"LUCIDA CONSOLE")
        return QStringLiteral("Liberation Mono");
    if (n.contains(u"TIMES") || (n.contains(u"SERIF") && !n.contains(u"SANS")) || n == u"GEORGIA")
        return QStringLiteral("Liberation Serif");
    if (n == u"ARIAL" || n == u"MS SANS SERIF" || n == u"HELVETICA" || n == u"MICROSOFT SANS SERIF" ||
        n.startsWith(u"ARIAL ") || n == u"TAHOMA" || n == u"VERDANA" || n == u"SANS SERIF" || n.isEmpty())
        return QStringLiteral("Liberation Sans");
    return QStringLiteral("DejaVu Sans");
}

QFont QtFontFor(const PrintFont& f) {
    QFont font(MappedFontFamily(f.name));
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

bool TMWPrintObject::Start() {
    pages_.clear();
    pages_.append(PrintPage());
    open_ = true;
    cancelled_ = false;
    fontStack_.clear();
    angle_ = 0;
    curX_ = curY_ = 0;
    detailTop_ = 0;
    detailBottom_ = PageSizeInches().height();
    return true;
}

void TMWPrintObject::Finish() {
    open_ = false;
    angle_ = 0;
    if (cancelled_) pages_.clear();
}

void TMWPrintObject::NewPage() {
    if (!open_) return;
    pages_.append(PrintPage());
    curY_ = detailTop_;
    curX_ = 0;
}

void TMWPrintObject::NewLine() {
    const double lh = LineHeight() == 0 ? 0 : toInches(LineHeight());
    if (AutomaticPaging && curY_ + 2 * lh > detailBottom_) {
        NewPage();
        curY_ = detailTop_;
        return;
    }
    curY_ += lh;
}

void TMWPrintObject::record(PrintCommand c) {
    if (!open_ || pages_.isEmpty()) return;
    pages_.last().commands.append(std::move(c));
}

void TMWPrintObject::WriteText(const QString& text, double x, double y) {
    if (!open_) return;
    double xi;
    if (x >= 0)
        xi = toInches(x);
    else if (x == -1)
        xi = curX_;
    else
        xi = 0;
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
    if (angle_ == 0) curX_ = c.p1.x() + TextWidthPixels(text) / kRecordingDpi;
    record(std::move(c));
}

void TMWPrintObject::WriteTextRight(const QString& text, double x, double y) {
    WriteText(text, fromInches(toInches(x) - TextWidthPixels(text) / kRecordingDpi), y);
}

void TMWPrintObject::WriteTextCenter(const QString& text, double x, double y) {
    WriteText(text, fromInches(toInches(x) - TextWidthPixels(text) / kRecordingDpi / 2), y);
}

void TMWPrintObject::wrapLines(const QString& input, double widthInches, QStringList& out) const {
    QString text = input;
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
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > limit) {
                out.append(line);
                line = w;
            } else {
                line = candidate;
            }
        }
        out.append(line);
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
}

void TMWPrintObject::WriteWrapped(const QString& text, double left, double right, double y) {
    if (!open_) return;
    QStringList lines;
    wrapLines(text, toInches(right) - toInches(left), lines);
    if (y == -1)
        NewLine();
    else if (y != -2)
        curY_ = toInches(y);
    const double lh = toInches(LineHeight());
    for (const QString& line : lines) {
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

double TMWPrintObject::TextWidthPixels(const QString& text) const {
    return metricsFor(font_).horizontalAdvance(text) * kRecordingDpi / kMetricsDpi;
}

double TMWPrintObject::TextWidth(const QString& text) const {
    return fromInches(TextWidthPixels(text) / kRecordingDpi);
}

double TMWPrintObject::LineHeightPixels() const {
    return metricsFor(font_).height() * kRecordingDpi / kMetricsDpi;
}

double TMWPrintObject::LineHeight() const {
    return fromInches(LineHeightPixels() / kRecordingDpi);
}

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

void TMWPrintObject::SetDetailArea(double top, double bottom) {
    detailTop_ = toInches(top);
    detailBottom_ = toInches(bottom);
    curY_ = detailTop_ - toInches(LineHeight());
}

void TMWPrintObject::SaveFont() {
    if (fontStack_.size() < 10) fontStack_.append(font_);
}

void TMWPrintObject::RestoreFont() {
    if (!fontStack_.isEmpty()) font_ = fontStack_.takeLast();
}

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
    c.radius = toInches(std::round(radius));
    c.penWidth = penInches(width, mm);
    c.pen = pen_;
    record(std::move(c));
}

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

void TMWPrintObject::DrawGraphic(const QImage& picture, double x, double y, double width, double height) {
    if (picture.isNull()) return;
    PrintCommand c;
    c.kind = PrintCommand::Graphic;
    c.p1 = QPointF(toInches(x), toInches(y));
    c.p2 = QPointF(toInches(x + width), toInches(y + height));
    c.image = std::make_shared<const QImage>(picture);
    record(std::move(c));
}

void ReplayPage(const PrintPage& page, QPainter& painter, double dpiX, double dpiY, const QPointF& origin) {
    const auto pt = [&](const QPointF& p) {
        return QPointF(origin.x() + p.x() * dpiX, origin.y() + p.y() * dpiY);
    };
    const double dpi = std::max(dpiX, dpiY);
    const auto penFor = [&](const PrintCommand& c) {
        QPen pen(c.pen);
        pen.setWidthF(c.penWidth * dpi);
        pen.setCosmetic(c.penWidth == 0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PrintCommand& c : page.commands) {
        switch (c.kind) {
        case PrintCommand::Text: {
            QFont f = QtFontFor(c.font);
            painter.setFont(f);
            const QFontMetricsF fm(f, painter.device());
            painter.setPen(c.font.color);
            const QPointF at = pt(c.p1);
            painter.save();
            painter.translate(at);
            if (c.angle != 0) painter.rotate(-c.angle);
            if (c.opaque) painter.fillRect(QRectF(0, 0, fm.horizontalAdvance(c.text), fm.height()), c.fill);
            painter.drawText(QPointF(0, fm.ascent()), c.text);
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
            const double r = c.radius * dpi / 2;
            painter.drawRoundedRect(QRectF(pt(c.p1), pt(c.p2)).normalized(), r, r);
            break;
        }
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
        case PrintCommand::Ellipse:
            painter.setPen(penFor(c));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(pt(c.p1), pt(c.p2)).normalized());
            break;
        case PrintCommand::Graphic:
            if (c.image) painter.drawImage(QRectF(pt(c.p1), pt(c.p2)).normalized(), *c.image);
            break;
        }
    }
    painter.restore();
}

void WritePdf(const TMWPrintObject& engine, const QString& path, const QString& title,
              const QList<int>& pages) {
    QPdfWriter writer(path);
    writer.setResolution(int(kMetricsDpi));
    writer.setCreator(QStringLiteral("Sumaris 2022"));
    if (!title.isEmpty()) writer.setTitle(title);
    const QSizeF inches = engine.PageSizeInches();
    writer.setPageSize(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QList<int> list = pages;
    if (list.isEmpty())
        for (int i = 1; i <= engine.PageCount(); ++i)
            list.append(i);
    QPainter painter;
    if (!painter.begin(&writer)) throw PrintError(("cannot write " + path).toStdString());
    bool first = true;
    for (int n : list) {
        if (n < 1 || n > engine.PageCount()) continue;
        if (!first) writer.newPage();
        first = false;
        ReplayPage(engine.Pages()[n - 1], painter, writer.resolution(), writer.resolution());
    }
    if (!painter.end()) throw PrintError(("cannot write " + path).toStdString());
}

QImage RenderPage(const TMWPrintObject& engine, int pageIndex, double dpi) {
    const QSizeF inches = engine.PageSizeInches();
    QImage image(QSize(int(std::ceil(inches.width() * dpi)), int(std::ceil(inches.height() * dpi))),
                 QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    if (pageIndex < 0 || pageIndex >= engine.PageCount()) return image;
    QPainter painter(&image);
    ReplayPage(engine.Pages()[pageIndex], painter, dpi, dpi);
    return image;
}
