/*
 * Keeps the store's lists and reads them through StoreConnection. The document list and the
 * picker's list open on a cursor of the list transaction, take their first kFirstRows rows at
 * once, and give their dataset a fetch function that reads the rest when asked. While the working
 * transaction holds unsaved work, such a list is instead read whole in that transaction.
 * Attachments, operators and single rows are read in the working transaction, and last year's list
 * on its own connection. After a write, rows are read again in place, and places() with reopen()
 * brings the lists back onto the rows they stood on.
 */
#include "store/StoreLists.h"

#include <algorithm>

#include "store/StoreConnection.h"

namespace {

// The rows a list reads when it opens: more than a screen, far fewer than an office's documents.
constexpr int kFirstRows = 100;

} // namespace

// Members are destroyed in reverse order, so the cursor goes before the statement it was opened
// from. columns is optional because its reader is built from the open cursor, after the cursor
// exists. kind is copied so that fetching needs no dataset.
struct StoreLists::ListCursor {
    fb::Statement statement;
    fb::Cursor cursor;
    std::optional<FormRowReader> columns;
    FormsList kind = FormsList::Forms;
};

StoreLists::StoreLists(StoreConnection& connection) : connection_(connection) {
    // Whenever the document list calls scrolled_ (rowDeleted does so when no row is left current),
    // its attachments are read again. A failing read leaves the attachment list closed instead of
    // throwing out of the dataset's callback.
    db_Forms_.scrolled_ = [this] {
        try {
            openAttachments();
        } catch (const std::exception&) {
            db_Zalaczniki_.close();
        }
    };
    // The starting list holds only rows without a master, that is declarations and not
    // attachments.
    formsQuery_ = DocumentListQuery::Where(QStringLiteral("FOR_MASTER_ID is null"), {});
}

StoreLists::~StoreLists() = default;

// ---------------------------------------------------------------------------------------------
// Opening

void StoreLists::openOnCursor(FormsDataSet& ds, const QString& sql, const QVariantList& params) {
    // The slot is chosen by address: db_Forms_ keeps formsCursor_, and any other dataset keeps
    // selectCursor_. openForms and openSelectForm are the only callers.
    std::shared_ptr<ListCursor>& slot = &ds == &db_Forms_ ? formsCursor_ : selectCursor_;
    ds.close();
    if (slot) {
        // A cursor that fails to close must not stop the new list from opening. Resetting the slot
        // drops its last shared owner, so the fetch of the old list finds nothing and stops.
        try {
            slot->cursor.close();
        } catch (const std::exception&) {
        }
        slot.reset();
    }
    fb::Attachment& att = connection_.attachment();
    if (connection_.hasPending()) {
        // The open transaction holds unsaved work, which only it sees: the list is read whole in
        // it (rare: lists are read anew when work has been committed or rolled back).
        ds.assign(ReadFormRows(att, connection_.work(), sql, params, ds.kind()));
        return;
    }
    fb::Transaction& tx = connection_.lists();
    auto list = std::make_shared<ListCursor>();
    list->kind = ds.kind();
    list->statement = att.prepare(tx, sql);
    list->cursor = list->statement.open(tx, params);
    // The reader is built on the open cursor.
    list->columns.emplace(list->cursor);
    slot = list;
    // The list reads from its cursor while it lives; a list opened anew leaves this one dry.
    std::weak_ptr<ListCursor> weak = list;
    // Returns true only when all count rows were read, so more may follow. It returns false at the
    // end of the rows or once the cursor has been replaced. Example: asked for 100 rows with 37
    // left, it appends 37 and returns false. With exactly 100 left it returns true, and the next
    // call appends nothing and returns false.
    auto fetch = [weak](int count, QList<FormRow>& out) -> bool {
        const std::shared_ptr<ListCursor> c = weak.lock();
        if (!c) return false;
        for (int i = 0; i < count; ++i) {
            if (!c->cursor.fetch()) return false;
            out.append(c->columns->read(c->cursor, c->kind));
        }
        return true;
    };
    QList<FormRow> first;
    const bool more = fetch(kFirstRows, first);
    ds.assign(std::move(first));
    // fetch_ is set only when rows may remain. A list of 37 rows is complete after this first
    // read.
    if (more) ds.fetch_ = fetch;
}

