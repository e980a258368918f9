/*
 * Reads FORMS rows from a database cursor into FormRow values, fills in the calculated columns
 * that depend on the list, and keeps the in-memory lists the program scrolls through.
 * FormRowReader looks up each column's cursor position once, using FormsColumns, and read then
 * copies values row by row; ReadFormRows runs this over a whole query. FormsDataSet holds the rows
 * read so far, a current index and a fetch_ callback that pulls further batches. Its written_ and
 * dropped_ sets hold back rows that were added locally or deleted when the callback later delivers
 * them. The *Param helpers turn row values back into statement parameters, with empty or invalid
 * values becoming NULL.
 */
#include "store/DocumentRows.h"

#include "forms/FormTypes.h"

const QStringList& FormsColumns() {
    // Order matters: FormRowReader indexes col_ by position in this list, so col_[0] is FOR_ID and
    // col_[17] is MODIFIED_AT. The list is built once, on the first call.
    static const QStringList columns = {
        QStringLiteral("FOR_ID"),       QStringLiteral("FOR_NIP"),
        QStringLiteral("FOR_NAZWISKO"), QStringLiteral("FOR_IMIE"),
        QStringLiteral("FOR_TYP"),      QStringLiteral("FOR_STATUSID"),
        QStringLiteral("FOR_STATUS"),   QStringLiteral("FOR_ZALACZNIKI"),
        QStringLiteral("FOR_DANE"),     QStringLiteral("FOR_UWAGI"),
        QStringLiteral("FOR_NOTATKI"),  QStringLiteral("FOR_DATA_WYPELNIENIA"),
        QStringLiteral("FOR_FIRMA"),    QStringLiteral("FOR_MASTER_ID"),
        QStringLiteral("FOR_KOREKTA"),  QStringLiteral("FOR_SERIES"),
        QStringLiteral("CREATE_AT"),    QStringLiteral("MODIFIED_AT"),
    };
    return columns;
}

// Texts are stored as the lists define their fields: cut to the field length, and an empty
// text stored as NULL.
QVariant TextParam(const QString& s, int length) {
    // Empty and null strings both give NULL. A length of zero or less skips the cut; with length
    // 4, "ABCDEF" becomes "ABCD".
    if (s.isEmpty()) return QVariant();
    return length > 0 ? s.left(length) : s;
}
QVariant IntParam(const std::optional<int>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant DateParam(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}
QVariant TimeParam(const QDateTime& t) {
    return t.isValid() ? QVariant(t) : QVariant();
}
namespace {

// A NULL column gives nullopt rather than 0, so FOR_MASTER_ID and FOR_KOREKTA keep NULL apart from
// a stored zero.
std::optional<int> optionalInt(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

// Each list kind cuts the name to its own width. Only Forms adds "KOR" after the type when
// FOR_KOREKTA is 1, so a type shown as "PIT-37" becomes "PIT-37 KOR". The blank between surname
// and first name is always inserted.
void calculate(FormRow& r, FormsList kind) {
    const QString nazImie = r.FOR_NAZWISKO + u' ' + r.FOR_IMIE;
    const QString typ = OfficialFormName(r.FOR_TYP);
    switch (kind) {
    case FormsList::Forms:
        r.C_FOR_NAZIMIE = nazImie.left(101);
        r.C_FOR_TYP =
            (typ + u' ' + (r.FOR_KOREKTA.value_or(0) == 1 ? QStringLiteral("KOR") : QString())).left(20);
        break;
    case FormsList::SelectForm:
        r.C_FOR_NAZIMIE = nazImie.left(100);
        r.C_FOR_TYP = typ.left(20);
        break;
    case FormsList::Zalaczniki:
        r.C_FOR_NAZIMIE = nazImie.left(100);
        r.C_FOR_TYP = FormTypeCaption(typ.left(20));
        break;
    case FormsList::OldForms:
        r.C_FOR_NAZIMIE = nazImie.left(30);
        r.C_FOR_TYP = typ.left(20);
        break;
    }
}

// A column the query did not select has index -1 and reads as a null QString.
QString text(const fb::Cursor& c, int i) {
    return i >= 0 ? c.value(i).toString() : QString();
}

} // namespace

FormRowReader::FormRowReader(const fb::Cursor& c) {
    // Names the query did not select map to -1; read then leaves those fields at their defaults.
    for (int i = 0; i < 18; ++i)
        col_[i] = c.columnIndex(FormsColumns()[i]);
}

FormRow FormRowReader::read(const fb::Cursor& c, FormsList kind) const {
    const int* col = col_;
    FormRow r;
    // FOR_ID is read without the -1 check; Cursor::value on an index out of range gives an invalid
    // QVariant, so toInt yields 0.
    r.FOR_ID = c.value(col[0]).toInt();
    r.FOR_NIP = text(c, col[1]);
    r.FOR_NAZWISKO = text(c, col[2]);
    r.FOR_IMIE = text(c, col[3]);
    r.FOR_TYP = text(c, col[4]);
    r.FOR_STATUSID = text(c, col[5]);
    r.FOR_STATUS = text(c, col[6]);
    r.FOR_ZALACZNIKI = text(c, col[7]);
    r.FOR_DANE = text(c, col[8]);
    r.FOR_UWAGI = text(c, col[9]);
    r.FOR_NOTATKI = text(c, col[10]);
    if (col[11] >= 0) r.FOR_DATA_WYPELNIENIA = c.value(col[11]).toDate();
    r.FOR_FIRMA = text(c, col[12]);
    if (col[13] >= 0) r.FOR_MASTER_ID = optionalInt(c.value(col[13]));
    if (col[14] >= 0) r.FOR_KOREKTA = optionalInt(c.value(col[14]));
    r.FOR_SERIES = text(c, col[15]);
    if (col[16] >= 0) r.CREATE_AT = c.value(col[16]).toDateTime();
    if (col[17] >= 0) r.MODIFIED_AT = c.value(col[17]).toDateTime();
    // Runs after all raw fields are set, since the calculated columns combine FOR_NAZWISKO,
    // FOR_IMIE, FOR_TYP and FOR_KOREKTA.
    calculate(r, kind);
    return r;
}

QList<FormRow> ReadFormRows(fb::Attachment& att, fb::Transaction& tx, const QString& sql,
                            const QVariantList& params, FormsList kind) {
    fb::Statement st = att.prepare(tx, sql);
    fb::Cursor c = st.open(tx, params);
    // Column positions are looked up once per query, not once per row.
    const FormRowReader reader(c);
    QList<FormRow> rows;
    while (c.fetch())
        rows.append(reader.read(c, kind));
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Lists

void FormsDataSet::moveTo(int index) {
    // Clamps into range: index 50 on 10 rows goes to 9, and -3 goes to 0. An empty list gives -1.
    // The callback fires only when the position actually changes.
    const int target = rows_.isEmpty() ? -1 : qBound(0, index, int(rows_.size()) - 1);
    if (target == current_) return;
    current_ = target;
    if (scrolled_) scrolled_();
}

int FormsDataSet::indexOf(int forId) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].FOR_ID == forId) return i;
    return -1;
}

