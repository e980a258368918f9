#pragma once
// The ledger's list of unpaid invoices (a CSV file, ";" between values, the first line naming
// the columns) as rows of the PIT/WZ debt series.
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A file that is no debt list (or cannot be read); the message is meant for the person.
class DebtListError : public std::runtime_error {
public:
    explicit DebtListError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A date as the ledger writes it, as the form takes it: "2022-03-05", "2022/03/05" and
// "2022.03.05" become "05.03.2022"; "05-03-2022" becomes "05.03.2022"; any other text is only
// trimmed.
QString NormaliseCsvDate(const QString& text);

struct DebtEntry {
    int line = 0;       // line of the file, the header being line 1
    int category = 0;   // the PIT/WZ series 1-4; 0: none of the amounts is filled
    QStringList values; // other party, NIP, document, date of issue, amount (the series' boxes)
};

// The first box of a row of series 1-4 (the row's boxes follow it): 7, 13, 19, 25.
int DebtSeriesBase(int category);

// The rows of a list text; blank lines are passed over. Throws DebtListError when the header
// lacks the columns "NIP", "Dokument" or "Kontrahent".
QList<DebtEntry> ParseDebtList(const QString& text);
// The same from a file (UTF-8, else Windows-1250). Throws DebtListError.
QList<DebtEntry> ReadDebtListFile(const QString& path);

// The message of a file that is no debt list.
extern const QString kNotADebtList;
