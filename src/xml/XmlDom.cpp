/*
 * Wraps libxml2 nodes so callers see only elements, and wraps documents with parsing, saving and
 * error reporting. Navigation skips every non-element node. setChildValue finds or creates a child
 * element and replaces its content. cloneDeep builds a detached copy through copyTree.
 * XmlOwnedNode frees a detached node unless insertAfter or insertBefore releases it into a tree.
 * XmlDocument::parse rejects libxml errors, refused external loads and empty documents, then
 * strips blank text so that serialize can indent the output itself.
 */
#include "xml/XmlDom.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "xml/LibXmlSupport.h"
#include "xml/XmlMessages.h"

namespace {

// The pointer is valid only while `bytes` lives, so callers pass a temporary inside the same call
// expression.
const xmlChar* utf8(const QByteArray& bytes) {
    return reinterpret_cast<const xmlChar*>(bytes.constData());
}
// A null libxml string becomes a null QString rather than an empty one.
QString fromXml(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

bool isElement(const xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE;
}

// Elements in a default (unprefixed) namespace yield their bare local name.
QString qualifiedName(const xmlNode* n) {
    QString local = fromXml(n->name);
    if (n->ns && n->ns->prefix) return fromXml(n->ns->prefix) + u':' + local;
    return local;
}

// The qualified name equals `wanted`, or (with `orLocal`) the local name does.
bool nameEquals(const xmlNode* n, const QByteArray& wanted, bool orLocal) {
    // Example: for wanted "etd:NIP" and a node with prefix "etd" and local "NIP", p is 3,
    // wanted[3] is ':', and "NIP" is compared with "NIP", so it matches. With `orLocal`, plain
    // "NIP" also matches. An unprefixed node matches only its bare local name.
    const char* local = reinterpret_cast<const char*>(n->name);
    if (orLocal && wanted == local) return true;
    if (!n->ns || !n->ns->prefix) return wanted == local;
    const char* prefix = reinterpret_cast<const char*>(n->ns->prefix);
    const qsizetype p = qsizetype(qstrlen(prefix));
    return wanted.size() > p && wanted.startsWith(prefix) && wanted[p] == ':' &&
           qstrcmp(wanted.constData() + p + 1, local) == 0;
}

// A missing namespace and a namespace with no href both count as the empty string, so they compare
// equal.
bool sameNamespace(const xmlNs* a, const xmlNs* b) {
    static const xmlChar none[] = "";
    const xmlChar* ha = a && a->href ? a->href : none;
    const xmlChar* hb = b && b->href ? b->href : none;
    return xmlStrEqual(ha, hb);
}

// Whitespace between elements is layout of the template, not content.
void stripBlankText(xmlNode* parent) {
    // `next` is read before the child may be freed, because child->next is gone after xmlFreeNode.
    // Blank text is kept where xml:space="preserve" applies.
    xmlNode* child = parent->children;
    while (child) {
        xmlNode* next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child) && xmlNodeGetSpacePreserve(parent) != 1) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            stripBlankText(child);
        }
        child = next;
    }
}

