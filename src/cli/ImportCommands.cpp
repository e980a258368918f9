/*
 * Runs the import and ledger commands. For import, answers given on the command line fill a
 * CliImportAnswers object that takes the place of the program's dialogs for the length of the
 * call. A configuration is built from the saved settings or from --ledger, the current and
 * last-year databases are set up when named, and ImportFromScript runs a definition. Without
 * --definition its result text is printed; with it, the result is laid over a form read from FILE,
 * the form's rules recalculate it, and the document text is printed. ledger lists companies or
 * persons from ledger files, and RunImportCommand turns every exception into one error line and
 * status 2.
 */
#include "cli/ImportCommands.h"

#include <QFileInfo>
#include <cstdio>
#include <optional>

#include "cli/CliMessages.h"
#include "cli/CliSupport.h"
#include "forms/FormDocument.h"
#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "import/ImportInteraction.h"
#include "import/ImportRun.h"
#include "import/LedgerFiles.h"
#include "import/LedgerImporters.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"
#include "util/Interaction.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  sumaris-cli import DEFINITION [options]\n"
    "  sumaris-cli import TYPE FILE --definition DEFINITION [options]\n"
    "    options: [--data TEXT] [--select N] [--ledger ROOT [--company FOLDER]] [--code-page 0|1]\n"
    "             [--db DB [--document ID]] [--last-year DB] [--user U] [--password P]\n"
    "             [--pick N]... [--answer yes|no]... [--year Y] [--months MASK]\n"
    "  sumaris-cli ledger companies ROOT [--code-page 0|1]\n"
    "  sumaris-cli ledger persons COMPANYDIR [--mode all|employee|owner] [--code-page 0|1]\n";

// Writes the text as UTF-8 with its own newline straight to stderr.
void err(const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Answers from the command line: --select for the importer list, --pick N in order for the
// pickers (0 cancels), --company for the company picker, --answer for questions.
class CliImportAnswers : public Interaction, public ImportInteraction {
public:
    // One-shot answer for the first pickFromList; it is reset to 0 after use, so later lists fall
    // back to picks.
    int select = 0;
    // Consumed front to back by both pickFromList and pick, so the --pick options must follow the
    // order in which the import asks.
    QList<int> picks;
    // Consumed in order by yes/no boxes only; once empty, every further question is answered No.
    QStringList answers;
    QString company;
    // Unset unless --year or --months was given; askYearAndMonths then leaves the caller's value
    // as it was.
    std::optional<int> year, months;

    // Every box is echoed to stderr as "caption: text", with CR turned into newlines and doubled
    // newlines halved; only yes/no kinds consume an answer, every other kind reports Ok.
    BoxResult showBox(int kind, const QString& text, const QString& caption) override {
        err(caption + QStringLiteral(": ") +
            QString(text).replace(u'\r', u'\n').replace(QStringLiteral("\n\n"), QStringLiteral("\n")));
        if (kind != BoxYesNo && kind != BoxYesNoCancel) return BoxResult::Ok;
        const QString a = answers.isEmpty() ? QStringLiteral("no") : answers.takeFirst();
        return a.compare(u"yes", Qt::CaseInsensitive) == 0 ? BoxResult::Yes : BoxResult::No;
    }
    // Numbers are 1-based on the command line and 0-based for the caller: --select 2 over three
    // lines returns 1, while 0 or a number past the end returns -1.
    int pickFromList(const QStringList& lines, int, bool, const QString&) override {
        const int n = select > 0 ? select : nextPick();
        select = 0;
        return n >= 1 && n <= lines.size() ? n - 1 : -1;
    }
    int pick(const PickerRequest& request) override {
        // The company picker matches --company case-insensitively against the trimmed second
        // column of each row and consumes no pick; no match returns -1.
        if (request.kind == PickerRequest::Kind::Company && !company.isEmpty()) {
            for (int i = 0; i < request.rows.size(); ++i)
                if (request.rows[i].value(1).trimmed().compare(company, Qt::CaseInsensitive) == 0) return i;
            return -1;
        }
        const int n = nextPick();
        // With no rows, any positive pick returns 0.
        if (request.rows.isEmpty()) return n >= 1 ? 0 : -1;
        return n >= 1 && n <= request.rows.size() ? n - 1 : -1;
    }
    // Always returns true, so the import never sees this question cancelled.
    bool askYearAndMonths(int& y, int& m, const QString&) override {
        if (year) y = *year;
        if (months) m = *months;
        return true;
    }

private:
    // An exhausted list yields 0, which both pickers turn into -1.
    int nextPick() { return picks.isEmpty() ? 0 : picks.takeFirst(); }
};

// Parses a whole option value; the message names the option, as in "--year expects a number".
// Range checks are left to the callers.
int intValue(const QString& text, const char* option) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw UsageError(std::string(option) + " expects a number");
    return v;
}

