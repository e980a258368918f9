/*
 * Implements the export, validate, schemas and lint-mapping commands. RunXmlCommand dispatches
 * them and turns any UsageError or other std::exception thrown below into one error line and
 * status 2. Each command takes its options out of the argument list with takeOption or takeFlag
 * and refuses leftovers. Export reads the declaration either from files or from the store named by
 * --db; prepareExport runs the form's rules, check messages stop the export unless --force is
 * given, and the XML is checked before being written through QSaveFile. DeclarationMapping ties a
 * form type to its schema location, namespace and component name for export, validation and schema
 * fetching.
 */
#include "cli/XmlCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "cli/CliMessages.h"
#include "cli/CliSupport.h"
#include "forms/FormTypes.h"
#include "import/AttachmentFigures.h"
#include "store/Dane.h"
#include "store/DatabaseCreation.h"
#include "store/GlobalKonfig.h"
#include "util/Encoding.h"
#include "xml/DeclarationExport.h"
#include "xml/MappingFile.h"
#include "xml/XmlDom.h"
#include "xml/XmlValidation.h"

namespace {

// Resolves a form type name given on the command line. An unknown name is a usage error, so
// callers always get a valid reference.
const FormType& formType(const QString& name) {
    const FormType* t = FindFormType(name);
    if (!t) throw UsageError(CliMessage(CliMsg::UnknownFormType).arg(name).toStdString());
    return *t;
}

// The document goes to the named file, or to standard output.
int writeExport(const XmlExportResult& result, bool toFile, const QString& out) {
    // When produced is false there is no document. A known template path means that template
    // lacked its Naglowek, and an empty path means no template exists for the component.
    if (!result.produced) {
        if (!result.templatePath.isEmpty())
            throw std::runtime_error(
                ("the template " + result.templatePath + " has no Naglowek").toStdString());
        throw std::runtime_error("no XML template for " + result.componentName.toStdString());
    }
    // A value the tax office would refuse is refused here, before anything is written.
    const XmlValidationResult check =
        CheckXmlOffline(result.xml, result.suggestedFileName, result.componentName, XmlValidationOptions{});
    // Only Invalid stops the write; any other offline status lets the document through. The
    // message carries the line, the reason and the offending source text.
    if (check.status == XmlValidationStatus::Invalid)
        throw std::runtime_error(QStringLiteral("export: Linia:%1 %2: %3")
                                     .arg(check.line)
                                     .arg(check.reason, check.sourceText)
                                     .toStdString());
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit leaves any existing file as it was. A short write counts as failure.
    if (toFile) {
        QSaveFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(result.xml) != result.xml.size() || !f.commit())
            throw std::runtime_error(CliMessage(CliMsg::CannotWrite).arg(out, f.errorString()).toStdString());
    } else {
        // The bytes go to stdout unconverted, so the document keeps its own encoding.
        std::fwrite(result.xml.constData(), 1, size_t(result.xml.size()), stdout);
    }
    return 0;
}

// A declaration as the program exports it: the figures of its attachments brought up to date,
// its rules run, its attachments carrying its identity, and its check messages, which stop the
// export unless it is forced.
struct ExportInput {
    // The declaration text as PrepareDeclaration returned it.
    QString text;
    // The prepared attachments, converted back from AttachmentDocument.
    QList<StoredAttachment> attachments;
    // When non-empty, this stops the export unless --force is given.
    QStringList messages;
};
// Every export path feeds the result of this function to ExportDeclarationXml. The attachments are
// converted to AttachmentDocument for PrepareDeclaration and back again.
ExportInput prepareExport(const QString& typeCode, const QString& text,
                          const QList<StoredAttachment>& attachments) {
    // A value the form could not hold (a tick that is no tick) is an error of the text given, not
    // something to be smoothed over by reading it into the form: the export as given says so.
    ExportDeclarationXml(typeCode, text, attachments);
    // The result of the first export is dropped; only an exception from it reaches the caller.
    QList<AttachmentDocument> documents;
    for (const StoredAttachment& a : attachments)
        documents.append({a.typeCode, a.text});
    const PreparedDeclaration prepared = PrepareDeclaration(typeCode, text, documents);
    ExportInput input{prepared.text, {}, prepared.messages};
    for (const AttachmentDocument& a : prepared.attachments)
        input.attachments.append({a.typeCode, a.text});
    return input;
}

