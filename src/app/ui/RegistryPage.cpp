/*
 * Builds the document registry page: a title with an active-filter warning, a toolbar of document
 * actions, a collapsible filter panel, a no-database notice, a filing panel, and the forms grid
 * over TFormsModel. The page keeps the current action, the company condition, the filter text and
 * the sort order. Every change to these goes through RequeryDocuments, which has the store query
 * its form list and then loads the grid from that list in showList. Row actions first locate the
 * grid's row in the store through currentRow, call the store, and finish with Reload.
 * updateButtons runs after each refresh to follow the connection and the row count.
 */
#include "app/ui/RegistryPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppMessages.h"
#include "app/ui/AppWindows.h"
#include "app/ui/FormsModel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StoreEditing.h"
#include "efile/ui/FilingColumn.h"
#include "forms/FormTypes.h"
#include "import/AttachmentFigures.h"
#include "print/ui/PrintDialog.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Interaction.h"
#include "util/Settings.h"

namespace {

// Height of the open filter panel; closed, it shrinks to the toggle button's height plus 6.
const int kFilterPanelHeight = 80;

// Adds a named, non-default push button to the toolbar, 12 pixels wider than its natural size.
QPushButton* toolButton(QWidget* parent, QHBoxLayout* bar, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(b->sizeHint().width() + 12);
    bar->addWidget(b);
    return b;
}

// The sort field of a grid column: the calculated name and type sort by their stored columns.
QString sortField(const QString& field) {
    // For example, a click on the C_FOR_NAZIMIE column sorts by FOR_NAZWISKO; other fields sort by
    // themselves.
    if (field == u"C_FOR_NAZIMIE") return QStringLiteral("FOR_NAZWISKO");
    if (field == u"C_FOR_TYP") return QStringLiteral("FOR_TYP");
    return field;
}

} // namespace

