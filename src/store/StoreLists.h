#pragma once
// The lists of the data module: the document list (db_Forms) with its attachments
// (db_Zalaczniki), the documents of one type for the stored-document picker (db_SelectForm),
// last year's documents of one type (db_old_Forms) and the operators. The document list and the
// picker's list are read on demand from cursors of the list transaction; the attachments in the
// working transaction, so that those saved while their declaration is open count.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "store/DocumentCounter.h"
#include "store/DocumentListQuery.h"
#include "store/DocumentRows.h"

class StoreConnection;

class StoreLists {
public:
    explicit StoreLists(StoreConnection& connection);
    ~StoreLists();
    StoreLists(const StoreLists&) = delete;
    StoreLists& operator=(const StoreLists&) = delete;

    FormsDataSet& forms() { return db_Forms_; }
    FormsDataSet& selectForm() { return db_SelectForm_; }
    FormsDataSet& attachments() { return db_Zalaczniki_; }
    FormsDataSet& lastYear() { return db_old_Forms_; }
    QList<OperatorRow>& operators() { return db_Operator_; }
    const QList<OperatorRow>& operators() const { return db_Operator_; }
    bool operatorsOpen() const { return operatorsOpen_; }

    // Opening a list (each throws when the database fails).
    void openForms();
    void openSelectForm();
    void openAttachments();
    void openOperators();
    // The document list of a query.
    void query(const DocumentListQuery& query);
    void openDocumentsOfType(const QString& formType);
    void openLastYearDocuments(const QString& formType);
    // The document list holding one stored document's declaration alone, the attachment list on
    // the document when it is an attachment. Its list row, or nothing when there is none.
    std::optional<FormRow> openDocument(int forId);

    // The document list read where it is shown (see TDane).
    QString plan();
    int count();
    // The count to run apart; nothing while the connection holds unsaved work (see TDane).
    std::optional<DocumentCountQuery> countApart() const;
    QList<FormRow> after(const FormRow* row, int count);
    QList<FormRow> before(const FormRow* row, int count);
    QList<FormRow> at(int first, int count, int total);
    QStringList windowPlans(const FormRow& row);

    // After a write: a row added through a list (it becomes current); a row of a list written
    // (new or changed: read again, made current, its declaration's row read again too); a
    // row deleted from a list; the rows of the lists that hold a document read again.
    void appendWritten(FormsDataSet& dataSet, const FormRow& row);
    void rowWritten(FormsDataSet& dataSet, const FormRow& row, bool isNew);
    void rowDeleted(FormsDataSet& dataSet, int forId, const std::optional<int>& master);
    void refreshListed(int forId);

    // Closes every list; the list transaction ends with them.
    void close();
    // The rows the lists stand on, and the lists read anew on them (after a roll-back).
    struct Places {
        std::optional<int> forms, select, attachments;
        bool selectWasOpen = false;
    };
    Places places() const;
    void reopen(const Places& places);

private:
    struct ListCursor;
    // Opens a list on a cursor of the list transaction and reads its first rows.
    void openOnCursor(FormsDataSet& ds, const QString& sql, const QVariantList& params);
    void closeCursors();
    void refreshRow(FormsDataSet& dataSet, int index);

    StoreConnection& connection_;
    std::shared_ptr<ListCursor> formsCursor_, selectCursor_;
    FormsDataSet db_Forms_{FormsList::Forms};
    FormsDataSet db_SelectForm_{FormsList::SelectForm};
    FormsDataSet db_Zalaczniki_{FormsList::Zalaczniki};
    FormsDataSet db_old_Forms_{FormsList::OldForms};
    QList<OperatorRow> db_Operator_;
    bool operatorsOpen_ = false;
    DocumentListQuery formsQuery_;
    QVariant selectFormType_; // FORMID of db_SelectForm
};
