/*
 * Reads reference lists of public-benefit organisations and tax offices from CSV files, loads them
 * into LISTA_OPP and URZEDY_SKARBOWE and searches those tables. A file is decoded as UTF-8 or,
 * failing that, as Windows-1250, and split by ParseCsv with each candidate separator. findTable
 * then finds the header by recognisable column titles. The readers check the key column, sort by
 * key and give each row a negative IDX. The Insert functions work in the caller's transaction,
 * while LoadOppList replaces the whole OPP table in a transaction of its own.
 */
#include "store/ReferenceLists.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>

#include "store/Firebird.h"
#include "store/StoreMessages.h"
#include "util/Encoding.h"

namespace {

// Column title reduced to plain lower-case words: "Numer KRS" -> "numer krs",
// "Miejscowość" -> "miejscowosc".
QString normaliseTitle(const QString& title) {
    // NFD splits an accented letter into its base letter and a non-spacing mark, and the loop
    // drops the mark. ł has no decomposition, so it is mapped by hand. Other punctuation turns
    // into spaces that simplified() collapses: "Kod urzędu:" becomes "kod urzedu".
    QString d = title.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c == u'ł') c = u'l';
        out.append(c.isLetterOrNumber() ? c : QChar(u' '));
    }
    return out.simplified();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ListFileError(StoreMessage(StoreMsg::CannotReadFile, path, f.errorString()));
    return f.readAll();
}

// Column positions found in a header line; -1 when absent.
struct Columns {
    int key = -1, name = -1, town = -1;
    bool complete() const { return key >= 0 && name >= 0 && town >= 0; }
    int found() const { return (key >= 0) + (name >= 0) + (town >= 0); }
};

using TitleTest = bool (*)(const QString& normalised);

struct Table {
    Columns columns;
    QList<QStringList> records;
    int headerRecord = -1;
};

// Looks for the header among the first records, trying each separator; the file's own
// title lines above the header are skipped.
Table findTable(const QString& text, TitleTest isKey, TitleTest isName, TitleTest isTown) {
    Table best;
    // Each separator is tried in turn, and only the first 30 records are searched. The first
    // record naming all three columns wins, together with that separator's records. Otherwise only
    // the best partial column set is kept, with no records and headerRecord -1; it serves only the
    // callers' message about missing columns.
    for (QChar sep : {QChar(u';'), QChar(u','), QChar(u'\t')}) {
        QList<QStringList> records = ParseCsv(text, sep);
        const int limit = int(qMin<qsizetype>(records.size(), 30));
        for (int r = 0; r < limit; ++r) {
            Columns c;
            for (int i = 0; i < records[r].size(); ++i) {
                const QString t = normaliseTitle(records[r][i]);
                // Each cell fills at most one role, the first one it passes that is still free; a
                // later matching cell does not replace an earlier one.
                if (c.key < 0 && isKey(t))
                    c.key = i;
                else if (c.name < 0 && isName(t))
                    c.name = i;
                else if (c.town < 0 && isTown(t))
                    c.town = i;
            }
            if (c.complete()) return Table{c, records, r};
            if (c.found() > best.columns.found()) best.columns = c;
        }
    }
    return best;
}

bool hasWord(const QString& normalised, const QString& word) {
    // Matches whole words only: "numer krs" matches, "krsnumer" does not.
    return normalised.split(u' ', Qt::SkipEmptyParts).contains(word);
}

bool isKrsTitle(const QString& t) {
    return hasWord(t, QStringLiteral("krs"));
}
bool isNameTitle(const QString& t) {
    return t.startsWith(QStringLiteral("nazwa"));
}
bool isTownTitle(const QString& t) {
    return t.startsWith(QStringLiteral("miejscowosc")) || t == u"miasto" || t == u"miejsce";
}
bool isCodeTitle(const QString& t) {
    return t == u"kod" || t.startsWith(QStringLiteral("kod urzedu"));
}

QString cell(const QStringList& record, int i) {
    // A record shorter than the header gives an empty cell rather than an out-of-range access.
    return i < record.size() ? record[i].trimmed() : QString();
}

bool allBlank(const QStringList& record) {
    // Also true for an empty record, which ParseCsv produces for an empty line.
    return std::all_of(record.begin(), record.end(), [](const QString& s) { return s.trimmed().isEmpty(); });
}

// Plain and non-breaking spaces are removed, so "0000 123 456" reads as digits.
QString digitsOnly(QString s) {
    s.remove(u' ');
    s.remove(QChar(0x00A0));
    return s;
}

bool isDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString DecodeListFile(const QByteArray& bytes) {
    // A UTF-8 byte order mark is dropped. The text is taken as UTF-8 when it decodes without
    // error, and otherwise as Windows-1250.
    QByteArray data = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    return FromWin1250(data);
}

