#include "print/ScriptPrinter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <cmath>

#include "print/MathParser.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Numbers.h"
#include "util/Words.h"

namespace {

const QString kInternal = QStringLiteral("INTERNALVAR");

// Digits, at most one "." or ",", an optional leading "-"; at least one digit.
bool isNum(const QString& s) {
    bool digit = false, point = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if ((c == u'.' || c == u',') && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return false;
    }
    return digit;
}

// The leading numeric part of a text, "." as the decimal point; 0 when there is none.
double leadingNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
    const qsizetype digitsStart = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
    }
    if (i == digitsStart) return 0;
    // An exponent counts only when complete.
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) ++j;
        const qsizetype e = j;
        while (j < s.size() && s[j].isDigit())
            ++j;
        if (j > e) i = j;
    }
    bool ok = false;
    const double v = s.left(i).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The first blank-separated word read as a number, "." or "," as the decimal point.
double firstWordNumber(const QString& text) {
    QString w = text.trimmed().section(u' ', 0, 0);
    w.replace(u',', u'.');
    bool ok = false;
    const double v = w.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool isIntegerText(const QString& s) {
    if (s.isEmpty()) return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isDigit() || (i == 0 && s[i] == u'-' && s.size() > 1))) return false;
    return true;
}

QString upper(const QString& s) {
    // Script lines are mostly plain ASCII: those are upper-cased without the code-page table.
    bool hasLower = false;
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) return UpperCase1250(s);
        hasLower = hasLower || (c >= u'a' && c <= u'z');
    }
    if (!hasLower) return s;
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// Fields of a part: cut at ",", each without its leading blanks.
QStringList fields(const QString& part) {
    QStringList out = part.split(u',');
    for (QString& f : out) {
        qsizetype i = 0;
        while (i < f.size() && f[i] == u' ')
            ++i;
        f = f.mid(i);
    }
    return out;
}

QString firstWord(const QString& line) {
    const QString t = line.trimmed();
    const qsizetype b = t.indexOf(u' ');
    return upper(b < 0 ? t : t.left(b));
}

QString restAfterBlank(const QString& line) {
    const QString t = line.trimmed();
    const qsizetype b = t.indexOf(u' ');
    return b < 0 ? QString() : t.mid(b + 1);
}

const QStringList kInternalVars = {QStringLiteral("PAGE"),        QStringLiteral("DATE"),
                                   QStringLiteral("TIME"),        QStringLiteral("RECNO"),
                                   QStringLiteral("RECORDCOUNT"), QStringLiteral("FIELDCOUNT"),
                                   QStringLiteral("RECORDLEFT")};

QString stripBrackets(const QString& s) {
    if (s.size() >= 2 && s.startsWith(u'[') && s.endsWith(u']')) return s.mid(1, s.size() - 2);
    return s;
}

} // namespace

QString ScriptDataset::field(const QString& column) const {
    const qsizetype c = columns.indexOf(column);
    if (c < 0 || recno < 0 || recno >= rows.size()) return QString();
    return rows[recno].value(c);
}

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
        const int g = ok ? int(n & 0xFF) : 0;
        return QColor(g, g, g);
    }
    bool ok = false;
    long long v = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok) v = 0;
    if (blackMode && v != 16777215) v = 0;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

// The 95 modules of an EAN-13 code, "1" a bar; the value is 13 digits.
QString Ean13Modules(const QString& value) {
    static const char* L[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                     "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    if (value.size() != 13) return QString();
    for (const QChar c : value)
        if (c < u'0' || c > u'9') return QString();
    QString bits = QStringLiteral("101");
    const int first = value[0].digitValue();
    for (int i = 1; i <= 6; ++i) {
        const int d = value[i].digitValue();
        QString l = QString::fromLatin1(L[d]);
        if (parity[first][i - 1] == 'G') { // G: the R pattern reversed
            QString r;
            for (QChar c : l)
                r.append(c == u'0' ? u'1' : u'0');
            std::reverse(r.begin(), r.end());
            l = r;
        }
        bits += l;
    }
    bits += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i) {
        const QString l = QString::fromLatin1(L[value[i].digitValue()]);
        for (QChar c : l)
            bits.append(c == u'0' ? u'1' : u'0');
    }
    bits += QStringLiteral("101");
    return bits;
}

} // namespace

