/*
 * Defines the drawing surface the print-script interpreter talks to, and the implementation the
 * program uses. ScriptCanvas is a pure interface covering paging, measures, the running line
 * position, fonts and pens, text and shapes. The interpreter calls only through it, so a test can
 * supply its own surface. RecorderCanvas adapts a PageRecorder to that interface, and most calls
 * go straight through to it. Message pumping, the transparency flag and paged wrapping are handled
 * through recorder fields instead. The recorder is held by reference, so all page state lives in
 * it rather than in the canvas.
 */
#pragma once
// What the print-script interpreter draws on: positions and sizes in the script's unit. The
// page recorder is the one surface the program has (RecorderCanvas); tests may give another.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QSizeF>
#include <QString>

#include "print/PageRecorder.h"

// Every member is pure virtual, so an implementation must supply all of them; there is no default
// behaviour to fall back on.
class ScriptCanvas {
public:
    virtual ~ScriptCanvas() = default;

    virtual bool IsOpen() const = 0;
    virtual void NewPage() = 0;
    virtual int PageCount() const = 0;
    // Lets window messages through (the progress window's, when there is one).
    virtual void LetMessagesThrough() = 0;

    // Measures.
    virtual MeasureType Measurement() const = 0;
    virtual double RecordingDpi() const = 0; // pixels per inch of the *Pixels measures
    // toInches and fromInches convert between the script's unit and inches; together with
    // RecordingDpi they relate script positions to the *Pixels measures.
    virtual double toInches(double v) const = 0;
    virtual double fromInches(double v) const = 0;
    virtual double PageWidth() const = 0;
    virtual double PageHeight() const = 0;
    virtual double RightMargin() const = 0;
    virtual QSizeF PrintableSizePixels() const = 0;
    virtual double LineHeight() const = 0;
    virtual double LineHeightPixels() const = 0;
    virtual int LinesPerPage() const = 0;
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextWidthPixels(const QString& text) const = 0;

    // The vertical position of the next line, and the area lines run in.
    virtual double GetY() const = 0;
    virtual void SetY(double y) = 0;
    virtual void SetDetailArea(double top, double bottom) = 0;

    // Fonts and pens.
    virtual const PrintFont& Font() const = 0;
    virtual void SetFont(const PrintFont& font) = 0;
    virtual void SaveFont() = 0;
    virtual void RestoreFont() = 0;
    virtual void SetFontAngle(double degrees) = 0;
    virtual void SetPenColor(const QColor& colour) = 0;
    virtual void SetTransparent(bool transparent) = 0;

    // Text; WriteWrapped with paging starts new pages when the text runs past the page.
    virtual void WriteText(const QString& text, double x, double y) = 0;
    virtual void WriteTextRight(const QString& text, double x, double y) = 0;
    virtual void WriteTextCenter(const QString& text, double x, double y) = 0;
    virtual void WriteWrapped(const QString& text, double left, double right, double y, bool paging) = 0;

    // Shapes and pictures (line widths in device units, or millimetres with mm).
    virtual void DrawLine(int width, bool mm, double x1, double y1, double x2, double y2) = 0;
    virtual void DrawFrame(int width, bool mm, double left, double top, double right, double bottom) = 0;
    virtual void DrawRoundFrame(int width, bool mm, double radius, double left, double top, double right,
                                double bottom) = 0;
    virtual void DrawFilledBox(int width, const QColor& colour, bool mm, double left, double top,
                               double right, double bottom) = 0;
    // Unlike the other frame and box calls, DrawFilledRoundBox takes no mm flag, so its width
    // cannot be given in millimetres.
    virtual void DrawFilledRoundBox(int width, const QColor& colour, double radius, double left, double top,
                                    double right, double bottom) = 0;
    virtual void DrawGraphic(const QImage& picture, double x, double y, double width, double height) = 0;
};

// The interpreter's drawing recorded as pages.
class RecorderCanvas final : public ScriptCanvas {
public:
    // Keeps a reference, not a copy: the recorder must outlive this canvas, and everything drawn
    // lands directly in it.
    explicit RecorderCanvas(PageRecorder& recorder) : r_(recorder) {}

