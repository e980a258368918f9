/*
 * Turns script text into TPrintItem commands and into the page-wide ScriptSetup. loadFile and
 * readText split the text into lines, and loadLines applies END, the page filter and INCLUDE
 * before passing each line to parseLine, which handles open SQL blocks, comments and blank lines.
 * parseCommand then looks the line up in the command-word table and the KEY=value table, each
 * entry gated on whether TEXT is open. Failing those, it treats the line as text, an IF{} line or
 * a drawing command. The open block, the SQL block position, inText_ and the page count carry from
 * one line to the next, so lines must be read in order.
 */
#include "print/ScriptReader.h"

#include <QFileInfo>

#include "print/ScriptMessages.h"
#include "print/ScriptSyntax.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"

using namespace script;
using K = TPrintItem;

// Reads a colour name, SHADE n, a $-prefixed hex number or a decimal number whose low byte is red,
// the next green and the third blue: $0000FF and 255 both give red 255. An unreadable number gives
// black.
QColor ScriptColour(const QString& text, bool blackMode) {
    const QString t = text.trimmed().toUpper();
    static const QHash<QString, QColor> names = {
        {"BLACK", QColor(0, 0, 0)},        {"WHITE", QColor(255, 255, 255)}, {"GRAY", QColor(128, 128, 128)},
        {"SILVER", QColor(192, 192, 192)}, {"GREEN", QColor(0, 128, 0)},     {"RED", QColor(255, 0, 0)},
        {"NAVY", QColor(0, 0, 128)},       {"BLUE", QColor(0, 0, 255)},      {"MAROON", QColor(128, 0, 0)},
        {"OLIVE", QColor(128, 128, 0)},    {"PURPLE", QColor(128, 0, 128)},  {"TEAL", QColor(0, 128, 128)},
        {"LIME", QColor(0, 255, 0)},       {"FUCHSIA", QColor(255, 0, 255)}, {"AQUA", QColor(0, 255, 255)}};
    if (auto it = names.find(t); it != names.end()) return *it;
    if (t.startsWith(u"SHADE")) {
        bool ok = false;
        const long long n = t.mid(5).trimmed().toLongLong(&ok);
        // Only the low byte is kept as the grey level: SHADE 300 gives 44, and an unreadable
        // number gives 0.
        const int g = ok ? int(n & 0xFF) : 0;
        return QColor(g, g, g);
    }
    bool ok = false;
    long long v = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok) v = 0;
    // In black mode only white (16777215, all three bytes 255) keeps its value; named colours were
    // returned above before this test.
    if (blackMode && v != 16777215) v = 0;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

ScriptReader::ScriptReader(ScriptProgram& program, ScriptSetup& setup, const ScriptFileAccess& files,
                           const QString& pageFilter)
    : program_(program), setup_(setup), files_(files), pageFilter_(pageFilter) {}

void ScriptReader::readFile(const QString& path) {
    loadFile(path, false);
}

void ScriptReader::readText(const QString& textIn) {
    QString text = textIn;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only CR LF pairs become LF here, unlike loadFile, and a trailing empty line is kept.
    loadLines(text.split(u'\n'), false);
}

// The command words, and where each counts: between TEXT and ENDTEXT every other line is text.
const QHash<QString, ScriptReader::Command>& ScriptReader::words() {
    using W = Where;
    using R = ScriptReader;
    static const QHash<QString, Command> table = {
        {"PAGE", {W::Anywhere, &R::page}},
        {"SQL", {W::Anywhere, &R::sql}},
        {"PREPARESQL", {W::Anywhere, &R::prepareSql}},
        {"TEXT", {W::Anywhere, &R::text}},
        {"ENDTEXT", {W::Anywhere, &R::endText}},
        {"BACK", {W::InsideText, &R::back}},
        {"PROCEDURE", {W::OutsideText, &R::procedure}},
        {"ENDPROC", {W::OutsideText, &R::endBlock}},
        {"ENDHEADER", {W::OutsideText, &R::endBlock}},
        {"ENDFOOTER", {W::OutsideText, &R::endBlock}},
        {"EXIT", {W::OutsideText, &R::exit}},
        {"HEADER", {W::OutsideText, &R::headerFooter}},
        {"FOOTER", {W::OutsideText, &R::headerFooter}},
        {"CALL", {W::OutsideText, &R::call}},
        {"REPEATCALL", {W::OutsideText, &R::repeatCall}},
        {"LABEL", {W::OutsideText, &R::label}},
        {"REPEAT", {W::OutsideText, &R::repeat}},
        {"REPEATPAGE", {W::OutsideText, &R::repeatPage}},
        {"TRANSPARENT", {W::OutsideText, &R::simple}},
        {"NOTRANSPARENT", {W::OutsideText, &R::simple}},
        {"FILL", {W::OutsideText, &R::simple}},
        {"NOFILL", {W::OutsideText, &R::simple}},
        {"LANDSCAPE", {W::OutsideText, &R::landscape}},
        {"BLACK", {W::OutsideText, &R::colourMode}},
        {"COLOR", {W::OutsideText, &R::colourMode}},
        {"NOGRAPHIC", {W::OutsideText, &R::noGraphic}},
        {"NEXTRECORD", {W::OutsideText, &R::record}},
        {"PREVRECORD", {W::OutsideText, &R::record}},
        {"SET", {W::OutsideText, &R::set}},
        {"EVAL", {W::OutsideText, &R::eval}},
        {"IF", {W::OutsideText, &R::conditional}},
        {"MESSAGE", {W::OutsideText, &R::message}},
    };
    return table;
}