QImage Ean13Picture(const QString& value) {
    QImage img(220, 105, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    const QString bits = Ean13Modules(value);
    if (bits.isEmpty()) {
        p.drawText(QPointF(10, 10 + p.fontMetrics().ascent()), value);
        p.drawLine(0, 0, 219, 104);
        p.drawLine(0, 104, 219, 0);
        return img;
    }
    for (int m = 0; m < bits.size(); ++m)
        if (bits[m] == u'1') p.fillRect(15 + 2 * m, 10, 2, 85, Qt::black);
    return img;
}

TScriptPrinter::TScriptPrinter() = default;
TScriptPrinter::~TScriptPrinter() = default;

void TScriptPrinter::AddParam(int n, const QString& text) {
    params_.append(QString::number(n) + u'=' + text);
}

void TScriptPrinter::AddParamCond(int n, bool condition, const QString& textIfFalse,
                                  const QString& textIfTrue) {
    AddParam(n, condition ? textIfTrue : textIfFalse);
}

void TScriptPrinter::AddTable(ScriptDataset* dataset) {
    if (dataset && hostSets_.size() < 50) hostSets_.append(dataset);
}

QColor TScriptPrinter::readColour(const QString& text) const {
    if (text.trimmed().isEmpty()) return Qt::black;
    return ScriptColour(text, blackMode_);
}

void TScriptPrinter::resetRun() {
    items_.clear();
    names_.clear();
    paramIndex_.clear();
    blocks_.clear();
    labels_.clear();
    pageStarts_.clear();
    pagesRead_ = 0;
    parseBlock_.clear();
    parseInText_ = false;
    sqlBlock_ = -1;
    blackMode_ = false;
    font_ = PrintFont();
    graphics_ = fill_ = PrintGraphics;
    engine_.Transparent = true;
    engine_.Paper = PaperSize::A4;
    engine_.Orient = Orientation::Portrait;
    pageOffX_ = pageOffY_ = dx_ = dy_ = baseX_ = baseY_ = 0;
    headerHeight_ = footerHeight_ = 0;
    textMode_ = false;
    cursorX_ = cursorY_ = 0;
    repeating_ = false;
    block_.clear();
    pageCounter_ = 0;
    callDepth_ = 0;
    steps_ = 0;
    tableName_.clear();
    tableRows_.clear();
    tableFields_ = tableFirst_ = recno_ = 0;
    dataText_.clear();
    dataRead_ = false;
    pictures_.clear();
    scriptSets_.clear();
    lastError_.clear();
}

// A file a script may read: under the data folder, the program's folder, the script's own folder
// or one the person chose for scripts. A script from elsewhere must not print or embed whatever
// the account can read. Throws ScriptLimit naming the file otherwise.
QString TScriptPrinter::readableFile(const QString& path) const {
    const QFileInfo file(path);
    if (!file.exists()) return path; // nothing to read; the caller reports or skips it
    const QString real = file.canonicalFilePath();
    QStringList roots = ReadFolders;
    roots << DataFolder() << AppFolder();
    if (!ScriptFile.isEmpty()) roots << QFileInfo(ScriptFile).absolutePath();
    for (const QString& r : roots) {
        const QString root = QFileInfo(r).canonicalFilePath();
        if (!root.isEmpty() && (real == root || real.startsWith(AddBackslash(root)))) return real;
    }
    throw ScriptLimit(QStringLiteral("Plik spoza folderów danych i skryptów: %1")
                          .arg(QDir::toNativeSeparators(path))
                          .toStdString());
}

void TScriptPrinter::loadFile(const QString& path, bool included, QStringList*) {
    QString text;
    try {
        text = ReadTextFile(path);
    } catch (const std::exception& e) {
        if (QFileInfo::exists(QStringLiteral("DEBUG.TXT")))
            ShowBox(BoxInfo, QStringLiteral("FileOpen error nr 2:") + path);
        if (!included) throw;
        return;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    loadLines(lines, included);
}

void TScriptPrinter::loadLines(const QStringList& lines, bool included) {
    const QString filter = u',' + pageFilter_ + u',';
    for (const QString& line : lines) {
        if (items_.size() > kMaxLines) throw ScriptLimit("script too long");
        const QString word = firstWord(line);
        if (word == u"END") return;
        if (word == u"PAGE") ++pagesRead_;
        if (!pageFilter_.isEmpty() && !filter.contains(u',' + QString::number(pagesRead_) + u',')) continue;
        if (word == u"INCLUDE" && !included) {
            QString name = upper(restAfterBlank(line)).trimmed();
            if (!name.contains(u'/') && !name.contains(u'\\'))
                name = AppFolder() + name;
            else
                name.replace(u'\\', u'/');
            const QString found = QFileInfo::exists(name)
                                      ? name
                                      : FindDataFile(QFileInfo(name).fileName(), QFileInfo(name).path());
            loadFile(readableFile(found.isEmpty() ? name : found), true);
            continue;
        }
        parseLine(line);
    }
}

void TScriptPrinter::addItem(TPrintItem item) {
    item.page = pagesRead_;
    items_.append(std::move(item));
}

void TScriptPrinter::parseLine(const QString& line) {
    const QString trimmed = line.trimmed();
    const QString word = firstWord(line);
    // An open SQL block takes every line up to its ENDPROC.
    if (sqlBlock_ >= 0 && word != u"PAGE") {
        if (word == u"ENDPROC") {
            sqlBlock_ = -1;
            parseBlock_.clear();
        } else if (!trimmed.startsWith(u';')) {
            items_[sqlBlock_].sql += u' ' + line;
        }
        return;
    }
    if (trimmed.startsWith(u';')) return;
    if (trimmed.isEmpty()) {
        if (parseInText_) {
            TPrintItem item;
            item.kind = TPrintItem::EmptyLine;
            item.block = parseBlock_;
            addItem(item);
        }
        return;
    }
    TPrintItem item;
    item.block = parseBlock_;
    if (parseCommand(line, item)) addItem(std::move(item));
}

bool TScriptPrinter::parseCommand(const QString& line, TPrintItem& item) {
    const QString trimmed = line.trimmed();
    const QString word = firstWord(line);
    const qsizetype eq = trimmed.indexOf(u'=');
    const QString assignKey = eq < 0 ? QString() : upper(trimmed.left(eq).trimmed());
    const QString assignValue = eq < 0 ? QString() : trimmed.mid(eq + 1);
    const QStringList args = fields(upper(restAfterBlank(line)));
    using K = TPrintItem;

    if (word == u"PAGE") {
        item.kind = K::Page;
        item.x = args.value(0);
        item.y = args.value(1);
        return true;
    }
    if (word == u"SQL") {
        if (!parseBlock_.isEmpty()) return false;
        const QString rest = upper(restAfterBlank(line)).trimmed();
        const qsizetype t = rest.indexOf(QStringLiteral(" TABLE "));
        item.kind = K::SqlBlock;
        item.name = (t < 0 ? rest : rest.left(t)).trimmed();
        item.dataset = t < 0 ? item.name : rest.mid(t + 7).trimmed();
        item.block = item.name;
        parseBlock_ = item.name;
        sqlBlock_ = int(items_.size());
        return true;
    }
    if (word == u"PREPARESQL") {
        item.kind = K::PrepareSql;
        const QString rest = restAfterBlank(line);
        const qsizetype c = rest.indexOf(u',');
        item.name = upper(c < 0 ? rest : rest.left(c)).trimmed();
        item.sqlParams = c < 0 ? QString() : rest.mid(c + 1);
        return true;
    }
    if (assignKey == u"FONT") {
        item.kind = K::Font;
        const QStringList f = fields(assignValue);
        item.font.name = f.value(0).trimmed();
        item.font.size = f.value(1).trimmed().toDouble();
        const QString style = f.value(2).toUpper();
        item.font.bold = style.contains(u'B');
        item.font.italic = style.contains(u'I');
        item.font.underline = style.contains(u'U');
        item.font.strikeOut = style.contains(u'S');
        item.font.color = readColour(f.size() > 3 ? assignValue.section(u',', 3) : QString());
        return true;
    }
    if (word == u"TEXT") {
        item.kind = K::TextStart;
        item.x = args.value(0);
        item.y = args.value(1);
        parseInText_ = true;
        return true;
    }
    if (word == u"ENDTEXT") {
        item.kind = K::EndText;
        parseInText_ = false;
        return true;
    }
    if (parseInText_) {
        if (assignKey == u"POS") {
            item.kind = K::Pos;
            const QStringList f = fields(assignValue);
            item.x = f.value(0);
            item.y = f.value(1);
            return true;
        }
        if (word == u"BACK") {
            item.kind = K::Back;
            return true;
        }
        item.kind = K::TextLine;
        item.text = line;
        return true;
    }
    if (word == u"PROCEDURE") {
        if (parseBlock_.isEmpty()) parseBlock_ = upper(restAfterBlank(line)).trimmed();
        return false;
    }
    if (word == u"ENDPROC") {
        item.kind = K::EndProc;
        parseBlock_.clear();
        return true;
    }
    if (word == u"EXIT") {
        item.kind = K::Exit;
        return true;
    }
    if (word == u"HEADER" || word == u"FOOTER") {
        if (!parseBlock_.isEmpty()) return false;
        const double hgt = leadingNumber(restAfterBlank(line));
        if (word == u"HEADER")
            headerHeight_ = hgt, parseBlock_ = QStringLiteral("#HEADER");
        else
            footerHeight_ = hgt, parseBlock_ = QStringLiteral("#FOOTER");
        return false;
    }
    if (word == u"ENDHEADER" || word == u"ENDFOOTER") {
        item.kind = word == u"ENDHEADER" ? K::EndHeader : K::EndFooter;
        parseBlock_.clear();
        return true;
    }
    if (word == u"CALL") {
        if (args.value(0).contains(u':')) {
            item.kind = K::CallDataset;
            item.text = args.value(0).trimmed();
        } else {
            item.kind = K::Call;
            item.text = args.value(0).trimmed();
            item.x = args.value(1);
            item.y = args.value(2);
        }
        return true;
    }
    if (word == u"REPEATCALL") {
        item.kind = K::RepeatCall;
        item.text = args.value(0).trimmed();
        item.x = args.value(1);
        item.y = args.value(2);
        item.count = args.value(3);
        return true;
    }
    if (word == u"LABEL") {
        item.kind = K::Label;
        item.text = args.value(0).trimmed();
        return true;
    }
    if (word == u"REPEAT") {
        item.kind = K::Repeat;
        item.text = args.value(0).trimmed();
        item.label2 = args.value(1).trimmed();
        item.label3 = args.value(2).trimmed();
        item.x = args.value(3);
        item.y = args.value(4);
        item.count = args.value(5);
        return true;
    }
    if (word == u"REPEATPAGE") {
        item.kind = K::RepeatPage;
        item.count = args.value(0).trimmed();
        return true;
    }
    if (assignKey == u"NAME") return false;
    if (word == u"TRANSPARENT") return item.kind = K::Transparent, true;
    if (word == u"NOTRANSPARENT") return item.kind = K::NoTransparent, true;
    if (assignKey == u"LINEWIDTH") {
        bool ok = false;
        const int w = assignValue.trimmed().toInt(&ok);
        defaultLineWidth_ = ok && w != 0 ? w : 1;
        return false;
    }
    if (word == u"LANDSCAPE") return engine_.Orient = Orientation::Landscape, false;
    if (word == u"BLACK") return blackMode_ = true, false;
    if (word == u"COLOR") return blackMode_ = false, false;
    if (assignKey == u"MEASURE") {
        const QString v = assignValue.trimmed();
        if (v == u"MM")
            unit_ = MeasureType::MM;
        else if (v == u"INCH")
            unit_ = MeasureType::Inches;
        else if (v == u"PIX" || v == u"PIXEL" || v == u"PIXELS")
            unit_ = MeasureType::Pixels;
        engine_.Measurement = unit_;
        return false;
    }
    if (assignKey == u"FORM") {
        static const QHash<QString, PaperSize> papers = {
            {"A3", PaperSize::A3},    {"A4", PaperSize::A4},         {"A5", PaperSize::A5},
            {"B5", PaperSize::B5},    {"C5", PaperSize::EnvC5},      {"C6", PaperSize::EnvC6},
            {"DL", PaperSize::EnvDL}, {"LETTER", PaperSize::Letter}, {"LEGAL", PaperSize::Legal}};
        if (auto it = papers.find(assignValue.trimmed()); it != papers.end()) engine_.Paper = *it;
        return false;
    }
    if (word == u"NOFILL") return item.kind = K::NoFill, true;
    if (word == u"FILL") return item.kind = K::Fill, true;
    if (word == u"NOGRAPHIC") return graphics_ = false, false;
    if (word == u"NEXTRECORD" || word == u"PREVRECORD") {
        item.kind = word == u"NEXTRECORD" ? K::NextRecord : K::PrevRecord;
        item.text = args.value(0).trimmed();
        return true;
    }
    if (word == u"SET") {
        if (eq < 0) return false;
        item.kind = K::Set;
        item.name = upper(trimmed.mid(3, eq - 3).trimmed());
        item.expr = assignValue;
        return true;
    }
    if (word == u"EVAL") {
        item.kind = K::Eval;
        const QString rest = restAfterBlank(line);
        item.func = upper(rest.section(u' ', 0, 0).trimmed());
        const qsizetype b = rest.indexOf(u' ');
        item.expr = b < 0 ? QString() : rest.mid(b + 1);
        return true;
    }
    if (word == u"IF" || upper(trimmed).startsWith(QStringLiteral("IF{"))) {
        QString rest = trimmed.mid(2);
        const qsizetype close = rest.indexOf(u'}');
        QString cond = close < 0 ? rest : rest.left(close);
        cond = cond.trimmed();
        if (cond.startsWith(u'{')) cond = cond.mid(1);
        rest = close < 0 ? QString() : rest.mid(close + 1);
        if (rest.trimmed().isEmpty()) return false;
        if (!parseCommand(rest, item)) return false;
        item.condition = cond;
        return true;
    }
    if (assignKey == u"DX" || assignKey == u"DY") {
        item.kind = assignKey == u"DX" ? K::Dx : K::Dy;
        item.x = assignValue;
        return true;
    }
    if (word == u"MESSAGE") {
        item.kind = K::Message;
        item.expr = upper(restAfterBlank(line));
        return true;
    }
    if (eq > 0) {
        const QChar type = assignKey.isEmpty() ? QChar() : assignKey[0];
        if (QStringLiteral("TPRBLIK").contains(type)) {
            parseDrawing(trimmed, item);
            return true;
        }
    }
    return false;
}

void TScriptPrinter::parseDrawing(const QString& line, TPrintItem& item) {
    using K = TPrintItem;
    const qsizetype eq = line.indexOf(u'=');
    const QString typeWord = upper(line.left(eq));
    const qsizetype namePos = typeWord.indexOf(QStringLiteral("NAME"));
    if (namePos >= 0) item.name = typeWord.mid(namePos + 4).trimmed();
    const QString typeOnly = (namePos >= 0 ? typeWord.left(namePos) : typeWord).trimmed();
    const QChar type = typeOnly[0];
    const QStringList parts = line.mid(eq + 1).split(u'|');
    const QStringList geo = fields(parts.value(0));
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
        if (!third.isEmpty() && QStringLiteral("LRC").contains(third[0]) &&
            third.mid(1).remove(u'E').remove(u'X').isEmpty()) {
            item.align = third[0];
            item.emptyIfZero = third.mid(1).contains(u'E');
            item.shorten = third.mid(1).contains(u'X');
            item.w = QStringLiteral("0");
        } else {
            QString t = geo.value(2).trimmed();
            if (t.endsWith(u'X', Qt::CaseInsensitive)) item.shorten = true, t.chop(1);
            if (t.endsWith(u'E', Qt::CaseInsensitive)) item.emptyIfZero = true, t.chop(1);
            item.w = t;
        }
        item.angle = geo.value(3).trimmed();
        item.expr = parts.value(1);
        if (parts.size() > 2) {
            item.ownFont = true;
            const QString style = parts.mid(2).join(u'|');
            const QStringList f = fields(style);
            item.font.name = f.value(0).trimmed();
            item.font.size = f.value(1).trimmed().toDouble();
            const QString st = f.value(2).toUpper();
            item.font.bold = st.contains(u'B');
            item.font.italic = st.contains(u'I');
            item.font.underline = st.contains(u'U');
            item.font.strikeOut = st.contains(u'S');
            item.font.color = readColour(f.size() > 3 ? style.section(u',', 3) : QString());
        }
        return;
    }
    item.w = geo.value(2);
    item.h = geo.value(3);
    if (type == u'R' || type == u'B' || type == u'L') {
        item.kind = type == u'R' ? K::Frame : type == u'B' ? K::Box : K::Line;
        if (type != u'L') item.radius = geo.value(4).trimmed();
        const QStringList wf = fields(parts.value(1));
        bool ok = false;
        int width = wf.value(0).trimmed().toInt(&ok);
        if (!ok) width = 0;
        item.mm = parts.value(1).contains(QStringLiteral("MM"));
        if (type == u'R' && width == 0) width = 1;
        if ((type == u'R' || type == u'B') && width == 1) width = defaultLineWidth_;
        if (type == u'L' && (width == 0 || width == 1)) width = defaultLineWidth_;
        item.lineWidth = width;
        item.colour = readColour(parts.value(2));
        return;
    }
    if (type == u'I') {
        item.kind = K::Picture;
        item.fileName = parts.value(1).trimmed();
        return;
    }
    item.kind = K::Barcode;
    item.expr = parts.value(1);
}

void TScriptPrinter::appendParams() {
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
    for (const QString& l : lines) {
        const qsizetype e = l.indexOf(u'=');
        TPrintItem item;
        item.kind = TPrintItem::Param;
        item.block = kInternal;
        item.paramNo = l.left(e).toInt();
        item.name = QString::number(item.paramNo);
        item.text = l.mid(e + 1);
        items_.append(std::move(item));
    }
}

void TScriptPrinter::buildIndexes() {
    names_.clear();
    paramIndex_.clear();
    blocks_.clear();
    labels_.clear();
    pageStarts_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        const TPrintItem& it = items_[i];
        if (!it.name.isEmpty() && it.kind != TPrintItem::SqlBlock && it.kind != TPrintItem::PrepareSql &&
            !names_.contains(it.name))
            names_.insert(it.name, i);
        if (it.kind == TPrintItem::Param && !paramIndex_.contains(it.paramNo))
            paramIndex_.insert(it.paramNo, i);
        if (!it.block.isEmpty() && it.kind != TPrintItem::Call && it.block != kInternal) {
            auto b = blocks_.find(it.block);
            if (b == blocks_.end())
                blocks_.insert(it.block, {i, i});
            else
                b->second = i;
        }
        if (it.kind == TPrintItem::Label && !labels_.contains(it.text)) labels_.insert(it.text, i);
        if (!pageStarts_.contains(it.page)) pageStarts_.insert(it.page, i);
    }
}

