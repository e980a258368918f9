/*
 * Runs a print script from start to finish and also offers the expression evaluator on its own.
 * Run resets the state of a run, reads the script into the shared command list through
 * ScriptReader, appends the parameter entries and builds the indexes. It then copies the page-wide
 * setup into the page recorder and lets the interpreter draw onto the recorder canvas before
 * finishing it. The program, setup, file-access, data and evaluator members are shared by
 * reference among reader, evaluator and interpreter, so resetRun must come before reading and
 * buildIndexes must follow the last append.
 */
#include "print/ScriptPrinter.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "print/ScriptMessages.h"
#include "print/ScriptReader.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Settings.h"

TScriptPrinter::TScriptPrinter() : Title(ScriptMessage(ScriptMsg::DefaultTitle)) {}
TScriptPrinter::~TScriptPrinter() = default;

// Kept as "n=text" lines, the same form ParamsFile lines are turned into, so appendParams treats
// both alike.
void TScriptPrinter::AddParam(int n, const QString& text) {
    params_.append(QString::number(n) + u'=' + text);
}

void TScriptPrinter::AddParamCond(int n, bool condition, const QString& textIfFalse,
                                  const QString& textIfTrue) {
    AddParam(n, condition ? textIfTrue : textIfFalse);
}

// A null dataset is ignored, and once kMaxDatasets are held any further one is dropped without
// notice.
void TScriptPrinter::AddTable(ScriptDataset* dataset) {
    if (dataset && data_.hostSets.size() < ScriptData::kMaxDatasets) data_.hostSets.append(dataset);
}

void TScriptPrinter::resetRun() {
    program_.clear();
    // resetForRun leaves the unit and the default line width alone, so a MEASURE or LINEWIDTH line
    // still applies to the next run.
    setup_.resetForRun(PrintGraphics);
    interpreter_.reset(PrintGraphics);
    engine_.Transparent = true;
    engine_.Paper = PaperSize::A4;
    engine_.Orient = Orientation::Portrait;
    data_.reset();
    data_.dataFile = DataFile;
    data_.database = Database;
    files_.folders = ReadFolders;
    if (!ScriptFile.isEmpty()) files_.folders << QFileInfo(ScriptFile).absolutePath();
    prepareEvaluator();
    lastError_.clear();
}

void TScriptPrinter::prepareEvaluator() {
    eval_.zeroAs = ZeroAs;
}

// The parameters given to the run and those of ParamsFile ("n=text" lines).
void TScriptPrinter::appendParams() {
    // The added parameters come before the file's, and buildIndexes keeps the first entry of each
    // number, so an AddParam value wins over a ParamsFile line with the same number. File lines
    // without '=' or with a number below 1 are skipped, and a file that cannot be read adds
    // nothing.
    QStringList lines = params_;
    if (!ParamsFile.isEmpty()) {
        try {
            QString text = ReadTextFile(ParamsFile);
            text.replace(u'\r', QString());
            for (const QString& l : text.split(u'\n')) {
                const qsizetype e = l.indexOf(u'=');
                if (e < 0) continue;
                bool ok = false;
                const int n = l.left(e).toInt(&ok);
                if (ok && n > 0) lines.append(QString::number(n) + u'=' + l.mid(e + 1).trimmed());
            }
        } catch (const std::exception&) {
        }
    }
    program_.appendParams(lines);
}

void TScriptPrinter::PrepareForEvaluation() {
    resetRun();
    appendParams();
    program_.buildIndexes();
}

void TScriptPrinter::readScript() {
    ScriptReader reader(program_, setup_, files_, pageFilter_);
    if (!ScriptFile.isEmpty()) {
        QString path = ScriptFile;
        if (!path.contains(u'/') && !path.contains(u'\\')) path = AppFolder() + path;
        path.replace(u'\\', u'/');
        reader.readFile(path);
    } else {
        reader.readText(ScriptText);
    }
}

bool TScriptPrinter::Run() {
    resetRun();
    bool ok = true;
    engine_.LineWidthFactor = LineWidthFactor;
    files_.folders += ChosenScriptFolders();
    try {
        readScript();
    } catch (const ScriptAbort& e) {
        lastError_ = QString::fromUtf8(e.what());
        // Clearing the partly read list keeps the interpreter from drawing it, and ok=false skips
        // the run below.
        program_.items.clear();
        ok = false;
    } catch (const std::bad_alloc&) {
        lastError_ = ScriptMessage(ScriptMsg::OutOfMemory);
        program_.items.clear();
        ok = false;
    } catch (const std::exception&) {
        // Any other failure is shown in a box and the list is cleared, but ok stays true, so Run
        // can still return true with empty pages.
        ShowBox(BoxError, ScriptMessage(ScriptMsg::ParseFailed),
                ScriptMessage(ScriptMsg::ParseFailedCaption));
        program_.items.clear();
    }
    // What the script's lines set for the whole printout (the unit carries over to the next run).
    engine_.Measurement = setup_.unit;
    engine_.Paper = setup_.paper;
    engine_.Orient = setup_.orientation;
    // Appended after the script's commands so their positions do not move; the indexes are then
    // built over the whole list.
    appendParams();
    program_.buildIndexes();
    engine_.Title = QCoreApplication::applicationName() + QStringLiteral(" : ") + Description;
    engine_.Start();
    engine_.SetFont(PrintFont());
    engine_.SetPenColor(Qt::black);
    if (ok) {
        try {
            interpreter_.run(canvas_);
        } catch (const std::bad_alloc&) {
            ok = false;
            lastError_ = ScriptMessage(ScriptMsg::OutOfMemory);
        } catch (const std::exception& e) {
            ok = false;
            lastError_ = QString::fromUtf8(e.what());
        }
    }
    // An error that ended only a REPEAT pass is told, though the run goes on.
    if (lastError_.isEmpty()) lastError_ = interpreter_.passError();
    try {
        // finish runs even after an error, so the pages built so far still end up in the engine.
        interpreter_.finish(canvas_);
    } catch (const std::exception& e) {
        ok = false;
        if (lastError_.isEmpty()) lastError_ = QString::fromUtf8(e.what());
    }
    data_.dropDatasets();
    engine_.Finish();
    if (engine_.Cancelled()) {
        // Nothing is printed or shown of a cancelled run.
        lastError_ = ScriptMessage(ScriptMsg::Cancelled);
        return false;
    }
    return ok;
}

QString TScriptPrinter::Evaluate(const QString& text) {
    // ZeroAs is public and may change between calls, so each of these entry points copies it
    // afresh; SetNamed alone skips this copy.
    prepareEvaluator();
    return eval_.Evaluate(text);
}

double TScriptPrinter::EvaluateNumber(const QString& text) {
    prepareEvaluator();
    return eval_.EvaluateNumber(text);
}

bool TScriptPrinter::TestCondition(const QString& text) {
    prepareEvaluator();
    return eval_.TestCondition(text);
}

QString TScriptPrinter::GetNamed(const QString& reference) {
    prepareEvaluator();
    return eval_.GetNamed(reference);
}

void TScriptPrinter::SetNamed(const QString& name, const QString& text) {
    eval_.SetNamed(name, text);
}

void TScriptPrinter::ApplyEvalFunction(const QString& function, const QString& arguments) {
    prepareEvaluator();
    eval_.ApplyEvalFunction(function, arguments);
}