void StoreLists::openForms() {
    openOnCursor(db_Forms_, formsQuery_.sql, formsQuery_.params);
}

void StoreLists::openSelectForm() {
    openOnCursor(db_SelectForm_,
                 ListSelect(QStringLiteral("where FOR_TYP = ? order by FOR_NAZWISKO, FOR_IMIE")),
                 {selectFormType_});
}

void StoreLists::openAttachments() {
    db_Zalaczniki_.close();
    // Without a connection or an open document list, the attachment list stays closed rather than
    // empty.
    if (!connection_.isOpen() || !db_Forms_.isOpen()) return;
    const FormRow* master = db_Forms_.current();
    if (!master) {
        // An empty list has no attachments to show (asked with a null key, Firebird would walk
        // the whole type index to find that nothing equals it).
        db_Zalaczniki_.assign({});
        return;
    }
    // Read in the working transaction: attachments saved while the declaration is open count.
    db_Zalaczniki_.assign(ReadFormRows(connection_.attachment(), connection_.work(),
                                       ListSelect(QStringLiteral("where FOR_MASTER_ID = ? order by FOR_TYP")),
                                       {master->FOR_ID}, FormsList::Zalaczniki));
}

void StoreLists::openOperators() {
    // The flag stays false until every row has been read, so a throw midway leaves operatorsOpen()
    // false with the rows read so far.
    db_Operator_.clear();
    operatorsOpen_ = false;
    fb::Transaction& tx = connection_.work();
    fb::Statement st = connection_.attachment().prepare(tx, QStringLiteral("select * from OPERATOR"));
    fb::Cursor c = st.open(tx);
    while (c.fetch()) {
        OperatorRow r;
        r.OP_ID = c.value(QStringLiteral("OP_ID")).toInt();
        r.OP_NAZWISKO = c.value(QStringLiteral("OP_NAZWISKO")).toString();
        r.OP_IMIE = c.value(QStringLiteral("OP_IMIE")).toString();
        r.OP_PASS = c.value(QStringLiteral("OP_PASS")).toString();
        r.OP_CZAS = c.value(QStringLiteral("OP_CZAS")).toDateTime();
        r.OP_USUNIETY = c.value(QStringLiteral("OP_USUNIETY")).toString();
        r.OP_ZALOGOWANY = c.value(QStringLiteral("OP_ZALOGOWANY")).toString();
        const QVariant rights = c.value(QStringLiteral("OP_UPRAWNIENIA"));
        // A null right leaves the field as OperatorRow sets it.
        if (!rights.isNull()) r.OP_UPRAWNIENIA = rights.toInt();
        db_Operator_.append(r);
    }
    operatorsOpen_ = true;
}

void StoreLists::query(const DocumentListQuery& query) {
    formsQuery_ = query;
    // The sorting is chosen in the window transaction, so unsaved work counts. It is skipped when
    // there is no connection.
    if (connection_.isOpen()) formsQuery_.ChooseSorting(connection_.attachment(), connection_.window());
    db_Forms_.close();
    openForms();
}

void StoreLists::openDocumentsOfType(const QString& formType) {
    selectFormType_ = formType;
    openSelectForm();
}

void StoreLists::openLastYearDocuments(const QString& formType) {
    // Closed first, so a failing openLastYear leaves the list closed.
    db_old_Forms_.close();
    connection_.openLastYear();
    // The columns its picker shows; last year's database may lack this year's others.
    db_old_Forms_.assign(
        ReadFormRows(connection_.lastYear(), connection_.lastYearTransaction(),
                     QStringLiteral("select FOR_ID, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, FOR_TYP, "
                                    "FOR_DATA_WYPELNIENIA from FORMS where FOR_TYP = ? "
                                    "order by FOR_NAZWISKO, FOR_IMIE"),
                     {formType}, FormsList::OldForms));
}

