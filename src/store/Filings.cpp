/*
 * Stores and reads the record of each electronic send in the WYSYLKI table, and condenses a
 * document's sends into one display state. FilingStore owns its own attachment and runs every
 * write in a fresh transaction that is committed at once. Reads go through read(), which builds
 * one select from kColumns plus either the blob columns or a flag saying that a receipt exists.
 * SummariseFilings ranks the sends of one document: a row with a receipt wins, and otherwise the
 * status of the send with the highest id decides between pending and rejected. When the system
 * catalogue lacks the table, both EnsureFilingTables and the FilingStore constructor create it
 * through the creation script.
 */
#include "store/Filings.h"

#include <QStringList>

#include "store/StoreMessages.h"

namespace {

// The order fixes the indices read() uses: v[0] is WYS_ID through v[15] WYS_NIP_PESEL, and the
// blob columns or the receipt flag follow from index 16.
const QString kColumns = QStringLiteral(
    "WYS_ID, WYS_FOR_ID, WYS_CZAS, WYS_BRAMKA, WYS_REFID, WYS_STATUS, WYS_OPIS, WYS_ODPYTANO, "
    "WYS_NR_REF, WYS_DATA_WPLYNIECIA, WYS_KOD_URZEDU, WYS_KOD_FORMULARZA, WYS_IDENT1, WYS_IDENT2, "
    "WYS_SKROT, WYS_NIP_PESEL");

QVariant textOrNull(const QString& s, int length) {
    // Empty text becomes NULL; anything else is cut to the column width, so a 30-character text
    // with length 20 keeps its first 20 characters.
    return s.isEmpty() ? QVariant() : QVariant(s.left(length));
}

// Answers carry texts we did not write: characters the database's code page cannot hold must not
// fail the statement that keeps the send.
QString storable(const QString& s) {
    // Replaces each control character below 0x20 with a blank, keeping line feeds and tabs; a
    // carriage return, for instance, becomes a blank.
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t') c = u' ';
    return out;
}

bool tablePresent(fb::Attachment& att, fb::Transaction& tx) {
    // The catalogue query returns a row only when a relation named WYSYLKI exists; no row gives a
    // null QVariant.
    return !att.scalar(tx, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ?"),
                       {QStringLiteral("WYSYLKI")})
                .isNull();
}

} // namespace

FilingSummary SummariseFilings(const QList<FilingRow>& rows) {
    FilingSummary s;
    const FilingRow* newest = nullptr;
    for (const FilingRow& r : rows) {
        // A send counts as received when receipt bytes are present, or when status 200 came with a
        // reference number. read without blobs marks a present receipt with a one-byte
        // placeholder, so this test also works for summaries. The first such row ends the scan,
        // whatever order the rows come in.
        if (!r.upo.isEmpty() || (r.status == 200 && !r.receipt.number.isEmpty())) {
            s.state = FilingState::UpoReceived;
            s.receivedAt = r.receipt.receivedAt;
            s.status = r.status;
            return s;
        }
        // The newest send is the one with the highest WYS_ID, not the latest time.
        if (!newest || r.id > newest->id) newest = &r;
    }
    // With no rows at all, the summary stays NotSent.
    if (!newest) return s;
    s.status = newest->status;
    // The gateway's "ask again" statuses (and a send whose answer was never heard) are pending;
    // a rejection (4xx), an unknown reference (300) or a refused message (100) ends the send.
    const int st = newest->status.value_or(301);
    const bool pending =
        st == 101 || st == 102 || st == 200 || st == 301 || st == 302 || st == 303 || st == 306;
    s.state = pending ? FilingState::Pending : FilingState::Rejected;
    return s;
}

QString FilingStateText(const FilingSummary& summary) {
    switch (summary.state) {
    case FilingState::NotSent:
        return StoreMessage(StoreMsg::FilingNotSent);
    case FilingState::Pending:
        return StoreMessage(StoreMsg::FilingPending);
    case FilingState::UpoReceived: {
        // DataWplyniecia is an xs:dateTime; its date part is shown.
        const QDate d = QDate::fromString(summary.receivedAt.left(10), Qt::ISODate);
        return StoreMessage(StoreMsg::FilingUpo, d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy"))
                                                             : summary.receivedAt.left(10));
    }
    case FilingState::Rejected:
        return StoreMessage(StoreMsg::FilingRejected);
    }
    // Reached only for a value outside the enum.
    return QString();
}

QStringList FilingStateFilterTexts() {
    // The order follows FilingState, so an item's position maps to a state.
    return {StoreMessage(StoreMsg::FilingNotSent), StoreMessage(StoreMsg::FilingPending),
            StoreMessage(StoreMsg::FilingUpoReceived), StoreMessage(StoreMsg::FilingRejected)};
}

void EnsureFilingTables(fb::Attachment& att, fb::Transaction& tx, const DatabaseTarget& target) {
    // Nothing is done when the table exists. The script runs against target itself, not through
    // att or tx.
    if (tablePresent(att, tx)) return;
    RunCreationScript(CreationScript::Filings, target);
}

