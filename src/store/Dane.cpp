#include "store/Dane.h"

#include "store/Filings.h"
#include "store/GlobalKonfig.h"
#include "store/ProgramPassword.h"
#include "store/StoreMessages.h"
#include "util/Interaction.h"
#include "util/TaxYear.h"

TDane::TDane(TGlobalKonfig& konfig)
    : konfig_(konfig), connection_(konfig), lists_(connection_), documents_(connection_, lists_) {}

TDane::~TDane() = default;

void TDane::status(const QString& text) const {
    if (startupStatus) startupStatus(text);
}

void TDane::DataModuleCreate() {
    konfig_.LoadSettings(startupStatus);
    SetSortOrder(konfig_.Sortowanie);
    Connect(true);
    try {
        LoadProgramPassword();
    } catch (const std::exception&) {
        konfig_.HasloProgramu.clear();
    }
}

void TDane::DataModuleDestroy() {
    konfig_.SaveSettings([this] { StoreProgramPassword(); });
    try {
        closeConnection(true);
    } catch (const std::exception&) {
        // The program is ending; what could not be committed is rolled back.
    }
}

// ---------------------------------------------------------------------------------------------
// Connection

void TDane::SetConnectionParams() {
    closeConnection(true);
    connection_.setParams();
}

void TDane::closeConnection(bool commit) {
    lists_.close();
    connection_.close(commit);
}

int TDane::DatabaseYear() {
    return connection_.databaseYear();
}

bool TDane::Connect(bool atStartup) {
    SetConnectionParams();
    databaseInUse_ = false;
    if (atStartup) status(StoreMessage(StoreMsg::ConnectingStatus, DatabaseName()));
    try {
        connection_.open();
        const int year = DatabaseYear();
        if (year != TaxYear()) ShowBox(BoxError, StoreMessage(StoreMsg::OtherYear, year));
        if (!atStartup) ShowBox(BoxInfo, StoreMessage(StoreMsg::Connected));
    } catch (const std::exception& e) {
        // A file that opened but is no database of ours leaves a transaction behind: it goes
        // with the connection.
        try {
            closeConnection(false);
        } catch (const std::exception&) {
        }
        const QString reason = QString::fromUtf8(e.what());
        switch (ClassifyConnectFailure(konfig_.AdresSieciowySerwera, konfig_.BazaDanych, reason)) {
        case ConnectFailure::InUse:
            databaseInUse_ = true;
            ShowBox(BoxError, DatabaseInUseMessage(DatabaseName(), reason));
            return false;
        case ConnectFailure::Other:
            // The file is there but does not open (damaged, not a database, no rights): creating a
            // new one in its place would destroy it, so only say what is wrong.
            ShowBox(BoxError, StoreMessage(StoreMsg::CannotOpen, DatabaseName(), reason));
            return false;
        case ConnectFailure::Missing:
            break;
        }
        if (!atStartup) ShowBox(BoxError, StoreMessage(StoreMsg::ConnectFailed));
        if (!CreateDatabase(konfig_, newDatabaseWizard, startupStatus)) return false;
        SetConnectionParams();
        try {
            connection_.open();
            if (!atStartup) ShowBox(BoxInfo, StoreMessage(StoreMsg::Connected));
        } catch (const fb::Error& e) {
            ShowBox(BoxWarning, StoreMessage(StoreMsg::OpenFailedAfterCreation, DatabaseName(), e.message()),
                    StoreMessage(StoreMsg::ErrorCaption));
        }
    }
    if (atStartup && Connected()) status(StoreMessage(StoreMsg::ConnectedStatus, DatabaseName()));
    if (Connected()) OpenDataSets();
    return Connected();
}

void TDane::OpenDatabase() {
    SetConnectionParams();
    try {
        connection_.open();
    } catch (const fb::Error& e) {
        // Held by another program (the window program, most often): say so plainly.
        if (ClassifyConnectFailure(konfig_.AdresSieciowySerwera, konfig_.BazaDanych, e.message()) ==
            ConnectFailure::InUse)
            throw fb::Error(DatabaseInUseMessage(DatabaseName(), e.message()), e.gdsCode());
        throw;
    }
    DatabaseYear(); // a file that is not a database of this program fails here
    OpenDataSets();
}

