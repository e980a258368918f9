/*
 * Reads a print script, finds its NAME and PAGE lines, records offset adjustments per page, and
 * writes the script back. Open must run first: it fills the lines, the pages and the file name.
 * Move acts on the current page. UpdatedLines rebuilds only those PAGE lines whose two offsets are
 * plain numbers. Save joins the lines with the file's own line end and replaces the file through
 * WriteScriptFile.
 */
#include "print/Calibration.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

#include "util/Encoding.h"
#include "util/Numbers.h"
#include "util/UtilMessages.h"

void WriteScriptFile(const QString& path, const QString& text) {
    QSaveFile f(path);
    const QByteArray bytes = ToWin1250(text);
    // A short write or a failed commit throws with the path and Qt's error text, and the target
    // file is not replaced.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            UtilMessage(UtilMsg::FileNotWritten).arg(path, f.errorString()).toStdString());
}

void ScriptCalibration::Open(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return;
    QString text = ReadTextFile(fileName);
    // Written back with the file's own line ends.
    eol_ = text.contains(QStringLiteral("\r\n")) || !text.contains(u'\n') ? QStringLiteral("\r\n")
                                                                          : QStringLiteral("\n");
    trailingEol_ = text.endsWith(u'\n');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines_ = text.split(u'\n');
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    pages_.clear();
    for (int i = 0; i < lines_.size(); ++i) {
        const QString t = UpperCase1250(lines_[i].trimmed());
        // Keywords are matched on the trimmed, upper-cased line, but the form name is cut from the
        // original line, so its case is kept. A NAME line without "=" clears the name.
        if (t.startsWith(QStringLiteral("NAME"))) {
            const qsizetype eq = lines_[i].indexOf(u'=');
            formName_ = eq < 0 ? QString() : lines_[i].mid(eq + 1).trimmed();
        } else if (t.startsWith(QStringLiteral("PAGE"))) {
            FormPageInfo p;
            p.line = i;
            const QStringList f = t.mid(4).trimmed().split(u',');
            p.x = ParseNumber(f.value(0).trimmed());
            p.y = ParseNumber(f.value(1).trimmed());
            static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+[.,]?[0-9]*|[.,][0-9]+)?$"));
            // An offset such as [5] fails the plain-number pattern, so UpdatedLines leaves that
            // line untouched.
            p.numeric =
                plain.match(f.value(0).trimmed()).hasMatch() && plain.match(f.value(1).trimmed()).hasMatch();
            pages_.append(p);
        }
    }
    fileName_ = fileName;
    current_ = pages_.isEmpty() ? 0 : 1;
}

void ScriptCalibration::Move(double ddx, double ddy) {
    if (current_ < 1 || current_ > pages_.size()) return;
    pages_[current_ - 1].dx += ddx;
    pages_[current_ - 1].dy += ddy;
}

QStringList ScriptCalibration::UpdatedLines() const {
    QStringList out = lines_;
    for (const FormPageInfo& p : pages_) {
        // A line whose new text cannot be built keeps its old text: an offset given as an
        // expression (PAGE [5],10) would otherwise be replaced by 0 and the script spoilt.
        if (p.line < 0 || p.line >= out.size() || !p.numeric) continue;
        // The line is rebuilt from scratch, so its indentation and anything after the second field
        // are lost. For example, x 5 moved right twice (dx 1) is written from 6.
        out[p.line] = QStringLiteral("PAGE ") + FormatPicture(QStringLiteral("#.##"), p.x + p.dx).trimmed() +
                      u',' + FormatPicture(QStringLiteral("#.##"), p.y + p.dy).trimmed();
    }
    return out;
}

void ScriptCalibration::Save() const {
    if (fileName_.isEmpty()) return;
    const QStringList lines = UpdatedLines();
    // An empty script is written as an empty file, with no line end.
    WriteScriptFile(fileName_, lines.join(eol_) + (trailingEol_ && !lines.isEmpty() ? eol_ : QString()));
}