// The keys of KEY=value lines. No key is a command word, nor the other way round, so a line
// matches one table at most.
const QHash<QString, ScriptReader::Command>& ScriptReader::keys() {
    using W = Where;
    using R = ScriptReader;
    static const QHash<QString, Command> table = {
        {"FONT", {W::Anywhere, &R::font}},          {"POS", {W::InsideText, &R::pos}},
        {"NAME", {W::OutsideText, &R::ignored}},    {"LINEWIDTH", {W::OutsideText, &R::lineWidth}},
        {"MEASURE", {W::OutsideText, &R::measure}}, {"FORM", {W::OutsideText, &R::form}},
        {"DX", {W::OutsideText, &R::shift}},        {"DY", {W::OutsideText, &R::shift}},
    };
    return table;
}

void ScriptReader::loadFile(const QString& path, bool included) {
    QString text;
    try {
        text = ReadTextFile(path);
    } catch (const std::exception&) {
        // With DEBUG.TXT in the current folder the failing path is shown. A top-level script's
        // read error goes on to Run, while an included file that cannot be read is skipped.
        if (QFileInfo::exists(QStringLiteral("DEBUG.TXT")))
            ShowBox(BoxInfo, ScriptMessage(ScriptMsg::FileOpenTrace, path));
        if (!included) throw;
        return;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Text ending in a line break would otherwise yield one extra empty line, which inside TEXT
    // would become an EmptyLine item.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    loadLines(lines, included);
}

void ScriptReader::loadLines(const QStringList& lines, bool included) {
    // Commas round both the filter and the number make the test match whole numbers: filter "2,3"
    // becomes ",2,3," so page 2 matches and page 12 does not.
    const QString filter = u',' + pageFilter_ + u',';
    for (const QString& line : lines) {
        // Checked before every line, those of included files too, so the list cannot grow much
        // past kMaxLines.
        if (program_.items.size() > kMaxLines) throw ScriptLimit(ScriptErrorText(ScriptMsg::ScriptTooLong));
        const QString word = FirstWord(line);
        // END stops only the current list; in an included file, reading resumes in the including
        // script after its INCLUDE line.
        if (word == u"END") return;
        // PAGE is counted before the filter test, so the PAGE line belongs to the page it opens
        // and is kept or skipped with it.
        if (word == u"PAGE") ++pagesRead_;
        if (!pageFilter_.isEmpty() && !filter.contains(u',' + QString::number(pagesRead_) + u',')) continue;
        // Only the top-level script expands INCLUDE; inside an included file the line goes to
        // parseLine like any other.
        if (word == u"INCLUDE" && !included) {
            QString name = Upper(RestAfterBlank(line)).trimmed();
            if (!name.contains(u'/') && !name.contains(u'\\'))
                name = AppFolder() + name;
            else
                name.replace(u'\\', u'/');
            // A name that does not exist as given is looked up with FindDataFile by its file name
            // and folder. When that finds nothing, the given name is checked instead, and readable
            // throws ScriptLimit for a file outside the allowed folders, which ends the run.
            const QString found = QFileInfo::exists(name)
                                      ? name
                                      : FindDataFile(QFileInfo(name).fileName(), QFileInfo(name).path());
            loadFile(files_.readable(found.isEmpty() ? name : found), true);
            continue;
        }
        parseLine(line);
    }
}

void ScriptReader::addItem(TPrintItem item) {
    // Each command records the page being read, which buildIndexes turns into pageStarts.
    item.page = pagesRead_;
    program_.items.append(std::move(item));
}

void ScriptReader::parseLine(const QString& line) {
    const QString trimmed = line.trimmed();
    const QString word = FirstWord(line);
    // An open SQL block takes every line up to its ENDPROC.
    if (sqlBlock_ >= 0 && word != u"PAGE") {
        if (word == u"ENDPROC") {
            sqlBlock_ = -1;
            block_.clear();
        } else if (!trimmed.startsWith(u';')) {
            program_.items[sqlBlock_].sql += u' ' + line;
        }
        return;
    }
    if (trimmed.startsWith(u';')) return;
    if (trimmed.isEmpty()) {
        // Blank lines matter only inside TEXT, where each one prints as an empty line.
        if (inText_) {
            TPrintItem item;
            item.kind = K::EmptyLine;
            item.block = block_;
            addItem(item);
        }
        return;
    }
    TPrintItem item;
    item.block = block_;
    if (parseCommand(line, item)) addItem(std::move(item));
}

bool ScriptReader::parseCommand(const QString& text, TPrintItem& item) {
    Line l;
    l.line = text;
    l.trimmed = text.trimmed();
    l.word = FirstWord(text);
    l.eq = l.trimmed.indexOf(u'=');
    if (l.eq >= 0) {
        l.assignKey = Upper(l.trimmed.left(l.eq).trimmed());
        l.assignValue = l.trimmed.mid(l.eq + 1);
    }
    l.args = Fields(Upper(RestAfterBlank(text)));

    // An entry applies when it is marked Anywhere, or when its InsideText marking matches whether
    // TEXT is open: BACK and POS count only inside TEXT, and OutsideText entries only outside it.
    const auto applies = [this](const Command& c) {
        return c.where == Where::Anywhere || (c.where == Where::InsideText) == inText_;
    };
    // A handler returning false adds no item, as for lines that only change setup_ or the open
    // block.
    if (const auto w = words().find(l.word); w != words().end() && applies(*w))
        return (this->*w->parse)(l, item);
    if (l.eq >= 0)
        if (const auto k = keys().find(l.assignKey); k != keys().end() && applies(*k))
            return (this->*k->parse)(l, item);
    // Inside TEXT any line no table took is printed as it stands, even one that looks like a
    // drawing command.
    if (inText_) {
        item.kind = K::TextLine;
        item.text = text;
        return true;
    }
    // Catches an IF{ line that the word lookup did not take.
    if (Upper(l.trimmed).startsWith(QStringLiteral("IF{"))) return conditional(l, item);
    // Drawing commands: T, P text; R frame; B box; L line; I picture; K barcode.
    if (l.eq > 0 && !l.assignKey.isEmpty() && QStringLiteral("TPRBLIK").contains(l.assignKey[0]))
        return drawing(l, item);
    // A line matched nowhere, such as a key whose first letter is not one of the drawing letters,
    // adds no item.
    return false;
}

QColor ScriptReader::readColour(const QString& text) const {
    // An empty colour is black without the black-mode test.
    if (text.trimmed().isEmpty()) return Qt::black;
    return ScriptColour(text, setup_.blackMode);
}

// "name,size,style[,colour]" with style letters B, I, U, S.
PrintFont ScriptReader::readFont(const QString& style) const {
    PrintFont font;
    const QStringList f = Fields(style);
    font.name = f.value(0).trimmed();
    font.size = f.value(1).trimmed().toDouble();
    // Style letters count anywhere in the field: "BU" gives bold and underline.
    const QString st = f.value(2).toUpper();
    font.bold = st.contains(u'B');
    font.italic = st.contains(u'I');
    font.underline = st.contains(u'U');
    font.strikeOut = st.contains(u'S');
    // The colour is everything after the third comma, read through readColour so that BLACK mode
    // applies.
    font.color = readColour(f.size() > 3 ? style.section(u',', 3) : QString());
    return font;
}

bool ScriptReader::page(const Line& l, TPrintItem& item) {
    item.kind = K::Page;
    item.x = l.args.value(0);
    item.y = l.args.value(1);
    return true;
}

bool ScriptReader::sql(const Line& l, TPrintItem& item) {
    // An SQL line inside an open block adds nothing.
    if (!block_.isEmpty()) return false;
    const QString rest = Upper(RestAfterBlank(l.line)).trimmed();
    const qsizetype t = rest.indexOf(QStringLiteral(" TABLE "));
    item.kind = K::SqlBlock;
    item.name = (t < 0 ? rest : rest.left(t)).trimmed();
    // "SQL ORDERS TABLE SALES" names the block ORDERS with dataset SALES; without TABLE the
    // dataset takes the block's name.
    item.dataset = t < 0 ? item.name : rest.mid(t + 7).trimmed();
    item.block = item.name;
    block_ = item.name;
    // The position this item will take once addItem appends it, so that later lines can be joined
    // to its sql.
    sqlBlock_ = int(program_.items.size());
    return true;
}

bool ScriptReader::prepareSql(const Line& l, TPrintItem& item) {
    item.kind = K::PrepareSql;
    const QString rest = RestAfterBlank(l.line);
    const qsizetype c = rest.indexOf(u',');
    item.name = Upper(c < 0 ? rest : rest.left(c)).trimmed();
    item.sqlParams = c < 0 ? QString() : rest.mid(c + 1);
    return true;
}

bool ScriptReader::font(const Line& l, TPrintItem& item) {
    item.kind = K::Font;
    item.font = readFont(l.assignValue);
    return true;
}

bool ScriptReader::text(const Line& l, TPrintItem& item) {
    item.kind = K::TextStart;
    item.x = l.args.value(0);
    item.y = l.args.value(1);
    // From here on the tables use their InsideText entries until ENDTEXT.
    inText_ = true;
    return true;
}

bool ScriptReader::endText(const Line&, TPrintItem& item) {
    item.kind = K::EndText;
    inText_ = false;
    return true;
}

bool ScriptReader::pos(const Line& l, TPrintItem& item) {
    item.kind = K::Pos;
    const QStringList f = Fields(l.assignValue);
    item.x = f.value(0);
    item.y = f.value(1);
    return true;
}

bool ScriptReader::back(const Line&, TPrintItem& item) {
    item.kind = K::Back;
    return true;
}

bool ScriptReader::procedure(const Line& l, TPrintItem&) {
    // Opens a block only when none is open and adds no item; the following commands carry its name
    // in item.block.
    if (block_.isEmpty()) block_ = Upper(RestAfterBlank(l.line)).trimmed();
    return false;
}

bool ScriptReader::endBlock(const Line& l, TPrintItem& item) {
    item.kind = l.word == u"ENDPROC" ? K::EndProc : l.word == u"ENDHEADER" ? K::EndHeader : K::EndFooter;
    // Any of the three words closes whatever block is open.
    block_.clear();
    return true;
}

bool ScriptReader::exit(const Line&, TPrintItem& item) {
    item.kind = K::Exit;
    return true;
}

bool ScriptReader::headerFooter(const Line& l, TPrintItem&) {
    // A header or footer inside an open block is ignored; otherwise it opens the #HEADER or
    // #FOOTER block, with the height taken from the leading number.
    if (!block_.isEmpty()) return false;
    const double height = LeadingNumber(RestAfterBlank(l.line));
    if (l.word == u"HEADER")
        setup_.headerHeight = height, block_ = QStringLiteral("#HEADER");
    else
        setup_.footerHeight = height, block_ = QStringLiteral("#FOOTER");
    return false;
}

bool ScriptReader::call(const Line& l, TPrintItem& item) {
    item.text = l.args.value(0).trimmed();
    // The arguments were upper-cased by Fields(Upper(...)). A name holding ':' becomes a
    // CallDataset, which keeps no x or y offsets.
    if (l.args.value(0).contains(u':')) {
        item.kind = K::CallDataset;
    } else {
        item.kind = K::Call;
        item.x = l.args.value(1);
        item.y = l.args.value(2);
    }
    return true;
}

bool ScriptReader::repeatCall(const Line& l, TPrintItem& item) {
    item.kind = K::RepeatCall;
    item.text = l.args.value(0).trimmed();
    item.x = l.args.value(1);
    item.y = l.args.value(2);
    item.count = l.args.value(3);
    return true;
}

bool ScriptReader::label(const Line& l, TPrintItem& item) {
    item.kind = K::Label;
    item.text = l.args.value(0).trimmed();
    return true;
}

bool ScriptReader::repeat(const Line& l, TPrintItem& item) {
    item.kind = K::Repeat;
    item.text = l.args.value(0).trimmed();
    item.label2 = l.args.value(1).trimmed();
    item.label3 = l.args.value(2).trimmed();
    item.x = l.args.value(3);
    item.y = l.args.value(4);
    item.count = l.args.value(5);
    return true;
}

bool ScriptReader::repeatPage(const Line& l, TPrintItem& item) {
    item.kind = K::RepeatPage;
    item.count = l.args.value(0).trimmed();
    return true;
}

bool ScriptReader::ignored(const Line&, TPrintItem&) {
    return false;
}

// Commands that are their word alone.
bool ScriptReader::simple(const Line& l, TPrintItem& item) {
    static const QHash<QString, K::Kind> kinds = {{"TRANSPARENT", K::Transparent},
                                                  {"NOTRANSPARENT", K::NoTransparent},
                                                  {"FILL", K::Fill},
                                                  {"NOFILL", K::NoFill}};
    item.kind = kinds.value(l.word);
    return true;
}

bool ScriptReader::lineWidth(const Line& l, TPrintItem&) {
    bool ok = false;
    const int w = l.assignValue.trimmed().toInt(&ok);
    // A non-number or 0 falls back to 1, and the width stays for later runs because resetForRun
    // leaves it.
    setup_.defaultLineWidth = ok && w != 0 ? w : 1;
    return false;
}

bool ScriptReader::landscape(const Line&, TPrintItem&) {
    setup_.orientation = Orientation::Landscape;
    return false;
}

bool ScriptReader::colourMode(const Line& l, TPrintItem&) {
    // BLACK sets black mode and COLOR clears it; readColour applies it while reading, so only
    // colours on later lines change.
    setup_.blackMode = l.word == u"BLACK";
    return false;
}

bool ScriptReader::measure(const Line& l, TPrintItem&) {
    const QString v = l.assignValue.trimmed();
    // Values are compared as written, so a lower-case or unknown unit leaves the unit unchanged.
    if (v == u"MM")
        setup_.unit = MeasureType::MM;
    else if (v == u"INCH")
        setup_.unit = MeasureType::Inches;
    else if (v == u"PIX" || v == u"PIXEL" || v == u"PIXELS")
        setup_.unit = MeasureType::Pixels;
    return false;
}

bool ScriptReader::form(const Line& l, TPrintItem&) {
    static const QHash<QString, PaperSize> papers = {
        {"A3", PaperSize::A3},    {"A4", PaperSize::A4},         {"A5", PaperSize::A5},
        {"B5", PaperSize::B5},    {"C5", PaperSize::EnvC5},      {"C6", PaperSize::EnvC6},
        {"DL", PaperSize::EnvDL}, {"LETTER", PaperSize::Letter}, {"LEGAL", PaperSize::Legal}};
    if (auto it = papers.find(l.assignValue.trimmed()); it != papers.end()) setup_.paper = *it;
    return false;
}

bool ScriptReader::noGraphic(const Line&, TPrintItem&) {
    setup_.graphics = false;
    return false;
}

bool ScriptReader::record(const Line& l, TPrintItem& item) {
    item.kind = l.word == u"NEXTRECORD" ? K::NextRecord : K::PrevRecord;
    item.text = l.args.value(0).trimmed();
    return true;
}

bool ScriptReader::set(const Line& l, TPrintItem& item) {
    // Without '=' the line is dropped.
    if (l.eq < 0) return false;
    item.kind = K::Set;
    // The name lies between SET and '=': "SET TOTAL = A+B" gives name TOTAL and expression " A+B".
    item.name = Upper(l.trimmed.mid(3, l.eq - 3).trimmed());
    item.expr = l.assignValue;
    return true;
}

bool ScriptReader::eval(const Line& l, TPrintItem& item) {
    item.kind = K::Eval;
    const QString rest = RestAfterBlank(l.line);
    // "EVAL FN 1,2" gives func FN and expr "1,2".
    item.func = Upper(rest.section(u' ', 0, 0).trimmed());
    const qsizetype b = rest.indexOf(u' ');
    item.expr = b < 0 ? QString() : rest.mid(b + 1);
    return true;
}

bool ScriptReader::shift(const Line& l, TPrintItem& item) {
    item.kind = l.assignKey == u"DX" ? K::Dx : K::Dy;
    item.x = l.assignValue;
    return true;
}

bool ScriptReader::message(const Line& l, TPrintItem& item) {
    item.kind = K::Message;
    item.expr = Upper(RestAfterBlank(l.line));
    return true;
}

// IF{condition} command: the command, run only when the condition holds.
bool ScriptReader::conditional(const Line& l, TPrintItem& item) {
    // mid(2) drops IF: "IF{X>1}T=10,10|X" gives condition X>1 and parses "T=10,10|X" as the
    // command. A missing closing brace leaves no command, so the line is dropped.
    QString rest = l.trimmed.mid(2);
    const qsizetype close = rest.indexOf(u'}');
    QString cond = close < 0 ? rest : rest.left(close);
    cond = cond.trimmed();
    if (cond.startsWith(u'{')) cond = cond.mid(1);
    rest = close < 0 ? QString() : rest.mid(close + 1);
    if (rest.trimmed().isEmpty()) return false;
    // The command fills this same item; a command that adds no item drops the whole line.
    if (!parseCommand(rest, item)) return false;
    item.condition = cond;
    return true;
}

bool ScriptReader::drawing(const Line& l, TPrintItem& item) {
    const QString& line = l.trimmed;
    const qsizetype eq = l.eq;
    const QString typeWord = Upper(line.left(eq));
    // A NAME inside the key names the command for later expressions: "P3 NAME TOTAL=..." gives
    // name TOTAL, type P3 and paramNo 3.
    const qsizetype namePos = typeWord.indexOf(QStringLiteral("NAME"));
    if (namePos >= 0) item.name = typeWord.mid(namePos + 4).trimmed();
    const QString typeOnly = (namePos >= 0 ? typeWord.left(namePos) : typeWord).trimmed();
    const QChar type = typeOnly[0];
    const QStringList parts = line.mid(eq + 1).split(u'|');
    const QStringList geo = Fields(parts.value(0));
    item.x = geo.value(0);
    item.y = geo.value(1);
    if (type == u'T' || type == u'P') {
        item.kind = K::DrawText;
        if (type == u'P') {
            bool ok = false;
            const int n = typeOnly.mid(1).trimmed().toInt(&ok);
            item.paramNo = ok && n > 0 ? n : 0;
        }
        QString third = geo.value(2).trimmed().toUpper();
        // A third field of L, R or C followed only by E or X sets alignment and flags with width
        // 0; "RE" is right-aligned and empty for zero.
        if (!third.isEmpty() && QStringLiteral("LRC").contains(third[0]) &&
            third.mid(1).remove(u'E').remove(u'X').isEmpty()) {
            item.align = third[0];
            item.emptyIfZero = third.mid(1).contains(u'E');
            item.shorten = third.mid(1).contains(u'X');
            item.w = QStringLiteral("0");
        } else {
            QString t = geo.value(2).trimmed();
            // Otherwise the field is a width with trailing flags, X checked before E: "40EX" gives
            // width 40 with both flags, while "40XE" keeps "40X" as the width.
            if (t.endsWith(u'X', Qt::CaseInsensitive)) item.shorten = true, t.chop(1);
            if (t.endsWith(u'E', Qt::CaseInsensitive)) item.emptyIfZero = true, t.chop(1);
            item.w = t;
        }
        item.angle = geo.value(3).trimmed();
        item.expr = parts.value(1);
        // Anything after the second bar is a font, rejoined so that bars inside it survive.
        if (parts.size() > 2) {
            item.ownFont = true;
            item.font = readFont(parts.mid(2).join(u'|'));
        }
        return true;
    }
    item.w = geo.value(2);
    item.h = geo.value(3);
    if (type == u'R' || type == u'B' || type == u'L') {
        item.kind = type == u'R' ? K::Frame : type == u'B' ? K::Box : K::Line;
        if (type != u'L') item.radius = geo.value(4).trimmed();
        const QStringList wf = Fields(parts.value(1));
        bool ok = false;
        int width = wf.value(0).trimmed().toInt(&ok);
        if (!ok) width = 0;
        // MM is matched case-sensitively anywhere in the second part.
        item.mm = parts.value(1).contains(QStringLiteral("MM"));
        // R turns a width of 0 into 1, then R and B turn 1 into the LINEWIDTH default, and L turns
        // 0 or 1 into it; a B of 0 stays 0.
        if (type == u'R' && width == 0) width = 1;
        if ((type == u'R' || type == u'B') && width == 1) width = setup_.defaultLineWidth;
        if (type == u'L' && (width == 0 || width == 1)) width = setup_.defaultLineWidth;
        item.lineWidth = width;
        item.colour = readColour(parts.value(2));
        return true;
    }
    if (type == u'I') {
        item.kind = K::Picture;
        item.fileName = parts.value(1).trimmed();
        return true;
    }
    // Only K reaches here, as parseCommand admits no other letter.
    item.kind = K::Barcode;
    item.expr = parts.value(1);
    return true;
}
