#pragma once
// The registry of the form types, read from the data folder's list of forms ("formularze.dat"):
// one entry per form, found by type code, class name or official name without regard to case.
// A form's title and its picker fields come from its layout; which attachments a declaration
// carries from the attachment list ("zalaczniki.dat").
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

enum class FormRole { Declaration, Attachment, SpouseVariant };

struct FormType {
    QString className;    // TfrmPit_37
    QString officialName; // the name printed on the official form: PIT-37, PIT/O, PIT/B(M)
    FormRole role = FormRole::Declaration;
    QString baseClass;   // spouse variants: the class whose layout and data files they use
    QStringList options; // the further fields of its line: "autoryzacja", "opis=kraj", ...

    QString typeCode() const;      // TFRMPIT_37
    QString windowName() const;    // FRMPIT_37: base of rule, import, XML template names
    QString layoutName() const;    // frmPit_37 (the base form's for spouse variants)
    QString displayName() const;   // PIT-37
    QString editorCaption() const; // Formularz PIT-37
    // The title printed on the form: the title line of its layout (empty when it has none).
    QString title() const;
    bool isAttachment() const { return role != FormRole::Declaration; }
    // A bare option of its line ("autoryzacja"), or the value of a named one ("opis" -> "kraj";
    // empty when the line has none).
    bool hasOption(QStringView name) const { return options.contains(name); }
    QString option(QStringView name) const;
};

// A list of forms that is missing or cannot be read, naming the file and line.
class FormTypesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of the list of forms in the data folder.
QString FormTypesFileName();
// The forms of the data folder in file order; empty when the list is missing or damaged (then
// FormTypesProblem says why). Read once per data folder.
const QList<FormType>& AllFormTypes();
// Why the data folder's list of forms could not be read; empty when it was.
QString FormTypesProblem();
// Throws FormTypesError with FormTypesProblem() when the list could not be read.
void CheckFormTypes();
// Reads a list of forms; throws FormTypesError naming `sourceName` and the line.
QList<FormType> ParseFormTypes(const QString& text, const QString& sourceName);

// By type code, class name or the name the form is known by ("PIT-37", "PIT/O"), without
// regard to case; nullptr when unknown.
const FormType* FindFormType(const QString& name);

// The menu action that lists the documents of every form type.
QString AllFormsAction();

// TFRMPIT_37 -> PIT-37: the first "_" becomes "-", the text from the fifth character on.
QString FormDisplayName(const QString& typeCode);
// The spouse variants of attachments get their own captions ("PIT-BM" -> "PIT-B(Małżonek)").
QString FormTypeCaption(const QString& text);
// "Formularz " + the layout name from the fourth character on, first "_" -> "-", upper case.
QString EditorCaption(const QString& layoutName);

// The name printed on the official form, as a person reads it in menus, lists and titles:
// PIT-37, PIT/B, PIT/O, PIT-28/B, PIT-2K, ORD-ZU, DSF-1; spouse copies PIT/B(M). Unknown codes
// fall back to FormDisplayName.
QString OfficialFormName(const QString& typeCode);

// The data file of a form in `folder` of the data folder (rule files in "EXPR", import
// definitions in "IMPORT", templates and mappings in "XMLTEMPL"), found without regard to letter
// case: the file itself when it exists, else the one it falls back to. An "_EXT_E" import
// definition falls back to the form's "_EXT" one; a spouse copy's file to its base form's.
// Empty when none exists.
QString FindFormDataFile(const QString& folder, const QString& fileName);
// The names `fileName` falls back to, in the order they are tried (without `fileName` itself).
QStringList FormDataFileFallbacks(const QString& fileName);
