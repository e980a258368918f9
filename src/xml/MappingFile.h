#pragma once
// Mapping files: which element of a declaration's XML template takes which stored field, as
// data beside the template (XMLTEMPL/<component name>.map). The format is described in
// docs/mappings.md. One generic mapper runs every file; the linter checks a file against the
// form's layout and template.
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

#include "xml/XmlExport.h"

// A mapping file that cannot be read; the text names the file and the line.
class MappingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MapStatement;

// One parsed mapping file with the files it includes.
struct MappingProgram {
    QString path;           // the mapping file
    QString namespaceUri;   // may be empty
    QString schemaLocation; // namespace + "schemat.xsd" unless the file says otherwise
    QString fileNamePrefix; // "PIT-37_"
    int surnameField = 0, firstNameField = 0;
    QString declarationName; // in the too-many-attachments warning
    int filingBox = 0, correctionBox = 0, yearField = 0, officeField = 0;
    bool keepEmptyAttachments = false; // Zalaczniki stays even when no attachment was found
    std::vector<MapStatement> body;

    MappingProgram();
    MappingProgram(MappingProgram&&) noexcept;
    MappingProgram& operator=(MappingProgram&&) noexcept;
    ~MappingProgram();

    // Parses a mapping file; included files are read from the same folder. Throws MappingError.
    static MappingProgram load(const QString& path);
    static MappingProgram parse(const QString& text, const QString& path);

    // Fills the template: the header on `naglowek`, then the body from the document element.
    void run(XmlExport& x, XmlNode naglowek) const;
    QString suggestedFileName(const XmlExport& x) const;
};

struct MappingLintFinding {
    QString file; // the mapping file or an included one
    int line = 0;
    QString text; // the line as written
    QString message;
};

// Checks a mapping file: that it parses, that its field numbers exist in the layouts of the
// declaration and of each attachment (where a layout exists), that dates and boxes are read from
// fields of a fitting kind, and that the elements it looks for are in the template.
// `typeCode` is the declaration's type ("TFRMPIT_37").
QList<MappingLintFinding> LintMappingFile(const QString& path, const QString& typeCode,
                                          const QString& templatePath);
