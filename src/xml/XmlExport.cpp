/*
 * Fills a libxml2 template document from the stored texts of a declaration and its attachments.
 * StoredText turns a numbered-line text into values by number. XmlExport keeps one StoredText for
 * the declaration, one per attachment and a cursor current_. HasAttachment and HasNextAttachment
 * move that cursor, and every getter called with fromAttachment reads through it, so one of them
 * must run before attachment values are read. The element helpers find template elements by name
 * path and set or remove their children; the block methods build on them, cloning a prototype
 * element for each repeated row or attachment. CheckXmlCharacters walks the finished tree and
 * throws at the first character XML 1.0 cannot hold.
 */
#include "xml/XmlExport.h"

#include "forms/DocumentText.h"

#include <libxml/tree.h>
#include <vector>

#include "util/Interaction.h"
#include "xml/XmlMessages.h"

// ---------------------------------------------------------------------------------------------
// Stored text

StoredText::StoredText(const QString& text) {
    // Read as the editor reads it: where a number stands twice, the later line counts.
    ForEachDocumentLine(text, [this](int number, QStringView value) {
        // lines_ keeps every line in stored order, duplicates included, because range() walks it.
        // byNumber_.insert overwrites an earlier entry, which is what makes the later line win for
        // has() and value().
        lines_.append({number, value.toString()});
        byNumber_.insert(number, lines_.last().second);
    });
}

