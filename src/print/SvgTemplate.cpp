/*
 * Turns an SVG drawing into a print template and prints it. A streaming XML pass flattens the
 * drawing into rectangles, lines, texts made of placeholder segments, and other drawables kept
 * only by their id, all in document millimetres and each assigned to one page. Loader walks the
 * tree carrying the combined transform and the inherited Style, and it collects Items in pending_
 * until every page is known. Render replays the items of the chosen pages onto a PageRecorder,
 * with variable values filled into the texts. Id-only drawables are painted later through one
 * QSvgRenderer per template, built on first use from the stored source and shared under a mutex by
 * the drawings it records. Load caches parsed templates by path, size and modification time.
 */
#include "print/SvgTemplate.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTransform>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "print/PageRecorder.h"
#include "print/PrintList.h"
#include "print/PrintMessages.h"
#include "util/Folders.h"
#include "util/Numbers.h"

namespace {

// Namespace URIs matched against element and attribute namespaces: the namedview element, Inkscape
// pages and labels, and the fit attribute of text.
const QString kInkscapeNs = QStringLiteral("http://www.inkscape.org/namespaces/inkscape");
const QString kSodipodiNs = QStringLiteral("http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd");
const QString kSumarisNs = QStringLiteral("urn:sumaris2022:print");
// The smallest share of its size a font is shrunk to so that a value fits its box.
constexpr double kMinFit = 0.5;

// Bounds that keep a damaged or hostile file from exhausting the program.
constexpr int kMaxDepth = 200;
// Cap on the items collected, checked in add for every item.
constexpr int kMaxItems = 200000;
// Cap on the namedview pages read by root().
constexpr int kMaxPages = 1000;
// Largest page side accepted, in millimetres; it applies to the root size and to each page.
constexpr double kMaxPageMm = 5000;

// One piece of a text after placeholder parsing; expand turns each piece into output according to
// its kind.
struct Segment {
    enum Kind { Literal, Variable, Function, Condition };
    Kind kind = Literal;
    QString text;  // Literal: the text; Condition: the text printed on a match
    QString name;  // variable, or the function's argument variable
    QString extra; // Variable: format; Function: the function; Condition: the value compared
    // Function only: the argument was written in quotes, so it is used literally and not looked up
    // as a variable.
    bool quotedArgument = false;
};

// A run of characters of a text in one style, made from one XML character node. hasX/hasY mark an
// explicit move of the pen; otherwise the chunk continues where the previous one ended.
struct Chunk {
    bool hasX = false, hasY = false;
    QPointF at; // document millimetres (baseline) where hasX/hasY
    QList<Segment> segments;
    PrintFont font;
    int anchor = 0; // 0 start, 1 middle, 2 end
    // A positive width makes Render word-wrap the chunk to it.
    double inlineSizeMm = 0;
    double fitMm = 0; // a line longer than this is drawn in a smaller font to fit
    double lineHeightMm = 0;
};

// A flattened element. page stays -1 until root() has read all pages, and items still at -1 after
// that are dropped.
struct Item {
    enum Kind { Rect, Line, Text, Raster };
    Kind kind = Rect;
    int page = -1;
    // Set from an inherited "grafika" label or class; Render skips such items unless
    // options.graphics is set.
    bool graphics = false;
    QRectF rect; // Rect, Raster: document millimetres
    // Line end points, in document millimetres.
    QPointF a, b;
    QColor fill, stroke; // invalid = none
    double strokeMm = 0;
    QList<Chunk> chunks;
    double angle = 0; // degrees, clockwise on the page
    // Raster only: the element id the shared renderer draws.
    QString id;
};

// The inherited presentation state styleOf derives for each element. Lengths stay in the element's
// user units and are multiplied by the transform's scale when items are built.
struct Style {
    // Fill defaults to black, as in SVG; an invalid stroke means no stroke.
    QColor fill = Qt::black, stroke;
    double strokeWidth = 1;
    double fontSize = 16; // user units
    QString family = QStringLiteral("sans-serif");
    bool bold = false, italic = false, underline = false;
    int anchor = 0;
    double inlineSize = 0;
    double lineHeight = 1.25; // multiple of the font size
    bool hidden = false;      // visibility:hidden (inherited; children may show again)
    // Set by xml:space="preserve": repeated blanks and blanks at the edges of text are kept.
    bool preserve = false;
    bool graphics = false;
};

double number(const QString& s, bool* ok = nullptr) {
    // The first number of a list ("10 12 14" or "10,12"), ignoring a unit after it.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
    qsizetype digits = 0;
    while (i < n && s[i].isDigit())
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && s[i].isDigit())
            ++i, ++digits;
    }
    // An exponent is taken only if a digit follows it, so "2em" reads as 2 instead of failing as
    // "2e".
    if (digits > 0 && i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (s[k] == u'-' || s[k] == u'+')) ++k;
        if (k < n && s[k].isDigit()) {
            i = k;
            while (i < n && s[i].isDigit())
                ++i;
        }
    }
    // A text with no digits, such as "-" or ".", yields 0 with *ok false; ok may be null.
    bool good = digits > 0;
    double v = good ? QStringView(s).mid(start, i - start).toDouble(&good) : 0;
    if (!std::isfinite(v)) good = false;
    if (ok) *ok = good;
    return good ? v : 0;
}

