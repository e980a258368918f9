/*
 * Implements the send and upo commands behind RunEfileCommand. Options are removed from the
 * argument list with takeOption and takeFlag, and any argument left over is a usage error. The
 * database address, user and password become a DatabaseTarget for a FilingStore. send checks the
 * gateway, then either files one document with a given amount, or walks the stored main documents,
 * matches each filer's identifier against an amounts file and sends the matched ones in one batch
 * through SendBatch. Each outcome becomes an exit status and a tab-separated verdict line; upo
 * writes the first stored receipt of a document to a file or to standard output.
 */
#include "cli/EfileCommands.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <cstdio>
#include <stdexcept>

#include "cli/CliMessages.h"
#include "cli/CliSupport.h"
#include "efile/Filing.h"
#include "forms/FormTypes.h"
#include "store/DatabaseCreation.h"
#include "store/GlobalKonfig.h"
#include "util/Encoding.h"
#include "xml/DeclarationExport.h"

namespace {

// Removes --db, --user and --password from args so the caller's leftover check no longer sees
// them, and hands back db for the caller's emptiness check. A missing user or password falls back
// to the built-in default, but one given explicitly is used even when empty.
DatabaseTarget storeTarget(QStringList& args, QString* db) {
    bool hasUser = false, hasPassword = false;
    *db = takeOption(args, QStringLiteral("--db"));
    const QString user = takeOption(args, QStringLiteral("--user"), &hasUser);
    const QString password = takeOption(args, QStringLiteral("--password"), &hasPassword);
    return ParseDatabaseAddress(*db, hasUser ? user : QString::fromLatin1(kDefaultUser),
                                hasPassword ? password : QString::fromLatin1(kDefaultPassword));
}

// Accepts only a whole number above zero: "0", "-3" or "12a" raise a UsageError naming the text,
// so callers never get an id below 1.
int documentId(const QString& text) {
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id <= 0) throw UsageError(CliMessage(CliMsg::NotADocumentNumber).arg(text).toStdString());
    return id;
}

// As every error of the tool: one line on standard error.
void err(const QString& text) {
    PrintErrorLine(text);
}

// Pending and error both end in status 2, so a filing without a final answer counts like a hard
// failure rather than a refusal.
int exitStatus(const efile::FilingOutcome& o) {
    switch (o.kind) {
    case efile::FilingOutcome::UpoReceived:
        return 0;
    case efile::FilingOutcome::Rejected:
    case efile::FilingOutcome::Refused:
        return 1;
    case efile::FilingOutcome::Pending:
    case efile::FilingOutcome::Error:
        break;
    }
    return 2;
}

// The message is simplified so a multi-line reason stays on one output line; a received UPO shows
// its receipt number and reception time instead of a message.
QString verdict(const efile::FilingOutcome& o) {
    switch (o.kind) {
    case efile::FilingOutcome::UpoReceived:
        return CliMessage(CliMsg::VerdictUpo) + u'\t' + o.receipt.number + u'\t' + o.receipt.receivedAt;
    case efile::FilingOutcome::Rejected:
        return CliMessage(CliMsg::VerdictRejected) + u'\t' + o.message.simplified();
    case efile::FilingOutcome::Refused:
        return CliMessage(CliMsg::VerdictNotSent) + u'\t' + o.message.simplified();
    case efile::FilingOutcome::Pending:
        return CliMessage(CliMsg::VerdictPending) + u'\t' + o.message.simplified();
    case efile::FilingOutcome::Error:
        break;
    }
    return CliMessage(CliMsg::VerdictError) + u'\t' + o.message.simplified();
}

// "PESEL-or-NIP;amount" per line; blank lines and lines starting with "#" are skipped.
QHash<QString, qint64> readAmounts(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(CliMessage(CliMsg::CannotRead).arg(path, f.errorString()).toStdString());
    QHash<QString, qint64> amounts;
    int n = 0;
    // n counts every physical line, blank and comment lines included, so an error such as
    // "amounts.txt:7: expected IDENTIFIER;AMOUNT" points at the seventh line of the file.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        ++n;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u';');
        // ParseAmount is only called when there are exactly two fields; a line such as "123;4;5"
        // or "123;abc" stops the whole read instead of being skipped.
        const std::optional<qint64> amount = parts.size() == 2 ? efile::ParseAmount(parts[1]) : std::nullopt;
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || !amount)
            throw std::runtime_error(
                QStringLiteral("%1:%2: expected IDENTIFIER;AMOUNT").arg(path).arg(n).toStdString());
        // A repeated identifier overwrites the earlier amount, so the last line for a taxpayer
        // wins.
        amounts.insert(parts[0].trimmed(), *amount);
    }
    return amounts;
}

