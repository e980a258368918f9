/*
 * Turns the text of a figure table into a map from each figure name to its value text, and finds
 * and loads that table from a file. Parse turns CR LF and lone CR into line breaks, cuts each line
 * at "#" and trims it. Each remaining line is split at its first "=". The name and the value are
 * then checked, and a duplicate name is rejected with the line where it first stood. Each failure
 * throws FigureTableError naming the source and the 1-based line. Load and ForRulesFolder wrap
 * file lookup and reading around Parse. Literal parses the stored text again on each call.
 */
#include "forms/expr/ExprFigures.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "forms/FormMessages.h"
#include "forms/expr/ExprParser.h"
#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

// Function and operator names of the language and of its hosts; a figure may not hide one.
const QSet<QString>& ReservedWords() {
    // Built once, on the first call. It holds the host functions of both evaluators (OPP as well
    // as ASKYESNO and TRIM), so a figure name is refused even if only one of the hosts knows the
    // word.
    static const QSet<QString> words = {
        // operators and constants
        QStringLiteral("NOT"), QStringLiteral("DIV"), QStringLiteral("MOD"), QStringLiteral("AND"),
        QStringLiteral("SHL"), QStringLiteral("SHR"), QStringLiteral("OR"), QStringLiteral("XOR"),
        QStringLiteral("TRUE"), QStringLiteral("FALSE"),
        // the line shapes and value modes of the rule files
        QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("ITERATION"), QStringLiteral("DYNSUM"),
        QStringLiteral("STR"), QStringLiteral("NUM"), QStringLiteral("BOOL"),
        // built-in functions
        QStringLiteral("IF"), QStringLiteral("STRING"), QStringLiteral("FLOAT"), QStringLiteral("BOOLEAN"),
        QStringLiteral("TRUNC"), QStringLiteral("ROUND"), QStringLiteral("ABS"), QStringLiteral("ARCTAN"),
        QStringLiteral("COS"), QStringLiteral("SIN"), QStringLiteral("EXP"), QStringLiteral("LN"),
        QStringLiteral("FRAC"), QStringLiteral("INT"), QStringLiteral("SQR"), QStringLiteral("SQRT"),
        QStringLiteral("PI"), QStringLiteral("POWER"), QStringLiteral("UPPER"), QStringLiteral("LOWER"),
        QStringLiteral("COPY"), QStringLiteral("POS"), QStringLiteral("LENGTH"),
        // host functions
        QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX"),
        QStringLiteral("OPP"), QStringLiteral("DOGROSZA"), QStringLiteral("BCROUND"), QStringLiteral("DATE"),
        QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"), QStringLiteral("DAYOFWEEK"),
        QStringLiteral("FORMAT"), QStringLiteral("DATETOSTR"), QStringLiteral("TIMETOSTR"),
        QStringLiteral("IFEMPTY"), QStringLiteral("BITISON"), QStringLiteral("BITISOFF"),
        QStringLiteral("NIP"), QStringLiteral("NOKRESKA"), QStringLiteral("POSITIV"), QStringLiteral("LVTO"),
        QStringLiteral("ASK"), QStringLiteral("MESSAGEBOX"), QStringLiteral("ASKYESNO"),
        QStringLiteral("TRIM"), QStringLiteral("PESELOK"), QStringLiteral("NIPOK"), QStringLiteral("NRBOK"),
        QStringLiteral("IDBLAD"), QStringLiteral("NIPBLAD"), QStringLiteral("PESELBLAD"),
        QStringLiteral("PESELDATA")};
    return words;
}

} // namespace

FigureTableError::FigureTableError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

const QString& FigureTable::FileName() {
    static const QString name = QStringLiteral("kwoty.dat");
    return name;
}

// The lookup is exact, so the caller must pass upper case: "sum" is not found. Parse calls it only
// after nameRx has already forced upper case.
bool FigureTable::IsReservedWord(const QString& upperName) {
    return ReservedWords().contains(upperName);
}