// A length with its unit in millimetres; user units ("px" and none) come back as -1 * value
// in *userUnits so the caller can scale them.
double lengthMm(const QString& text, bool* isUser, bool* ok) {
    const QString s = text.trimmed();
    double v = number(s, ok);
    QString unit = s;
    static const QRegularExpression leadingNumber(
        QStringLiteral(R"(^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    // The unit is what remains after the leading number is cut off, trimmed and lower-cased, so
    // "12.5 MM" gives "mm".
    unit.remove(leadingNumber);
    unit = unit.trimmed().toLower();
    *isUser = false;
    if (unit == u"mm") return v;
    if (unit == u"cm") return v * 10;
    if (unit == u"in") return v * 25.4;
    if (unit == u"pt") return v * 25.4 / 72;
    if (unit == u"pc") return v * 25.4 / 6;
    // With no unit or px the value comes back unscaled and *isUser is set. The caller converts it:
    // at 96 per inch for the root size, or by the current transform in styleOf.
    if (unit.isEmpty() || unit == u"px") {
        *isUser = true;
        return v;
    }
    // Other units, such as em or %, are not understood and give 0 with *ok false.
    if (ok) *ok = false;
    return 0;
}

QColor colour(QString s, bool* none) {
    s = s.trimmed();
    *none = false;
    // Empty, none, and paint-server references (url(...)) all report *none, so the property clears
    // to no paint.
    if (s.isEmpty() || s == u"none" || s.startsWith(QStringLiteral("url("))) {
        *none = true;
        return {};
    }
    if (s.startsWith(QStringLiteral("rgb("))) {
        // rgb(r,g,b) takes numbers or percentages, clamped to 0..255; 50% becomes lround(127.5) =
        // 128. Any other argument count gives an invalid colour.
        const QStringList p = s.mid(4).chopped(s.endsWith(u')') ? 1 : 0).split(u',');
        if (p.size() == 3) {
            auto c = [](QString v) {
                v = v.trimmed();
                const bool pct = v.endsWith(u'%');
                const double n = number(v);
                return std::clamp(int(std::lround(pct ? n * 2.55 : n)), 0, 255);
            };
            return QColor(c(p[0]), c(p[1]), c(p[2]));
        }
        return {};
    }
    // Names and #hex go to QColor::fromString; an unknown text gives an invalid colour, which the
    // drawing code treats as no paint.
    QColor c = QColor::fromString(s);
    return c;
}

// Blanks and commas that separate SVG number lists; transform arguments and viewBox use it.
const QRegularExpression& listSeparator() {
    static const QRegularExpression re(QStringLiteral("[\\s,]+"));
    return re;
}

// Builds one QTransform from an SVG transform list. Qt maps points as row vectors, so in t * out
// the t acts first; prepending each function read left to right gives SVG's order. For
// "translate(10) scale(2)", the point (1,0) becomes (2,0) and then (12,0).
QTransform parseTransform(const QString& text) {
    QTransform out;
    if (text.isEmpty()) return out;
    static const QRegularExpression re(
        QStringLiteral(R"((matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\))"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QList<double> a;
        for (const QString& p : m.captured(2).split(listSeparator(), Qt::SkipEmptyParts)) {
            bool ok = false;
            // An unreadable argument becomes 0 instead of being dropped, so argument counts stay
            // as written.
            const double v = p.toDouble(&ok);
            a.append(ok && std::isfinite(v) ? v : 0);
        }
        const QString f = m.captured(1);
        QTransform t;
        // A function with an unsupported argument count leaves t as the identity, which ignores
        // it.
        if (f == u"matrix" && a.size() == 6)
            t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
        else if (f == u"translate" && !a.isEmpty())
            t = QTransform::fromTranslate(a[0], a.value(1));
        else if (f == u"scale" && !a.isEmpty())
            t = QTransform::fromScale(a[0], a.size() > 1 ? a[1] : a[0]);
        else if (f == u"rotate" && !a.isEmpty()) {
            // rotate(a, cx, cy) turns about (cx, cy): the centre moves to the origin, the point
            // rotates, and the centre moves back.
            if (a.size() >= 3)
                t.translate(a[1], a[2]).rotate(a[0]).translate(-a[1], -a[2]);
            else
                t.rotate(a[0]);
        } else if (f == u"skewX" && !a.isEmpty())
            t.shear(std::tan(a[0] * M_PI / 180), 0);
        else if (f == u"skewY" && !a.isEmpty())
            t.shear(0, std::tan(a[0] * M_PI / 180));
        // In a transform list the rightmost applies first.
        out = t * out;
    }
    return out;
}

// Reduces a CSS font-family list to one of three printer font names, looking only at the first
// family. "sans-serif" and unknown names fall back to ARIAL.
QString mapFamily(const QString& family) {
    QString f = family.section(u',', 0, 0).trimmed().toLower();
    f.remove(u'\'');
    f.remove(u'"');
    if (f.contains(QStringLiteral("mono")) || f.contains(QStringLiteral("courier")))
        return QStringLiteral("COURIER NEW");
    if (f.contains(QStringLiteral("times")) ||
        (f.contains(QStringLiteral("serif")) && !f.contains(QStringLiteral("sans"))))
        return QStringLiteral("TIMES NEW ROMAN");
    return QStringLiteral("ARIAL");
}

// ---- placeholders ----

QList<Segment> parseSegments(const QString& text) {
    // Three placeholder forms are tried in order: a call NAME('text') or NAME(var), a condition
    // var=value?text, and a variable with an optional :kwota, :calk or :liczba format (any case).
    static const QRegularExpression call(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(\s*(?:'([^']*)'|([A-Za-z0-9_]+))\s*\)\s*$)"));
    static const QRegularExpression cond(QStringLiteral(R"(^\s*([A-Za-z0-9_]+)\s*=\s*([^?]*?)\s*\?(.*)$)"));
    static const QRegularExpression var(
        QStringLiteral(R"(^\s*([A-Za-z0-9_]+)\s*(?::\s*(kwota|calk|liczba)\s*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<Segment> out;
    QString literal;
    auto flush = [&] {
        if (literal.isEmpty()) return;
        Segment s;
        s.text = literal;
        out.append(s);
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Doubled braces are escapes: "{{" and "}}" each print one brace.
        if (c == u'{' && i + 1 < text.size() && text[i + 1] == u'{') {
            literal += u'{';
            ++i;
            continue;
        }
        if (c == u'}' && i + 1 < text.size() && text[i + 1] == u'}') {
            literal += u'}';
            ++i;
            continue;
        }
        if (c != u'{') {
            literal += c;
            continue;
        }
        // A placeholder ends at the first "}", so its body cannot contain a brace; a "{" with no
        // "}" after it keeps the rest of the text literal.
        const qsizetype end = text.indexOf(u'}', i + 1);
        if (end < 0) {
            literal += text.mid(i);
            break;
        }
        const QString body = text.mid(i + 1, end - i - 1);
        Segment s;
        if (auto m = call.match(body); m.hasMatch()) {
            s.kind = Segment::Function;
            // The function name is upper-cased. The argument counts as quoted exactly when the
            // quoted group took part in the match.
            s.extra = m.captured(1).toUpper();
            s.quotedArgument = m.capturedStart(2) >= 0;
            s.name = s.quotedArgument ? m.captured(2) : m.captured(3);
        } else if (auto m2 = cond.match(body); m2.hasMatch()) {
            s.kind = Segment::Condition;
            s.name = m2.captured(1);
            s.extra = m2.captured(2);
            s.text = m2.captured(3);
        } else if (auto m3 = var.match(body); m3.hasMatch()) {
            s.kind = Segment::Variable;
            s.name = m3.captured(1);
            // An absent format captures nothing, so extra is empty for a plain variable.
            s.extra = m3.captured(2).toLower();
        } else {
            literal += text.mid(i, end - i + 1); // printed as written, for the author to see
            i = end;
            continue;
        }
        // Pending literal text is emitted before the placeholder, so the segments keep the order
        // of the text.
        flush();
        out.append(s);
        i = end;
    }
    flush();
    return out;
}

// The exact name is tried first, then its lower-case form. A missing name gives an invalid
// QVariant, and expand prints nothing for it.
QVariant lookup(const QMap<QString, QVariant>& vars, const QString& name) {
    auto it = vars.constFind(name);
    if (it == vars.constEnd()) it = vars.constFind(name.toLower());
    return it == vars.constEnd() ? QVariant() : it.value();
}

QString plain(const QVariant& v) {
    // Booleans print as 1 or 0.
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole doubles below 1e15 print without decimals; other doubles print with up to 15
        // significant digits and a decimal comma, so 2.5 prints "2,5".
        if (d == std::trunc(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
        QString s = QString::number(d, 'g', 15);
        s.replace(u'.', u',');
        return s;
    }
    return v.toString();
}

QString expand(const QList<Segment>& segments, const QMap<QString, QVariant>& vars) {
    QString out;
    for (const Segment& s : segments) {
        switch (s.kind) {
        case Segment::Literal:
            out += s.text;
            break;
        case Segment::Variable: {
            if (s.extra == u"liczba") {
                // A count prints as the number typed (zero too), never as the zero text of amounts.
                const QString raw =
                    lookup(vars, QString::fromLatin1(kRawValuePrefix) + s.name).toString().trimmed();
                // Raw text that IsNumberText accepts prints as its value rounded with llround; any
                // other text, empty included, prints as it is.
                if (IsNumberText(raw) && !raw.isEmpty())
                    out += QString::number(qint64(std::llround(ParseNumber(raw))));
                else
                    out += raw;
                break;
            }
            const QVariant v = lookup(vars, s.name);
            if (!v.isValid()) break;
            // The formats apply only to doubles: kwota groups with 2 decimals and calk with none.
            // Other types, and variables without a format, print through plain.
            if (v.typeId() == QMetaType::Double && (s.extra == u"kwota" || s.extra == u"calk"))
                out += GroupedAmount(v.toDouble(), s.extra == u"kwota" ? 2 : 0);
            else
                out += plain(v);
            break;
        }
        case Segment::Function: {
            QString arg = s.name;
            // An unquoted argument is the plain text of that variable; if the variable is missing,
            // the call prints nothing.
            if (!s.quotedArgument) {
                const QVariant v = lookup(vars, s.name);
                if (!v.isValid()) break;
                arg = plain(v);
            }
            out += CallReportFunction(s.extra, arg);
            break;
        }
        case Segment::Condition: {
            const QVariant v = lookup(vars, s.name);
            if (!v.isValid()) break;
            bool match;
            // Numbers and booleans compare as numbers within 1e-9, so true matches "1". Everything
            // else compares as text, ignoring case.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Bool)
                match = IsNumberText(s.extra) && !s.extra.isEmpty() &&
                        std::abs(ParseNumber(s.extra) - v.toDouble()) < 1e-9;
            else
                match = v.toString().compare(s.extra, Qt::CaseInsensitive) == 0;
            if (match) out += s.text;
            break;
        }
        }
    }
    return out;
}

// ---- loading ----

class Loader {
public:
    // Used once: run reads the whole stream a single time.
    Loader(const QByteArray& data, const QString& fileName) : xml_(data), fileName_(fileName) {}

    std::unique_ptr<SvgTemplate::Data> run();

private:
    // The message carries the reader's current line and column, which point at the element being
    // read when the check failed.
    [[noreturn]] void fail(const QString& why) {
        throw SvgTemplateError(PrintMessage(PrintMsg::SvgDamaged)
                                   .arg(fileName_, why)
                                   .arg(xml_.lineNumber())
                                   .arg(xml_.columnNumber())
                                   .toStdString());
    }
    void root();
    void element(const Style& parent, const QTransform& ctm, int depth, bool inDefs);
    Style styleOf(const Style& parent, const QTransform& ctm) const;
    void text(const Style& style, const QTransform& ctm, int depth);
    void skip();
    void add(Item item);
    // The mean scale of a transform, sqrt(|det|): a uniform scale by 2 gives 2. Stroke widths and
    // font sizes are multiplied by it to get millimetres.
    double scaleOf(const QTransform& t) const { return std::sqrt(std::abs(t.determinant())); }
    QString attr(const QString& name) const { return xml_.attributes().value(name).toString(); }
    double attrNumber(const QString& name) const { return number(xml_.attributes().value(name).toString()); }

    QXmlStreamReader xml_;
    QString fileName_;
    std::unique_ptr<SvgTemplate::Data> d_;
    QTransform rootT_; // user units of the root to document millimetres
    // Pages from Inkscape's namedview, in millimetres; if none are read, the whole document
    // becomes one page.
    QList<QRectF> pageRects_;
    // Items in document order, held until root() assigns their pages; run then moves them into d_.
    QList<Item> pending_;
};

} // namespace

// The parsed template. It does not change after Parse, except for the renderer, which is made on
// first use.
struct SvgTemplate::Data {
    QByteArray source;
    QString name;
    QList<QRectF> pages; // document millimetres
    QList<Item> items;
    QTransform rootT;
    // Guards only the creation and handing out of renderer; using the renderer takes SharedSvg's
    // own lock.
    mutable QMutex rendererLock;
    // Built from source by the first Raster item rendered, then reused by every later one.
    mutable std::shared_ptr<struct SharedSvg> renderer;
};

// The template's renderer, shared by the drawings of its elements on the recorded pages (which
// may outlive the template) and used by one painter at a time.
struct SharedSvg {
    explicit SharedSvg(const QByteArray& source) : renderer(source) {}
    // Held around each use of renderer: in Render when measuring an element, and in each drawing's
    // paint.
    QMutex lock;
    QSvgRenderer renderer;
};

namespace {

std::unique_ptr<SvgTemplate::Data> Loader::run() {
    d_ = std::make_unique<SvgTemplate::Data>();
    while (!xml_.atEnd()) {
        const auto t = xml_.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // The first start element must be svg; root() then reads its whole subtree.
            if (xml_.name() != u"svg") fail(PrintMessage(PrintMsg::SvgNotSvg));
            root();
            break;
        }
    }
    // Whatever follows the root must still be well-formed.
    while (!xml_.atEnd())
        xml_.readNext();
    if (xml_.hasError()) fail(xml_.errorString());
    // Reached only when no root element was found at all, since root() always leaves at least one
    // page.
    if (d_->pages.isEmpty()) fail(PrintMessage(PrintMsg::SvgNoDrawing));
    d_->items = std::move(pending_);
    d_->rootT = rootT_;
    return std::move(d_);
}

// Derives the document size in millimetres from width and height, and the mapping of user units
// from viewBox. It then walks the children and finally assigns each collected item to a page.
void Loader::root() {
    bool userW = false, userH = false, okW = false, okH = false;
    double w = lengthMm(attr(QStringLiteral("width")), &userW, &okW);
    double h = lengthMm(attr(QStringLiteral("height")), &userH, &okH);
    QRectF vb;
    const QStringList v = attr(QStringLiteral("viewBox")).split(listSeparator(), Qt::SkipEmptyParts);
    if (v.size() == 4) vb = QRectF(number(v[0]), number(v[1]), number(v[2]), number(v[3]));
    // With neither width nor height, the view box size is taken as CSS pixels: a viewBox of 0 0
    // 794 1123 gives about 210 x 297 mm. If only one of the two is readable, the check below
    // fails.
    if (!okW && !okH && vb.isValid()) {
        w = vb.width(), h = vb.height(); // no size given: the view box in CSS pixels
        userW = userH = okW = okH = true;
    }
    if (!okW || !okH) fail(PrintMessage(PrintMsg::SvgNoPageSize));
    // Sizes in user units are CSS pixels, at 96 per inch.
    if (userW) w *= 25.4 / 96;
    if (userH) h *= 25.4 / 96;
    if (!(w > 0 && h > 0 && w <= kMaxPageMm && h <= kMaxPageMm)) fail(PrintMessage(PrintMsg::SvgBadPageSize));
    // Without a usable view box, one user unit is one CSS pixel when the size was given in px, and
    // otherwise one millimetre.
    if (!vb.isValid()) vb = QRectF(0, 0, userW ? w * 96 / 25.4 : w, userH ? h * 96 / 25.4 : h);
    if (!(vb.width() > 0 && vb.height() > 0)) fail(PrintMessage(PrintMsg::SvgBadViewBox));
    // The left factor acts first: the view box origin moves to 0, then the box scales to the page.
    // A viewBox of 0 0 210 297 on a 210 x 297 mm page gives scale 1.
    rootT_ =
        QTransform::fromTranslate(-vb.x(), -vb.y()) * QTransform::fromScale(w / vb.width(), h / vb.height());
    // The root's own transform acts before rootT_, in its user space.
    const QTransform ctm = parseTransform(attr(QStringLiteral("transform"))) * rootT_;
    Style style = styleOf(Style(), ctm);
    const int depth = 1;
    while (xml_.readNextStartElement()) {
        const auto name = xml_.name();
        if (name == u"title" && xml_.namespaceUri() == u"http://www.w3.org/2000/svg") {
            d_->name = xml_.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        } else if (name == u"namedview" && xml_.namespaceUri() == kSodipodiNs) {
            while (xml_.readNextStartElement()) {
                if (xml_.name() == u"page" && xml_.namespaceUri() == kInkscapeNs) {
                    // Each Inkscape page rectangle is in root user units and is mapped to
                    // millimetres in the same way as the drawing.
                    const QRectF r(attrNumber(QStringLiteral("x")), attrNumber(QStringLiteral("y")),
                                   attrNumber(QStringLiteral("width")), attrNumber(QStringLiteral("height")));
                    const QRectF mm = rootT_.mapRect(r);
                    if (!(mm.width() > 0 && mm.height() > 0 && mm.width() <= kMaxPageMm &&
                          mm.height() <= kMaxPageMm))
                        fail(PrintMessage(PrintMsg::SvgBadPageSize));
                    if (pageRects_.size() >= kMaxPages) fail(PrintMessage(PrintMsg::SvgTooManyPages));
                    pageRects_.append(mm);
                }
                // Consumes the page element, or any other child, so the loop keeps reading the
                // children of namedview.
                skip();
            }
        } else if (name == u"metadata") {
            // The document title of Inkscape's metadata names the report when <title> does not.
            while (!xml_.atEnd()) {
                xml_.readNext();
                // Reading stops at the end tag of metadata, so the outer readNextStartElement
                // resumes after it.
                if (xml_.isEndElement() && xml_.name() == u"metadata") break;
                if (xml_.isStartElement() && xml_.name() == u"title" && d_->name.isEmpty())
                    d_->name = xml_.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            }
        } else {
            element(style, ctm, depth, false);
        }
    }
    // Without namedview pages, the whole document is the one page, with its top-left at 0,0 in
    // millimetres.
    if (pageRects_.isEmpty()) pageRects_.append(QRectF(0, 0, w, h));
    d_->pages = pageRects_;
    // Each element goes to the page its anchor lies on, once all pages are known.
    for (Item& it : pending_) {
        // The anchor is a text's first positioned chunk, a line's midpoint, or a box's centre; a
        // text with no chunks uses 0,0.
        QPointF p;
        if (it.kind == Item::Text) {
            for (const Chunk& c : it.chunks)
                if (c.hasX || c.hasY) {
                    p = c.at;
                    break;
                }
        } else if (it.kind == Item::Line)
            p = (it.a + it.b) / 2;
        else
            p = it.rect.center();
        it.page = -1;
        for (int i = 0; i < pageRects_.size(); ++i)
            if (pageRects_[i].adjusted(-0.01, -0.01, 0.01, 0.01).contains(p)) {
                it.page = i;
                break;
            }
    }
    // Items anchored outside every page are never printed.
    pending_.removeIf([](const Item& it) { return it.page < 0; });
}

void Loader::skip() {
    if (xml_.isStartElement()) xml_.skipCurrentElement();
}

// Presentation attributes are read first and style declarations after them, and inserting into
// props replaces the earlier value. So style="fill:red" beats fill="blue".
Style Loader::styleOf(const Style& parent, const QTransform& ctm) const {
    Style s = parent;
    QMap<QString, QString> props;
    static const QStringList presentation = {
        QStringLiteral("fill"),       QStringLiteral("stroke"),          QStringLiteral("stroke-width"),
        QStringLiteral("font-size"),  QStringLiteral("font-family"),     QStringLiteral("font-weight"),
        QStringLiteral("font-style"), QStringLiteral("text-anchor"),     QStringLiteral("visibility"),
        QStringLiteral("display"),    QStringLiteral("text-decoration"), QStringLiteral("line-height")};
    for (const QString& p : presentation)
        if (xml_.attributes().hasAttribute(p)) props.insert(p, attr(p));
    for (const QString& decl : attr(QStringLiteral("style")).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype c = decl.indexOf(u':');
        if (c > 0) props.insert(decl.left(c).trimmed().toLower(), decl.mid(c + 1).trimmed());
    }
    bool none = false;
    if (props.contains(QStringLiteral("fill"))) {
        const QColor c = colour(props[QStringLiteral("fill")], &none);
        s.fill = none ? QColor() : c;
    }
    if (props.contains(QStringLiteral("stroke"))) {
        const QColor c = colour(props[QStringLiteral("stroke")], &none);
        s.stroke = none ? QColor() : c;
    }
    // unit turns absolute lengths into the element's user units, so all Style lengths share one
    // scale. Under a transform of 2 mm per unit, 4mm becomes 2.
    const double unit = scaleOf(ctm) > 0 ? 1 / scaleOf(ctm) : 1; // millimetres to user units
    auto userLength = [&](const QString& text, double fallback) {
        bool user = false, ok = false;
        const double v = lengthMm(text, &user, &ok);
        // Negative or unreadable lengths keep the inherited value.
        if (!ok || v < 0) return fallback;
        if (user) return v;
        return v * unit;
    };
    if (props.contains(QStringLiteral("stroke-width")))
        s.strokeWidth = userLength(props[QStringLiteral("stroke-width")], s.strokeWidth);
    if (props.contains(QStringLiteral("font-size"))) {
        const QString fs = props[QStringLiteral("font-size")];
        // A percentage scales the inherited size: 50% of 16 gives 8.
        if (fs.endsWith(u'%'))
            s.fontSize *= number(fs) / 100;
        else
            s.fontSize = userLength(fs, s.fontSize);
    }
    if (props.contains(QStringLiteral("font-family"))) s.family = props[QStringLiteral("font-family")];
    if (props.contains(QStringLiteral("font-weight"))) {
        const QString w = props[QStringLiteral("font-weight")].toLower();
        // Numeric weights of 600 and above count as bold; words such as "normal" read as 0 through
        // number().
        s.bold = w == u"bold" || w == u"bolder" || number(w) >= 600;
    }
    if (props.contains(QStringLiteral("font-style"))) {
        const QString st = props[QStringLiteral("font-style")].toLower();
        s.italic = st == u"italic" || st == u"oblique";
    }
    if (props.contains(QStringLiteral("text-decoration")))
        s.underline = props[QStringLiteral("text-decoration")].contains(QStringLiteral("underline"));
    if (props.contains(QStringLiteral("text-anchor"))) {
        const QString a = props[QStringLiteral("text-anchor")];
        s.anchor = a == u"middle" ? 1 : a == u"end" ? 2 : 0;
    }
    // inline-size is not in the presentation list, so it is taken only from the style attribute.
    if (props.contains(QStringLiteral("inline-size")))
        s.inlineSize = userLength(props[QStringLiteral("inline-size")], 0);
    // 150% and 1.5 both give a multiple of 1.5, and so does 24px when the font size is 16.
    // Unreadable or non-positive values keep the inherited multiple.
    if (props.contains(QStringLiteral("line-height"))) {
        const QString lh = props[QStringLiteral("line-height")];
        bool ok = false;
        const double n = number(lh, &ok);
        if (ok && n > 0) {
            if (lh.endsWith(u'%'))
                s.lineHeight = n / 100;
            else if (std::none_of(lh.begin(), lh.end(), [](QChar c) { return c.isLetter(); }))
                s.lineHeight = n; // a plain number: a multiple of the font size
            else if (s.fontSize > 0)
                s.lineHeight = userLength(lh, s.fontSize * 1.25) / s.fontSize; // a length
        }
    }
    if (props.contains(QStringLiteral("visibility")))
        s.hidden = props[QStringLiteral("visibility")] == u"hidden" ||
                   props[QStringLiteral("visibility")] == u"collapse";
    if (xml_.attributes().hasAttribute(QStringLiteral("xml:space")))
        s.preserve = attr(QStringLiteral("xml:space")) == u"preserve";
    // display:none also clears the paint, so text under it has no fill and is not drawn.
    if (props.value(QStringLiteral("display")) == u"none")
        s.hidden = true, s.fill = QColor(), s.stroke = QColor();
    const QString label = xml_.attributes().value(kInkscapeNs, QStringLiteral("label")).toString();
    // An Inkscape label starting with "grafika", or a class word "grafika" (in any case), marks
    // the element as graphics. Through inheritance, its children are marked too.
    if (label.trimmed().startsWith(QStringLiteral("grafika"), Qt::CaseInsensitive)) s.graphics = true;
    if (attr(QStringLiteral("class")).split(u' ').contains(QStringLiteral("grafika"), Qt::CaseInsensitive))
        s.graphics = true;
    return s;
}

void Loader::add(Item item) {
    // Every collected item passes through here, so the item limit holds across the whole document.
    if (pending_.size() >= kMaxItems) fail(PrintMessage(PrintMsg::SvgTooManyElements));
    pending_.append(std::move(item));
}

// Handles one start element and consumes it up to its end tag, recursing into containers with the
// combined transform and the inherited style.
void Loader::element(const Style& parent, const QTransform& parentCtm, int depth, bool inDefs) {
    if (depth > kMaxDepth) fail(PrintMessage(PrintMsg::SvgNestedTooDeeply));
    const QString name = xml_.name().toString();
    const bool svgNs = xml_.namespaceUri() == u"http://www.w3.org/2000/svg";
    const QTransform ctm = parseTransform(attr(QStringLiteral("transform"))) * parentCtm;
    const Style style = styleOf(parent, ctm);
    // display:none is checked on this element's own attributes, apart from the inherited style.
    const bool displayNone = [&] {
        if (attr(QStringLiteral("display")) == u"none") return true;
        for (const QString& decl : attr(QStringLiteral("style")).split(u';', Qt::SkipEmptyParts))
            if (decl.section(u':', 0, 0).trimmed() == u"display" &&
                decl.section(u':', 1).trimmed() == u"none")
                return true;
        return false;
    }();
    const bool drawn = svgNs && !inDefs && !displayNone;
    if (svgNs && (name == u"g" || name == u"a" || name == u"switch" || name == u"svg" || name == u"defs" ||
                  name == u"symbol" || name == u"clipPath" || name == u"mask" || name == u"pattern" ||
                  name == u"marker" || name == u"linearGradient" || name == u"radialGradient")) {
        // Containers are descended even when they are not drawn, so their subtrees are still
        // checked for depth and well-formedness. Only g, a and switch let their children be drawn;
        // every other container marks them as definitions.
        const bool defs = inDefs || displayNone || (name != u"g" && name != u"a" && name != u"switch");
        while (xml_.readNextStartElement())
            element(style, ctm, depth + 1, defs);
        return;
    }
    // Elements outside the SVG namespace, anything under definitions, and display:none or hidden
    // elements end here.
    if (!drawn || style.hidden) {
        // A hidden element may still be a well-formed subtree; it must be read to its end.
        if (name == u"text" && svgNs) {
            text(style, ctm, depth); // parsed for errors, then dropped below
            // text() always appends exactly one item at its end, so removing the last item drops
            // it.
            pending_.removeLast();
            return;
        }
        skip();
        return;
    }
    Item it;
    it.graphics = style.graphics;
    const double scale = scaleOf(ctm);
    if (name == u"rect") {
        const QRectF r(attrNumber(QStringLiteral("x")), attrNumber(QStringLiteral("y")),
                       attrNumber(QStringLiteral("width")), attrNumber(QStringLiteral("height")));
        skip();
        // Zero-size or unreadable rectangles are dropped, after their content has been consumed.
        if (!(r.width() > 0 && r.height() > 0)) return;
        // A turned rectangle prints as its bounding box; forms have none.
        it.kind = Item::Rect;
        it.rect = ctm.mapRect(r);
        it.fill = style.fill;
        it.stroke = style.stroke;
        // The stroke width in user units times the scale gives millimetres: width 2 under 0.5 mm
        // per unit is 1 mm.
        it.strokeMm = style.strokeWidth * scale;
        add(std::move(it));
        return;
    }
    if (name == u"line") {
        it.kind = Item::Line;
        it.a = ctm.map(QPointF(attrNumber(QStringLiteral("x1")), attrNumber(QStringLiteral("y1"))));
        it.b = ctm.map(QPointF(attrNumber(QStringLiteral("x2")), attrNumber(QStringLiteral("y2"))));
        it.stroke = style.stroke;
        it.strokeMm = style.strokeWidth * scale;
        skip();
        // Lines have no fill, so a line without a stroke colour is not kept.
        if (it.stroke.isValid()) add(std::move(it));
        return;
    }
    if (name == u"text") {
        text(style, ctm, depth);
        return;
    }
    // Anything else that can be drawn is painted by Qt SVG, found by its id.
    const QString id = attr(QStringLiteral("id"));
    skip();
    static const QStringList drawable = {QStringLiteral("path"),     QStringLiteral("circle"),
                                         QStringLiteral("ellipse"),  QStringLiteral("polygon"),
                                         QStringLiteral("polyline"), QStringLiteral("image"),
                                         QStringLiteral("use")};
    // The element is kept only when it has an id and is one of these kinds; its geometry is read
    // again from the renderer at print time.
    if (id.isEmpty() || !drawable.contains(name)) return;
    it.kind = Item::Raster;
    it.id = id;
    add(std::move(it));
}

// Reads a text element and all its tspans as one Item, with one Chunk per non-empty run of
// characters. It tracks x, y, dx and dy from each start tag and the style of each nesting level.
void Loader::text(const Style& textStyle, const QTransform& ctm, int depth) {
    Item it;
    it.kind = Item::Text;
    // fit comes from the custom namespace attribute, in user units; an absent value or 0 means no
    // fitting.
    const double fit = number(xml_.attributes().value(kSumarisNs, QStringLiteral("fit")).toString());
    it.graphics = textStyle.graphics;
    const double scale = scaleOf(ctm);
    // The rotation in degrees, read from the first column of the transform.
    it.angle = std::atan2(ctm.m12(), ctm.m11()) * 180 / M_PI;
    std::optional<double> px, py;
    double dx = 0, dy = 0;
    // A readable x or y replaces the pending position, while dx and dy add up until a chunk uses
    // them; number() takes only the first value of a list.
    auto readPosition = [&] {
        bool ok = false;
        double v = number(attr(QStringLiteral("x")), &ok);
        if (ok) px = v;
        v = number(attr(QStringLiteral("y")), &ok);
        if (ok) py = v;
        dx += number(attr(QStringLiteral("dx")));
        dy += number(attr(QStringLiteral("dy")));
    };
    readPosition();
    // stack holds the Style of each nesting level; hiddenStack marks levels whose characters are
    // not printed.
    QList<Style> stack{textStyle};
    QList<bool> hiddenStack{false};
    std::optional<double> lastX, lastY;
    while (!xml_.atEnd()) {
        const auto t = xml_.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (stack.size() + depth > kMaxDepth) fail(PrintMessage(PrintMsg::SvgNestedTooDeeply));
            stack.append(styleOf(stack.last(), ctm));
            static const QRegularExpression displayNone(QStringLiteral("display\\s*:\\s*none"));
            bool none = attr(QStringLiteral("display")) == u"none" ||
                        attr(QStringLiteral("style")).contains(displayNone);
            // A child that is not a tspan, or has display:none, hides its characters and those of
            // its descendants.
            hiddenStack.append(hiddenStack.last() || none || xml_.name() != u"tspan");
            readPosition();
        } else if (t == QXmlStreamReader::EndElement) {
            // The end tag at the first level is the text element's own, which ends the reading.
            if (stack.size() == 1) break;
            stack.removeLast();
            hiddenStack.removeLast();
        } else if (t == QXmlStreamReader::Characters) {
            if (hiddenStack.last() || stack.last().hidden) continue;
            QString s = xml_.text().toString();
            const Style& st = stack.last();
            // With preserve, every blank is kept and line breaks and tabs become spaces. Otherwise
            // line breaks are removed, runs of blanks shrink to one, runs of only whitespace are
            // dropped, and a run that starts at a new x or y is trimmed.
            if (st.preserve) {
                s.replace(u'\n', u' ').replace(u'\t', u' ').replace(u'\r', u' ');
            } else {
                s.remove(u'\n').remove(u'\r').replace(u'\t', u' ');
                s = s.simplified().isEmpty() ? QString() : s;
                static const QRegularExpression spaces(QStringLiteral(" {2,}"));
                s.replace(spaces, QStringLiteral(" "));
                if (px || py) s = s.trimmed();
            }
            if (s.isEmpty()) continue;
            Chunk c;
            // Missing coordinates fall back to the last explicit ones plus any pending shift.
            // After x=10 y=20, a tspan with only x=50 lands at (50, 20), and Render keeps the
            // pen's y.
            if (px || py || dx != 0 || dy != 0) {
                const double ux = px.value_or(lastX.value_or(0)) + dx;
                const double uy = py.value_or(lastY.value_or(0)) + dy;
                c.hasX = px.has_value() || dx != 0;
                c.hasY = py.has_value() || dy != 0;
                c.at = ctm.map(QPointF(ux, uy));
                if (c.hasX) lastX = ux;
                if (c.hasY) lastY = uy;
                if (!px && !py) c.hasX = c.hasY = false; // only shifted: continues the line
            }
            // The position and the shifts are used by the first chunk after them and by no later
            // one.
            px.reset();
            py.reset();
            dx = dy = 0;
            c.segments = parseSegments(s);
            const double sizeMm = st.fontSize * scale;
            c.font.name = mapFamily(st.family);
            // Millimetres to points at 72 per inch, clamped to 0.5..500; a size of 4.2333 mm gives
            // 12 pt.
            c.font.size = std::clamp(sizeMm / 25.4 * 72, 0.5, 500.0);
            c.font.bold = st.bold;
            c.font.italic = st.italic;
            c.font.underline = st.underline;
            c.font.color = st.fill.isValid() ? st.fill : QColor(Qt::black);
            c.anchor = st.anchor;
            c.inlineSizeMm = st.inlineSize * scale;
            c.fitMm = fit > 0 ? fit * scale : 0;
            // The line height, in millimetres, that Render steps down between wrapped lines.
            c.lineHeightMm = sizeMm * st.lineHeight;
            if (!st.fill.isValid()) continue; // fill:none text draws nothing
            // At most 10000 chunks in one text.
            if (it.chunks.size() >= 10000) fail(PrintMessage(PrintMsg::SvgTooMuchText));
            it.chunks.append(std::move(c));
        }
    }
    // A reader error inside the text is reported here, before the item is added.
    if (xml_.hasError()) fail(xml_.errorString());
    // A text whose first chunk has no position starts at the origin of its coordinates.
    if (!it.chunks.isEmpty() && !it.chunks.first().hasX && !it.chunks.first().hasY) {
        it.chunks.first().hasX = it.chunks.first().hasY = true;
        it.chunks.first().at = ctm.map(QPointF(0, 0));
    }
    add(std::move(it));
}

// Ascent of a font in inches, measured at a fine resolution so it does not depend on the screen.
double ascentInches(const PrintFont& font) {
    // Results are cached by name, size, bold and italic, and shared by all callers under the lock;
    // underline is not part of the key.
    static QHash<QString, double> cache;
    static QMutex lock;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(font.name).arg(font.size).arg(font.bold).arg(font.italic);
    QMutexLocker guard(&lock);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return it.value();
    // A 1x1 image set to 1200 dots per inch serves as the metrics device; the ascent in its pixels
    // divided by 1200 gives inches.
    QImage probe(1, 1, QImage::Format_ARGB32);
    probe.setDotsPerMeterX(int(1200 / 0.0254));
    probe.setDotsPerMeterY(int(1200 / 0.0254));
    const double v = QFontMetricsF(QtFontFor(font), &probe).ascent() / 1200.0;
    cache.insert(key, v);
    return v;
}

// Greedy word wrap by measured width, using the engine's current font and unit, which Render has
// set to millimetres. A word starts a new line when adding it would exceed widthMm, so a word
// wider than the box gets a line of its own. Runs of blanks collapse to one.
QStringList wrap(PageRecorder& engine, const QString& text, double widthMm) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && engine.TextWidth(candidate) > widthMm) {
            lines.append(line);
            line = word;
        } else
            line = candidate;
        // Once more than 1000 lines are complete, the remaining words are dropped.
        if (lines.size() > 1000) break;
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

} // namespace

SvgTemplate::SvgTemplate(std::unique_ptr<Data> d) : d_(std::move(d)) {}
SvgTemplate::~SvgTemplate() = default;

namespace {

// One element of a template drawn as vector art into the box it is given.
class SvgElementDrawing : public PrintDrawing {
public:
    SvgElementDrawing(std::shared_ptr<SharedSvg> svg, QString id)
        : svg_(std::move(svg)), id_(std::move(id)) {}
    // The renderer is locked for the call, since other drawings of the same template share it.
    // render scales the element with that id into target.
    void paint(QPainter& painter, const QRectF& target) const override {
        QMutexLocker guard(&svg_->lock);
        svg_->renderer.render(&painter, id_, target);
    }

private:
    std::shared_ptr<SharedSvg> svg_;
    QString id_;
};

// Pictures a template embeds come from the template itself (data: addresses) or from the data
// folder; anything else of the computer is refused, not printed.
void CheckPictureSources(const QByteArray& data, const QString& fileName) {
    // A separate pass over the raw XML before loading. It checks every href attribute of an image
    // element under any prefix, because only the local name is compared.
    QXmlStreamReader xml(data);
    const QString dataFolder = QFileInfo(DataFolder()).canonicalFilePath();
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"image") continue;
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            if (a.name() != u"href") continue;
            const QString href = a.value().trimmed().toString();
            // Pictures embedded as data: addresses pass without further checks.
            if (href.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) continue;
            const QString local = href.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)
                                      ? QUrl(href).toLocalFile()
                                      : href;
            // Relative paths resolve to an empty path here and are refused. So are paths that do
            // not exist, since canonicalFilePath is empty for them.
            const QString real =
                QFileInfo(local).isAbsolute() ? QFileInfo(local).canonicalFilePath() : QString();
            // A picture passes only if its resolved real path starts with the data folder plus
            // AddBackslash's separator. When the data folder cannot be resolved, every picture
            // that is not embedded is refused.
            if (!dataFolder.isEmpty() && !real.isEmpty() && real.startsWith(AddBackslash(dataFolder)))
                continue;
            // The first refused picture stops the parse, and the message quotes at most the first
            // 80 characters of its address.
            throw SvgTemplateError(
                PrintMessage(PrintMsg::SvgImageOutside).arg(fileName, href.left(80)).toStdString());
        }
    }
}

} // namespace

