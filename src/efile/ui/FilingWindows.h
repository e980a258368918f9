#pragma once
// The windows of filing: the question before a send (what goes where, and the amount), the
// progress window while sending and waiting for the receipt, the outcome, the batch summary, and
// the receipt (UPO) shown readable, printed and saved as XML or PDF. The editor and the document
// registry both use them; the work itself is efile::Filer's.
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "efile/Filing.h"
#include "store/DatabaseCreation.h"

class QLabel;
class QLineEdit;
class QPrinter;
class QTableWidget;
class QTextBrowser;

// "Wyślij e-deklarację": the filer, the form, the gateway, and the amount.
class TfrmWyslijEDeklaracje : public QDialog {
    Q_OBJECT
public:
    TfrmWyslijEDeklaracje(const efile::FilingPreview& preview, const QString& gateway,
                          std::optional<qint64> remembered, QWidget* parent = nullptr);
    QLineEdit* AmountEdit() const { return amount_; }
    // The amount typed; nullopt when it is not an amount.
    std::optional<qint64> Amount() const;
    QString Summary() const; // what the window says is sent

    void accept() override;

private:
    QLabel* summary_;
    QLineEdit* amount_;
    QLabel* error_;
};

// "Pokaż UPO": the receipt readable, with printing and saving.
class TfrmUPO : public QDialog {
    Q_OBJECT
public:
    TfrmUPO(const FilingRow& filing, QWidget* parent = nullptr);
    QTextBrowser* View() const { return view_; }
    // The printout of the receipt: reference number, date, office, form, identifiers.
    void PrintTo(QPrinter& printer) const;
    bool SaveXml(const QString& path) const; // the receipt exactly as it came
    bool SavePdf(const QString& path) const;

    void Drukuj();
    void ZapiszXml();
    void ZapiszPdf();

private:
    FilingRow filing_;
    QString html_;
    QTextBrowser* view_;
};

// The receipt as a readable page (HTML) for the window and the printout.
QString UpoHtml(const FilingRow& filing);

// The batch summary: one line per document.
class TfrmPodsumowanieWysylki : public QDialog {
    Q_OBJECT
public:
    struct Line {
        int forId = 0;
        QString who;
        efile::FilingOutcome outcome;
    };
    explicit TfrmPodsumowanieWysylki(const QList<Line>& lines, QWidget* parent = nullptr);
    QTableWidget* Table() const { return table_; }

private:
    QTableWidget* table_;
};

// The actions, on committed documents of the database `target`. Each tells the person the outcome
// (through the interaction), never throws.
namespace efile_ui {
// One document: the question, then the send and the wait for the receipt with a progress window.
// Returns the outcome (Refused when the person cancelled the question).
efile::FilingOutcome SendDeclaration(QWidget* parent, const DatabaseTarget& target, int forId);
// Many documents: one amount question per taxpayer, then all sent, then all asked about, then the
// summary window.
QList<TfrmPodsumowanieWysylki::Line> SendDeclarations(QWidget* parent, const DatabaseTarget& target,
                                                      const QList<int>& forIds);
// "Pobierz UPO": asks again about the document's newest send that waits for its receipt.
efile::FilingOutcome FetchUpo(QWidget* parent, const DatabaseTarget& target, int forId);
// "Pokaż UPO": the newest receipt of the document; false (and a message) when there is none.
bool ShowUpo(QWidget* parent, const DatabaseTarget& target, int forId);
// The filing state of a document; NotSent when it cannot be read.
FilingSummary FilingStateOf(const DatabaseTarget& target, int forId);
// A document with a receipt asks before it is edited; true when it may be opened.
bool MayEditFiled(QWidget* parent, const DatabaseTarget& target, int forId);
} // namespace efile_ui
