/*
 * Gives the document grids a table model that holds its own copy of the rows, fed either by
 * SetRows, by fetchMore pulling rows from a FormsDataSet cursor, or, once the view scrolls past
 * the first rows of a TDane list, by a windowed mode that sizes the model to the list's counted
 * length and fills places on demand through readPlace. The length is counted on a background
 * thread by startCount, and its result comes back to the model's thread as a queued call to
 * countArrived, which drops stale results by generation. forgetCount and the destructor keep every
 * running count tied to the model until it finishes. MakeFormsGrid and SelectGridRow set up and
 * drive the QTableView that shows the model.
 */
#include "app/ui/FormsModel.h"

#include <QFont>
#include <QHeaderView>
#include <chrono>

#include "util/Texts.h"

namespace {
const QColor kNavy(0, 0, 128);
const QColor kMarked(0, 128, 0);

// An invalid time, such as a row never modified, shows as an empty cell rather than a placeholder
// text.
QString stamp(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}
} // namespace

// Each list reuses the same field names with its own widths; a width of 0 marks a column
// MakeFormsGrid hides, and a kind outside the switch gets no columns.
QList<TFormsModel::Column> TFormsModel::Columns(FormsList kind) {
    const QString nip = QStringLiteral("FOR_NIP"), name = QStringLiteral("C_FOR_NAZIMIE"),
                  type = QStringLiteral("C_FOR_TYP"), date = QStringLiteral("FOR_DATA_WYPELNIENIA");
    const QString nameTitle = QStringLiteral("Oznaczenie Podatnika"),
                  typeTitle = QStringLiteral("Typ formularza");
    switch (kind) {
    case FormsList::Forms:
        return {{nip, QStringLiteral("NIP/PESEL"), 13},
                {name, nameTitle, 33},
                {type, typeTitle, 15},
                {date, QStringLiteral("Data"), 10},
                {QStringLiteral("FOR_FIRMA"), QStringLiteral("Kontekst KPR"), 13},
                {QStringLiteral("FOR_UWAGI"), QStringLiteral("Uwagi"), 50}};
    case FormsList::SelectForm:
        return {{nip, QStringLiteral("NIP/PESEL"), 13},
                {name, nameTitle, 30},
                {type, typeTitle, 15},
                {date, QStringLiteral("Data"), 10},
                {QStringLiteral("FOR_KOREKTA"), QStringLiteral("Korekta"), 0},
                {QStringLiteral("FOR_SERIES"), QStringLiteral("Serie"), 0},
                {QStringLiteral("CREATE_AT"), QStringLiteral("Utworzono"), 19},
                {QStringLiteral("MODIFIED_AT"), QStringLiteral("Zmieniono"), 19}};
    case FormsList::Zalaczniki:
        return {{nip, QStringLiteral("NIP/PESEL"), 13},
                {name, nameTitle, 30},
                {type, typeTitle, 15},
                {date, QStringLiteral("Data"), 10},
                {QStringLiteral("FOR_UWAGI"), QStringLiteral("Uwagi"), 30},
                {QStringLiteral("FOR_KOREKTA"), QStringLiteral("Korekta"), 0},
                {QStringLiteral("FOR_SERIES"), QStringLiteral("Serie"), 0},
                {QStringLiteral("CREATE_AT"), QStringLiteral("Utworzono"), 19},
                {QStringLiteral("MODIFIED_AT"), QStringLiteral("Zmieniono"), 19}};
    case FormsList::OldForms:
        return {{nip, QStringLiteral("NIP/PESEL"), 13},
                {name, QStringLiteral("Nazwisko i Imię"), 30},
                {date, QStringLiteral("Data"), 10},
                {QStringLiteral("FOR_TYP"), QStringLiteral("Typ"), 0}};
    }
    return {};
}

TFormsModel::TFormsModel(FormsList kind, QObject* parent)
    : QAbstractTableModel(parent), columns_(Columns(kind)) {}

TFormsModel::~TFormsModel() {
    // A count posts its result to this model: none may outlive it.
    if (counting_.valid()) counting_.wait();
    for (std::future<int>& f : retired_)
        f.wait();
}

// The given rows are taken as the ones already read from the source, so taken_ equals their count
// and fetchMore only appends rows the source reads after them.
void TFormsModel::SetRows(QList<FormRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    read_.clear();
    windowed_ = false;
    taken_ = int(rows_.size());
    failed_ = false;
    // Any count under way belongs to the previous list: forgetting it makes its result arrive with
    // a stale generation.
    forgetCount();
    endResetModel();
    // A list longer than its first rows: its length is wanted as soon as the grid scrolls past them.
    if (window_ && source_ && source_->isOpen() && !source_->atEnd()) startCount();
}