QList<QStringList> ParseCsv(const QString& text, QChar separator) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Inside quotes, separators and line breaks are plain text. A doubled quote gives one
        // quote, and a single quote ends the quoting; characters after it still go into the same
        // field.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        // A quote opens quoting only when the field so far is blank, and those blanks are
        // discarded; anywhere else it is kept as text. For example, a;"b;""c""" gives the fields a
        // and b;"c".
        if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            record.append(field);
            field.clear();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one break. The last field is added only if something was seen on the
            // line, so an empty line becomes an empty record rather than a record with one empty
            // field.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            if (fieldStarted || !field.isEmpty() || !record.isEmpty()) record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field.append(c);
            fieldStarted = true;
        }
    }
    // A last line with no line break after it is still kept.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty()) {
        record.append(field);
        records.append(record);
    }
    return records;
}

QList<Organisation> ReadOrganisationList(const QString& path, int* duplicates) {
    const QString text = DecodeListFile(readFile(path));
    const QString fileName = QFileInfo(path).fileName();
    Table table = findTable(text, isKrsTitle, isNameTitle, isTownTitle);
    if (!table.columns.complete()) {
        QStringList missing;
        if (table.columns.key < 0) missing << StoreMessage(StoreMsg::OppColumnKrs);
        if (table.columns.name < 0) missing << StoreMessage(StoreMsg::OppColumnName);
        if (table.columns.town < 0) missing << StoreMessage(StoreMsg::OppColumnTown);
        throw ListFileError(
            StoreMessage(StoreMsg::NotOrganisationList, fileName, missing.join(QStringLiteral(", "))));
    }
    const Columns c = table.columns;
    QList<Organisation> list;
    QHash<QString, int> seen;
    int dup = 0;
    // Only records below the header are read. The r + 1 in messages is the record's 1-based
    // position among the records, which can differ from the file line when a quoted field spans
    // lines.
    for (int r = table.headerRecord + 1; r < table.records.size(); ++r) {
        const QStringList& rec = table.records[r];
        if (allBlank(rec)) continue;
        QString krs = digitsOnly(cell(rec, c.key));
        if (krs.isEmpty()) continue; // notes and blank lines under the list
        if (!isDigits(krs) || krs.size() > 10)
            throw ListFileError(
                StoreMessage(StoreMsg::BadKrsNumber, fileName, QString::number(r + 1), cell(rec, c.key)));
        // Keys are kept as ten digits, so "12345" becomes "0000012345"; the duplicate check and
        // the sort then treat equal numbers alike.
        krs = krs.rightJustified(10, u'0');
        // A later row whose key was already seen is skipped and counted; the first row wins.
        if (seen.contains(krs)) {
            ++dup;
            continue;
        }
        seen.insert(krs, 1);
        // Name and town are cut to 256 and 80 characters; IDX is set only after sorting.
        list.append(Organisation{0, krs, cell(rec, c.name).left(256), cell(rec, c.town).left(80)});
    }
    std::sort(list.begin(), list.end(),
              [](const Organisation& a, const Organisation& b) { return a.krs < b.krs; });
    // IDX runs -1, -2, -3 and so on in ascending KRS order.
    for (int i = 0; i < list.size(); ++i)
        list[i].idx = -(i + 1);
    if (duplicates) *duplicates = dup;
    return list;
}

QList<TaxOffice> ReadTaxOfficeList(const QString& path) {
    const QString text = DecodeListFile(readFile(path));
    const QString fileName = QFileInfo(path).fileName();
    Table table = findTable(text, isCodeTitle, isNameTitle, isTownTitle);
    if (!table.columns.complete()) throw ListFileError(StoreMessage(StoreMsg::NotTaxOfficeList, fileName));
    const Columns c = table.columns;
    QList<TaxOffice> list;
    for (int r = table.headerRecord + 1; r < table.records.size(); ++r) {
        const QStringList& rec = table.records[r];
        if (allBlank(rec)) continue;
        const QString code = cell(rec, c.key);
        // Codes are not padded: anything other than exactly four ASCII digits rejects the whole
        // file. Unlike the OPP list, repeated codes are kept.
        if (code.size() != 4 || !isDigits(code))
            throw ListFileError(
                StoreMessage(StoreMsg::BadTaxOfficeCode, fileName, QString::number(r + 1), code));
        list.append(TaxOffice{0, code, cell(rec, c.name).left(256), cell(rec, c.town).left(35)});
    }
    std::sort(list.begin(), list.end(),
              [](const TaxOffice& a, const TaxOffice& b) { return a.code < b.code; });
    // Keys fall from -2 as the code rises, as in the databases of earlier years.
    for (int i = 0; i < list.size(); ++i)
        list[i].idx = -(i + 2);
    return list;
}

