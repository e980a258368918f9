/*
 * Adds a filing-state column to a document grid and a panel of send buttons with a state filter.
 * FilingStateColumn is an identity proxy with one extra column after the source's last; its cells
 * are not mapped to the source and read the summary stored for the row's document. TFilingPanel
 * puts this proxy between the grid and its model. It reloads the summaries from the store whenever
 * the rows change or after a send, then hides the rows that do not match the chosen state.
 */
#include "efile/ui/FilingColumn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "efile/EfileMessages.h"
#include "efile/ui/FilingWindows.h"

FilingStateColumn::FilingStateColumn(std::function<int(int)> forIdOfRow, QObject* parent)
    : QIdentityProxyModel(parent), forIdOfRow_(std::move(forIdOfRow)) {}

// Only the state column is reported as changed; the source columns keep their data.
void FilingStateColumn::SetStates(QHash<int, FilingSummary> states) {
    states_ = std::move(states);
    if (rowCount() > 0) emit dataChanged(index(0, StateColumn()), index(rowCount() - 1, StateColumn()));
}

// With a source of 5 columns the state column is column 5, and columnCount reports 6.
int FilingStateColumn::StateColumn() const {
    return sourceModel() ? sourceModel()->columnCount() : 0;
}

// A row whose document has no summary gets a default FilingSummary.
FilingSummary FilingStateColumn::StateOfRow(int row) const {
    return states_.value(forIdOfRow_(row));
}

int FilingStateColumn::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount() + 1;
}

