#pragma once
// The page engine: drawing calls are converted to inches and recorded per page; the pages are
// then replayed onto any QPainter (preview image at a zoom, printer, PDF file), so every output
// shows the same physical positions.
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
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

// One recorded drawing command; positions and sizes in inches.
// A drawing kept as it is and painted when a page is replayed, so that vector art stays vector
// on paper and in PDF files and costs no pixels in memory (a template's paths and shapes).
class PrintDrawing {
public:
    virtual ~PrintDrawing() = default;
    virtual void paint(QPainter& painter, const QRectF& target) const = 0;
};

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

enum class TextAlign { Left, Center, Right };
// The preview's first zoom entry: 60 %, 70 %, 80 %, 90 % or 100 %.
enum class Percentages { P2_Sixty, P3_Seventy, P4_Eighty, P5_Ninety, P6_Full };

class TMWPrintObject {
public:
    TMWPrintObject();

    // Published settings.
    MeasureType Measurement = MeasureType::MM;
    PaperSize Paper = PaperSize::A4;
    Orientation Orient = Orientation::Portrait;
    bool AutomaticPaging = false;
    bool AutoPageFeed = true;
    bool PrintPageNumbers = false;
    bool ShowTotalPages = false; // page numbers read "n of total"
    bool Transparent = true;
    double LineWidthFactor = 1;
    QString Title;
    bool ShowPrintDialog = false; // ask for the printer and the page range before printing
    bool ShowProgress = true;
    bool ShowCancelBtn = true;
    int ProgressBarMax = 100;
    int ProgressBarInc = 1;
    Percentages StartPercent = Percentages::P6_Full;
    PrintProgress* Progress = nullptr; // not owned; none: no window, no cancel
    static QString Version() { return QStringLiteral("Version 3.2"); }

    // Events (all optional). They fire with automatic paging switched off.
    std::function<void()> OnNewPage, AfterNewPage, OnFirstPage, OnLastPage, BeforePrint, AfterPrint, OnCancel,
        PrintDone;

    // Resolution of the surface pages are built on (device pixels per inch while recording).
    static constexpr double kRecordingDpi = 96.0;
    static constexpr int kMaxHeaderLines = 10;
    static constexpr int kMaxColumns = 20;
    static constexpr int kMaxHeaderText = 240;
    // What the recorded pages may take in memory (commands and pictures, a picture drawn
    // again counted once): a few hundred pages of a declaration with its pictures take a few
    // megabytes. Recording past it throws PrintError.
    static constexpr qint64 kMaxRecordedBytes = 256LL * 1024 * 1024;

    // Document. Start never needs a printer: pages are recorded and output chosen afterwards.
    bool Start();
    // Completes the last page (header, footer, page number), closes the progress window and
    // fixes the page total. A cancelled document ends with no pages.
    void Finish();
    bool IsOpen() const { return open_; }
    // Closes the document early: further drawing is ignored and Finish only cleans up.
    void Cancel();
    bool Cancelled() const { return cancelled_; }
    // Lets the progress window work (at most every few milliseconds); cancels the document
    // when the person confirmed the cancel there. True when the document is cancelled.
    bool PollProgress();
    void NewPage();
    void NewLine();
    void SetMeasurement(MeasureType unit) { Measurement = unit; }

    // Text. x = -1: after the previous text; any other negative x: at the left margin.
    // y = -1: the next line; y = -2: the current line.
    void WriteText(const QString& text, double x, double y);
    void WriteTextRight(const QString& text, double x, double y);
    void WriteTextCenter(const QString& text, double x, double y);
    void WriteTextPageCenter(const QString& text, double y);  // centred on the sheet
    void WriteTextMarginRight(const QString& text, double y); // ends at the right margin
    // Breaks the text at blanks into lines no wider than right - left; with keepTogether a
    // text that does not fit into the lines left of the detail area starts on a new page.
    void WriteWrapped(const QString& text, double left, double right, double y, bool keepTogether = false);
    // Text at a column stop (1..20); the right-justified form ends at the stop.
    void WriteColumn(int column, const QString& text, double y);
    void WriteColumnRight(int column, const QString& text, double y);

