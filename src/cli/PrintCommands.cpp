/*
 * Implements the print and script commands. print renders one document through a template from its
 * form type's print list, optionally followed by the declaration's attachments. The document is
 * either stored and read by id from a database, or a form text file; print --all writes one PDF
 * per stored main document into a folder, and print list lists the templates. script evaluates one
 * expression or runs a print script file with numbered parameters. Each path fills a
 * TScriptPrinter, gives it a script database adapter when a database is open, and writes the
 * rendered pages to PDF through writeOutput.
 */
#include "cli/PrintCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/CliMessages.h"
#include "cli/CliSupport.h"
#include "forms/FormTypes.h"
#include "import/AttachmentFigures.h"
#include "print/PagePainter.h"
#include "print/PrintJob.h"
#include "print/PrintList.h"
#include "print/ScriptPrinter.h"
#include "store/Dane.h"
#include "store/DatabaseCreation.h"
#include "store/GlobalKonfig.h"

namespace {

// An open database named on the command line ("host:path" for a server).
struct OpenDatabase {
    TGlobalKonfig konfig;
    std::unique_ptr<TDane> dane;
    // Always connects with the built-in default account, because print and script take no --user
    // or --password. The filled konfig and the opened TDane both live as long as this object,
    // which callers keep while printing.
    explicit OpenDatabase(const QString& db) {
        const DatabaseTarget target = ParseDatabaseAddress(db);
        konfig.AdresSieciowySerwera = target.server;
        konfig.BazaDanych = target.path;
        konfig.Uzytkownik = QString::fromLatin1(kDefaultUser);
        konfig.Haslo = QString::fromLatin1(kDefaultPassword);
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
    }
};

// zeroDefault differs by command: print passes "-,--" and script run passes an empty text.
// Graphics are on unless --no-graphics is given.
PrintOptions takePrintOptions(QStringList& args, const QString& zeroDefault) {
    PrintOptions o;
    bool present = false;
    o.zeroAs = takeOption(args, QStringLiteral("--zero-as"), &present, zeroDefault);
    o.pages = takeOption(args, QStringLiteral("--pages"));
    o.upperCase = takeFlag(args, QStringLiteral("--upper"));
    o.graphics = !takeFlag(args, QStringLiteral("--no-graphics"));
    return o;
}

void writeOutput(TScriptPrinter& printer, const QString& out, const QString& title) {
    WritePdf(printer.Engine().Document(), out, title);
}

// A file name made safe as one name in one folder (names come from what the person typed).
QString safeFileName(QString name) {
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c) || c == u' ') c = u'_';
    if (name.startsWith(u'.')) name.prepend(u'_');
    return name;
}

