/*
 * Validates an exported declaration against its form's XSD with libxml2. Every include and import
 * made while the schema compiles goes through SchemaLoader: in local mode it is read from a
 * repository folder (through an OASIS catalog or a host/path mirror), in remote mode it is
 * fetched, and what was fetched can be stored back into the repository. ValidateXmlData compiles
 * the schema first, then parses the document with every external load refused, then validates.
 * When the schema cannot be compiled it falls back to CheckXmlOffline, which checks P_n boxes
 * against the form layout's limits and header and address elements against shared types through a
 * generated check schema. Each path reports the first error's line, reason and that line's text,
 * and ValidateXml adds the boxes the person sees.
 */
#include "xml/XmlValidation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <libxml/schemasInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <memory>
#include <optional>
#include <vector>

#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/TaxYear.h"
#include "xml/HttpSchemaFetcher.h"
#include "xml/LibXmlSupport.h"
#include "xml/XmlDom.h"
#include "xml/XmlMessages.h"

namespace {

// Registry addresses on this host are redirected to options.registryMirror when one is set, in
// fetchRemote only.
const QString kRegistryHost = QStringLiteral("crd.gov.pl");

// The scheme test is case-insensitive; it decides whether an address goes to the registry or
// repository, or is treated as a file path.
bool isHttp(const QString& url) {
    return url.startsWith(u"http://", Qt::CaseInsensitive) ||
           url.startsWith(u"https://", Qt::CaseInsensitive);
}

// The path is made absolute first and then cleaned, so ".." segments are resolved before
// insideFolder compares the strings.
QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The comparison is on strings only; requiring root + '/' stops a sibling from matching, e.g. root
// "/d/Repo" and path "/d/Repo2/a.xsd" share the prefix "/d/Repo" but not "/d/Repo/", so the result
// is false.
bool insideFolder(const QString& path, const QString& folder) {
    const QString root = cleanAbsolute(folder);
    const QString p = cleanAbsolute(path);
    return p == root || p.startsWith(root + u'/');
}

// The rewrite and mapping entries of an OASIS catalog; prefixes are made absolute.
class Catalog {
public:
    // A missing or unreadable catalog leaves both tables empty, so resolve returns empty for every
    // address. Base ends with '/' so relative prefixes join onto it directly.
    explicit Catalog(const QString& file) {
        if (!QFileInfo::exists(file)) return;
        const QString base = QFileInfo(file).absolutePath() + u'/';
        try {
            const XmlDocument doc = XmlDocument::load(file);
            // Only the root's direct children are read, so entries nested inside other elements
            // are not seen.
            for (XmlNode e = doc.documentElement().firstChild(); e; e = e.nextSibling()) {
                const xmlNode* n = e.raw();
                // The attribute is copied into a QString before libxml's string is freed; a
                // missing attribute gives an empty string.
                auto attr = [n](const char* name) {
                    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
                    QString s = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
                    xmlFree(v);
                    return s;
                };
                const QString kind = e.localName();
                if (kind == u"rewriteURI" || kind == u"rewriteSystem") {
                    const QString start =
                        attr(kind == u"rewriteURI" ? "uriStartString" : "systemIdStartString");
                    // Entries with an empty start string are skipped, since every address would
                    // begin with them.
                    if (!start.isEmpty()) rewrites_.append({start, absolute(base, attr("rewritePrefix"))});
                } else if (kind == u"uri" || kind == u"system") {
                    const QString name = attr(kind == u"uri" ? "name" : "systemId");
                    // QHash::insert replaces, so of two entries for one name the later one in the
                    // file wins.
                    if (!name.isEmpty()) exact_.insert(name, absolute(base, attr("uri")));
                }
            }
        } catch (const XmlError&) {
            // A damaged catalog maps nothing; the registry paths below still apply.
        }
    }

