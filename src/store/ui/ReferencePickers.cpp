/*
 * Shows a searchable register in a modal dialog and returns the row the person picks.
 * TReferenceModel holds every row plus shown_, the indexes of the rows that pass the current
 * filter, and maps each view row through that list. TReferencePicker connects a search edit, the
 * grid and the "Pobierz" button to the model and puts the current row on the first shown row after
 * each load or filter. TForm_US and TForm_OPP fix the columns and build each row's upper-cased
 * search key. PickTaxOffice and PickOrganisation fill a picker, run it and copy the chosen cells
 * back to the caller.
 */
#include "store/ui/ReferencePickers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "store/Dane.h"
#include "store/StoreMessages.h"
#include "util/Encoding.h"
#include "util/Interaction.h"

TReferenceModel::TReferenceModel(const QStringList& titles, QObject* parent)
    : QAbstractTableModel(parent), titles_(titles) {}

// Sets shown_ to 0..n-1 so every row is visible. The reset bracket makes attached views drop
// indexes that point into the old list.
void TReferenceModel::SetRows(QList<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    shown_.clear();
    shown_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        shown_.append(i);
    endResetModel();
}

// The text is upper-cased the same way the row builders upper-case each key, so "kra" matches the
// key "KRAKÓW". Text made only of spaces shows all rows, but other text is not trimmed before
// matching.
void TReferenceModel::Filter(const QString& text) {
    beginResetModel();
    shown_.clear();
    const bool all = text.trimmed().isEmpty();
    const QString wanted = UpperCase1250(text);
    for (int i = 0; i < rows_.size(); ++i)
        if (all || rows_[i].key.contains(wanted)) shown_.append(i);
    endResetModel();
}

// Returns a position among the shown rows, not an index into the whole list. Only rows passing the
// filter are searched, the match must be exact, and the first match wins. A column beyond a row's
// cells reads as an empty text.
int TReferenceModel::Find(int column, const QString& value) const {
    for (int i = 0; i < shown_.size(); ++i)
        if (rows_[shown_[i]].cells.value(column) == value) return i;
    return -1;
}

int TReferenceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int TReferenceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant TReferenceModel::data(const QModelIndex& index, int role) const {
    // Guards against a view asking for a row after a filter has shrunk shown_.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_.size()) return QVariant();
    return rows_[shown_[index.row()]].cells.value(index.column());
}

QVariant TReferenceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) return titles_.value(section);
    return QString(); // the indicator column carries no numbers
}

// ---------------------------------------------------------------------------------------------

TReferencePicker::TReferencePicker(const QString& name, const QString& caption, const QString& searchLabel,
                                   const QStringList& titles, const QList<int>& widths, QWidget* parent)
    : QDialog(parent) {
    // The window's width comes from the column widths: for TForm_US, 93 + 291 + 111 = 495, so the
    // window is 555 wide.
    setObjectName(name);
    setWindowTitle(caption);

    model_ = new TReferenceModel(titles, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    grid_->setTabKeyNavigation(false);
    // Fixed row heights keep a refresh of thousands of rows cheap.
    QHeaderView* rows = grid_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    // The narrow vertical header shows only the highlight of the current row, because headerData
    // gives it no text.
    rows->setFixedWidth(14);
    rows->setHighlightSections(true);
    QHeaderView* columns = grid_->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setStretchLastSection(true);
    int total = 0;
    for (int i = 0; i < widths.size(); ++i) {
        grid_->setColumnWidth(i, widths[i]);
        total += widths[i];
    }

    auto* label = new QLabel(searchLabel, this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("ed_Szukaj"));
    label->setBuddy(search_);
    pobierz_ = new QPushButton(QStringLiteral("Pobierz"), this);
    pobierz_->setObjectName(QStringLiteral("btn_Pobierz"));
    // Enter is handled in eventFilter. Leaving the button out of auto-default stops the dialog
    // from pressing it on its own.
    pobierz_->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label);
    bottom->addWidget(search_, 1);
    bottom->addWidget(pobierz_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    resize(total + 60, 460);

    connect(search_, &QLineEdit::textChanged, this, &TReferencePicker::SearchChanged);
    connect(grid_, &QTableView::doubleClicked, this, &TReferencePicker::Confirm);
    connect(pobierz_, &QPushButton::clicked, this, &TReferencePicker::Confirm);
    // Key presses in the edit, the grid and the button reach eventFilter before the widgets handle
    // them.
    search_->installEventFilter(this);
    grid_->installEventFilter(this);
    pobierz_->installEventFilter(this);
}

void TReferencePicker::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    QDialog::showEvent(event);
}

void TReferencePicker::SetRows(QList<TReferenceModel::Row> rows) {
    model_->SetRows(std::move(rows));
    // After a load the first row becomes current. SetCurrent does nothing when the list is empty.
    SetCurrent(0);
}

void TReferencePicker::Locate(int column, const QString& value) {
    // When Find returns -1, qMax turns it into 0, so the first shown row becomes current.
    SetCurrent(qMax(0, model_->Find(column, value)));
}

