/*
 * Reads an exported e-declaration, decides whether it can be sent with authorisation data, and
 * builds the exact bytes to send. `inspect` fills a `PreparedDocument` with the form code, office
 * code and filer identity, or stops at the first problem and sets `refusal`. `InspectDeclaration`
 * wraps it with the parse step. `PrepareForSending` parses and inspects again, then edits the
 * libxml2 tree in place: it drops comments and processing instructions, removes old authorisation
 * elements, appends a fresh `DaneAutoryzujace`, orders attributes and namespace declarations, and
 * serialises on one line. An empty `refusal` is the only success signal; `payload` is filled only
 * on success.
 */
#include "efile/AuthorisationData.h"

#include <QRegularExpression>
#include <algorithm>
#include <libxml/tree.h>
#include <vector>

#include "efile/EfileMessages.h"
#include "efile/GatewayProtocol.h"
#include "xml/XmlDom.h"

namespace efile {

// Removes surrounding whitespace and every inner space and no-break space, so "1 234,5" becomes
// "1234,5". The pattern then allows 1–14 integer digits and an optional one- or two-digit fraction
// after a dot or comma. A sign, a third decimal or an empty text gives nullopt, and 14 digits
// times 100 stays well inside qint64.
std::optional<qint64> ParseAmount(const QString& text) {
    QString t = text.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    if (t.isEmpty()) return std::nullopt;
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,14})(?:[.,](\\d{1,2}))?$"));
    const auto m = shape.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const qint64 whole = m.captured(1).toLongLong();
    QString fraction = m.captured(2);
    // Pads the fraction on the right so that it counts hundredths: "1234,5" gives 1234*100 + 50 =
    // 123450, and "7" gives 700.
    while (fraction.size() < 2)
        fraction += u'0';
    return whole * 100 + fraction.toLongLong();
}

// Splits the value into whole units and hundredths. 4500000 prints as "45000" with no fraction,
// and 123405 prints as "1234.05" because the fraction is zero-padded to two digits and always uses
// a dot.
QString FormatAmount(qint64 grosze) {
    const qint64 whole = grosze / 100, fraction = grosze % 100;
    if (fraction == 0) return QString::number(whole);
    return QStringLiteral("%1.%2").arg(whole).arg(fraction, 2, 10, QLatin1Char('0'));
}

