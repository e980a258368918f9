/*
 * Produces a declaration's XML. The form type gives a component name, which names an XML template
 * and a mapping program in the XMLTEMPL data folder. ExportDeclarationXml loads the template and
 * has the mapping fill its Naglowek element from the declaration text and attachments. It then
 * drops an unused Zalaczniki element, checks the characters and serialises the document. Mappings
 * are loaded through mappingOf, which caches them by file path.
 */
#include "xml/DeclarationExport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <memory>

#include "forms/FormTypes.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "xml/XmlMessages.h"

DeclarationMapping::DeclarationMapping(QString typeCode, QString componentName, MappingProgram program)
    : typeCode_(std::move(typeCode)), componentName_(std::move(componentName)), program_(std::move(program)) {
}

QString XmlMappingPath(const QString& componentName) {
    return FindFormDataFile(QStringLiteral("XMLTEMPL"), componentName + QStringLiteral(".map"));
}

namespace {

// A mapping is read once per file and kept for the run; a file that has changed since is read
// again (the files are small, and the tests switch data folders).
const DeclarationMapping* mappingOf(const FormType& type) {
    struct Entry {
        QDateTime modified;
        qint64 size = 0;
        std::unique_ptr<DeclarationMapping> mapping;
    };
    static QHash<QString, std::shared_ptr<Entry>> cache;
    // The component name is the type's class name without its first character.
    const QString component = type.className.mid(1);
    const QString path = XmlMappingPath(component);
    if (path.isEmpty()) return nullptr;
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    // A cached mapping is reused only while the file's modification time and size are both
    // unchanged.
    if (auto it = cache.constFind(path);
        it != cache.constEnd() && (*it)->modified == modified && (*it)->size == info.size())
        return (*it)->mapping.get();
    MappingProgram program;
    try {
        program = MappingProgram::load(path);
    } catch (const MappingError& e) {
        // Load failures are rethrown as XmlExportError with the same message.
        throw XmlExportError(e.what());
    }
    auto entry = std::make_shared<Entry>();
    entry->modified = modified;
    entry->size = info.size();
    entry->mapping = std::make_unique<DeclarationMapping>(type.typeCode(), component, std::move(program));
    // Earlier entries stay alive: callers may still hold their mapping.
    static QList<std::shared_ptr<Entry>> kept;
    // The replaced entry moves to kept and is never freed, so a pointer handed out earlier stays
    // valid for the whole run.
    if (auto it = cache.constFind(path); it != cache.constEnd()) kept.append(*it);
    cache.insert(path, entry);
    return entry->mapping.get();
}

} // namespace

QList<const DeclarationMapping*> AllDeclarationMappings() {
    QList<const DeclarationMapping*> all;
    for (const FormType& type : AllFormTypes()) {
        // Attachment types have no mapping of their own. Types without a .map file are left out,
        // while a file that fails to load throws.
        if (type.isAttachment()) continue;
        if (const DeclarationMapping* m = mappingOf(type)) all.append(m);
    }
    return all;
}

const DeclarationMapping* FindDeclarationMapping(const QString& typeCode) {
    const FormType* type = FindFormType(typeCode);
    if (!type || type->isAttachment()) return nullptr;
    return mappingOf(*type);
}

QString XmlTemplatePath(const QString& componentName) {
    return FindFormDataFile(QStringLiteral("XMLTEMPL"), componentName + QStringLiteral(".xml"));
}

XmlExportResult ExportDeclarationXml(const QString& typeCode, const QString& declarationText,
                                     const QList<StoredAttachment>& attachments) {
    const FormType* type = FindFormType(typeCode);
    // An unknown type and an attachment type both throw before any file is looked at.
    if (!type || type->isAttachment())
        throw XmlExportError(XmlMessage(XmlMsg::NoExportForType, typeCode).toStdString());
    XmlExportResult result;
    result.componentName = type->className.mid(1);
    // The template is looked for first: a form without one says so before anything else.
    result.templatePath = XmlTemplatePath(result.componentName);
    if (result.templatePath.isEmpty()) {
        // A missing template only warns and returns with produced false, so callers must check
        // produced before using xml.
        ShowBox(BoxWarning, XmlMessage(XmlMsg::NoSchemaFile));
        return result;
    }
    XmlDocument doc = XmlDocument::load(result.templatePath);
    doc.setEncoding(QStringLiteral("UTF-8"));
    const XmlNode naglowek = FindXmlNode(doc.documentElement(), QStringLiteral("Naglowek"));
    // A template without Naglowek returns produced false without any message.
    if (!naglowek) return result;
    const DeclarationMapping* mapping = mappingOf(*type);
    if (!mapping) throw XmlExportError(XmlMessage(XmlMsg::NoMappingFile, result.componentName).toStdString());
    result.schemaLocation = mapping->schemaLocation();
    result.namespaceUri = mapping->namespaceUri();
    XmlExport x(doc, declarationText, attachments);
    result.suggestedFileName = mapping->suggestedFileName(x);
    mapping->Fill(x, naglowek);
    if (!mapping->keepsEmptyAttachments()) {
        const XmlNode zalaczniki = FindXmlNode(x.root(), QStringLiteral("Zalaczniki"));
        // Unless the mapping keeps it, the Zalaczniki element is removed when no attachment was
        // exported.
        if (zalaczniki && !x.AnyAttachmentExported) zalaczniki.parent().removeChild(zalaczniki);
    }
    CheckXmlCharacters(x.root());
    result.xml = doc.serialize();
    result.produced = true;
    return result;
}