// Indexes of the state column are made here with no internal pointer, because the source has no
// such column to map from; rows out of range give an invalid index.
QModelIndex FilingStateColumn::index(int row, int column, const QModelIndex& parent) const {
    if (!parent.isValid() && column == StateColumn())
        return row >= 0 && row < rowCount() ? createIndex(row, column) : QModelIndex();
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex FilingStateColumn::parent(const QModelIndex& child) const {
    if (child.isValid() && child.column() == StateColumn()) return QModelIndex();
    return QIdentityProxyModel::parent(child);
}

// Goes through index so that moving into or out of the state column uses the overrides above, not
// the source's siblings.
QModelIndex FilingStateColumn::sibling(int row, int column, const QModelIndex& idx) const {
    return index(row, column, idx.isValid() ? parent(idx) : QModelIndex());
}

QModelIndex FilingStateColumn::mapToSource(const QModelIndex& proxyIndex) const {
    // State cells have no source cell, so selection and edits through them never reach the source
    // model.
    if (proxyIndex.isValid() && proxyIndex.column() == StateColumn()) return QModelIndex();
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant FilingStateColumn::data(const QModelIndex& idx, int role) const {
    if (idx.isValid() && idx.column() == StateColumn()) {
        if (role == Qt::DisplayRole) return FilingStateText(StateOfRow(idx.row()));
        if (role == Qt::ToolTipRole) {
            const FilingSummary s = StateOfRow(idx.row());
            // The tooltip exists only when a status was recorded for the document.
            return s.status ? efile::EfileMessage(efile::EfileMsg::LastStatus, *s.status) : QVariant();
        }
        return QVariant();
    }
    return QIdentityProxyModel::data(idx, role);
}

QVariant FilingStateColumn::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == StateColumn())
        return role == Qt::DisplayRole ? QVariant(efile::EfileMessage(efile::EfileMsg::StateColumn))
                                       : QVariant();
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags FilingStateColumn::flags(const QModelIndex& idx) const {
    // Not editable: the state comes only from the store through SetStates.
    if (idx.isValid() && idx.column() == StateColumn()) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QIdentityProxyModel::flags(idx);
}

// ---------------------------------------------------------------------------------------------

TFilingPanel::TFilingPanel(QTableView* grid, std::function<int(int)> forIdOfRow,
                           std::function<DatabaseTarget()> target, QWidget* parent)
    : QWidget(parent), grid_(grid), forIdOfRow_(forIdOfRow), target_(std::move(target)) {
    // setModel resets the view's header sizes and hidden sections, so they are saved before the
    // swap and restored after.
    setObjectName(QStringLiteral("pnl_Wysylka"));
    // The grid keeps its column widths and hidden columns under the proxy.
    QAbstractItemModel* source = grid_->model();
    QList<int> widths;
    QList<bool> hidden;
    for (int i = 0; i < source->columnCount(); ++i) {
        widths << grid_->columnWidth(i);
        hidden << grid_->isColumnHidden(i);
    }
    column_ = new FilingStateColumn(std::move(forIdOfRow), this);
    column_->setSourceModel(source);
    QItemSelectionModel* oldSelection = grid_->selectionModel();
    grid_->setModel(column_);
    // The view does not delete its old selection model when given a new model, so it is deleted
    // here.
    delete oldSelection;
    for (int i = 0; i < widths.size(); ++i) {
        grid_->setColumnWidth(i, widths[i]);
        grid_->setColumnHidden(i, hidden[i]);
    }
    grid_->setColumnWidth(column_->StateColumn(), 190);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    const auto button = [&](const char* name, const QString& caption, void (TFilingPanel::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter in the window could press the first button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    btn_WyslijEDeklaracje =
        button("btn_WyslijEDeklaracje", QStringLiteral("Wyślij e-deklarację"), &TFilingPanel::Wyslij);
    btn_WyslijWidoczne =
        button("btn_WyslijWidoczne", QStringLiteral("Wyślij widoczne"), &TFilingPanel::WyslijWidoczne);
    btn_PobierzUPO = button("btn_PobierzUPO", QStringLiteral("Pobierz UPO"), &TFilingPanel::PobierzUpo);
    btn_PokazUPO = button("btn_PokazUPO", QStringLiteral("Pokaż UPO"), &TFilingPanel::PokazUpo);
    row->addStretch(1);
    auto* label = new QLabel(QStringLiteral("Stan &wysyłki:"), this);
    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("cbb_StanWysylki"));
    // "Wszystkie" takes index 0, so each state text sits at its FilingState value plus one;
    // applyFilter relies on this.
    filter_->addItem(QStringLiteral("Wszystkie"));
    filter_->addItems(FilingStateFilterTexts());
    label->setBuddy(filter_);
    row->addWidget(label);
    row->addWidget(filter_);
    connect(filter_, &QComboBox::currentIndexChanged, this, &TFilingPanel::applyFilter);
    // Every new list of rows gets its states read and the filter applied.
    connect(column_, &QAbstractItemModel::modelReset, this, &TFilingPanel::Refresh);
    connect(column_, &QAbstractItemModel::layoutChanged, this, &TFilingPanel::Refresh);
}

void TFilingPanel::Refresh() {
    QHash<int, FilingSummary> states;
    // With no database path or no rows, the states are cleared without opening the store.
    const DatabaseTarget target = target_();
    if (!target.path.isEmpty() && column_->rowCount() > 0) {
        try {
            FilingStore store(target);
            states = store.summaries();
        } catch (const std::exception&) {
            // A database that cannot give its sends shows every document as not sent.
        }
    }
    column_->SetStates(std::move(states));
    applyFilter();
}

void TFilingPanel::applyFilter() {
    // Rows are hidden one by one in the grid; the proxy itself keeps every row.
    const int chosen = filter_->currentIndex() - 1; // FilingState order; -1: all
    for (int r = 0; r < column_->rowCount(); ++r)
        grid_->setRowHidden(r, chosen >= 0 && int(column_->StateOfRow(r).state) != chosen);
}

QList<int> TFilingPanel::VisibleDocuments() const {
    QList<int> ids;
    for (int r = 0; r < column_->rowCount(); ++r)
        if (!grid_->isRowHidden(r))
            if (const int id = forIdOfRow_(r)) ids << id;
    return ids;
}

int TFilingPanel::currentDocument() const {
    const int row = grid_->currentIndex().row();
    // A current row hidden by the filter counts as no document, so nothing invisible is sent.
    return row >= 0 && !grid_->isRowHidden(row) ? forIdOfRow_(row) : 0;
}

void TFilingPanel::Wyslij() {
    if (const int id = currentDocument()) efile_ui::SendDeclaration(window(), target_(), id);
    // Refreshes even when no document was chosen; after a send the state column shows the stored
    // outcome.
    Refresh();
}

void TFilingPanel::WyslijWidoczne() {
    const QList<int> ids = VisibleDocuments();
    if (ids.isEmpty()) return;
    efile_ui::SendDeclarations(window(), target_(), ids);
    Refresh();
}

void TFilingPanel::PobierzUpo() {
    if (const int id = currentDocument()) efile_ui::FetchUpo(window(), target_(), id);
    Refresh();
}

void TFilingPanel::PokazUpo() {
    if (const int id = currentDocument()) efile_ui::ShowUpo(window(), target_(), id);
}