std::shared_ptr<const SvgTemplate> SvgTemplate::Parse(const QByteArray& data, const QString& fileName) {
    CheckPictureSources(data, fileName);
    Loader loader(data, fileName);
    auto d = loader.run();
    // The source bytes are kept so that the renderer for Raster items can be built from them
    // later.
    d->source = data;
    return std::shared_ptr<const SvgTemplate>(new SvgTemplate(std::move(d)));
}

// A cache entry is reused only while the file exists with the same modification time and size.
// Parsing runs outside the lock, so two callers may both parse one file, and the later insert
// wins.
std::shared_ptr<const SvgTemplate> SvgTemplate::Load(const QString& path) {
    struct Cached {
        QDateTime modified;
        qint64 size = 0;
        std::shared_ptr<const SvgTemplate> tpl;
    };
    static QMutex lock;
    static QHash<QString, Cached> cache;
    const QFileInfo info(path);
    {
        QMutexLocker guard(&lock);
        auto it = cache.constFind(path);
        if (it != cache.constEnd() && info.exists() && it->modified == info.lastModified() &&
            it->size == info.size())
            return it->tpl;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SvgTemplateError(
            PrintMessage(PrintMsg::SvgUnreadable).arg(path, f.errorString()).toStdString());
    // Files over 64 MiB are refused before they are read.
    if (f.size() > 64 * 1024 * 1024)
        throw SvgTemplateError(PrintMessage(PrintMsg::SvgTooLarge).arg(path).toStdString());
    // Messages from parsing name only the file, not its folder.
    auto tpl = Parse(f.readAll(), info.fileName());
    QMutexLocker guard(&lock);
    cache.insert(path, {info.lastModified(), info.size(), tpl});
    return tpl;
}

int SvgTemplate::PageCount() const {
    return int(d_->pages.size());
}

QSizeF SvgTemplate::PageSizeMm(int page) const {
    // Pages are numbered from 1; a number out of range gives the first page's size, and there is
    // always at least one page after loading.
    return d_->pages.value(page - 1, d_->pages.first()).size();
}

QString SvgTemplate::Name() const {
    return d_->name;
}

QSet<QString> SvgTemplate::ReferencedVariables() const {
    // Names of the variables the texts read, lower-cased. Quoted function arguments are literals
    // and are left out.
    QSet<QString> out;
    for (const Item& item : d_->items)
        for (const Chunk& chunk : item.chunks)
            for (const Segment& segment : chunk.segments)
                if (segment.kind != Segment::Literal && !segment.quotedArgument)
                    out.insert(segment.name.toLower());
    return out;
}

void SvgTemplate::Render(PageRecorder& engine, const QMap<QString, QVariant>& vars,
                         const SvgRenderOptions& options) const {
    // Pages in options.pages are numbered from 1, and numbers out of range are skipped, so a list
    // of only bad numbers prints nothing. An empty list means all pages.
    QList<int> pages;
    for (int p : options.pages)
        if (p >= 1 && p <= PageCount()) pages.append(p - 1);
    if (options.pages.isEmpty())
        for (int i = 0; i < PageCount(); ++i)
            pages.append(i);
    // Measurement, line width factor and font are saved here and restored at the end, since
    // drawing switches the engine to millimetres and changes them per item.
    const MeasureType unit = engine.Measurement;
    const double factor = engine.LineWidthFactor;
    const PrintFont font = engine.Font();
    engine.Measurement = MeasureType::MM;
    bool first = true;
    for (int p : pages) {
        // Every page after the first starts with NewPage, so the first page goes onto the engine's
        // current page.
        if (!first) engine.NewPage();
        first = false;
        const QPointF origin = d_->pages[p].topLeft();
        // options.scale multiplies every position, size, font and stroke; 0 or a negative scale
        // means 1.
        const double k = options.scale > 0 ? options.scale : 1;
        // Page-relative millimetres: the page's top-left corner becomes the origin.
        const auto at = [&](const QPointF& mm) { return (mm - origin) * k; };
        for (const Item& it : d_->items) {
            if (it.page != p || (it.graphics && !options.graphics)) continue;
            switch (it.kind) {
            case Item::Rect: {
                const QRectF r(at(it.rect.topLeft()), it.rect.size() * k);
                if (it.fill.isValid())
                    engine.DrawFilledBox(0, it.fill, false, r.left(), r.top(), r.right(), r.bottom());
                if (it.stroke.isValid() && it.strokeMm > 0) {
                    engine.SetPenColor(it.stroke);
                    // The stroke width is turned from millimetres into recording dots and handed
                    // over as the line width factor; the frame and line calls pass a width of 1.
                    engine.LineWidthFactor = it.strokeMm * k / 25.4 * PageRecorder::kRecordingDpi;
                    engine.DrawFrame(1, false, r.left(), r.top(), r.right(), r.bottom());
                }
                break;
            }
            case Item::Line: {
                if (it.strokeMm <= 0) break;
                engine.SetPenColor(it.stroke);
                engine.LineWidthFactor = it.strokeMm * k / 25.4 * PageRecorder::kRecordingDpi;
                const QPointF a = at(it.a), b = at(it.b);
                engine.DrawLine(1, false, a.x(), a.y(), b.x(), b.y());
                break;
            }
            case Item::Text: {
                // pen carries over from chunk to chunk; a chunk without its own x or y keeps that
                // coordinate from where the last line ended.
                QPointF pen = it.chunks.isEmpty() ? QPointF() : at(it.chunks.first().at);
                const double rad = it.angle * M_PI / 180;
                // along is the direction of the text and down is its normal, both turned by the
                // item's angle.
                const QPointF along(std::cos(rad), std::sin(rad)), down(-std::sin(rad), std::cos(rad));
                engine.SetFontAngle(-it.angle);
                for (const Chunk& c : it.chunks) {
                    if (c.hasX) pen.setX(at(c.at).x());
                    if (c.hasY) pen.setY(at(c.at).y());
                    const QString text = expand(c.segments, vars);
                    // A chunk whose placeholders expand to nothing draws nothing and leaves the
                    // pen where it was.
                    if (text.isEmpty()) continue;
                    PrintFont font = c.font;
                    font.size *= k;
                    engine.SetFont(font);
                    const QStringList lines =
                        c.inlineSizeMm > 0 ? wrap(engine, text, c.inlineSizeMm * k) : QStringList{text};
                    // Fitting applies only to a single line. The font shrinks to just under the
                    // share needed, never below kMinFit: a 60 mm value in a 40 mm box prints at
                    // 0.66 of its size.
                    if (c.fitMm > 0 && lines.size() == 1) {
                        // A value longer than its box is printed smaller rather than over the next box.
                        const double w = engine.TextWidth(lines.first());
                        if (w > c.fitMm * k) {
                            font.size *= std::max(kMinFit, c.fitMm * k / w * 0.99);
                            engine.SetFont(font);
                        }
                    }
                    // The pen stands on the baseline; subtracting the ascent along down gives the
                    // top-left corner that WriteText takes.
                    const double ascentMm = ascentInches(font) * 25.4;
                    QPointF base = pen;
                    for (const QString& line : lines) {
                        const double w = engine.TextWidth(line);
                        // Middle anchoring centres the line on the pen, and end anchoring puts the
                        // line's end there.
                        const double shift = c.anchor == 1 ? w / 2 : c.anchor == 2 ? w : 0;
                        const QPointF topLeft = base - along * shift - down * ascentMm;
                        // Coordinates below zero are moved up to the page edge.
                        engine.WriteText(line, std::max(0.0, topLeft.x()), std::max(0.0, topLeft.y()));
                        // After each line the pen sits at its end, so a following chunk without x
                        // continues there; base then steps down one line height.
                        pen = base + along * (w - shift);
                        base += down * c.lineHeightMm * k;
                    }
                }
                // The font angle is reset so that later items and the caller write unrotated text.
                engine.SetFontAngle(0);
                break;
            }
            case Item::Raster: {
                // Drawn by Qt SVG when the page is replayed: vectors stay vectors, and only the
                // page's own device turns them into pixels, at its resolution.
                std::shared_ptr<SharedSvg> svg;
                {
                    QMutexLocker guard(&d_->rendererLock);
                    if (!d_->renderer) d_->renderer = std::make_shared<SharedSvg>(d_->source);
                    svg = d_->renderer;
                }
                QRectF mm;
                {
                    QMutexLocker guard(&svg->lock);
                    QSvgRenderer& r = svg->renderer;
                    // If the source does not load as SVG, or the id is unknown to the renderer,
                    // nothing is drawn.
                    if (!r.isValid() || !r.elementExists(it.id)) break;
                    // The element's bounds in root user units, including its own transforms, are
                    // mapped to millimetres with the same root transform the loader used for the
                    // other items.
                    const QRectF user = r.transformForElement(it.id).mapRect(r.boundsOnElement(it.id));
                    mm = d_->rootT.mapRect(user);
                }
                // The element must overlap this page and have its centre on it.
                if (!d_->pages[p].intersects(mm) || !d_->pages[p].contains(mm.center())) break;
                if (!(mm.width() > 0 && mm.height() > 0)) break;
                // The box is converted to page-relative, scaled millimetres, like the other items.
                const QRectF at((mm.topLeft() - origin) * k, mm.size() * k);
                engine.DrawDrawing(std::make_shared<SvgElementDrawing>(svg, it.id), at.x(), at.y(),
                                   at.width(), at.height());
                break;
            }
            }
        }
    }
    // Restoring the saved state leaves the engine as the caller set it, except for the pages
    // added.
    engine.Measurement = unit;
    engine.LineWidthFactor = factor;
    engine.SetFont(font);
}

// Rounds the absolute value to the given decimals, groups the whole digits by three with spaces,
// and uses a decimal comma. -1234567.891 with 2 decimals gives "-1 234 567,89", while a value that
// rounds to zero loses its minus sign.
QString GroupedAmount(double v, int decimals) {
    const double r = std::round(std::abs(v) * std::pow(10, decimals)) / std::pow(10, decimals);
    QString s = QString::number(r, 'f', decimals);
    QString whole = decimals > 0 ? s.section(u'.', 0, 0) : s;
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    if (decimals > 0) whole += u',' + s.section(u'.', 1, 1);
    return (v < 0 && r != 0 ? QStringLiteral("-") : QString()) + whole;
}

QString ExpandPlaceholders(const QString& text, const QMap<QString, QVariant>& variables) {
    // Uses the same placeholder rules as template texts, parsing the text again on each call.
    return expand(parseSegments(text), variables);
}

bool IsSvgTemplate(const QString& path) {
    // Decides by the .svg extension alone, in any case.
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}