void TScriptPrinter::PrepareForEvaluation() {
    resetRun();
    appendParams();
    buildIndexes();
}

bool TScriptPrinter::Run() {
    resetRun();
    bool ok = true;
    engine_.Measurement = unit_;
    engine_.LineWidthFactor = LineWidthFactor;
    try {
        if (!ScriptFile.isEmpty()) {
            QString path = ScriptFile;
            if (!path.contains(u'/') && !path.contains(u'\\')) path = AppFolder() + path;
            path.replace(u'\\', u'/');
            loadFile(path, false);
        } else {
            QString text = ScriptText;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            loadLines(text.split(u'\n'), false);
        }
    } catch (const ScriptAbort& e) {
        lastError_ = QString::fromUtf8(e.what());
        items_.clear();
        ok = false;
    } catch (const std::bad_alloc&) {
        lastError_ = QStringLiteral("Za mało pamięci na wydruk");
        items_.clear();
        ok = false;
    } catch (const std::exception&) {
        ShowBox(BoxError, QStringLiteral("Błąd analizy formularza wydruku!"), QStringLiteral("Błąd!"));
        items_.clear();
    }
    unit_ = engine_.Measurement; // the unit carries over to the next run
    appendParams();
    buildIndexes();
    engine_.Title = QCoreApplication::applicationName() + QStringLiteral(" : ") + Description;
    engine_.Start();
    engine_.SetFont(font_);
    engine_.SetPenColor(Qt::black);
    if (ok) {
        try {
            execute(1, int(items_.size()));
        } catch (const std::bad_alloc&) {
            ok = false;
            lastError_ = QStringLiteral("Za mało pamięci na wydruk");
        } catch (const std::exception& e) {
            ok = false;
            lastError_ = QString::fromUtf8(e.what());
        }
    }
    try {
        if (engine_.IsOpen()) printFooter();
    } catch (const std::exception& e) {
        ok = false;
        if (lastError_.isEmpty()) lastError_ = QString::fromUtf8(e.what());
    }
    scriptSets_.clear();
    engine_.Finish();
    if (engine_.Cancelled()) {
        // Nothing is printed or shown of a cancelled run.
        lastError_ = QStringLiteral("the printout was cancelled");
        return false;
    }
    return ok;
}

