#pragma once
// Reading and writing stored documents: a document's texts read by its id when it is opened,
// the form stored into its row, copies, deletions and single columns, all in the working
// transaction. The lists that show a written row read it again.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>

#include "store/DocumentRows.h"

class FormDocument;
class StoreConnection;
class StoreLists;

// A write met a document another workstation holds (and did not let go of within the wait).
class DocumentLocked : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A column of a stored row that lists change on their own.
enum class FormColumn { Remark, Notes, Type, Date, Master };

// "PIT-37 KOWALSKI JAN (NIP/PESEL 1234567890), nr 12": how the messages name a document.
QString DocumentIdentity(const FormRow& row);
// The message of a write that met a held document, for the document named by `identity`.
QString LockedMessage(const QString& identity);

class StoredDocuments {
public:
    StoredDocuments(StoreConnection& connection, StoreLists& lists)
        : connection_(connection), lists_(lists) {}
    StoredDocuments(const StoredDocuments&) = delete;
    StoredDocuments& operator=(const StoredDocuments&) = delete;

    // Fills the form from the current row of the document list (or the attachment list), or
    // from `text` when it is not blank; returns the document's notes.
    QString load(FormDocument& form, bool fromAttachments, const QString& text, bool skipSeries);
    // Stores the form into the current row (or a new one), stamped with the company and carrying
    // the notes; true when the stored field text changed.
    bool save(bool isNew, FormDocument& form, bool toAttachments, const QString& company,
              const QString& notes);
    void duplicate(FormsDataSet& dataSet);
    void remove(FormsDataSet& dataSet);
    void updateColumn(int forId, FormColumn column, const QVariant& value);
    QList<FormRow> currentAttachments(bool withTexts);
    int copyAttachment();

    std::optional<FormRow> byId(int forId);
    QList<FormRow> attachmentsOf(int masterId);
    QString text(int forId, FormsList list);

private:
    void post(FormsDataSet& dataSet, FormRow row, bool isNew);
    // Runs a write, turning a lock conflict into DocumentLocked naming the document.
    void writeRow(int forId, const std::function<void()>& write);

    StoreConnection& connection_;
    StoreLists& lists_;
};
