#pragma once
// Running scripts in tests and reading the printed words back from the PDF.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "print/PageRecorder.h"
#include "print/ScriptPrinter.h"

struct PdfWord {
    QString text;
    double x = 0, y = 0, right = 0; // millimetres from the top-left corner
    int page = 0;                   // from 1
};

// Words of a PDF with their boxes, as poppler-utils reads them.
inline QList<PdfWord> ReadPdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<PdfWord> words;
    int page = 0;
    static const QRegularExpression re(QString::fromLatin1(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        const double k = 25.4 / 72;
        words.append({m.captured(4), m.captured(1).toDouble() * k, m.captured(2).toDouble() * k,
                      m.captured(3).toDouble() * k, page});
    }
    return words;
}

inline const PdfWord* FindWord(const QList<PdfWord>& words, const QString& text, int nth = 0) {
    for (const PdfWord& w : words)
        if (w.text == text && nth-- == 0) return &w;
    return nullptr;
}

// Runs a script text (lines joined) with parameters; returns the run's result.
inline bool RunScript(TScriptPrinter& printer, const QString& script,
                      const QList<QPair<int, QString>>& params = {}) {
    printer.ScriptFile.clear();
    printer.ScriptText = script;
    printer.ClearParams();
    for (const auto& [n, v] : params)
        printer.AddParam(n, v);
    return printer.Run();
}

// The text commands of a printed page, in order.
inline QList<PrintCommand> TextsOf(const PageRecorder& engine, int pageIndex) {
    QList<PrintCommand> out;
    if (pageIndex >= engine.PageCount()) return out;
    for (const PrintCommand& c : engine.Pages()[pageIndex].commands)
        if (c.kind == PrintCommand::Text) out.append(c);
    return out;
}