    // The local file an address maps to, or empty.
    QString resolve(const QString& url) const {
        if (exact_.contains(url)) return exact_.value(url);
        qsizetype best = -1;
        QString path;
        for (const auto& [start, prefix] : rewrites_) {
            if (url.startsWith(start) && start.size() > best) {
                best = start.size();
                path = prefix + url.mid(start.size());
            }
        }
        return path;
    }

private:
    static QString absolute(const QString& base, const QString& target) {
        if (target.startsWith(u"file://")) return QUrl(target).toLocalFile();
        if (QDir::isAbsolutePath(target)) return target;
        return base + target;
    }
    QList<std::pair<QString, QString>> rewrites_;
    QHash<QString, QString> exact_;
};

// Where a registry address is kept in the repository: the host, then the path.
QString mirrorPath(const QString& repository, const QUrl& url) {
    QString path = url.path();
    if (path.isEmpty() || path.endsWith(u'/')) return QString();
    return AddBackslash(repository) + url.host() + QDir::cleanPath(path);
}

// The ok flag reports only whether the file opened; an empty file still counts as read.
QByteArray readFile(const QString& path, bool* ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// Resolves every reference made while a schema compiles: registry addresses through the
// repository (local mode) or the registry (remote mode), files only inside the repository and
// the folder of the schema itself.
class SchemaLoader {
public:
    // The catalog is read once per loader. A private HTTP fetcher is made only in remote mode when
    // the options supply none; in local mode nothing here reaches the network.
    SchemaLoader(const XmlValidationOptions& options, const QString& repository, const QString& schemaFolder)
        : options_(options), repository_(repository), schemaFolder_(schemaFolder),
          catalog_(AddBackslash(repository) + QStringLiteral("catalog.xml")) {
        if (!options.localRepository && !options.fetcher) {
            http_ = std::make_unique<HttpSchemaFetcher>();
        }
    }

    // Called through LibXmlLoaderScope for each document libxml asks for while the schema
    // compiles; returning null makes that load fail. An http(s) address is fetched or looked up in
    // the repository according to the mode. Anything else is a path (a file: URL is converted
    // first) and is read only if it lies inside the repository or the schema's own folder.
    xmlParserInputPtr load(const char* rawUrl, xmlParserCtxtPtr ctxt) {
        const QString url = QString::fromUtf8(rawUrl);
        QByteArray bytes;
        if (isHttp(url)) {
            if (!options_.localRepository) {
                if (!fetchRemote(url, &bytes)) return nullptr;
            } else if (!readLocal(url, &bytes)) {
                return nullptr;
            }
        } else {
            const QString path =
                url.startsWith(u"file:", Qt::CaseInsensitive) ? QUrl(url).toLocalFile() : url;
            const bool allowed = insideFolder(path, repository_) ||
                                 (!schemaFolder_.isEmpty() && insideFolder(path, schemaFolder_));
            bool ok = false;
            if (allowed) bytes = readFile(path, &ok);
            if (!ok) {
                // A path that was allowed but could not be opened is reported as unreadable; a
                // path outside both folders is reported as refused.
                fail(XmlMessage(allowed ? XmlMsg::CannotRead : XmlMsg::RefusedToLoad, path));
                return nullptr;
            }
        }
        return LibXmlInputFromMemory(bytes, rawUrl, ctxt);
    }

    const QString& failure() const { return failure_; }
    const QList<std::pair<QString, QByteArray>>& fetched() const { return fetched_; }

private:
    // Only the first failure is kept, so the reason reported is the earliest load that went wrong.
    void fail(const QString& why) {
        if (failure_.isEmpty()) failure_ = why;
    }

    // The catalog is tried first, then the mirror layout. Either result must still lie inside the
    // repository, since a catalog entry can point anywhere.
    bool readLocal(const QString& url, QByteArray* bytes) {
        QString path = catalog_.resolve(url);
        if (path.isEmpty()) path = mirrorPath(repository_, QUrl(url));
        bool ok = false;
        if (!path.isEmpty() && insideFolder(path, repository_)) *bytes = readFile(path, &ok);
        if (!ok) fail(XmlMessage(XmlMsg::NotInRepository, url, repository_));
        return ok;
    }

    bool fetchRemote(const QString& url, QByteArray* bytes) {
        QUrl from(url);
        if (!options_.registryMirror.isEmpty() &&
            from.host().compare(kRegistryHost, Qt::CaseInsensitive) == 0)
            from = QUrl(AddBackslash(options_.registryMirror) + from.path().mid(1));
        SchemaFetcher* fetcher = options_.fetcher ? options_.fetcher : http_.get();
        QString error;
        if (!fetcher->fetch(from, bytes, &error) || bytes->isEmpty()) {
            fail(error.isEmpty() ? XmlMessage(XmlMsg::EmptyAnswer, from.toString()) : error);
            return false;
        }
        // The original address is recorded, not the mirror's, so storeFetched files the bytes
        // under the registry host's path.
        fetched_.append({url, *bytes});
        return true;
    }

    // A reference: the loader must not outlive the options it was built with.
    const XmlValidationOptions& options_;
    QString repository_;
    QString schemaFolder_;
    Catalog catalog_;
    std::unique_ptr<HttpSchemaFetcher> http_;
    QString failure_;
    QList<std::pair<QString, QByteArray>> fetched_;
};

// Lets SchemaPtr free a compiled schema with xmlSchemaFree.
struct SchemaDeleter {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};
using SchemaPtr = std::unique_ptr<xmlSchema, SchemaDeleter>;

// An empty repository setting falls back to the default folder.
QString repositoryOf(const XmlValidationOptions& options) {
    return options.repositoryFolder.isEmpty() ? DefaultRepositoryFolder()
                                              : AddBackslash(options.repositoryFolder);
}

// Parent folders are created first. QSaveFile commits only when every byte was written, so a short
// write never replaces an existing file. Failures are ignored.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) f.commit();
}

// Keeps what the registry gave under its own paths, and the form's schema under its name too.
// A repository that cannot be written to only means the next validation needs the network.
void storeFetched(const SchemaLoader& loader, const XmlValidationOptions& options, const QString& repository,
                  const QString& schemaLocation) {
    // Each fetched address is written at its mirror path inside the repository. The form's own
    // schema is also written as <componentName>.xsd, the name LocalSchemaPath looks for, so a
    // later local-mode validation can find it.
    for (const auto& [url, bytes] : loader.fetched()) {
        const QString path = mirrorPath(repository, QUrl(url));
        if (!path.isEmpty() && insideFolder(path, repository)) writeFile(path, bytes);
        if (url == schemaLocation && !options.componentName.isEmpty())
            writeFile(AddBackslash(repository) + options.componentName + QStringLiteral(".xsd"), bytes);
    }
}

// Compiles the schema; on failure the reason is in `why`.
SchemaPtr compileSchema(const QString& location, const QString& namespaceUri,
                        const XmlValidationOptions& options, QString* why,
                        const QByteArray* inMemory = nullptr) {
    // For an http location the folder stays empty, so file references are allowed only inside the
    // repository. In memory mode the location only serves to choose this folder.
    const QString repository = repositoryOf(options);
    const QString folder = isHttp(location) ? QString() : QFileInfo(location).absolutePath();
    SchemaLoader loader(options, repository, folder);
    // The error scope spans both the compile and the checks after it. The loader scope lasts only
    // until the parse is done.
    LibXmlErrorScope errors;
    SchemaPtr schema;
    {
        LibXmlLoaderScope scope(
            [&](const char* url, xmlParserCtxtPtr ctxt) { return loader.load(url, ctxt); });
        const QByteArray url = location.toUtf8();
        xmlSchemaParserCtxtPtr parser =
            inMemory ? xmlSchemaNewMemParserCtxt(inMemory->constData(), int(inMemory->size()))
                     : xmlSchemaNewParserCtxt(url.constData());
        if (parser) {
            xmlSchemaSetParserStructuredErrors(parser, &LibXmlErrorScope::handler, &errors);
            schema.reset(xmlSchemaParse(parser));
            xmlSchemaFreeParserCtxt(parser);
        }
    }
    // The reason is taken from the loader's failure first, then from libxml's first error, then
    // from a generic message.
    if (!schema) {
        *why = !loader.failure().isEmpty() ? loader.failure()
               : errors.first().present    ? errors.first().message
                                           : XmlMessage(XmlMsg::SchemaDidNotLoad);
        return nullptr;
    }
    // A schema without a targetNamespace gives an empty string, which fails the check whenever a
    // namespace is expected. An empty namespaceUri skips the check.
    const QString target = schema->targetNamespace
                               ? QString::fromUtf8(reinterpret_cast<const char*>(schema->targetNamespace))
                               : QString();
    if (!namespaceUri.isEmpty() && target != namespaceUri) {
        *why = XmlMessage(XmlMsg::WrongNamespace, target, namespaceUri);
        return nullptr;
    }
    // Storing happens only in remote mode, only when asked for, and only after the namespace check
    // has passed, so a schema for the wrong namespace is never kept.
    if (!options.localRepository && options.storeFetched) storeFetched(loader, options, repository, location);
    return schema;
}

QString lineOf(const QByteArray& bytes, int line) {
    if (line <= 0) return QString();
    qsizetype start = 0;
    for (int i = 1; i < line; ++i) {
        start = bytes.indexOf('\n', start);
        if (start < 0) return QString();
        ++start;
    }
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    return QString::fromUtf8(bytes.mid(start, end - start)).trimmed();
}

// ---------------------------------------------------------------------------------------------
// Checks without the form's schema

const QString kEtd =
    QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/");
// Each file name is appended to its namespace to form the import's schemaLocation in
// offlineSchema.
const QString kEtdFile = QStringLiteral("StrukturyDanych_v12-0E.xsd");
// The country dictionary at hand is a later version than the 2022 forms import; country codes
// have not changed in a way that matters to a taxpayer's address.
const QString kKck =
    QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2023/09/06/eD/KodyKrajow/");
const QString kKckFile = QStringLiteral("KodyKrajow_v13-0E.xsd");
const QString kTus =
    QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2021/12/23/eD/KodyUrzedowSkarbowychExWUS/");
const QString kTusFile = QStringLiteral("KodyUrzedowSkarbowychExWUS_v8-0E.xsd");
// The namespace of the generated check schema and of its elements; compileSchema checks that the
// compiled schema's target equals it.
const QString kCheckNs = QStringLiteral("urn:sumaris:sprawdzenie-offline");

// The elements of the header, subject and address blocks and the shared types they take.
struct OfflineType {
    const char* element;
    const char* type; // prefixed: etd, kck, tus
};
// Matched on the element's local name in any namespace, and the first entry with that name wins.
constexpr OfflineType kOfflineTypes[] = {
    {"NIP", "etd:TNrNIP"},
    {"PESEL", "etd:TNrPESEL"},
    {"ImiePierwsze", "etd:TImie"},
    {"Nazwisko", "etd:TNazwisko"},
    {"DataUrodzenia", "etd:TData"},
    {"KodKraju", "kck:TKodKraju"},
    {"Wojewodztwo", "etd:TJednAdmin"},
    {"Powiat", "etd:TJednAdmin"},
    {"Gmina", "etd:TJednAdmin"},
    {"Ulica", "etd:TUlica"},
    {"NrDomu", "etd:TNrBudynku"},
    {"NrLokalu", "etd:TNrLokalu"},
    {"Miejscowosc", "etd:TMiejscowosc"},
    {"KodPocztowy", "etd:TKodPocztowy"},
    {"Rok", "etd:TRok"},
    {"KodUrzedu", "tus:TKodUS1"},
    {"CelZlozenia", "etd:TCelZlozenia"},
};

const char* offlineTypeOf(const xmlNode* n) {
    for (const OfflineType& t : kOfflineTypes)
        if (xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(t.element))) return t.type;
    return nullptr;
}