// Copies an element and its content into `doc`. Namespace declarations made inside the copied
// part are copied with it; references to declarations above it are kept as they are, so the
// copy belongs where the original stands.
xmlNode* copyTree(const xmlNode* src, xmlDoc* doc, QHash<const xmlNs*, xmlNs*>& map) {
    // `map` takes namespace declarations made on copied elements to their new copies. map.value(x,
    // x) falls back to the original pointer for declarations outside the copy. Node types other
    // than those listed return null and are dropped by the caller's loop.
    switch (src->type) {
    case XML_ELEMENT_NODE: {
        xmlNode* copy = xmlNewDocNode(doc, nullptr, src->name, nullptr);
        if (!copy) return nullptr;
        // Declarations are copied before copy->ns and the attributes are set, so an element that
        // uses a prefix declared on itself points at the copy.
        for (const xmlNs* d = src->nsDef; d; d = d->next)
            map.insert(d, xmlNewNs(copy, d->href, d->prefix));
        copy->ns = src->ns ? map.value(src->ns, src->ns) : nullptr;
        for (const xmlAttr* a = src->properties; a; a = a->next) {
            // Entity references in the attribute value are flattened into one allocated string; it
            // is freed once xmlNewNsProp has stored its own copy.
            xmlChar* value = xmlNodeListGetString(src->doc, a->children, 1);
            xmlNewNsProp(copy, a->ns ? map.value(a->ns, a->ns) : nullptr, a->name, value);
            xmlFree(value);
        }
        for (const xmlNode* c = src->children; c; c = c->next) {
            if (xmlNode* cc = copyTree(c, doc, map)) xmlAddChild(copy, cc);
        }
        return copy;
    }
    case XML_TEXT_NODE:
        return xmlNewDocText(doc, src->content);
    case XML_CDATA_SECTION_NODE:
        return xmlNewCDataBlock(doc, src->content, xmlStrlen(src->content));
    case XML_COMMENT_NODE:
        return xmlNewDocComment(doc, src->content);
    default:
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// XmlNode

QString XmlNode::name() const {
    return node_ ? qualifiedName(node_) : QString();
}
QString XmlNode::localName() const {
    return node_ ? fromXml(node_->name) : QString();
}
QString XmlNode::namespaceUri() const {
    return node_ && node_->ns ? fromXml(node_->ns->href) : QString();
}

// xmlNodeGetContent concatenates the text of all descendants into an allocated string, which is
// freed after conversion.
QString XmlNode::text() const {
    if (!node_) return QString();
    xmlChar* content = xmlNodeGetContent(node_);
    QString t = fromXml(content);
    xmlFree(content);
    return t;
}

// The root's parent is the document node, not an element, so the root has no parent here.
XmlNode XmlNode::parent() const {
    return XmlNode(node_ && isElement(node_->parent) ? node_->parent : nullptr);
}

XmlNode XmlNode::nextSibling() const {
    if (!node_) return {};
    xmlNode* n = node_->next;
    while (n && !isElement(n))
        n = n->next;
    return XmlNode(n);
}

XmlNode XmlNode::previousSibling() const {
    if (!node_) return {};
    xmlNode* n = node_->prev;
    while (n && !isElement(n))
        n = n->prev;
    return XmlNode(n);
}

XmlNode XmlNode::firstChild() const {
    if (!node_) return {};
    xmlNode* n = node_->children;
    while (n && !isElement(n))
        n = n->next;
    return XmlNode(n);
}

QList<XmlNode> XmlNode::children() const {
    QList<XmlNode> list;
    for (XmlNode c = firstChild(); c; c = c.nextSibling())
        list.append(c);
    return list;
}

// Unlike firstChild, this counts text and comment nodes as well.
bool XmlNode::hasChildNodes() const {
    return node_ && node_->children;
}

XmlNode XmlNode::setChildValue(const QString& name, const QString& value) const {
    if (!node_) throw XmlError(XmlMessage(XmlMsg::DomCannotSet, name).toStdString());
    xmlNode* child = nullptr;
    const QByteArray wanted = name.toUtf8();
    // Only the first match counts, and it must share this element's namespace href.
    for (xmlNode* c = node_->children; c && !child; c = c->next) {
        if (isElement(c) && sameNamespace(c->ns, node_->ns) && nameEquals(c, wanted, true)) child = c;
    }
    if (!child) {
        // Example "etd:NIP": colon is 3, and "etd" is resolved through xmlSearchNs from this node
        // upward. For an unprefixed name, colon is -1 and mid(0) keeps the whole name.
        const qsizetype colon = name.indexOf(u':');
        xmlNs* ns = node_->ns;
        if (colon >= 0) {
            const QByteArray prefix = name.left(colon).toUtf8();
            ns = xmlSearchNs(node_->doc, node_, utf8(prefix));
            if (!ns)
                throw XmlError(XmlMessage(XmlMsg::DomUndeclaredPrefix, name, this->name(), name.left(colon))
                                   .toStdString());
        }
        const QByteArray local = name.mid(colon + 1).toUtf8();
        child = xmlNewDocNode(node_->doc, ns, utf8(local), nullptr);
        if (!child || !xmlAddChild(node_, child))
            throw XmlError(XmlMessage(XmlMsg::DomCannotCreate, name).toStdString());
    }
    // Clearing the content first also removes any nested elements, so an empty `value` leaves an
    // empty element.
    xmlNodeSetContent(child, nullptr);
    if (!value.isEmpty()) xmlAddChild(child, xmlNewDocText(node_->doc, utf8(value.toUtf8())));
    return XmlNode(child);
}

// A direct-parent check refuses grandchildren and foreign nodes. After the free, any other XmlNode
// copy of the child dangles.
void XmlNode::removeChild(XmlNode child) const {
    if (!node_ || !child || child.node_->parent != node_)
        throw XmlError(XmlMessage(XmlMsg::DomNotAChild, child.name(), name()).toStdString());
    xmlUnlinkNode(child.node_);
    xmlFreeNode(child.node_);
}

// The copy goes into this node's own document, with a fresh namespace map on each call.
XmlOwnedNode XmlNode::cloneDeep() const {
    if (!node_) return {};
    QHash<const xmlNs*, xmlNs*> map;
    return XmlOwnedNode(copyTree(node_, node_->doc, map));
}

XmlNode XmlNode::insertAfter(XmlOwnedNode node, XmlNode reference) const {
    // release() runs only after these checks, so when the check throws, `node` still owns the
    // element and its destructor frees it.
    if (!node_ || !reference || reference.node_->parent != node_ || node.node().isNull())
        throw XmlError(XmlMessage(XmlMsg::DomCannotInsertAfter, reference.name(), name()).toStdString());
    xmlNode* n = node.release();
    xmlAddNextSibling(reference.node_, n);
    return XmlNode(n);
}

XmlNode XmlNode::insertBefore(XmlOwnedNode node, XmlNode reference) const {
    if (!node_ || !reference || reference.node_->parent != node_ || node.node().isNull())
        throw XmlError(XmlMessage(XmlMsg::DomCannotInsertBefore, reference.name(), name()).toStdString());
    xmlNode* n = node.release();
    xmlAddPrevSibling(reference.node_, n);
    return XmlNode(n);
}

// Unlinked but not freed; the returned XmlOwnedNode frees it unless it is inserted again.
XmlOwnedNode XmlNode::takeChild(XmlNode child) const {
    if (!node_ || !child || child.node_->parent != node_)
        throw XmlError(
            ("cannot take " + child.name() + " from " + name() + ": it is not a child of it").toStdString());
    xmlUnlinkNode(child.node_);
    return XmlOwnedNode(child.node_);
}

XmlOwnedNode& XmlOwnedNode::operator=(XmlOwnedNode&& other) noexcept {
    // The self-check keeps the node from being freed and then taken back by itself.
    if (this != &other) {
        if (node_) xmlFreeNode(node_);
        node_ = other.release();
    }
    return *this;
}

XmlOwnedNode::~XmlOwnedNode() {
    if (node_) xmlFreeNode(node_);
}

// ---------------------------------------------------------------------------------------------
// XmlDocument

XmlDocument XmlDocument::parse(const QByteArray& bytes, const QString& name) {
    LibXmlErrorScope errors;
    LibXmlLoaderScope nothingExternal;
    // NONET blocks network loads, NOENT substitutes entities in place, and BIG_LINES keeps line
    // numbers past 65535 for error texts.
    const int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_BIG_LINES;
    const QByteArray url = name.toUtf8();
    xmlDoc* doc = xmlReadMemory(bytes.constData(), int(bytes.size()), url.constData(), nullptr, options);
    // A document also fails when it parsed but an error was recorded, an external load was
    // refused, or it has no root element.
    if (!doc || errors.first().present || !nothingExternal.refused().isEmpty() ||
        !xmlDocGetRootElement(doc)) {
        if (doc) xmlFreeDoc(doc);
        const LibXmlFirstError& e = errors.first();
        QString text = name + QStringLiteral(": ");
        // A parse error with its line is reported first, then the first refused reference, then
        // the generic text.
        if (e.present)
            text += XmlMessage(XmlMsg::ParseErrorAtLine).arg(e.line).arg(e.message);
        else if (!nothingExternal.refused().isEmpty())
            text += XmlMessage(XmlMsg::ExternalReference, nothingExternal.refused().first());
        else
            text += XmlMessage(XmlMsg::NotXml);
        throw XmlError(text.toStdString());
    }
    // Blank text is stripped only after a successful parse; the indentation comes back from
    // serialize.
    stripBlankText(xmlDocGetRootElement(doc));
    return XmlDocument(doc);
}

XmlDocument XmlDocument::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw XmlError(XmlMessage(XmlMsg::CannotReadFile, path, f.errorString()).toStdString());
    return parse(f.readAll(), path);
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(other.doc_) {
    other.doc_ = nullptr;
}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
    if (this != &other) {
        // The old document is freed before this one takes over the other's pointer.
        if (doc_) xmlFreeDoc(doc_);
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

XmlDocument::~XmlDocument() {
    if (doc_) xmlFreeDoc(doc_);
}

XmlNode XmlDocument::documentElement() const {
    return XmlNode(doc_ ? xmlDocGetRootElement(doc_) : nullptr);
}

void XmlDocument::setEncoding(const QString& encoding) {
    if (!doc_) return;
    // The previous encoding string belongs to the document and is freed before the replacement is
    // duplicated.
    if (doc_->encoding) xmlFree(const_cast<xmlChar*>(doc_->encoding));
    doc_->encoding = xmlStrdup(utf8(encoding.toUtf8()));
}

QByteArray XmlDocument::serialize() const {
    if (!doc_) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    const char* encoding = doc_->encoding ? reinterpret_cast<const char*>(doc_->encoding) : "UTF-8";
    // The final 1 turns on indentation, which libxml applies because the blank text nodes were
    // removed at parse time.
    xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, encoding, 1);
    if (!mem) throw XmlError(XmlMessage(XmlMsg::CannotSerialise).toStdString());
    QByteArray bytes(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return bytes;
}

void XmlDocument::save(const QString& path) const {
    const QByteArray bytes = serialize();
    QSaveFile f(path);
    // QSaveFile writes to a temporary file, and commit replaces the target. Failing to open, a
    // short write or a failed commit all throw, and the target is left untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw XmlError(XmlMessage(XmlMsg::CannotWrite, path, f.errorString()).toStdString());
}