// "print --db DB --all [--type T] -o DIR": every stored main document (of one type), each with its
// attachments, into DIR, one PDF each. One line per document: FOR_ID, file, and "OK" or "BŁĄD"
// with the reason. Status 0 only when every document printed whole.
int printAllCommand(const QString& db, const QString& typeName, bool hasType, const QString& dirName,
                    const PrintOptions& options, const Output& output) {
    // AllFormsAction is the document filter used when --type is absent.
    QString type = AllFormsAction();
    if (hasType) {
        const FormType* t = FindFormType(typeName);
        if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(typeName).toStdString());
        type = t->typeCode();
    }
    QDir dir(dirName);
    // A missing output folder is created together with its parents.
    if (!dir.exists() && !QDir().mkpath(dirName))
        throw std::runtime_error(CliMessage(CliMsg::CannotCreateFolder).arg(dirName).toStdString());
    OpenDatabase database(db);
    TDane& dane = *database.dane;
    dane.QueryDocuments(type, QString(), QString(), QString());
    const QList<FormRow> rows = dane.Forms().rows();
    FirebirdScriptDatabase sql(dane);
    int status = 0;
    for (const FormRow& row : rows) {
        const QString id = QString::number(row.FOR_ID);
        // The parts are display name, id, surname and first name. An empty first name gives
        // "X_12_Nowak_.pdf", which the last replace turns into "X_12_Nowak.pdf"; doubled
        // underscores from empty fields are shortened the same way.
        const QString name = safeFileName(QStringLiteral("%1_%2_%3_%4.pdf")
                                              .arg(FormDisplayName(row.FOR_TYP), id,
                                                   row.FOR_NAZWISKO.trimmed(), row.FOR_IMIE.trimmed()))
                                 .replace(QStringLiteral("__"), QStringLiteral("_"))
                                 .replace(QStringLiteral("_.pdf"), QStringLiteral(".pdf"));
        QString verdict = QStringLiteral("OK");
        try {
            // Each document gets its own printer, so pages never carry over from one PDF to the
            // next. A failure is reported on that document's line and the loop goes on to the next
            // document.
            TScriptPrinter printer;
            printer.Database = &sql;
            printer.Description = FormSymbol(row.FOR_TYP);
            const DocumentsRun run =
                RunDocuments(WithFreshFigures(StoredPrintItems(dane, row.FOR_ID)), nullptr, options, printer);
            // Zero pages means there is nothing to write, so the collected errors become the
            // exception. With some pages the PDF is written, and the errors only mark its line as
            // failed.
            if (printer.Engine().PageCount() == 0)
                throw std::runtime_error(run.errors.join(QStringLiteral("; ")).toStdString());
            writeOutput(printer, dir.filePath(name), printer.Description);
            if (!run.errors.isEmpty())
                verdict = CliMessage(CliMsg::VerdictError) + u'\t' + run.errors.join(QStringLiteral("; "));
        } catch (const std::exception& e) {
            output.write(id + QStringLiteral("\t\t") + CliMessage(CliMsg::VerdictError) + u'\t' +
                         QString::fromUtf8(e.what()).simplified() + u'\n');
            status = 1;
            continue;
        }
        // Any partial or failed document sets the status to 1; this loop never returns 2.
        if (verdict != u"OK") status = 1;
        output.write(id + u'\t' + name + u'\t' + verdict.simplified() + u'\n');
    }
    return status;
}