void TScriptPrinter::step() {
    if (++steps_ > kMaxSteps) throw ScriptLimit("the script runs too long");
    if (engine_.PageCount() > kMaxPages) throw ScriptLimit("the script prints too many pages");
}

TScriptPrinter::Flow TScriptPrinter::execute(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, int(items_.size()));
    for (int i = first; i <= last; ++i) {
        if (!engine_.IsOpen()) return Flow::End;
        step();
        int index = i;
        if (act(index) == Flow::End) return Flow::End;
        if (index != i) i = index - 1; // a jump (REPEATPAGE)
    }
    return Flow::Normal;
}

void TScriptPrinter::applyFont(const PrintFont& f) {
    PrintFont font = f;
    if (font.name.isEmpty()) font.name = font_.name;
    if (font.size <= 0) font.size = font_.size;
    engine_.SetFont(font);
}

TScriptPrinter::Flow TScriptPrinter::act(int& index) {
    TPrintItem& it = items_[index - 1];
    using K = TPrintItem;
    const bool exempt = it.kind == K::Page || it.kind == K::Eval || it.kind == K::PrepareSql;
    if (!exempt && it.block != block_) return Flow::Normal;
    if (it.kind == K::Param || it.kind == K::SqlBlock) return Flow::Normal;
    if (!it.condition.isEmpty() && !TestCondition(it.condition)) return Flow::Normal;

    const bool inHeaderFooter = it.block == u"#HEADER" || it.block == u"#FOOTER";
    const auto gx = [&] { return EvaluateNumber(it.x) + pageOffX_ + dx_; };
    const auto gy = [&] {
        return EvaluateNumber(it.y) + pageOffY_ + dy_ + (inHeaderFooter ? 0 : headerHeight_);
    };

    switch (it.kind) {
    case K::Page: {
        if (pageCounter_ > 0) {
            printFooter();
            engine_.NewPage();
        }
        ++pageCounter_;
        pageOffX_ = EvaluateNumber(it.x);
        pageOffY_ = EvaluateNumber(it.y);
        engine_.SetY(pageOffY_);
        printHeader();
        engine_.SetDetailArea(0, engine_.LinesPerPage() * engine_.LineHeight());
        break;
    }
    case K::PrepareSql:
        prepareQuery(it.name, it.sqlParams);
        break;
    case K::Font:
        font_ = it.font;
        if (font_.name.isEmpty()) font_.name = engine_.Font().name;
        if (font_.size <= 0) font_.size = engine_.Font().size;
        engine_.SetFont(font_);
        break;
    case K::TextStart:
        textMode_ = true;
        cursorX_ = gx();
        cursorY_ = gy();
        engine_.SetY(cursorY_);
        break;
    case K::EndText:
        textMode_ = false;
        break;
    case K::Pos:
        if (textMode_) {
            cursorX_ = gx();
            cursorY_ = gy();
            engine_.SetY(cursorY_);
        }
        break;
    case K::Back:
        if (textMode_) cursorY_ -= engine_.LineHeight();
        break;
    case K::TextLine:
        if (textMode_) textLine(it);
        break;
    case K::EmptyLine:
        if (textMode_) {
            cursorY_ += engine_.LineHeight();
            overflowCheck();
        }
        break;
    case K::EndProc:
    case K::Exit:
    case K::EndHeader:
    case K::EndFooter:
        return Flow::End;
    case K::Call:
        callBlock(it.text, EvaluateNumber(it.x), EvaluateNumber(it.y));
        break;
    case K::CallDataset: {
        bool op = false;
        datasetReference(it.text, &op);
        break;
    }
    case K::RepeatCall: {
        const double c = std::nearbyint(EvaluateNumber(it.count));
        if (c <= 0) break;
        const double stepX = EvaluateNumber(it.x), stepY = EvaluateNumber(it.y);
        const double saveX = dx_, saveY = dy_;
        // The called procedure may read a data table, which adds items: `it` does not last.
        const QString procedure = it.text;
        for (long long k = 0; k < c && engine_.IsOpen(); ++k) {
            step();
            dx_ = saveX + k * stepX;
            dy_ = saveY + k * stepY;
            callBlock(procedure, 0, 0);
        }
        dx_ = saveX;
        dy_ = saveY;
        break;
    }
    case K::Label:
        break;
    case K::Repeat:
        repeat(it);
        break;
    case K::RepeatPage: {
        if (it.condition.isEmpty() || repeating_ || pageCounter_ > 999998) break;
        bool ok = false;
        const int p = it.count.toInt(&ok);
        if (!ok) throw ScriptAbort(("REPEATPAGE: not a page number: " + it.count).toStdString());
        printFooter();
        engine_.NewPage();
        printHeader();
        index = pageStarts_.value(p, 1) + 1;
        if (!pageStarts_.contains(p)) index = 1;
        break;
    }
    case K::Transparent:
        engine_.Transparent = true;
        break;
    case K::NoTransparent:
        engine_.Transparent = false;
        break;
    case K::Fill:
        fill_ = true;
        break;
    case K::NoFill:
        fill_ = false;
        break;
    case K::NextRecord:
    case K::PrevRecord:
        if (repeating_ && !tableRows_.isEmpty() && recno_ >= tableRows_.size() &&
            upper(it.text) == tableName_)
            return Flow::End;
        stepTable(it.text, it.kind == K::NextRecord);
        break;
    case K::Set:
        SetNamed(it.name, Evaluate(it.expr));
        break;
    case K::Eval:
        ApplyEvalFunction(it.func, it.expr);
        break;
    case K::Dx:
        dx_ = EvaluateNumber(it.x) + baseX_;
        break;
    case K::Dy:
        dy_ = EvaluateNumber(it.x) + baseY_;
        break;
    case K::Message:
        ShowBox(BoxInfo, QStringLiteral("Command nr: %1\nExpression: %2\n\n%3")
                             .arg(index)
                             .arg(it.expr, Evaluate(it.expr)));
        break;
    case K::DrawText:
        drawText(it, gx(), gy(), EvaluateNumber(it.w));
        break;
    case K::Frame:
    case K::Box:
    case K::Line: {
        const double x = gx(), y = gy(), w = EvaluateNumber(it.w), h = EvaluateNumber(it.h);
        const double r = it.radius.isEmpty() ? 0 : EvaluateNumber(it.radius);
        if (it.kind == K::Line) {
            engine_.SetPenColor(it.colour);
            engine_.DrawLine(it.lineWidth, it.mm, x, y, x + w, y + h);
        } else if (it.kind == K::Frame) {
            engine_.SetPenColor(it.colour);
            if (r > 0)
                engine_.DrawRoundFrame(it.lineWidth, it.mm, r, x, y, x + w, y + h);
            else
                engine_.DrawFrame(it.lineWidth, it.mm, x, y, x + w, y + h);
        } else if (fill_) {
            if (r > 0)
                engine_.DrawFilledRoundBox(it.lineWidth, it.colour, r, x, y, x + w, y + h);
            else
                engine_.DrawFilledBox(it.lineWidth, it.colour, it.mm, x, y, x + w, y + h);
        } else {
            if (r > 0)
                engine_.DrawRoundFrame(it.lineWidth, it.mm, r, x, y, x + w, y + h);
            else
                engine_.DrawFrame(it.lineWidth, it.mm, x, y, x + w, y + h);
        }
        break;
    }
    case K::Picture:
        if (graphics_) drawPicture(it, gx(), gy(), EvaluateNumber(it.w), EvaluateNumber(it.h));
        break;
    case K::Barcode:
        if (graphics_) drawBarcode(it, gx(), gy(), EvaluateNumber(it.w), EvaluateNumber(it.h));
        break;
    case K::Param:
    case K::SqlBlock:
        break;
    }
    return Flow::Normal;
}