    // Measures in the current unit (TextWidthPixels in recording device pixels).
    double TextWidth(const QString& text) const;
    double TextWidthPixels(const QString& text) const;
    double LineHeight() const;
    double LineHeightPixels() const;
    int LinesPerPage() const;
    int LinesLeft() const;              // whole lines left in the detail area
    QSizeF PrintableSizePixels() const; // page size in recording pixels (no unprintable offsets)
    double PageWidth() const;
    double PageHeight() const;
    double RightMargin() const { return 0; }
    double GetY() const { return fromInches(curY_); }
    void SetY(double y) { curY_ = toInches(y); }
    double CurrentXInches() const { return curX_; }
    void SetDetailArea(double top, double bottom);
    void SavePosition();    // up to 10 saved vertical positions
    void RestorePosition(); // the last saved one
    // Margins in the current unit, kept within the sheet.
    void SetMargins(double left, double top, double right, double bottom);
    void SetTab(double offset) { tab_ = toInches(offset); } // added to every positive x

    // Header and footer lines 1..10 (text up to 240 characters) at a vertical position, and
    // their frames; drawn on every page when it is completed. An empty text clears a line.
    void SetHeaderLine(int line, const QString& text, TextAlign align, const PrintFont& font, double y);
    void SetFooterLine(int line, const QString& text, TextAlign align, const PrintFont& font, double y);
    void SetHeaderFrame(double left, double top, double right, double bottom, int lineWidth,
                        const QColor& fill = QColor());
    void SetFooterFrame(double left, double top, double right, double bottom, int lineWidth,
                        const QColor& fill = QColor());
    void ClearHeaderFooter();
    // The page-number format: a text with one integer placeholder (%d, with an optional width
    // or precision); false after "Error in page number formatting." when it has none or more.
    bool SetPageNumberFormat(const QString& format, TextAlign align, const PrintFont& font, double y);
    // Column stops 1..20 in the current unit; false after "Column value must be between 1 and 20.".
    bool SetColumn(int column, double position);
    void ClearColumns();

    // Fonts and colours.
    void SetFont(const PrintFont& font) { font_ = font; }
    const PrintFont& Font() const { return font_; }
    void SetFontName(const QString& name) { font_.name = name; }
    void SetFontSize(double size) { font_.size = size; }
    void SetFontStyle(bool bold, bool italic, bool underline, bool strikeOut);
    void SetFontColor(const QColor& c) { font_.color = c; }
    void SaveFont();
    void RestoreFont();
    void SetFontAngle(double degrees) { angle_ = degrees; }
    void SetPenColor(const QColor& c) { pen_ = c; }
    void SetPenStyle(Qt::PenStyle style) { penStyle_ = style; }
    void SetPenMode(PenMode mode) { penMode_ = mode; }
    void SetBrushColor(const QColor& c) { brush_ = c; }
    void SetBrushStyle(Qt::BrushStyle style) { brushStyle_ = style; }
    // The pen width of the shapes that take none (device units, or millimetres with mm).
    void SetLineWidth(int width, bool mm = false) { lineWidth_ = width, lineWidthMm_ = mm; }

    // Shapes; width in device units (multiplied by LineWidthFactor) or millimetres (mm set).
    void DrawLine(int width, bool mm, double x1, double y1, double x2, double y2);
    void DrawFrame(int width, bool mm, double left, double top, double right, double bottom);
    void DrawRoundFrame(int width, bool mm, double radius, double left, double top, double right,
                        double bottom);
    void DrawFilledBox(int width, const QColor& colour, bool mm, double left, double top, double right,
                       double bottom);
    void DrawFilledRoundBox(int width, const QColor& colour, double radius, double left, double top,
                            double right, double bottom);
    void DrawEllipse(int width, bool mm, double left, double top, double right, double bottom);
    void DrawGraphic(const QImage& picture, double x, double y, double width, double height);
    void DrawDrawing(std::shared_ptr<const PrintDrawing> drawing, double x, double y, double width,
                     double height);
    // The shapes of the current pen (colour, style, mode, line width) and brush.
    void Ellipse(double left, double top, double right, double bottom);
    void FillRect(double left, double top, double right, double bottom);
    void FrameRect(double left, double top, double right, double bottom);
    void RoundFrameRect(double left, double top, double right, double bottom, double radius);
    // Arc and pie of the ellipse in the box, counter-clockwise from the ray through (x3, y3)
    // to the ray through (x4, y4).
    void Arc(double left, double top, double right, double bottom, double x3, double y3, double x4,
             double y4);
    void Pie(double left, double top, double right, double bottom, double x3, double y3, double x4,
             double y4);
    // Fills from (x, y) up to the border colour, or (surface) the area of that colour.
    void FloodFill(double x, double y, const QColor& colour, bool surface = false);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Polyline(const QList<QPointF>& points);
    void Polygon(const QList<QPointF>& points);

