/*
 * Creates a new database by running the SQL creation scripts from the data folder, with the
 * target's connection string, account and tax year written into each script's text. CreateDatabase
 * gets the target from the wizard, runs the scripts through RunCreationScripts, and only on
 * success copies the target into the settings. RunCreationScript configures a ScriptRunner with
 * loaders for tax offices and organisations and hands back the row counts and errors.
 * CreateOperatorTables runs the operator script alone for older databases and swallows its
 * failures.
 */
#include "store/DatabaseCreation.h"

#include <QDir>
#include <QFileInfo>

#include "store/Firebird.h"
#include "store/GlobalKonfig.h"
#include "store/ReferenceLists.h"
#include "store/ScriptRunner.h"
#include "store/StoreMessages.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/TaxYear.h"

namespace {

// Stands in a creation script where the tax year goes.
constexpr const char* kTaxYearPlaceholder = "__TAX_YEAR__";

// Script files are named relative to the data folder; a value outside the enum gives an empty
// name.
const char* scriptFile(CreationScript script) {
    switch (script) {
    case CreationScript::Forms:
        return "SQL/scrpt_Forms.sql";
    case CreationScript::TaxOffices:
        return "SQL/scrpt_BazaUS.sql";
    case CreationScript::Operators:
        return "SQL/scrpt_others.sql";
    case CreationScript::Organisations:
        return "SQL/scrpt_OPP.sql";
    case CreationScript::Filings:
        return "SQL/scrpt_Wysylki.sql";
    }
    return "";
}

// Case is ignored and spaces are trimmed; any other spelling of this computer (a host name, "::1")
// counts as a remote server.
bool isThisComputer(const QString& server) {
    const QString s = server.trimmed().toLower();
    return s.isEmpty() || s == u"127.0.0.1" || s == u"localhost";
}

// Folder part of a path as the server sees it, with its separator ("\" or "/") kept.
QString folderOf(const QString& path) {
    // The later of either separator wins, so "C:\dane/baza.fdb" gives "C:\dane/".
    qsizetype i = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return i < 0 ? QString() : path.left(i + 1);
}
QString fileNameOf(const QString& path) {
    // With no separator i is -1, so the whole path is the file name.
    qsizetype i = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(i + 1);
}

} // namespace

// A blank server gives the bare path (embedded engine); "srv/3050" with "C:\a.fdb" gives
// "srv/3050:C:\a.fdb".
QString ConnectionString(const QString& server, const QString& path) {
    const QString s = server.trimmed();
    return s.isEmpty() ? path : s + u':' + path;
}

DatabaseTarget ParseDatabaseAddress(const QString& address, const QString& user, const QString& password) {
    const qsizetype colon = address.indexOf(u':');
    // The colon must come after index 1, so the drive colon in "C:\x.fdb" (index 1) is never read
    // as a host.
    if (colon > 1) {
        const QString host = address.left(colon);
        // A part before the colon holding a backslash, or starting with "/" or ".", is a local
        // path, not a host name.
        if (!host.contains(u'\\') && !host.startsWith(u'/') && !host.startsWith(u'.'))
            return DatabaseTarget{host, address.mid(colon + 1), user, password};
    }
    // A local path is made absolute against the current directory.
    return DatabaseTarget{QString(), QFileInfo(address).absoluteFilePath(), user, password};
}

QString CreationScriptPath(CreationScript script) {
    return FindDataFile(QString::fromLatin1(scriptFile(script)));
}

void RunCreationScript(CreationScript script, const DatabaseTarget& target, QMap<QString, int>* loaded,
                       QStringList* errors) {
    const QString path = CreationScriptPath(script);
    // The error names the place where the script was expected in the data folder.
    if (path.isEmpty())
        throw std::runtime_error(StoreErrorText(StoreMsg::NoCreationScript,
                                                DataFolder() + QString::fromLatin1(scriptFile(script))));
    ScriptRunner runner;
    runner.setBaseFolder(QFileInfo(path).absolutePath());
    runner.setLoader(QStringLiteral("URZEDY_SKARBOWE"), InsertTaxOffices);
    runner.setLoader(QStringLiteral("LISTA_OPP"), InsertOrganisations);
    // Without an error list the first failing statement stops the run and throws; with one, the
    // run goes on and the errors are handed back.
    runner.setStopOnError(errors == nullptr);
    // Only the forms script creates the file; RunCreationScripts turns synchronous writes on once
    // it has run.
    runner.setCreateWithoutForcedWrites(script == CreationScript::Forms);
    QString text = SubstituteScript(ReadTextFile(path), ConnectionString(target.server, target.path),
                                    target.user, target.password);
    // A new database belongs to the data folder's tax year (WERSJA.WER_VER).
    if (text.contains(QLatin1String(kTaxYearPlaceholder), Qt::CaseInsensitive)) {
        // A tax year of 0 stands for an unknown year, which a new database cannot be given.
        if (TaxYear() == 0) throw std::runtime_error(TaxYearProblem().toStdString());
        text.replace(QLatin1String(kTaxYearPlaceholder), QString::number(TaxYear()), Qt::CaseInsensitive);
    }
    runner.run(text, QFileInfo(path).fileName());
    if (errors) *errors = runner.errors();
    if (loaded)
        for (auto it = runner.loadedRows().begin(); it != runner.loadedRows().end(); ++it)
            loaded->insert(it.key(), it.value());
}