namespace {

// Matches by local name only, so any namespace prefix is ignored, and returns the first match. A
// null parent or no match gives a null node, which lets lookups be chained without checks.
XmlNode child(const XmlNode& parent, const char* localName) {
    if (!parent) return XmlNode();
    for (const XmlNode& c : parent.children())
        if (c.localName() == QLatin1String(localName)) return c;
    return XmlNode();
}

// An absent element and an empty one both give an empty string, so callers treat them alike.
QString childText(const XmlNode& parent, const char* localName) {
    const XmlNode c = child(parent, localName);
    return c ? c.text().trimmed() : QString();
}

// Form and office codes are read before any check, so even a refused document reports them. Each
// failed check sets `refusal` and returns at once; only the last group of filer checks collects
// several problems together.
PreparedDocument inspect(const XmlDocument& doc) {
    PreparedDocument p;
    const XmlNode root = doc.documentElement();
    const XmlNode naglowek = child(root, "Naglowek");
    p.formCode = childText(naglowek, "KodFormularza");
    p.officeCode = childText(naglowek, "KodUrzedu");
    if (root.localName() != u"Deklaracja" || !naglowek || p.formCode.isEmpty()) {
        p.refusal = EfileMessage(EfileMsg::NotADeclaration);
        return p;
    }
    if (!EligibleFormCodes().contains(p.formCode)) {
        p.refusal = EfileMessage(EfileMsg::NotSendable, p.formCode);
        return p;
    }
    const XmlNode podmiot = child(root, "Podmiot1");
    const XmlNode osoba = child(podmiot, "OsobaFizyczna");
    // A missing `Podmiot1`, a missing `OsobaFizyczna` and an empty `OsobaFizyczna` all end here.
    // Only an `OsobaNiefizyczna` under `Podmiot1` turns the refusal into `FilerNotAPerson`.
    if (!osoba || osoba.children().isEmpty()) {
        p.refusal = EfileMessage(child(podmiot, "OsobaNiefizyczna") ? EfileMsg::FilerNotAPerson
                                                                    : EfileMsg::FilerMissing);
        return p;
    }
    p.filer.nip = childText(osoba, "NIP");
    p.filer.pesel = childText(osoba, "PESEL");
    p.filer.firstName = childText(osoba, "ImiePierwsze");
    p.filer.surname = childText(osoba, "Nazwisko");
    // An absent or non-ISO date gives an invalid QDate, which is reported below as a missing birth
    // date.
    p.filer.birthDate = QDate::fromString(childText(osoba, "DataUrodzenia"), Qt::ISODate);
    // Every missing field is collected so that one refusal names them all. NIP and PESEL count as
    // a single requirement: either one is enough.
    QStringList missing;
    if (p.filer.nip.isEmpty() && p.filer.pesel.isEmpty())
        missing << EfileMessage(EfileMsg::MissingNipOrPesel);
    if (p.filer.firstName.isEmpty()) missing << EfileMessage(EfileMsg::MissingFirstName);
    if (p.filer.surname.isEmpty()) missing << EfileMessage(EfileMsg::MissingSurname);
    if (!p.filer.birthDate.isValid()) missing << EfileMessage(EfileMsg::MissingBirthDate);
    if (!missing.isEmpty())
        p.refusal = EfileMessage(EfileMsg::FilerDataMissing, missing.join(QStringLiteral(", ")));
    return p;
}

// Stores the UTF-8 bytes in the caller's buffer and returns a pointer into it. The pointer is
// valid only while `keep` holds those bytes, so the next call with the same buffer makes the
// previous pointer stale.
xmlChar* x(const QString& s, QByteArray& keep) {
    keep = s.toUtf8();
    return reinterpret_cast<xmlChar*>(keep.data());
}

// Attributes and namespace declarations in code-point order, as canonical forms keep them.
void sortAttributes(xmlNodePtr node) {
    // Walks the sibling chain and recurses into the children of each element, so one call on the
    // root covers the whole tree. Attributes are ordered by namespace URI first, with unqualified
    // ones first because they use an empty key, and then by name, comparing bytes.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        std::vector<xmlAttrPtr> attrs;
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            attrs.push_back(a);
        std::stable_sort(attrs.begin(), attrs.end(), [](xmlAttrPtr a, xmlAttrPtr b) {
            const QByteArray na =
                a->ns && a->ns->href ? QByteArray(reinterpret_cast<const char*>(a->ns->href)) : "";
            const QByteArray nb =
                b->ns && b->ns->href ? QByteArray(reinterpret_cast<const char*>(b->ns->href)) : "";
            if (na != nb) return na < nb;
            return qstrcmp(reinterpret_cast<const char*>(a->name), reinterpret_cast<const char*>(b->name)) <
                   0;
        });
        // Relinks the sorted attributes and resets both `prev` and `next`, so no link from the old
        // order survives. The first attribute becomes `node->properties`; an element without
        // attributes is left as it is.
        xmlAttrPtr prev = nullptr;
        for (xmlAttrPtr a : attrs) {
            a->prev = prev;
            a->next = nullptr;
            if (prev)
                prev->next = a;
            else
                node->properties = a;
            prev = a;
        }
        std::vector<xmlNsPtr> defs;
        for (xmlNsPtr n = node->nsDef; n; n = n->next)
            defs.push_back(n);
        // The default namespace has no prefix; it is compared as an empty string and so comes
        // first.
        std::stable_sort(defs.begin(), defs.end(), [](xmlNsPtr a, xmlNsPtr b) {
            return qstrcmp(a->prefix ? reinterpret_cast<const char*>(a->prefix) : "",
                           b->prefix ? reinterpret_cast<const char*>(b->prefix) : "") < 0;
        });
        // The namespace declaration list is linked one way only, so only `next` and the list head
        // are rewritten.
        xmlNsPtr prevNs = nullptr;
        for (xmlNsPtr n : defs) {
            n->next = nullptr;
            if (prevNs)
                prevNs->next = n;
            else
                node->nsDef = n;
            prevNs = n;
        }
        sortAttributes(node->children);
    }
}

