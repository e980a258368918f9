#pragma once
// Reads a print script into its command list: lines are cut into words, and a table from the
// command word (or the key of a KEY=value line) to its parser turns each into a command.
#include <QColor>
#include <QString>
#include <QStringList>

#include "print/ScriptProgram.h"

class ScriptReader {
public:
    // Longest command list a script may make.
    static constexpr int kMaxLines = 200000;

    // pageFilter: the pages to read ("1,3"), empty for all.
    ScriptReader(ScriptProgram& program, ScriptSetup& setup, const ScriptFileAccess& files,
                 const QString& pageFilter);

    // A script file; throws when it cannot be read.
    void readFile(const QString& path);
    // A script text.
    void readText(const QString& text);

    // A line cut into what the parsers look at.
    struct Line {
        QString line, trimmed;
        QString word;                   // the first word, upper case
        qsizetype eq = -1;              // the first "="
        QString assignKey, assignValue; // the two sides of a KEY=value line
        QStringList args;               // the fields after the first word, upper case
    };
    enum class Where { Anywhere, OutsideText, InsideText };
    using Parser = bool (ScriptReader::*)(const Line&, TPrintItem&);
    struct Command {
        Where where;
        Parser parse; // false: the line makes no command
    };

private:
    void loadFile(const QString& path, bool included);
    void loadLines(const QStringList& lines, bool included);
    void parseLine(const QString& line);
    bool parseCommand(const QString& line, TPrintItem& item);
    void addItem(TPrintItem item);
    QColor readColour(const QString& text) const;
    PrintFont readFont(const QString& style) const;

    // The parsers of the command table.
    bool page(const Line&, TPrintItem&);
    bool sql(const Line&, TPrintItem&);
    bool prepareSql(const Line&, TPrintItem&);
    bool font(const Line&, TPrintItem&);
    bool text(const Line&, TPrintItem&);
    bool endText(const Line&, TPrintItem&);
    bool pos(const Line&, TPrintItem&);
    bool back(const Line&, TPrintItem&);
    bool procedure(const Line&, TPrintItem&);
    bool endBlock(const Line&, TPrintItem&);
    bool exit(const Line&, TPrintItem&);
    bool headerFooter(const Line&, TPrintItem&);
    bool call(const Line&, TPrintItem&);
    bool repeatCall(const Line&, TPrintItem&);
    bool label(const Line&, TPrintItem&);
    bool repeat(const Line&, TPrintItem&);
    bool repeatPage(const Line&, TPrintItem&);
    bool ignored(const Line&, TPrintItem&);
    bool simple(const Line&, TPrintItem&);
    bool lineWidth(const Line&, TPrintItem&);
    bool landscape(const Line&, TPrintItem&);
    bool colourMode(const Line&, TPrintItem&);
    bool measure(const Line&, TPrintItem&);
    bool form(const Line&, TPrintItem&);
    bool noGraphic(const Line&, TPrintItem&);
    bool record(const Line&, TPrintItem&);
    bool set(const Line&, TPrintItem&);
    bool eval(const Line&, TPrintItem&);
    bool shift(const Line&, TPrintItem&);
    bool message(const Line&, TPrintItem&);
    bool conditional(const Line&, TPrintItem&);
    bool drawing(const Line&, TPrintItem&);

    static const QHash<QString, Command>& words();
    static const QHash<QString, Command>& keys();

    ScriptProgram& program_;
    ScriptSetup& setup_;
    const ScriptFileAccess& files_;
    QString pageFilter_;
    int pagesRead_ = 0;
    QString block_;       // the procedure, SQL block, header or footer being read
    bool inText_ = false; // between TEXT and ENDTEXT
    int sqlBlock_ = -1;   // the SQL block taking the lines up to its ENDPROC
};

// A colour text of the scripts (names, SHADE n, decimal or $hex Windows colour values).
QColor ScriptColour(const QString& text, bool blackMode);