    bool IsOpen() const override { return r_.IsOpen(); }
    void NewPage() override { r_.NewPage(); }
    int PageCount() const override { return r_.PageCount(); }
    // Pumps pending events during a long run. When the recorder has a progress window and it is
    // shown, polling that window does the pumping; otherwise the application's event loop is
    // driven directly.
    void LetMessagesThrough() override {
        if (r_.Progress && r_.ShowProgress)
            r_.PollProgress(); // the progress window lets the messages through
        else
            QCoreApplication::processEvents();
    }

    MeasureType Measurement() const override { return r_.Measurement; }
    // A static constant of PageRecorder, the same for every recorder rather than a property of
    // this instance.
    double RecordingDpi() const override { return PageRecorder::kRecordingDpi; }
    double toInches(double v) const override { return r_.toInches(v); }
    double fromInches(double v) const override { return r_.fromInches(v); }
    double PageWidth() const override { return r_.PageWidth(); }
    double PageHeight() const override { return r_.PageHeight(); }
    double RightMargin() const override { return r_.RightMargin(); }
    QSizeF PrintableSizePixels() const override { return r_.PrintableSizePixels(); }
    double LineHeight() const override { return r_.LineHeight(); }
    double LineHeightPixels() const override { return r_.LineHeightPixels(); }
    int LinesPerPage() const override { return r_.LinesPerPage(); }
    double TextWidth(const QString& text) const override { return r_.TextWidth(text); }
    double TextWidthPixels(const QString& text) const override { return r_.TextWidthPixels(text); }

    double GetY() const override { return r_.GetY(); }
    void SetY(double y) override { r_.SetY(y); }
    void SetDetailArea(double top, double bottom) override { r_.SetDetailArea(top, bottom); }

    const PrintFont& Font() const override { return r_.Font(); }
    void SetFont(const PrintFont& font) override { r_.SetFont(font); }
    void SaveFont() override { r_.SaveFont(); }
    void RestoreFont() override { r_.RestoreFont(); }
    void SetFontAngle(double degrees) override { r_.SetFontAngle(degrees); }
    void SetPenColor(const QColor& colour) override { r_.SetPenColor(colour); }
    // Sets the recorder's Transparent field directly; no recorder call is involved.
    void SetTransparent(bool transparent) override { r_.Transparent = transparent; }

    void WriteText(const QString& text, double x, double y) override { r_.WriteText(text, x, y); }
    void WriteTextRight(const QString& text, double x, double y) override { r_.WriteTextRight(text, x, y); }
    void WriteTextCenter(const QString& text, double x, double y) override { r_.WriteTextCenter(text, x, y); }
    // Paging reaches the recorder as its AutomaticPaging flag rather than as an argument. The flag
    // is raised for one wrapped write only and then lowered, so it is off for any later call.
    // Without paging, the flag is not touched.
    void WriteWrapped(const QString& text, double left, double right, double y, bool paging) override {
        if (!paging) return r_.WriteWrapped(text, left, right, y);
        r_.AutomaticPaging = true;
        r_.WriteWrapped(text, left, right, y);
        r_.AutomaticPaging = false;
    }

    void DrawLine(int width, bool mm, double x1, double y1, double x2, double y2) override {
        r_.DrawLine(width, mm, x1, y1, x2, y2);
    }
    void DrawFrame(int width, bool mm, double left, double top, double right, double bottom) override {
        r_.DrawFrame(width, mm, left, top, right, bottom);
    }
    void DrawRoundFrame(int width, bool mm, double radius, double left, double top, double right,
                        double bottom) override {
        r_.DrawRoundFrame(width, mm, radius, left, top, right, bottom);
    }
    void DrawFilledBox(int width, const QColor& colour, bool mm, double left, double top, double right,
                       double bottom) override {
        r_.DrawFilledBox(width, colour, mm, left, top, right, bottom);
    }
    void DrawFilledRoundBox(int width, const QColor& colour, double radius, double left, double top,
                            double right, double bottom) override {
        r_.DrawFilledRoundBox(width, colour, radius, left, top, right, bottom);
    }
    void DrawGraphic(const QImage& picture, double x, double y, double width, double height) override {
        r_.DrawGraphic(picture, x, y, width, height);
    }

private:
    PageRecorder& r_;
};
