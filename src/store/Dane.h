#pragma once
// The data module, the one door through which the rest of the program reaches the database:
// the connection to the current database and to last year's with the one transaction for all
// work (StoreConnection), the lists (StoreLists) and the reads and writes of documents
// (StoredDocuments) stand behind its operations. Nothing is committed until CommitAndRefresh.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "store/DatabaseCreation.h"
#include "store/DocumentCounter.h"
#include "store/DocumentListQuery.h"
#include "store/DocumentRows.h"
#include "store/Firebird.h"
#include "store/ReferenceLists.h"
#include "store/ScriptQueryGuard.h"
#include "store/StoreConnection.h"
#include "store/StoreLists.h"
#include "store/StoredDocuments.h"

struct TGlobalKonfig;
class FormDocument;

class TDane {
public:
    explicit TDane(TGlobalKonfig& konfig);
    ~TDane(); // rolls back what is still pending; DataModuleDestroy commits it
    TDane(const TDane&) = delete;
    TDane& operator=(const TDane&) = delete;

    // Set by the user interface: the start-up status line and the new-database wizard.
    std::function<void(const QString&)> startupStatus;
    NewDatabaseWizard newDatabaseWizard;

    TGlobalKonfig& konfig() { return konfig_; }

    // Start: settings, connection (or the wizard), program password.
    void DataModuleCreate();
    // End: settings and program password written, pending work committed, connection closed.
    void DataModuleDestroy();

    // Connection.
    bool Connect(bool atStartup);
    void SetConnectionParams();
    QString DatabaseName() const { return connection_.databaseName(); }
    bool Connected() const { return connection_.isOpen(); }
    // The last connection attempt found the database file held by another process (most
    // often a second copy of the program): the program must not offer to create it anew.
    bool DatabaseInUse() const { return databaseInUse_; }
    // Opens the configured database and its lists without messages or wizard; throws.
    void OpenDatabase();
    // Commits pending work (as closing the connection always did) and closes it.
    void CloseDatabase();
    void OpenDataSets();
    // WER_VER of the open database.
    int DatabaseYear();

    // Lists.
    FormsDataSet& Forms() { return lists_.forms(); }
    FormsDataSet& SelectForm() { return lists_.selectForm(); }
    FormsDataSet& Zalaczniki() { return lists_.attachments(); }
    FormsDataSet& OldForms() { return lists_.lastYear(); }
    const QList<OperatorRow>& Operators() const { return lists_.operators(); }

