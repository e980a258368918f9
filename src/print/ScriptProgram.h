#pragma once
// A print script as read: its command list with the indexes that keep the first-match rules,
// and the page-wide settings its lines make.
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "print/PageModel.h"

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

// The files a script may read (INCLUDE, pictures): under the data folder, the program's folder,
// the script's own folder or one the person chose for scripts and templates. A script from
// elsewhere must not print or embed whatever the account can read.
class ScriptFileAccess {
public:
    QStringList folders; // the chosen folders and the script's own folder

    // The file's real path; throws ScriptLimit naming it when it lies outside. A file that does
    // not exist comes back as it is: there is nothing to read, the caller reports or skips it.
    QString readable(const QString& path) const;
};

// One command of a script. Drawing commands keep what they last printed (text, width), which
// the expressions of later commands read through the command's name.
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

// The page-wide settings the lines of a script make while it is read.
struct ScriptSetup {
    // Set afresh for every run.
    bool blackMode = false; // BLACK: every colour but white prints black
    bool graphics = true;   // NOGRAPHIC: pictures and barcodes are left out
    double headerHeight = 0, footerHeight = 0;
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;
    // Carried over from one run to the next.
    MeasureType unit = MeasureType::MM;
    int defaultLineWidth = 1;

    void resetForRun(bool printGraphics) {
        blackMode = false;
        graphics = printGraphics;
        headerHeight = footerHeight = 0;
        paper = PaperSize::A4;
        orientation = Orientation::Portrait;
    }
};

// The command list and its indexes (positions are 0-based into items).
class ScriptProgram {
public:
    QList<TPrintItem> items;
    QHash<QString, int> names;              // the first command of each name
    QHash<int, int> params;                 // the first entry of each parameter
    QHash<QString, QPair<int, int>> blocks; // first and last command of each block
    QHash<QString, int> labels;             // the first label of each name
    QHash<int, int> pageStarts;             // the first command of each page

    void clear();
    // Appends parameter entries from "n=text" lines.
    void appendParams(const QStringList& lines);
    void buildIndexes();

    QString param(int n) const;
    void setParam(int n, const QString& text);
    // Adds the entry of a parameter unless it has one.
    void ensureParam(int n);
    // The first command of a name (upper case), -1 when there is none.
    int named(const QString& nameUpper) const { return names.value(nameUpper, -1); }
    // The SQL block of a name, or none.
    const TPrintItem* sqlBlock(const QString& name) const;
};
