/*
 * Implements the "db" commands of sumaris-cli on a Firebird store. RunDbCommand takes the verb and
 * the --user and --password defaults, then dispatches. create, load-opp, backup and restore take
 * their database address as a positional argument; put, get, edit and list need --db. Each store
 * verb fills a fresh TGlobalKonfig with the target in openStore before TDane opens the database. A
 * failed commit whose outcome is unknown returns 3; every other error returns 2.
 */
#include "cli/DbCommands.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli/CliMessages.h"
#include "cli/CliSupport.h"
#include "forms/FormDocument.h"
#include "store/Archive.h"
#include "store/Dane.h"
#include "store/DatabaseCreation.h"
#include "store/Firebird.h"
#include "store/GlobalKonfig.h"
#include "store/ReferenceLists.h"
#include "util/Encoding.h"
#include "util/Texts.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  sumaris-cli db create [PATH]   (no PATH: the program's own database, path printed)\n"
    "  sumaris-cli db load-opp DB FILE\n"
    "  sumaris-cli db put --db DB TYPE FILE [--master ID]\n"
    "  sumaris-cli db edit --db DB --id N FILE\n"
    "  sumaris-cli db get --db DB ID\n"
    "  sumaris-cli db list --db DB [--type T] [--filter F] [--order O]\n"
    "  sumaris-cli db backup DB FILE [--verbose]\n"
    "  sumaris-cli db restore FILE DB [--verbose]\n"
    "  (each with [--user U] [--password P]; DB and PATH: a file, or host:path on a server;\n"
    "  with a server, FILE is the backup file as the server sees it)\n"
    "  put and edit print the document's number once it is saved; status 3: the save's\n"
    "  outcome is unknown (the commit failed), check the list before saving again\n";

int toId(const QString& text) {
    bool ok = false;
    // The whole text must be a whole number: "12a" is refused as not a document number.
    const int id = text.toInt(&ok);
    if (!ok) throw UsageError(CliMessage(CliMsg::NotADocumentNumber).arg(text).toStdString());
    return id;
}

// The settings must hold the target before OpenDatabase runs, because dane was built with this
// konfig.
void openStore(TGlobalKonfig& konfig, TDane& dane, const DatabaseTarget& t) {
    konfig.AdresSieciowySerwera = t.server;
    konfig.BazaDanych = t.path;
    konfig.Uzytkownik = t.user;
    konfig.Haslo = t.password;
    dane.OpenDatabase();
}

int create(QStringList& args, const DatabaseTarget& base, const Output& out) {
    if (args.size() > 1) throw UsageError("db create: expected PATH or nothing");
    DatabaseTarget t;
    // Without a PATH, the server, path and credentials come from the saved settings, so --user and
    // --password are ignored. The address used is printed as server:path, or as the path alone for
    // a local file.
    if (args.isEmpty()) {
        // The database the window program opens: the configured one, else the default one in
        // the user's data folder.
        TGlobalKonfig konfig;
        konfig.LoadSettings();
        t = DatabaseTarget{konfig.AdresSieciowySerwera, konfig.BazaDanych, konfig.Uzytkownik, konfig.Haslo};
        out.write(
            QStringLiteral("database: %1\n").arg(t.server.isEmpty() ? t.path : t.server + u':' + t.path));
    } else {
        t = ParseDatabaseAddress(args[0], base.user, base.password);
    }
    const CreationOutcome outcome = RunCreationScripts(t);
    // Every creation error is reported together on one line, separated by "; ".
    if (!outcome.ok) throw std::runtime_error(outcome.errors.join(QStringLiteral("; ")).toStdString());
    TGlobalKonfig konfig;
    TDane dane(konfig);
    openStore(konfig, dane, t);
    // Opening the new database and counting its reference rows shows what the creation scripts
    // loaded.
    const ReferenceCounts counts = dane.CountReferenceRows();
    out.write(QStringLiteral("tax offices: %1\norganisations: %2\n")
                  .arg(counts.taxOffices)
                  .arg(counts.organisations));
    return 0;
}

int loadOpp(QStringList& args, const DatabaseTarget& base, const Output& out) {
    if (args.size() != 2) throw UsageError("db load-opp: expected DB and FILE");
    const DatabaseTarget t = ParseDatabaseAddress(args[0], base.user, base.password);
    TGlobalKonfig konfig;
    TDane dane(konfig);
    openStore(konfig, dane, t);
    const OppLoadResult r = dane.LoadOppList(args[1]);
    out.write(QStringLiteral("organisations: %1\n").arg(r.loaded));
    // The duplicates line is printed only when some KRS numbers were skipped.
    if (r.duplicates > 0) out.write(QStringLiteral("repeated KRS numbers skipped: %1\n").arg(r.duplicates));
    return 0;
}