// Text and comment children do not count, so an element holding only text is a leaf.
bool hasElementChildren(const xmlNode* n) {
    for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return true;
    return false;
}

// Local names from the outermost element down to this one, e.g. "Deklaracja/Podmiot1/NIP"; the
// walk stops at the document node.
QString nodePath(const xmlNode* n) {
    QStringList names;
    for (; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        names.prepend(XmlNode(const_cast<xmlNode*>(n)).localName());
    return names.join(u'/');
}

// The schema of the check document: one element per checked name, of the shared type; the
// shared schemas come from the repository (the registry's addresses through its catalog).
QByteArray offlineSchema() {
    // Each import's location is namespace + file name, which local mode resolves through the
    // catalog or mirror. The unbounded choice accepts any number of the listed elements in any
    // order, and elementFormDefault="qualified" requires them in the check namespace, which
    // checkTypes gives them.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:etd=\"" +
                   kEtd.toUtf8() + "\" xmlns:kck=\"" + kKck.toUtf8() + "\" xmlns:tus=\"" + kTus.toUtf8() +
                   "\" targetNamespace=\"" + kCheckNs.toUtf8() + "\" elementFormDefault=\"qualified\">\n";
    x += "<xsd:import namespace=\"" + kEtd.toUtf8() + "\" schemaLocation=\"" + kEtd.toUtf8() +
         kEtdFile.toUtf8() + "\"/>\n";
    x += "<xsd:import namespace=\"" + kKck.toUtf8() + "\" schemaLocation=\"" + kKck.toUtf8() +
         kKckFile.toUtf8() + "\"/>\n";
    x += "<xsd:import namespace=\"" + kTus.toUtf8() + "\" schemaLocation=\"" + kTus.toUtf8() +
         kTusFile.toUtf8() + "\"/>\n";
    x += "<xsd:element name=\"Sprawdzenie\"><xsd:complexType><xsd:choice minOccurs=\"0\" "
         "maxOccurs=\"unbounded\">\n";
    for (const OfflineType& t : kOfflineTypes)
        x += QByteArray("<xsd:element name=\"") + t.element + "\" type=\"" + t.type + "\"/>\n";
    x += "</xsd:choice></xsd:complexType></xsd:element>\n</xsd:schema>\n";
    return x;
}

// The layout of the form whose P_n boxes an element holds: the declaration's, or an
// attachment's inside its Zalacznik_<form> element.
std::shared_ptr<const FormLayout> layoutOf(const QString& typeCode) {
    // An unknown type code or a layout that fails to load gives null, and a null layout turns off
    // box checks for that subtree.
    if (!FindFormType(typeCode)) return nullptr;
    try {
        return LayoutForType(typeCode);
    } catch (const LayoutError&) {
        return nullptr;
    }
}

// A direct lookup comes first. Otherwise a series row is matched: number = template + 100 × row,
// with rows 1 to 999. For template 12 and number 312 the difference is 300, so row 3 of template
// 12. The first matching template in series order wins.
const FieldDef* fieldOf(const FormLayout& layout, int number) {
    if (const FieldDef* f = layout.fieldByNumber(number)) return f;
    // A row of a series: template number + 100 × row.
    for (const SeriesDef& s : layout.series)
        for (int idx : s.templateFields) {
            const FieldDef& t = layout.fields[idx];
            if (number > t.number && (number - t.number) % 100 == 0 && (number - t.number) / 100 <= 999)
                return &t;
        }
    return nullptr;
}

struct OfflineFinding {
    int line = 0;
    QString reason;
};

class OfflineChecker {
public:
    // Only the declaration's layout is loaded here; attachment layouts load during walk.
    OfflineChecker(const QString& declarationType, const XmlValidationOptions& options)
        : options_(options), declaration_(layoutOf(declarationType)) {}

    // Walks siblings and their subtrees. A Zalacznik_ element switches the layout for its subtree:
    // "Zalacznik_PIT_O" gives "TFRMPIT_O" and "Zalacznik_ORD-ZU" gives "TFRMORD_ZU". Layouts are
    // cached per code, null ones included, so a code that failed is not retried.
    void walk(const xmlNode* n, const FormLayout* layout) {
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            const FormLayout* inner = layout;
            const QByteArray name(reinterpret_cast<const char*>(n->name));
            if (name.startsWith("Zalacznik_")) {
                // Zalacznik_PIT_O holds a PIT/O, Zalacznik_ORD-ZU an ORD-ZU.
                const QString code =
                    QStringLiteral("TFRM") + QString::fromUtf8(name.mid(10)).toUpper().replace(u'-', u'_');
                auto it = attachments_.find(code);
                if (it == attachments_.end()) it = attachments_.insert(code, layoutOf(code));
                inner = it->get();
            }
            if (!hasElementChildren(n))
                leaf(n, name, inner);
            else
                walk(n->children, inner);
        }
    }

    // The first finding by line, after the shared types have been checked too.
    std::optional<OfflineFinding> finish() {
        checkTypes();
        return first_;
    }

private:
    // The earliest line wins; on equal lines the finding noted first stays, so a box finding from
    // walk beats a typed one.
    void note(int line, const QString& reason) {
        if (!first_ || line < first_->line) first_ = OfflineFinding{line, reason};
    }

    // A listed element with an element parent is set aside for the typed check, so a root element
    // alone never is. Otherwise only P_<positive integer> under a known layout is checked; "P_12a"
    // fails toInt and is skipped.
    void leaf(const xmlNode* n, const QByteArray& name, const FormLayout* layout) {
        xmlChar* content = xmlNodeGetContent(n);
        const QString value = QString::fromUtf8(reinterpret_cast<const char*>(content));
        xmlFree(content);
        const int line = int(xmlGetLineNo(n));
        if (offlineTypeOf(n) && n->parent && n->parent->type == XML_ELEMENT_NODE) {
            typed_.append({n, value, line});
            return;
        }
        if (!layout || !name.startsWith("P_")) return;
        bool ok = false;
        const int number = name.mid(2).toInt(&ok);
        if (!ok || number <= 0) return;
        const FieldDef* def = fieldOf(*layout, number);
        if (!def) return;
        const QString why = def->limitViolation(value);
        if (!why.isEmpty()) note(line, XmlMessage(XmlMsg::FieldLimit).arg(nodePath(n)).arg(number).arg(why));
    }

    // The check runs in local mode, so nothing is fetched for it.
    void checkTypes() {
        if (typed_.isEmpty()) return;
        XmlValidationOptions local = options_;
        local.localRepository = true;
        QString why;
        const QByteArray xsd = offlineSchema();
        SchemaPtr schema =
            compileSchema(QStringLiteral("sprawdzenie-offline.xsd"), kCheckNs, local, &why, &xsd);
        if (!schema) return; // the shared schemas are not in the repository either: nothing to check against
        // One element per line, so that the reported line leads back to the document's line.
        xmlDocPtr check = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        xmlNodePtr root =
            xmlNewDocNode(check, nullptr, reinterpret_cast<const xmlChar*>("Sprawdzenie"), nullptr);
        xmlDocSetRootElement(check, root);
        xmlNsPtr ns =
            xmlNewNs(root, reinterpret_cast<const xmlChar*>(kCheckNs.toUtf8().constData()), nullptr);
        xmlSetNs(root, ns);
        for (const Typed& t : typed_) {
            xmlAddChild(root, xmlNewDocText(check, reinterpret_cast<const xmlChar*>("\n")));
            xmlNewTextChild(root, ns, t.node->name,
                            reinterpret_cast<const xmlChar*>(t.value.toUtf8().constData()));
        }
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(check, &mem, &size, "UTF-8");
        xmlFreeDoc(check);
        const QByteArray bytes(reinterpret_cast<const char*>(mem), size);
        xmlFree(mem);
        LibXmlErrorScope errors;
        xmlDocPtr parsed = xmlReadMemory(bytes.constData(), int(bytes.size()), "sprawdzenie.xml", "UTF-8",
                                         XML_PARSE_NONET | XML_PARSE_BIG_LINES);
        if (!parsed) return;
        // The XML declaration and the root's start tag come first, then one line per element.
        const int firstLine = 3;
        xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema.get());
        std::vector<std::pair<int, QString>> found;
        struct Sink {
            std::vector<std::pair<int, QString>>* found;
        } sink{&found};
        // The capture-less lambda converts to libxml's callback type; only errors, not warnings,
        // are kept with their lines.
        xmlSchemaSetValidStructuredErrors(
            validator,
            [](void* ctx, xmlErrorPtr e) {
                if (e && e->level >= XML_ERR_ERROR)
                    static_cast<Sink*>(ctx)->found->push_back(
                        {e->line, QString::fromUtf8(e->message).trimmed()});
            },
            &sink);
        xmlSchemaValidateDoc(validator, parsed);
        xmlSchemaFreeValidCtxt(validator);
        xmlFreeDoc(parsed);
        // libxml names elements as {namespace}name; that form is replaced by the element's path in
        // the exported document.
        const QString prefix = u'{' + kCheckNs + u'}';
        for (const auto& [line, message] : found) {
            // Errors on lines that are not a checked element, such as the root's own, are dropped.
            const int index = line - firstLine;
            if (index < 0 || index >= typed_.size()) continue;
            const Typed& t = typed_[index];
            QString reason = message;
            reason.replace(prefix + QString::fromUtf8(reinterpret_cast<const char*>(t.node->name)),
                           nodePath(t.node));
            note(t.line, reason);
        }
    }

    // Points into the parsed export, so finish must run before CheckXmlOffline frees that
    // document.
    struct Typed {
        const xmlNode* node;
        QString value;
        int line;
    };
    const XmlValidationOptions& options_;
    std::shared_ptr<const FormLayout> declaration_;
    QHash<QString, std::shared_ptr<const FormLayout>> attachments_;
    QList<Typed> typed_;
    std::optional<OfflineFinding> first_;

