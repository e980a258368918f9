#include "store/Dane.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "forms/Attachments.h"
#include "forms/FormDocument.h"
#include "forms/FormTypes.h"
#include "store/Filings.h"
#include "store/GlobalKonfig.h"
#include "store/ProgramPassword.h"
#include "store/ScriptQueryGuard.h"
#include "util/Folders.h"
#include "util/Interaction.h"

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

// The rows a list reads when it opens: more than a screen, far fewer than an office's documents.
constexpr int kFirstRows = 100;

} // namespace

struct TDane::ListCursor {
    fb::Statement statement;
    fb::Cursor cursor;
    std::optional<FormRowReader> columns;
    FormsList kind = FormsList::Forms;
};

// ---------------------------------------------------------------------------------------------

TDane::TDane(TGlobalKonfig& konfig) : konfig_(konfig) {
    db_Forms_.scrolled_ = [this] {
        try {
            openZalaczniki();
        } catch (const std::exception&) {
            db_Zalaczniki_.close();
        }
    };
    formsQuery_ = DocumentListQuery::Where(QStringLiteral("FOR_MASTER_ID is null"), {});
}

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
    params_ = fb::ConnectParams{};
    params_.user = konfig_.Uzytkownik;
    params_.password = konfig_.Haslo;
    databaseName_ = ConnectionString(konfig_.AdresSieciowySerwera, konfig_.BazaDanych);
    params_.database = databaseName_;
}

void TDane::openConnection() {
    att_ = fb::Attachment::open(params_);
}

void TDane::closeConnection(bool commit) {
    WaitForCountsApart();
    db_Forms_.close();
    db_SelectForm_.close();
    db_Zalaczniki_.close();
    db_Operator_.clear();
    operatorsOpen_ = false;
    closeListCursors();
    listTx_.reset();
    pending_.clear();
    if (tx_ && tx_->isActive()) {
        if (commit)
            tx_->commit();
        else
            tx_->rollback();
    }
    tx_.reset();
    try {
        if (att_.isOpen()) att_.close();
    } catch (const fb::Error& e) {
        // Nothing was pending: a connection already gone loses nothing by failing to close.
        if (!e.isConnectionLost()) throw;
    }
}

fb::Transaction& TDane::Transakcja() {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    if (!tx_ || !tx_->isActive()) tx_ = att_.startTransaction(false, konfig_.CzasOczekiwania);
    return *tx_;
}

fb::Transaction& TDane::listTransaction() {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    if (!listTx_ || !listTx_->isActive()) listTx_ = att_.startListTransaction();
    return *listTx_;
}

void TDane::closeListCursors() {
    for (std::shared_ptr<ListCursor>* c : {&formsCursor_, &selectCursor_}) {
        if (!*c) continue;
        try {
            (*c)->cursor.close();
        } catch (const std::exception&) {
        }
        c->reset();
    }
    if (listTx_ && listTx_->isActive()) {
        try {
            listTx_->commit();
        } catch (const std::exception&) {
        }
    }
    listTx_.reset();
}

int TDane::DatabaseYear() {
    return att_.scalar(Transakcja(), QStringLiteral("select WER_VER from WERSJA")).toInt();
}

ConnectFailure ClassifyConnectFailure(const QString& server, const QString& path,
                                      const QString& engineMessage) {
    const QString m = engineMessage.toLower();
    if (m.contains(QStringLiteral("already opened")) || m.contains(QStringLiteral("\"lock\" operation")) ||
        m.contains(QStringLiteral("in use")) || m.contains(QStringLiteral("lock time-out")))
        return ConnectFailure::InUse;
    // A file that is there is never "missing", whatever the engine said about it.
    if (server.trimmed().isEmpty())
        return QFileInfo::exists(path) ? ConnectFailure::Other : ConnectFailure::Missing;
    if (m.contains(QStringLiteral("no such file")) || m.contains(QStringLiteral("\"open\" operation")))
        return ConnectFailure::Missing;
    return ConnectFailure::Other;
}

