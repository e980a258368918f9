#pragma once
// Export of one declaration: its form's template filled by its mapping from the stored text of
// the declaration and of its attachments. The ui (save dialog, clipboard) and the command-line
// tool put the bytes where they belong and then validate them.
#include <QByteArray>
#include <QList>
#include <QString>

#include "xml/MappingFile.h"
#include "xml/XmlExport.h"

// What a declaration form contributes to the export: its mapping file
// (XMLTEMPL/<component name>.map) beside its template.
class DeclarationMapping {
public:
    DeclarationMapping(QString typeCode, QString componentName, MappingProgram program);

    // The declaration's type code ("TFRMPIT_37").
    QString typeCode() const { return typeCode_; }
    // The form's namespace in the schema registry (empty for a form validated without one).
    QString namespaceUri() const { return program_.namespaceUri; }
    // The suggested output file name ("PIT-37_Kowalski_Jan.xml").
    QString suggestedFileName(const XmlExport& x) const { return program_.suggestedFileName(x); }
    // Fills the template once its header has been found.
    void Fill(XmlExport& x, XmlNode naglowek) const { program_.run(x, naglowek); }
    // Zalaczniki stays in the document even when no attachment was found.
    bool keepsEmptyAttachments() const { return program_.keepEmptyAttachments; }

    // The editor's component name ("frmPit_37"): the base name of the template, of the mapping
    // and of the local schema copy.
    QString componentName() const { return componentName_; }
    // Normally the namespace followed by "schemat.xsd".
    QString schemaLocation() const { return program_.schemaLocation; }
    QString mappingPath() const { return program_.path; }

private:
    QString typeCode_, componentName_;
    MappingProgram program_;
};

// The mapping file of a form type ("XMLTEMPL/frmPit_37.map"); empty when the form has none.
QString XmlMappingPath(const QString& componentName);

// The mapping of a declaration type (type code or class name, any case); nullptr when the form
// has no e-declaration export. Mapping files are read once; a damaged one throws XmlExportError
// naming its line.
const DeclarationMapping* FindDeclarationMapping(const QString& typeCode);
QList<const DeclarationMapping*> AllDeclarationMappings();

struct XmlExportResult {
    // False when the template is missing (the person has been told) or has no header.
    bool produced = false;
    QByteArray xml; // the document, UTF-8
    QString suggestedFileName;
    QString componentName;
    QString schemaLocation;
    QString namespaceUri;
    QString templatePath;
};

// The template of a form ("XMLTEMPL/frmPit_37.xml" in the data folder); empty when missing.
QString XmlTemplatePath(const QString& componentName);

// Exports a declaration from its stored text and its attachments (store order). Throws
// XmlError for a damaged template and XmlExportError for an unknown form or a stored value
// that cannot be used; nothing is written in either case.
XmlExportResult ExportDeclarationXml(const QString& typeCode, const QString& declarationText,
                                     const QList<StoredAttachment>& attachments);