public:
    // The starting layout CheckXmlOffline passes to walk.
    const FormLayout* declaration() const { return declaration_.get(); }
};

} // namespace

// When no Repozytorium folder is found, a path under DataFolder is returned even if it does not
// exist.
QString DefaultRepositoryFolder() {
    const QString found = FindDataFile(QStringLiteral("Repozytorium"));
    return found.isEmpty() ? DataFolder() + QStringLiteral("Repozytorium/") : AddBackslash(found);
}

// When the file is not found, the expected path is still returned, so compiling it reports the
// schema as missing.
QString LocalSchemaPath(const QString& componentName, const QString& repositoryFolder) {
    const QString base =
        repositoryFolder.isEmpty() ? DefaultRepositoryFolder() : AddBackslash(repositoryFolder);
    const QString name = componentName + QStringLiteral(".xsd");
    const QString found = FindDataFile(name, base);
    return found.isEmpty() ? base + name : found;
}

// In local mode with a component name, the repository's copy replaces the given location. The
// schema is compiled before the data is read, so a failed compile can still fall back to the
// offline check. With an empty location the document is only parsed, never validated. textMode
// means data is the XML text itself; otherwise it is a file path.
XmlValidationResult ValidateXmlData(QString schemaLocation, const QString& data, bool textMode,
                                    const QString& namespaceUri, const XmlValidationOptions& options) {
    XmlValidationResult result;
    if (options.localRepository && !options.componentName.isEmpty())
        schemaLocation = LocalSchemaPath(options.componentName, options.repositoryFolder);
    result.schemaLocation = schemaLocation;

    SchemaPtr schema;
    bool schemaMissing = false;
    if (!schemaLocation.isEmpty()) {
        schema = compileSchema(schemaLocation, namespaceUri, options, &result.detail);
        schemaMissing = !schema;
    }

    QByteArray bytes;
    if (textMode) {
        bytes = data.toUtf8();
    } else {
        QFile f(data);
        if (!f.open(QIODevice::ReadOnly)) {
            result.status = XmlValidationStatus::LoadFailed;
            result.detail = f.errorString();
            return result;
        }
        bytes = f.readAll();
    }
    // An offline Invalid result is kept; a clean one becomes SchemaUnavailable. Either way detail
    // carries why the schema failed.
    if (schemaMissing) {
        // Check what can be checked without it; the person hears that the full check waits.
        XmlValidationResult offline = CheckXmlOffline(
            bytes, textMode ? QStringLiteral("clipboard.xml") : data, options.componentName, options);
        offline.detail = result.detail;
        offline.schemaLocation = result.schemaLocation;
        if (offline.status == XmlValidationStatus::Valid)
            offline.status = XmlValidationStatus::SchemaUnavailable;
        return offline;
    }

    LibXmlErrorScope errors;
    xmlDocPtr doc = nullptr;
    QString refused;
    {
        // Any external load attempted while parsing goes through this scope; the first address it
        // lists as refused is kept.
        LibXmlLoaderScope nothingExternal;
        const QByteArray name = textMode ? QByteArray("clipboard.xml") : data.toUtf8();
        // Text mode forces UTF-8 because the QString was converted to it; a file's own declaration
        // decides otherwise.
        doc = xmlReadMemory(bytes.constData(), int(bytes.size()), name.constData(),
                            textMode ? "UTF-8" : nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_BIG_LINES);
        if (!nothingExternal.refused().isEmpty()) refused = nothingExternal.refused().first();
    }
    if (doc && !errors.first().present && !refused.isEmpty()) {
        // An e-declaration refers to nothing outside itself; such a reference is not followed.
        xmlFreeDoc(doc);
        result.status = XmlValidationStatus::Invalid;
        const qsizetype at = bytes.indexOf(refused.toUtf8());
        result.line = at < 0 ? 1 : int(bytes.left(at).count('\n')) + 1;
        result.reason = XmlMessage(XmlMsg::ExternalNotLoaded, refused);
        result.sourceText = lineOf(bytes, result.line);
        return result;
    }
    if (doc && !errors.first().present && schema) {
        xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema.get());
        xmlSchemaSetValidStructuredErrors(validator, &LibXmlErrorScope::handler, &errors);
        const int rc = xmlSchemaValidateDoc(validator, doc);
        xmlSchemaFreeValidCtxt(validator);
        // A failure that left no message still needs a reason.
        if (rc != 0 && !errors.first().present) {
            result.status = XmlValidationStatus::Invalid;
            result.reason = XmlMessage(XmlMsg::NotValidated);
        }
    }
    if (doc) xmlFreeDoc(doc);
    // A failed parse or any libxml error, from parsing or validation, gives Invalid at the first
    // error's line; a line of 0 leaves sourceText empty.
    if (errors.first().present || !doc) {
        result.status = XmlValidationStatus::Invalid;
        result.line = errors.first().line;
        result.reason = errors.first().present ? errors.first().message : XmlMessage(XmlMsg::NotXml);
        result.sourceText = lineOf(bytes, result.line);
    }
    return result;
}

