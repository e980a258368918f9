/*
 * Reads the data folder's list of forms into a registry and answers look-ups on it by class,
 * official name or display name. ParseFormTypes turns each line that is neither blank nor a "#"
 * comment into a FormType, from fields "class;role;official name;options...". It throws
 * FormTypesError naming the file and line at the first bad line, then checks spouse variants
 * against their base attachments in a second pass. loadRegistry catches that error and keeps an
 * empty list with the message as its problem, so look-ups find nothing and CheckFormTypes
 * rethrows. The remaining functions derive display names, captions and fallback data file names
 * from type codes.
 */
#include "forms/FormTypes.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "forms/FormLayout.h"
#include "forms/FormMessages.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/ReadWhenChanged.h"

namespace {

// The forms of one data folder with what they are looked up by (keys in upper case).
struct Registry {
    // types keeps file order; each hash maps an upper-case key to an index into types. A repeated
    // official or display name is overwritten by insert, so the later line wins. problem stays
    // empty when the list was read.
    QList<FormType> types;
    QHash<QString, int> byClass, byOfficialName, byDisplayName;
    QString problem;
};

// An empty path means the list was not found in the data folder. A read failure of any
// std::exception kind is rewrapped as FormListUnreadable, so the outer handler sees only
// FormTypesError.
Registry loadRegistry(const QString& dataFolder, const QString& path) {
    Registry r;
    try {
        if (path.isEmpty())
            throw FormTypesError(
                FormMessage(FormMsg::FormListMissing).arg(dataFolder, FormTypesFileName()).toStdString());
        QString text;
        try {
            text = ReadTextFile(path);
        } catch (const std::exception& e) {
            throw FormTypesError(FormMessage(FormMsg::FormListUnreadable)
                                     .arg(path, QString::fromUtf8(e.what()))
                                     .toStdString());
        }
        r.types = ParseFormTypes(text, path);
    } catch (const FormTypesError& e) {
        // No partial list survives an error: every look-up sees an empty registry and
        // FormTypesProblem carries the message.
        r.types.clear();
        r.problem = QString::fromUtf8(e.what());
    }
    for (int i = 0; i < r.types.size(); ++i) {
        const FormType& t = r.types[i];
        r.byClass.insert(t.typeCode(), i);
        r.byOfficialName.insert(t.officialName.toUpper(), i);
        // displayName() is built from the upper-case type code, so this key is already upper case
        // like the other two.
        r.byDisplayName.insert(t.displayName(), i);
    }
    return r;
}

// The registry of the current data folder, read again when its list of forms changed (a list
// that could not be read may have been put in place or mended since). Registries read before stay
// alive: callers may still hold pointers into them (tests switch data folders).
const Registry& registry() {
    static ReadWhenChanged<Registry> registries(loadRegistry);
    const QString folder = DataFolder();
    return registries.get(folder, [&] { return FindDataFile(FormTypesFileName(), folder); });
}

} // namespace

namespace {
// Marked noreturn so the checks below can call it without an else branch. The text reads, for
// example, FormListLine filled with the file, then the line, then the reason.
[[noreturn]] void failAt(const QString& sourceName, int line, const QString& message) {
    throw FormTypesError(
        FormMessage(FormMsg::FormListLine).arg(sourceName).arg(line).arg(message).toStdString());
}
} // namespace

QString FormTypesFileName() {
    return QStringLiteral("formularze.dat");
}

