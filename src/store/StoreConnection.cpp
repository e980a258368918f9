/*
 * Holds the program's main database connection and the transactions on it: a work transaction for
 * documents, a separate list transaction, and a read-only transaction on the previous year's
 * database. Each transaction is started lazily and replaced once it has ended. commit, rollback
 * and close decide the fate of the work, and a failed commit is reported as an unknown outcome
 * that names the pending_ entries. The free functions turn engine messages into failure kinds and
 * texts for the user.
 */
#include "store/StoreConnection.h"

#include "store/DocumentCounter.h"

#include <QFileInfo>

#include "store/DatabaseCreation.h"
#include "store/GlobalKonfig.h"
#include "store/StoreMessages.h"
#include "util/Interaction.h"
#include "util/TaxYear.h"

ConnectFailure ClassifyConnectFailure(const QString& server, const QString& path,
                                      const QString& engineMessage) {
    // Lock wording is tested first, so a locked database is InUse whatever else the message says.
    // A local path (empty server) is then judged by whether the file exists; a remote one only by
    // the engine's words.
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

// A person must not mistake this outcome for a plain failure.
QString OutcomeUnknownMessage(const QString& identity, const QString& reason) {
    return StoreMessage(StoreMsg::CommitOutcomeUnknown, identity, reason);
}

QString DatabaseInUseMessage(const QString& database, const QString& engineMessage) {
    return StoreMessage(StoreMsg::DatabaseInUse, database, ProgramTitle()) + QStringLiteral("\n\n") +
           StoreMessage(StoreMsg::EngineSaid, engineMessage.trimmed());
}

void StoreConnection::setParams() {
    // The parameters are rebuilt from konfig_ each time, and they must be set before open().
    params_ = fb::ConnectParams{};
    params_.user = konfig_.Uzytkownik;
    params_.password = konfig_.Haslo;
    databaseName_ = ConnectionString(konfig_.AdresSieciowySerwera, konfig_.BazaDanych);
    params_.database = databaseName_;
}

void StoreConnection::open() {
    att_ = fb::Attachment::open(params_);
}

void StoreConnection::close(bool commit) {
    // A list counted apart (on a connection of its own) ends before this one does.
    WaitForCountsApart();
    // pending_ is cleared first, since after a close no commit outcome is left to report for it.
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

void StoreConnection::requireOpen() const {
    if (!att_.isOpen()) throw fb::Error(StoreMessage(StoreMsg::NoConnection));
}

fb::Transaction& StoreConnection::work() {
    requireOpen();
    // The work transaction is started lazily. It is read-write, and it is given
    // konfig_.CzasOczekiwania.
    if (!tx_ || !tx_->isActive()) tx_ = att_.startTransaction(false, konfig_.CzasOczekiwania);
    return *tx_;
}

fb::Transaction& StoreConnection::lists() {
    requireOpen();
    if (!listTx_ || !listTx_->isActive()) listTx_ = att_.startListTransaction();
    return *listTx_;
}

void StoreConnection::endListTransaction() {
    // Commit errors are ignored, and the optional is reset either way, so the next lists() starts
    // a new transaction.
    if (listTx_ && listTx_->isActive()) {
        try {
            listTx_->commit();
        } catch (const std::exception&) {
        }
    }
    listTx_.reset();
}

void StoreConnection::commit() {
    if (tx_ && tx_->isActive()) {
        try {
            tx_->commit();
        } catch (const std::exception& e) {
            // The server may have kept the work and lost only the answer.
            const QString documents =
                pending_.isEmpty() ? QStringLiteral("-") : pending_.join(QStringLiteral("; "));
            // The throw skips the clearing below, so pending_ still names the documents whose fate
            // is unknown. "-" stands for none.
            throw CommitOutcomeUnknown(
                OutcomeUnknownMessage(documents, QString::fromUtf8(e.what()).simplified()).toStdString());
        }
    }
    pending_.clear();
}

void StoreConnection::rollback() {
    pending_.clear();
    if (tx_ && tx_->isActive()) tx_->rollback();
}

int StoreConnection::databaseYear() {
    // Reads through work(), so it starts a work transaction if none is active.
    return att_.scalar(work(), QStringLiteral("select WER_VER from WERSJA")).toInt();
}

void StoreConnection::openLastYear() {
    // Any earlier previous-year transaction and connection are dropped, with errors ignored,
    // before reconnecting.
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
        // A failed open shows a warning and then throws below, because oldAtt_ stays closed. A
        // success gets a read-only transaction.
        ShowBox(BoxWarning, StoreMessage(StoreMsg::LastYearOpenFailed, p.database));
    }
    if (!oldAtt_.isOpen()) throw fb::Error(StoreMessage(StoreMsg::NoConnectionTo, p.database));
    oldTx_ = oldAtt_.startTransaction(true);
}

fb::Transaction& StoreConnection::lastYearTransaction() {
    // Valid only after a successful openLastYear.
    if (!(oldTx_ && oldTx_->isActive())) throw fb::Error(StoreMessage(StoreMsg::NoLastYearConnection));
    return *oldTx_;
}
