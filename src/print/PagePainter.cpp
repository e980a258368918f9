/*
 * Replays recorded pages onto a QPainter and builds two outputs from them: a PDF file and a page
 * image. replayCommandsImpl is the one drawing path. It maps inch positions to device pixels as
 * origin plus inches times dots per inch, and sets pen, brush and composition for each command. A
 * failing command is reported with replayError's text, and replay goes on with the next.
 * ReplayPage and ReplayCommands are its public entries. WritePdf replays the chosen pages into a
 * QPdfWriter at kMetricsDpi, and RenderPage replays one page into a white image.
 */
#include "print/PagePainter.h"
#include "print/PrintMessages.h"

#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSaveFile>
#include <cmath>

namespace {

// The message shown for a command that fails during replay, chosen by its kind; several kinds
// share a message.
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

// Copy maps to ordinary source-over painting; the other modes map to Qt raster operations.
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
    // Dividing each offset by the box's width and height maps the ellipse onto a circle, and y is
    // negated because device y grows downward. For a 200 by 100 box at the origin, the corner
    // (200, 0) gives offsets 0.5 and 0.5, so 45 degrees. A side of zero length divides by 1
    // instead.
    const QPointF c = box.center();
    const double sx = box.width() > 0 ? 1 / box.width() : 1, sy = box.height() > 0 ? 1 / box.height() : 1;
    return std::atan2(-(p.y() - c.y()) * sy, (p.x() - c.x()) * sx) * 180 / M_PI;
}

