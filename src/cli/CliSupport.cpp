/*
 * Implements the helpers every command shares: encoded output, the single error line, taking
 * options out of the argument list, and reading a document text from a file or standard input.
 */
#include "cli/CliSupport.h"

#include <QFile>

#include "cli/CliMessages.h"
#include "util/Encoding.h"

void Output::write(const QString& text, FILE* to) const {
    // Only data goes through the --utf8 choice. No line break is added; callers append their own.
    const QByteArray bytes = utf8 ? text.toUtf8() : ToWin1250(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

void Output::report(const QString& text, FILE* to) const {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

void PrintErrorLine(const QString& text) {
    // simplified() collapses line breaks and runs of spaces, so even a multi-line exception
    // message becomes exactly one line.
    const QByteArray bytes = (QStringLiteral("sumaris-cli: ") + text.simplified() + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Only the first occurrence is taken, and both the name and its value are removed:
// ["a","--series","X","b"] returns "X" and leaves ["a","b"].
QString takeOption(QStringList& args, const QString& name, bool* present, const QString& fallback) {
    const int i = int(args.indexOf(name));
    if (present) *present = i >= 0;
    if (i < 0) return fallback;
    if (i + 1 >= args.size()) throw UsageError(CliMessage(CliMsg::MissingValue).arg(name).toStdString());
    QString v = args[i + 1];
    args.remove(i, 2);
    return v;
}

bool takeFlag(QStringList& args, const QString& name) {
    const int i = int(args.indexOf(name));
    if (i >= 0) args.removeAt(i);
    return i >= 0;
}

QString readDocumentText(const QString& file) {
    QFile f;
    const bool fromStdin = file.isEmpty() || file == u"-";
    const bool ok =
        fromStdin ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(file), f.open(QIODevice::ReadOnly));
    if (!ok)
        throw std::runtime_error(
            CliMessage(CliMsg::CannotRead)
                .arg(fromStdin ? QStringLiteral("standard input") : file, f.errorString())
                .toStdString());
    const QByteArray data = f.readAll();
    // The byte-order mark itself is dropped before decoding.
    if (data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(data.mid(3));
    return FromWin1250(data);
}