FigureTable FigureTable::Parse(const QString& text, const QString& source) {
    // A name starts with an upper-case letter or "_", so lower-case names fail instead of being
    // folded. A value has 1 to 15 whole digits and optionally 1 to 12 decimals, with no sign or
    // exponent: "0.19" passes, while "-5", ".5" and "1e3" fail.
    static const QRegularExpression nameRx(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    static const QRegularExpression valueRx(QStringLiteral("^[0-9]{1,15}(\\.[0-9]{1,12})?$"));
    FigureTable table;
    QHash<QString, int> lineOf;
    QString normalised = text;
    // CR LF must be replaced before lone CR, or "a\r\nb" would become "a\n\nb" and every later
    // line number in a message would be one too high.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    const QStringList lines = normalised.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Blank and comment lines count too, so the number matches the line in an editor.
        const QString lineNo = QString::number(i + 1);
        QString line = lines[i];
        // A "#" anywhere ends the line, also inside the value; there is no escape for it.
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0) line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        // Only the first "=" splits the line: "A = 1 = 2" gives the value "1 = 2", which valueRx
        // then rejects.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            throw FigureTableError(FormMessage(FormMsg::FiguresNoEquals).arg(source, lineNo, line.left(80)));
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // The limit of 64 applies to the trimmed name; the message quotes at most 80 characters of
        // it.
        if (!nameRx.match(name).hasMatch() || name.size() > 64)
            throw FigureTableError(FormMessage(FormMsg::FiguresBadName).arg(source, lineNo, name.left(80)));
        if (IsReservedWord(name))
            throw FigureTableError(FormMessage(FormMsg::FiguresReserved).arg(source, lineNo, name));
        // DetectConditionType strips a leading STR, NUM or BOOL, so a condition that starts with a
        // name such as NUMERUS could lose those letters. Such names are therefore refused.
        if (name.startsWith(QLatin1String("STR")) || name.startsWith(QLatin1String("NUM")) ||
            name.startsWith(QLatin1String("BOOL")))
            throw FigureTableError(FormMessage(FormMsg::FiguresModePrefix).arg(source, lineNo, name));
        bool readable = valueRx.match(value).hasMatch();
        if (readable) {
            // The value must read as a constant of the language exactly as if written in a rule.
            try {
                // The value is parsed with no function resolver. A null result or any exception
                // both count as unreadable and give the same FiguresBadValue message.
                readable = ParseExprText(value, nullptr) != nullptr;
            } catch (const std::exception&) {
                readable = false;
            }
        }
        if (!readable)
            throw FigureTableError(
                FormMessage(FormMsg::FiguresBadValue).arg(source, lineNo, name, value.left(80)));
        // The duplicate test comes after the value tests, so a repeated name with a bad value is
        // reported as a bad value.
        if (lineOf.contains(name))
            throw FigureTableError(FormMessage(FormMsg::FiguresDuplicate)
                                       .arg(source, lineNo, name, QString::number(lineOf.value(name))));
        lineOf.insert(name, i + 1);
        // The text is kept, not a parsed node; Literal builds a fresh node from it on each
        // request.
        table.values_.insert(name, value);
    }
    return table;
}

std::shared_ptr<const FigureTable> FigureTable::Load(const QString& path) {
    // A missing path or a missing file gives an empty table rather than an error; only a failed
    // read or a damaged file throws.
    if (path.isEmpty() || !QFileInfo::exists(path)) return std::make_shared<const FigureTable>();
    QString text;
    try {
        // Any std::exception from the read is thrown again as FigureTableError, carrying the path
        // and what() read as UTF-8.
        text = ReadTextFile(path);
    } catch (const std::exception& e) {
        throw FigureTableError(
            FormMessage(FormMsg::FiguresUnreadable).arg(path, QString::fromUtf8(e.what())));
    }
    return std::make_shared<const FigureTable>(Parse(text, path));
}

std::shared_ptr<const FigureTable> FigureTable::ForRulesFolder(const QString& rulesFolder) {
    // An empty folder means the EXPR folder of the data folder.
    const QString folder = rulesFolder.isEmpty() ? DataFilePath(QStringLiteral("EXPR")) : rulesFolder;
    return Load(FindDataFile(FileName(), folder));
}

ExprPtr FigureTable::Literal(const QString& name) const {
    // The name is upper-cased with QString::toUpper before lookup, so "prog_skali" finds
    // PROG_SKALI. An unknown name gives nullptr.
    const auto it = values_.constFind(name.toUpper());
    if (it == values_.constEnd()) return nullptr;
    return ParseExprText(*it, nullptr);
}

QStringList FigureTable::names() const {
    // QHash order is unspecified, so the keys are sorted to list them in a fixed order.
    QStringList list = values_.keys();
    list.sort();
    return list;
}
