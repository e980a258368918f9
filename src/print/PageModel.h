#pragma once
// The page model of printing: a printout is recorded as pages of drawing commands with
// positions in inches (PageRecorder makes them), which a painter replays onto any device
// (PagePainter: preview, printer, PDF file), so every output shows the same physical positions.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <stdexcept>

class QPainter;
class QFont;

enum class MeasureType { Inches, MM, Pixels };
// How a pen combines with what is under it. Only Copy exists on vector output (PDF, printer);
// the others act on raster surfaces such as the preview.
enum class PenMode { Copy, Xor, Not, Merge, Mask };
enum class Orientation { Portrait, Landscape };

// The paper sizes of the engine, in the order of the Windows paper codes (index + 1 = code).
enum class PaperSize {
    Letter,
    LetterSmall,
    Tabloid,
    Ledger,
    Legal,
    Statement,
    Executive,
    A3,
    A4,
    TBA1,
    A5,
    B4,
    B5,
    Folio,
    Quarto,
    P10x14,
    P11x17,
    Note,
    Env9,
    Env10,
    Env11,
    Env12,
    Env14,
    TBA2,
    TBA3,
    TBA4,
    EnvDL,
    EnvC3,
    EnvC4,
    EnvC5,
    EnvC6,
    EnvC65,
    EnvB4,
    EnvB5,
    EnvB6,
    EnvItaly,
    EnvMonarch,
    EnvPersonal
};
// Width and height in inches, portrait (0 x 0 for the unassigned entries).
QSizeF PaperInches(PaperSize size);

struct PrintFont {
    QString name = QStringLiteral("MS SANS SERIF");
    double size = 8;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor color = Qt::black;
};

// A Windows font name mapped to an installed metric-compatible family (Liberation, DejaVu).
QString MappedFontFamily(const QString& windowsName);
// The Qt font for a print font (size in points, hinting off so widths match at every scale).
QFont QtFontFor(const PrintFont& font);

// A drawing kept as it is and painted when a page is replayed, so that vector art stays vector
// on paper and in PDF files and costs no pixels in memory (a template's paths and shapes).
class PrintDrawing {
public:
    virtual ~PrintDrawing() = default;
    virtual void paint(QPainter& painter, const QRectF& target) const = 0;
};

// One recorded drawing command; positions and sizes in inches.
struct PrintCommand {
    enum Kind {
        Text,
        Line,
        Frame,
        RoundFrame,
        FilledBox,
        FilledRoundBox,
        Graphic,
        Ellipse,
        PageNumber, // text: the number format; formatted with the page's number when replayed
        FillRect,   // rectangle in the brush colour and style, no outline
        FrameRect,  // thinnest outline in the brush colour
        Arc,        // p1..p2 the bounding box, p3 and p4 the start and end rays (counter-clockwise)
        Pie,
        FloodFill, // p1 the seed, pen the border colour (or the surface colour with surface)
        Polyline,
        Polygon,
        Drawing // p1..p2 the box the drawing fills
    };
    Kind kind = Text;
    QPointF p1, p2;        // Text: top-left of the text; shapes: corners / ends
    QPointF p3, p4;        // Arc, Pie: the start and end rays
    QList<QPointF> points; // Polyline, Polygon
    double radius = 0;     // rounded corners (inches)
    double penWidth = 0;   // inches; 0 = the thinnest line the device draws
    bool outline = true;   // FilledBox: draw an outline of penWidth
    QColor pen = Qt::black, fill = Qt::white;
    Qt::PenStyle penStyle = Qt::SolidLine;
    Qt::BrushStyle brushStyle = Qt::NoBrush; // shapes that take the brush (ellipse, pie, polygon)
    PenMode penMode = PenMode::Copy;
    QString text;
    PrintFont font;
    double angle = 0;
    bool opaque = false;    // Text: on the brush colour instead of a clear background
    QChar align = u'L';     // PageNumber: L at the left margin (p1.x), C on the page, R at p2.x
    bool surface = false;   // FloodFill: fill the area of the colour under the seed
    bool withTotal = false; // PageNumber: followed by " of " and the page total
    std::shared_ptr<const QImage> image;
    std::shared_ptr<const PrintDrawing> drawing;
};

struct PrintPage {
    QList<PrintCommand> commands;
    int number = 0; // from 1; set by the engine
    int total = 0;  // the document's page total, known once it is finished
    QSizeF size;    // the sheet in inches, set when the document is finished
};

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shows the state of a long print job and lets the person cancel it. The windowed program
// gives the engine a window; without one nothing is shown and nothing can be cancelled.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    // Shows the window with its text; the cancel button carries the caption and is shown only
    // when cancelVisible.
    virtual void Open(const QString& text, const QString& cancelCaption, bool cancelVisible, int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    // Lets pending window messages through; true once the person has confirmed the cancel.
    virtual bool Poll() = 0;
    virtual void Close() = 0;
};

// A finished printout: its pages, each with its sheet.
struct PrintDocument {
    QList<PrintPage> pages;
    QSizeF sheet; // inches; the sheet of a page that has no size of its own

    int PageCount() const { return int(pages.size()); }
    // The sheet of a page (0-based).
    QSizeF PageSizeInches(int pageIndex) const;
};

// Text is measured at this resolution (dots per inch), the one the PDF output uses, so that
// widths measured while recording are the widths printed.
inline constexpr double kMetricsDpi = 1200.0;

// The engine's diagnostics, shown as plain message boxes.
void PrintEngineMessage(const QString& text);
// Formats a page number with a format of the engine ("Strona %d", "%3d"); false when the
// format does not hold exactly one integer placeholder.
bool FormatPageNumber(const QString& format, int number, QString* out);
// The text a page-number marker prints on a page.
QString PageNumberText(const PrintCommand& marker, const PrintPage& page);
