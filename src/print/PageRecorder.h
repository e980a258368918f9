#pragma once
// The page recorder: drawing calls in the caller's unit (millimetres, inches or pixels) are
// converted to inches and recorded per page as the page model (PageModel.h), with automatic
// paging, header and footer lines, column stops and page numbers. PagePainter draws the result.
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

#include "print/PageModel.h"

enum class TextAlign { Left, Center, Right };
// The preview's first zoom entry: 60 %, 70 %, 80 %, 90 % or 100 %.
enum class Percentages { P2_Sixty, P3_Seventy, P4_Eighty, P5_Ninety, P6_Full };

class PageRecorder {
public:
    PageRecorder();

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
    // The finished printout, for a painter (shares the pages, copies nothing).
    PrintDocument Document() const { return {pages_, PageSizeInches()}; }
    int PageCount() const { return int(pages_.size()); }
    QSizeF PageSizeInches() const;
    // The sheet of a recorded page (0-based): its own size, the document's paper without one.
    QSizeF PageSizeInches(int pageIndex) const;
    // Takes the finished pages of another document after these, each with its own sheet and its
    // own page numbers: documents printed together (a declaration with its attachments) make one
    // job for the preview, the printer or a PDF file.
    void AppendPages(const PageRecorder& other);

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
