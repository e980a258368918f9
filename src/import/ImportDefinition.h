#pragma once
// Reading an import definition file. Beside the lines the engine interprets, a definition may
// hold include lines
//     #include NAME
// (the mark in any letter case, then the name of another definition in the same folder): such a
// line is replaced by the lines of that file, read the same way, so that forms whose mapping is
// the same share one file. No older definition holds a line beginning with "#" (comments begin
// with "//", "/*" or "(*"), so an include line never changes the meaning of an existing file.
#include <QString>
#include <QStringList>
#include <stdexcept>

// A definition that cannot be read as a whole: an included file is named without a name, with a
// path, is missing, includes itself or nests too deeply. The message names the file and line.
class ImportDefinitionError : public std::runtime_error {
public:
    explicit ImportDefinitionError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// How many includes may stand inside one another.
constexpr int kMaxIncludeDepth = 8;

// Whether the line (blanks around it allowed) is an include line.
bool IsIncludeLine(const QString& line);

// The lines of the definition file `path` with their line ends removed (blanks kept), every
// include line replaced by the included file's lines. Included files are looked up in the folder
// of the file that names them, without regard to letter case. Throws ImportDefinitionError for a
// damaged include and std::runtime_error when a file cannot be read.
QStringList ReadImportDefinition(const QString& path);