// Bumping the generation makes countArrived ignore whatever the running count posts. A future from
// std::async blocks in its destructor until the task ends, so the running one is parked in
// retired_ instead of being overwritten, and finished ones are dropped first to keep that vector
// short.
void TFormsModel::forgetCount() {
    ++countGeneration_;
    knownTotal_ = -1;
    std::erase_if(retired_, [](const std::future<int>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (counting_.valid()) retired_.push_back(std::move(counting_));
}

// The lambda runs on its own thread and only posts its result: the queued invokeMethod makes
// countArrived run in this model's thread, so knownTotal_ and the rows are never touched from the
// worker. The total is also returned so takeCount can get it straight from the future.
bool TFormsModel::startCount() {
    const std::optional<DocumentCountQuery> query = window_ ? window_->DocumentCountApart() : std::nullopt;
    if (!query) return false;
    const int generation = countGeneration_;
    counting_ = std::async(std::launch::async, [this, generation, q = *query]() mutable {
        int total = -1;
        try {
            total = CountDocumentsApart(std::move(q));
        } catch (const std::exception&) {
            // Counted again where it is needed (and the failure then shown there).
        }
        QMetaObject::invokeMethod(
            this, [this, generation, total] { countArrived(generation, total); }, Qt::QueuedConnection);
        return total;
    });
    return true;
}

void TFormsModel::countArrived(int generation, int total) {
    // A result for a list read anew since, or a failed count (-1), leaves the known total as it
    // is.
    if (generation != countGeneration_ || total < 0) return;
    knownTotal_ = total;
    // Before windowing starts the total is only stored; fetchMore uses it when the grid scrolls
    // past the first rows.
    if (windowed_) resizeWindow(total);
}

void TFormsModel::WaitForCount() {
    if (counting_.valid()) counting_.wait();
}

// Order of sources: the total already known, then the running count (blocking until it ends), then
// a count on the main connection, which may throw for fetchMore or RefreshWindow to catch.
int TFormsModel::takeCount() {
    if (knownTotal_ >= 0) return knownTotal_;
    if (counting_.valid()) {
        // The grid has reached the end of the rows read before the count came: it waits for it.
        const int total = counting_.get();
        if (total >= 0) {
            knownTotal_ = total;
            return total;
        }
    }
    knownTotal_ = window_->DocumentCount();
    return knownTotal_;
}

// Brings the row count to a new total with matching model signals, e.g. 1000 places and a total of
// 950 removes places 950 to 999; new places start empty and unread.
void TFormsModel::resizeWindow(int total) {
    if (total < rows_.size()) {
        beginRemoveRows(QModelIndex(), total, int(rows_.size()) - 1);
        rows_.resize(total);
        read_.resize(total);
        endRemoveRows();
    } else if (total > rows_.size()) {
        beginInsertRows(QModelIndex(), int(rows_.size()), total - 1);
        rows_.resize(total);
        read_.resize(total, false);
        endInsertRows();
    }
}

bool TFormsModel::canFetchMore(const QModelIndex& parent) const {
    // More rows exist either as rows the source has read but the model has not shown yet, or as
    // rows the source's cursor has still to read; a failure stops fetching until the list is read
    // anew.
    return !parent.isValid() && !failed_ && !windowed_ && source_ && source_->isOpen() &&
           (taken_ < source_->recordCount() || !source_->atEnd());
}

namespace {
// Rows read at a time where the grid shows them: a few screens.
constexpr int kPlaceRows = 100;
} // namespace

void TFormsModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Windowing starts only after every row the source read first is shown, so those rows keep
    // their places and are marked read.
    if (window_ && taken_ >= source_->recordCount()) {
        // Past the rows read first: a place for every row of the list, read as shown.
        int total = 0;
        try {
            total = takeCount();
        } catch (const std::exception&) {
            failed_ = true;
            return;
        }
        windowed_ = true;
        read_ = QList<bool>(rows_.size(), true);
        if (total > rows_.size()) {
            beginInsertRows(QModelIndex(), int(rows_.size()), total - 1);
            rows_.resize(total);
            read_.resize(total, false);
            endInsertRows();
        }
        return;
    }
    try {
        // The source reads another 200 rows only once the model has shown all it holds.
        if (taken_ >= source_->recordCount()) source_->fetchMore(200);
    } catch (const std::exception&) {
        // The connection is gone: the list stops where it is; "Odśwież" reads it anew.
        failed_ = true;
        return;
    }
    // Nothing was read: the cursor had no more rows.
    if (taken_ >= source_->recordCount()) return;
    const int first = int(rows_.size());
    const int count = source_->recordCount() - taken_;
    beginInsertRows(QModelIndex(), first, first + count - 1);
    rows_.append(source_->rows().mid(taken_));
    taken_ = source_->recordCount();
    endInsertRows();
}

void TFormsModel::RefreshWindow() {
    // Only a windowed list is refreshed here; otherwise the list is expected to be read anew
    // through SetRows.
    if (!windowed_ || !window_) return;
    failed_ = false;
    forgetCount();
    if (!startCount()) {
        // Unsaved work of this connection changes the list: only its own transaction counts it.
        try {
            knownTotal_ = window_->DocumentCount();
            resizeWindow(knownTotal_);
        } catch (const std::exception&) {
            failed_ = true;
        }
    }
    // Every place, including ones shown before, is read again when next shown; dataChanged makes
    // the view ask for them.
    read_.fill(false);
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1));
}