// Comments and processing instructions are not part of what is filed.
void dropComments(xmlNodePtr node) {
    while (node) {
        // `next` is read before the node can be freed, because advancing through a freed node
        // would read released memory. Only element nodes are descended into.
        xmlNodePtr next = node->next;
        if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE) {
            dropComments(node->children);
        }
        node = next;
    }
}

} // namespace

// Only `XmlError` is turned into a `NotXml` refusal carrying the parser's message; any other
// exception reaches the caller.
PreparedDocument InspectDeclaration(const QByteArray& exportedXml) {
    try {
        const XmlDocument doc = XmlDocument::parse(exportedXml, QStringLiteral("deklaracja.xml"));
        return inspect(doc);
    } catch (const XmlError& e) {
        PreparedDocument p;
        p.refusal = EfileMessage(EfileMsg::NotXml, QString::fromUtf8(e.what()));
        return p;
    }
}

// The `optional` keeps the parsed document alive after the try block. On a parse error the
// function calls `InspectDeclaration` again only to get the same refusal text. Filer refusals come
// before the negative-amount check, so they take precedence.
PreparedDocument PrepareForSending(const QByteArray& exportedXml, qint64 amountGrosze) {
    std::optional<XmlDocument> parsed;
    try {
        parsed.emplace(XmlDocument::parse(exportedXml, QStringLiteral("deklaracja.xml")));
    } catch (const XmlError&) {
        return InspectDeclaration(exportedXml); // says why
    }
    XmlDocument& doc = *parsed;
    PreparedDocument p = inspect(doc);
    if (!p.ok()) return p;
    if (amountGrosze < 0) {
        p.refusal = EfileMessage(EfileMsg::NegativeAmount);
        return p;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.raw());
    // Only content inside the root is cleaned; nodes that are siblings of the root are not passed
    // to `dropComments`.
    dropComments(root->children);
    // A document that already carries authorisation data gets the new ones in their place.
    for (xmlNodePtr c = root->children; c;) {
        xmlNodePtr next = c->next;
        if (c->type == XML_ELEMENT_NODE && c->ns && c->ns->href &&
            QByteArray(reinterpret_cast<const char*>(c->ns->href)) == kAuthNamespace) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    QByteArray k1;
    // `xmlNewNs` declares the namespace on `DaneAutoryzujace` itself, so its children, which all
    // use the same `ns`, need no declaration of their own.
    xmlNodePtr dane = xmlNewNode(nullptr, BAD_CAST "DaneAutoryzujace");
    xmlNsPtr ns = xmlNewNs(dane, BAD_CAST kAuthNamespace, BAD_CAST kAuthPrefix);
    xmlSetNs(dane, ns);
    const auto add = [&](const char* name, const QString& value) {
        xmlNewTextChild(dane, ns, BAD_CAST name, x(value, k1));
    };
    // NIP is written when present and PESEL only otherwise. `FilerIdentity::id()`, which
    // `Filer::submit` stores as the taxpayer id, prefers PESEL, so the two can differ when a
    // declaration carries both.
    if (!p.filer.nip.isEmpty())
        add("NIP", p.filer.nip);
    else
        add("PESEL", p.filer.pesel);
    add("ImiePierwsze", p.filer.firstName);
    add("Nazwisko", p.filer.surname);
    add("DataUrodzenia", p.filer.birthDate.toString(Qt::ISODate));
    // The amount uses `FormatAmount`'s dot form: 0 gives "0" and 123405 gives "1234.05".
    add("Kwota", FormatAmount(amountGrosze));
    xmlAddChild(root, dane);
    // Sorting runs after the append, so the new element's namespace declaration is ordered too.
    sortAttributes(root);

    // One line: no indentation, and no line break after the XML declaration.
    xmlChar* mem = nullptr;
    int size = 0;
    // A format value of 0 means no indentation. The buffer that libxml2 allocates is copied into
    // `out` and then released with `xmlFree`.
    xmlDocDumpFormatMemoryEnc(doc.raw(), &mem, &size, "UTF-8", 0);
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    // Removes the one newline written after the XML declaration and any trailing newlines, so the
    // payload is a single line.
    if (out.startsWith("<?xml")) {
        const qsizetype end = out.indexOf("?>");
        if (end > 0 && out.mid(end + 2, 1) == "\n") out.remove(end + 2, 1);
    }
    while (out.endsWith('\n'))
        out.chop(1);
    p.payload = out;
    return p;
}

} // namespace efile