void TScriptPrinter::callBlock(const QString& nameIn, double dx, double dy) {
    const QString name = upper(nameIn).trimmed();
    const auto b = blocks_.find(name);
    if (b == blocks_.end()) return;
    if (callDepth_ >= kMaxCallDepth) throw ScriptLimit("procedures call each other too deeply");
    const QString saveBlock = block_;
    const double saveDx = dx_, saveDy = dy_;
    block_ = name;
    dx_ += dx;
    dy_ += dy;
    baseX_ += dx;
    baseY_ += dy;
    ++callDepth_;
    struct Restore {
        TScriptPrinter& p;
        QString block;
        double sdx, sdy, dx, dy;
        ~Restore() {
            --p.callDepth_;
            p.baseX_ -= dx;
            p.baseY_ -= dy;
            p.dx_ = sdx;
            p.dy_ = sdy;
            p.block_ = block;
        }
    } restore{*this, saveBlock, saveDx, saveDy, dx, dy};
    execute(b->first + 1, b->second + 1);
}

void TScriptPrinter::printHeader() {
    const bool saveRepeat = repeating_;
    callBlock(QStringLiteral("#HEADER"), 0, 0);
    repeating_ = saveRepeat;
}

void TScriptPrinter::printFooter() {
    const bool saveRepeat = repeating_;
    const double saveY = pageOffY_;
    if (footerHeight_ > 0) pageOffY_ = engine_.PageHeight() - engine_.RightMargin() - footerHeight_;
    repeating_ = false;
    struct Restore {
        TScriptPrinter& p;
        bool r;
        double y;
        ~Restore() { p.repeating_ = r, p.pageOffY_ = y; }
    } restore{*this, saveRepeat, saveY};
    callBlock(QStringLiteral("#FOOTER"), 0, 0);
}

void TScriptPrinter::keepResponsive() {
    // Window messages are let through now and then, so the windows repaint during long runs
    // without the cost of an event loop pass for every command.
    if (!responsive_.isValid() || responsive_.elapsed() > 20) {
        if (engine_.Progress && engine_.ShowProgress)
            engine_.PollProgress(); // the progress window lets the messages through
        else
            QCoreApplication::processEvents();
        responsive_.start();
    }
}

void TScriptPrinter::drawText(TPrintItem& it, double x, double y, double w) {
    keepResponsive();
    if (it.ownFont) {
        engine_.SaveFont();
        applyFont(it.font);
    }
    QString value = it.paramNo > 0 ? GetParam(it.paramNo) : Evaluate(it.expr);
    it.text = value;
    if (it.emptyIfZero && isNum(value.trimmed()) && leadingNumber(value) == 0) value.clear();
    const bool angled = !it.angle.isEmpty();
    if (angled) engine_.SetFontAngle(std::round(EvaluateNumber(it.angle)));
    value.replace(QStringLiteral("__br__"), QStringLiteral("\r\n"));
    if (w > 0 && it.shorten) {
        const double limit = engine_.toInches(std::round(w)) * TMWPrintObject::kRecordingDpi;
        if (engine_.TextWidthPixels(value) > limit) {
            // The longest beginning that fits, found by halving (a width grows with the length).
            qsizetype fits = 0, tooLong = value.size();
            while (tooLong - fits > 1) {
                const qsizetype mid = fits + (tooLong - fits) / 2;
                if (engine_.TextWidthPixels(value.left(mid)) > limit)
                    tooLong = mid;
                else
                    fits = mid;
            }
            value.truncate(fits);
        }
        engine_.WriteText(value, x, y);
    } else if (w > 0) {
        engine_.AutomaticPaging = true;
        engine_.WriteWrapped(value, x, x + w, y);
        engine_.AutomaticPaging = false;
    } else if (it.align == u'C') {
        engine_.WriteTextCenter(value, x, y);
    } else if (it.align == u'R') {
        engine_.WriteTextRight(value, x, y);
    } else {
        engine_.WriteText(value, x, y);
    }
    const double width = engine_.TextWidth(value);
    it.printedWidth = engine_.Measurement == MeasureType::Pixels ? QString::number(qRound(width))
                                                                 : QString::asprintf("%.2f", width);
    if (it.ownFont) engine_.RestoreFont();
    if (angled) engine_.SetFontAngle(0);
}

void TScriptPrinter::drawPicture(TPrintItem& it, double x, double y, double w, double h) {
    QString name = it.fileName;
    name.replace(u'\\', u'/');
    if (!name.contains(u'/')) name = AppFolder() + name;
    if (!QFileInfo::exists(name)) {
        const QString found = FindDataFile(QFileInfo(name).fileName(), QFileInfo(name).path());
        if (found.isEmpty()) return;
        name = found;
    }
    const QString ext = QFileInfo(name).suffix().toUpper();
    static const QStringList accepted = {"JPG", "JPEG", "BMP", "PNG", "GIF", "WMF", "ICO"};
    if (!accepted.contains(ext)) return;
    if (ext == u"GIF" || ext == u"WMF") return; // accepted, but the engine keeps no such pictures
    name = readableFile(name);
    // A picture drawn again shares the pixels read the first time.
    auto cached = pictures_.find(name);
    if (cached == pictures_.end()) {
        QImageReader reader(name);
        reader.setAllocationLimit(256);
        cached = pictures_.insert(name, reader.read());
    }
    const QImage image = *cached;
    if (image.isNull()) return;
    if (w == 0) w = engine_.fromInches(image.width() / TMWPrintObject::kRecordingDpi);
    if (h == 0) h = engine_.fromInches(image.height() / TMWPrintObject::kRecordingDpi);
    engine_.DrawGraphic(image, x, y, w, h);
}

void TScriptPrinter::drawBarcode(TPrintItem& it, double x, double y, double w, double h) {
    const QString value = Evaluate(it.expr);
    it.text = value;
    if (value.size() == 13)
        for (QChar c : value)
            if (!c.isDigit() || c.unicode() > 127)
                throw ScriptAbort(("barcode value is not 13 digits: " + value).toStdString());
    // The picture is 220 x 105 pixels; a code is drawn as its bars, only a crossed-out value
    // as a picture.
    if (w == 0) w = engine_.fromInches(220 / TMWPrintObject::kRecordingDpi);
    if (h == 0) h = engine_.fromInches(105 / TMWPrintObject::kRecordingDpi);
    const QString bits = value.size() == 13 ? Ean13Modules(value) : QString();
    if (bits.isEmpty()) {
        engine_.DrawGraphic(Ean13Picture(value), x, y, w, h);
        return;
    }
    const double kx = w / 220, ky = h / 105;
    engine_.DrawFilledBox(0, Qt::white, false, x, y, x + w, y + h);
    for (int m = 0; m < bits.size(); ++m) {
        if (bits[m] != u'1') continue;
        int end = m;
        while (end + 1 < bits.size() && bits[end + 1] == u'1')
            ++end;
        engine_.DrawFilledBox(0, Qt::black, false, x + (15 + 2 * m) * kx, y + 10 * ky,
                              x + (17 + 2 * end) * kx, y + 95 * ky);
        m = end;
    }
}

