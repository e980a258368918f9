#pragma once
// The page engine: drawing calls are converted to inches and recorded per page; the pages are
// then replayed onto any QPainter (preview image at a zoom, printer, PDF file), so every output
// shows the same physical positions.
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
struct PrintCommand {
    enum Kind { Text, Line, Frame, RoundFrame, FilledBox, FilledRoundBox, Graphic, Ellipse };
    Kind kind = Text;
    QPointF p1, p2;      // Text: top-left of the text; shapes: corners / ends
    double radius = 0;   // rounded corners (inches)
    double penWidth = 0; // inches; 0 = the thinnest line the device draws
    bool outline = true; // FilledBox: draw an outline of penWidth
    QColor pen = Qt::black, fill = Qt::white;
    QString text;
    PrintFont font;
    double angle = 0;
    bool opaque = false; // Text: on the brush colour instead of a clear background
    std::shared_ptr<const QImage> image;
};

struct PrintPage {
    QList<PrintCommand> commands;
};

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMWPrintObject {
public:
    TMWPrintObject();

    // Published settings.
    MeasureType Measurement = MeasureType::MM;
    PaperSize Paper = PaperSize::A4;
    Orientation Orient = Orientation::Portrait;
    bool AutomaticPaging = false;
    bool Transparent = true;
    double LineWidthFactor = 1;
    QString Title;
    static QString Version() { return QStringLiteral("Version 3.2"); }

    // Resolution of the surface pages are built on (device pixels per inch while recording).
    static constexpr double kRecordingDpi = 96.0;

    // Document. Start never needs a printer: pages are recorded and output chosen afterwards.
    bool Start();
    void Finish();
    bool IsOpen() const { return open_; }
    void Cancel() {
        open_ = false;
        cancelled_ = true;
    }
    bool Cancelled() const { return cancelled_; }
    void NewPage();
    void NewLine();
    void SetMeasurement(MeasureType unit) { Measurement = unit; }

    // Text.
    void WriteText(const QString& text, double x, double y);
    void WriteTextRight(const QString& text, double x, double y);
    void WriteTextCenter(const QString& text, double x, double y);
    void WriteWrapped(const QString& text, double left, double right, double y);

    // Measures in the current unit (TextWidthPixels in recording device pixels).
    double TextWidth(const QString& text) const;
    double TextWidthPixels(const QString& text) const;
    double LineHeight() const;
    double LineHeightPixels() const;
    int LinesPerPage() const;
    QSizeF PrintableSizePixels() const; // page size in recording pixels (no unprintable offsets)
    double PageWidth() const;
    double PageHeight() const;
    double RightMargin() const { return 0; }
    double GetY() const { return fromInches(curY_); }
    void SetY(double y) { curY_ = toInches(y); }
    double CurrentXInches() const { return curX_; }
    void SetDetailArea(double top, double bottom);

    // Fonts and colours.
    void SetFont(const PrintFont& font) { font_ = font; }
    const PrintFont& Font() const { return font_; }
    void SaveFont();
    void RestoreFont();
    void SetFontAngle(double degrees) { angle_ = degrees; }
    void SetPenColor(const QColor& c) { pen_ = c; }
    void SetBrushColor(const QColor& c) { brush_ = c; }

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

    // Recorded pages (valid after Finish until the next Start).
    const QList<PrintPage>& Pages() const { return pages_; }
    int PageCount() const { return int(pages_.size()); }
    QSizeF PageSizeInches() const;

    // Unit conversions.
    double toInches(double v) const;
    double fromInches(double v) const;

private:
    void record(PrintCommand c);
    double penInches(int width, bool mm) const;
    void wrapLines(const QString& text, double widthInches, QStringList& out) const;

    bool open_ = false;
    bool cancelled_ = false;
    QList<PrintPage> pages_;
    PrintFont font_;
    QList<PrintFont> fontStack_;
    double angle_ = 0;
    QColor pen_ = Qt::black, brush_ = Qt::white;
    double curX_ = 0, curY_ = 0; // inches
    double detailTop_ = 0, detailBottom_ = 0;
};

// Replays one page onto a painter whose device has the given resolution (dots per inch);
// the zoom of a preview is carried by that resolution.
void ReplayPage(const PrintPage& page, QPainter& painter, double dpiX, double dpiY,
                const QPointF& originPixels = QPointF());
// Writes pages 1..n (or those listed, 1-based) to a PDF file; throws PrintError on failure.
void WritePdf(const TMWPrintObject& engine, const QString& path, const QString& title = QString(),
              const QList<int>& pages = {});
// Renders one page to an image at a resolution (dots per inch), white background.
QImage RenderPage(const TMWPrintObject& engine, int pageIndex, double dpi);