// In remote mode an info box shows while the work runs and an empty text clears it.
XmlValidationResult ValidateXml(const QString& schemaLocation, const QString& data, bool textMode,
                                const QString& namespaceUri, const XmlValidationOptions& options) {
    Interaction& person = CurrentInteraction();
    if (!options.localRepository) person.infoBox(XmlMessage(XmlMsg::RemoteValidation));
    XmlValidationResult result = ValidateXmlData(schemaLocation, data, textMode, namespaceUri, options);
    if (!options.localRepository) person.infoBox(QString());
    if (result.status == XmlValidationStatus::SchemaUnavailable)
        ShowBox(BoxWarning, result.offline ? OfflineCheckedMessage() : SchemaUnavailableMessage(textMode),
                result.offline ? QString() : XmlMessage(XmlMsg::ErrorCaption));
    else if (result.status == XmlValidationStatus::LoadFailed)
        ShowBox(BoxInfo, XmlLoadFailedMessage(data, result.detail), ProgramTitle());
    return result;
}

// Forces remote mode with storing, so compiling fetches every referenced schema and storeFetched
// writes it to the repository; the compiled schema itself is discarded. The error is written only
// when a pointer is given.
bool FetchSchemaToRepository(const QString& schemaLocation, const QString& namespaceUri,
                             const XmlValidationOptions& options, QString* error) {
    XmlValidationOptions remote = options;
    remote.localRepository = false;
    remote.storeFetched = true;
    QString why;
    const bool ok = compileSchema(schemaLocation, namespaceUri, remote, &why) != nullptr;
    if (!ok && error) *error = why;
    return ok;
}