int printCommand(QStringList args, const Output& output) {
    // "print list TYPE" prints each template's name and caption, separated by a tab.
    if (!args.isEmpty() && args[0] == u"list") {
        args.removeFirst();
        if (args.size() != 1) throw UsageError("print list: expected TYPE");
        const FormType* t = FindFormType(args[0]);
        if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(args[0]).toStdString());
        for (const PrintTemplateEntry& e : BuildPrintList(t->typeCode()))
            output.write(e.name + u'\t' + e.caption + u'\n');
        return 0;
    }
    bool hasOut = false, hasDb = false, hasId = false, hasTemplate = false;
    const QString out = takeOption(args, QStringLiteral("-o"), &hasOut);
    const QString db = takeOption(args, QStringLiteral("--db"), &hasDb);
    const QString idText = takeOption(args, QStringLiteral("--id"), &hasId);
    const QString templateName = takeOption(args, QStringLiteral("--template"), &hasTemplate);
    const bool all = takeFlag(args, QStringLiteral("--all"));
    const bool withAttachments = takeFlag(args, QStringLiteral("--with-attachments"));
    bool hasType = false;
    // --type is only taken with --all; otherwise it stays in args and trips a leftover-argument
    // check later.
    const QString typeName = all ? takeOption(args, QStringLiteral("--type"), &hasType) : QString();
    const PrintOptions options = takePrintOptions(args, QStringLiteral("-,--"));
    if (all) {
        if (!hasDb || !hasOut || out.isEmpty() || hasId || hasTemplate || !args.isEmpty())
            throw UsageError("print: expected --db DB --all [--type TYPE] -o DIR");
        return printAllCommand(db, typeName, hasType, out, options, output);
    }
    if (!hasOut) throw UsageError("print: expected -o OUT.pdf");
    if (withAttachments && !hasDb)
        throw UsageError("print: --with-attachments prints a stored document: --db DB --id N");

    QString typeCode, text;
    std::unique_ptr<OpenDatabase> database;
    QList<PrintItem> attachments;
    if (hasDb) {
        if (!hasId || !args.isEmpty()) throw UsageError("print: expected --db DB --id N -o OUT.pdf");
        bool ok = false;
        const int id = idText.toInt(&ok);
        if (!ok) throw UsageError(CliMessage(CliMsg::NotADocumentNumber).arg(idText).toStdString());
        database = std::make_unique<OpenDatabase>(db);
        const std::optional<FormRow> row = database->dane->DocumentById(id);
        if (!row) throw std::runtime_error(CliMessage(CliMsg::NoDocument).arg(idText).toStdString());
        typeCode = row->FOR_TYP;
        // A declaration is printed with the figures of its attachments brought up to date.
        const QList<PrintItem> items = WithFreshFigures(StoredPrintItems(*database->dane, id));
        text = items.isEmpty() ? row->FOR_DANE : items.first().documentText;
        if (withAttachments) attachments = items.mid(1);
    } else {
        if (args.size() != 2) throw UsageError("print: expected TYPE FILE -o OUT.pdf");
        typeCode = args[0];
        text = readDocumentText(args[1]);
    }
    const FormType* t = FindFormType(typeCode);
    if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(typeCode).toStdString());
    const QList<PrintTemplateEntry> list = BuildPrintList(t->typeCode());
    if (list.isEmpty()) throw std::runtime_error(CliMessage(CliMsg::NoPrintScripts).toStdString());
    // Without --template the first entry of the list is used; --template matches the name, the
    // caption or the script's file name, case-insensitively.
    const PrintTemplateEntry* entry = &list.first();
    if (hasTemplate) {
        entry = nullptr;
        for (const PrintTemplateEntry& e : list)
            if (e.name.compare(templateName, Qt::CaseInsensitive) == 0 ||
                e.caption.compare(templateName, Qt::CaseInsensitive) == 0 ||
                QFileInfo(e.path).fileName().compare(templateName, Qt::CaseInsensitive) == 0) {
                entry = &e;
                break;
            }
        if (!entry)
            throw UsageError(("no template " + templateName + " for " + t->displayName()).toStdString());
    }
    TScriptPrinter printer;
    std::unique_ptr<FirebirdScriptDatabase> sql;
    // The script database adapter exists only when a database is open; a document read from a file
    // is printed without one.
    if (database) {
        sql = std::make_unique<FirebirdScriptDatabase>(*database->dane);
        printer.Database = sql.get();
    }
    printer.Description = t->editorCaption();
    if (!attachments.isEmpty()) {
        // The declaration with its attachments, as the print dialog's option prints them.
        const DocumentsRun run = RunDocuments(QList<PrintItem>{{t->typeCode(), text}} + attachments,
                                              hasTemplate ? entry : nullptr, options, printer);
        if (printer.Engine().PageCount() == 0)
            throw std::runtime_error(run.errors.join(QStringLiteral("; ")).toStdString());
        writeOutput(printer, out, t->editorCaption());
        // When errors occurred but some pages were drawn, the PDF is written first and the command
        // then fails.
        if (!run.errors.isEmpty())
            throw std::runtime_error(run.errors.join(QStringLiteral("; ")).toStdString());
        return 0;
    }
    QString error;
    // The single-template path follows the same rule: a run with no pages writes nothing, and a
    // run that drew pages before failing writes them and then raises the error.
    const bool ok = RunTemplate(*entry, t->typeCode(), text, options, printer, &error);
    if (!ok && printer.Engine().PageCount() == 0) throw std::runtime_error(error.toStdString());
    writeOutput(printer, out, t->editorCaption());
    if (!ok) throw std::runtime_error(error.toStdString());
    return 0;
}

