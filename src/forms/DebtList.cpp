/*
 * Turns a ledger's semicolon-separated list of unpaid invoices into DebtEntry rows for the PIT/WZ
 * debt series. ParseDebtList first finds where each known column stands by comparing normalised
 * header titles. It then reads every non-blank data line, picks the series from which amount
 * columns are filled, and gathers the five values for that series' boxes. ReadDebtListFile decodes
 * the file as UTF-8, falls back to Windows-1250 when that fails, and parses the result. Every
 * value read goes through NormaliseCsvDate, so dates reach the form as day.month.year.
 */
#include "forms/DebtList.h"

#include <QFile>
#include <QStringDecoder>

#include "forms/FormMessages.h"
#include "util/Encoding.h"

// Thrown both for a text with no lines and for a header that lacks one of the three key columns.
const QString kNotADebtList = FormMessage(FormMsg::NotADebtList);

namespace {

// The column names in the order the list uses them; spaces compare as "_".
enum Column {
    // Numbering starts at 1, so each enumerator indexes kColumnNames and position directly; slot 0
    // stays free, and a position of 0 means the column was not found.
    Lk = 1,
    Nip,
    Dokument,
    Kontrahent,
    DataWystawienia,
    TerminPlatnosci,
    DataZatoru,
    BWierzytelnosc,
    CZobowiazanie,
    DataUregulowania,
    D27,
    D28,
    E36,
    E37,
    Mc,
    Rok,
    Rec,
    ColumnCount
};

// Must stay in the enum's order, with a blank entry 0; these are the header titles that are looked
// for.
const char* const kColumnNames[] = {"",
                                    "Lk w kpr",
                                    "NIP",
                                    "Dokument",
                                    "Kontrahent",
                                    "Data Wystawienia",
                                    "Termin Płatności",
                                    "Data zatoru",
                                    "B-Wierzytelność",
                                    "C-Zobowiązanie",
                                    "Data Uregulowania",
                                    "D.27 w roku",
                                    "D.28 po roku",
                                    "E.36 w roku",
                                    "E.37 po roku",
                                    "mc",
                                    "rok",
                                    "Rec#"};

// Trims, turns spaces into "_" and upper-cases, so "Data zatoru", "DATA_ZATORU" and " data Zatoru
// " all give "DATA_ZATORU".
QString columnKey(QString name) {
    return name.trimmed().replace(u' ', u'_').toUpper();
}

} // namespace

// Only a 10-character text can be rearranged. "2022-03-05" becomes "2022.03.05"; the dots at 4 and
// 7 then give "05.03.2022".
QString NormaliseCsvDate(const QString& text) {
    QString t = text.trimmed();
    if (t.size() != 10) return t;
    t.replace(u'-', u'.').replace(u'/', u'.');
    if (t[4] == u'.' && t[7] == u'.') return t.mid(8, 2) + u'.' + t.mid(5, 2) + u'.' + t.left(4);
    if (t[2] == u'.' && t[5] == u'.') return t;
    // Ten characters that fit neither date layout, such as a bare ten-digit NIP, come back with
    // their own "-" and "/" untouched.
    return text.trimmed();
}

// Each series takes six boxes, so the base steps by 6 from 7. Any category outside 1-4 gives 0.
int DebtSeriesBase(int category) {
    return category >= 1 && category <= 4 ? 7 + 6 * (category - 1) : 0;
}

QList<DebtEntry> ParseDebtList(const QString& text) {
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = all.split(u'\n');
    if (lines.isEmpty()) throw DebtListError(kNotADebtList);

    // The header: its spaces become "_", its ";" become ","; a column's place counts from 1.
    QString header = lines[0];
    // A leading byte-order mark would otherwise stick to the first title and keep it from
    // matching.
    if (header.startsWith(QChar(0xFEFF))) header.remove(0, 1);
    // Turning ";" into "," lets the header use either separator; data lines are split on ";"
    // alone.
    header.replace(u' ', u'_').replace(u';', u',');
    const QStringList titles = header.split(u',');
    // The 1-based column of each wanted name; 0 while it is not found.
    int position[ColumnCount] = {};
    for (int c = 1; c < ColumnCount; ++c) {
        const QString wanted = columnKey(QString::fromUtf8(kColumnNames[c]));
        for (int i = 0; i < titles.size(); ++i) {
            QString title = titles[i].trimmed();
            // Quoted titles are unwrapped first. In "Lp";"NIP";"Dokument", NIP is found at
            // position 2.
            if (title.size() >= 2 && title.startsWith(u'"') && title.endsWith(u'"'))
                title = title.mid(1, title.size() - 2);
            // The first matching title wins when a name repeats.
            if (columnKey(title) == wanted) {
                position[c] = i + 1;
                break;
            }
        }
    }
    // Without the other party, its NIP and the document no row could be filled.
    if (!position[Nip] || !position[Dokument] || !position[Kontrahent]) throw DebtListError(kNotADebtList);

    QList<DebtEntry> entries;
    // The loop starts at 1 to pass over the header, and e.line = l + 1 turns the index into the
    // file line number. The third line of the file is l = 2, so its line is 3.
    for (int l = 1; l < lines.size(); ++l) {
        if (lines[l].trimmed().isEmpty()) continue;
        const QStringList values = lines[l].split(u';');
        // A column that was not found, or a line too short to reach it, gives an empty value.
        auto value = [&](int column) {
            const int p = position[column];
            return p > 0 && p <= values.size() ? NormaliseCsvDate(values[p - 1]) : QString();
        };
        auto filled = [&](int column) { return !value(column).isEmpty(); };
        DebtEntry e;
        e.line = l + 1;
        int amount = 0;
        // The highest series with any filled column wins: E over D over C over B. For D and E the
        // amount is read from D.28 or E.37, even when the row was picked by D.27 or E.36.
        if (filled(E36) || filled(E37)) {
            e.category = 4;
            amount = E37;
        } else if (filled(D27) || filled(D28)) {
            e.category = 3;
            amount = D28;
        } else if (filled(CZobowiazanie)) {
            e.category = 2;
            amount = CZobowiazanie;
        } else if (filled(BWierzytelnosc)) {
            e.category = 1;
            amount = BWierzytelnosc;
        }
        // A row with no amount column filled keeps category 0 and no values, but it is still
        // appended.
        if (e.category > 0) {
            QString sum = value(amount);
            // "12 300,00" becomes "12300,00". The decimal comma is kept.
            sum.remove(u' ').remove(QChar(0x00A0)); // "12 300,00": grouped as people write it
            // The order the DebtEntry values declare: other party, NIP, document, date of issue,
            // amount.
            e.values = {value(Kontrahent), value(Nip), value(Dokument), value(DataWystawienia), sum};
        }
        entries.append(e);
    }
    return entries;
}

QList<DebtEntry> ReadDebtListFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DebtListError(FormMessage(FormMsg::FileUnreadable).arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    // A UTF-8 byte-order mark is dropped before decoding, so it never reaches the header.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any UTF-8 decoding error sends the whole file through the Windows-1250 reader instead.
    if (utf8.hasError()) text = FromWin1250(bytes);
    return ParseDebtList(text);
}
