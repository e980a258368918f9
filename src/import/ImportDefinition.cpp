/*
 * Expands a definition file into a flat list of lines, replacing each include line with the lines
 * of the named file, recursively. ReadInto walks the files depth first and keeps the chain of
 * files currently open. A file that names one already open, or that nests too deeply, throws
 * ImportDefinitionError naming the file and the 1-based line number.
 */
#include "import/ImportDefinition.h"

#include <QFileInfo>

#include "import/ImportMessages.h"
#include "util/Encoding.h"
#include "util/Folders.h"

ImportDefinitionError::ImportDefinitionError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

const QString kIncludeMark = QStringLiteral("#include");

// The name after the mark ("" when there is none); the line is an include line.
QString IncludedName(const QString& trimmedLine) {
    // Precondition: IsIncludeLine(line) holds. "#include   B.def " gives "B.def".
    return trimmedLine.mid(kIncludeMark.size()).trimmed();
}

bool IsPlainFileName(const QString& name) {
    // Rejects any separator, drive colon or "..", so an include can only name a file looked up
    // from the including file's folder.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') &&
           !name.contains(QStringLiteral(".."));
}

QStringList SplitLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Drops the one empty piece a final line end leaves: "a\nb\n" gives a and b. An empty text
    // still gives one empty line.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast(); // the last line's end
    return lines;
}

// The files being read, outermost first: their canonical paths (for cycles) and names (for the
// message).
struct IncludeChain {
    QStringList paths;
    QStringList names;
};

void ReadInto(const QString& path, IncludeChain& chain, QStringList& out) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = info.absolutePath();
    // Pushed before reading and popped at the end, so the chain holds just the files open above
    // this point; a throw leaves it for the caller to discard.
    chain.paths.append(info.canonicalFilePath());
    chain.names.append(name);
    const QStringList lines = SplitLines(ReadTextFile(path));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!IsIncludeLine(line)) {
            out.append(line);
            continue;
        }
        const qsizetype number = i + 1;
        const QString included = IncludedName(line.trimmed());
        if (included.isEmpty())
            throw ImportDefinitionError(
                ImportMessage(ImportMsg::IncludeNoName, name, QString::number(number)));
        if (!IsPlainFileName(included))
            throw ImportDefinitionError(
                ImportMessage(ImportMsg::IncludeOutsideFolder, name, QString::number(number), included));
        const QString found = FindDataFile(included, folder);
        if (found.isEmpty() || !QFileInfo(found).isFile())
            throw ImportDefinitionError(
                ImportMessage(ImportMsg::IncludeMissing, name, QString::number(number), included));
        const QFileInfo foundInfo(found);
        // Files are compared by canonical path, so a name differing in letter case still counts as
        // the same file. The message lists the chain and then the repeated name, as "A → B → A".
        if (chain.paths.contains(foundInfo.canonicalFilePath())) {
            const QString cycle =
                (chain.names + QStringList{foundInfo.fileName()}).join(QStringLiteral(" → "));
            throw ImportDefinitionError(
                ImportMessage(ImportMsg::IncludeCycle, name, QString::number(number), cycle));
        }
        // Checked before recursing: a chain of nine files refuses another, so at most
        // kMaxIncludeDepth includes stand inside one another.
        if (chain.paths.size() > kMaxIncludeDepth)
            throw ImportDefinitionError(ImportMessage(
                ImportMsg::IncludeTooDeep, name, QString::number(number), QString::number(kMaxIncludeDepth)));
        ReadInto(found, chain, out);
    }
    chain.paths.removeLast();
    chain.names.removeLast();
}

} // namespace

bool IsIncludeLine(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(kIncludeMark, Qt::CaseInsensitive)) return false;
    // The mark must end the line or be followed by a blank, so "#includes" is not an include.
    return t.size() == kIncludeMark.size() || t[kIncludeMark.size()].isSpace();
}

QStringList ReadImportDefinition(const QString& path) {
    IncludeChain chain;
    QStringList out;
    ReadInto(path, chain, out);
    return out;
}