std::unique_ptr<FormDocument> documentFromFile(const QString& type, const QString& file) {
    auto doc = FormDocument::create(type);
    const QString text = readDocumentText(file);
    // The counts of the series are fields of the text: rebuild the rows, then fill them.
    doc->ApplyDocumentText(text);
    doc->ExpandSeries(doc->keyValues().series);
    doc->ApplyDocumentText(text);
    return doc;
}

// Once the commit has returned the document is saved: its number is printed whatever closing
// the connection does after.
void commitAndReport(TDane& dane, int id, const Output& out) {
    // The number is printed only after the commit has returned, so a printed number means the
    // document was saved.
    dane.CommitAndRefresh(true);
    out.write(QString::number(id) + u'\n');
    try {
        dane.CloseDatabase();
    } catch (const std::exception&) {
    }
}

int put(QStringList& args, const DatabaseTarget& t, const Output& out) {
    // --master makes the document an attachment. The master must exist before anything is saved,
    // and the new number is then read from the current row of the attachments or the forms.
    const QString master = takeOption(args, QStringLiteral("--master"));
    if (args.size() != 2) throw UsageError("db put: expected TYPE and FILE");
    auto doc = documentFromFile(args[0], args[1]);
    TGlobalKonfig konfig;
    TDane dane(konfig);
    openStore(konfig, dane, t);
    const bool attachment = !master.isEmpty();
    if (attachment && !dane.Forms().locate(toId(master)))
        throw std::runtime_error(CliMessage(CliMsg::NoMainDocument).arg(master).toStdString());
    dane.SaveDocument(true, *doc, attachment);
    const int id = (attachment ? dane.Zalaczniki() : dane.Forms()).current()->FOR_ID;
    commitAndReport(dane, id, out);
    return 0;
}

// A new text for a stored document, saved as the editor saves it: its notes and company stay.
int editDocument(QStringList& args, const DatabaseTarget& t, const Output& out) {
    const QString idText = takeOption(args, QStringLiteral("--id"));
    // --id is required; toId refuses a value that is not a number.
    if (idText.isEmpty() || args.size() != 1) throw UsageError("db edit: expected --id N and FILE");
    const int id = toId(idText);
    TGlobalKonfig konfig;
    TDane dane(konfig);
    openStore(konfig, dane, t);
    const std::optional<FormRow> row = dane.OpenDocument(id);
    if (!row) throw std::runtime_error(CliMessage(CliMsg::NoDocument).arg(idText).toStdString());
    // A stored row with a master id is an attachment and is saved back as one.
    const bool attachment = row->FOR_MASTER_ID.has_value();
    auto stored = FormDocument::create(row->FOR_TYP);
    dane.LoadDocument(*stored, attachment); // the notes go back as they are
    auto doc = documentFromFile(row->FOR_TYP, args[0]);
    // The row's company is set as the context, so the new text is saved under the company it
    // already had.
    dane.SetCompanyContext(row->FOR_FIRMA);
    dane.SaveDocument(false, *doc, attachment);
    commitAndReport(dane, id, out);
    return 0;
}

int get(QStringList& args, const DatabaseTarget& t, const Output& out) {
    if (args.size() != 1) throw UsageError("db get: expected ID");
    const int id = toId(args[0]);
    TGlobalKonfig konfig;
    TDane dane(konfig);
    openStore(konfig, dane, t);
    // The text alone: nothing else of the document, and no list.
    const QString text = dane.DocumentText(id);
    // Tested with isNull rather than isEmpty: a stored document whose text is empty prints
    // nothing, and only a number that does not exist is an error.
    if (text.isNull()) throw std::runtime_error(CliMessage(CliMsg::NoDocument).arg(args[0]).toStdString());
    out.write(text);
    return 0;
}