TRegistryPage::TRegistryPage(TGlobalKonfig& konfig, QWidget* parent) : QWidget(parent), konfig_(konfig) {
    setObjectName(QStringLiteral("pg_PITY"));

    QLabel* title = PageTitle(QStringLiteral("Kartoteka dokumentów"), this);
    lbl_Tytul = title;
    // The warning is a child of the title label and sits at its right end through the title's own
    // layout.
    lbl_Filtr = new QLabel(QStringLiteral("UWAGA! AKTYWNY FILTR!"), title);
    lbl_Filtr->setObjectName(QStringLiteral("lbl_Filtr"));
    // Red on the dark title would hardly show; the warning gets a light ground of its own.
    lbl_Filtr->setStyleSheet(QStringLiteral("QLabel { background: #fff4cc; color: #d00000; font-weight: "
                                            "bold; padding: 1px 8px; border-radius: 3px; }"));
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 8, 0);
    titleLayout->addStretch(1);
    titleLayout->addWidget(lbl_Filtr);

    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("pnl_Narzedzia"));
    auto* bar = new QHBoxLayout(tools);
    bar->setContentsMargins(6, 6, 6, 4);
    btn_Nowy = toolButton(tools, bar, QStringLiteral("btn_Nowy"), QStringLiteral("Nowy"));
    btn_Edycja = toolButton(tools, bar, QStringLiteral("btn_Edycja"), QStringLiteral("Edycja"));
    btn_Uwagi = toolButton(tools, bar, QStringLiteral("btn_Uwagi"), QStringLiteral("Uwagi"));
    btn_Kopia = toolButton(tools, bar, QStringLiteral("btn_Kopia"), QStringLiteral("Utwórz kopię"));
    btn_Usun = toolButton(tools, bar, QStringLiteral("btn_Usun"), QStringLiteral("Usuń"));
    bar->addSpacing(16);
    btn_Odswiez = toolButton(tools, bar, QStringLiteral("btn_Odswiez"), QStringLiteral("Odśwież"));
    bar->addSpacing(16);
    btn_Drukuj = toolButton(tools, bar, QStringLiteral("btn_Drukuj"), QStringLiteral("Drukuj zaznaczone"));
    btn_Drukuj->setToolTip(QStringLiteral("Drukuje zaznaczone dokumenty (Ctrl+A: całą listę), każdy z "
                                          "załącznikami, jako jeden wydruk"));
    bar->addStretch(1);

    pnl_Filtr = new QWidget(this);
    pnl_Filtr->setObjectName(QStringLiteral("pnl_Filtr"));
    btn_Filtr = new QPushButton(QStringLiteral("FILTR włącz / wyłącz"), pnl_Filtr);
    btn_Filtr->setObjectName(QStringLiteral("btn_Filtr"));
    btn_Filtr->setCheckable(true);
    btn_Filtr->setAutoDefault(false);
    auto* filterLabel = new QLabel(QStringLiteral("Nazwisko / NIP "), pnl_Filtr);
    filterLabel->setObjectName(QStringLiteral("lbl_Nazwisko"));
    ed_Filter = new QLineEdit(pnl_Filtr);
    ed_Filter->setObjectName(QStringLiteral("ed_Filter"));
    ed_Filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(ed_Filter);
    lbl_Przygotowane = new QLabel(QStringLiteral("Dokumenty przygotowane:"), pnl_Filtr);
    lbl_Przygotowane->setObjectName(QStringLiteral("lbl_Przygotowane"));
    cbb_DlaFirm = new QComboBox(pnl_Filtr);
    cbb_DlaFirm->setObjectName(QStringLiteral("cbb_DlaFirm"));
    cbb_DlaFirm->addItems(
        {QStringLiteral("niezależnie od kontekstu"), QStringLiteral("w kontekście danej firmy")});
    auto* filterLayout = new QGridLayout(pnl_Filtr);
    filterLayout->setContentsMargins(6, 2, 6, 4);
    filterLayout->setHorizontalSpacing(8);
    filterLayout->addWidget(btn_Filtr, 0, 0, 1, 2, Qt::AlignLeft);
    filterLayout->addWidget(filterLabel, 1, 0);
    filterLayout->addWidget(ed_Filter, 1, 1);
    filterLayout->addWidget(lbl_Przygotowane, 1, 2);
    filterLayout->addWidget(cbb_DlaFirm, 1, 3);
    filterLayout->setColumnStretch(1, 2);
    filterLayout->setColumnStretch(3, 1);
    // Only these four hide with the filter; the toggle button always stays visible.
    filterControls_ = {filterLabel, ed_Filter, lbl_Przygotowane, cbb_DlaFirm};

    // Without a database nothing here can work: say so, and offer to create or choose one.
    pnl_BrakBazy = new QWidget(this);
    pnl_BrakBazy->setObjectName(QStringLiteral("pnl_BrakBazy"));
    pnl_BrakBazy->setStyleSheet(QStringLiteral("#pnl_BrakBazy { background: #fff4cc; }"));
    auto* noDb = new QHBoxLayout(pnl_BrakBazy);
    noDb->setContentsMargins(8, 6, 8, 6);
    lbl_BrakBazy =
        new QLabel(QStringLiteral("Brak połączenia z bazą danych - dokumentów nie można wyświetlać ani "
                                  "zapisywać. Utwórz nową bazę lub wskaż istniejącą na stronie "
                                  "Konfiguracja."),
                   pnl_BrakBazy);
    lbl_BrakBazy->setObjectName(QStringLiteral("lbl_BrakBazy"));
    lbl_BrakBazy->setWordWrap(true);
    btn_UtworzBaze = new QPushButton(QStringLiteral("&Utwórz bazę danych..."), pnl_BrakBazy);
    btn_UtworzBaze->setObjectName(QStringLiteral("btn_UtworzBaze"));
    btn_UtworzBaze->setAutoDefault(false);
    noDb->addWidget(lbl_BrakBazy, 1);
    noDb->addWidget(btn_UtworzBaze);

    Model = new TFormsModel(FormsList::Forms, this);
    grd_Pity = MakeFormsGrid(QStringLiteral("grd_Pity"), Model, this);
    // The filing state of each declaration (a column and its filter) and the filing buttons.
    pnl_Wysylka = new TFilingPanel(
        grd_Pity,
        [this](int row) {
            // Maps a grid row to its document id, or 0 when the model has no row there.
            const FormRow* r = Model->RowAt(row);
            return r ? r->FOR_ID : 0;
        },
        [this] { return Store() ? StoreTarget(*Store()) : DatabaseTarget{}; }, this);
    QHeaderView* titles = grd_Pity->horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setCursor(Qt::PointingHandCursor);
    // The page filters the grid's key presses so that Insert, Enter and Delete act on documents;
    // see eventFilter.
    grd_Pity->installEventFilter(this);
    grd_Pity->setSelectionMode(QAbstractItemView::ExtendedSelection); // many documents print at once

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(pnl_BrakBazy);
    layout->addWidget(tools);
    layout->addWidget(pnl_Filtr);
    layout->addWidget(pnl_Wysylka);
    layout->addWidget(grd_Pity, 1);

    connect(btn_Nowy, &QPushButton::clicked, this, &TRegistryPage::Nowy);
    connect(btn_Edycja, &QPushButton::clicked, this, &TRegistryPage::Edycja);
    connect(btn_Uwagi, &QPushButton::clicked, this, &TRegistryPage::Uwagi);
    connect(btn_Kopia, &QPushButton::clicked, this, &TRegistryPage::UtworzKopie);
    connect(btn_Usun, &QPushButton::clicked, this, &TRegistryPage::Usun);
    connect(btn_Odswiez, &QPushButton::clicked, this, &TRegistryPage::Odswiez);
    connect(btn_Drukuj, &QPushButton::clicked, this, &TRegistryPage::Drukuj);
    connect(btn_UtworzBaze, &QPushButton::clicked, this, &TRegistryPage::UtworzBaze);
    // The button's own toggling is overwritten by SetFilter, which sets the checked state from
    // filterOn_.
    connect(btn_Filtr, &QPushButton::clicked, this, [this] { SetFilter(!filterOn_); });
    connect(ed_Filter, &QLineEdit::textChanged, this, &TRegistryPage::filterEdited);
    // Both the text and the company choice requery on every change, keystroke by keystroke.
    connect(cbb_DlaFirm, &QComboBox::currentIndexChanged, this, &TRegistryPage::filterEdited);
    connect(titles, &QHeaderView::sectionClicked, this, &TRegistryPage::SortByColumn);
    connect(grd_Pity, &QTableView::doubleClicked, this, &TRegistryPage::Edycja);
    // Moving the current row moves the store's current form record. This is skipped while
    // reloading_ is set, so the page's own reselection does not trigger it.
    connect(grd_Pity->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The attachment list and every button follow the row the person is on.
                if (reloading_ || !Store()) return;
                if (const FormRow* row = Model->RowAt(current.row())) Store()->Forms().locateRow(*row);
            });

    // Starts with the filter closed; while the model is still empty, this also runs the first
    // query.
    SetFilter(false);
    updateButtons();
}