FilingStore::FilingStore(const DatabaseTarget& target) {
    fb::ConnectParams p;
    p.database = ConnectionString(target.server, target.path);
    p.user = target.user;
    p.password = target.password;
    att_ = fb::Attachment::open(p);
    bool present = false;
    {
        // The check runs in a short read-only transaction, committed before any script runs.
        fb::Transaction tx = att_.startTransaction(true);
        present = tablePresent(att_, tx);
        tx.commit();
    }
    if (!present) {
        RunCreationScript(CreationScript::Filings, target);
        // The new table is seen by a fresh attachment.
        att_.close();
        att_ = fb::Attachment::open(p);
    }
}

int FilingStore::insert(const FilingRow& row, std::optional<qint64> amountGrosze) {
    // Each call has its own transaction, committed before returning, so the send is kept
    // independently of the editor's transaction on another attachment.
    fb::Transaction tx = att_.startTransaction();
    fb::Statement st = att_.prepare(
        tx, QStringLiteral("insert into WYSYLKI (WYS_FOR_ID, WYS_CZAS, WYS_BRAMKA, WYS_REFID, WYS_STATUS, "
                           "WYS_OPIS, WYS_ODPYTANO, WYS_DOKUMENT, WYS_NIP_PESEL, WYS_KWOTA) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning WYS_ID"));
    // Values follow the column list above. A missing send time becomes the current time. An empty
    // text, absent status, invalid poll time, empty document or absent amount becomes NULL. The
    // status text is passed through storable before being cut to 2000.
    const QVariantList r = st.execute(
        tx, {row.forId, row.sentAt.isValid() ? QVariant(row.sentAt) : QVariant(QDateTime::currentDateTime()),
             textOrNull(row.gateway, 256), textOrNull(row.refId, 64),
             row.status ? QVariant(*row.status) : QVariant(), textOrNull(storable(row.statusText), 2000),
             row.polledAt.isValid() ? QVariant(row.polledAt) : QVariant(),
             row.document.isEmpty() ? QVariant() : QVariant(row.document), textOrNull(row.taxpayerId, 20),
             amountGrosze ? QVariant(qlonglong(*amountGrosze)) : QVariant()});
    tx.commit();
    // WYS_ID comes back from the returning clause as the first value of the result row.
    return r.value(0).toInt();
}

void FilingStore::updateStatus(int id, int status, const QString& text) {
    fb::Transaction tx = att_.startTransaction();
    // Also stamps WYS_ODPYTANO with the current time, recording when the gateway was last asked.
    att_.execute(tx,
                 QStringLiteral("update WYSYLKI set WYS_STATUS = ?, WYS_OPIS = ?, WYS_ODPYTANO = ? "
                                "where WYS_ID = ?"),
                 {status, textOrNull(storable(text), 2000), QDateTime::currentDateTime(), id});
    tx.commit();
}

void FilingStore::storeUpo(int id, int status, const QString& text, const QByteArray& upo,
                           const FilingReceipt& receipt) {
    fb::Transaction tx = att_.startTransaction();
    // Writes the answer, the receipt bytes unchanged and the receipt's parsed fields in one
    // statement. Each receipt text is cleaned by storable and cut to its column width; KodUrzedu,
    // for instance, is cut to 4 characters.
    att_.execute(
        tx,
        QStringLiteral("update WYSYLKI set WYS_STATUS = ?, WYS_OPIS = ?, WYS_ODPYTANO = ?, WYS_UPO = ?, "
                       "WYS_NR_REF = ?, WYS_DATA_WPLYNIECIA = ?, WYS_KOD_URZEDU = ?, "
                       "WYS_KOD_FORMULARZA = ?, WYS_IDENT1 = ?, WYS_IDENT2 = ?, WYS_SKROT = ? "
                       "where WYS_ID = ?"),
        {status, textOrNull(storable(text), 2000), QDateTime::currentDateTime(), QVariant(upo),
         textOrNull(storable(receipt.number), 240), textOrNull(storable(receipt.receivedAt), 40),
         textOrNull(storable(receipt.officeCode), 4), textOrNull(storable(receipt.formCode), 40),
         textOrNull(storable(receipt.ident1), 20), textOrNull(storable(receipt.ident2), 20),
         textOrNull(storable(receipt.digest), 240), id});
    tx.commit();
}