// Each --param N=TEXT sets numbered parameter N, which must be 1 or more; only the first "="
// splits, so "2=a=b" sets parameter 2 to "a=b", while "=x" or "0=x" is a usage error.
void takeParams(QStringList& args, TScriptPrinter& printer) {
    for (;;) {
        bool present = false;
        const QString p = takeOption(args, QStringLiteral("--param"), &present);
        if (!present) break;
        const qsizetype eq = p.indexOf(u'=');
        bool ok = false;
        const int n = eq > 0 ? p.left(eq).toInt(&ok) : 0;
        if (!ok || n < 1) throw UsageError(("--param expects N=TEXT: " + p).toStdString());
        printer.AddParam(n, p.mid(eq + 1));
    }
}

int scriptCommand(QStringList args, const Output& output) {
    if (args.isEmpty()) throw UsageError("script: expected run or eval");
    const QString verb = args.takeFirst();
    TScriptPrinter printer;
    // Parameters are taken before the verb is examined, so both eval and run accept --param.
    takeParams(args, printer);
    if (verb == u"eval") {
        printer.ZeroAs = takeOption(args, QStringLiteral("--zero-as"));
        const bool condition = takeFlag(args, QStringLiteral("--condition"));
        if (args.size() != 1) throw UsageError("script eval: expected one expression");
        // eval needs no script file or database: the printer is only prepared for expressions, and
        // --condition prints TRUE or FALSE instead of the value.
        printer.PrepareForEvaluation();
        if (condition)
            output.write(printer.TestCondition(args[0]) ? QStringLiteral("TRUE\n")
                                                        : QStringLiteral("FALSE\n"));
        else
            output.write(printer.Evaluate(args[0]) + u'\n');
        return 0;
    }
    if (verb != u"run") throw UsageError(("script: unknown verb " + verb).toStdString());
    bool hasOut = false, hasDb = false;
    const QString out = takeOption(args, QStringLiteral("-o"), &hasOut);
    const QString db = takeOption(args, QStringLiteral("--db"), &hasDb);
    printer.ParamsFile = takeOption(args, QStringLiteral("--params"));
    printer.DataFile = takeOption(args, QStringLiteral("--data"));
    const PrintOptions options = takePrintOptions(args, QString());
    if (!hasOut || args.size() != 1) throw UsageError("script run: expected SCRIPT -o OUT.pdf");
    const QString script = args[0];
    // The script must exist before anything else is set up; it is then stored by absolute path,
    // and its file name becomes the PDF title.
    if (!QFileInfo::exists(script))
        throw std::runtime_error(CliMessage(CliMsg::ScriptMissing).arg(script).toStdString());
    printer.ScriptFile = QFileInfo(script).absoluteFilePath();
    printer.ZeroAs = options.zeroAs;
    printer.PrintGraphics = options.graphics;
    printer.SetPages(options.pages);
    printer.LineWidthFactor = 0;
    printer.Description = QFileInfo(script).fileName();
    std::unique_ptr<OpenDatabase> database;
    std::unique_ptr<FirebirdScriptDatabase> sql;
    // The database and its adapter are held in the unique pointers until the function returns, so
    // the printer's Database pointer stays valid through Run and writeOutput.
    if (hasDb) {
        database = std::make_unique<OpenDatabase>(db);
        sql = std::make_unique<FirebirdScriptDatabase>(*database->dane);
        printer.Database = sql.get();
    }
    // A run that an error or a limit ended writes nothing.
    if (!printer.Run()) throw std::runtime_error(printer.lastError().toStdString());
    writeOutput(printer, out, printer.Description);
    return 0;
}

} // namespace

// Any command name other than "print" runs script. No exception is caught here, so errors pass on
// to the caller.
int RunPrintCommand(const QString& command, QStringList args, bool utf8) {
    Output output;
    output.utf8 = utf8;
    if (command == u"print") return printCommand(args, output);
    return scriptCommand(args, output);
}
