#pragma once
// The print-script language: a script is parsed into a command list and executed once from
// top to bottom onto the page engine. Parameters carry a form's field values by number.
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "print/PrintObject.h"

// A dataset of a script: rows fetched whole, a current record.
class ScriptDataset {
public:
    QString name;        // upper case
    QStringList columns; // upper case
    QList<QStringList> rows;
    int recno = 0; // 0-based current row
    bool eof() const { return rows.isEmpty() || recno >= rows.size(); }
    QString field(const QString& column) const;
};

// Where the SQL datasets of a script come from: the program's database, read-only.
class ScriptDatabase {
public:
    virtual ~ScriptDatabase() = default;
    // Runs a query with bound parameters; throws std::exception with the server's message.
    virtual std::unique_ptr<ScriptDataset> Query(const QString& sql, const QVariantList& params) = 0;
};

struct TPrintItem {
    enum Kind {
        Page,
        SqlBlock,
        PrepareSql,
        Font,
        TextStart,
        EndText,
        Pos,
        Back,
        TextLine,
        EmptyLine,
        EndProc,
        Exit,
        EndHeader,
        EndFooter,
        Call,
        CallDataset,
        RepeatCall,
        Label,
        Repeat,
        RepeatPage,
        Transparent,
        NoTransparent,
        Fill,
        NoFill,
        NextRecord,
        PrevRecord,
        Set,
        Eval,
        Dx,
        Dy,
        Message,
        DrawText,
        Frame,
        Box,
        Line,
        Picture,
        Barcode,
        Param
    };
    Kind kind = Param;
    QString x = QStringLiteral("0"), y = QStringLiteral("0"), w = QStringLiteral("0"),
            h = QStringLiteral("0");
    QString count = QStringLiteral("0");
    QString radius;
    bool shorten = false, emptyIfZero = false;
    QString printedWidth;
    QChar align = u'L';
    QString angle;
    int paramNo = 0;
    int lineWidth = 1;
    bool mm = false;
    QString text;
    QString fileName, label2, label3;
    QString name;
    QString func, expr;
    PrintFont font;
    bool ownFont = false;
    QColor colour = Qt::black;
    QString block;
    QString dataset, sql, sqlParams;
    QString condition;
    int page = 0;
};

// Thrown for what ends a run (the pages built so far are still output).
class ScriptAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A limit reached (steps, pages, depth, memory, a file out of bounds): ends the whole run, also
// from inside a REPEAT pass, whose other errors end only that pass.
class ScriptLimit : public ScriptAbort {
public:
    using ScriptAbort::ScriptAbort;
};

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
    QString Title = QStringLiteral("Drukowanie");
    int Copies = 1;
    bool ShowPrintDialog = false;
    double LineWidthFactor = 1;
    bool PrintGraphics = true;
    QString ZeroAs;
    ScriptDatabase* Database = nullptr; // not owned; none: SQL datasets fail
    // Folders a script may read from (INCLUDE, pictures) besides the data folder, the program's
    // folder and the folder of ScriptFile: those the person chose for scripts.
    QStringList ReadFolders;

    void AddParam(int n, const QString& text);
    void AddParamCond(int n, bool condition, const QString& textIfFalse, const QString& textIfTrue);
    void ClearParams() { params_.clear(); }
    void SetPages(const QString& filter) { pageFilter_ = filter; }
    void AddTable(ScriptDataset* dataset);

    // Parses and executes the script onto the engine; false when an error ended the run.
    // The engine holds the pages afterwards. lastError() tells what ended it.
    bool Run();
    QString lastError() const { return lastError_; }
    TMWPrintObject& Engine() { return engine_; }

    // Evaluator, usable on its own (after Run, or with parameters added through Prepare).
    void PrepareForEvaluation(); // parameter entries without a script
    QString Evaluate(const QString& text);
    double EvaluateNumber(const QString& text);
    bool TestCondition(const QString& text);
    QString GetParam(int n) const;
    void SetParam(int n, const QString& text);
    QString GetNamed(const QString& reference);
    void SetNamed(const QString& name, const QString& text);
    void ApplyEvalFunction(const QString& function, const QString& arguments);

    const QList<TPrintItem>& Items() const { return items_; }

    // Limits against hostile scripts.
    static constexpr int kMaxCallDepth = 64;
    // A printout of a 100,000-row dataset takes about a million steps; 5 million end a
    // runaway loop within seconds.
    static constexpr long long kMaxSteps = 5'000'000;
    static constexpr int kMaxPages = 5000;
    static constexpr int kMaxLines = 200000;

