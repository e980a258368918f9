/*
 * Runs one sumaris-cli command line and returns its exit status. RunCli takes --utf8 out of any
 * position and installs a CliInteraction as the current Interaction until it returns. For every
 * command but words and picture it checks the tax year, and it checks the form types for every
 * command outside the formless list. It then dispatches on the first argument. form, eval, lint
 * and recalc are handled in this file, words and picture inline, and the other commands by the
 * Run*Command functions, which get the remaining arguments and the encoding choice. Any
 * std::exception that reaches RunCli becomes one error line and status 2.
 */
#include "cli/CliCommands.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "cli/CliMessages.h"
#include "cli/CliSupport.h"
#include "cli/DbCommands.h"
#include "cli/EfileCommands.h"
#include "cli/ImportCommands.h"
#include "cli/PrintCommands.h"
#include "cli/UpdateCommands.h"
#include "cli/XmlCommands.h"
#include "forms/FormDocument.h"
#include "forms/FormTypes.h"
#include "forms/expr/ConditionEvaluator.h"
#include "forms/rules/RuleEngine.h"
#include "forms/rules/RuleLinter.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Numbers.h"
#include "util/TaxYear.h"
#include "util/Words.h"

namespace {

// Questions asked while evaluating: texts go to standard error, the answer is fixed by --answer.
class CliInteraction : public Interaction {
public:
    // The value given by --answer. When it is 0 or negative, yes/no questions get No and list
    // choices get -1; otherwise N answers Yes, or picks line N of a list.
    int answer = 0; // 0: cancel / no
    // Writes the caption and text to standard error, so standard output keeps only data. Both
    // yes/no kinds are answered from the fixed answer, and every other kind of box gets Ok.
    BoxResult showBox(int kind, const QString& text, const QString& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        if (kind == BoxYesNo || kind == BoxYesNoCancel) return answer > 0 ? BoxResult::Yes : BoxResult::No;
        return BoxResult::Ok;
    }
    // Lines are numbered from 1 to match --answer: with three lines, --answer 2 returns index 1
    // and --answer 4 returns -1. The two unnamed parameters are not used.
    int pickFromList(const QStringList& lines, int, bool, const QString& caption) override {
        std::fprintf(stderr, "%s\n", caption.toUtf8().constData());
        for (int i = 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %d. %s\n", i + 1, lines[i].toUtf8().constData());
        return answer >= 1 && answer <= lines.size() ? answer - 1 : -1;
    }
};

// Printed to standard output with status 0 for --help or -h, and to standard error with status 2
// when no arguments are given at all.
const char* kUsage =
    "usage:\n"
    "  sumaris-cli [--utf8] eval [--import] [--case-sensitive] EXPR\n"
    "  sumaris-cli [--utf8] lint TYPE | lint FILE.EXP --layout TYPE\n"
    "  sumaris-cli [--utf8] recalc TYPE [FILE] [--series TEXT] [--passes N] [--answer N]\n"
    "  sumaris-cli [--utf8] form new TYPE\n"
    "  sumaris-cli [--utf8] form apply TYPE [FILE] [--series TEXT]\n"
    "  sumaris-cli [--utf8] db create [PATH] | db load-opp DB FILE\n"
    "  sumaris-cli [--utf8] db put --db DB TYPE FILE [--master ID] | db get --db DB ID\n"
    "  sumaris-cli [--utf8] db edit --db DB --id N FILE\n"
    "  sumaris-cli [--utf8] db list --db DB [--type T] [--filter F] [--order O]\n"
    "  sumaris-cli [--utf8] export TYPE FILE [--attachment TYPE=FILE ...] [-o OUT] [--force]\n"
    "  sumaris-cli [--utf8] export --db DB --id N [-o OUT] [--force]\n"
    "  sumaris-cli [--utf8] export --db DB --all [--type TYPE] -o DIR [--force]\n"
    "  sumaris-cli [--utf8] lint-mapping TYPE | lint-mapping --all\n"
    "  sumaris-cli [--utf8] validate FILE [--type TYPE | --schema XSD [--namespace NS]] [--remote]\n"
    "  sumaris-cli [--utf8] schemas fetch [TYPE ...] | schemas list   (also --repository DIR, --registry "
    "URL)\n"
    "  sumaris-cli [--utf8] print TYPE FILE | print --db DB --id N [--with-attachments]  [--template NAME]\n"
    "                       [--pages LIST] [--zero-as TEXT] [--upper] [--no-graphics] -o OUT.pdf | print "
    "list TYPE\n"
    "  sumaris-cli [--utf8] print --db DB --all [--type TYPE] [--zero-as TEXT] [--upper] [--no-graphics] -o "
    "DIR\n"
    "  sumaris-cli [--utf8] script run SCRIPT [--param N=TEXT]... [--params FILE] [--data FILE]\n"
    "                       [--pages LIST] [--zero-as TEXT] [--no-graphics] [--db DB] -o OUT.pdf\n"
    "  sumaris-cli [--utf8] script eval EXPR [--param N=TEXT]... [--zero-as TEXT] [--condition]\n"
    "  sumaris-cli [--utf8] import DEFINITION | import TYPE FILE --definition DEFINITION\n"
    "  sumaris-cli [--utf8] ledger companies ROOT | ledger persons COMPANYDIR [--mode M]\n"
    "  sumaris-cli [--utf8] words AMOUNT\n"
    "  sumaris-cli [--utf8] picture PICTURE VALUE\n"
    "  sumaris-cli [--utf8] update check [--url INSTALLER_URL]\n"
    "  sumaris-cli [--utf8] send --db DB --id N --amount AMOUNT [--gateway test|production|URL]\n"
    "  sumaris-cli [--utf8] send --db DB --all [--type TYPE] --amounts FILE [--gateway ...]\n"
    "  sumaris-cli [--utf8] upo --db DB --id N [-o FILE]\n"
    "eval names the tax year's figures of EXPR/kwoty.dat as the rule files do (not with --import).\n"
    "--utf8: document texts, values and lists in UTF-8 instead of Windows-1250, the encoding the\n"
    "        program stores them in; reports (lint, lint-mapping, validate) and errors are always UTF-8.\n";

// --series is taken out before the verb and type are read, so it may stand anywhere. The form is
// created from the type code before the verb is checked, so an unknown verb is reported only after
// a type has been given.
int formCommand(QStringList args, const Output& out) {
    if (args.isEmpty()) throw UsageError("form: missing verb");
    const QString verb = args.takeFirst();
    bool hasSeries = false;
    const QString series = takeOption(args, QStringLiteral("--series"), &hasSeries);
    if (args.isEmpty()) throw UsageError("form: missing type code");
    const QString type = args.takeFirst();
    auto doc = FormDocument::create(type);
    if (verb == u"new") {
        if (!args.isEmpty()) throw UsageError("form new: too many arguments");
        doc->ProposeNewValues();
        out.write(doc->BuildDocumentText());
        return 0;
    }
    if (verb == u"apply") {
        if (args.size() > 1) throw UsageError("form apply: too many arguments");
        // With no FILE, args.value(0) is empty and readDocumentText reads standard input instead.
        const QString text = readDocumentText(args.value(0));
        // The series rows are built from --series before the text is applied, so that the text's
        // values for those rows can be filled in.
        if (hasSeries) doc->ExpandSeries(series);
        doc->ApplyDocumentText(text);
        out.write(doc->BuildDocumentText());
        // Values the form refused (beyond a box's maximum) are not kept: say which.
        for (const QString& r : doc->takeRefusals())
            out.report(CliMessage(CliMsg::Refused) + r + u'\n', stderr);
        return 0;
    }
    throw UsageError(("form: unknown verb " + verb).toStdString());
}

// Splits a rule file into lines under any line ending. CRLF and lone CR both become LF, and a
// final line break adds no empty line: "a\r\nb\r\n" gives ["a","b"].
QStringList readRuleFile(const QString& path) {
    QString text = ReadTextFile(path);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Returns the fallback when the option is absent and throws UsageError when its value is not a
// whole number: "--passes 3" gives 3, "--passes x" fails. A name with no value after it fails in
// takeOption.
int intOption(QStringList& args, const QString& name, int fallback) {
    bool present = false;
    const QString v = takeOption(args, name, &present);
    if (!present) return fallback;
    bool ok = false;
    int n = v.toInt(&ok);
    if (!ok) throw UsageError((name + " expects a number").toStdString());
    return n;
}

int evalCommand(QStringList args, const Output& out) {
    bool import = false, caseSensitive = false;
    // Both flags are removed from wherever they stand, so after that exactly the expression must
    // remain.
    if (int i = int(args.indexOf(QStringLiteral("--import"))); i >= 0) import = true, args.removeAt(i);
    if (int i = int(args.indexOf(QStringLiteral("--case-sensitive"))); i >= 0)
        caseSensitive = true, args.removeAt(i);
    if (args.size() != 1) throw UsageError("eval: expected one expression");
    std::unique_ptr<TConditionEvaluator> ev;
    if (import) {
        // The import engine knows no figures, so neither does its evaluator here.
        ev = std::make_unique<TImportConditionEvaluator>();
    } else {
        ev = std::make_unique<TConditionEvaluator>();
        // The rule engine's figures: those beside the rule files. A damaged table fails here
        // (FigureTableError, naming file and line), as it stops the rule engine computing a form.
        ev->setFigures(FigureTable::ForRulesFolder());
    }
    ev->caseSensitive = caseSensitive;
    ev->setCondition(args[0]);
    const QString value = ev->EvaluateText();
    // The program swallows a failing expression into an empty value; here it is an error.
    if (!ev->lastError().isEmpty())
        throw std::runtime_error(CliMessage(CliMsg::EvalFailed).arg(ev->lastError(), args[0]).toStdString());
    out.write(value + u'\n');
    return 0;
}

// Takes two shapes. Without --layout, the argument is a form type, and its rule file EXPR/<window
// name>.EXP is looked up. With --layout, the argument is the rule file and --layout names the type
// whose layout it is checked against. Returns 1 when there are findings and 0 when there are none,
// so a script can test the status.
int lintCommand(QStringList args, const Output& out) {
    const QString layoutType = takeOption(args, QStringLiteral("--layout"));
    if (args.size() != 1) throw UsageError("lint: expected TYPE or FILE.EXP --layout TYPE");
    QString file, type = layoutType;
    if (layoutType.isEmpty()) {
        const FormType* t = FindFormType(args[0]);
        if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(args[0]).toStdString());
        type = t->typeCode();
        file = FindFormDataFile(QStringLiteral("EXPR"), t->windowName() + QStringLiteral(".EXP"));
        if (file.isEmpty())
            throw std::runtime_error(("no rule file EXPR/" + t->windowName() + ".EXP").toStdString());
    } else {
        file = args[0];
    }
    // Looked up again because a type given with --layout has not been checked yet; without it,
    // this repeats the lookup for the canonical code.
    const FormType* t = FindFormType(type);
    if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(type).toStdString());
    // The figures beside the rule file, else those of the data folder; a damaged table fails here.
    const QString table = FindDataFile(FigureTable::FileName(), QFileInfo(file).absolutePath());
    const auto findings = LintRules(readRuleFile(file), LayoutForType(t->typeCode()),
                                    table.isEmpty() ? nullptr : FigureTable::Load(table));
    for (const LintFinding& f : findings)
        out.report(QStringLiteral("%1: %2\n    %3\n").arg(f.line).arg(f.text.trimmed(), f.message));
    return findings.isEmpty() ? 0 : 1;
}

int recalcCommand(QStringList args, const Output& out, CliInteraction& person) {
    const int passes = intOption(args, QStringLiteral("--passes"), 0);
    // The answer is stored in the interaction installed by RunCli, so any question the rules ask
    // while recalculating gets it.
    person.answer = intOption(args, QStringLiteral("--answer"), 0);
    bool hasSeries = false;
    const QString series = takeOption(args, QStringLiteral("--series"), &hasSeries);
    if (args.isEmpty() || args.size() > 2) throw UsageError("recalc: expected TYPE [FILE]");
    auto doc = FormDocument::create(args[0]);
    const FormType* t = FindFormType(args[0]);
    const QString input = readDocumentText(args.value(1));
    if (hasSeries) doc->ExpandSeries(series);
    doc->ApplyDocumentText(input);
    RuleEngine engine(*doc);
    engine.LoadRules(t->windowName() + QStringLiteral(".EXP"));
    // With --passes N, the loop counts from 1, so Recalculate is called N-1 times: --passes 3
    // makes two calls.
    if (passes > 0) {
        for (int i = 1; i < passes; ++i)
            engine.Recalculate();
    } else {
        QString before;
        // Without --passes, recalculation repeats until one pass leaves the document text
        // unchanged, with at most 10 passes. Because before starts empty, the first pass always
        // runs when the document has any text.
        for (int i = 0; i < 10 && before != doc->BuildDocumentText(); ++i) {
            before = doc->BuildDocumentText();
            engine.Recalculate();
        }
    }
    // Output: the document text, a "--" separator line, then the rule engine's error hints, one
    // per line. All of it is written as data in the chosen encoding.
    out.write(doc->BuildDocumentText());
    out.write(QStringLiteral("--\n"));
    for (const QString& h : engine.ErrorHints())
        out.write(h + u'\n');
    return 0;
}

} // namespace

