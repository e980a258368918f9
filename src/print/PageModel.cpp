/*
 * Free helpers of the page model: paper dimensions, the mapping of Windows font names to installed
 * families and to a Qt font, a document's per-page sheet lookup, and page-number formatting.
 * FormatPageNumber checks and expands a printf-like format. PageNumberText builds on it and
 * appends the page total. The replay code calls PageNumberText when it draws a page-number marker.
 */
#include "print/PageModel.h"

#include <QFont>
#include <cmath>

#include "util/Interaction.h"

QSizeF PaperInches(PaperSize size) {
    switch (size) {
    case PaperSize::Letter:
    case PaperSize::LetterSmall:
    case PaperSize::Note:
        return {8.5, 11};
    case PaperSize::Tabloid:
    case PaperSize::P11x17:
        return {11, 17};
    case PaperSize::Ledger:
        return {17, 11};
    case PaperSize::Legal:
        return {8.5, 14};
    case PaperSize::Statement:
        return {5.5, 8.5};
    case PaperSize::Executive:
        return {7.25, 10.5};
    // The ISO sizes exactly (A4 is 595.28 x 841.89 pt), not rounded to a tenth of an inch.
    case PaperSize::A3:
        return QSizeF(297, 420) / 25.4;
    case PaperSize::A4:
        // 210/25.4 by 297/25.4 gives 8.268 by 11.693 inches.
        return QSizeF(210, 297) / 25.4;
    case PaperSize::A5:
        return QSizeF(148, 210) / 25.4;
    case PaperSize::B4:
        return {9.8, 13.9};
    case PaperSize::B5:
        return {7.2, 10.1};
    case PaperSize::Folio:
        return {8.5, 13};
    case PaperSize::Quarto:
        return {8.5, 10.8};
    case PaperSize::P10x14:
        return {10, 14};
    case PaperSize::Env9:
        return {3.875, 8.875};
    case PaperSize::Env10:
        return {4.125, 9.5};
    case PaperSize::Env11:
        return {4.5, 10.375};
    case PaperSize::Env12:
        return {4.75, 11};
    case PaperSize::Env14:
        return {5, 11.5};
    case PaperSize::EnvDL:
        return {4.3, 8.7};
    case PaperSize::EnvC3:
        return {12.8, 18};
    case PaperSize::EnvC4:
        return {9, 12.8};
    case PaperSize::EnvC5:
        return {6.4, 9.0};
    case PaperSize::EnvC6:
        return {4.5, 6.4};
    case PaperSize::EnvC65:
        return {4.5, 9};
    case PaperSize::EnvB4:
        return {9.8, 13.9};
    case PaperSize::EnvB5:
        return {6.9, 9.8};
    case PaperSize::EnvB6:
        return {6.9, 4.9};
    case PaperSize::EnvItaly:
        return {4.3, 9.1};
    case PaperSize::EnvMonarch:
        return {3.875, 7.5};
    case PaperSize::EnvPersonal:
        return {3.625, 6.5};
    case PaperSize::TBA1:
    case PaperSize::TBA2:
    case PaperSize::TBA3:
    case PaperSize::TBA4:
        return {0, 0};
    }
    // A value outside the enumerators, such as a cast paper code, falls back to A4.
    return QSizeF(210, 297) / 25.4;
}

QString MappedFontFamily(const QString& windowsName) {
    const QString n = windowsName.trimmed().toUpper();
    // The order of the tests matters. Monospaced names go first, then serif ones, where the SANS
    // test keeps "MS SANS SERIF" out. "Courier New" gives Liberation Mono, and an unrecognised
    // name such as "Wingdings" gives DejaVu Sans.
    if (n.contains(u"COURIER") || n.contains(u"MONO") || n == u"FIXEDSYS" || n == u"LUCIDA CONSOLE")
        return QStringLiteral("Liberation Mono");
    if (n.contains(u"TIMES") || (n.contains(u"SERIF") && !n.contains(u"SANS")) || n == u"GEORGIA")
        return QStringLiteral("Liberation Serif");
    if (n == u"ARIAL" || n == u"MS SANS SERIF" || n == u"HELVETICA" || n == u"MICROSOFT SANS SERIF" ||
        n.startsWith(u"ARIAL ") || n == u"TAHOMA" || n == u"VERDANA" || n == u"SANS SERIF" || n.isEmpty())
        return QStringLiteral("Liberation Sans");
    return QStringLiteral("DejaVu Sans");
}

QFont QtFontFor(const PrintFont& f) {
    QFont font(MappedFontFamily(f.name));
    // A size of 0 or below falls back to 8 points.
    font.setPointSizeF(f.size > 0 ? f.size : 8);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Kerning is off as well, so a string's width does not change with the letter pairs it
    // contains.
    font.setKerning(false);
    return font;
}

QSizeF PrintDocument::PageSizeInches(int pageIndex) const {
    // QSizeF::isEmpty holds when either side is 0 or less. So a page without its own size, or an
    // index out of range, takes the document's sheet.
    if (pageIndex >= 0 && pageIndex < pages.size() && !pages[pageIndex].size.isEmpty())
        return pages[pageIndex].size;
    return sheet;
}

void PrintEngineMessage(const QString& text) {
    ShowBox(BoxInfo, text);
}

bool FormatPageNumber(const QString& format, int number, QString* out) {
    QString result;
    int placeholders = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch != u'%') {
            result += ch;
            continue;
        }
        // "%%" yields one percent sign and does not count as a placeholder.
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        // %[-][width][.precision]d
        qsizetype j = i + 1;
        const bool left = j < format.size() && format[j] == u'-';
        if (left) ++j;
        int width = 0, precision = -1;
        // Digit reading stops at 1000, so a long run of digits cannot overflow. The next digit
        // then fails the d/u test, and values over 100 are refused as well.
        while (j < format.size() && format[j].isDigit() && width < 1000)
            width = width * 10 + format[j++].digitValue();
        if (j < format.size() && format[j] == u'.') {
            precision = 0;
            ++j;
            while (j < format.size() && format[j].isDigit() && precision < 1000)
                precision = precision * 10 + format[j++].digitValue();
        }
        // d and u are accepted in either case, and both print the signed value. "%s" or a trailing
        // "%" makes the whole format invalid.
        if (j >= format.size() || (format[j].toLower() != u'd' && format[j].toLower() != u'u') ||
            width > 100 || precision > 100)
            return false;
        // The value is widened to 64 bits before abs, so the most negative int has a positive
        // counterpart. Zeros pad to the precision before the sign is added, and spaces pad to the
        // width: -5 with "%.3d" gives "-005", 7 with "%3d" gives "  7", and 5 with "%-4.2d" gives
        // "05  ".
        QString digits = QString::number(std::abs(qint64(number)));
        if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
        if (number < 0) digits.prepend(u'-');
        if (width > digits.size())
            digits = left ? digits + QString(width - digits.size(), u' ')
                          : QString(width - digits.size(), u' ') + digits;
        result += digits;
        ++placeholders;
        i = j;
    }
    // On failure out is left unchanged; a null out only checks the format.
    if (placeholders != 1) return false;
    if (out) *out = result;
    return true;
}

QString PageNumberText(const PrintCommand& marker, const PrintPage& page) {
    QString text;
    // An invalid format prints nothing. With the total, page 2 of 5 under "Strona %d" reads
    // "Strona 2 of 5".
    if (!FormatPageNumber(marker.text, page.number, &text)) return QString();
    if (marker.withTotal) text += QStringLiteral(" of ") + QString::number(page.total);
    return text;
}