bool TDane::Connect(bool atStartup) {
    SetConnectionParams();
    databaseInUse_ = false;
    if (atStartup) status(QStringLiteral("Próba nawiązania połączenia z bazą:\r") + DatabaseName());
    try {
        openConnection();
        const int year = DatabaseYear();
        if (year != TaxYear())
            ShowBox(BoxError,
                    QStringLiteral("Nawiązano połączenia z bazą danych z roku %1!\n\n"
                                   "Uzywanie tej wersji program z wybraną bazą może skutkować utratą danych! "
                                   "Wskaż właściwą bazę lub skontaktuj się z dystrybutorem programu.")
                        .arg(year));
        if (!atStartup) ShowBox(BoxInfo, QStringLiteral("OK. Połączenie z bazą nawiązane!"));
    } catch (const std::exception& e) {
        if (att_.isOpen()) att_.close();
        const QString reason = QString::fromUtf8(e.what());
        switch (ClassifyConnectFailure(konfig_.AdresSieciowySerwera, konfig_.BazaDanych, reason)) {
        case ConnectFailure::InUse:
            databaseInUse_ = true;
            ShowBox(BoxError,
                    QStringLiteral("Baza danych %1 jest używana przez inny proces - prawdopodobnie program "
                                   "Sumaris 2022 jest już uruchomiony.\n\nZamknij tamten program i uruchom "
                                   "ten ponownie.")
                        .arg(DatabaseName()));
            return false;
        case ConnectFailure::Other:
            // The file is there but does not open (damaged, not a database, no rights): creating a
            // new one in its place would destroy it, so only say what is wrong.
            ShowBox(BoxError, QStringLiteral("Nie można otworzyć bazy danych %1.\n\nPrzyczyna: %2")
                                  .arg(DatabaseName(), reason));
            return false;
        case ConnectFailure::Missing:
            break;
        }
        if (!atStartup) ShowBox(BoxError, QStringLiteral("Połączenie nieudane!"));
        if (!CreateDatabase(konfig_, newDatabaseWizard, startupStatus)) return false;
        SetConnectionParams();
        try {
            openConnection();
            if (!atStartup) ShowBox(BoxInfo, QStringLiteral("OK. Połączenie z bazą nawiązane!"));
        } catch (const fb::Error& e) {
            ShowBox(
                BoxWarning,
                QStringLiteral("Błąd otwarcia bazy danych ") + DatabaseName() +
                    QStringLiteral("\n\nSprawdź czy na komputerze zainstalowano niezbędny do pracy silnik "
                                   "Firebird/Interbase\ni czy usługa jest aktualnie uruchomiona.\n\n") +
                    e.message(),
                QStringLiteral("Błąd"));
        }
    }
    if (atStartup && Connected()) status(QStringLiteral("Połączenie nawiązane:\r") + DatabaseName());
    if (Connected()) OpenDataSets();
    return Connected();
}