QString StoredText::range(int first, int last) const {
    QString all;
    for (const auto& [number, value] : lines_) {
        if (number < first || number > last) continue;
        const QString v = value.trimmed();
        // Only a trimmed value of exactly "0" is dropped; "00" or "0,00" stay.
        if (v != u"0") all += v;
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Element operations

namespace {

// The element's name matches `wanted` (UTF-8); an unprefixed wanted name ignores the prefix.
bool nameMatches(const xmlNode* n, const QByteArray& wanted, bool wantedHasPrefix) {
    // In libxml2, n->name is the local name without any prefix; the prefix comes from n->ns.
    const char* local = reinterpret_cast<const char*>(n->name);
    // An unprefixed wanted name is compared with the local name whatever prefix the element
    // carries.
    if (!wantedHasPrefix) return qstrcmp(wanted.constData(), local) == 0;
    // The element has no prefix, so a prefixed wanted name can only match if its whole text, colon
    // included, equals the local name.
    if (!n->ns || !n->ns->prefix) return qstrcmp(wanted.constData(), local) == 0;
    const char* prefix = reinterpret_cast<const char*>(n->ns->prefix);
    const qsizetype p = qsizetype(qstrlen(prefix));
    // Example: prefix "etd" and wanted "etd:NIP" give p = 3; wanted[3] is ':' and "NIP" is
    // compared with the local name. The size test keeps wanted[p] in range.
    return wanted.size() > p && wanted.startsWith(prefix) && wanted[p] == ':' &&
           qstrcmp(wanted.constData() + p + 1, local) == 0;
}

// Converts the wanted name to UTF-8 and checks for a colon once, so a whole search does not repeat
// that work. A null node never matches.
struct Wanted {
    QByteArray name;
    bool prefixed;
    explicit Wanted(const QString& n) : name(n.toUtf8()), prefixed(n.contains(u':')) {}
    bool operator()(XmlNode e) const { return e && nameMatches(e.raw(), name, prefixed); }
};

// Every child compared by name first, then the children's children, level by level in
// document order: the first element whose name matches.
XmlNode findInChildren(XmlNode element, const Wanted& wanted) {
    // Checks all direct children before descending, then searches each child's subtree in full
    // before the next child's. Example: if child A has a grandchild G deeper down that matches,
    // and child B has a matching child M, G is returned before M.
    for (XmlNode c = element.firstChild(); c; c = c.nextSibling())
        if (wanted(c)) return c;
    for (XmlNode c = element.firstChild(); c; c = c.nextSibling())
        if (XmlNode found = findInChildren(c, wanted)) return found;
    return {};
}

// The order is start itself, then its following and preceding siblings (only when `siblings` is
// false), then start's descendants. The siblings' own descendants are never searched.
XmlNode findNamed(XmlNode start, const Wanted& wanted, bool siblings) {
    if (wanted(start)) return start;
    if (!siblings) {
        for (XmlNode s = start.nextSibling(); s; s = s.nextSibling())
            if (wanted(s)) return s;
        for (XmlNode s = start.previousSibling(); s; s = s.previousSibling())
            if (wanted(s)) return s;
    }
    return findInChildren(start, wanted);
}

} // namespace

XmlNode FindXmlNode(XmlNode start, const QString& path, bool siblings) {
    if (!start) return {};
    XmlNode current = start;
    QString rest = path;
    // Every segment before the last is searched with `siblings` true, so it looks only at the
    // current element and its descendants. Example: "A|B" finds A at or below start, then B at or
    // below that A. Any segment that is not found ends the search with a null node.
    for (qsizetype bar = rest.indexOf(u'|'); bar >= 0; bar = rest.indexOf(u'|')) {
        current = findNamed(current, Wanted(rest.left(bar)), true);
        if (!current) return {};
        rest = rest.mid(bar + 1);
    }
    return findNamed(current, Wanted(rest), siblings);
}

// The string form of nameMatches. Example: element "etd:NIP" matches wanted "NIP", but a prefixed
// wanted name must equal the element name exactly.
bool XmlNameMatches(const QString& elementName, const QString& wanted) {
    if (wanted.contains(u':')) return elementName == wanted;
    const qsizetype colon = elementName.indexOf(u':');
    return (colon >= 0 ? elementName.mid(colon + 1) : elementName) == wanted;
}

void SetXmlChild(XmlNode element, const QString& name, const QString& value) {
    // Blank means empty or only whitespace. A value that is not blank is written untrimmed.
    if (!value.trimmed().isEmpty())
        element.setChildValue(name, value);
    else
        RemoveXmlChild(element, name);
}

void SetXmlChildIfFilled(XmlNode element, const QString& name, const QString& value) {
    if (!value.trimmed().isEmpty()) element.setChildValue(name, value);
}

void RemoveXmlChild(XmlNode element, const QString& name) {
    // The search goes through FindXmlNode, so the match can be the element itself, one of its
    // siblings or a deeper descendant, not only a direct child.
    if (XmlNode found = FindXmlNode(element, name, false)) element.removeChild(found);
}

bool IsNipIdentifier(const QString& text) {
    // Only the trimmed length is tested, so any 10-character text counts as a NIP, digits or not.
    return text.trimmed().size() == 10;
}

QString ZeroToEmpty(const QString& text) {
    // Only the exact text "0" is changed; " 0" is returned as it is.
    return text == u"0" ? QString() : text;
}

QString TooManyAttachmentsText(const QString& declarationName, const QString& attachmentName, int limit) {
    QString limitText;
    // Limit 0 has its own sentence. Limits 2–4 and 5–99 append an ending to the limit text, and 1,
    // negatives and 100 or more append none. Example: limit 3 gives the limit text with 3 plus the
    // 2–4 ending.
    if (limit == 0) {
        limitText = XmlMessage(XmlMsg::NoAttachmentsAllowed);
    } else {
        QString ending;
        if (limit >= 2 && limit <= 4)
            ending = XmlMessage(XmlMsg::AttachmentsEnding2to4);
        else if (limit >= 5 && limit <= 99)
            ending = XmlMessage(XmlMsg::AttachmentsEnding5to99);
        limitText = XmlMessage(XmlMsg::AttachmentsLimit, limit) + ending;
    }
    // The placeholders are filled as %1 declaration name, %2 limit text, %3 attachment name.
    return XmlMessage(XmlMsg::TooManyAttachments, declarationName, limitText, attachmentName);
}

void ShowTooManyAttachments(const QString& declarationName, const QString& attachmentName, int limit) {
    ShowBox(BoxWarning, TooManyAttachmentsText(declarationName, attachmentName, limit),
            XmlMessage(XmlMsg::TooManyAttachmentsCaption));
}

namespace {

// The first character XML 1.0 cannot hold in a UTF-8 text (a control character other than
// tab and line ends, U+FFFE, U+FFFF), or -1.
int forbiddenCharacter(const xmlChar* text) {
    // Scans the UTF-8 bytes; a null pointer is treated as empty. Lead and continuation bytes are
    // 0x80 or higher, so they pass the control test. U+FFFE and U+FFFF are encoded as EF BF BE and
    // EF BF BF. Because && stops at the first false test, a terminating NUL at p[1] stops the
    // match before p[2] is read.
    for (const xmlChar* p = text; p && *p; ++p) {
        if (*p < 0x20 && *p != 0x09 && *p != 0x0A && *p != 0x0D) return *p;
        if (p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
            return p[2] == 0xBE ? 0xFFFE : 0xFFFF;
    }
    return -1;
}

// Prepends each element's name while climbing, stopping at the first node that is not an element
// (the document node). The result is a path from the root, such as "Deklaracja/Naglowek/Rok".
QString elementPath(const xmlNode* n) {
    QStringList names;
    for (; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        names.prepend(XmlNode(const_cast<xmlNode*>(n)).name());
    return names.join(u'/');
}

// Walks one sibling chain and recurses into each element's children, so recursion depth equals
// tree depth.
void checkCharacters(const xmlNode* n) {
    for (; n; n = n->next) {
        // A text node has no name of its own, so the message names the element that holds it.
        const xmlNode* owner = n->type == XML_ELEMENT_NODE ? n : n->parent;
        int bad = -1;
        QString value;
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            bad = forbiddenCharacter(n->content);
            if (bad >= 0) value = QString::fromUtf8(reinterpret_cast<const char*>(n->content));
        } else if (n->type == XML_ELEMENT_NODE) {
            // An attribute's value lives in its child text nodes. Both loops stop at the first bad
            // character.
            for (const xmlAttr* a = n->properties; a && bad < 0; a = a->next)
                for (const xmlNode* c = a->children; c && bad < 0; c = c->next) {
                    bad = forbiddenCharacter(c->content);
                    if (bad >= 0) value = QString::fromUtf8(reinterpret_cast<const char*>(c->content));
                }
        }
        if (bad >= 0) {
            // Replaces control characters and U+FFFE/U+FFFF in the copy shown to the user, so the
            // message itself does not carry the forbidden character.
            for (QChar& ch : value)
                if (ch.unicode() < 0x20 || ch.unicode() >= 0xFFFE) ch = u'?';
            // Throws at the first offending node in document order, and checking stops there.
            throw XmlExportError(XmlMessage(XmlMsg::ForbiddenCharacter)
                                     .arg(elementPath(owner))
                                     .arg(bad)
                                     .arg(value.left(80))
                                     .toStdString());
        }
        // The element's own attributes were checked above, before its children are visited.
        if (n->type == XML_ELEMENT_NODE) checkCharacters(n->children);
    }
}

} // namespace

void CheckXmlCharacters(XmlNode root) {
    if (root) checkCharacters(root.raw());
}

// ---------------------------------------------------------------------------------------------
// XmlExport

XmlExport::XmlExport(XmlDocument& document, const QString& declarationText,
                     QList<StoredAttachment> attachments)
    : doc_(document), declaration_(declarationText), attachments_(std::move(attachments)) {
    // attachmentTexts_ runs parallel to attachments_ by index, and current_ indexes both.
    for (const StoredAttachment& a : attachments_)
        attachmentTexts_.append(StoredText(a.text));
}

const StoredText& XmlExport::source(bool fromAttachment) const {
    // Returned while no attachment is current (current_ starts at -1), so reads from an attachment
    // then give empty values instead of failing.
    static const StoredText none;
    if (!fromAttachment) return declaration_;
    return current_ >= 0 && current_ < attachmentTexts_.size() ? attachmentTexts_[current_] : none;
}

QString XmlExport::GetXmlFieldValue(int number, int kind, bool fromAttachment) const {
    const StoredText& text = source(fromAttachment);
    // A number that no line carries gives an empty string, the same as a stored empty value.
    if (!text.has(number)) return QString();
    QString v = text.value(number);
    switch (kind) {
    // Example: "05.03.2024" becomes "2024-03-05". A date that is only partly filled still goes
    // through with blanks inside it.
    case 0: {
        // Stored as day.month.year; a date left empty keeps only the mask's dots.
        const QString day = v.mid(0, 2), month = v.mid(3, 2), year = v.mid(6, 4);
        if (day.trimmed().isEmpty() && month.trimmed().isEmpty() && year.trimmed().isEmpty())
            return QString();
        v = year + u'-' + month + u'-' + day;
        break;
    }
    // Kind 5 is not named in XmlKind but follows the same rule as XmlNonZero.
    case 4:
    case 5:
        // Only a trimmed "0" becomes empty; "0,00" is kept.
        if (v.trimmed() == u"0") return QString();
        break;
    default:
        break;
    }
    // Every kind returns its result trimmed, the date kind included.
    return v.trimmed();
}

QString XmlExport::GetXmlFieldRange(int first, int last, bool fromAttachment) const {
    return source(fromAttachment).range(first, last);
}

int XmlExport::BoxValue(int number, bool fromAttachment) const {
    // Goes through T, so the text is already trimmed, and a missing number counts as 0. toInt
    // rejects text such as "12,5" or "1 000", and the error names the field and its text.
    const QString text = T(number, fromAttachment);
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw XmlExportError(XmlMessage(XmlMsg::NotAnInteger).arg(number).arg(text).toStdString());
    return v;
}

QString XmlExport::Choice(std::initializer_list<std::pair<int, const char*>> boxes,
                          bool fromAttachment) const {
    QString value;
    // A later ticked box overrides an earlier one, so the order of the list matters. Example:
    // {(10, "1"), (11, "2")} with both ticked gives "2".
    for (const auto& [box, code] : boxes)
        if (Box(box, fromAttachment)) value = QString::fromLatin1(code);
    return value;
}

bool XmlExport::HasAttachment(const QString& code) {
    // Stored type codes carry a leading "T" that callers leave out. Example: code "FRMPIT_O"
    // matches a stored "tfrmpit_o " after trimming, ignoring case.
    const QString type = u'T' + code;
    bool found = false;
    for (int i = 0; i < attachments_.size(); ++i) {
        if (attachments_[i].typeCode.trimmed().compare(type, Qt::CaseInsensitive) == 0) {
            // Always searches from index 0, so each call restarts the cursor at the first match.
            // When nothing matches, current_ keeps its previous value.
            current_ = i;
            found = true;
            break;
        }
    }
    // AnyAttachmentExported only ever turns on, while AttachmentFound is reset on every call.
    if (found) AnyAttachmentExported = true;
    AttachmentFound = found;
    return found;
}

bool XmlExport::HasNextAttachment(const QString& code) {
    const QString type = u'T' + code;
    // Continues after the current position, so HasAttachment for the same code must come first. On
    // failure current_ still points at the last match, and neither flag is touched.
    for (int i = current_ + 1; i < attachments_.size(); ++i) {
        if (attachments_[i].typeCode.trimmed().compare(type, Qt::CaseInsensitive) == 0) {
            current_ = i;
            return true;
        }
    }
    return false;
}

void XmlExport::HeaderBlock(XmlNode naglowek, int filingBox, int correctionBox, int yearField,
                            int officeField) {
    // If both boxes are ticked, the correction value "2" wins because it is written second. If
    // neither is ticked, CelZlozenia keeps whatever the template holds.
    if (Box(filingBox)) naglowek.setChildValue(QStringLiteral("CelZlozenia"), QStringLiteral("1"));
    if (Box(correctionBox)) naglowek.setChildValue(QStringLiteral("CelZlozenia"), QStringLiteral("2"));
    // A blank year or office removes the element through SetXmlChild.
    SetXmlChild(naglowek, QStringLiteral("Rok"), T(yearField));
    SetXmlChild(naglowek, QStringLiteral("KodUrzedu"), T(officeField));
}

void XmlExport::PersonBlock(XmlNode person, const PersonFields& f, bool fromAttachment, IdentifierRule rule) {
    const QString id = T(f.identifier, fromAttachment);
    // Example: an 11-character identifier is written as etd:PESEL under NipOrPesel, but as etd:NIP
    // under AlwaysNip.
    const bool nip = rule == IdentifierRule::AlwaysNip || IsNipIdentifier(id);
    const QString nipName = QStringLiteral("etd:NIP"), peselName = QStringLiteral("etd:PESEL");
    SetXmlChild(person, nip ? nipName : peselName, id);
    // Only this rule removes the other identifier; the other rules leave the template's element in
    // place. A blank identifier removes the chosen element (etd:PESEL, since its length is not
    // 10).
    if (rule == IdentifierRule::NipOrPeselRemoveOther) RemoveXmlChild(person, nip ? peselName : nipName);
    SetXmlChild(person, QStringLiteral("etd:ImiePierwsze"), T(f.firstName, fromAttachment));
    SetXmlChild(person, QStringLiteral("etd:Nazwisko"), T(f.surname, fromAttachment));
    // A birthDate field of 0 skips the element entirely. D writes the date as year-month-day.
    if (f.birthDate > 0)
        SetXmlChild(person, QStringLiteral("etd:DataUrodzenia"), D(f.birthDate, fromAttachment));
}

namespace {

// The node itself counts, so isInside(x, x) is true.
bool isInside(const xmlNode* node, const xmlNode* ancestor) {
    for (const xmlNode* n = node; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

// Drops the address variant that is not used. When a template nests the kept variant inside
// it, the kept one takes its place first, so nothing written later goes into freed memory.
void dropOtherAddress(XmlNode adres, XmlNode kept, const QString& otherName) {
    // Does nothing when the other variant is missing, is the kept element or adres itself, or lies
    // outside adres. FindXmlNode also looks at the siblings of adres, which is why the last test
    // is needed.
    const XmlNode other = FindXmlNode(adres, otherName);
    if (!other || other == kept || other == adres || !isInside(other.raw(), adres.raw())) return;
    // Here kept lies inside the variant being dropped. xmlReplaceNode unlinks kept and puts it in
    // other's place, so freeing other frees only the rest of its subtree. xmlReconciliateNs then
    // fixes kept's namespace references, which may point to declarations that were freed.
    if (kept && isInside(kept.raw(), other.raw())) {
        xmlNode* k = kept.raw();
        xmlReplaceNode(other.raw(), k);
        xmlFreeNode(other.raw());
        xmlReconciliateNs(k->doc, k);
        return;
    }
    other.parent().removeChild(other);
}

} // namespace

void XmlExport::AddressBlock(XmlNode adres, const AddressFields& f, bool fromAttachment) {
    // The country is upper-cased, and a blank one means "PL", so a stored "pl" counts as domestic.
    QString country = T(f.country, fromAttachment).toUpper();
    if (country.isEmpty()) country = QStringLiteral("PL");
    XmlNode kept;
    // A foreign address writes no Wojewodztwo, Powiat or Gmina; only the shared fields below are
    // written.
    if (country != u"PL") {
        kept = FindXmlNode(adres, QStringLiteral("AdresZagr"));
        dropOtherAddress(adres, kept, QStringLiteral("AdresPol"));
    } else {
        kept = FindXmlNode(adres, QStringLiteral("AdresPol"));
        dropOtherAddress(adres, kept, QStringLiteral("AdresZagr"));
        SetXmlChild(kept, QStringLiteral("Wojewodztwo"), T(f.wojewodztwo, fromAttachment));
        SetXmlChild(kept, QStringLiteral("Powiat"), T(f.powiat, fromAttachment));
        SetXmlChild(kept, QStringLiteral("Gmina"), T(f.gmina, fromAttachment));
    }
    SetXmlChild(kept, QStringLiteral("KodKraju"), country);
    SetXmlChild(kept, QStringLiteral("Ulica"), T(f.ulica, fromAttachment));
    SetXmlChild(kept, QStringLiteral("NrDomu"), T(f.nrDomu, fromAttachment));
    SetXmlChild(kept, QStringLiteral("NrLokalu"), T(f.nrLokalu, fromAttachment));
    SetXmlChild(kept, QStringLiteral("Miejscowosc"), T(f.miejscowosc, fromAttachment));
    // An untouched postal-code box keeps only its mask's dash, which is no postal code.
    QString postal = T(f.kodPocztowy, fromAttachment);
    // T has already trimmed the text, so " - " is cleared as well.
    if (postal == u"-") postal.clear();
    SetXmlChild(kept, QStringLiteral("KodPocztowy"), postal);
}

void XmlExport::FillRepeatingRows(XmlNode section, const QString& prototypeName,
                                  const std::function<QString(int)>& key,
                                  const std::function<void(XmlNode, int)>& fill) {
    // The clone is taken before any row is filled, so every added row starts from the untouched
    // template row.
    XmlNode current = FindXmlNode(section, prototypeName);
    if (!current) return;
    const XmlNode parent = current.parent();
    const XmlOwnedNode prototype = current.cloneDeep();
    // Each row is filled in the prototype's place and then set aside, so that what the row's
    // statements look up beside it never includes the rows before it (thousands of rows would
    // make every look-up longer); the rows go back in order at the end.
    std::vector<XmlOwnedNode> rows;
    // Keys start at 1 with no upper bound. Example: keys 1 and 2 filled and key 3 blank fill two
    // rows; the third clone is left over and removed at the end.
    for (int i = 1;; ++i) {
        if (key(i).trimmed().isEmpty()) break;
        fill(current, i);
        // The next clone is inserted before current is taken out, so the position inside parent is
        // kept.
        const XmlNode next = parent.insertAfter(prototype.node().cloneDeep(), current);
        // takeChild detaches the filled row and moves its ownership into the vector.
        rows.push_back(parent.takeChild(current));
        current = next;
    }
    // Each row is inserted before the leftover clone, which puts the rows back in order at the
    // prototype's place.
    for (XmlOwnedNode& row : rows)
        parent.insertBefore(std::move(row), current);
    // If key(1) is already blank, this removes the template's original prototype row itself.
    parent.removeChild(current);
}

void XmlExport::FillSingleAttachment(XmlNode zalaczniki, const QString& elementName, const QString& code,
                                     const QString& declarationName, const QString& attachmentName,
                                     const std::function<void(XmlNode)>& fill, int limit) {
    // Returns before HasAttachment, so the cursor and both flags stay as they were.
    XmlNode element = FindXmlNode(zalaczniki, elementName);
    if (!element) return; // the form's template offers no such attachment
    // Besides testing, HasAttachment points current_ at the first stored attachment of this type,
    // and fill reads from it.
    if (!HasAttachment(code)) {
        zalaczniki.removeChild(element);
        return;
    }
    fill(element);
    // Only tests whether a second one exists; the limit changes just the wording. Example: limit 1
    // and two stored attachments give the warning, and only the first one is exported.
    if (!attachmentName.isEmpty() && HasNextAttachment(code))
        ShowTooManyAttachments(declarationName, attachmentName, limit);
}

void XmlExport::FillRepeatingAttachments(XmlNode zalaczniki, const QString& elementName, const QString& code,
                                         const std::function<void(XmlNode)>& fill) {
    // The prototype is cloned before anything is filled, so each copy starts from the template's
    // state.
    XmlNode current = FindXmlNode(zalaczniki, elementName);
    if (!current) return;
    const XmlOwnedNode prototype = current.cloneDeep();
    if (!HasAttachment(code)) {
        zalaczniki.removeChild(current);
        return;
    }
    // Each pass fills one stored attachment. HasNextAttachment moves the cursor before the next
    // fill, and each new clone goes after the previous one, which keeps store order.
    for (;;) {
        fill(current);
        if (!HasNextAttachment(code)) return;
        current = current.parent().insertAfter(prototype.node().cloneDeep(), current);
    }
}
