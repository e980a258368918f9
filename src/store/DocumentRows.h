#pragma once
// Rows of FORMS as the program holds them and the lists that hold them: the columns read from a
// cursor, the columns a list calculates, and the values a row is written back with.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "store/Firebird.h"

// One row of FORMS. Null texts are null QStrings; C_ columns are calculated by the list
// that holds the row.
struct FormRow {
    int FOR_ID = 0;
    QString FOR_NIP;
    QString FOR_NAZWISKO;
    QString FOR_IMIE;
    QString FOR_TYP;
    QString FOR_STATUSID;
    QString FOR_STATUS;
    QString FOR_ZALACZNIKI;
    QString FOR_DANE;
    QString FOR_UWAGI;
    QString FOR_NOTATKI;
    QDate FOR_DATA_WYPELNIENIA;
    QString FOR_FIRMA;
    std::optional<int> FOR_MASTER_ID;
    std::optional<int> FOR_KOREKTA;
    QString FOR_SERIES;
    QDateTime CREATE_AT;
    QDateTime MODIFIED_AT;

    QString C_FOR_NAZIMIE; // "Oznaczenie Podatnika": surname, blank, first name
    QString C_FOR_TYP;     // "Typ formularza": PIT-37, with " KOR" on the document list
};

struct OperatorRow {
    int OP_ID = 0;
    QString OP_NAZWISKO;
    QString OP_IMIE;
    QString OP_PASS;
    QDateTime OP_CZAS;
    QString OP_USUNIETY;
    QString OP_ZALOGOWANY;
    std::optional<int> OP_UPRAWNIENIA;
};

// The four lists of documents the module keeps.
enum class FormsList {
    Forms,      // db_Forms: the document list (main documents)
    SelectForm, // db_SelectForm: documents of one type, for the stored-document picker
    Zalaczniki, // db_Zalaczniki: attachments of the current document of db_Forms
    OldForms,   // db_old_Forms: last year's documents of one type (read only)
};

// A list of FORMS rows with a current row. Its rows hold the columns lists show, never the
// document texts (read by id when a document is opened). A long list is read as it is shown:
// the first rows when it opens, more on demand (fetchMore), from a cursor of its own.
class FormsDataSet {
public:
    explicit FormsDataSet(FormsList kind) : kind_(kind) {}
    FormsList kind() const { return kind_; }
    bool isOpen() const { return open_; }
    bool isEmpty() const { return rows_.isEmpty(); }
    // The rows read so far.
    int recordCount() const { return int(rows_.size()); }
    const QList<FormRow>& rows() const { return rows_; }
    // Every row of the query has been read.
    bool atEnd() const { return !fetch_; }
    // Reads up to `count` further rows; returns how many were added. Throws when the database fails.
    int fetchMore(int count);
    void fetchAll();
    int currentIndex() const { return current_; }
    const FormRow* current() const {
        return current_ >= 0 && current_ < rows_.size() ? &rows_[current_] : nullptr;
    }
    // Moves the current row; `locate` finds it by FOR_ID (reading on when it is not read yet)
    // and returns false (not moving) when absent.
    void moveTo(int index);
    bool locate(int forId);
    // Makes a row of this list current without reading the list on to it (a row the registry's
    // grid read where it is shown, far down the list): it stands among the rows read from then on
    // and the cursor skips it when it gets there.
    void locateRow(const FormRow& row);
    // Index of a row read so far, -1 when not among them.
    int indexOf(int forId) const;

private:
    friend class StoreLists;
    void assign(QList<FormRow> rows);
    void close();
    void append(const FormRow& row);
    FormsList kind_;
    bool open_ = false;
    QList<FormRow> rows_;
    int current_ = -1;
    std::function<void()> scrolled_; // db_Forms: its attachments follow the current row
    // The cursor's next rows (empty when read to the end); rows written through this list stand
    // in it already and are skipped when the cursor reaches them, deleted ones are dropped.
    std::function<bool(int, QList<FormRow>&)> fetch_; // false once the cursor is read to its end
    QSet<int> written_;
    QSet<int> dropped_;
};

// The columns of FORMS, in table order.
const QStringList& FormsColumns();

// Reads the rows of a query on FORMS (any of its columns; those it does not read stay empty),
// with the calculated columns of the list they are for.
QList<FormRow> ReadFormRows(fb::Attachment& att, fb::Transaction& tx, const QString& sql,
                            const QVariantList& params, FormsList kind);

// Where the columns of FORMS stand in a cursor, and its rows read from there.
class FormRowReader {
public:
    explicit FormRowReader(const fb::Cursor& cursor);
    FormRow read(const fb::Cursor& cursor, FormsList kind) const;

private:
    int col_[18];
};

// Values as rows are written: texts cut to the field length, an empty text, an absent number,
// an invalid date or time as NULL.
QVariant TextParam(const QString& s, int length = -1);
QVariant IntParam(const std::optional<int>& v);
QVariant DateParam(const QDate& d);
QVariant TimeParam(const QDateTime& t);