void TScriptPrinter::textLine(const TPrintItem& it) {
    keepResponsive();
    QString out;
    if (upper(it.text.trimmed()).startsWith(QStringLiteral("STR "))) {
        out = Evaluate(it.text);
    } else {
        const QString& s = it.text;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == u'[' && i + 1 < s.size() && s[i + 1] == u'[') {
                out += u'[';
                ++i;
            } else if (s[i] == u']' && i + 1 < s.size() && s[i + 1] == u']') {
                out += u']';
                ++i;
            } else if (s[i] == u'[') {
                const qsizetype close = s.indexOf(u']', i + 1);
                const QString inside = close < 0 ? QString() : s.mid(i + 1, close - i - 1);
                bool ok = false;
                const int n = inside.toInt(&ok);
                if (close >= 0 && ok && isIntegerText(inside)) {
                    out += GetParam(n);
                    i = close;
                } else {
                    out += u'[';
                }
            } else {
                out += s[i];
            }
        }
    }
    engine_.WriteWrapped(out, cursorX_, engine_.PageWidth() - engine_.RightMargin(), cursorY_);
    cursorY_ = engine_.GetY();
    overflowCheck();
}

void TScriptPrinter::overflowCheck() {
    if (block_ == u"#HEADER" || block_ == u"#FOOTER") return;
    const double px = engine_.toInches(cursorY_) * TMWPrintObject::kRecordingDpi;
    const double limit = engine_.PrintableSizePixels().height() -
                         engine_.toInches(footerHeight_) * TMWPrintObject::kRecordingDpi -
                         engine_.LineHeightPixels();
    if (px > limit) {
        printFooter();
        ++pageCounter_;
        engine_.NewPage();
        printHeader();
        cursorY_ = headerHeight_;
        engine_.SetY(cursorY_);
    }
}

void TScriptPrinter::repeat(const TPrintItem& it) {
    if (repeating_) return;
    const int from = labels_.contains(it.text) ? labels_.value(it.text) + 1 : 1;
    if (!labels_.contains(it.label2)) return;
    const int to = labels_.value(it.label2) + 1;
    if (to == 1 || to <= from) return;
    double c = std::nearbyint(EvaluateNumber(it.count));
    if (c == 0) c = 1;
    if (c < 0) return;
    const double stepX = EvaluateNumber(it.x), stepY = EvaluateNumber(it.y);
    repeating_ = true;
    const double saveX = pageOffX_, saveY = pageOffY_;
    struct Restore {
        TScriptPrinter& p;
        double x, y;
        ~Restore() { p.pageOffX_ = x, p.pageOffY_ = y, p.repeating_ = false; }
    } restore{*this, saveX, saveY};
    for (long long k = 0; k < c && engine_.IsOpen(); ++k) {
        pageOffX_ += stepX;
        pageOffY_ += stepY;
        try {
            execute(from, to - 1);
        } catch (const ScriptLimit&) {
            throw; // the limits end the whole run; other errors only this pass
        } catch (const PrintError&) {
            throw; // the page engine's memory budget
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            lastError_ = QString::fromUtf8(e.what());
        }
        step();
    }
}

// ---- evaluator ----

QString TScriptPrinter::numberText(double v) const {
    QString t = GeneralNumberText(v);
    const qsizetype e = t.indexOf(u'E');
    if (e >= 0) {
        QString exp = t.mid(e + 1);
        const bool neg = exp.startsWith(u'-');
        if (neg) exp = exp.mid(1);
        if (exp.size() < 2) exp.prepend(u'0');
        t = t.left(e + 1) + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    return t;
}

QString TScriptPrinter::internalVar(const QString& n, bool* found) const {
    *found = true;
    if (n == u"PAGE") return QString::number(pageCounter_);
    if (n == u"DATE") return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (n == u"TIME") return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    const int count = int(tableRows_.size());
    if (n == u"RECNO") return QString::number(recno_);
    if (n == u"RECORDCOUNT") return QString::number(count);
    if (n == u"FIELDCOUNT") return QString::number(tableFields_);
    if (n == u"RECORDLEFT") return QString::number(recno_ > 0 ? count - recno_ + 1 : count);
    *found = false;
    return QString();
}

QString TScriptPrinter::GetParam(int n) const {
    const auto it = paramIndex_.find(n);
    return it == paramIndex_.end() ? QString() : items_[*it].text;
}

void TScriptPrinter::SetParam(int n, const QString& text) {
    const auto it = paramIndex_.find(n);
    if (it != paramIndex_.end()) items_[*it].text = text;
}

int TScriptPrinter::firstNamed(const QString& nameUpper) const {
    return names_.value(nameUpper, -1);
}

void TScriptPrinter::SetNamed(const QString& name, const QString& text) {
    const int i = firstNamed(upper(name).trimmed());
    if (i >= 0) items_[i].text = text;
}

QString TScriptPrinter::GetNamed(const QString& referenceIn) {
    const QString reference = referenceIn.trimmed();
    if (reference.contains(u':')) {
        bool op = false;
        return datasetReference(reference, &op);
    }
    bool found = false;
    const QString var = internalVar(upper(stripBrackets(reference)).trimmed(), &found);
    if (found) return var;
    const qsizetype dot = reference.indexOf(u'.');
    const QString name = upper(dot < 0 ? reference : reference.left(dot)).trimmed();
    const QString prop = dot < 0 ? QString() : upper(reference.mid(dot + 1)).trimmed();
    const int i = firstNamed(name);
    if (i < 0) return QString();
    TPrintItem& it = items_[i];
    const auto charAt = [&](const QString& p) -> std::optional<QString> {
        if (!p.startsWith(QStringLiteral("TEXT[")) || !p.endsWith(u']')) return std::nullopt;
        const auto v = TMathParser::ParseString(p.mid(5, p.size() - 6));
        if (!v || *v != std::floor(*v) || *v < 1 || *v > it.text.size()) return QStringLiteral(" ");
        return QString(it.text[qsizetype(*v) - 1]);
    };
    if (it.kind == TPrintItem::Set || it.kind == TPrintItem::Param) {
        if (auto c = charAt(prop)) return *c;
        return it.text;
    }
    if (prop == u"X") return numberText(EvaluateNumber(it.x));
    if (prop == u"Y") return numberText(EvaluateNumber(it.y));
    if (prop == u"W") return it.printedWidth;
    if (prop == u"H") return numberText(EvaluateNumber(it.h));
    if (prop == u"TEXT") return it.text;
    if (auto c = charAt(prop)) return *c;
    return QString();
}

QString TScriptPrinter::operandValue(const QString& operandIn) {
    const QString op = operandIn.trimmed();
    bool found = false;
    const QString var = internalVar(upper(stripBrackets(op)).trimmed(), &found);
    if (found) return var;
    if (op.size() >= 2 && op.startsWith(u'[') && op.endsWith(u']')) {
        const QString inside = upper(op.mid(1, op.size() - 2)).trimmed();
        double v = 0;
        if (isNum(inside)) {
            v = leadingNumber(QString(inside).replace(u',', u'.'));
        } else {
            const auto r = TMathParser::ParseString(arithmetic(inside));
            if (!r) return QString();
            v = *r;
        }
        if (v != std::floor(v) || std::fabs(v) > 2e9) return QString();
        return GetParam(int(v));
    }
    if (op.size() >= 2 && op.startsWith(u'\'') && op.endsWith(u'\'')) return op.mid(1, op.size() - 2);
    return GetNamed(op);
}

QString TScriptPrinter::strExpression(const QString& text) {
    QString rest = text;
    QString result;
    bool firstOperand = true;
    QChar pending;
    // The quoted operands '+' and '-' are taken whole where an operand starts.
    const auto findOp = [](const QString& s, QChar op) -> qsizetype {
        qsizetype from = 0;
        while (from < s.size() && s[from] == u' ')
            ++from;
        if (s.mid(from, 3) == u"'+'" || s.mid(from, 3) == u"'-'") from += 3;
        return s.indexOf(op, from);
    };
    for (int guard = 0; guard < 100000; ++guard) {
        qsizetype at = findOp(rest, u'+');
        QChar op = u'+';
        if (at < 0) at = findOp(rest, u'-'), op = u'-';
        const QString operand = at < 0 ? rest : rest.left(at);
        const QString value = operandValue(operand);
        if (firstOperand) {
            result = value;
            firstOperand = false;
        } else if (pending == u'+') {
            result += value;
        } else if (!value.isEmpty()) {
            const qsizetype p = result.indexOf(value);
            if (p >= 0) result.remove(p, value.size());
        }
        if (at < 0) break;
        pending = op;
        rest = rest.mid(at + 1);
    }
    return result;
}

QString TScriptPrinter::arithmetic(const QString& text) {
    static const QString opChars = QStringLiteral(" (+-*/)");
    QStringList runs;
    QString cur;
    bool curOp = false;
    for (QChar c : text) {
        const bool isOp = opChars.contains(c);
        if (!cur.isEmpty() && isOp != curOp) {
            runs.append(cur);
            cur.clear();
        }
        cur += c;
        curOp = isOp;
    }
    if (!cur.isEmpty()) runs.append(cur);
    if (runs.size() > 100) runs = runs.mid(0, 100);
    QString joined;
    for (const QString& r : runs) {
        if (opChars.contains(r[0])) {
            joined += r;
            continue;
        }
        QString v;
        if (isNum(r)) {
            v = QString(r).replace(u',', u'.');
        } else if (r.size() >= 2 && r.startsWith(u'[') && r.endsWith(u']')) {
            const QString inside = upper(r.mid(1, r.size() - 2)).trimmed();
            double n = 0;
            bool integral = false;
            if (isNum(inside)) {
                n = leadingNumber(QString(inside).replace(u',', u'.'));
                integral = true;
            } else if (auto p = TMathParser::ParseString(inside)) {
                n = *p;
                integral = true;
            }
            if (integral && n == std::floor(n) && std::fabs(n) < 2e9)
                v = GetParam(int(n));
            else
                v = GetNamed(r);
        } else {
            v = GetNamed(r);
        }
        if (v.isEmpty()) v = QStringLiteral("0");
        joined += v;
    }
    const auto value = TMathParser::ParseString(joined);
    if (!value) return joined;
    if (*value == 0 && !ZeroAs.isEmpty()) return ZeroAs;
    return numberText(*value == 0 ? 0.0 : *value);
}

QString TScriptPrinter::formatExpression(const QString& text) {
    const qsizetype comma = text.indexOf(u',');
    const QString expr = comma < 0 ? text : text.left(comma);
    QString mask = comma < 0 ? QString() : text.mid(comma + 1).trimmed();
    const bool showZeros = mask.contains(u'0');
    if (showZeros) mask.replace(u'0', u'#');
    const QString value = arithmetic(expr);
    if (mask.isEmpty()) return value;
    const double x = leadingNumber(value);
    if (x != 0 || showZeros || ZeroAs.isEmpty()) return FormatPicture(mask, x);
    return ZeroAs;
}

QString TScriptPrinter::Evaluate(const QString& textIn) {
    const QString text = textIn.trimmed();
    const QString up = upper(text.left(7));
    if (up.startsWith(QStringLiteral("STR "))) return strExpression(text.mid(4));
    if (up.startsWith(QStringLiteral("EVAL "))) return arithmetic(text.mid(5));
    if (up.startsWith(QStringLiteral("FORMAT "))) return formatExpression(text.mid(7));
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']')) {
        const QString inside = upper(text.mid(1, text.size() - 2)).trimmed();
        bool found = false;
        const QString var = internalVar(inside, &found);
        if (found) return var;
        return upper(text);
    }
    return textIn.trimmed().isEmpty() ? QString() : text;
}