void TDane::CloseDatabase() {
    closeConnection(true);
}

void TDane::OpenDataSets() {
    const auto attempt = [](const auto& open) {
        try {
            open();
        } catch (const std::exception&) {
            // A list that cannot be opened stays closed; the rest of the program goes on.
        }
    };
    // Databases made before e-declarations were sent lack the table of sends: add it.
    attempt([this] {
        EnsureFilingTables(BazaDanych(), Transakcja(),
                           DatabaseTarget{konfig_.AdresSieciowySerwera, konfig_.BazaDanych,
                                          konfig_.Uzytkownik, konfig_.Haslo});
    });
    attempt([this] { EnsureListIndexes(BazaDanych()); });
    attempt([this] { lists_.openForms(); });
    attempt([this] { lists_.openSelectForm(); });
    attempt([this] { lists_.openAttachments(); });
    try {
        lists_.openOperators();
    } catch (const std::exception&) {
        // Databases of older versions lack the operator tables: add them. Only when the table
        // is really missing, so that a passing failure never adds a second administrator.
        try {
            const QVariant exists = BazaDanych().scalar(
                Transakcja(), QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ?"),
                {QStringLiteral("OPERATOR")});
            if (exists.isNull())
                CreateOperatorTables(DatabaseTarget{konfig_.AdresSieciowySerwera, konfig_.BazaDanych,
                                                    konfig_.Uzytkownik, konfig_.Haslo});
        } catch (const std::exception&) {
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lists

void TDane::QueryDocuments(const QString& formType, const QString& company, const QString& order,
                           const QString& filter) {
    lists_.query(DocumentListQuery::Documents(formType, company, order, filter));
}

void TDane::OpenDocumentsOfType(const QString& formType) {
    lists_.openDocumentsOfType(formType);
}

QString TDane::DocumentListPlan() {
    return lists_.plan();
}

int TDane::DocumentCount() {
    return lists_.count();
}

std::optional<DocumentCountQuery> TDane::DocumentCountApart() const {
    return lists_.countApart();
}

QList<FormRow> TDane::DocumentsAfter(const FormRow* row, int count) {
    return lists_.after(row, count);
}

QList<FormRow> TDane::DocumentsBefore(const FormRow* row, int count) {
    return lists_.before(row, count);
}

QList<FormRow> TDane::DocumentsAt(int first, int count, int total) {
    return lists_.at(first, count, total);
}

QStringList TDane::DocumentWindowPlans(const FormRow& row) {
    return lists_.windowPlans(row);
}

void TDane::OpenLastYearDocuments(const QString& formType) {
    lists_.openLastYearDocuments(formType);
}

std::optional<FormRow> TDane::OpenDocument(int forId) {
    return lists_.openDocument(forId);
}

// ---------------------------------------------------------------------------------------------
// Documents

void TDane::LoadDocument(FormDocument& form, bool fromAttachments, const QString& text, bool skipSeries) {
    Notatki = documents_.load(form, fromAttachments, text, skipSeries);
}

bool TDane::SaveDocument(bool isNew, FormDocument& form, bool toAttachments) {
    return documents_.save(isNew, form, toAttachments, company_, Notatki);
}

std::optional<FormRow> TDane::DocumentById(int forId) {
    return documents_.byId(forId);
}

QList<FormRow> TDane::AttachmentsOf(int masterId) {
    return documents_.attachmentsOf(masterId);
}

QString TDane::DocumentText(int forId, FormsList list) {
    return documents_.text(forId, list);
}

QString TDane::DocumentIdentity(const FormRow& row) {
    return ::DocumentIdentity(row);
}

QString TDane::LockedMessage(const QString& identity) {
    return ::LockedMessage(identity);
}

QString TDane::OutcomeUnknownMessage(const QString& identity, const QString& reason) {
    return ::OutcomeUnknownMessage(identity, reason);
}

void TDane::UpdateFormColumn(int forId, FormColumn column, const QVariant& value) {
    documents_.updateColumn(forId, column, value);
}

QList<FormRow> TDane::CurrentAttachments(bool withTexts) {
    return documents_.currentAttachments(withTexts);
}

void TDane::DuplicateRecord(FormsDataSet& ds) {
    documents_.duplicate(ds);
}

void TDane::DeleteRecord(FormsDataSet& ds) {
    documents_.remove(ds);
}

int TDane::CopyAttachment() {
    return documents_.copyAttachment();
}

int TDane::CopyWithAttachments() {
    FormsDataSet& forms = lists_.forms();
    FormsDataSet& attachments = lists_.attachments();
    const FormRow* source = forms.current();
    if (!source) return 0;
    const int sourceId = source->FOR_ID;
    int copyId = 0;
    // No half copy: a copy without some of its attachments would pass for a whole one.
    CommitOrRollBack([&] {
        DuplicateRecord(forms);
        copyId = forms.current()->FOR_ID;
        UpdateFormColumn(copyId, FormColumn::Date, QDate::currentDate());
        // Back on the source, the attachment list shows its attachments.
        if (!forms.locate(sourceId)) throw std::runtime_error(StoreErrorText(StoreMsg::NoDocumentToCopy));
        QList<int> ids;
        for (const FormRow& r : attachments.rows())
            ids.append(r.FOR_ID);
        // An attachment keeps its text, type, remark and date; it belongs to the copy.
        for (int id : ids) {
            if (!attachments.locate(id)) continue;
            DuplicateRecord(attachments);
            UpdateFormColumn(attachments.current()->FOR_ID, FormColumn::Master, copyId);
        }
        forms.locate(copyId);
    });
    return copyId;
}

// ---------------------------------------------------------------------------------------------
// Ending the work

void TDane::CommitOrRollBack(const std::function<void()>& work) {
    try {
        work();
        CommitAndRefresh(true);
    } catch (...) {
        try {
            CommitAndRefresh(false);
        } catch (const std::exception&) {
        }
        throw;
    }
}

void TDane::CommitAndRefresh(bool commit) {
    if (commit) {
        connection_.commit();
        // Kept. The lists hold the rows written, each read again when it was written; nothing
        // from here on may turn the save into a failure.
        if (afterCommit) {
            try {
                afterCommit();
            } catch (...) {
            }
        }
        if (!lists_.operatorsOpen()) {
            try {
                lists_.openOperators(); // a database given its operator tables on opening lists them now
            } catch (const std::exception&) {
            }
        }
        return;
    }
    // Rolled back: the lists are read anew, on the rows they were on.
    const StoreLists::Places places = lists_.places();
    lists_.close();
    connection_.rollback();
    if (!connection_.isOpen()) return;
    lists_.reopen(places);
}

// ---------------------------------------------------------------------------------------------
// Program password, reference lists, print-script queries

void TDane::LoadProgramPassword() {
    konfig_.HasloProgramu.clear();
    if (!lists_.operatorsOpen()) return;
    konfig_.HasloProgramu = ReadProgramPassword(lists_.operators());
}

void TDane::StoreProgramPassword() {
    if (!lists_.operatorsOpen()) throw std::runtime_error(StoreErrorText(StoreMsg::NoOperatorList));
    WriteProgramPassword(BazaDanych(), Transakcja(), lists_.operators(), konfig_.HasloProgramu);
}

QList<TaxOffice> TDane::SearchTaxOffices(const QString& text) {
    return ::SearchTaxOffices(BazaDanych(), Transakcja(), text);
}

QList<Organisation> TDane::SearchOrganisations(const QString& text) {
    return ::SearchOrganisations(BazaDanych(), Transakcja(), text);
}

OppLoadResult TDane::LoadOppList(const QString& path) {
    connection_.requireOpen();
    return ::LoadOppList(BazaDanych(), path);
}

ReferenceCounts TDane::CountReferenceRows() {
    return ::CountReferenceRows(BazaDanych(), Transakcja());
}

TDane::ReportRows TDane::RunReportQuery(const QString& sql, const QVariantList& params, int maxRows) {
    connection_.requireOpen();
    return RunScriptQuery(BazaDanych(), sql, params, maxRows);
}