bool FormsDataSet::locate(int forId) {
    int i = indexOf(forId);
    // Reads 500 rows at a time and scans only the newly added ones, until the row is found or the
    // cursor ends; this may read the whole query.
    while (i < 0 && !atEnd()) {
        const int from = int(rows_.size());
        fetchMore(500);
        for (int j = from; j < rows_.size() && i < 0; ++j)
            if (rows_[j].FOR_ID == forId) i = j;
    }
    if (i < 0) return false;
    moveTo(i);
    return true;
}

void FormsDataSet::locateRow(const FormRow& row) {
    int i = indexOf(row.FOR_ID);
    if (i < 0) {
        // A row not yet read is appended at the end and recorded in written_, so fetchMore skips
        // it when the cursor later delivers the same FOR_ID.
        rows_.append(row);
        written_.insert(row.FOR_ID);
        i = int(rows_.size()) - 1;
    }
    moveTo(i);
}

int FormsDataSet::fetchMore(int count) {
    if (!fetch_ || count <= 0) return 0;
    // Calls a copy, so the callable stays alive while fetch_ is reset afterwards.
    const auto fetch = fetch_;
    QList<FormRow> more;
    // A false return means the cursor is read to its end, and atEnd then reports true; rows from
    // this last batch are still appended below.
    if (!fetch(count, more)) fetch_ = nullptr;
    int added = 0;
    for (FormRow& r : more) {
        // Rows written through this list stand in it already; deleted ones stay away.
        if (written_.contains(r.FOR_ID) || dropped_.contains(r.FOR_ID)) continue;
        rows_.append(std::move(r));
        ++added;
    }
    // The first rows of a freshly opened list make row 0 current.
    if (current_ < 0 && !rows_.isEmpty()) moveTo(0);
    return added;
}

void FormsDataSet::fetchAll() {
    // Each pass reads 1000 rows; the loop stops once fetch_ has been cleared.
    while (!atEnd())
        fetchMore(1000);
}

void FormsDataSet::append(const FormRow& row) {
    // Does not move the current row; written_ keeps a later cursor batch from adding the same
    // FOR_ID again.
    rows_.append(row);
    open_ = true;
    written_.insert(row.FOR_ID);
}

void FormsDataSet::assign(QList<FormRow> rows) {
    // The given rows are the whole list, so reading on is switched off and the skip sets no longer
    // apply.
    rows_ = std::move(rows);
    open_ = true;
    fetch_ = nullptr;
    dropped_.clear();
    written_.clear();
    // Row 0 (or -1) becomes current, and scrolled_ fires even when the index is unchanged, since
    // the rows themselves are new.
    current_ = rows_.isEmpty() ? -1 : 0;
    if (scrolled_) scrolled_();
}

void FormsDataSet::close() {
    // Unlike assign, this does not call scrolled_.
    rows_.clear();
    open_ = false;
    current_ = -1;
    fetch_ = nullptr;
    dropped_.clear();
    written_.clear();
}