// A prefix before the first colon that is at least two characters long and looks like a host (no
// backslash, not starting with / or .) keeps the address unchanged: "srv:/data/a.fdb" stays as it
// is. "C:\a.fdb" has its colon at 1, so it is treated as a local file and made absolute.
QString absoluteDb(const QString& db) {
    const qsizetype colon = db.indexOf(u':');
    const QString host = colon > 1 ? db.left(colon) : QString();
    if (!host.isEmpty() && !host.contains(u'\\') && !host.startsWith(u'/') && !host.startsWith(u'.'))
        return db;
    return QFileInfo(db).absoluteFilePath();
}

// Splits the resolved address: "srv:/db/a.fdb" gives server "srv" and path "/db/a.fdb", while a
// local absolute path clears server. The test for a leading "/" keeps a Unix path that contains a
// colon from being split.
void setDatabase(QString& server, QString& path, const QString& db) {
    const QString target = absoluteDb(db);
    const qsizetype colon = target.indexOf(u':');
    if (colon > 1 && !target.startsWith(u'/')) {
        server = target.left(colon);
        path = target.mid(colon + 1);
    } else {
        server.clear();
        path = target;
    }
}

// Makes the stored document current: a declaration in the document list, an attachment in
// its declaration's attachment list.
void makeCurrent(TDane& dane, int id) {
    // Its list row only: the import reads the texts it needs itself.
    if (!dane.OpenDocument(id))
        throw std::runtime_error(CliMessage(CliMsg::NoDocument).arg(id).toStdString());
}

int importCommand(QStringList args, const Output& out) {
    CliImportAnswers answers;
    // The answers object replaces both global interaction hooks for the whole import; Restore puts
    // the previous hooks back on every exit, exceptions included, so the object on this stack
    // frame is never left installed.
    Interaction* previousUi = SetInteraction(&answers);
    ImportInteraction* previousImport = SetImportInteraction(&answers);
    struct Restore {
        Interaction* a;
        ImportInteraction* b;
        ~Restore() {
            SetInteraction(a);
            SetImportInteraction(b);
        }
    } restore{previousUi, previousImport};

    // has is reused by every takeOption below, so each result is copied into its own flag right
    // after the call that set it.
    bool has = false;
    const QString definition = takeOption(args, QStringLiteral("--definition"), &has);
    const bool applyToFile = has;
    const QString data = takeOption(args, QStringLiteral("--data"));
    if (const QString s = takeOption(args, QStringLiteral("--select"), &has); has)
        answers.select = intValue(s, "--select");
    const QString ledger = takeOption(args, QStringLiteral("--ledger"), &has);
    const bool hasLedger = has;
    answers.company = takeOption(args, QStringLiteral("--company"));
    const QString codePage = takeOption(args, QStringLiteral("--code-page"), &has);
    const bool hasCodePage = has;
    const QString db = takeOption(args, QStringLiteral("--db"));
    const QString document = takeOption(args, QStringLiteral("--document"), &has);
    const bool hasDocument = has;
    const QString lastYear = takeOption(args, QStringLiteral("--last-year"));
    // One user and password, the built-in account unless given, serve both --db and --last-year.
    const QString user =
        takeOption(args, QStringLiteral("--user"), nullptr, QString::fromLatin1(kDefaultUser));
    const QString password =
        takeOption(args, QStringLiteral("--password"), nullptr, QString::fromLatin1(kDefaultPassword));
    if (const QString y = takeOption(args, QStringLiteral("--year"), &has); has)
        answers.year = intValue(y, "--year");
    if (const QString m = takeOption(args, QStringLiteral("--months"), &has); has)
        answers.months = intValue(m, "--months");
    // Repeated --pick and --answer options are taken one at a time until none remain, keeping
    // their command-line order.
    for (;;) {
        const QString p = takeOption(args, QStringLiteral("--pick"), &has);
        if (!has) break;
        answers.picks.append(intValue(p, "--pick"));
    }
    for (;;) {
        const QString a = takeOption(args, QStringLiteral("--answer"), &has);
        if (!has) break;
        if (a != u"yes" && a != u"no") throw UsageError("--answer expects yes or no");
        answers.answers.append(a);
    }
    if (hasDocument && db.isEmpty()) throw UsageError("--document needs --db");
    // With --definition, exactly TYPE and FILE must remain; without it, exactly DEFINITION.
    // Unknown options stay in args and fail this count.
    if (applyToFile ? args.size() != 2 : args.size() != 1)
        throw UsageError(applyToFile ? "import: expected TYPE FILE --definition DEFINITION"
                                     : "import: expected DEFINITION");

    TGlobalKonfig konfig;
    if (!hasLedger) {
        // The ledger folder of the settings, as the program has it.
        konfig.LoadSettings();
    } else {
        // With --ledger the saved settings are not loaded at all; the company folder becomes ROOT
        // joined with --company, or is cleared when none is given.
        konfig.SciezkaKPR = ledger;
        konfig.KatalogFirmy.clear();
        if (!answers.company.isEmpty()) konfig.KatalogFirmy = AddBackslash(ledger) + answers.company;
    }
    if (hasCodePage) {
        const int page = intValue(codePage, "--code-page");
        if (page != 0 && page != 1) throw UsageError("--code-page expects 0 or 1");
        konfig.KPR_PL = page;
    }
    if (!lastYear.isEmpty()) {
        setDatabase(konfig.OLD_AdresSieciowySerwera, konfig.OLD_BazaDanych, lastYear);
        konfig.OLD_Uzytkownik = user;
        konfig.OLD_Haslo = password;
    }
    std::unique_ptr<TDane> dane;
    // A TDane is created when either database is named, but only --db opens it and allows
    // --document; with --last-year alone it is handed to the import unopened.
    if (!db.isEmpty() || !lastYear.isEmpty()) {
        dane = std::make_unique<TDane>(konfig);
        if (!db.isEmpty()) {
            setDatabase(konfig.AdresSieciowySerwera, konfig.BazaDanych, db);
            konfig.Uzytkownik = user;
            konfig.Haslo = password;
            dane->OpenDatabase();
            if (hasDocument) makeCurrent(*dane, intValue(document, "--document"));
        }
    }

    const QString script = applyToFile ? definition : args[0];
    const std::optional<QString> result = ImportFromScript(script, data, dane.get(), konfig);
    if (dane && dane->Connected()) dane->CommitAndRefresh(false); // nothing is written by an import
    if (!applyToFile) {
        if (!result) {
            err(QStringLiteral("sumaris-cli: nothing imported"));
            return 1;
        }
        // Result lines are CRLF-separated; they are rejoined with LF, empty lines are dropped, and
        // a final newline is added unless the result is empty.
        out.write(result->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(u'\n') +
                  (result->isEmpty() ? "" : "\n"));
        return 0;
    }
    const FormType* type = FindFormType(args[0]);
    if (!type) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(args[0]).toStdString());
    auto doc = FormDocument::create(type->typeCode());
    // The form file is applied first and the imported text over it, so imported fields replace the
    // file's before the rules file named after the form's window recalculates the document.
    doc->ApplyDocumentText(readDocumentText(args[1]));
    if (result) {
        doc->ApplyDocumentText(*result);
        RuleEngine engine(*doc);
        engine.LoadRules(type->windowName() + QStringLiteral(".EXP"));
        engine.Recalculate();
    } else {
        // When nothing was imported, the document read from FILE is still written out, and the
        // status is 1.
        err(QStringLiteral("sumaris-cli: nothing imported"));
    }
    out.write(doc->BuildDocumentText());
    return result ? 0 : 1;
}

