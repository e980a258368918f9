/*
 * Reads and writes rows of the FORMS table for the document and attachment lists, all through the
 * connection's working attachment and transaction, except text() for the last-year list. Reads
 * either fetch whole rows by id or master id, or fetch only the large text columns for the list's
 * current row, since list rows carry no texts. Each write (post, updateColumn, duplicate, remove)
 * runs its statement, then calls notePending with a name for the document, then tells StoreLists
 * which row changed so the lists can show it again. Updates and deletes go through writeRow, which
 * turns a lock conflict into DocumentLocked naming the document.
 */
#include "store/StoredDocuments.h"

#include <QDate>
#include <limits>

#include "forms/Attachments.h"
#include "forms/FormDocument.h"
#include "forms/FormTypes.h"
#include "store/DocumentListQuery.h"
#include "store/StoreConnection.h"
#include "store/StoreLists.h"
#include "store/StoreMessages.h"

namespace {

const QString kInsertForm = QStringLiteral("insert into FORMS (FOR_ID, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, "
                                           "FOR_TYP, FOR_ZALACZNIKI, FOR_DANE, FOR_UWAGI, "
                                           "FOR_NOTATKI, FOR_DATA_WYPELNIENIA, FOR_FIRMA, FOR_MASTER_ID, "
                                           "FOR_KOREKTA, FOR_SERIES, CREATE_AT, MODIFIED_AT) "
                                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// A save writes only what the editor owns: the remark and the attachment count belong to the
// lists, and another workstation may have changed them since this row was read.
const QString kSaveForm =
    QStringLiteral("update FORMS set FOR_NIP = ?, FOR_NAZWISKO = ?, FOR_IMIE = ?, "
                   "FOR_TYP = ?, FOR_DANE = ?, FOR_NOTATKI = ?, FOR_DATA_WYPELNIENIA = ?, "
                   "FOR_FIRMA = ?, FOR_MASTER_ID = ?, FOR_KOREKTA = ?, FOR_SERIES = ? "
                   "where FOR_ID = ?");

} // namespace

// Builds the name from the type's display name, then "surname first name", the NIP message and the
// number message, skipping each part that is blank. For type PIT-37, KOWALSKI, JAN, NIP 123 and id
// 12 the result is the display name, " KOWALSKI JAN", the NIP message and ", " plus the number
// message. With both names empty the trimmed " " is empty and is skipped.
QString DocumentIdentity(const FormRow& row) {
    QString identity = FormDisplayName(row.FOR_TYP);
    const QString name = (row.FOR_NAZWISKO + u' ' + row.FOR_IMIE).trimmed();
    if (!name.isEmpty()) identity += u' ' + name;
    if (!row.FOR_NIP.trimmed().isEmpty())
        identity += u' ' + StoreMessage(StoreMsg::DocumentNip, row.FOR_NIP.trimmed());
    // Ids of zero or below get no number, so a row not yet given an id is named without one.
    if (row.FOR_ID > 0) identity += QStringLiteral(", ") + StoreMessage(StoreMsg::DocumentNumber, row.FOR_ID);
    // The outer trim drops the leading space left when the type has no display name.
    return identity.trimmed();
}

// A person must not mistake this outcome for a plain failure.
QString LockedMessage(const QString& identity) {
    return StoreMessage(StoreMsg::DocumentLocked, identity);
}

// Only lock conflicts are translated. Any other fb::Error is rethrown unchanged, and a write that
// succeeds returns with nothing else done.
void StoredDocuments::writeRow(int forId, const std::function<void()>& write) {
    try {
        write();
    } catch (const fb::Error& e) {
        if (!e.isLockConflict()) throw;
        // The bare number is the fallback name, used when the row can't be read or is not found.
        QString identity = StoreMessage(StoreMsg::DocumentNumber, forId);
        try {
            const QList<FormRow> rows =
                ReadFormRows(connection_.attachment(), connection_.work(),
                             ListSelect(QStringLiteral("where FOR_ID = ?")), {forId}, FormsList::Forms);
            if (!rows.isEmpty()) identity = DocumentIdentity(rows.first());
        } catch (const std::exception&) {
        }
        throw DocumentLocked(LockedMessage(identity).toStdString());
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

std::optional<FormRow> StoredDocuments::byId(int forId) {
    QList<FormRow> rows =
        ReadFormRows(connection_.attachment(), connection_.work(),
                     QStringLiteral("select * from FORMS where FOR_ID = ?"), {forId}, FormsList::Forms);
    // Returns nullopt when no row has this id.
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<FormRow> StoredDocuments::attachmentsOf(int masterId) {
    // The declaration's key leads the order (it is the same for every row): Firebird then sorts
    // the few rows found through FORMS_MASTER_TYP instead of walking the type index past all.
    return ReadFormRows(
        connection_.attachment(), connection_.work(),
        QStringLiteral("select * from FORMS where FOR_MASTER_ID = ? order by FOR_MASTER_ID, FOR_TYP, FOR_ID"),
        {masterId}, FormsList::Zalaczniki);
}

// OldForms is read through the last-year attachment and transaction; every other list value reads
// the working database.
QString StoredDocuments::text(int forId, FormsList list) {
    const bool lastYear = list == FormsList::OldForms;
    fb::Transaction& tx = lastYear ? connection_.lastYearTransaction() : connection_.work();
    fb::Attachment& att = lastYear ? connection_.lastYear() : connection_.attachment();
    const QList<QVariantList> rows =
        att.rows(tx, QStringLiteral("select FOR_DANE from FORMS where FOR_ID = ?"), {forId});
    // A missing row gives a null QString, while a row whose FOR_DANE is NULL gives an empty
    // non-null one (see below), so callers can tell the two apart.
    if (rows.isEmpty()) return QString();
    const QString text = rows.first().value(0).toString();
    return text.isNull() ? QStringLiteral("") : text; // a document without text is still there
}

QString StoredDocuments::load(FormDocument& form, bool fromAttachments, const QString& text,
                              bool skipSeries) {
    // Without a current row, the default-constructed `empty` stands in, nothing is queried, and
    // the stored text, notes and series all stay empty.
    const FormsDataSet& ds = fromAttachments ? lists_.attachments() : lists_.forms();
    const FormRow empty;
    const FormRow& row = ds.current() ? *ds.current() : empty;
    // The list holds no texts: the document's own are read now, by its id.
    QString storedText, notes, series = row.FOR_SERIES;
    if (ds.current()) {
        const QList<QVariantList> stored = connection_.attachment().rows(
            connection_.work(),
            QStringLiteral("select FOR_DANE, FOR_NOTATKI, FOR_SERIES from FORMS where FOR_ID = ?"),
            {row.FOR_ID});
        // If the row has vanished since the list was read, the series keeps the list's value and
        // the text and notes stay empty.
        if (!stored.isEmpty()) {
            storedText = stored.first().value(0).toString();
            notes = stored.first().value(1).toString();
            series = stored.first().value(2).toString();
        }
    }
    series = series.trimmed();
    // A `text` that is only whitespace counts as blank, and the stored text is used instead.
    const QString fieldText = text.trimmed().isEmpty() ? storedText : text;
    // The series is expanded before the text is applied, so the text lands on a form that already
    // has its series. With skipSeries the form's current series is kept.
    if (!skipSeries) form.ExpandSeries(series);
    form.ApplyDocumentText(fieldText);
    return notes;
}

// Returns an empty list when the document list has no current row.
QList<FormRow> StoredDocuments::currentAttachments(bool withTexts) {
    const FormRow* master = lists_.forms().current();
    if (!master) return {};
    // As stored now, in the working transaction: those saved while the declaration is open count.
    // The texts come with the rows: the list tells attachments of one type apart by what their
    // texts say (a PIT/ZG's country).
    QList<FormRow> rows = ReadFormRows(connection_.attachment(), connection_.work(),
                                       QStringLiteral("select ") + ListColumns().join(QStringLiteral(", ")) +
                                           QStringLiteral(", FOR_DANE from FORMS where FOR_MASTER_ID = ? "
                                                          "order by FOR_MASTER_ID, FOR_TYP, FOR_ID"),
                                       {master->FOR_ID}, FormsList::Zalaczniki);
    for (FormRow& r : rows) {
        // A NULL text becomes "", so the caption is built from an empty text rather than a null
        // one.
        const QString text = r.FOR_DANE.isNull() ? QStringLiteral("") : r.FOR_DANE;
        r.C_FOR_TYP = AttachmentListCaption(r.FOR_TYP, text);
        // With withTexts false the text is dropped only after the caption has been built from it.
        r.FOR_DANE = withTexts ? text : QString();
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool StoredDocuments::save(bool isNew, FormDocument& form, bool toAttachments, const QString& company,
                           const QString& notes) {
    FormsDataSet& ds = toAttachments ? lists_.attachments() : lists_.forms();
    const QString fieldText = form.BuildDocumentText();
    const KeyValues keys = form.keyValues();
    FormRow row;
    // An existing document needs a current row to update. Its list row supplies the id and the
    // columns the editor doesn't set, such as FOR_UWAGI and FOR_ZALACZNIKI.
    if (!isNew) {
        if (!ds.current()) throw std::runtime_error(StoreErrorText(StoreMsg::NoDocumentToSave));
        row = *ds.current();
    }
    // The old text is read before post writes, so the comparison is with the text stored before
    // this save. For a new document it is null.
    const QString oldText = isNew ? QString() : text(row.FOR_ID, FormsList::Forms);
    if (toAttachments) {
        // An attachment without its declaration would be lost to every list.
        const FormRow* master = lists_.forms().current();
        if (!master) throw std::runtime_error(StoreErrorText(StoreMsg::NoMasterForAttachment));
        row.FOR_MASTER_ID = master->FOR_ID;
    }
    row.FOR_DANE = fieldText;
    row.FOR_NIP = keys.nip;
    row.FOR_NAZWISKO = keys.nazwisko;
    row.FOR_IMIE = keys.imie;
    // The type is stored upper-case whatever case the form reports.
    row.FOR_TYP = form.typeCode().toUpper();
    row.FOR_DATA_WYPELNIENIA = QDate::currentDate();
    row.FOR_FIRMA = company;
    row.FOR_NOTATKI = notes;
    row.FOR_KOREKTA = keys.korekta;
    row.FOR_SERIES = keys.series;
    post(ds, row, isNew);
    // True when the saved text differs from what was stored. For a new document, Qt's QString
    // equates null with empty, so an empty text reports false.
    return fieldText != oldText;
}

// `row` is taken by value, so the id assigned here reaches rowWritten and DocumentIdentity but not
// the caller's copy.
void StoredDocuments::post(FormsDataSet& ds, FormRow row, bool isNew) {
    fb::Attachment& att = connection_.attachment();
    fb::Transaction& tx = connection_.work();
    if (isNew) {
        // The key column holds 32-bit numbers: a generator moved past them saves nothing.
        const qint64 id = att.nextValue(tx, QStringLiteral("GEN_FORMS_ID"));
        // Example: a generator value of 2147483648 is past the int maximum and is rejected before
        // any insert, as are zero and negative values.
        if (id <= 0 || id > std::numeric_limits<int>::max())
            throw std::runtime_error(StoreErrorText(StoreMsg::DocumentIdOutOfRange, id));
        row.FOR_ID = int(id);
        const QVariantList values{row.FOR_ID,
                                  TextParam(row.FOR_NIP, 13),
                                  TextParam(row.FOR_NAZWISKO, 50),
                                  TextParam(row.FOR_IMIE, 50),
                                  TextParam(row.FOR_TYP, 13),
                                  TextParam(row.FOR_ZALACZNIKI),
                                  TextParam(row.FOR_DANE),
                                  TextParam(row.FOR_UWAGI, 250),
                                  TextParam(row.FOR_NOTATKI),
                                  DateParam(row.FOR_DATA_WYPELNIENIA),
                                  TextParam(row.FOR_FIRMA, 50),
                                  IntParam(row.FOR_MASTER_ID),
                                  IntParam(row.FOR_KOREKTA),
                                  TextParam(row.FOR_SERIES, 256),
                                  TimeParam(row.CREATE_AT),
                                  TimeParam(row.MODIFIED_AT)};
        // The insert is not wrapped in writeRow; only the update below converts a lock conflict
        // into DocumentLocked.
        att.execute(tx, kInsertForm, values);
    } else {
        // The order follows kSaveForm's placeholders, with FOR_ID last for its where clause.
        const QVariantList values{
            TextParam(row.FOR_NIP, 13),          TextParam(row.FOR_NAZWISKO, 50), TextParam(row.FOR_IMIE, 50),
            TextParam(row.FOR_TYP, 13),          TextParam(row.FOR_DANE),         TextParam(row.FOR_NOTATKI),
            DateParam(row.FOR_DATA_WYPELNIENIA), TextParam(row.FOR_FIRMA, 50),    IntParam(row.FOR_MASTER_ID),
            IntParam(row.FOR_KOREKTA),           TextParam(row.FOR_SERIES, 256),  row.FOR_ID};
        writeRow(row.FOR_ID, [&] { att.execute(tx, kSaveForm, values); });
    }
    // The identity is built after the id is set, so a new row is named with its number.
    connection_.notePending(DocumentIdentity(row));
    lists_.rowWritten(ds, row, isNew);
}

// The column name comes only from this switch, so only these fixed names are ever formatted into
// the statement.
void StoredDocuments::updateColumn(int forId, FormColumn column, const QVariant& value) {
    QString name;
    QVariant stored = value;
    switch (column) {
    case FormColumn::Remark: {
        // Example: a 300-character remark is stored as its first 250 characters, and an empty one
        // as NULL.
        const QString text = value.toString().left(250); // the length of the list's field
        stored = text.isEmpty() ? QVariant() : QVariant(text);
        name = QStringLiteral("FOR_UWAGI");
        break;
    }
    case FormColumn::Notes:
        // Empty notes are stored as NULL, and any other value is passed as given.
        stored = value.toString().isEmpty() ? QVariant() : value;
        name = QStringLiteral("FOR_NOTATKI");
        break;
    case FormColumn::Type:
        // Example: "pit-37" is stored as "PIT-37", and longer types are cut to 13 characters.
        stored = value.toString().toUpper().left(13);
        name = QStringLiteral("FOR_TYP");
        break;
    // Date and master values are passed to the database as given.
    case FormColumn::Date:
        name = QStringLiteral("FOR_DATA_WYPELNIENIA");
        break;
    case FormColumn::Master:
        name = QStringLiteral("FOR_MASTER_ID");
        break;
    }
    writeRow(forId, [&] {
        connection_.attachment().execute(connection_.work(),
                                         QStringLiteral("update FORMS set %1 = ? where FOR_ID = ?").arg(name),
                                         {stored, forId});
    });
    // Only the number is known here, so the pending note names the document by it.
    connection_.notePending(StoreMessage(StoreMsg::DocumentNumber, forId));
    lists_.refreshListed(forId);
}

// The in-memory copy is the source row with the new id; the database copy is made by one
// insert-select from the source's row.
void StoredDocuments::duplicate(FormsDataSet& ds) {
    const FormRow* source = ds.current();
    if (!source) throw std::runtime_error(StoreErrorText(StoreMsg::NoDocumentToCopy));
    fb::Attachment& att = connection_.attachment();
    fb::Transaction& tx = connection_.work();
    FormRow copy = *source;
    copy.FOR_ID = decltype(copy.FOR_ID)(att.nextValue(tx, QStringLiteral("GEN_FORMS_ID")));
    // Copied inside the database: the texts never travel through the list.
    att.execute(
        tx,
        QStringLiteral("insert into FORMS (FOR_ID, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, FOR_TYP, "
                       "FOR_ZALACZNIKI, FOR_DANE, FOR_UWAGI, FOR_NOTATKI, FOR_DATA_WYPELNIENIA, "
                       "FOR_FIRMA, FOR_MASTER_ID, FOR_KOREKTA, FOR_SERIES, CREATE_AT, MODIFIED_AT) "
                       "select ?, substring(FOR_NIP from 1 for 13), substring(FOR_NAZWISKO from 1 for "
                       "50), substring(FOR_IMIE from 1 for 50), substring(FOR_TYP from 1 for 13), "
                       "FOR_ZALACZNIKI, FOR_DANE, FOR_UWAGI, FOR_NOTATKI, FOR_DATA_WYPELNIENIA, "
                       "substring(FOR_FIRMA from 1 for 50), FOR_MASTER_ID, FOR_KOREKTA, FOR_SERIES, "
                       "CREATE_AT, MODIFIED_AT from FORMS where FOR_ID = ?"),
        {copy.FOR_ID, source->FOR_ID});
    connection_.notePending(DocumentIdentity(copy));
    lists_.appendWritten(ds, copy);
}

// Duplicates the current attachment, then gives the copy today's date and clears its remark and
// notes. Each updateColumn is a separate update, pending note and list refresh.
int StoredDocuments::copyAttachment() {
    FormsDataSet& ds = lists_.attachments();
    duplicate(ds);
    // The id is read from the attachment list's current row right after duplicate appended the
    // copy to that list.
    const int copy = ds.current()->FOR_ID;
    updateColumn(copy, FormColumn::Date, QDate::currentDate());
    // Empty strings make updateColumn store NULL for both the remark and the notes.
    updateColumn(copy, FormColumn::Remark, QString());
    updateColumn(copy, FormColumn::Notes, QString());
    return copy;
}

void StoredDocuments::remove(FormsDataSet& ds) {
    const FormRow* row = ds.current();
    if (!row) throw std::runtime_error(StoreErrorText(StoreMsg::NoDocumentToDelete));
    // The id, master and name are taken from the list row before the delete, and the message and
    // the list update use these copies.
    const int id = row->FOR_ID;
    const std::optional<int> master = row->FOR_MASTER_ID;
    const QString identity = DocumentIdentity(*row);
    writeRow(id, [&] {
        connection_.attachment().execute(connection_.work(),
                                         QStringLiteral("delete from FORMS where FOR_ID = ?"), {id});
    });
    connection_.notePending(identity);
    lists_.rowDeleted(ds, id, master);
}
