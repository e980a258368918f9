#pragma once
// The sends of e-declarations kept with their documents (table WYSYLKI): one row per send, written
// in transactions of its own so that a send is kept whatever happens to the editor's pending
// work, and never overwritten by a later send.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/DatabaseCreation.h"
#include "store/Firebird.h"

// The receipt's fields kept beside it.
struct FilingReceipt {
    QString number;     // NumerReferencyjny
    QString receivedAt; // DataWplyniecia, as the receipt gives it
    QString officeCode; // KodUrzedu
    QString formCode;   // KodFormularza
    QString ident1;     // NIP1 / PESEL1
    QString ident2;     // NIP2 / PESEL2
    QString digest;     // SkrotDokumentu
};

struct FilingRow {
    int id = 0;
    int forId = 0;
    QDateTime sentAt;
    QString gateway; // the address sent to
    QString refId;
    std::optional<int> status;
    QString statusText;
    QDateTime polledAt;
    QByteArray document; // the bytes sent
    QByteArray upo;      // the receipt exactly as it came, empty until then
    FilingReceipt receipt;
    QString taxpayerId; // NIP or PESEL of the authorisation data
};

// What the registry shows of a document's sends.
enum class FilingState { NotSent, Pending, UpoReceived, Rejected };
struct FilingSummary {
    FilingState state = FilingState::NotSent;
    QString receivedAt; // UpoReceived: DataWplyniecia
    std::optional<int> status;
};
// The state of a document from its sends (any order): a receipt once received stays; otherwise
// the newest send decides.
FilingSummary SummariseFilings(const QList<FilingRow>& rows);
// "Nie wysłano", "Wysłano, oczekuje na UPO", "UPO z dnia DD.MM.RRRR", "Odrzucono".
QString FilingStateText(const FilingSummary& summary);
QStringList FilingStateFilterTexts(); // the filter's items, in FilingState order

// A stored main document as an export reads it: its text and its attachments in list order.
struct StoredDeclaration {
    int forId = 0;
    QString typeCode;
    QString text;
    std::optional<int> masterId;
    QList<QPair<QString, QString>> attachments; // type code, text
};

class FilingStore {
public:
    // Opens an attachment of its own to the database; throws fb::Error. A database without the
    // table gets it first.
    explicit FilingStore(const DatabaseTarget& target);

    // A new send; returns its id. Committed at once.
    int insert(const FilingRow& row, std::optional<qint64> amountGrosze);
    // The outcome of a later question about a send; committed at once.
    void updateStatus(int id, int status, const QString& text);
    void storeUpo(int id, int status, const QString& text, const QByteArray& upo,
                  const FilingReceipt& receipt);

    // Sends of a document, newest first (with the sent document and the receipt).
    QList<FilingRow> forDocument(int forId);
    std::optional<FilingRow> byId(int id);
    // The state of every document that has sends, by FOR_ID (one query, no blobs read).
    QHash<int, FilingSummary> summaries();
    // A committed document (what the gateway gets is what is stored); nullopt when absent.
    std::optional<StoredDeclaration> declaration(int forId);
    // Main documents (of one type code, or all), by FOR_ID: the order of a batch.
    QList<QPair<int, QString>> mainDocuments(const QString& typeCode = QString());
    // The amount last used for this NIP/PESEL.
    std::optional<qint64> rememberedAmount(const QString& taxpayerId);

private:
    QList<FilingRow> read(const QString& where, const QVariantList& params, bool withBlobs);
    fb::Attachment att_;
};

// Adds the table to a database that lacks it (the creation script SQL/scrpt_Wysylki.sql, which
// also raises WER_SUBVER to kFilingSubversion). `att`/`tx` are used to look; nothing when present.
inline constexpr int kFilingSubversion = 2;
void EnsureFilingTables(fb::Attachment& att, fb::Transaction& tx, const DatabaseTarget& target);