int ledgerCommand(QStringList args, const Output& out) {
    if (args.isEmpty()) throw UsageError("ledger: missing verb");
    const QString verb = args.takeFirst();
    bool has = false;
    const QString page = takeOption(args, QStringLiteral("--code-page"), &has);
    // The option is given as 0 or 1, but the readers take it one higher: --code-page 0 passes 1.
    const int codePage = (has ? intValue(page, "--code-page") : kDefaultLedgerCodePage) + 1;
    if (verb == u"companies") {
        if (args.size() != 1) throw UsageError("ledger companies: expected ROOT");
        const LedgerCompanyList list =
            ReadCompanyList(LedgerFilePath(args[0], QStringLiteral("spisfirm.dat")), codePage);
        // Companies read before an error are still printed; the error then becomes an exception
        // and status 2.
        for (const LedgerCompany& c : list.companies)
            out.write(c.name + u'\t' + c.folder + u'\t' + c.info + u'\n');
        if (!list.error.isEmpty()) throw std::runtime_error(list.error.toStdString());
        return 0;
    }
    if (verb == u"persons") {
        const QString mode = takeOption(args, QStringLiteral("--mode"), nullptr, QStringLiteral("all"));
        if (args.size() != 1) throw UsageError("ledger persons: expected COMPANYDIR");
        int m = uopAll;
        if (mode == u"employee")
            m = uopEmployee;
        else if (mode == u"owner")
            m = uopBoss;
        else if (mode != u"all")
            throw UsageError("--mode expects all, employee or owner");
        bool missing = false;
        const QList<PersonRow> rows =
            ListPersons(args[0], QStringLiteral("dane_pr8.rek"), m, codePage, &missing);
        // A missing dane_pr8.rek is an error, not an empty list.
        if (missing) throw std::runtime_error(("no dane_pr8.rek in " + args[0]).toStdString());
        for (const PersonRow& r : rows)
            out.write(r.text.trimmed() + u'\n');
        return 0;
    }
    throw UsageError(("ledger: unknown verb " + verb).toStdString());
}

} // namespace

// Any command name other than "ledger" runs import. A UsageError is followed by the usage text,
// while other exceptions get their message simplified onto one line.
int RunImportCommand(const QString& command, QStringList args, bool utf8) {
    Output out;
    out.utf8 = utf8;
    try {
        if (command == u"ledger") return ledgerCommand(args, out);
        return importCommand(args, out);
    } catch (const UsageError& e) {
        err(QStringLiteral("sumaris-cli: ") + QString::fromUtf8(e.what()));
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception& e) {
        err(QStringLiteral("sumaris-cli: ") + QString::fromUtf8(e.what()).simplified());
        return 2;
    }
}
