#pragma once
// The connections of the data module: the current database with the one transaction that
// carries all work on it (started on first use, ended only by a commit or a roll-back) and the
// read-only transaction the lists are read in, and last year's database, read only.
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "store/Firebird.h"

struct TGlobalKonfig;

// The commit itself failed (the connection broke while it ran, say): whether the work was kept
// is unknown, and the person must look at the list before saving again.
class CommitOutcomeUnknown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a commit whose outcome is unknown, for the documents named by `identity`.
QString OutcomeUnknownMessage(const QString& identity, const QString& reason);

// Why a database did not open: only a database that is really absent may be created anew.
enum class ConnectFailure { Missing, InUse, Other };
ConnectFailure ClassifyConnectFailure(const QString& server, const QString& path,
                                      const QString& engineMessage);
// What a person reads when another program holds the database open: the message, and the
// engine's own text after it for the record.
QString DatabaseInUseMessage(const QString& database, const QString& engineMessage);

class StoreConnection {
public:
    explicit StoreConnection(TGlobalKonfig& konfig) : konfig_(konfig) {}
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // The configured database's parameters (the connection must be closed).
    void setParams();
    QString databaseName() const { return databaseName_; }
    const fb::ConnectParams& params() const { return params_; }
    bool isOpen() const { return att_.isOpen(); }
    // Opens the configured database; throws fb::Error.
    void open();
    // Ends the work (committing it or rolling it back) and detaches. The list transaction must
    // have been ended.
    void close(bool commit);

    fb::Attachment& attachment() { return att_; }
    // The transaction of all work; started on first use. Throws without a connection.
    fb::Transaction& work();
    // The read-only transaction of the lists read on demand: they outlive the commits of the
    // working transaction, so a save does not read its list again.
    fb::Transaction& lists();
    // Commits the list transaction (its cursors closed first), quietly.
    void endListTransaction();
    // The transaction a list shown in the window is read in: unsaved work is seen only by the
    // transaction that holds it.
    fb::Transaction& window() { return hasPending() ? work() : lists(); }
    // Throws when there is no connection.
    void requireOpen() const;

    // Documents written in the open transaction, as the messages name them.
    void notePending(const QString& identity) { pending_.append(identity); }
    bool hasPending() const { return !pending_.isEmpty(); }
    // Commits the work. A failing commit throws CommitOutcomeUnknown naming the pending documents.
    void commit();
    // Rolls the work back (nothing happens without an open transaction).
    void rollback();

    // WER_VER of the open database.
    int databaseYear();

    // Last year's database, opened anew (closing the previous connection) with the configured
    // last-year settings; a warning is shown when it does not open, and the failure thrown.
    void openLastYear();
    fb::Attachment& lastYear() { return oldAtt_; }
    // Its read-only transaction; throws when it is not open.
    fb::Transaction& lastYearTransaction();

private:
    TGlobalKonfig& konfig_;
    fb::ConnectParams params_;
    QString databaseName_;
    fb::Attachment att_;
    std::optional<fb::Transaction> tx_;
    std::optional<fb::Transaction> listTx_;
    fb::Attachment oldAtt_;
    std::optional<fb::Transaction> oldTx_;
    QStringList pending_;
};