// The line's text is trimmed again, since a result can be built elsewhere than through lineOf.
QString XmlErrorMessage(const XmlValidationResult& result) {
    return XmlMessage(XmlMsg::ErrorAtLine, QString::number(result.line), result.reason,
                      result.sourceText.trimmed());
}

// Chooses the wording by whether the export went to the clipboard.
QString SchemaUnavailableMessage(bool toClipboard) {
    // A clipboard export writes no file: the warning must not speak of saving one.
    return XmlMessage(toClipboard ? XmlMsg::SchemaUnavailableClipboard : XmlMsg::SchemaUnavailableFile);
}

QString XmlLoadFailedMessage(const QString& data, const QString& error) {
    return XmlMessage(XmlMsg::LoadFailed, data, error);
}

QString XmlSavedMessage(bool textMode, const QString& fileName) {
    if (textMode) return XmlMessage(XmlMsg::SavedToClipboard);
    return XmlMessage(XmlMsg::SavedToFile, fileName);
}

// External loads are refused and not followed. The component name becomes a type code by prefixing
// 'T' to its upper case ("pit37" gives "TPIT37"). finish runs before the document is freed because
// typed entries point into it. Without a finding the result keeps its default status.
XmlValidationResult CheckXmlOffline(const QByteArray& bytes, const QString& name,
                                    const QString& componentName, const XmlValidationOptions& options) {
    XmlValidationResult result;
    result.offline = true;
    LibXmlErrorScope errors;
    xmlDocPtr doc = nullptr;
    {
        LibXmlLoaderScope nothingExternal;
        const QByteArray url = name.toUtf8();
        doc = xmlReadMemory(bytes.constData(), int(bytes.size()), url.constData(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_BIG_LINES);
    }
    if (!doc || errors.first().present) {
        if (doc) xmlFreeDoc(doc);
        result.status = XmlValidationStatus::Invalid;
        result.line = errors.first().line;
        result.reason = errors.first().present ? errors.first().message : XmlMessage(XmlMsg::NotXml);
        result.sourceText = lineOf(bytes, result.line);
        return result;
    }
    OfflineChecker checker(componentName.isEmpty() ? QString() : u'T' + componentName.toUpper(), options);
    checker.walk(xmlDocGetRootElement(doc), checker.declaration());
    const std::optional<OfflineFinding> finding = checker.finish();
    xmlFreeDoc(doc);
    if (finding) {
        result.status = XmlValidationStatus::Invalid;
        result.line = finding->line;
        result.reason = finding->reason;
        result.sourceText = lineOf(bytes, finding->line);
    }
    return result;
}

QString OfflineCheckedMessage() {
    return XmlMessage(XmlMsg::OfflineChecked);
}
