#include "forms/Attachments.h"

#include "forms/DocumentText.h"
#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Numbers.h"
#include "util/Texts.h"

QStringList AttachmentTypes(const QString& fileText, const QString& windowName) {
    const QString wanted = UpperCase1250(windowName.trimmed());
    if (wanted.isEmpty()) return {};
    QString text = UpperCase1250(fileText);
    text.replace(u'\r', u'\n');
    // The line whose first field is the declaration itself: a substring would give PIT/O the
    // line of PIT-28, which merely lists TFRMPIT_O among its attachments.
    const QString typeCode =
        wanted.startsWith(u'T') && FindFormType(wanted) ? wanted : QStringLiteral("T") + wanted;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString first = line.section(u';', 0, 0).trimmed();
        if (first != typeCode && first != wanted) continue;
        QStringList types;
        const QStringList fields = line.split(u';');
        for (int i = 1; i < fields.size(); ++i)
            if (!fields[i].trimmed().isEmpty()) types.append(fields[i].trimmed());
        return types;
    }
    return {};
}

QStringList AttachmentTypesOf(const QString& windowName) {
    // A missing list is reported (by the read's error naming the file): every declaration
    // carries attachments, so an empty menu would hide an incomplete installation.
    const QString name = QStringLiteral("zalaczniki.dat");
    const QString path = FindDataFile(name);
    return AttachmentTypes(ReadTextFile(path.isEmpty() ? DataFolder() + name : path), windowName);
}

QString AttachmentMenuCaption(const QString& typeCode) {
    return OfficialFormName(typeCode);
}

QString AttachmentListCaption(const QString& typeCode, const QString& documentText) {
    const QString code = typeCode.trimmed().toUpper();
    const FormType* type = FindFormType(code);
    // What tells rows of one type apart is an option of the form's line in the list of forms.
    const QString kind = type ? type->option(u"opis") : QString();
    QStringList details;
    auto keep = [&](QStringView value) {
        const QString v = value.trimmed().toString();
        if (!v.isEmpty() && !details.contains(v)) details << v;
    };
    if (kind == u"kraj") {
        // The country of the income (box 6), its code (box 7) when the name is missing.
        QString country, countryCode;
        ForEachDocumentLine(documentText, [&](int n, QStringView v) {
            if (n == 6) country = v.trimmed().toString();
            if (n == 7) countryCode = v.trimmed().toString();
        });
        keep(country.isEmpty() ? countryCode : country);
    } else if (kind == u"spolki") {
        // The partnerships of part C (name box 12 of each row), else the taxpayer's own business.
        ForEachDocumentLine(documentText, [&](int n, QStringView v) {
            if (n > 100 && n % 100 == 12) keep(v);
        });
        if (details.isEmpty()) {
            bool own = false;
            ForEachDocumentLine(documentText, [&](int n, QStringView v) {
                if (n >= 5 && n <= 10 && ParseNumber(v.toString()) != 0) own = true;
            });
            if (own) details << FormMessage(FormMsg::OwnBusiness);
        }
    }
    const QString name = OfficialFormName(code);
    return details.isEmpty() ? name : name + QStringLiteral(" – ") + details.join(QStringLiteral(", "));
}

bool AllowsSpouseVariants(const QString& declarationType) {
    // The declarations whose line in the attachment list offers a spouse's copy.
    const FormType* type = FindFormType(declarationType);
    if (!type || type->isAttachment()) return false;
    QStringList types;
    try {
        types = AttachmentTypesOf(type->windowName());
    } catch (const std::exception&) {
        return false; // no list: no attachments, and nothing to switch
    }
    for (const QString& code : types)
        if (const FormType* t = FindFormType(code); t && t->role == FormRole::SpouseVariant) return true;
    return false;
}

QString ToggledSpouseVariant(const QString& typeCode) {
    const FormType* type = FindFormType(typeCode);
    if (!type) return {};
    if (type->role == FormRole::SpouseVariant) {
        const FormType* base = FindFormType(type->baseClass);
        return base ? base->typeCode() : QString();
    }
    for (const FormType& t : AllFormTypes())
        if (t.role == FormRole::SpouseVariant &&
            t.baseClass.compare(type->className, Qt::CaseInsensitive) == 0)
            return t.typeCode();
    return {};
}