int sendCommand(QStringList args, const Output& out) {
    QString db;
    const DatabaseTarget target = storeTarget(args, &db);
    bool hasId = false, hasAmount = false, hasGateway = false, hasAmounts = false, hasType = false;
    const QString idText = takeOption(args, QStringLiteral("--id"), &hasId);
    const QString amountText = takeOption(args, QStringLiteral("--amount"), &hasAmount);
    const QString gatewayText = takeOption(args, QStringLiteral("--gateway"), &hasGateway);
    const QString amountsFile = takeOption(args, QStringLiteral("--amounts"), &hasAmounts);
    const QString typeName = takeOption(args, QStringLiteral("--type"), &hasType);
    const bool all = takeFlag(args, QStringLiteral("--all"));
    // With --all, --id and --amount are forbidden and --amounts is required; without it, both --id
    // and --amount are required. Any unconsumed argument, an unknown option included, also fails
    // here.
    if (db.isEmpty() || !args.isEmpty() ||
        (all ? (hasId || hasAmount || !hasAmounts) : (!hasId || !hasAmount)))
        throw UsageError("send: expected --db DB --id N --amount AMOUNT [--gateway test|production|URL] "
                         "or --db DB --all [--type TYPE] --amounts FILE");

    const EfileSettings settings = EfileSettings::Load();
    // An empty result means the --gateway text was not recognised; a recognised URL is then
    // checked by GatewayUrlProblem before any store is opened.
    const QString gateway = settings.resolveGateway(gatewayText);
    if (gateway.isEmpty()) throw UsageError(("send: unknown gateway " + gatewayText).toStdString());
    if (const QString problem = GatewayUrlProblem(QUrl(gateway)); !problem.isEmpty())
        throw UsageError(problem.toStdString());

    FilingStore store(target);
    efile::Filer filer(store, settings, gateway);
    if (!all) {
        const int id = documentId(idText);
        const std::optional<qint64> amount = efile::ParseAmount(amountText);
        if (!amount)
            throw UsageError("send: the amount is not a non-negative amount with at most two decimals");
        const efile::FilingOutcome o = filer.send(id, *amount);
        const int status = exitStatus(o);
        // In single mode only a received UPO prints a verdict line; any other outcome prints just
        // its message on standard error, and the status tells which kind it was.
        if (status == 0)
            out.write(verdict(o) + u'\n');
        else
            err(o.message);
        return status;
    }

    QString type;
    if (hasType) {
        const FormType* t = FindFormType(typeName);
        if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(typeName).toStdString());
        type = t->typeCode();
    }
    const QHash<QString, qint64> amounts = readAmounts(amountsFile);
    // Each document's taxpayer decides its amount; documents without one are not sent.
    QList<efile::BatchItem> items;
    QList<int> ids;
    int status = 0;
    for (const auto& [id, typeCode] : store.mainDocuments(type)) {
        if (!FindDeclarationMapping(typeCode)) continue; // a form without e-declaration
        // A refusal from the preview gives a not-sent line with an empty identifier column and
        // raises the status to at least 1; the document is not added to the batch.
        const efile::FilingPreview p = filer.preview(id);
        if (!p.refusal.isEmpty()) {
            out.write(QStringLiteral("%1\t\t%2\t%3\n")
                          .arg(id)
                          .arg(CliMessage(CliMsg::VerdictNotSent), p.refusal.simplified()));
            status = qMax(status, 1);
            continue;
        }
        if (!amounts.contains(p.filer.id())) {
            out.write(
                QStringLiteral("%1\t%2\t%3\t").arg(id).arg(p.filer.id(), CliMessage(CliMsg::VerdictNotSent)) +
                CliMessage(CliMsg::NoAmount).arg(p.filer.id()) + u'\n');
            status = qMax(status, 1);
            continue;
        }
        // ids is kept in step with items, because the printing loop pairs outcome i with ids[i].
        items.append({id, amounts.value(p.filer.id())});
        ids.append(id);
    }
    const QList<efile::FilingOutcome> outcomes = efile::SendBatch(filer, items);
    for (int i = 0; i < outcomes.size(); ++i) {
        out.write(QStringLiteral("%1\t\t").arg(ids[i]) + verdict(outcomes[i]) + u'\n');
        // In batch mode a pending or error outcome (status 2) is counted as 1, so the batch status
        // is only ever 0 or 1.
        status = qMax(status, exitStatus(outcomes[i]) == 2 ? 1 : exitStatus(outcomes[i]));
    }
    return status;
}

int upoCommand(QStringList args) {
    QString db;
    const DatabaseTarget target = storeTarget(args, &db);
    bool hasId = false, toFile = false;
    const QString idText = takeOption(args, QStringLiteral("--id"), &hasId);
    const QString file = takeOption(args, QStringLiteral("-o"), &toFile);
    if (db.isEmpty() || !hasId || !args.isEmpty() || (toFile && file.isEmpty()))
        throw UsageError("upo: expected --db DB --id N [-o FILE]");
    const int id = documentId(idText);
    FilingStore store(target);
    // The document's filing rows are scanned in the store's order and the first with a non-empty
    // UPO is written; later rows are ignored.
    for (const FilingRow& r : store.forDocument(id)) {
        if (r.upo.isEmpty()) continue;
        if (toFile) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any existing file as it was.
            QSaveFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(r.upo) != r.upo.size() || !f.commit())
                throw std::runtime_error(
                    CliMessage(CliMsg::CannotWrite).arg(file, f.errorString()).toStdString());
        } else {
            // The stored bytes go straight to stdout, bypassing Output, so the receipt is written
            // unchanged.
            std::fwrite(r.upo.constData(), 1, size_t(r.upo.size()), stdout);
        }
        return 0;
    }
    err(CliMessage(CliMsg::NoUpo).arg(id));
    return 1;
}

} // namespace

// Any command name other than "send" runs upo.
int RunEfileCommand(const QString& command, QStringList args, bool utf8) {
    Output out;
    out.utf8 = utf8;
    if (command == u"send") return sendCommand(args, out);
    return upoCommand(args);
}