void TDane::OpenDatabase() {
    SetConnectionParams();
    openConnection();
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
        EnsureFilingTables(att_, Transakcja(),
                           DatabaseTarget{konfig_.AdresSieciowySerwera, konfig_.BazaDanych,
                                          konfig_.Uzytkownik, konfig_.Haslo});
    });
    attempt([this] { EnsureListIndexes(att_); });
    attempt([this] { openForms(); });
    attempt([this] { openSelectForm(); });
    attempt([this] { openZalaczniki(); });
    try {
        openOperators();
    } catch (const std::exception&) {
        // Databases of older versions lack the operator tables: add them. Only when the table
        // is really missing, so that a passing failure never adds a second administrator.
        try {
            const QVariant exists = att_.scalar(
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

void TDane::openOnCursor(FormsDataSet& ds, const QString& sql, const QVariantList& params) {
    std::shared_ptr<ListCursor>& slot = &ds == &db_Forms_ ? formsCursor_ : selectCursor_;
    ds.close();
    if (slot) {
        try {
            slot->cursor.close();
        } catch (const std::exception&) {
        }
        slot.reset();
    }
    if (!pending_.isEmpty()) {
        // The open transaction holds unsaved work, which only it sees: the list is read whole in
        // it (rare: lists are read anew when work has been committed or rolled back).
        ds.assign(ReadFormRows(att_, Transakcja(), sql, params, ds.kind()));
        return;
    }
    fb::Transaction& tx = listTransaction();
    auto list = std::make_shared<ListCursor>();
    list->kind = ds.kind();
    list->statement = att_.prepare(tx, sql);
    list->cursor = list->statement.open(tx, params);
    list->columns.emplace(list->cursor);
    slot = list;
    // The list reads from its cursor while it lives; a list opened anew leaves this one dry.
    std::weak_ptr<ListCursor> weak = list;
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
    if (more) ds.fetch_ = fetch;
}

void TDane::openForms() {
    openOnCursor(db_Forms_, formsQuery_.sql, formsQuery_.params);
}

void TDane::openSelectForm() {
    openOnCursor(db_SelectForm_,
                 ListSelect(QStringLiteral("where FOR_TYP = ? order by FOR_NAZWISKO, FOR_IMIE")),
                 {selectFormType_});
}

void TDane::openZalaczniki() {
    db_Zalaczniki_.close();
    if (!att_.isOpen() || !db_Forms_.isOpen()) return;
    const FormRow* master = db_Forms_.current();
    if (!master) {
        // An empty list has no attachments to show (asked with a null key, Firebird would walk
        // the whole type index to find that nothing equals it).
        db_Zalaczniki_.assign({});
        return;
    }
    // Read in the working transaction: attachments saved while the declaration is open count.
    db_Zalaczniki_.assign(ReadFormRows(att_, Transakcja(),
                                       ListSelect(QStringLiteral("where FOR_MASTER_ID = ? order by FOR_TYP")),
                                       {master->FOR_ID}, FormsList::Zalaczniki));
}

void TDane::openOperators() {
    db_Operator_.clear();
    operatorsOpen_ = false;
    fb::Transaction& tx = Transakcja();
    fb::Statement st = att_.prepare(tx, QStringLiteral("select * from OPERATOR"));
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
        if (!rights.isNull()) r.OP_UPRAWNIENIA = rights.toInt();
        db_Operator_.append(r);
    }
    operatorsOpen_ = true;
}

void TDane::QueryDocuments(const QString& formType, const QString& company, const QString& order,
                           const QString& filter) {
    formsQuery_ = DocumentListQuery::Documents(formType, company, order, filter);
    if (att_.isOpen()) formsQuery_.ChooseSorting(att_, windowTransaction());
    db_Forms_.close();
    openForms();
}

QString TDane::DocumentListPlan() {
    return att_.prepare(listTransaction(), formsQuery_.sql).plan();
}

fb::Transaction& TDane::windowTransaction() {
    // Unsaved work is seen only by the transaction that holds it (the list is then read in it).
    return pending_.isEmpty() ? listTransaction() : Transakcja();
}

int TDane::DocumentCount() {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    return att_.scalar(windowTransaction(), formsQuery_.countSql(), formsQuery_.params).toInt();
}

std::optional<DocumentCountQuery> TDane::DocumentCountApart() const {
    if (!att_.isOpen() || !pending_.isEmpty()) return std::nullopt;
    return MakeDocumentCountQuery(params_, formsQuery_.countSql(), formsQuery_.params);
}

QList<FormRow> TDane::DocumentsAfter(const FormRow* row, int count) {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    return formsQuery_.readWindow(att_, windowTransaction(), false, row, count, 0);
}

QList<FormRow> TDane::DocumentsBefore(const FormRow* row, int count) {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    QList<FormRow> rows = formsQuery_.readWindow(att_, windowTransaction(), true, row, count, 0);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<FormRow> TDane::DocumentsAt(int first, int count, int total) {
    first = qMax(0, first);
    count = qMin(count, total - first);
    if (count <= 0) return {};
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    // Counted from the nearer end: the rows skipped are read through the index, one by one.
    if (first <= total - (first + count))
        return formsQuery_.readWindow(att_, windowTransaction(), false, nullptr, count, first);
    QList<FormRow> rows =
        formsQuery_.readWindow(att_, windowTransaction(), true, nullptr, count, total - (first + count));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QStringList TDane::DocumentWindowPlans(const FormRow& row) {
    return formsQuery_.windowPlans(att_, listTransaction(), row);
}

void TDane::OpenDocumentsOfType(const QString& formType) {
    selectFormType_ = formType;
    openSelectForm();
}

void TDane::OpenLastYearDocuments(const QString& formType) {
    db_old_Forms_.close();
    if (oldTx_ && oldTx_->isActive()) {
        try {
            oldTx_->rollback();
        } catch (const std::exception&) {
        }
    }
    oldTx_.reset();
    try {
        if (oldAtt_.isOpen()) oldAtt_.close();
    } catch (const std::exception&) {
    }
    fb::ConnectParams p;
    p.user = konfig_.OLD_Uzytkownik;
    p.password = konfig_.OLD_Haslo;
    p.database = ConnectionString(konfig_.OLD_AdresSieciowySerwera, konfig_.OLD_BazaDanych);
    try {
        oldAtt_ = fb::Attachment::open(p);
    } catch (const fb::Error&) {
        ShowBox(BoxWarning, QStringLiteral("Błąd otwarcia ubiegłorocznej bazy dokumentów\n") + p.database);
    }
    if (!oldAtt_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych ") + p.database);
    oldTx_ = oldAtt_.startTransaction(true);
    // The columns its picker shows; last year's database may lack this year's others.
    db_old_Forms_.assign(
        ReadFormRows(oldAtt_, *oldTx_,
                     QStringLiteral("select FOR_ID, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, FOR_TYP, "
                                    "FOR_DATA_WYPELNIENIA from FORMS where FOR_TYP = ? "
                                    "order by FOR_NAZWISKO, FOR_IMIE"),
                     {formType}, FormsList::OldForms));
}

std::optional<FormRow> TDane::DocumentById(int forId) {
    QList<FormRow> rows =
        ReadFormRows(att_, Transakcja(), QStringLiteral("select * from FORMS where FOR_ID = ?"), {forId},
                     FormsList::Forms);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<FormRow> TDane::AttachmentsOf(int masterId) {
    // The declaration's key leads the order (it is the same for every row): Firebird then sorts
    // the few rows found through FORMS_MASTER_TYP instead of walking the type index past all.
    return ReadFormRows(
        att_, Transakcja(),
        QStringLiteral("select * from FORMS where FOR_MASTER_ID = ? order by FOR_MASTER_ID, FOR_TYP, FOR_ID"),
        {masterId}, FormsList::Zalaczniki);
}

std::optional<FormRow> TDane::OpenDocument(int forId) {
    const QList<FormRow> rows = ReadFormRows(
        att_, Transakcja(), ListSelect(QStringLiteral("where FOR_ID = ?")), {forId}, FormsList::Forms);
    if (rows.isEmpty()) return std::nullopt;
    const FormRow& row = rows.first();
    formsQuery_ = DocumentListQuery::Where(QStringLiteral("FOR_ID = ?"),
                                           {row.FOR_MASTER_ID ? *row.FOR_MASTER_ID : forId});
    openForms();
    if (row.FOR_MASTER_ID && !db_Zalaczniki_.locate(forId)) return std::nullopt;
    return row;
}

QString TDane::DocumentText(int forId, FormsList list) {
    const bool lastYear = list == FormsList::OldForms;
    fb::Attachment& att = lastYear ? oldAtt_ : att_;
    if (lastYear && !(oldTx_ && oldTx_->isActive()))
        throw fb::Error(QStringLiteral("Brak połączenia z ubiegłoroczną bazą danych"));
    fb::Transaction& tx = lastYear ? *oldTx_ : Transakcja();
    const QList<QVariantList> rows =
        att.rows(tx, QStringLiteral("select FOR_DANE from FORMS where FOR_ID = ?"), {forId});
    if (rows.isEmpty()) return QString();
    const QString text = rows.first().value(0).toString();
    return text.isNull() ? QStringLiteral("") : text; // a document without text is still there
}

QString TDane::DocumentIdentity(const FormRow& row) {
    QString identity = FormDisplayName(row.FOR_TYP);
    const QString name = (row.FOR_NAZWISKO + u' ' + row.FOR_IMIE).trimmed();
    if (!name.isEmpty()) identity += u' ' + name;
    if (!row.FOR_NIP.trimmed().isEmpty())
        identity += QStringLiteral(" (NIP/PESEL %1)").arg(row.FOR_NIP.trimmed());
    if (row.FOR_ID > 0) identity += QStringLiteral(", nr %1").arg(row.FOR_ID);
    return identity.trimmed();
}

// The texts of the two outcomes a person must not mistake for a plain failure.
QString TDane::LockedMessage(const QString& identity) {
    return QStringLiteral("Dokument %1 jest w tej chwili zmieniany na innym stanowisku.\n"
                          "Zmiany nie zostały zapisane - spróbuj zapisać ponownie za chwilę.")
        .arg(identity);
}

QString TDane::OutcomeUnknownMessage(const QString& identity, const QString& reason) {
    return QStringLiteral("Nie wiadomo, czy zmiany zostały zapisane: zatwierdzanie ich w bazie danych "
                          "przerwał błąd.\nDokument: %1\nPrzyczyna: %2\n\n"
                          "Sprawdź na liście dokumentów, czy dokument jest zapisany, zanim zapiszesz go "
                          "ponownie.")
        .arg(identity, reason);
}

void TDane::writeRow(int forId, const std::function<void()>& write) {
    try {
        write();
    } catch (const fb::Error& e) {
        if (!e.isLockConflict()) throw;
        QString identity = QStringLiteral("nr %1").arg(forId);
        try {
            const QList<FormRow> rows =
                ReadFormRows(att_, Transakcja(), ListSelect(QStringLiteral("where FOR_ID = ?")), {forId},
                             FormsList::Forms);
            if (!rows.isEmpty()) identity = DocumentIdentity(rows.first());
        } catch (const std::exception&) {
        }
        throw DocumentLocked(LockedMessage(identity).toStdString());
    }
}

void TDane::refreshListed(int forId) {
    for (FormsDataSet* ds : {&db_Forms_, &db_SelectForm_, &db_Zalaczniki_}) {
        const int index = ds->indexOf(forId);
        if (index >= 0) refreshRow(*ds, index);
    }
}

// ---------------------------------------------------------------------------------------------
// Documents

void TDane::LoadDocument(FormDocument& form, bool fromAttachments, const QString& text, bool skipSeries) {
    const FormsDataSet& ds = fromAttachments ? db_Zalaczniki_ : db_Forms_;
    const FormRow empty;
    const FormRow& row = ds.current() ? *ds.current() : empty;
    // The list holds no texts: the document's own are read now, by its id.
    QString storedText, notes, series = row.FOR_SERIES;
    if (ds.current()) {
        const QList<QVariantList> stored =
            att_.rows(Transakcja(),
                      QStringLiteral("select FOR_DANE, FOR_NOTATKI, FOR_SERIES from FORMS where FOR_ID = ?"),
                      {row.FOR_ID});
        if (!stored.isEmpty()) {
            storedText = stored.first().value(0).toString();
            notes = stored.first().value(1).toString();
            series = stored.first().value(2).toString();
        }
    }
    series = series.trimmed();
    const QString fieldText = text.trimmed().isEmpty() ? storedText : text;
    if (!skipSeries) form.ExpandSeries(series);
    form.ApplyDocumentText(fieldText);
    Notatki = notes;
}

bool TDane::SaveDocument(bool isNew, FormDocument& form, bool toAttachments) {
    FormsDataSet& ds = toAttachments ? db_Zalaczniki_ : db_Forms_;
    const QString fieldText = form.BuildDocumentText();
    const KeyValues keys = form.keyValues();
    FormRow row;
    if (!isNew) {
        if (!ds.current()) throw std::runtime_error("Brak dokumentu do zapisania");
        row = *ds.current();
    }
    const QString oldText = isNew ? QString() : DocumentText(row.FOR_ID);
    if (toAttachments) {
        // An attachment without its declaration would be lost to every list.
        const FormRow* master = db_Forms_.current();
        if (!master) throw std::runtime_error("Brak dokumentu głównego dla załącznika");
        row.FOR_MASTER_ID = master->FOR_ID;
    }
    row.FOR_DANE = fieldText;
    row.FOR_NIP = keys.nip;
    row.FOR_NAZWISKO = keys.nazwisko;
    row.FOR_IMIE = keys.imie;
    row.FOR_TYP = form.typeCode().toUpper();
    row.FOR_DATA_WYPELNIENIA = QDate::currentDate();
    row.FOR_FIRMA = company_;
    row.FOR_NOTATKI = Notatki;
    row.FOR_KOREKTA = keys.korekta;
    row.FOR_SERIES = keys.series;
    post(ds, row, isNew);
    return fieldText != oldText;
}

void TDane::post(FormsDataSet& ds, FormRow row, bool isNew) {
    fb::Transaction& tx = Transakcja();
    if (isNew) {
        // The key column holds 32-bit numbers: a generator moved past them saves nothing.
        const qint64 id = att_.nextValue(tx, QStringLiteral("GEN_FORMS_ID"));
        if (id <= 0 || id > std::numeric_limits<int>::max())
            throw std::runtime_error(QStringLiteral("Nie zapisano dokumentu: licznik numerów dokumentów "
                                                    "(GEN_FORMS_ID = %1) jest poza zakresem numerów")
                                         .arg(id)
                                         .toStdString());
        row.FOR_ID = int(id);
    }
    int index = ds.currentIndex();
    if (isNew) {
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
        att_.execute(tx, kInsertForm, values);
        ds.append(row);
        index = int(ds.rows_.size()) - 1;
    } else {
        const QVariantList values{
            TextParam(row.FOR_NIP, 13),          TextParam(row.FOR_NAZWISKO, 50), TextParam(row.FOR_IMIE, 50),
            TextParam(row.FOR_TYP, 13),          TextParam(row.FOR_DANE),         TextParam(row.FOR_NOTATKI),
            DateParam(row.FOR_DATA_WYPELNIENIA), TextParam(row.FOR_FIRMA, 50),    IntParam(row.FOR_MASTER_ID),
            IntParam(row.FOR_KOREKTA),           TextParam(row.FOR_SERIES, 256),  row.FOR_ID};
        writeRow(row.FOR_ID, [&] { att_.execute(tx, kSaveForm, values); });
    }
    pending_.append(DocumentIdentity(row));
    refreshRow(ds, index);
    ds.moveTo(index); // a new row becomes the current one
    // The declaration's row shows what its attachments make of it.
    if (row.FOR_MASTER_ID) refreshListed(*row.FOR_MASTER_ID);
}

void TDane::refreshRow(FormsDataSet& ds, int index) {
    const int id = ds.rows_[index].FOR_ID;
    QList<FormRow> rows =
        ReadFormRows(att_, Transakcja(), ListSelect(QStringLiteral("where FOR_ID = ?")), {id}, ds.kind());
    if (!rows.isEmpty()) ds.rows_[index] = rows.first();
}

void TDane::UpdateFormColumn(int forId, FormColumn column, const QVariant& value) {
    QString name;
    QVariant stored = value;
    switch (column) {
    case FormColumn::Remark: {
        const QString text = value.toString().left(250); // the length of the list's field
        stored = text.isEmpty() ? QVariant() : QVariant(text);
        name = QStringLiteral("FOR_UWAGI");
        break;
    }
    case FormColumn::Notes:
        stored = value.toString().isEmpty() ? QVariant() : value;
        name = QStringLiteral("FOR_NOTATKI");
        break;
    case FormColumn::Type:
        stored = value.toString().toUpper().left(13);
        name = QStringLiteral("FOR_TYP");
        break;
    case FormColumn::Date:
        name = QStringLiteral("FOR_DATA_WYPELNIENIA");
        break;
    case FormColumn::Master:
        name = QStringLiteral("FOR_MASTER_ID");
        break;
    }
    writeRow(forId, [&] {
        att_.execute(Transakcja(), QStringLiteral("update FORMS set %1 = ? where FOR_ID = ?").arg(name),
                     {stored, forId});
    });
    pending_.append(QStringLiteral("nr %1").arg(forId));
    refreshListed(forId);
}

QList<FormRow> TDane::CurrentAttachments(bool withTexts) {
    const FormRow* master = db_Forms_.current();
    if (!master) return {};
    // As stored now, in the working transaction: those saved while the declaration is open count.
    // The texts come with the rows: the list tells attachments of one type apart by what their
    // texts say (a PIT/ZG's country).
    QList<FormRow> rows = ReadFormRows(att_, Transakcja(),
                                       QStringLiteral("select ") + ListColumns().join(QStringLiteral(", ")) +
                                           QStringLiteral(", FOR_DANE from FORMS where FOR_MASTER_ID = ? "
                                                          "order by FOR_MASTER_ID, FOR_TYP, FOR_ID"),
                                       {master->FOR_ID}, FormsList::Zalaczniki);
    for (FormRow& r : rows) {
        const QString text = r.FOR_DANE.isNull() ? QStringLiteral("") : r.FOR_DANE;
        r.C_FOR_TYP = AttachmentListCaption(r.FOR_TYP, text);
        r.FOR_DANE = withTexts ? text : QString();
    }
    return rows;
}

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

int TDane::CopyWithAttachments() {
    const FormRow* source = db_Forms_.current();
    if (!source) return 0;
    const int sourceId = source->FOR_ID;
    int copyId = 0;
    // No half copy: a copy without some of its attachments would pass for a whole one.
    CommitOrRollBack([&] {
        DuplicateRecord(db_Forms_);
        copyId = db_Forms_.current()->FOR_ID;
        UpdateFormColumn(copyId, FormColumn::Date, QDate::currentDate());
        // Back on the source, the attachment list shows its attachments.
        if (!db_Forms_.locate(sourceId)) throw std::runtime_error("Brak dokumentu do skopiowania");
        QList<int> attachments;
        for (const FormRow& r : db_Zalaczniki_.rows())
            attachments.append(r.FOR_ID);
        // An attachment keeps its text, type, remark and date; it belongs to the copy.
        for (int id : attachments) {
            if (!db_Zalaczniki_.locate(id)) continue;
            DuplicateRecord(db_Zalaczniki_);
            UpdateFormColumn(db_Zalaczniki_.current()->FOR_ID, FormColumn::Master, copyId);
        }
        db_Forms_.locate(copyId);
    });
    return copyId;
}

int TDane::CopyAttachment() {
    DuplicateRecord(db_Zalaczniki_);
    const int copy = db_Zalaczniki_.current()->FOR_ID;
    UpdateFormColumn(copy, FormColumn::Date, QDate::currentDate());
    UpdateFormColumn(copy, FormColumn::Remark, QString());
    UpdateFormColumn(copy, FormColumn::Notes, QString());
    return copy;
}

OppLoadResult TDane::LoadOppList(const QString& path) {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    return ::LoadOppList(att_, path);
}

TDane::ReportRows TDane::RunReportQuery(const QString& sql, const QVariantList& params, int maxRows) {
    if (!att_.isOpen()) throw fb::Error(QStringLiteral("Brak połączenia z bazą danych"));
    return RunScriptQuery(att_, sql, params, maxRows);
}

ReferenceCounts TDane::CountReferenceRows() {
    ReferenceCounts counts;
    fb::Transaction& tx = Transakcja();
    counts.taxOffices = att_.scalar(tx, QStringLiteral("select count(*) from URZEDY_SKARBOWE")).toLongLong();
    counts.organisations = att_.scalar(tx, QStringLiteral("select count(*) from LISTA_OPP")).toLongLong();
    return counts;
}

void TDane::DuplicateRecord(FormsDataSet& ds) {
    const FormRow* source = ds.current();
    if (!source) throw std::runtime_error("Brak dokumentu do skopiowania");
    fb::Transaction& tx = Transakcja();
    FormRow copy = *source;
    copy.FOR_ID = decltype(copy.FOR_ID)(att_.nextValue(tx, QStringLiteral("GEN_FORMS_ID")));
    // Copied inside the database: the texts never travel through the list.
    att_.execute(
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
    pending_.append(DocumentIdentity(copy));
    ds.append(copy);
    const int index = int(ds.rows_.size()) - 1;
    refreshRow(ds, index);
    ds.moveTo(index);
}

void TDane::DeleteRecord(FormsDataSet& ds) {
    const FormRow* row = ds.current();
    if (!row) throw std::runtime_error("Brak dokumentu do usunięcia");
    const int id = row->FOR_ID;
    const std::optional<int> master = row->FOR_MASTER_ID;
    const QString identity = DocumentIdentity(*row);
    writeRow(id,
             [&] { att_.execute(Transakcja(), QStringLiteral("delete from FORMS where FOR_ID = ?"), {id}); });
    pending_.append(identity);
    const int index = ds.current_;
    ds.rows_.removeAt(index);
    ds.dropped_.insert(id);
    ds.written_.remove(id);
    ds.current_ = -1;
    ds.moveTo(qMin(index, int(ds.rows_.size()) - 1));
    if (&ds == &db_Forms_ && ds.current_ < 0 && ds.scrolled_) ds.scrolled_();
    if (master) refreshListed(*master);
}

void TDane::CommitAndRefresh(bool commit) {
    if (commit) {
        if (tx_ && tx_->isActive()) {
            try {
                tx_->commit();
            } catch (const std::exception& e) {
                // The server may have kept the work and lost only the answer.
                const QString documents =
                    pending_.isEmpty() ? QStringLiteral("-") : pending_.join(QStringLiteral("; "));
                throw CommitOutcomeUnknown(
                    OutcomeUnknownMessage(documents, QString::fromUtf8(e.what()).simplified()).toStdString());
            }
        }
        pending_.clear();
        // Kept. The lists hold the rows written, each read again when it was written; nothing
        // from here on may turn the save into a failure.
        if (afterCommit) {
            try {
                afterCommit();
            } catch (...) {
            }
        }
        if (!operatorsOpen_) {
            try {
                openOperators(); // a database given its operator tables on opening lists them now
            } catch (const std::exception&) {
            }
        }
        return;
    }

    auto remembered = [](const FormsDataSet& ds) -> std::optional<int> {
        if (!ds.isOpen() || !ds.current()) return std::nullopt;
        return ds.current()->FOR_ID;
    };
    const std::optional<int> forms = remembered(db_Forms_);
    const std::optional<int> select = remembered(db_SelectForm_);
    const std::optional<int> attachments = remembered(db_Zalaczniki_);
    const bool selectWasOpen = db_SelectForm_.isOpen();

    pending_.clear();
    db_Forms_.close();
    db_SelectForm_.close();
    db_Zalaczniki_.close();
    db_Operator_.clear();
    operatorsOpen_ = false;
    closeListCursors();
    if (tx_ && tx_->isActive()) tx_->rollback();
    if (!att_.isOpen()) return;

    // Rolled back: the lists are read anew, on the rows they were on.
    try {
        openForms();
        if (forms) db_Forms_.locate(*forms);
    } catch (const std::exception&) {
    }
    try {
        if (selectWasOpen || !selectFormType_.isNull()) {
            openSelectForm();
            if (select) db_SelectForm_.locate(*select);
        }
    } catch (const std::exception&) {
    }
    try {
        if (!db_Zalaczniki_.isOpen()) openZalaczniki();
        if (attachments) db_Zalaczniki_.locate(*attachments);
    } catch (const std::exception&) {
    }
    try {
        openOperators();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------------------
// Program password and reference lists

void TDane::LoadProgramPassword() {
    konfig_.HasloProgramu.clear();
    if (!operatorsOpen_ || db_Operator_.isEmpty()) return;
    konfig_.HasloProgramu = DecodePassword(db_Operator_.first().OP_PASS);
}

void TDane::StoreProgramPassword() {
    if (!operatorsOpen_) throw std::runtime_error("Brak listy operatorów");
    const QString encoded = EncodePassword(konfig_.HasloProgramu);
    fb::Transaction& tx = Transakcja();
    if (db_Operator_.isEmpty()) {
        OperatorRow r;
        r.OP_ID = int(att_.nextValue(tx, QStringLiteral("GEN_OP_ID")));
        r.OP_PASS = encoded;
        att_.execute(tx, QStringLiteral("insert into OPERATOR (OP_ID, OP_PASS) values (?, ?)"),
                     {r.OP_ID, TextParam(encoded)});
        db_Operator_.append(r);
    } else {
        OperatorRow& r = db_Operator_.first();
        att_.execute(tx, QStringLiteral("update OPERATOR set OP_PASS = ? where OP_ID = ?"),
                     {TextParam(encoded), r.OP_ID});
        r.OP_PASS = encoded;
    }
}

QList<TaxOffice> TDane::SearchTaxOffices(const QString& text) {
    return ::SearchTaxOffices(att_, Transakcja(), text);
}

QList<Organisation> TDane::SearchOrganisations(const QString& text) {
    return ::SearchOrganisations(att_, Transakcja(), text);
}