QList<FilingRow> FilingStore::read(const QString& where, const QVariantList& params, bool withBlobs) {
    fb::Transaction tx = att_.startTransaction(true);
    // The where text is appended as given, so callers pass their ordering in it too. Without
    // blobs, a case expression yields 1 or 0 in place of the two blob columns, so the receipt is
    // never read.
    const QString sql = QStringLiteral("select ") + kColumns +
                        (withBlobs ? QStringLiteral(", WYS_DOKUMENT, WYS_UPO")
                                   : QStringLiteral(", case when WYS_UPO is null then 0 else 1 end")) +
                        QStringLiteral(" from WYSYLKI ") + where;
    QList<FilingRow> rows;
    for (const QVariantList& v : att_.rows(tx, sql, params)) {
        FilingRow r;
        r.id = v[0].toInt();
        r.forId = v[1].toInt();
        r.sentAt = v[2].toDateTime();
        r.gateway = v[3].toString();
        r.refId = v[4].toString();
        // Status stays nullopt for NULL, which SummariseFilings then treats as 301.
        if (!v[5].isNull()) r.status = v[5].toInt();
        r.statusText = v[6].toString();
        r.polledAt = v[7].toDateTime();
        // The brace order follows FilingReceipt's members: number, receivedAt, officeCode,
        // formCode, ident1, ident2, digest.
        r.receipt = {v[8].toString(),  v[9].toString(),  v[10].toString(), v[11].toString(),
                     v[12].toString(), v[13].toString(), v[14].toString()};
        r.taxpayerId = v[15].toString();
        if (withBlobs) {
            r.document = v[16].toByteArray();
            r.upo = v[17].toByteArray();
        } else if (v[16].toInt() == 1) {
            // A non-empty upo lets SummariseFilings see that a receipt exists without loading it;
            // its content means nothing.
            r.upo = QByteArray(" "); // present, not read
        }
        rows.append(std::move(r));
    }
    tx.commit();
    return rows;
}

QList<FilingRow> FilingStore::forDocument(int forId) {
    // Descending id order gives the newest send first.
    return read(QStringLiteral("where WYS_FOR_ID = ? order by WYS_ID desc"), {forId}, true);
}

std::optional<FilingRow> FilingStore::byId(int id) {
    const QList<FilingRow> rows = read(QStringLiteral("where WYS_ID = ?"), {id}, true);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QHash<int, FilingSummary> FilingStore::summaries() {
    QHash<int, QList<FilingRow>> byDocument;
    // Rows are grouped by FOR_ID; SummariseFilings does not depend on their order within a group.
    for (FilingRow& r : read(QStringLiteral("order by WYS_FOR_ID, WYS_ID"), {}, false))
        byDocument[r.forId].append(std::move(r));
    QHash<int, FilingSummary> out;
    for (auto it = byDocument.cbegin(); it != byDocument.cend(); ++it)
        out.insert(it.key(), SummariseFilings(it.value()));
    return out;
}

std::optional<StoredDeclaration> FilingStore::declaration(int forId) {
    // One read-only transaction, so the main document and its attachments come from the same
    // snapshot.
    fb::Transaction tx = att_.startTransaction(true);
    const QList<QVariantList> rows = att_.rows(
        tx, QStringLiteral("select FOR_ID, FOR_TYP, FOR_DANE, FOR_MASTER_ID from FORMS where FOR_ID = ?"),
        {forId});
    // For an absent document, the destructor rolls back the transaction.
    if (rows.isEmpty()) return std::nullopt;
    StoredDeclaration d;
    d.forId = forId;
    d.typeCode = rows[0][1].toString();
    d.text = rows[0][2].toString();
    if (!rows[0][3].isNull()) d.masterId = rows[0][3].toInt();
    // The order of the document's attachment list.
    for (const QVariantList& a : att_.rows(
             tx,
             QStringLiteral("select FOR_TYP, FOR_DANE from FORMS where FOR_MASTER_ID = ? order by FOR_TYP"),
             {forId}))
        d.attachments.append({a[0].toString(), a[1].toString()});
    tx.commit();
    return d;
}

QList<QPair<int, QString>> FilingStore::mainDocuments(const QString& typeCode) {
    fb::Transaction tx = att_.startTransaction(true);
    // Main documents are the rows without FOR_MASTER_ID.
    QString sql = QStringLiteral("select FOR_ID, FOR_TYP from FORMS where FOR_MASTER_ID is null");
    QVariantList params;
    if (!typeCode.isEmpty()) {
        // Both sides are compared in upper case, so type codes match regardless of case.
        sql += QStringLiteral(" and upper(FOR_TYP) = ?");
        params << typeCode.toUpper();
    }
    QList<QPair<int, QString>> out;
    for (const QVariantList& r : att_.rows(tx, sql + QStringLiteral(" order by FOR_ID"), params))
        out.append({r[0].toInt(), r[1].toString()});
    tx.commit();
    return out;
}

std::optional<qint64> FilingStore::rememberedAmount(const QString& taxpayerId) {
    fb::Transaction tx = att_.startTransaction(true);
    const QVariant v =
        att_.scalar(tx,
                    QStringLiteral("select first 1 WYS_KWOTA from WYSYLKI where WYS_NIP_PESEL = ? "
                                   "and WYS_KWOTA is not null order by WYS_ID desc"),
                    {taxpayerId});
    tx.commit();
    // Gives nullopt when no send for this NIP/PESEL stored an amount.
    if (v.isNull()) return std::nullopt;
    return v.toLongLong();
}
