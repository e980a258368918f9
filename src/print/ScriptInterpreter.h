#pragma once
// Runs a script's command list once from top to bottom onto a canvas: pages, header and
// footer, procedures, repeats, text blocks and drawing commands.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QString>

#include "print/ScriptCanvas.h"
#include "print/ScriptData.h"
#include "print/ScriptEvaluator.h"
#include "print/ScriptProgram.h"

class ScriptInterpreter {
public:
    // Limits against hostile scripts.
    static constexpr int kMaxCallDepth = 64;
    // A printout of a 100,000-row dataset takes about a million steps; 5 million end a
    // runaway loop within seconds.
    static constexpr long long kMaxSteps = 5'000'000;
    static constexpr int kMaxPages = 5000;

    ScriptInterpreter(ScriptProgram& program, const ScriptSetup& setup, ScriptEvaluator& evaluator,
                      ScriptData& data, const ScriptFileAccess& files)
        : program_(program), setup_(setup), eval_(evaluator), data_(data), files_(files) {}

    // Forgets the state of the last run; fill: boxes are filled until NOFILL.
    void reset(bool fill);
    // Runs the whole command list; throws what ends the run.
    void run(ScriptCanvas& canvas);
    // Completes the last page (its footer).
    void finish(ScriptCanvas& canvas);
    // An error that ended only one REPEAT pass, the last of them.
    QString passError() const { return passError_; }

private:
    enum class Flow { Normal, End };
    Flow execute(int first, int last);
    Flow act(int& index);
    void callBlock(const QString& name, double dx, double dy);
    void printHeader();
    void printFooter();
    void drawText(TPrintItem& item, double x, double y, double w);
    void drawPicture(TPrintItem& item, double x, double y, double w, double h);
    void drawBarcode(TPrintItem& item, double x, double y, double w, double h);
    void textLine(const TPrintItem& item);
    void overflowCheck();
    void repeat(const TPrintItem& item);
    void applyFont(const PrintFont& font);
    void step();
    void keepResponsive();

    ScriptProgram& program_;
    const ScriptSetup& setup_;
    ScriptEvaluator& eval_;
    ScriptData& data_;
    const ScriptFileAccess& files_;
    ScriptCanvas* canvas_ = nullptr; // during a run

    PrintFont font_;
    bool fill_ = true;
    double pageOffX_ = 0, pageOffY_ = 0, dx_ = 0, dy_ = 0, baseX_ = 0, baseY_ = 0;
    bool textMode_ = false;
    double cursorX_ = 0, cursorY_ = 0;
    bool repeating_ = false;
    QString block_;
    int callDepth_ = 0;
    long long steps_ = 0;
    QString passError_;
    QElapsedTimer responsive_;
    QHash<QString, QImage> pictures_; // a picture drawn again is shared, not read again
};

// The EAN-13 picture of a value (220 x 105 pixels); a value that is not 13 characters long
// gives a crossed-out picture with the value written in it.
QImage Ean13Picture(const QString& value);
