#pragma once
// The document grids: rows of FORMS shown with the columns and titles of the data module's
// lists. The model holds its own copy of the rows, so a list that changes underneath (a save
// inside an open editor) never leaves the view reading rows that are gone.
#include <QAbstractTableModel>
#include <QList>
#include <QTableView>
#include <future>
#include <vector>

#include "store/Dane.h"

class TFormsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field; // FORMS column or calculated field
        QString title;
        int displayWidth; // characters; 0 when the list sets none
    };
    // The shown columns of a list, in field order.
    static QList<Column> Columns(FormsList kind);

    explicit TFormsModel(FormsList kind, QObject* parent = nullptr);
    ~TFormsModel() override; // waits for a count still running
    void SetRows(QList<FormRow> rows);
    // A list read as it is shown: the view asks for more rows as it scrolls, and the model
    // takes them from the data module's list (which reads them from its cursor). SetRows then
    // gets the rows the list holds.
    void SetSource(FormsDataSet* source) { source_ = source; }
    // The registry's document list, far longer than a screen: once the view has scrolled past
    // the rows read first, the model takes the list's length and holds a place for every row,
    // reading the rows of a place when it is shown (on from the row before it or back from the
    // row after it, through the list's order; from the nearer end when nothing near is read).
    // The list's length is counted on a connection of its own while the first rows are shown
    // (counting visits every row), and kept until the list is read anew; once it is known the
    // grid goes on without waiting for it.
    void SetWindow(TDane* dane) { window_ = dane; }
    bool Windowed() const { return windowed_; }
    // Windowed: every place is read anew when next shown, the length counted again (after a
    // save or a refresh) apart from the grid, the rows shown so far kept until it comes.
    void RefreshWindow();
    // The list's length as last counted; -1 while it is not known.
    int KnownTotal() const { return knownTotal_; }
    // Waits for a count under way (tests, benchmarks).
    void WaitForCount();
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The rows held (windowed: places not read yet are empty rows with FOR_ID 0).
    const QList<FormRow>& Rows() const { return rows_; }
    // The row at a place, read when it is not yet; nullptr for none.
    const FormRow* RowAt(int row) const;
    int RowOf(int forId) const; // -1 when absent (windowed: among the rows read)
    const QList<Column>& ColumnList() const { return columns_; }
    // The title shown in green; -1 for none.
    void SetMarkedColumn(int column);
    int MarkedColumn() const { return marked_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString CellText(const FormRow& row, const QString& field);

private:
    void readPlace(int row) const;
    // Counts the list apart; false when the connection has unsaved work (counted on demand).
    bool startCount();
    // A count under way or known belongs to the list as it was: forgotten.
    void forgetCount();
    void countArrived(int generation, int total);
    // The list's length: known, waited for, or counted here.
    int takeCount();
    void resizeWindow(int total);
    QList<Column> columns_;
    // Mutable: a windowed model reads the rows of a place when the view first asks for them.
    mutable QList<FormRow> rows_;
    mutable QList<bool> read_; // windowed: which places hold their row
    TDane* window_ = nullptr;
    bool windowed_ = false;
    int marked_ = -1;
    FormsDataSet* source_ = nullptr;
    int taken_ = 0; // rows of the source the model has shown
    mutable bool failed_ = false;
    int knownTotal_ = -1;
    int countGeneration_ = 0;
    std::future<int> counting_;
    std::vector<std::future<int>> retired_; // counts of lists read anew since, still running
};

// A read-only grid of whole rows: bold titles, the chosen row in navy even without the focus,
// column widths from the display widths.
QTableView* MakeFormsGrid(const QString& name, TFormsModel* model, QWidget* parent);
// Makes a row current and selected (bounded to the rows there are), as a click would.
void SelectGridRow(QTableView* grid, int row);