// Lines are numbered from 1 over every physical line, blank and comment lines included, so a
// reported number matches an editor's. Any of "\r\n", "\r" or "\n" ends a line.
QList<FormType> ParseFormTypes(const QString& text, const QString& sourceName) {
    QList<FormType> types;
    QHash<QString, int> lineOf;         // type code -> line
    QList<std::pair<int, int>> spouses; // index, line
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression className(QStringLiteral("^[Tt][A-Za-z0-9_]+$"));
    const QStringList lines = text.split(lineBreak);
    const auto fail = [&](int line, const QString& message) { failAt(sourceName, line, message); };
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        QStringList fields = line.split(u';');
        for (QString& f : fields)
            f = f.trimmed();
        // Fields are trimmed first, so "TfrmPit_37 ; deklaracja ; PIT-37" passes with three
        // fields.
        if (fields.size() < 3) fail(lineNo, FormMessage(FormMsg::FormListExpectedFields));
        FormType t;
        t.className = fields[0];
        if (!className.match(t.className).hasMatch())
            fail(lineNo, FormMessage(FormMsg::FormListBadClass).arg(t.className));
        // Duplicates are compared by type code, so "TfrmPit_37" and "TFRMPIT_37" clash; the
        // message gives the earlier line.
        if (lineOf.contains(t.typeCode()))
            fail(lineNo, FormMessage(FormMsg::FormListRepeated).arg(t.className).arg(lineOf[t.typeCode()]));
        // The role is matched without regard to case, but an unknown one is reported as it was
        // written.
        const QString role = fields[1].toLower();
        if (role == u"deklaracja")
            t.role = FormRole::Declaration;
        else if (role == u"zalacznik")
            t.role = FormRole::Attachment;
        else if (role == u"malzonek")
            t.role = FormRole::SpouseVariant;
        else
            fail(lineNo, FormMessage(FormMsg::FormListUnknownRole).arg(fields[1]));
        t.officialName = fields[2];
        if (t.officialName.isEmpty()) fail(lineNo, FormMessage(FormMsg::LayoutNoFormName));
        // The options this program knows: a misspelt one would quietly take a feature away.
        static const QStringList flags = {"autoryzacja", "lista-zatorowa"};
        static const QStringList valued = {"opis=kraj", "opis=spolki"};
        // Fields from the fourth on are options. Empty ones, as from a trailing ";", are skipped.
        // "baza=" sets the base class and is not kept in options; a later one replaces an earlier
        // one. Every other option must equal a listed entry exactly, with case counting, so
        // "opis=inne" is refused.
        for (int f = 3; f < fields.size(); ++f) {
            const QString& o = fields[f];
            if (o.isEmpty()) continue;
            if (o.startsWith(QStringLiteral("baza="))) {
                t.baseClass = o.mid(5).trimmed();
                continue;
            }
            if (!flags.contains(o) && !valued.contains(o))
                fail(lineNo, FormMessage(FormMsg::FormListUnknownOption).arg(o));
            t.options << o;
        }
        // Spouse variants need a base, and only they may have one.
        if ((t.role == FormRole::SpouseVariant) != !t.baseClass.isEmpty())
            fail(lineNo, t.baseClass.isEmpty() ? FormMessage(FormMsg::FormListSpouseWithoutBase)
                                               : FormMessage(FormMsg::FormListBaseNotSpouse));
        if (t.role == FormRole::SpouseVariant) spouses.append({int(types.size()), lineNo});
        lineOf.insert(t.typeCode(), lineNo);
        types.append(t);
    }
    // A spouse copy shows its base form: a taxpayer's attachment listed in the same file.
    for (const auto& [index, lineNo] : spouses) {
        FormType& t = types[index];
        const auto base = lineOf.constFind(t.baseClass.toUpper());
        const FormType* b = nullptr;
        if (base != lineOf.constEnd())
            for (const FormType& candidate : types)
                if (candidate.typeCode() == base.key()) b = &candidate;
        if (!b || b->role != FormRole::Attachment)
            failAt(sourceName, lineNo, FormMessage(FormMsg::FormListBaseNotAttachment).arg(t.baseClass));
        // The base is stored in the spelling of its own line. Example: "baza=TFRMPIT_B" with the
        // base listed as "TfrmPit_B" becomes "TfrmPit_B", so layoutName() gives "frmPit_B".
        t.baseClass = b->className;
    }
    return types;
}

const QList<FormType>& AllFormTypes() {
    return registry().types;
}

QString FormTypesProblem() {
    return registry().problem;
}

void CheckFormTypes() {
    const QString problem = FormTypesProblem();
    if (!problem.isEmpty()) throw FormTypesError(problem.toStdString());
}

const FormType* FindFormType(const QString& name) {
    const Registry& r = registry();
    const QString key = name.trimmed().toUpper();
    if (auto it = r.byClass.constFind(key); it != r.byClass.constEnd()) return &r.types[*it];
    // Tried in order: type code or class, then official name, then display name. Example: "pit/o"
    // becomes key "PIT/O"; when no official name matches, "PIT-O" is looked up among display
    // names.
    if (auto it = r.byOfficialName.constFind(key); it != r.byOfficialName.constEnd()) return &r.types[*it];
    // The name a person knows the form by: "PIT-37", "PIT/O", "pit-bm".
    QString shown = key;
    shown.replace(u'/', u'-');
    if (auto it = r.byDisplayName.constFind(shown); it != r.byDisplayName.constEnd()) return &r.types[*it];
    return nullptr;
}

QString AllFormsAction() {
    return QStringLiteral("TFRMPIT_ALL");
}