int RunCli(QStringList args) {
    Output out;
    // --utf8 is taken out before the command name, so it may stand anywhere on the line.
    if (int i = int(args.indexOf(QStringLiteral("--utf8"))); i >= 0) {
        out.utf8 = true;
        args.removeAt(i);
    }
    try {
        if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h") {
            std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
            return args.isEmpty() ? 2 : 0;
        }
        const QString command = args.takeFirst();
        CliInteraction person;
        Interaction* previous = SetInteraction(&person);
        // Puts the previous Interaction back however the try block is left, whether by return or
        // by exception.
        struct Restore {
            Interaction* p;
            ~Restore() { SetInteraction(p); }
        } restore{previous};
        // What the data folder holds is for its tax year; without a sound year no command that
        // reads it may run. Amounts in words and pictures need no data folder.
        if (command != u"words" && command != u"picture")
            if (const QString problem = TaxYearProblem(); !problem.isEmpty())
                throw std::runtime_error(problem.toStdString());
        // Every command but these few works with forms: a list of forms that cannot be read is
        // told as what it is, not as an unknown form type.
        static const QStringList formless = {"eval", "words", "picture", "update", "db"};
        // Any command not in this list must first pass CheckFormTypes.
        if (!formless.contains(command)) CheckFormTypes();
        if (command == u"form") return formCommand(args, out);
        if (command == u"eval") return evalCommand(args, out);
        if (command == u"lint") return lintCommand(args, out);
        if (command == u"recalc") return recalcCommand(args, out, person);
        // The delegated commands build their own Output from out.utf8 and do their own error
        // handling; db, for example, has its own status 3.
        if (command == u"db") return RunDbCommand(args, out.utf8);
        if (command == u"update") return RunUpdateCommand(args, out.utf8);
        if (command == u"send" || command == u"upo") return RunEfileCommand(command, args, out.utf8);
        if (command == u"import" || command == u"ledger") return RunImportCommand(command, args, out.utf8);
        if (command == u"export" || command == u"validate" || command == u"schemas" ||
            command == u"lint-mapping")
            return RunXmlCommand(command, args, out.utf8);
        if (command == u"print" || command == u"script") return RunPrintCommand(command, args, out.utf8);
        if (command == u"words") {
            if (args.size() != 1) throw UsageError("words: expected one amount");
            const double amount = ParseNumber(args[0]);
            // Written as a negated comparison so that a NaN amount is refused as well. The amount
            // given is cut to 40 characters in the message.
            if (!(std::fabs(amount) < kMaxAmountInWords))
                throw std::runtime_error(CliMessage(CliMsg::WordsOutOfRange).toStdString() +
                                         args[0].left(40).toStdString());
            out.write(AmountInWords(amount) + u'\n');
            return 0;
        }
        if (command == u"picture") {
            if (args.size() != 2) throw UsageError("picture: expected PICTURE and VALUE");
            out.write(FormatPicture(args[0], ParseNumber(args[1])) + u'\n');
            return 0;
        }
        // Every command that none of the tests above matched.
        throw UsageError(CliMessage(CliMsg::UnknownCommand).arg(command).toStdString());
    } catch (const std::exception& e) {
        // A usage error prints only this line, not the usage text.
        PrintErrorLine(QString::fromUtf8(e.what()));
        return 2;
    }
}