// Prints one tab-separated line per document: id, NIP, name, type and filling date. Type, filter
// and order are handed to the query, and anything else left over is a usage error.
int list(QStringList& args, const DatabaseTarget& t, const Output& out) {
    const QString type = takeOption(args, QStringLiteral("--type"));
    const QString filter = takeOption(args, QStringLiteral("--filter"));
    const QString order = takeOption(args, QStringLiteral("--order"));
    if (!args.isEmpty()) throw UsageError("db list: unexpected arguments");
    TGlobalKonfig konfig;
    TDane dane(konfig);
    openStore(konfig, dane, t);
    dane.QueryDocuments(type, QString(), order, filter);
    // Written as read, a batch at a time.
    FormsDataSet& list = dane.Forms();
    int i = 0;
    // Writes the rows loaded so far, continuing from i. Unless the data set is at its end, it then
    // fetches up to 1000 more and goes round again.
    for (;;) {
        for (; i < list.recordCount(); ++i) {
            const FormRow& r = list.rows()[i];
            out.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                          .arg(r.FOR_ID)
                          .arg(r.FOR_NIP, r.C_FOR_NAZIMIE.trimmed(), r.C_FOR_TYP.trimmed(),
                               DateText(r.FOR_DATA_WYPELNIENIA)));
        }
        if (list.atEnd()) break;
        list.fetchMore(1000);
    }
    return 0;
}

// The backup file of a database on this computer is a local file too.
QString backupFileOf(const DatabaseTarget& t, const QString& file) {
    // With a server, the path is passed as given, since it names the file as the server sees it.
    return t.server.isEmpty() ? QFileInfo(file).absoluteFilePath() : file;
}

// Without --verbose the sink is empty. The lambda holds out by reference, which is valid while the
// backup or restore call runs. Each line is flushed so that progress shows as it comes.
ServiceLineSink lineSink(bool verbose, const Output& out) {
    if (!verbose) return {};
    return [&out](const QString& line) {
        out.write(line + u'\n');
        std::fflush(stdout);
    };
}

int backup(QStringList& args, const DatabaseTarget& base, const Output& out) {
    const bool verbose = takeFlag(args, QStringLiteral("--verbose"));
    if (args.size() != 2) throw UsageError("db backup: expected DB and FILE");
    const DatabaseTarget t = ParseDatabaseAddress(args[0], base.user, base.password);
    const QString file = backupFileOf(t, args[1]);
    BackupDatabase(ServiceAccess{t.server, t.user, t.password}, t.path, file, lineSink(verbose, out));
    out.write(QStringLiteral("backup: %1\n").arg(file));
    return 0;
}

int restore(QStringList& args, const DatabaseTarget& base, const Output& out) {
    const bool verbose = takeFlag(args, QStringLiteral("--verbose"));
    if (args.size() != 2) throw UsageError("db restore: expected FILE and DB");
    // restore takes FILE then DB, the reverse of backup's DB then FILE.
    const DatabaseTarget t = ParseDatabaseAddress(args[1], base.user, base.password);
    const QString file = backupFileOf(t, args[0]);
    RestoreDatabase(ServiceAccess{t.server, t.user, t.password}, file, t.path, lineSink(verbose, out));
    out.write(QStringLiteral("restored: %1\n").arg(ConnectionString(t.server, t.path)));
    return 0;
}

} // namespace

int RunDbCommand(QStringList args, bool utf8) {
    Output out;
    out.utf8 = utf8;
    try {
        if (args.isEmpty()) throw UsageError("db: missing verb");
        const QString verb = args.takeFirst();
        // --help is recognised only in the verb's place.
        if (verb == u"--help" || verb == u"-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        DatabaseTarget base;
        // The credentials are taken before any verb runs, so they may stand anywhere. Each DB
        // address parsed later gets them as its defaults.
        base.user = takeOption(args, QStringLiteral("--user"), nullptr, QString::fromLatin1(kDefaultUser));
        base.password =
            takeOption(args, QStringLiteral("--password"), nullptr, QString::fromLatin1(kDefaultPassword));
        if (verb == u"create") return create(args, base, out);
        if (verb == u"load-opp") return loadOpp(args, base, out);
        if (verb == u"backup") return backup(args, base, out);
        if (verb == u"restore") return restore(args, base, out);
        // Only put, get, edit and list reach this point, and all four require --db.
        const QString db = takeOption(args, QStringLiteral("--db"));
        if (db.isEmpty()) throw UsageError(("db " + verb + ": missing --db").toStdString());
        const DatabaseTarget t = ParseDatabaseAddress(db, base.user, base.password);
        if (verb == u"put") return put(args, t, out);
        if (verb == u"get") return get(args, t, out);
        if (verb == u"edit") return editDocument(args, t, out);
        if (verb == u"list") return list(args, t, out);
        throw UsageError(("db: unknown verb " + verb).toStdString());
    } catch (const CommitOutcomeUnknown& e) {
        PrintErrorLine(QString::fromUtf8(e.what()));
        return 3;
    } catch (const std::exception& e) {
        // Every failure is one line on standard error and status 2 (`db --help` shows the usage).
        PrintErrorLine(QString::fromUtf8(e.what()));
        return 2;
    }
}