std::optional<FormRow> StoreLists::openDocument(int forId) {
    const QList<FormRow> rows =
        ReadFormRows(connection_.attachment(), connection_.work(),
                     ListSelect(QStringLiteral("where FOR_ID = ?")), {forId}, FormsList::Forms);
    if (rows.isEmpty()) return std::nullopt;
    const FormRow& row = rows.first();
    // The list then shows the declaration alone. Example: forId 7 with master 3 gives FOR_ID = 3,
    // and a declaration with forId 3 gives FOR_ID = 3 as well.
    formsQuery_ = DocumentListQuery::Where(QStringLiteral("FOR_ID = ?"),
                                           {row.FOR_MASTER_ID ? *row.FOR_MASTER_ID : forId});
    openForms();
    // For an attachment, nothing is returned unless the attachment list holds it, though the
    // document list has already been replaced.
    if (row.FOR_MASTER_ID && !db_Zalaczniki_.locate(forId)) return std::nullopt;
    return row;
}

// ---------------------------------------------------------------------------------------------
// The document list where it is shown

QString StoreLists::plan() {
    // The plan comes from a statement prepared in the list transaction.
    return connection_.attachment().prepare(connection_.lists(), formsQuery_.sql).plan();
}

std::optional<DocumentCountQuery> StoreLists::countApart() const {
    // The count query is built from the connection parameters rather than a transaction, so it
    // could not see work that is still held in the open transaction.
    if (!connection_.isOpen() || connection_.hasPending()) return std::nullopt;
    return MakeDocumentCountQuery(connection_.params(), formsQuery_.countSql(), formsQuery_.params);
}

int StoreLists::count() {
    connection_.requireOpen();
    return connection_.attachment()
        .scalar(connection_.window(), formsQuery_.countSql(), formsQuery_.params)
        .toInt();
}

QList<FormRow> StoreLists::after(const FormRow* row, int count) {
    connection_.requireOpen();
    return formsQuery_.readWindow(connection_.attachment(), connection_.window(), false, row, count, 0);
}