void TReferencePicker::SetCurrent(int row) {
    // An empty or filtered-out list leaves the selection as it is.
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex index = model_->index(row, 0);
    // The whole row is selected and becomes current, and the view scrolls it into the middle of
    // the grid.
    grid_->selectionModel()->setCurrentIndex(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QStringList TReferencePicker::Current() const {
    const QModelIndex index = grid_->currentIndex();
    // After a filter the current index may be gone; an empty list then means there is no choice.
    if (!index.isValid() || index.row() >= model_->rowCount()) return {};
    return model_->At(index.row()).cells;
}

void TReferencePicker::SearchChanged(const QString& text) {
    model_->Filter(text);
    // Each keystroke re-filters, and the first match becomes current, ready for Enter.
    SetCurrent(0);
}

void TReferencePicker::Confirm() {
    // With no current row, chosen_ is empty, and both Pick functions then return false.
    chosen_ = Current();
    accept();
}

// Clearing chosen_ makes Chosen() empty after Escape or closing the window.
void TReferencePicker::reject() {
    chosen_.clear();
    QDialog::reject();
}

bool TReferencePicker::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are intercepted; every other event takes the default path.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter after typing a search confirms only a single match; with several ("Kraków")
        // the list gets the focus so that the person chooses, and with none nothing is taken.
        if (watched == search_ && model_->rowCount() != 1) {
            if (model_->rowCount() > 1)
                grid_->setFocus();
            else
                QApplication::beep();
            return true;
        }
        // Enter in the grid or on the button takes the current row. In the search edit it comes
        // here only with exactly one shown row, which SetCurrent(0) has already made current.
        Confirm();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        break;
    }
    // Up and Down in the search edit move the focus to the list instead of the edit's cursor.
    if (watched == search_ && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        grid_->setFocus();
        return true;
    }
    if (watched == grid_) {
        // Typing in the grid starts a new search.
        const QString text = key->text();
        // Keys held with Ctrl or Alt are not treated as typing, so shortcuts still reach the grid.
        const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable) {
            // Replacing the search text fires textChanged, which filters on the typed character
            // alone. end(false) puts the cursor after it without selecting.
            search_->setText(text);
            search_->setFocus();
            search_->end(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TForm_US::TForm_US(QWidget* parent)
    : TReferencePicker(
          QStringLiteral("Form_US"), QStringLiteral("Rejestr urzędów skarbowych"),
          QStringLiteral("Wybierz wg miejscowości"),
          {QStringLiteral("Kod urzędu"), QStringLiteral("Nazwa urzędu"), QStringLiteral("Miejscowość")},
          {93, 291, 111}, parent) {}

void TForm_US::SetOffices(QList<TaxOffice> offices) {
    // Rows appear in code order whatever order the register arrives in. The key is the town alone,
    // so the search matches only towns.
    std::sort(offices.begin(), offices.end(),
              [](const TaxOffice& a, const TaxOffice& b) { return a.code < b.code; });
    QList<TReferenceModel::Row> rows;
    rows.reserve(offices.size());
    for (const TaxOffice& o : offices)
        rows.append({{o.code, o.name, o.town}, UpperCase1250(o.town)});
    SetRows(std::move(rows));
}

TForm_OPP::TForm_OPP(QWidget* parent)
    : TReferencePicker(
          QStringLiteral("Form_OPP"), QStringLiteral("Rejestr Organizacji pożytku publicznego"),
          QStringLiteral("Wybierz wg numeru KRS lub nazwy"),
          {QStringLiteral("Numer KRS"), QStringLiteral("Nazwa organizacji"), QStringLiteral("Miejscowość")},
          {100, 458, 118}, parent) {}

void TForm_OPP::SetOrganisations(QList<Organisation> organisations) {
    std::sort(organisations.begin(), organisations.end(),
              [](const Organisation& a, const Organisation& b) { return a.krs < b.krs; });
    QList<TReferenceModel::Row> rows;
    rows.reserve(organisations.size());
    for (const Organisation& o : organisations)
        rows.append({{o.krs, o.name, o.town}, UpperCase1250(o.krs + o.town + o.name)});
    SetRows(std::move(rows));
}

// ---------------------------------------------------------------------------------------------

bool PickTaxOffice(TDane& dane, QWidget* parent, QString& code, QString& name) {
    QList<TaxOffice> offices;
    try {
        offices = dane.SearchTaxOffices(QString());
    } catch (const std::exception&) {
        // If the register cannot be read, the function returns quietly without showing the window
        // or any message.
        return false; // no register to offer; the fields stay as they were
    }
    try {
        TForm_US window(parent);
        window.SetOffices(offices);
        // Only a four-character code is looked for; any other code leaves the first row current.
        if (code.size() == 4) window.Locate(0, code);
        if (window.exec() != QDialog::Accepted) return false;
        const QStringList chosen = window.Chosen();
        // The check covers a close with no choice and a row with an empty code. The rows built in
        // SetOffices always have three cells, so chosen[1] exists.
        if (chosen.isEmpty() || chosen[0].isEmpty()) return false;
        // The code is cut to four characters and the name to 255.
        code = chosen[0].left(4);
        name = chosen[1].left(255);
        return true;
    } catch (const std::exception&) {
        ShowBox(BoxWarning, StoreMessage(StoreMsg::TaxOfficePickerFailed),
                StoreMessage(StoreMsg::ErrorCaption));
        return false;
    }
}

bool PickOrganisation(TDane& dane, QWidget* parent, QString& krs) {
    try {
        TForm_OPP window(parent);
        // Unlike PickTaxOffice, a failure while reading the register falls into the same catch
        // here and is shown as an error with the exception's text.
        window.SetOrganisations(dane.SearchOrganisations(QString()));
        // Only a ten-character number is looked for; any other leaves the first row current.
        if (krs.size() == 10) window.Locate(0, krs);
        if (window.exec() != QDialog::Accepted) return false;
        const QStringList chosen = window.Chosen();
        if (chosen.isEmpty() || chosen[0].isEmpty()) return false;
        krs = chosen[0];
        return true;
    } catch (const std::exception& e) {
        ShowBox(BoxError, QString::fromUtf8(e.what()));
        return false;
    }
}