double TScriptPrinter::EvaluateNumber(const QString& textIn) {
    const QString text = textIn.trimmed();
    if (text.isEmpty()) return 0;
    if (isNum(text)) return leadingNumber(text);
    return leadingNumber(arithmetic(text));
}

bool TScriptPrinter::TestCondition(const QString& textIn) {
    const QString text = textIn.trimmed();
    if (text.isEmpty()) return true;
    static const QStringList ops = {"<>", "<=", ">=", "=", "<", ">", "$"};
    QString op;
    qsizetype at = -1;
    for (const QString& o : ops) {
        at = text.indexOf(o);
        if (at >= 0) {
            op = o;
            break;
        }
    }
    const auto startsStrEval = [](const QString& s) {
        return s.startsWith(QStringLiteral("STR")) || s.startsWith(QStringLiteral("EVAL"));
    };
    if (op.isEmpty()) {
        const QString e = startsStrEval(text) ? text : QStringLiteral("STR ") + text;
        return !Evaluate(e).isEmpty();
    }
    QString left = text.left(at).trimmed(), right = text.mid(at + op.size()).trimmed();
    if (!startsStrEval(left)) left.prepend(QStringLiteral("STR "));
    if (left.startsWith(QStringLiteral("STR")) && !right.startsWith(QStringLiteral("STR ")))
        right.prepend(QStringLiteral("STR "));
    else if (left.startsWith(QStringLiteral("EVAL")) && !right.startsWith(QStringLiteral("EVAL ")))
        right.prepend(QStringLiteral("EVAL "));
    const bool numeric = left.startsWith(QStringLiteral("EVAL")) && right.startsWith(QStringLiteral("EVAL"));
    const QString l = upper(Evaluate(left)).trimmed(), r = upper(Evaluate(right)).trimmed();
    if (numeric) {
        const double a = firstWordNumber(l), b = firstWordNumber(r);
        if (op == u"=") return a == b;
        if (op == u"<>") return a != b;
        if (op == u"<") return a < b;
        if (op == u"<=") return a <= b;
        if (op == u">") return a > b;
        if (op == u">=") return a >= b;
        return false;
    }
    const int c = QString::compare(l, r, Qt::CaseSensitive);
    if (op == u"=") return c == 0;
    if (op == u"<>") return c != 0;
    if (op == u"<") return c < 0;
    if (op == u"<=") return c <= 0;
    if (op == u">") return c > 0;
    if (op == u">=") return c >= 0;
    return l.contains(r);
}

QString TScriptPrinter::readTarget(const QString& targetIn) {
    const QString target = targetIn.trimmed();
    if (target.size() >= 2 && target.startsWith(u'[') && target.endsWith(u']')) {
        const QString inside = target.mid(1, target.size() - 2).trimmed();
        double n = 0;
        bool ok = false;
        if (isIntegerText(inside))
            n = inside.toDouble(&ok);
        else if (auto v = TMathParser::ParseString(arithmetic(inside)))
            n = *v, ok = true;
        if (ok && n == std::floor(n) && std::fabs(n) < 2e9) return GetParam(int(n));
        return GetNamed(target);
    }
    return GetNamed(target);
}

void TScriptPrinter::writeTarget(const QString& targetIn, const QString& value) {
    const QString t = stripBrackets(targetIn.trimmed()).trimmed();
    bool digits = !t.isEmpty();
    for (QChar c : t)
        digits = digits && (c.isDigit() || c == u'-');
    if (digits) {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (ok) SetParam(n, value);
        return;
    }
    SetNamed(t, value);
}