// With "opis=kraj" in options, option("opis") returns "kraj". The "=" must follow the name at
// once, so "opisy=x" does not match, and neither does a bare "opis". The first match wins.
QString FormType::option(QStringView name) const {
    for (const QString& o : options)
        if (o.size() > name.size() && o.startsWith(name) && o[name.size()] == u'=')
            return o.mid(name.size() + 1);
    return QString();
}

QString FormType::typeCode() const {
    return className.toUpper();
}
QString FormType::windowName() const {
    return typeCode().mid(1);
}
QString FormType::layoutName() const {
    // A spouse variant uses its base class's layout; the leading "T" is dropped either way.
    return (baseClass.isEmpty() ? className : baseClass).mid(1);
}
QString FormType::displayName() const {
    return FormDisplayName(typeCode());
}
QString FormType::editorCaption() const {
    return QStringLiteral("Formularz ") + officialName;
}
QString FormType::title() const {
    try {
        return LayoutForType(typeCode())->title;
    } catch (const LayoutError&) {
        return QString();
    }
}

// Example: "TFRMPIT_37" becomes "TFRMPIT-37", then "PIT-37" from the fifth character on. Only the
// first "_" changes.
QString FormDisplayName(const QString& typeCode) {
    QString t = typeCode;
    int u = t.indexOf(u'_');
    if (u >= 0) t[u] = u'-';
    return t.mid(4);
}

QString FormTypeCaption(const QString& text) {
    // The spouse variants of the registry: their display name less its final "M".
    const FormType* t = FindFormType(text);
    // Applies only when text equals a spouse variant's display name exactly, with case counting;
    // its last character is replaced by the spouse caption.
    if (t && t->role == FormRole::SpouseVariant && t->displayName() == text)
        return text.left(text.size() - 1) + FormMessage(FormMsg::SpouseCaption);
    return text;
}

QString EditorCaption(const QString& layoutName) {
    // Example: "frmPit_37" gives "Pit_37", then "Pit-37", and the caption reads "Formularz
    // PIT-37".
    QString t = layoutName.mid(3);
    int u = t.indexOf(u'_');
    if (u >= 0) t[u] = u'-';
    return QStringLiteral("Formularz ") + UpperCase1250(t);
}

QString OfficialFormName(const QString& typeCode) {
    // Asked for every row of a document list: a look-up in the registry's tables.
    const Registry& r = registry();
    const QString code = typeCode.trimmed().toUpper();
    // Only type codes and class names are looked up here, not official or display names.
    if (auto it = r.byClass.constFind(code); it != r.byClass.constEnd()) return r.types[*it].officialName;
    return FormDisplayName(code);
}

QStringList FormDataFileFallbacks(const QString& fileName) {
    const int dot = int(fileName.lastIndexOf(u'.'));
    const QString stem = dot >= 0 ? fileName.left(dot) : fileName;
    const QString ext = dot >= 0 ? fileName.mid(dot) : QString();
    QString window = stem, suffix;
    // "_EXT_E" is tried before "_EXT" so the longer suffix is not cut short. A stem with none of
    // the suffixes is the window name as a whole.
    for (const QString& s : {QStringLiteral("_EXT_E"), QStringLiteral("_EXT"), QStringLiteral("_INT")}) {
        if (stem.endsWith(s, Qt::CaseInsensitive)) {
            window = stem.left(stem.size() - s.size());
            suffix = s;
            break;
        }
    }
    QStringList names;
    const bool edit = suffix == u"_EXT_E";
    // Example: "FRMPIT_BM_EXT_E.txt" gives "FRMPIT_BM_EXT.txt" first. If TFRMPIT_BM is a spouse
    // variant, its base's "_EXT_E" and "_EXT" names follow, in that order.
    if (edit) names << window + QStringLiteral("_EXT") + ext;
    const FormType* type = window.isEmpty() ? nullptr : FindFormType(u'T' + window);
    if (type && type->role == FormRole::SpouseVariant) {
        const QString base = type->baseClass.mid(1);
        names << base + suffix + ext;
        if (edit) names << base + QStringLiteral("_EXT") + ext;
    }
    return names;
}

QString FindFormDataFile(const QString& folder, const QString& fileName) {
    const QString prefix = folder.isEmpty() ? QString() : AddBackslash(folder);
    const QString own = FindDataFile(prefix + fileName);
    // isFile rules out a folder of the same name. The form's own file is preferred over every
    // fallback.
    if (!own.isEmpty() && QFileInfo(own).isFile()) return own;
    for (const QString& name : FormDataFileFallbacks(fileName)) {
        const QString found = FindDataFile(prefix + name);
        if (!found.isEmpty() && QFileInfo(found).isFile()) return found;
    }
    return QString();
}