private:
    struct Impl;
    friend struct Impl;

    void resetRun();
    void loadFile(const QString& path, bool included, QStringList* textLines = nullptr);
    void loadLines(const QStringList& lines, bool included);
    void parseLine(const QString& line);
    bool parseCommand(const QString& line, TPrintItem& item);
    void parseDrawing(const QString& line, TPrintItem& item);
    void addItem(TPrintItem item);
    void appendParams();
    void buildIndexes();
    QColor readColour(const QString& text) const;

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
    QString readableFile(const QString& path) const;

    // Evaluator parts.
    QString internalVar(const QString& nameUpper, bool* found) const;
    QString operandValue(const QString& operand);
    QString strExpression(const QString& text);
    QString arithmetic(const QString& text);
    QString formatExpression(const QString& text);
    QString readTarget(const QString& target);
    void writeTarget(const QString& target, const QString& value);
    bool stepTable(const QString& name, bool forward);
    void prepareQuery(const QString& name, const QString& parameters);
    QString datasetReference(const QString& reference, bool* isOperation);
    ScriptDataset* findDataset(const QString& name) const;
    int firstNamed(const QString& nameUpper) const;
    QString numberText(double v) const;

    TMWPrintObject engine_;
    QList<TPrintItem> items_;
    QStringList params_;
    QString pageFilter_;
    QString lastError_;

    // Parse state.
    int pagesRead_ = 0;
    QString parseBlock_;
    bool parseInText_ = false;
    int sqlBlock_ = -1;
    bool blackMode_ = false;
    int defaultLineWidth_ = 1;
    MeasureType unit_ = MeasureType::MM;

    // Run state.
    PrintFont font_;
    bool graphics_ = true, fill_ = true;
    double pageOffX_ = 0, pageOffY_ = 0, dx_ = 0, dy_ = 0, baseX_ = 0, baseY_ = 0;
    double headerHeight_ = 0, footerHeight_ = 0;
    bool textMode_ = false;
    double cursorX_ = 0, cursorY_ = 0;
    bool repeating_ = false;
    QString block_;
    int pageCounter_ = 0;
    int callDepth_ = 0;
    long long steps_ = 0;
    QElapsedTimer responsive_;

    // Indexes keeping the first-match rules.
    QHash<QString, int> names_;
    QHash<int, int> paramIndex_;
    QHash<QString, QPair<int, int>> blocks_;
    QHash<QString, int> labels_;
    QHash<int, int> pageStarts_;

    // Data table.
    QString tableName_;
    QStringList tableRows_;
    QString dataText_; // the data file, read once a run
    bool dataRead_ = false;
    QHash<QString, QImage> pictures_; // a picture drawn again is shared, not read again
    int tableFields_ = 0, tableFirst_ = 0, recno_ = 0;

    QList<std::shared_ptr<ScriptDataset>> scriptSets_;
    QList<ScriptDataset*> hostSets_;
};

// The EAN-13 picture of a value (220 x 105 pixels); a value that is not 13 characters long
// gives a crossed-out picture with the value written in it.
QImage Ean13Picture(const QString& value);
// A colour text of the scripts (names, SHADE n, decimal or $hex Windows colour values).
QColor ScriptColour(const QString& text, bool blackMode);
