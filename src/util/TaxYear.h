#pragma once
// The tax year the program prepares returns for is a property of its data folder: the file
// "rok.dat" in it says "rok=<year>", and the folder's name is "_BIN" followed by that year.
// Everything the program names by the year is derived from it: the data folder's name, the
// settings groups, the default database and ledger paths, the ledger's file names, the year
// a database must belong to, the year a new form proposes. A new year's data folder thus
// needs no change of the program.
#include <QByteArray>
#include <QString>

inline constexpr const char* kTaxYearFileName = "rok.dat";
// The data folder's name without its year.
inline constexpr const char* kDataFolderPrefix = "_BIN";

// The year of the data folder (DataFolder()). When its year file cannot be read, the year in
// the folder's name stands in (the program does not start then: TaxYearProblem); 0 when there
// is no data folder at all.
int TaxYear();
// TaxYear() less `yearsBack`, as text ("2021" for 1 in 2022); empty when the year is unknown.
QString TaxYearText(int yearsBack = 0);

// The program's name with its year: as its folders and files are named ("Sumaris2022"), and as
// the person reads it in titles ("Sumaris 2022").
QString ProgramYearName();
QString ProgramTitle();

// Why the data folder gives no sound year (no folder, no year file, a damaged one, or one
// that disagrees with the folder's name), as the person reads it; empty when all is well.
QString TaxYearProblem();

// The year a year file's content gives, or 0 with *why saying what is wrong. Lines are
// "key=value"; blank lines and lines beginning with ";" or "#" are comments; the key "rok"
// (any case), given once, holds a year of four digits.
int ParseTaxYear(const QByteArray& content, QString* why);
// Reads a year file: the year, or 0 with *problem, a message naming the file, saying why.
int ReadTaxYearFile(const QString& path, QString* problem);

// The year in a data folder's name ("_BIN2022" gives 2022), 0 when the name carries none.
int DataFolderNameYear(const QString& folderName);