const FormRow* TFormsModel::RowAt(int row) const {
    if (row < 0 || row >= rows_.size()) return nullptr;
    // An unread place is read first, which is why rows_ and read_ are mutable; a place read but
    // left empty (FOR_ID 0) gives nullptr.
    if (windowed_ && !read_[row]) readPlace(row);
    return rows_[row].FOR_ID != 0 || !windowed_ ? &rows_[row] : nullptr;
}

// Example in 1000 places with nothing near read: asking for row 250 reads the place 200 to 299 by
// position. With row 251 read, it reads up to 100 rows before row 251, first becomes 151, and they
// fill places from 250 backwards. With row 249 read, it reads rows after 249 and fills from 250
// on.
void TFormsModel::readPlace(int row) const {
    const int total = int(rows_.size());
    // On from the row before, back from the row after, or a whole place counted from an end.
    int first = row;
    bool keyed = true;
    QList<FormRow> rows;
    try {
        if (row > 0 && read_[row - 1] && rows_[row - 1].FOR_ID != 0) {
            rows = window_->DocumentsAfter(&rows_[row - 1], qMin(kPlaceRows, total - row));
        } else if (row + 1 < total && read_[row + 1] && rows_[row + 1].FOR_ID != 0) {
            rows = window_->DocumentsBefore(&rows_[row + 1], qMin(kPlaceRows, row + 1));
            // Fewer rows than asked for (the list's start reached) move first up so the last row
            // read still lands on the asked place.
            first = row + 1 - int(rows.size());
        } else {
            keyed = false;
            // Places are aligned to multiples of kPlaceRows so later reads by position fall on the
            // same blocks.
            first = row - row % kPlaceRows;
            rows = window_->DocumentsAt(first, kPlaceRows, total);
        }
    } catch (const std::exception&) {
        // The connection is gone: the place stays empty; "Odśwież" reads the list anew.
        failed_ = true;
    }
    // Rows read on from a row fill the places from the one asked for towards the rows read
    // before, up to the first place read; rows read by place fill their own places.
    const bool backwards = first < row;
    for (int i = backwards ? int(rows.size()) - 1 : 0; i >= 0 && i < rows.size(); i += backwards ? -1 : 1) {
        const int at = first + i;
        if (at < 0 || at >= total) continue;
        if (read_[at]) {
            // Keyed rows follow the list's order from a neighbour, so they stop at the first place
            // already read instead of overwriting it; rows read by position only skip read places.
            if (keyed) break;
            continue;
        }
        rows_[at] = rows[i];
        read_[at] = true;
    }
    // Rows others deleted since the list was counted: their places stay empty until a refresh.
    read_[row] = true;
}

// A linear search; in windowed mode only places already read can match, so a row not yet shown
// reports -1.
int TFormsModel::RowOf(int forId) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].FOR_ID == forId && (!windowed_ || read_[i])) return i;
    return -1;
}

void TFormsModel::SetMarkedColumn(int column) {
    const int old = marked_;
    marked_ = column;
    // Both the old and the new title are repainted, so the green colour moves rather than spreads.
    if (old >= 0) emit headerDataChanged(Qt::Horizontal, old, old);
    if (column >= 0) emit headerDataChanged(Qt::Horizontal, column, column);
}

int TFormsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TFormsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// Fields not listed here, or not in the row, show as empty text.
QString TFormsModel::CellText(const FormRow& r, const QString& field) {
    if (field == u"FOR_NIP") return r.FOR_NIP;
    if (field == u"C_FOR_NAZIMIE") return r.C_FOR_NAZIMIE;
    if (field == u"C_FOR_TYP") return r.C_FOR_TYP;
    if (field == u"FOR_DATA_WYPELNIENIA")
        return r.FOR_DATA_WYPELNIENIA.isValid() ? DateText(r.FOR_DATA_WYPELNIENIA) : QString();
    if (field == u"FOR_FIRMA") return r.FOR_FIRMA;
    if (field == u"FOR_UWAGI") return r.FOR_UWAGI;
    // The correction number is optional in the row; an absent one shows as empty, not as 0.
    if (field == u"FOR_KOREKTA") return r.FOR_KOREKTA ? QString::number(*r.FOR_KOREKTA) : QString();
    if (field == u"FOR_SERIES") return r.FOR_SERIES;
    if (field == u"CREATE_AT") return stamp(r.CREATE_AT);
    if (field == u"MODIFIED_AT") return stamp(r.MODIFIED_AT);
    if (field == u"FOR_TYP") return r.FOR_TYP;
    return QString();
}

QVariant TFormsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const FormRow* row = RowAt(index.row());
        if (!row) return {};
        const QString text = CellText(*row, columns_[index.column()].field);
        // Long remarks are read whole in the tool tip.
        if (role == Qt::ToolTipRole && text.size() <= columns_[index.column()].displayWidth) return {};
        return text;
    }
    return {};
}

QVariant TFormsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_[section].title;
    if (role == Qt::ForegroundRole && section == marked_) return kMarked;
    return {};
}

QTableView* MakeFormsGrid(const QString& name, TFormsModel* model, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->setTabKeyNavigation(false);
    grid->setAlternatingRowColors(true);
    QPalette p = grid->palette();
    // Highlight is set for inactive windows too, so the selected row stays navy when the grid
    // loses the focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, kNavy);
        p.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    p.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF7, 0xFC));
    grid->setPalette(p);
    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of one text line plus a margin keeps every row the same height, which
    // windowed lists with empty places rely on for scrolling.
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    rows->setFixedWidth(14);
    rows->setHighlightSections(false);
    QHeaderView* titles = grid->horizontalHeader();
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(true);
    titles->setSectionsMovable(false);
    titles->setSortIndicatorShown(false);
    // Identifiers and dates are digits, wider than the average letter; the last column takes
    // whatever room is left.
    const QFontMetrics metrics = grid->fontMetrics();
    const int letter = metrics.averageCharWidth();
    // Digit width is at least the average letter width, since identifiers and dates are mostly
    // digits.
    const int digit = qMax(letter, metrics.horizontalAdvance(QLatin1Char('0')));
    const QFontMetrics titleMetrics(bold);
    const int last = int(model->ColumnList().size()) - 1;
    // The loop stops before the last column, which the stretched header sizes.
    for (int i = 0; i < last; ++i) {
        const TFormsModel::Column& c = model->ColumnList()[i];
        // Columns of width 0 carry stored values the lists need but nobody reads (series counts).
        if (c.displayWidth == 0) {
            grid->setColumnHidden(i, true);
            continue;
        }
        const bool digits = c.field == u"FOR_NIP" || c.field == u"FOR_DATA_WYPELNIENIA" ||
                            c.field == u"CREATE_AT" || c.field == u"MODIFIED_AT";
        const int title = titleMetrics.horizontalAdvance(c.title) + 16;
        // Example with a 7-pixel digit: NIP/PESEL at width 13 takes 13 × 7 + 12 = 103 pixels
        // unless its bold title plus 16 is wider.
        grid->setColumnWidth(i, qMax(title, c.displayWidth * (digits ? digit : letter) + 12));
    }
    return grid;
}

void SelectGridRow(QTableView* grid, int row) {
    QAbstractItemModel* model = grid->model();
    if (model->rowCount() == 0) return;
    // The row is clamped to the rows there are: 57 in a 10-row grid selects row 9, -1 selects row
    // 0; an empty grid is left untouched.
    const QModelIndex index = model->index(qBound(0, row, model->rowCount() - 1), 0);
    grid->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
}
