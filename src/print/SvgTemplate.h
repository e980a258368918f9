#pragma once
// Report templates drawn in SVG (one template per file, edited in Inkscape) and printed through
// the page engine, so preview, printer and PDF show the same pages.
//
// Conventions of a template:
// - Pages: the Inkscape 1.x pages (<inkscape:page> in sodipodi:namedview); a document without
//   them is one page, its viewBox. An element belongs to the page its anchor (text) or the
//   centre of its box lies on; elements beside every page do not print.
// - Graphics layer: everything inside a layer (or group) labelled "Grafika", or of class
//   "grafika", prints only with "Drukuj wypełnienia i grafikę".
// - Hidden elements and layers (display:none, visibility:hidden) do not print.
// - Placeholders in text: {12} the value of field 12, {wer}, {wer1}, {shaddows};
//   {12:kwota} an amount with grouped thousands and two decimals, {12:calk} the same in whole
//   units; {12:liczba} a count: the whole number as typed, a zero as 0 (the "Zera drukuj jako:"
//   text is for amounts); {12=1?X} the text X when the value is 1, {12?X} when there is a value;
//   {NIP3223(1)}, {NIP3322(1)}, {NRB(163)}; {{ and }} stand for the braces. A variable that is
//   not set prints empty; a placeholder that does not parse prints as written.
// - Text: <text>/<tspan> with x/y, font-size, font-family (Arial/Liberation Sans, Times,
//   Courier map to the fonts of the engine), font-weight, font-style, fill, text-anchor; the
//   style inline-size wraps the text at that width.
// - Shapes: rect and line are drawn by the engine; any other element with an id (paths,
//   circles, pictures) is painted by Qt SVG into a picture at 300 dpi.
#include <QList>
#include <QMap>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

class PageRecorder;

class SvgTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SvgRenderOptions {
    bool graphics = true;
    QList<int> pages; // 1-based, printed in this order; empty: all in document order
    double scale = 1; // drawn larger or smaller about the page's corner (fit to the paper)
};

class SvgTemplate {
public:
    ~SvgTemplate();
    // Parses a template; throws SvgTemplateError with a clear reason for a damaged file.
    static std::shared_ptr<const SvgTemplate> Parse(const QByteArray& data, const QString& fileName);
    // Loads a file, reusing the parsed template while the file is unchanged.
    static std::shared_ptr<const SvgTemplate> Load(const QString& path);

    int PageCount() const;
    QSizeF PageSizeMm(int page) const; // 1-based
    QString Name() const;              // the document's <title>, empty when it has none
    // The variables its placeholders print (field numbers as text, lower case names).
    QSet<QString> ReferencedVariables() const;
    // Draws the chosen pages onto an open engine, each on a page of its own (the first on the
    // engine's current page).
    void Render(PageRecorder& engine, const QMap<QString, QVariant>& variables,
                const SvgRenderOptions& options) const;

    struct Data;

private:
    explicit SvgTemplate(std::unique_ptr<Data> d);
    std::unique_ptr<Data> d_;
};

// An amount as the templates print it: thousands grouped by spaces, a decimal comma.
QString GroupedAmount(double v, int decimals);
// The text of a text element with its placeholders replaced.
QString ExpandPlaceholders(const QString& text, const QMap<QString, QVariant>& variables);
// True for a template file name handled by SvgTemplate.
bool IsSvgTemplate(const QString& path);
