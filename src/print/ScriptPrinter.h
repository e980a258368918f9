#pragma once
// The print-script language: a script is read into a command list (ScriptReader) and run once
// from top to bottom (ScriptInterpreter) onto the page recorder. Parameters carry a form's field
// values by number. This class holds a run's settings and gives the pieces to one another.
#include <QString>
#include <QStringList>

#include "print/PageRecorder.h"
#include "print/ScriptCanvas.h"
#include "print/ScriptData.h"
#include "print/ScriptEvaluator.h"
#include "print/ScriptInterpreter.h"
#include "print/ScriptProgram.h"
#include "print/ScriptReader.h"

class TScriptPrinter {
public:
    TScriptPrinter();
    ~TScriptPrinter();

    // Settings of a run.
    QString ScriptFile;
    QString ScriptText; // used instead of ScriptFile when ScriptFile is empty
    QString DataFile;
    QString ParamsFile;
    QString Description;
    QString Title;
    int Copies = 1;
    bool ShowPrintDialog = false;
    double LineWidthFactor = 1;
    bool PrintGraphics = true;
    QString ZeroAs;
    ScriptDatabase* Database = nullptr; // not owned; none: SQL datasets fail
    // Folders a script may read from (INCLUDE, pictures) besides the data folder, the program's
    // folder, the folder of ScriptFile and those the person chose for scripts and templates in
    // the settings (ChosenScriptFolders in util/Settings, read at every run).
    QStringList ReadFolders;

    void AddParam(int n, const QString& text);
    void AddParamCond(int n, bool condition, const QString& textIfFalse, const QString& textIfTrue);
    void ClearParams() { params_.clear(); }
    void SetPages(const QString& filter) { pageFilter_ = filter; }
    void AddTable(ScriptDataset* dataset);

    // Reads and runs the script onto the engine; false when an error ended the run.
    // The engine holds the pages afterwards. lastError() tells what ended it.
    bool Run();
    QString lastError() const { return lastError_; }
    PageRecorder& Engine() { return engine_; }

    // Evaluator, usable on its own (after Run, or with parameters added through Prepare).
    void PrepareForEvaluation(); // parameter entries without a script
    QString Evaluate(const QString& text);
    double EvaluateNumber(const QString& text);
    bool TestCondition(const QString& text);
    QString GetParam(int n) const { return program_.param(n); }
    void SetParam(int n, const QString& text) { program_.setParam(n, text); }
    QString GetNamed(const QString& reference);
    void SetNamed(const QString& name, const QString& text);
    void ApplyEvalFunction(const QString& function, const QString& arguments);

    const QList<TPrintItem>& Items() const { return program_.items; }

    static constexpr int kMaxCallDepth = ScriptInterpreter::kMaxCallDepth;
    static constexpr long long kMaxSteps = ScriptInterpreter::kMaxSteps;
    static constexpr int kMaxPages = ScriptInterpreter::kMaxPages;
    static constexpr int kMaxLines = ScriptReader::kMaxLines;

private:
    void resetRun();
    void readScript();
    void appendParams();
    void prepareEvaluator();

    PageRecorder engine_;
    RecorderCanvas canvas_{engine_};
    ScriptProgram program_;
    ScriptSetup setup_;
    ScriptFileAccess files_;
    ScriptData data_{program_};
    ScriptEvaluator eval_{program_, data_};
    ScriptInterpreter interpreter_{program_, setup_, eval_, data_, files_};
    QStringList params_;
    QString pageFilter_;
    QString lastError_;
};