CreationOutcome RunCreationScripts(const DatabaseTarget& target,
                                   const std::function<void(const QString&)>& status) {
    static const struct {
        CreationScript script;
        StoreMsg text;
    } steps[] = {
        {CreationScript::Forms, StoreMsg::CreatingForms},
        {CreationScript::TaxOffices, StoreMsg::CreatingTaxOffices},
        {CreationScript::Operators, StoreMsg::CreatingOperators},
        {CreationScript::Organisations, StoreMsg::CreatingOrganisations},
    };
    CreationOutcome outcome;
    // The folder is made only for this computer; a remote path names the server's disk.
    if (isThisComputer(target.server)) {
        const QString folder = folderOf(target.path);
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            QDir().mkdir(folder); // one level; failure shows later
    }
    bool madeFile = false;
    // A failing step is recorded and the following ones still run, so the outcome lists every
    // failure. A failure of the sends script counts against the forms step.
    for (const auto& step : steps) {
        if (status) status(StoreMessage(step.text));
        try {
            RunCreationScript(step.script, target, &outcome.loaded);
            if (step.script == CreationScript::Forms) {
                madeFile = true;
                RunCreationScript(CreationScript::Filings, target, &outcome.loaded);
            }
        } catch (const std::exception& e) {
            outcome.ok = false;
            outcome.errors.append(QString::fromUtf8(e.what()));
        }
    }
    // Set only once the forms script returned, so the file surely exists.
    if (madeFile) {
        // The file was made without synchronous writes; from now on every commit is durable.
        try {
            fb::ConnectParams p;
            p.database = ConnectionString(target.server, target.path);
            p.user = target.user;
            p.password = target.password;
            p.forcedWrites = true;
            // Opening with forced writes on and closing at once stores that setting in the file.
            fb::Attachment::open(p).close();
        } catch (const std::exception& e) {
            outcome.ok = false;
            outcome.errors.append(QString::fromUtf8(e.what()));
        }
    }
    return outcome;
}

QString CreationFailureMessage(const DatabaseTarget& target) {
    return StoreMessage(StoreMsg::CreationFailed, target.server, target.path, folderOf(target.path),
                        fileNameOf(target.path));
}

bool CreateDatabase(TGlobalKonfig& konfig, const NewDatabaseWizard& wizard,
                    const std::function<void(const QString&)>& status) {
    DatabaseTarget target{konfig.AdresSieciowySerwera, konfig.BazaDanych, konfig.Uzytkownik, konfig.Haslo};
    // Without a wizard, or when it is cancelled, nothing is created and the settings are
    // untouched.
    if (!wizard || !wizard(target)) return false;
    // All four scripts use the wizard's account: the configured one may not exist on the
    // target server.
    const CreationOutcome outcome = RunCreationScripts(target, status);
    if (!outcome.ok) {
        // The settings keep the old target; a partly created file may remain.
        ShowBox(BoxWarning, CreationFailureMessage(target), StoreMessage(StoreMsg::ErrorCaption));
        return false;
    }
    konfig.AdresSieciowySerwera = target.server;
    konfig.BazaDanych = target.path;
    konfig.Uzytkownik = target.user;
    konfig.Haslo = target.password;
    return true;
}

void CreateOperatorTables(const DatabaseTarget& target) {
    try {
        QStringList errors;
        // With an error list the runner goes past failing statements, such as tables that already
        // exist. The errors are then dropped.
        RunCreationScript(CreationScript::Operators, target, nullptr, &errors);
    } catch (...) {
        // The operator list opens with the next refresh, or stays unavailable.
    }
}