// The check messages of a declaration that is not exported because of them: status 1.
int refuseForChecks(const QStringList& messages, const Output& output) {
    // Status 1 keeps a refusal for checks apart from errors, which give 2. The ChecksFailed
    // heading is followed by each message on one line, indented by two spaces.
    QString text = CliMessage(CliMsg::ChecksFailed);
    for (const QString& m : messages)
        text += QStringLiteral("  ") + m.simplified() + u'\n';
    output.report(text, stderr);
    return 1;
}

// Takes --repository and --registry out of args when present, so the caller's leftover check does
// not trip on them; absent options leave the fields empty.
void repositoryOptions(QStringList& args, XmlValidationOptions& options) {
    options.repositoryFolder = takeOption(args, QStringLiteral("--repository"));
    options.registryMirror = takeOption(args, QStringLiteral("--registry"));
}

// The store named by --db (a plain path for the embedded engine, "host:path" for a server),
// opened with --user / --password or the defaults.
struct StoreOptions {
    QString db, user, password;
    // These tell an empty --user or --password apart from an absent one: only an absent option
    // falls back to the default.
    bool hasUser = false, hasPassword = false;
    // The options are taken out of args at construction, so a StoreOptions must be built before
    // the caller checks for leftover arguments.
    explicit StoreOptions(QStringList& args) {
        db = takeOption(args, QStringLiteral("--db"));
        user = takeOption(args, QStringLiteral("--user"), &hasUser);
        password = takeOption(args, QStringLiteral("--password"), &hasPassword);
    }
    // ParseDatabaseAddress splits --db into server and path. Callers then build TDane from the
    // filled konfig and open the database.
    void configure(TGlobalKonfig& konfig) const {
        const DatabaseTarget target = ParseDatabaseAddress(db);
        konfig.AdresSieciowySerwera = target.server;
        konfig.BazaDanych = target.path;
        konfig.Uzytkownik = hasUser ? user : QString::fromLatin1(kDefaultUser);
        konfig.Haslo = hasPassword ? password : QString::fromLatin1(kDefaultPassword);
    }
};

// The stored attachments of a main document, in the order the program's attachment list holds
// them, exactly as the editor's export reads them.
QList<StoredAttachment> storedAttachments(TDane& dane, int id) {
    // An id that the Forms set cannot locate is an error. The rows of Zalaczniki are read only
    // after locate succeeds, and they are not filtered by id here.
    if (!dane.Forms().locate(id))
        throw std::runtime_error(CliMessage(CliMsg::NoMainDocument).arg(id).toStdString());
    QList<StoredAttachment> attachments;
    for (const FormRow& a : dane.Zalaczniki().rows())
        attachments.append({a.FOR_TYP, dane.DocumentText(a.FOR_ID)});
    return attachments;
}

// "export --db DB --id N": one stored declaration with its stored attachments.
int exportStoredCommand(QStringList args, const Output& output) {
    const StoreOptions store(args);
    bool hasId = false, toFile = false;
    const bool force = takeFlag(args, QStringLiteral("--force"));
    const QString idText = takeOption(args, QStringLiteral("--id"), &hasId);
    const QString out = takeOption(args, QStringLiteral("-o"), &toFile);
    if (store.db.isEmpty() || !hasId || !args.isEmpty())
        throw UsageError("export: expected --db DB --id N [-o FILE] [--force]");
    // The --id value must parse as an int. For example, "12a" is a usage error that names the text
    // as given.
    bool ok = false;
    const int id = idText.toInt(&ok);
    if (!ok) throw UsageError(CliMessage(CliMsg::NotADocumentNumber).arg(idText).toStdString());

    TGlobalKonfig konfig;
    store.configure(konfig);
    TDane dane(konfig);
    dane.OpenDatabase();
    const std::optional<FormRow> row = dane.DocumentById(id);
    if (!row) throw std::runtime_error(CliMessage(CliMsg::NoDocument).arg(idText).toStdString());
    // Only main documents are exported. An attachment row is refused, and the error names its
    // master document.
    if (row->FOR_MASTER_ID)
        throw std::runtime_error(QStringLiteral("document %1 is an attachment of document %2")
                                     .arg(id)
                                     .arg(*row->FOR_MASTER_ID)
                                     .toStdString());
    // This is checked before prepareExport, so a form without an e-declaration is a usage error
    // rather than an export failure.
    if (!FindDeclarationMapping(row->FOR_TYP))
        throw UsageError(("no e-declaration export for " + row->FOR_TYP).toStdString());
    const ExportInput input = prepareExport(row->FOR_TYP, row->FOR_DANE, storedAttachments(dane, id));
    // Check messages return status 1. With --force, they are ignored and the prepared text is
    // exported.
    if (!input.messages.isEmpty() && !force) return refuseForChecks(input.messages, output);
    const XmlExportResult result = ExportDeclarationXml(row->FOR_TYP, input.text, input.attachments);
    return writeExport(result, toFile, out);
}

