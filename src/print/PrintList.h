#pragma once
// The print templates of a form type (Wydruki.dat), their captions, the values handed to a
// template, and the printout generated from a form's layout.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

struct FormLayout;

// The name under which Wydruki.dat lists the printout generated from the form's layout.
inline const char* const kLayoutTemplateName = "LAYOUT";

struct PrintTemplateEntry {
    QString name;    // as listed
    QString path;    // full path (empty for the layout printout)
    QString caption; // menu caption
    bool fromLayout = false;
};

// Template names of the first Wydruki.dat line whose first field is the type code
// (case-insensitive); blank fields skipped. A spouse copy without a line of its own has its base
// form's. Empty when the file or the line is missing.
QStringList ReadPrintList(const QString& typeCode, const QString& listFile = QString());
// A template name completed with DataFolder() + "Print/" unless it is an absolute path
// (second character ":" or a leading "/").
QString TemplatePath(const QString& name);
// NAME line of a script or the name (title) of a report template; the file name without
// folder when it has none.
QString TemplateCaption(const QString& path);
// The editor's menu of templates. A form without a Wydruki.dat line but with a layout gets
// the layout printout, so every form with a layout prints.
QList<PrintTemplateEntry> BuildPrintList(const QString& typeCode, const QString& listFile = QString());

struct PrintOptions {
    bool upperCase = false; // "Drukuj DUŻYMI literami"
    bool graphics = true;   // "Drukuj wypełnienia i grafikę"
    QString zeroAs = QStringLiteral("-,--");
    QString pages;       // page filter, empty = all
    QString versionText; // program version for "wer"; empty: this program's
    // Report options of the dialog's advanced group; they act on report templates.
    bool reverse = false; // "Kolejność": od ostatniej (9-1)
    int parity = 0;       // "Drukuj": 0 all pages, 1 odd, 2 even
    int duplex = 0;       // "Dupleks": 0 default, 1 long edge, 2 short edge, 3 none
    int printMode = 0;    // "Tryb wydr.": 0 default, 1 split, 2 join, 3 fit to paper
};

// The pages of a report template of pageCount pages to print, in order: the page filter,
// then odd or even pages, then reversed when asked.
QList<int> ReportPageOrder(int pageCount, const PrintOptions& options);

// The numbered values of a document text handed to a script: lines whose part before the first
// "=" is an integer of at least 1, upper-cased with the option.
QList<QPair<int, QString>> ScriptParams(const QString& documentText, bool upperCase);

// Report variables of a template: "shaddows", "wer", "wer1" and one per field line; values are
// numbers (double), booleans, or texts (QString, without the quotes). Each field's value as
// typed is kept beside it under kRawValuePrefix + number, for the counts of the templates.
inline const char* const kRawValuePrefix = "#";
QMap<QString, QVariant> PrepareReportVariables(const QString& documentText, const PrintOptions& options,
                                               const QString& versionText);
// The user functions of the templates; an unset result is a null QString.
QString CallReportFunction(const QString& name, const QString& argument);

// The symbol a form is printed under: the first word of its layout's title ("DZ-1", "PIT-37"),
// or the name made from the type code when the form has no layout.
QString FormSymbol(const QString& typeCode);

// The print script of the printout generated from a layout for a document's values: sections
// as shaded bands, numbered boxes with their captions, values in the boxes, page by page.
QString LayoutPrintScript(const FormLayout& layout, const QString& formTitle, const QString& documentText);