int InsertTaxOffices(fb::Attachment& att, fb::Transaction& tx, const QString& path) {
    const QList<TaxOffice> list = ReadTaxOfficeList(path);
    // Adds rows in the caller's transaction without clearing the table first; one prepared
    // statement serves every row.
    fb::Statement st = att.prepare(
        tx, QStringLiteral(
                "insert into URZEDY_SKARBOWE (IDX, KODURZEDU, NAZWA, MIEJSCOWOSC) values (?, ?, ?, ?)"));
    for (const TaxOffice& o : list)
        st.execute(tx, {o.idx, o.code, o.name, o.town});
    return int(list.size());
}

int InsertOrganisations(fb::Attachment& att, fb::Transaction& tx, const QString& path) {
    const QList<Organisation> list = ReadOrganisationList(path);
    fb::Statement st = att.prepare(
        tx, QStringLiteral("insert into LISTA_OPP (IDX, KODREGON, NAZWA, MIEJSCOWOSC) values (?, ?, ?, ?)"));
    for (const Organisation& o : list)
        st.execute(tx, {o.idx, o.krs, o.name, o.town});
    return int(list.size());
}

OppLoadResult LoadOppList(fb::Attachment& att, const QString& path) {
    OppLoadResult result;
    // The file is read whole before the table is touched, so a bad file changes nothing.
    const QList<Organisation> list = ReadOrganisationList(path, &result.duplicates);
    // If the delete or any insert throws, tx is never committed and its destructor rolls it back,
    // so the old list stays.
    fb::Transaction tx = att.startTransaction();
    att.execute(tx, QStringLiteral("delete from LISTA_OPP"));
    fb::Statement st = att.prepare(
        tx, QStringLiteral("insert into LISTA_OPP (IDX, KODREGON, NAZWA, MIEJSCOWOSC) values (?, ?, ?, ?)"));
    for (const Organisation& o : list)
        st.execute(tx, {o.idx, o.krs, o.name, o.town});
    tx.commit();
    result.loaded = int(list.size());
    return result;
}

QString ContainsPattern(const QString& text) {
    QString t = text;
    // The backslash is escaped first, so the escapes added for % and _ are not doubled. For
    // example, 50%_a becomes %50\%\_a%, which suits the backslash escape the queries declare.
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return u'%' + t + u'%';
}

QList<TaxOffice> SearchTaxOffices(fb::Attachment& att, fb::Transaction& tx, const QString& text) {
    // A blank search text lists every row unfiltered. Otherwise the upper-cased column is matched
    // against UpperCase1250 of the pattern, which finds the text anywhere in the town.
    QList<QVariantList> rows =
        text.trimmed().isEmpty()
            ? att.rows(tx, QStringLiteral("select IDX, KODURZEDU, NAZWA, MIEJSCOWOSC from URZEDY_SKARBOWE"))
            : att.rows(tx,
                       QStringLiteral("select IDX, KODURZEDU, NAZWA, MIEJSCOWOSC from URZEDY_SKARBOWE "
                                      "where upper(MIEJSCOWOSC) like ? escape '\\'"),
                       {UpperCase1250(ContainsPattern(text))});
    QList<TaxOffice> out;
    for (const QVariantList& r : rows)
        out.append(TaxOffice{r[0].toInt(), r[1].toString().trimmed(), r[2].toString(), r[3].toString()});
    return out;
}

QList<Organisation> SearchOrganisations(fb::Attachment& att, fb::Transaction& tx, const QString& text) {
    // One pattern is matched against KRS, town and name joined together, so text found in any of
    // them selects the row.
    QList<QVariantList> rows =
        text.trimmed().isEmpty()
            ? att.rows(tx, QStringLiteral("select IDX, KODREGON, NAZWA, MIEJSCOWOSC from LISTA_OPP"))
            : att.rows(tx,
                       QStringLiteral("select IDX, KODREGON, NAZWA, MIEJSCOWOSC from LISTA_OPP "
                                      "where upper(KODREGON || MIEJSCOWOSC || NAZWA) like ? escape '\\'"),
                       {UpperCase1250(ContainsPattern(text))});
    QList<Organisation> out;
    for (const QVariantList& r : rows)
        out.append(Organisation{r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toString()});
    return out;
}

ReferenceCounts CountReferenceRows(fb::Attachment& att, fb::Transaction& tx) {
    ReferenceCounts counts;
    // Each count(*) comes back as a QVariant and is converted with toLongLong.
    counts.taxOffices = att.scalar(tx, QStringLiteral("select count(*) from URZEDY_SKARBOWE")).toLongLong();
    counts.organisations = att.scalar(tx, QStringLiteral("select count(*) from LISTA_OPP")).toLongLong();
    return counts;
}