QList<FormRow> StoreLists::before(const FormRow* row, int count) {
    connection_.requireOpen();
    QList<FormRow> rows =
        formsQuery_.readWindow(connection_.attachment(), connection_.window(), true, row, count, 0);
    // Read downwards from the row, then turned back into list order.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<FormRow> StoreLists::at(int first, int count, int total) {
    // Example: total 1000, first 990 and count 20 give count 10. 990 rows before against 0 after,
    // so the read goes from the end skipping none and is reversed. first 100 with count 50 skips
    // 100 from the start, since 100 <= 850. A first at or past total gives nothing.
    first = qMax(0, first);
    count = qMin(count, total - first);
    if (count <= 0) return {};
    connection_.requireOpen();
    fb::Attachment& att = connection_.attachment();
    // Counted from the nearer end: the rows skipped are read through the index, one by one.
    if (first <= total - (first + count))
        return formsQuery_.readWindow(att, connection_.window(), false, nullptr, count, first);
    QList<FormRow> rows =
        formsQuery_.readWindow(att, connection_.window(), true, nullptr, count, total - (first + count));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QStringList StoreLists::windowPlans(const FormRow& row) {
    return formsQuery_.windowPlans(connection_.attachment(), connection_.lists(), row);
}

// ---------------------------------------------------------------------------------------------
// Rows written

void StoreLists::refreshRow(FormsDataSet& ds, int index) {
    // The row is read again in the working transaction. If it is no longer found, the old row
    // stays.
    const int id = ds.rows_[index].FOR_ID;
    QList<FormRow> rows = ReadFormRows(connection_.attachment(), connection_.work(),
                                       ListSelect(QStringLiteral("where FOR_ID = ?")), {id}, ds.kind());
    if (!rows.isEmpty()) ds.rows_[index] = rows.first();
}

void StoreLists::refreshListed(int forId) {
    // Last year's list is not touched.
    for (FormsDataSet* ds : {&db_Forms_, &db_SelectForm_, &db_Zalaczniki_}) {
        const int index = ds->indexOf(forId);
        if (index >= 0) refreshRow(*ds, index);
    }
}

void StoreLists::appendWritten(FormsDataSet& ds, const FormRow& row) {
    ds.append(row);
    const int index = int(ds.rows_.size()) - 1;
    refreshRow(ds, index);
    ds.moveTo(index);
}

void StoreLists::rowWritten(FormsDataSet& ds, const FormRow& row, bool isNew) {
    if (isNew) {
        appendWritten(ds, row); // a new row becomes the current one
    } else {
        // The row at the current index is the one read again and made current.
        const int index = ds.currentIndex();
        refreshRow(ds, index);
        ds.moveTo(index);
    }
    // The declaration's row shows what its attachments make of it.
    if (row.FOR_MASTER_ID) refreshListed(*row.FOR_MASTER_ID);
}

void StoreLists::rowDeleted(FormsDataSet& ds, int forId, const std::optional<int>& master) {
    // The current row is removed, its id is kept in dropped_ and dropped from written_. current_
    // is cleared so that moveTo starts from no row. Example: deleting index 4 of 5 moves to 3, and
    // deleting the only row moves to -1.
    const int index = ds.current_;
    ds.rows_.removeAt(index);
    ds.dropped_.insert(forId);
    ds.written_.remove(forId);
    ds.current_ = -1;
    ds.moveTo(qMin(index, int(ds.rows_.size()) - 1));
    // When the document list has no current row left, its attachments are refreshed directly, so
    // the deleted declaration's attachments do not stay shown.
    if (&ds == &db_Forms_ && ds.current_ < 0 && ds.scrolled_) ds.scrolled_();
    if (master) refreshListed(*master);
}

// ---------------------------------------------------------------------------------------------
// Closing and reopening

void StoreLists::closeCursors() {
    // The cursors are closed before their transaction ends. A failing close is swallowed so that
    // the transaction is still ended.
    for (std::shared_ptr<ListCursor>* c : {&formsCursor_, &selectCursor_}) {
        if (!*c) continue;
        try {
            (*c)->cursor.close();
        } catch (const std::exception&) {
        }
        c->reset();
    }
    connection_.endListTransaction();
}

void StoreLists::close() {
    db_Forms_.close();
    db_SelectForm_.close();
    db_Zalaczniki_.close();
    db_Operator_.clear();
    operatorsOpen_ = false;
    closeCursors();
}

StoreLists::Places StoreLists::places() const {
    auto remembered = [](const FormsDataSet& ds) -> std::optional<int> {
        // Kept by FOR_ID rather than index, since the rows read anew may stand elsewhere.
        if (!ds.isOpen() || !ds.current()) return std::nullopt;
        return ds.current()->FOR_ID;
    };
    return Places{remembered(db_Forms_), remembered(db_SelectForm_), remembered(db_Zalaczniki_),
                  db_SelectForm_.isOpen()};
}

void StoreLists::reopen(const Places& places) {
    // Each list reopens in its own try, so one failure does not keep the others closed.
    try {
        openForms();
        if (places.forms) db_Forms_.locate(*places.forms);
    } catch (const std::exception&) {
    }
    try {
        // A non-null type means the picker was opened at some point.
        if (places.selectWasOpen || !selectFormType_.isNull()) {
            openSelectForm();
            if (places.select) db_SelectForm_.locate(*places.select);
        }
    } catch (const std::exception&) {
    }
    try {
        // Read here only when the document list's opening left it closed.
        if (!db_Zalaczniki_.isOpen()) openAttachments();
        if (places.attachments) db_Zalaczniki_.locate(*places.attachments);
    } catch (const std::exception&) {
    }
    try {
        openOperators();
    } catch (const std::exception&) {
    }
}
