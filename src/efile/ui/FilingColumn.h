#pragma once
// The filing state in the document registry: one column after the list's own ("Stan wysyłki"),
// computed from the table of sends by FOR_ID, and a filter that hides the rows of other states.
// The registry's model and its row numbers stay as they are (the column comes from a proxy that
// adds it; the filter hides rows of the view).
#include <QHash>
#include <QIdentityProxyModel>
#include <QWidget>
#include <functional>

#include "store/DatabaseCreation.h"
#include "store/Filings.h"

class QComboBox;
class QPushButton;
class QTableView;

class FilingStateColumn : public QIdentityProxyModel {
    Q_OBJECT
public:
    // `forIdOfRow` gives the FOR_ID of a source row (0 when none).
    FilingStateColumn(std::function<int(int row)> forIdOfRow, QObject* parent = nullptr);
    void SetStates(QHash<int, FilingSummary> states);
    int StateColumn() const;
    FilingSummary StateOfRow(int row) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::function<int(int)> forIdOfRow_;
    QHash<int, FilingSummary> states_;
};

// The registry's filing tools: the column on the grid, the filter, and the buttons
// "Wyślij e-deklarację", "Wyślij widoczne", "Pobierz UPO", "Pokaż UPO".
class TFilingPanel : public QWidget {
    Q_OBJECT
public:
    // Puts the column on `grid` (whose model gives FOR_IDs through `forIdOfRow`); `target` names the
    // database now open (empty path: none).
    TFilingPanel(QTableView* grid, std::function<int(int row)> forIdOfRow,
                 std::function<DatabaseTarget()> target, QWidget* parent = nullptr);

    FilingStateColumn* Column() const { return column_; }
    QComboBox* Filter() const { return filter_; }
    // Reads the states again and applies the filter (after the list changed).
    void Refresh();
    // The FOR_IDs of the rows shown, in order.
    QList<int> VisibleDocuments() const;

    void Wyslij();
    void WyslijWidoczne();
    void PobierzUpo();
    void PokazUpo();

    QPushButton* btn_WyslijEDeklaracje;
    QPushButton* btn_WyslijWidoczne;
    QPushButton* btn_PobierzUPO;
    QPushButton* btn_PokazUPO;

private:
    void applyFilter();
    int currentDocument() const;
    QTableView* grid_;
    std::function<int(int)> forIdOfRow_;
    std::function<DatabaseTarget()> target_;
    FilingStateColumn* column_;
    QComboBox* filter_;
};
