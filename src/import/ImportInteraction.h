#pragma once
// What the importers ask the person beyond message boxes: a row of a picker list and the year
// and months of the ledger. The window program shows its pickers, the command-line tool
// answers from its options, tests from a script.
#include <QList>
#include <QString>
#include <QStringList>

struct PickerRequest {
    enum class Kind { Company, Person, Pit5, StoredDocument, LastYearDocument };
    Kind kind = Kind::Company;
    QString caption;
    QStringList columns;     // column titles
    QList<QStringList> rows; // the texts of each row, in the order shown
    bool searchable = false; // a search edit finds rows as the person types
};

class ImportInteraction {
public:
    virtual ~ImportInteraction() = default;
    // The chosen row (from 0), or -1 when cancelled. A picker over an empty list that is
    // confirmed answers 0.
    virtual int pick(const PickerRequest& request) = 0;
    // "Rok i miesiące do pobrania ...": true with the year and the month mask (bit k-1 for
    // month k) when confirmed; false leaves both unchanged.
    virtual bool askYearAndMonths(int& year, int& months, const QString& caption) = 0;
};

// The installed implementation; one that cancels everything until another is installed.
ImportInteraction& CurrentImportInteraction();
// Installs an implementation (not owned); nullptr restores the cancelling one. Returns the previous one.
ImportInteraction* SetImportInteraction(ImportInteraction* interaction);

// The first row from `from` whose text (the given columns joined, upper case) contains the upper
// case search text; -1 when none does or the text is empty.
int FindPickerRow(const QList<QStringList>& rows, const QString& text, const QList<int>& columns);
