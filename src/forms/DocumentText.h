#pragma once
// The one reader of a document text (FOR_DANE): lines "number=value" ended by CR LF, CR or LF.
// Lines without "=" or without a positive number before it are skipped. A number may stand on
// several lines; whoever keeps one value per number keeps the last, as the editor shows it.
#include <QString>
#include <QStringView>

template <typename Visit> // void(int number, QStringView value)
void ForEachDocumentLine(const QString& text, Visit&& visit) {
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        start = end;
        if (start < n && text[start] == u'\r') ++start;
        if (start < n && text[start] == u'\n') ++start;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        bool ok = false;
        const int number = line.left(eq).trimmed().toInt(&ok);
        if (!ok || number <= 0) continue;
        visit(number, line.mid(eq + 1));
    }
}