void replayCommandsImpl(const PrintPage& page, qsizetype count, QPainter& painter, double dpiX, double dpiY,
                        const QPointF& origin, bool antialias) {
    // With origin (0,0) at 1200 dpi, the inch point (1, 0.5) becomes (1200, 600).
    const auto pt = [&](const QPointF& p) {
        return QPointF(origin.x() + p.x() * dpiX, origin.y() + p.y() * dpiY);
    };
    // Pen widths and corner radii carry one number for both axes, so they scale by the larger
    // resolution.
    const double dpi = std::max(dpiX, dpiY);
    const auto penFor = [&](const PrintCommand& c) {
        QPen pen(c.pen);
        pen.setWidthF(c.penWidth * dpi);
        // Width 0 gives a cosmetic pen, which keeps the device's thinnest line at any scale.
        // Square caps extend a line by half its width past each end point.
        pen.setCosmetic(c.penWidth == 0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setStyle(c.penStyle);
        return pen;
    };
    const auto brushFor = [](const PrintCommand& c) {
        return c.brushStyle == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(c.fill, c.brushStyle);
    };
    // Raster modes are set only where the paint engine supports them. On PDF or a printer, a
    // non-Copy command is painted as Copy.
    const bool rasterOps =
        painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    // Saved once around the whole replay and restored at its end, so the render hints and settings
    // below do not stay on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    // count limits replay to the page's first commands; a count above the number of commands is
    // clamped.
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
                // Metrics are taken on the painter's device, so the width used for alignment and
                // for the opaque background matches the text drawn at that resolution.
                const QFontMetricsF fm(f, painter.device());
                painter.setPen(c.font.color);
                QPointF at = pt(c.p1);
                // Right alignment ends the text at p2.x. Any align other than C or R leaves the
                // text at p1.
                if (c.kind == PrintCommand::PageNumber) {
                    const double width = fm.horizontalAdvance(text);
                    if (c.align == u'C')
                        at.setX(origin.x() + c.p2.y() * dpiX / 2 - width / 2);
                    else if (c.align == u'R')
                        at.setX(origin.x() + c.p2.x() * dpiX - width);
                }
                painter.save();
                painter.translate(at);
                // Qt turns clockwise on a y-down device, so the angle is negated to turn the text
                // counter-clockwise about p1.
                if (c.angle != 0) painter.rotate(-c.angle);
                if (c.opaque) painter.fillRect(QRectF(0, 0, fm.horizontalAdvance(text), fm.height()), c.fill);
                // The baseline sits one ascent below the origin, so p1 is the text's top-left, not
                // its baseline.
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
                // The stored radius is halved on the device: 0.2 inch at 1200 dpi gives a corner
                // radius of 120 pixels.
                const double r = c.radius * dpi / 2;
                painter.drawRoundedRect(QRectF(pt(c.p1), pt(c.p2)).normalized(), r, r);
                break;
            }
            case PrintCommand::FilledBox: {
                const QRectF r = QRectF(pt(c.p1), pt(c.p2)).normalized();
                // fillRect ignores pen and brush. The outline, when wanted, is drawn after the
                // fill and lies on top of it.
                painter.fillRect(r, c.fill);
                if (c.outline) {
                    painter.setPen(penFor(c));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                break;
            }
            case PrintCommand::FillRect:
                if (c.brushStyle != Qt::NoBrush)
                    painter.fillRect(QRectF(pt(c.p1), pt(c.p2)).normalized(), brushFor(c));
                break;
            case PrintCommand::FrameRect: {
                // The pen takes the brush colour (fill), not the pen colour, and is always the
                // thinnest cosmetic line.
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
                // For example, start 90 and end 0 give -90, which becomes 270: from the top, round
                // through the left and the bottom, to the right.
                double span = rayAngle(box, pt(c.p4)) - start;
                if (span <= 0) span += 360; // counter-clockwise; the same ray is the whole ellipse
                painter.setPen(penFor(c));
                if (c.kind == PrintCommand::Arc) {
                    painter.setBrush(Qt::NoBrush);
                    // Qt takes angles in sixteenths of a degree, so 45 degrees is passed as 720.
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
                // Both kinds draw their recorded image stretched into the box p1..p2; without an
                // image nothing is drawn.
                if (c.image) painter.drawImage(QRectF(pt(c.p1), pt(c.p2)).normalized(), *c.image);
                break;
            case PrintCommand::Drawing:
                if (c.drawing) {
                    // The drawing's own state changes are undone before the next command.
                    painter.save();
                    c.drawing->paint(painter, QRectF(pt(c.p1), pt(c.p2)).normalized());
                    painter.restore();
                }
                break;
            }
            // Reset after each command, so a raster mode applies to that command only.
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

void ReplayPage(const PrintPage& page, QPainter& painter, double dpiX, double dpiY, const QPointF& origin) {
    // Every command, with antialiasing on for shapes and text.
    replayCommandsImpl(page, page.commands.size(), painter, dpiX, dpiY, origin, true);
}

void ReplayCommands(const PrintPage& page, qsizetype count, QPainter& painter, double dpiX, double dpiY,
                    const QPointF& origin, bool antialias) {
    replayCommandsImpl(page, count, painter, dpiX, dpiY, origin, antialias);
}

bool WritePdf(const PrintDocument& document, const QString& path, const QString& title,
              const QList<int>& pages, PrintProgress* progress) {
    // A file is written beside the target and put in its place only when complete, so that a
    // failure or a cancel never leaves a half-written file (nor spoils an earlier one). A
    // device or pipe (/dev/stdout) is written directly.
    const QFileInfo target(path);
    // direct holds for an existing path that is neither a regular file nor a directory, such as a
    // device or a pipe. A missing path goes through QSaveFile.
    const bool direct = target.exists() && !target.isFile() && !target.isDir();
    QSaveFile saveFile(path);
    QFile deviceFile(path);
    // Both objects exist, but only the chosen one is opened, and discard cancels only the
    // QSaveFile.
    QFileDevice& file = direct ? static_cast<QFileDevice&>(deviceFile) : saveFile;
    const auto discard = [&] {
        if (!direct) saveFile.cancelWriting();
    };
    if (!file.open(QIODevice::WriteOnly))
        throw PrintError(("cannot write " + path + ": " + file.errorString()).toStdString());
    QList<int> list;
    // Out-of-range numbers are dropped and duplicates kept, so a page listed twice is written
    // twice.
    for (int n : pages)
        if (n >= 1 && n <= document.PageCount()) list.append(n);
    // An empty request means every page in order. A request whose numbers are all out of range
    // leaves the list empty, and no page is replayed.
    if (pages.isEmpty())
        for (int i = 1; i <= document.PageCount(); ++i)
            list.append(i);
    bool cancelled = false;
    {
        QPdfWriter writer(&file);
        // Replay maps inches at the same dots per inch at which the text was measured.
        writer.setResolution(int(kMetricsDpi));
        writer.setCreator(QStringLiteral("Sumaris 2022"));
        if (!title.isEmpty()) writer.setTitle(title);
        const auto sheet = [&](int index) {
            return QPageSize(document.PageSizeInches(index), QPageSize::Inch, QString(),
                             QPageSize::ExactMatch);
        };
        // The first sheet is set before painting begins; later sheets change just before newPage.
        writer.setPageSize(sheet(list.isEmpty() ? 0 : list.first() - 1));
        // Zero margins keep the page's whole area available to the replay.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (progress)
            progress->Open(PrintMessage(PrintMsg::Printing), PrintMessage(PrintMsg::StopPrinting), true, 100);
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (progress) progress->Close();
            discard();
            throw PrintError(("cannot write " + path).toStdString());
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0) {
                // Documents printed together keep their sheets.
                if (document.PageSizeInches(list[i] - 1) != document.PageSizeInches(list[i - 1] - 1))
                    writer.setPageSize(sheet(list[i] - 1));
                writer.newPage();
            }
            ReplayPage(document.pages[list[i] - 1], painter, writer.resolution(), writer.resolution());
            if (progress) {
                // Progress counts pages done out of 100: three pages give 33, 66 and 100.
                progress->SetPosition(int((i + 1) * 100 / list.size()));
                // A cancel takes effect only after the current page is replayed, and the loop
                // stops before the next one.
                if (progress->Poll()) {
                    cancelled = true;
                    break;
                }
            }
        }
        const bool ended = painter.end();
        if (progress) progress->Close();
        // A failed end is an error only when the run was not cancelled; a cancel discards the file
        // below in any case.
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
    // commit moves the finished file onto the target; if it fails, the target keeps its earlier
    // content.
    if (!saveFile.commit())
        throw PrintError(("cannot write " + path + ": " + saveFile.errorString()).toStdString());
    return true;
}

QImage RenderPage(const PrintDocument& document, int pageIndex, double dpi) {
    const QSizeF inches = document.PageSizeInches(pageIndex);
    // The image covers the whole sheet, rounded up to whole pixels: A4 at 96 dpi is 8.268 by
    // 11.693 inches, giving 794 by 1123 pixels.
    QImage image(QSize(int(std::ceil(inches.width() * dpi)), int(std::ceil(inches.height() * dpi))),
                 QImage::Format_RGB32);
    // Dots per inch over 0.0254 metres gives dots per metre: 96 dpi gives 3780.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    // An index outside the document still yields a white image the size of the document's sheet.
    if (pageIndex < 0 || pageIndex >= document.PageCount()) return image;
    QPainter painter(&image);
    ReplayPage(document.pages[pageIndex], painter, dpi, dpi);
    return image;
}
