#include "forms/Attachments.h"

#include "forms/FormTypes.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Texts.h"

QStringList AttachmentTypes(const QString& fileText, const QString& windowName) {
    const QString wanted = UpperCase1250(windowName.trimmed());
    if (wanted.isEmpty()) return {};
    QString text = UpperCase1250(fileText);
    text.replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(wanted)) continue;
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
    return FormTypeCaption(FormDisplayName(typeCode));
}

bool AllowsSpouseVariants(const QString& declarationType) {
    return declarationType.trimmed().compare(QStringLiteral("TFRMPIT_36"), Qt::CaseInsensitive) == 0;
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