void TScriptPrinter::ApplyEvalFunction(const QString& functionIn, const QString& arguments) {
    const QString f = upper(functionIn).trimmed();
    static const QStringList oneArg = {"UPCASE", "LOCASE", "TRIM", "LEN", "INT", "ODD", "FRAC", "SAY"};
    const QStringList args = arguments.split(u',');
    const QString target = oneArg.contains(f) ? arguments : args.value(0);
    const QString value = readTarget(target);
    const double x = firstWordNumber(value);
    QString result;
    if (f == u"FORMAT") {
        result = FormatPicture(arguments.section(u',', 1), x);
    } else if (f == u"UPCASE") {
        result = upper(value);
    } else if (f == u"LOCASE") {
        result = LowerCase1250(value);
    } else if (f == u"COPY") {
        const long long from = (long long)EvaluateNumber(args.value(1));
        const long long count = (long long)EvaluateNumber(args.value(2));
        const long long start = std::max(1LL, from);
        result = (from > value.size() || count <= 0)
                     ? QString()
                     : value.mid(start - 1, std::min<long long>(count, value.size()));
    } else if (f == u"PAD" || f == u"LEFTPAD") {
        const long long len = std::min(100000LL, (long long)EvaluateNumber(args.value(1)));
        const QString third = args.value(2);
        const QChar ch = third.isEmpty() ? QChar(u' ') : third[0];
        result = value;
        if (f == u"PAD") {
            while (result.size() < len)
                result += ch;
        } else {
            result = PadLeft(value, int(len), ch);
        }
    } else if (f == u"TRIM") {
        result = value.trimmed();
    } else if (f == u"LEN") {
        result = QString::number(value.trimmed().size());
    } else if (f == u"ROUND") {
        const double s = EvaluateNumber(args.value(1));
        if (s == 0 && x != 0) throw ScriptAbort("ROUND with step 0");
        result = numberText(RoundToMultiple(x, s));
    } else if (f == u"INC") {
        result = numberText(x + EvaluateNumber(args.value(1)));
    } else if (f == u"INT") {
        result = numberText(std::trunc(x));
    } else if (f == u"ODD") {
        result = std::fmod(std::fabs(std::trunc(x)), 2.0) == 1.0 ? QStringLiteral("1") : QStringLiteral("0");
    } else if (f == u"FRAC") {
        result = numberText(x - std::trunc(x));
    } else if (f == u"SAY") {
        result = AmountInWords(x);
    } else {
        return;
    }
    writeTarget(target, result);
}

bool TScriptPrinter::stepTable(const QString& nameIn, bool forward) {
    const QString name = upper(nameIn).trimmed();
    if (name != tableName_) {
        // The data file is read once a run; without one there are no tables.
        if (!dataRead_) {
            dataRead_ = true;
            if (!DataFile.isEmpty()) {
                try {
                    dataText_ = ReadTextFile(DataFile);
                } catch (const std::exception&) {
                }
                dataText_.replace(u'\r', QString());
            }
        }
        if (dataText_.isEmpty()) return false;
        const QStringList lines = dataText_.split(u'\n');
        tableName_.clear();
        tableRows_.clear();
        tableFields_ = tableFirst_ = recno_ = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!upper(lines[i]).startsWith(QStringLiteral("TABLE "))) continue;
            const QStringList f = fields(lines[i].mid(6));
            if (upper(f.value(0)).trimmed() != name) continue;
            tableName_ = name;
            tableFields_ = std::clamp(f.value(1).trimmed().toInt(), 0, 1000);
            const qint64 first = f.value(2).trimmed().toLongLong();
            // The fields land in parameters first .. first + count - 1, numbers a script can name.
            if (first < -1'000'000'000 || first + tableFields_ > 1'000'000'000)
                throw ScriptLimit(QStringLiteral("Tabela %1 pliku danych: numer pierwszego parametru poza "
                                                 "zakresem (%2)")
                                      .arg(name, f.value(2).trimmed().left(40))
                                      .toStdString());
            tableFirst_ = int(first);
            for (++i; i < lines.size() && upper(lines[i].trimmed()) != u"ENDTABLE"; ++i)
                tableRows_.append(lines[i].trimmed());
            // A parameter is added once; switching between tables adds nothing more.
            for (int k = 0; k < tableFields_; ++k) {
                const int n = tableFirst_ + k;
                if (paramIndex_.contains(n)) continue;
                TPrintItem item;
                item.kind = TPrintItem::Param;
                item.block = kInternal;
                item.paramNo = n;
                items_.append(item);
                paramIndex_.insert(n, int(items_.size()) - 1);
            }
            break;
        }
        if (tableName_.isEmpty()) return false;
    }
    recno_ = std::clamp(recno_ + (forward ? 1 : -1), 0, int(tableRows_.size()));
    const QStringList row = recno_ > 0 ? tableRows_[recno_ - 1].split(QStringLiteral("</>")) : QStringList();
    for (int k = 1; k <= tableFields_; ++k)
        SetParam(tableFirst_ + k - 1, row.value(k - 1));
    return true;
}

ScriptDataset* TScriptPrinter::findDataset(const QString& name) const {
    for (const auto& d : scriptSets_)
        if (d->name == name) return d.get();
    for (ScriptDataset* d : hostSets_)
        if (upper(d->name) == name) return d;
    return nullptr;
}

void TScriptPrinter::prepareQuery(const QString& name, const QString& parameters) {
    const TPrintItem* block = nullptr;
    for (const TPrintItem& it : items_)
        if (it.kind == TPrintItem::SqlBlock && it.name == name) {
            block = &it;
            break;
        }
    if (!block) return;
    const QString dsName = upper(block->dataset);
    static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    if (!ident.match(dsName).hasMatch()) return;
    QVariantList params;
    if (!parameters.trimmed().isEmpty())
        for (const QString& p : parameters.split(u',')) {
            const QString v = readTarget(p);
            bool ok = false;
            const qlonglong n = v.trimmed().toLongLong(&ok);
            if (ok)
                params.append(n);
            else if (isNum(v.trimmed()))
                params.append(leadingNumber(QString(v.trimmed()).replace(u',', u'.')));
            else
                params.append(v);
        }
    if (!Database) throw ScriptAbort(("SQL dataset " + dsName + ": no database").toStdString());
    std::unique_ptr<ScriptDataset> ds;
    try {
        ds = Database->Query(block->sql, params);
    } catch (const std::exception& e) {
        throw ScriptAbort(("SQL dataset " + dsName + ": " + e.what()).toStdString());
    }
    ds->name = dsName;
    ds->recno = 0;
    for (auto& d : scriptSets_)
        if (d->name == dsName) {
            d = std::shared_ptr<ScriptDataset>(std::move(ds));
            return;
        }
    if (scriptSets_.size() < 50) scriptSets_.append(std::shared_ptr<ScriptDataset>(std::move(ds)));
}

QString TScriptPrinter::datasetReference(const QString& reference, bool* isOperation) {
    const qsizetype colon = reference.indexOf(u':');
    const QString dsName = upper(reference.left(colon)).trimmed();
    const QString rest = upper(reference.mid(colon + 1)).trimmed();
    ScriptDataset* ds = findDataset(dsName);
    static const QString ops = QStringLiteral(
        "PRIOR     NEXT      FIRST     LAST      RECNO     COUNT     LEFT      EOF       BOF       ");
    const qsizetype at = rest.isEmpty() ? -1 : ops.indexOf(rest);
    *isOperation = at >= 0;
    if (!ds) {
        if (upper(reference).contains(QStringLiteral(":EOF"))) return QStringLiteral("1");
        return QString();
    }
    if (at >= 0) {
        const int n = int((at + 1) / 10);
        const int count = int(ds->rows.size());
        switch (n) {
        case 0:
            ds->recno = std::max(0, ds->recno - 1);
            return QStringLiteral("0");
        case 1:
            ds->recno = std::min(count, ds->recno + 1);
            return QStringLiteral("0");
        case 2:
            ds->recno = 0;
            return QStringLiteral("0");
        case 3:
            ds->recno = std::max(0, count - 1);
            return QStringLiteral("0");
        case 4:
            return QString::number(ds->recno + 1);
        case 5:
            return QString::number(count);
        case 6:
            return QString::number(count - (ds->recno + 1));
        case 7:
            return ds->eof() ? QStringLiteral("1") : QStringLiteral("0");
        case 8:
            return ds->recno == 0 ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return QStringLiteral("-1");
        }
    }
    return ds->field(rest).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
}