    // Documents.
    void QueryDocuments(const QString& formType, const QString& company, const QString& order,
                        const QString& filter);
    void OpenDocumentsOfType(const QString& formType);
    // The access plan Firebird chose for the document list's query as it stands.
    QString DocumentListPlan();
    // The document list read where it is shown, a screen at a time (the registry's grid), in the
    // list's order: its length, the rows after (or before) a row already shown, read from that
    // row on through the order's index; the first rows (no row) or the last ones; rows by their
    // place, counted from the nearer end of the list. Read committed: what others commit shows.
    int DocumentCount();
    // The same count, to be run apart (CountDocumentsApart, on another thread): nothing while
    // this connection holds unsaved work, which only DocumentCount sees.
    std::optional<DocumentCountQuery> DocumentCountApart() const;
    QList<FormRow> DocumentsAfter(const FormRow* row, int count);
    QList<FormRow> DocumentsBefore(const FormRow* row, int count);
    QList<FormRow> DocumentsAt(int first, int count, int total);
    // The access plans of those reads (after and before a row, as the list is ordered now).
    QStringList DocumentWindowPlans(const FormRow& row);
    void OpenLastYearDocuments(const QString& formType);
    void LoadDocument(FormDocument& form, bool fromAttachments, const QString& text = QString(),
                      bool skipSeries = false);
    // Stores the form into the current row (or a new one); true when the stored field text
    // changed. Throws before writing anything when there is no row to store into.
    bool SaveDocument(bool isNew, FormDocument& form, bool toAttachments);
    void DuplicateRecord(FormsDataSet& dataSet);
    // Deletes the current row; a main document takes its attachments with it.
    void DeleteRecord(FormsDataSet& dataSet);
    // Commits (or rolls back) the work of the open transaction. Once the commit has returned the
    // work is kept, whatever happens after: the lists keep the rows written (each refreshed when
    // it was written) and nothing after the commit can fail. A failing commit throws
    // CommitOutcomeUnknown naming the documents. A roll-back reads the lists anew, on the same rows.
    void CommitAndRefresh(bool commit);
    // Called once a commit has returned, before anything else happens (observers, tests).
    std::function<void()> afterCommit;
    // Runs the work and commits it, or rolls everything back and rethrows.
    void CommitOrRollBack(const std::function<void()>& work);
    // Makes a stored document current without listing others: the document list holds its
    // declaration alone (the document itself when it is one), the attachment list is on it when
    // it is an attachment. Its list row, or nothing when there is no such document.
    std::optional<FormRow> OpenDocument(int forId);
    // Any stored row (document or attachment) with its texts, read in the open transaction.
    std::optional<FormRow> DocumentById(int forId);
    // The stored attachments of a main document, read in the open transaction (by type, then
    // in the order they were added); none for an attachment or an unknown number.
    QList<FormRow> AttachmentsOf(int masterId);
    // The stored text (FOR_DANE) of one document, read by id: from last year's database for
    // rows of the last-year list. Null when there is no such document.
    QString DocumentText(int forId, FormsList list = FormsList::Forms);
    // The columns every list reads (the registry's among them); never the texts.
    static const QStringList& ListColumns() { return ::ListColumns(); }
    // The messages of a write that met a held document and of a commit of unknown outcome,
    // for the document named by `identity` (see DocumentIdentity).
    static QString LockedMessage(const QString& identity);
    static QString OutcomeUnknownMessage(const QString& identity, const QString& reason);
    // "PIT-37 KOWALSKI JAN (NIP 1234567890), nr 12": how the messages name a document.
    static QString DocumentIdentity(const FormRow& row);
    // One column of a stored row, written alone (a remark changed in a list, a copy's date).
    void UpdateFormColumn(int forId, FormColumn column, const QVariant& value);
    // The current document's attachments as stored now, with the list's calculated columns;
    // their texts only when asked for.
    QList<FormRow> CurrentAttachments(bool withTexts = false);
    // Copies the current document with all its attachments, committed as one; the copy
    // becomes current and gets today's date, its attachments keep theirs. 0 without a document.
    int CopyWithAttachments();
    // Copies the current attachment as a new filling of the same form: today's date, without the
    // source's remark and notes. Returns the copy's FOR_ID; the copy becomes current.
    int CopyAttachment();

    void SetCompanyContext(const QString& folder) { company_ = folder; }
    QString CompanyContext() const { return company_; }
    void SetSortOrder(const QString& order) { sortOrder_ = order; }
    QString SortOrder() const { return sortOrder_; }
    // The notes of the document being edited (the notes window's text).
    QString Notatki;

    // Program password in OP_PASS of the first operator row.
    void LoadProgramPassword();
    void StoreProgramPassword();

    // Reference lists for the pickers.
    QList<TaxOffice> SearchTaxOffices(const QString& text);
    QList<Organisation> SearchOrganisations(const QString& text);
    // Replaces the organisation list from an official list file (own transaction).
    OppLoadResult LoadOppList(const QString& path);
    ReferenceCounts CountReferenceRows();

    // A print script's own query, read in a read-only transaction of its own (it sees what is
    // committed, never the open editor's work), with its parameters bound; at most maxRows rows.
    // Only documents and reference lists are read (CheckScriptQuery); anything else is refused.
    using ReportRows = ScriptQueryRows;
    ReportRows RunReportQuery(const QString& sql, const QVariantList& params, int maxRows);

    // The ORDER BY clause for an order text, empty when the text is empty or is not a list
    // of FORMS columns each optionally followed by ASC or DESC.
    static QString OrderClause(const QString& order) { return ::OrderClause(order); }
    // The order a document list is read in (ListOrder).
    using OrderItem = ListOrderItem;
    static QList<OrderItem> ListOrder(const QString& order) { return ::ListOrder(order); }

private:
    friend struct TDaneTestAccess; // tests reach the open transaction to prepare rows
    // The transaction of all work; started on first use.
    fb::Transaction& Transakcja() { return connection_.work(); }
    // The connection to the current database.
    fb::Attachment& BazaDanych() { return connection_.attachment(); }

    void closeConnection(bool commit);
    void status(const QString& text) const;

    TGlobalKonfig& konfig_;
    bool databaseInUse_ = false;
    StoreConnection connection_;
    StoreLists lists_;
    StoredDocuments documents_;
    QString company_;
    QString sortOrder_;
};