// A suggested file name made safe as one name in one folder: names come from what the person
// typed, so separators, reserved and control characters become "_".
QString safeFileName(QString name) {
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'_';
    // A leading dot gets "_" in front, so the name is not hidden and ".." cannot name the parent
    // folder. For example, ".." becomes "_..".
    if (name.startsWith(u'.')) name.prepend(u'_');
    return name;
}

// "export --db DB --all [--type T] -o DIR": every stored declaration (of one type) into DIR,
// one file each under the editor's suggested name, each validated against the local repository.
// One line per document: FOR_ID, file, and "OK", "BŁĄD" with the first error, "BRAK SCHEMATU"
// or "BŁĄD EKSPORTU" with the reason. Status 0 only when every document exported and validated.
int exportAllCommand(QStringList args, const Output& output) {
    const StoreOptions store(args);
    // The --all flag only chose this path in exportCommand; it is taken out here so that it is not
    // a leftover.
    takeFlag(args, QStringLiteral("--all"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    bool hasType = false, hasDir = false;
    const QString typeName = takeOption(args, QStringLiteral("--type"), &hasType);
    const QString dirName = takeOption(args, QStringLiteral("-o"), &hasDir);
    XmlValidationOptions options;
    repositoryOptions(args, options);
    // An empty -o value is refused as well, because the documents need a folder.
    if (store.db.isEmpty() || !hasDir || dirName.isEmpty() || !args.isEmpty())
        throw UsageError("export: expected --db DB --all [--type TYPE] -o DIR [--force]");
    // Without --type, the value of AllFormsAction is passed as the type filter to QueryDocuments.
    // --type narrows it to one code that has a mapping.
    QString type = AllFormsAction();
    if (hasType) {
        const FormType& t = formType(typeName);
        if (!FindDeclarationMapping(t.typeCode()))
            throw UsageError(("no e-declaration export for " + t.typeCode()).toStdString());
        type = t.typeCode();
    }
    QDir dir(dirName);
    // A missing folder is created with its parents. A failure here is an error raised before the
    // store is opened.
    if (!dir.exists() && !QDir().mkpath(dirName))
        throw std::runtime_error(CliMessage(CliMsg::CannotCreateFolder).arg(dirName).toStdString());

    TGlobalKonfig konfig;
    store.configure(konfig);
    TDane dane(konfig);
    dane.OpenDatabase();
    dane.QueryDocuments(type, QString(), QString(), QString());
    dane.Forms().fetchAll();
    const QList<FormRow> rows = dane.Forms().rows();
    // Holds the lower-cased names already written in this run, so two names that differ only in
    // case never share one file.
    QSet<QString> used;
    // Any failed document sets status to 1, but the loop goes on with the rest.
    int status = 0;
    for (const FormRow& row : rows) {
        // Skipped documents print no line and leave the status unchanged.
        if (!FindDeclarationMapping(row.FOR_TYP)) continue; // a form without e-declaration
        const QString id = QString::number(row.FOR_ID);
        XmlExportResult result;
        // A failure while preparing or exporting one document prints one line with an empty file
        // column and moves on. The failure may be check messages without --force, or any
        // exception.
        try {
            const ExportInput input = prepareExport(row.FOR_TYP, dane.DocumentText(row.FOR_ID),
                                                    storedAttachments(dane, row.FOR_ID));
            // The check messages are joined with "; " so that each document stays on one output
            // line.
            if (!input.messages.isEmpty() && !force) {
                QStringList lines;
                for (const QString& m : input.messages)
                    lines.append(m.simplified());
                output.write(id + QStringLiteral("\t\t") + CliMessage(CliMsg::VerdictCheckError) + u'\t' +
                             lines.join(QStringLiteral("; ")) + u'\n');
                status = 1;
                continue;
            }
            result = ExportDeclarationXml(row.FOR_TYP, input.text, input.attachments);
        } catch (const std::exception& e) {
            output.write(id + QStringLiteral("\t\t") + CliMessage(CliMsg::VerdictExportError) + u'\t' +
                         QString::fromUtf8(e.what()).simplified() + u'\n');
            status = 1;
            continue;
        }
        // This is the same case as in writeExport, but here it is reported on the document's line
        // instead of being thrown.
        if (!result.produced) {
            output.write(id + QStringLiteral("\t\t") + CliMessage(CliMsg::VerdictExportError) + u'\t' +
                         (result.templatePath.isEmpty() ? CliMessage(CliMsg::NoXmlTemplate)
                                                        : QStringLiteral("the template has no Naglowek")) +
                         u'\n');
            status = 1;
            continue;
        }
        // Two documents with the same suggested name keep both: the later gets its number, and
        // a further count if another document's name already reads so.
        const QString suggested = safeFileName(result.suggestedFileName);
        // A name without a dot has an empty extension. For example, "abc" becomes "abc_7" on a
        // clash.
        const qsizetype dot = suggested.lastIndexOf(u'.');
        const QString stem = dot > 0 ? suggested.left(dot) : suggested;
        const QString extension = dot > 0 ? suggested.mid(dot) : QString();
        QString name = suggested;
        // Suppose "a.xml" is taken and document 7 also suggests "a.xml". The loop gives "a_7.xml";
        // if that is taken too, it gives "a_7_2.xml", then "a_7_3.xml", and so on. The first pass
        // tests the suggested name unchanged.
        for (int n = 1; used.contains(name.toLower()); ++n)
            name = stem + u'_' + id + (n > 1 ? u'_' + QString::number(n) : QString()) + extension;
        // The name is reserved before writing, so even a failed write keeps later documents off
        // it.
        used.insert(name.toLower());
        const QString path = dir.filePath(name);
        QSaveFile f(path);
        // A failed write is reported with the file name that was chosen, and nothing is validated
        // for that document.
        if (!f.open(QIODevice::WriteOnly) || f.write(result.xml) != result.xml.size() || !f.commit()) {
            output.write(id + u'\t' + name + u'\t' + CliMessage(CliMsg::VerdictExportError) +
                         QStringLiteral("\tcannot write: ") + f.errorString() + u'\n');
            status = 1;
            continue;
        }
        // The options object is shared by the whole loop, so componentName is set again for each
        // document before it is validated.
        options.componentName = result.componentName;
        // Validates the file just written on disk against the schema location and namespace that
        // the export reported.
        const XmlValidationResult check =
            ValidateXmlData(result.schemaLocation, path, false, result.namespaceUri, options);
        QString verdict;
        // Here an unavailable schema counts as a failure (status 1), unlike validate, which can
        // return 0 after offline checks.
        switch (check.status) {
        case XmlValidationStatus::Valid:
            verdict = QStringLiteral("OK");
            break;
        case XmlValidationStatus::Invalid:
            verdict = CliMessage(CliMsg::VerdictError) + u'\t' + XmlErrorMessage(check).simplified();
            status = 1;
            break;
        case XmlValidationStatus::SchemaUnavailable:
            verdict = CliMessage(CliMsg::VerdictNoSchema);
            status = 1;
            break;
        case XmlValidationStatus::LoadFailed:
            verdict = CliMessage(CliMsg::VerdictError) + u'\t' + check.detail.simplified();
            status = 1;
            break;
        }
        // Each line has tab-separated columns: id, file name and verdict. The error verdicts add
        // their message as a further column.
        output.write(id + u'\t' + name + u'\t' + verdict + u'\n');
    }
    return status;
}

int exportCommand(QStringList args, const Output& output) {
    // The mode depends only on whether --db and --all appear anywhere in args, whatever their
    // order. Without --db, the declaration is read from files.
    if (args.contains(QStringLiteral("--db")) && args.contains(QStringLiteral("--all")))
        return exportAllCommand(args, output);
    if (args.contains(QStringLiteral("--db"))) return exportStoredCommand(args, output);
    QList<StoredAttachment> attachments;
    // Takes every --attachment TYPE=FILE in order, and stops at the first call that finds none.
    // The check eq <= 0 refuses both a missing "=" and an empty type, such as "=a.txt".
    for (bool present = true; present;) {
        const QString option = takeOption(args, QStringLiteral("--attachment"), &present);
        if (!present) break;
        const qsizetype eq = option.indexOf(u'=');
        if (eq <= 0) throw UsageError("--attachment expects TYPE=FILE");
        // The type part goes through formType, so any name FindFormType accepts will do; the file
        // is read with readDocumentText.
        attachments.append({formType(option.left(eq)).typeCode(), readDocumentText(option.mid(eq + 1))});
    }
    bool toFile = false;
    const bool force = takeFlag(args, QStringLiteral("--force"));
    const QString out = takeOption(args, QStringLiteral("-o"), &toFile);
    // Once all options are taken, exactly TYPE and FILE must remain.
    if (args.size() != 2) throw UsageError("export: expected TYPE FILE");
    const FormType& type = formType(args[0]);
    if (!FindDeclarationMapping(type.typeCode()))
        throw UsageError(("no e-declaration export for " + type.typeCode()).toStdString());
    const ExportInput input = prepareExport(type.typeCode(), readDocumentText(args[1]), attachments);
    if (!input.messages.isEmpty() && !force) return refuseForChecks(input.messages, output);
    const XmlExportResult result = ExportDeclarationXml(type.typeCode(), input.text, input.attachments);
    return writeExport(result, toFile, out);
}

// The namespace of a document's root element; empty when it cannot be read.
QString rootNamespace(const QString& file) {
    // Only XmlError is caught; any other exception passes on to RunXmlCommand.
    try {
        return XmlDocument::load(file).documentElement().namespaceUri();
    } catch (const XmlError&) {
        return QString();
    }
}

int validateCommand(QStringList args, const Output& output) {
    XmlValidationOptions options;
    repositoryOptions(args, options);
    // --remote turns localRepository off; by default, validation uses the local repository.
    options.localRepository = !takeFlag(args, QStringLiteral("--remote"));
    bool hasType = false, hasSchema = false;
    const QString typeName = takeOption(args, QStringLiteral("--type"), &hasType);
    QString location = takeOption(args, QStringLiteral("--schema"), &hasSchema);
    QString ns = takeOption(args, QStringLiteral("--namespace"));
    // --type and --schema exclude each other. --namespace only takes effect with --schema, because
    // a mapping or the document's own namespace overwrites ns otherwise.
    if (args.size() != 1 || (hasType && hasSchema))
        throw UsageError("validate: expected FILE [--type TYPE | --schema XSD]");
    const QString file = args[0];

    const DeclarationMapping* mapping = nullptr;
    if (hasType) {
        mapping = FindDeclarationMapping(formType(typeName).typeCode());
        if (!mapping) throw UsageError(("no e-declaration schema for " + typeName).toStdString());
    } else if (!hasSchema) {
        // The form is known by the document's namespace; otherwise its registry address is used.
        ns = rootNamespace(file);
        // If several mappings share the namespace, the last one in AllDeclarationMappings wins.
        for (const DeclarationMapping* m : AllDeclarationMappings())
            if (m->namespaceUri() == ns) mapping = m;
        if (!mapping && ns.startsWith(u"http", Qt::CaseInsensitive))
            location = ns + QStringLiteral("schemat.xsd");
    }
    // This also catches an unreadable file, whose namespace comes back empty.
    if (!mapping && location.isEmpty())
        throw UsageError("validate: the document's namespace names no schema; give --type or --schema");
    // A mapping overrides location and namespace and supplies the component name used for the
    // local repository.
    if (mapping) {
        location = mapping->schemaLocation();
        ns = mapping->namespaceUri();
        options.componentName = mapping->componentName();
    }

    const XmlValidationResult r = ValidateXmlData(location, file, false, ns, options);
    switch (r.status) {
    case XmlValidationStatus::Valid:
        return 0;
    case XmlValidationStatus::Invalid:
        // Each CRLF becomes LF, so every message line ends with a single newline.
        output.report(XmlErrorMessage(r).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'\n');
        return 1;
    case XmlValidationStatus::SchemaUnavailable:
        // Only the offline checks could run, and they found nothing: not an error of the file.
        output.report((r.offline ? OfflineCheckedMessage() : SchemaUnavailableMessage())
                              .replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
                          u'\n',
                      stderr);
        // Without offline checks, an unavailable schema means nothing was checked, so the status
        // is 2.
        return r.offline ? 0 : 2;
    case XmlValidationStatus::LoadFailed:
        // The exception is turned into one error line with status 2 in RunXmlCommand.
        throw std::runtime_error(XmlLoadFailedMessage(file, r.detail).simplified().toStdString());
    }
    // Reached only for a status outside the four handled cases.
    return 2;
}

int schemasCommand(QStringList args, const Output& output) {
    XmlValidationOptions options;
    repositoryOptions(args, options);
    if (args.isEmpty()) throw UsageError("schemas: expected fetch or list");
    const QString verb = args.takeFirst();
    QList<const DeclarationMapping*> mappings;
    // Each remaining name must be a form type with a schema. When no names are given, every
    // mapping is used.
    for (const QString& name : args) {
        const DeclarationMapping* m = FindDeclarationMapping(formType(name).typeCode());
        if (!m) throw UsageError(("no e-declaration schema for " + name).toStdString());
        mappings.append(m);
    }
    if (mappings.isEmpty()) mappings = AllDeclarationMappings();

    if (verb == u"list") {
        for (const DeclarationMapping* m : mappings) {
            // list only tests whether each schema file exists in the local repository, under
            // --repository if given. It fetches nothing and returns 0.
            const bool local =
                QFileInfo::exists(LocalSchemaPath(m->componentName(), options.repositoryFolder));
            output.write(m->componentName() + u'\t' + m->schemaLocation() + u'\t' +
                         (local ? CliMessage(CliMsg::SchemaLocal) : CliMessage(CliMsg::SchemaMissing)) +
                         u'\n');
        }
        return 0;
    }
    if (verb != u"fetch") throw UsageError(("schemas: unknown verb " + verb).toStdString());
    int status = 0;
    // fetch goes on after a failure, so every mapping is tried, and any failure makes the status
    // 2.
    for (const DeclarationMapping* m : mappings) {
        options.componentName = m->componentName();
        QString error;
        if (FetchSchemaToRepository(m->schemaLocation(), m->namespaceUri(), options, &error)) {
            output.write(m->componentName() + QStringLiteral(": OK\n"));
        } else {
            output.write(m->componentName() + QStringLiteral(": ") + error + u'\n');
            status = 2;
        }
    }
    return status;
}

// "lint-mapping TYPE | --all": the mapping file of a declaration against its layout and
// template, one finding per line like the rule linter.
int lintMappingCommand(QStringList args, const Output& output) {
    const bool all = takeFlag(args, QStringLiteral("--all"));
    // The test is true both for --all together with type names and for neither of them, so exactly
    // one of the two forms is accepted.
    if (all == !args.isEmpty()) throw UsageError("lint-mapping: expected TYPE or --all");
    QList<const FormType*> types;
    if (all) {
        // className.mid(1) drops the first character of the class name to give the component. With
        // --all, types without a mapping file are skipped, while a single named type without one
        // is an error below.
        for (const FormType& t : AllFormTypes())
            if (!t.isAttachment() && !XmlMappingPath(t.className.mid(1)).isEmpty()) types.append(&t);
    } else {
        const FormType& t = formType(args[0]);
        if (t.isAttachment())
            throw UsageError(("attachments are exported inside their declaration: " + args[0]).toStdString());
        types.append(&t);
    }
    int status = 0;
    for (const FormType* t : types) {
        const QString component = t->className.mid(1);
        const QString path = XmlMappingPath(component);
        if (path.isEmpty())
            throw std::runtime_error(("no mapping file XMLTEMPL/" + component + ".map").toStdString());
        // Each finding prints as "file:line: text" with the message on an indented second line.
        const QList<MappingLintFinding> findings =
            LintMappingFile(path, t->typeCode(), XmlTemplatePath(component));
        for (const MappingLintFinding& f : findings)
            output.report(
                QStringLiteral("%1:%2: %3\n    %4\n").arg(f.file).arg(f.line).arg(f.text, f.message));
        // Status 1 means at least one finding in any type; a type with no mapping file throws
        // instead.
        if (!findings.isEmpty()) status = 1;
    }
    return status;
}

} // namespace

// One Output is built here and handed down. Statuses 0 and 1 come only from the commands' return
// values; every exception ends as one error line and status 2.
int RunXmlCommand(const QString& command, QStringList args, bool utf8) {
    Output output{utf8};
    try {
        if (command == u"export") return exportCommand(args, output);
        if (command == u"validate") return validateCommand(args, output);
        if (command == u"schemas") return schemasCommand(args, output);
        if (command == u"lint-mapping") return lintMappingCommand(args, output);
        throw UsageError(CliMessage(CliMsg::UnknownCommand).arg(command).toStdString());
    } catch (const UsageError& e) {
        PrintErrorLine(QString::fromUtf8(e.what()));
        return 2;
    } catch (const std::exception& e) {
        PrintErrorLine(QString::fromUtf8(e.what()));
        return 2;
    }
}