TDane* TRegistryPage::Store() const {
    // A store set on the page takes precedence over the application's.
    return dane_ ? dane_ : App.Dane;
}

void TRegistryPage::updateButtons() {
    const bool connected = Store() && Store()->Connected();
    const bool any = Model->rowCount() > 0;
    // New needs a connection and a form type known for the current action, even when the list is
    // empty.
    btn_Nowy->setEnabled(connected && FindFormType(action_) != nullptr);
    for (QPushButton* b : {btn_Edycja, btn_Uwagi, btn_Kopia, btn_Usun, btn_Drukuj})
        b->setEnabled(connected && any);
    btn_Odswiez->setEnabled(connected);
    pnl_BrakBazy->setVisible(!connected);
    // The warning stands only while the filter really narrows the list.
    lbl_Filtr->setVisible(filterOn_ && (!filterText_.trimmed().isEmpty() || !company_.isEmpty()));
}

// Tries to connect the store and reports any failure. The list is requeried either way, which
// empties it while still unconnected.
void TRegistryPage::UtworzBaze() {
    TDane* dane = Store();
    if (!dane) return;
    try {
        dane->Connect(false);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    RequeryDocuments();
}

void TRegistryPage::ShowDocuments(const QString& action) {
    // The action is normalised, so " x " and "X" select the same form type.
    action_ = action.trimmed().toUpper();
    const FormType* type = FindFormType(action_);
    lbl_Tytul->setText(type ? AppMessage(AppMsg::RegistryTitleOf) + OfficialFormName(type->typeCode())
                            : AppMessage(AppMsg::RegistryTitle));
    // The company condition as the filter shows it.
    TDane* dane = Store();
    // The company condition applies only with the filter on and its second entry chosen; the
    // ternary binds after both && tests.
    company_ = filterOn_ && cbb_DlaFirm->currentIndex() == 1 && dane ? dane->CompanyContext() : QString();
    RequeryDocuments();
}

void TRegistryPage::RequeryDocuments() {
    TDane* dane = Store();
    // Without a connection the grid is emptied instead of queried.
    if (!dane || !dane->Connected()) {
        Model->SetRows({});
        updateButtons();
        return;
    }
    try {
        // A failed query is reported, and the grid still loads from whatever the store's list
        // holds.
        dane->QueryDocuments(action_, company_, dane->SortOrder(), filterText_);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    showList();
}

void TRegistryPage::Reload() {
    TDane* dane = Store();
    // A full showList is used unless the model reads windowed from an open list.
    if (!Model->Windowed() || !dane || !dane->Connected() || !dane->Forms().isOpen()) {
        showList();
        return;
    }
    // A list read where it is shown stays on the place the person is at; what is shown is read anew.
    reloading_ = true;
    // The row position is kept, not the record, so the cursor comes back at the same place in the
    // list.
    const int current = grd_Pity->currentIndex().row();
    Model->RefreshWindow();
    if (current >= 0) SelectGridRow(grd_Pity, current);
    // A failure to locate is swallowed; the store keeps its previous current record and the
    // buttons are still updated.
    try {
        if (const FormRow* row = Model->RowAt(grd_Pity->currentIndex().row())) dane->Forms().locateRow(*row);
    } catch (const std::exception&) {
    }
    reloading_ = false;
    updateButtons();
}

void TRegistryPage::showList() {
    TDane* dane = Store();
    // reloading_ silences the row-change handler while the model and the selection are replaced.
    reloading_ = true;
    QList<FormRow> rows;
    int current = -1;
    const bool listed = dane && dane->Connected() && dane->Forms().isOpen();
    if (listed) {
        rows = dane->Forms().rows();
        current = dane->Forms().currentIndex();
    }
    // The rows read so far; the grid asks the list for more as it is scrolled.
    Model->SetSource(listed ? &dane->Forms() : nullptr);
    Model->SetWindow(listed ? dane : nullptr);
    Model->SetRows(std::move(rows));
    // The grid's current row follows the store's current record.
    if (current >= 0) SelectGridRow(grd_Pity, current);
    reloading_ = false;
    updateButtons();
}

// Moves the store onto the grid's current row and returns the store's record, so actions work on
// stored data. Returns nullptr when unconnected or when there is no current row.
const FormRow* TRegistryPage::currentRow() {
    TDane* dane = Store();
    if (!dane || !dane->Connected()) return nullptr;
    const FormRow* row = Model->RowAt(grd_Pity->currentIndex().row());
    if (!row) return nullptr;
    dane->Forms().locateRow(*row);
    return dane->Forms().current();
}

void TRegistryPage::SetFilter(bool on) {
    filterOn_ = on;
    btn_Filtr->setChecked(on);
    for (QWidget* w : filterControls_)
        w->setVisible(on);
    // Closed, the panel keeps room only for the toggle button.
    pnl_Filtr->setFixedHeight(on ? kFilterPanelHeight : btn_Filtr->sizeHint().height() + 6);
    if (on) return;
    // Turning the filter off clears both conditions. The query reruns only if a condition was in
    // effect or the list is empty, so closing an unused filter over a full list costs no query.
    const bool hadCondition = !filterText_.isEmpty() || !company_.isEmpty();
    filterText_.clear();
    company_.clear();
    {
        // Signals are blocked so that clearing the widgets does not reach filterEdited and requery
        // a second time.
        const QSignalBlocker a(ed_Filter), b(cbb_DlaFirm);
        ed_Filter->clear();
        cbb_DlaFirm->setCurrentIndex(0);
    }
    if (hadCondition || Model->rowCount() == 0) RequeryDocuments();
    updateButtons();
}

void TRegistryPage::filterEdited() {
    filterText_ = ed_Filter->text();
    TDane* dane = Store();
    company_ = cbb_DlaFirm->currentIndex() == 1 && dane ? dane->CompanyContext() : QString();
    RequeryDocuments();
}

// Only a filter bound to the company context needs a requery when that context changes.
void TRegistryPage::CompanyChanged() {
    if (filterOn_ && cbb_DlaFirm->currentIndex() == 1) filterEdited();
}

void TRegistryPage::SortByColumn(int column) {
    TDane* dane = Store();
    if (!dane || column < 0 || column >= Model->ColumnList().size()) return;
    const QString field = sortField(Model->ColumnList()[column].field);
    const QString current = dane->SortOrder().trimmed().toUpper();
    // The first click on a column sorts ascending, the next descending, then ascending again. For
    // example, current "FOR_NIP ASC" with field FOR_NIP gives "FOR_NIP DESC", and any other
    // current order gives "FOR_NIP ASC".
    const QString order = !current.startsWith(field) || current.contains(QStringLiteral(" DESC"))
                              ? field + QStringLiteral(" ASC")
                              : field + QStringLiteral(" DESC");
    Model->SetMarkedColumn(column);
    QHeaderView* titles = grd_Pity->horizontalHeader();
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(column, order.endsWith(QStringLiteral(" DESC")) ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder);
    dane->SetSortOrder(order);
    // The order goes to the configuration as well as to the store.
    konfig_.Sortowanie = order;
    RequeryDocuments();
}

void TRegistryPage::Nowy() {
    TDane* dane = Store();
    // The button state is checked here because Insert in the grid calls this directly.
    if (!dane || !btn_Nowy->isEnabled()) return;
    OpenEditor(*dane, true, action_, false, window());
    Reload();
}

void TRegistryPage::Edycja() {
    const FormRow* row = currentRow();
    if (!row) return;
    // The editor opens on the row's own form type, not on the page's action.
    const QString type = row->FOR_TYP;
    OpenEditor(*Store(), false, type, false, window());
    Reload();
}

void TRegistryPage::Uwagi() {
    const FormRow* row = currentRow();
    if (!row) return;
    const int id = row->FOR_ID;
    QString text = row->FOR_UWAGI;
    // Cancelling the remark dialog changes nothing.
    if (!AskRemark(window(), text)) return;
    TDane& dane = *Store();
    try {
        dane.CommitOrRollBack([&] { dane.UpdateFormColumn(id, FormColumn::Remark, text); });
    } catch (const std::exception& e) {
        ReportError(e);
    }
    Reload();
}

void TRegistryPage::UtworzKopie() {
    // currentRow is called for its effect of placing the store on the grid's row;
    // CopyWithAttachments takes no row of its own.
    if (!currentRow()) return;
    try {
        Store()->CopyWithAttachments();
    } catch (const std::exception& e) {
        ReportError(e);
    }
    Reload();
}

void TRegistryPage::Usun() {
    const FormRow* row = currentRow();
    if (!row) return;
    // The question names the document, so a slip of the row is seen before anything is lost.
    QString which = row->C_FOR_TYP.trimmed();
    // For example, type "A", name "B" and NIP "1" give "A - B (1)"; blank parts are left out with
    // their separators.
    if (!row->C_FOR_NAZIMIE.trimmed().isEmpty())
        which += QStringLiteral(" - ") + row->C_FOR_NAZIMIE.trimmed();
    if (!row->FOR_NIP.trimmed().isEmpty())
        which += QStringLiteral(" (") + row->FOR_NIP.trimmed() + QLatin1Char(')');
    // Anything but Yes, closing the box included, aborts the deletion.
    if (ShowBox(BoxYesNo,
                AppMessage(AppMsg::DeleteDocument).arg(which) + AppMessage(AppMsg::DeleteWithAttachments),
                AppMessage(AppMsg::DeleteDocumentCaption)) != BoxResult::Yes)
        return;
    TDane& dane = *Store();
    try {
        dane.CommitOrRollBack([&] {
            // currentRow is called again, so DeleteRecord acts on the grid's row as it stands
            // after the question.
            if (currentRow()) dane.DeleteRecord(dane.Forms());
        });
    } catch (const std::exception& e) {
        ReportError(e);
    }
    Reload();
}

void TRegistryPage::Odswiez() {
    TDane* dane = Store();
    if (!dane || !dane->Connected()) return;
    try {
        dane->CommitAndRefresh(false);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    Reload();
}

QList<int> TRegistryPage::SelectedIds() const {
    QList<int> rows;
    // Uses the selected rows, or the current row when none is selected. They are sorted so
    // documents print in list order rather than in the order they were clicked.
    for (const QModelIndex& index : grd_Pity->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && grd_Pity->currentIndex().isValid()) rows.append(grd_Pity->currentIndex().row());
    std::sort(rows.begin(), rows.end()); // in the order of the list
    QList<int> ids;
    for (int r : rows)
        if (const FormRow* row = Model->RowAt(r)) ids.append(row->FOR_ID);
    return ids;
}

void TRegistryPage::Drukuj() {
    TDane* dane = Store();
    if (!dane || !dane->Connected()) return;
    // A declaration prints with the figures of its attachments brought up to date, as from its editor.
    PrintStoredDocuments(this, *dane, SelectedIds(), OpenSettings().get(), WithFreshFigures);
}

bool TRegistryPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grd_Pity && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl or Alt pass through to the grid, so Ctrl+A still selects the whole list
        // for printing.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (key->key() == Qt::Key_Insert) {
                Nowy();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Edycja();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                // Delete is consumed even while deleting is disabled, so the grid never handles it
                // itself.
                if (btn_Usun->isEnabled()) Usun();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