    // Recorded pages (valid after Finish until the next Start).
    const QList<PrintPage>& Pages() const { return pages_; }
    int PageCount() const { return int(pages_.size()); }
    QSizeF PageSizeInches() const;
    // The sheet of a recorded page (0-based): its own size, the document's paper without one.
    QSizeF PageSizeInches(int pageIndex) const;
    // Takes the finished pages of another document after these, each with its own sheet and its
    // own page numbers: documents printed together (a declaration with its attachments) make one
    // job for the preview, the printer or a PDF file.
    void AppendPages(const TMWPrintObject& other);

    // Unit conversions.
    double toInches(double v) const;
    double fromInches(double v) const;

private:
    struct HeaderLine {
        QString text;
        TextAlign align = TextAlign::Left;
        PrintFont font;
        double y = 0; // inches
    };
    struct HeaderFrame {
        bool set = false;
        QRectF rect; // inches
        int width = 0;
        QColor fill;
    };

    void record(PrintCommand c);
    void completePage();
    void appendBand(QList<PrintCommand>& into, const HeaderLine (&lines)[kMaxHeaderLines],
                    const HeaderFrame& frame);
    double alignedX(const QString& text, const PrintFont& font, TextAlign align) const;
    double penInches(int width, bool mm) const;
    PrintCommand shape(PrintCommand::Kind kind, double left, double top, double right, double bottom) const;
    void wrapLines(const QString& text, double widthInches, QStringList& out) const;
    void fire(const std::function<void()>& event);

    bool open_ = false;
    bool cancelled_ = false;
    qint64 recordedBytes_ = 0;
    QSet<qint64> recordedImages_; // cache keys of the pictures counted
    bool progressOpen_ = false;
    QElapsedTimer pollTimer_;
    QList<PrintPage> pages_;
    PrintFont font_;
    QList<PrintFont> fontStack_;
    QList<double> positionStack_;
    double angle_ = 0;
    QColor pen_ = Qt::black, brush_ = Qt::white;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    Qt::BrushStyle brushStyle_ = Qt::SolidPattern; // a white solid brush, as a fresh canvas has
    PenMode penMode_ = PenMode::Copy;
    int lineWidth_ = 1;
    bool lineWidthMm_ = false;
    double curX_ = 0, curY_ = 0; // inches
    double penX_ = 0, penY_ = 0; // inches, for LineTo
    double detailTop_ = 0, detailBottom_ = 0;
    double marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0; // inches from each edge
    double tab_ = 0;
    HeaderLine header_[kMaxHeaderLines], footer_[kMaxHeaderLines];
    HeaderFrame headerFrame_, footerFrame_;
    QString pageFormat_;
    TextAlign pageAlign_ = TextAlign::Center;
    PrintFont pageFont_;
    double pageY_ = 0;
    double columns_[kMaxColumns] = {};
};

// The engine's diagnostics, shown as plain message boxes.
void PrintEngineMessage(const QString& text);
// Formats a page number with a format of the engine ("Strona %d", "%3d"); false when the
// format does not hold exactly one integer placeholder.
bool FormatPageNumber(const QString& format, int number, QString* out);

// Replays one page onto a painter whose device has the given resolution (dots per inch);
// the zoom of a preview is carried by that resolution.
void ReplayPage(const PrintPage& page, QPainter& painter, double dpiX, double dpiY,
                const QPointF& originPixels = QPointF());
// Writes pages 1..n (or those listed, 1-based) to a PDF file; throws PrintError on failure.
// The file appears only complete: with a progress window ("Drukowanie.......") a cancel leaves
// no file (and an earlier file of that name as it was) and returns false.
bool WritePdf(const TMWPrintObject& engine, const QString& path, const QString& title = QString(),
              const QList<int>& pages = {}, PrintProgress* progress = nullptr);
// The text a page-number marker prints on a page.
QString PageNumberText(const PrintCommand& marker, const PrintPage& page);
// Renders one page to an image at a resolution (dots per inch), white background.
QImage RenderPage(const TMWPrintObject& engine, int pageIndex, double dpi);
