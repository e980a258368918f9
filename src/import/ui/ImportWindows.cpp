/*
 * Provides the Qt dialogs for import choices: a table picker for companies, persons, PIT-5 records
 * and documents, a year-and-months dialog, and QtImportInteraction, which registers itself as the
 * import interaction and opens these dialogs on demand. The picker is built entirely from a
 * PickerRequest, whose kind chooses object names, captions, size and the columns searched. Keys
 * are routed through an event filter on the table and search field: Enter or F2 accepts, Escape
 * rejects, printable keys typed in the table feed the search, and search text is trimmed back
 * whenever it stops matching. Each dialog is created, run modally and destroyed within one call.
 */
#include "import/ui/ImportWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "util/Numbers.h"

namespace {
QPushButton* ToolButton(QWidget* parent, QHBoxLayout* bar, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // No button becomes default on focus, so Enter is left to the dialog's own key handling.
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
}
} // namespace

// ---- picker

TfrmImportPicker::TfrmImportPicker(const PickerRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    using Kind = PickerRequest::Kind;
    // Both document kinds share the names actOK, actCancel and grd_1.
    const bool documents = request.kind == Kind::StoredDocument || request.kind == Kind::LastYearDocument;
    // Any kind not named before gets frmSelectOldForm.
    setObjectName(request.kind == Kind::Company          ? QStringLiteral("frmSelectKPRDirectory")
                  : request.kind == Kind::Person         ? QStringLiteral("frmSelectEmployee")
                  : request.kind == Kind::Pit5           ? QStringLiteral("frmSelectP5")
                  : request.kind == Kind::StoredDocument ? QStringLiteral("frmSelectForm")
                                                         : QStringLiteral("frmSelectOldForm"));
    setWindowTitle(request.caption);
    if (request.kind == Kind::Company) setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* bar = new QHBoxLayout;
    QPushButton* ok = ToolButton(this, bar, documents ? "actOK" : "btn_Wybierz",
                                 documents ? QStringLiteral("F2 Zatwierdź") : QStringLiteral("F2 Wybierz"));
    QPushButton* cancel =
        ToolButton(this, bar, documents ? "actCancel" : "btn_Porzuc", QStringLiteral("ESC Porzuć"));
    bar->addStretch(1);

    // Sized from the request; cells are read-only and one whole row is selected at a time.
    Lista = new QTableWidget(int(request.rows.size()), int(request.columns.size()), this);
    Lista->setObjectName(documents ? QStringLiteral("grd_1") : QStringLiteral("Lista"));
    Lista->setHorizontalHeaderLabels(request.columns);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setSelectionMode(QAbstractItemView::SingleSelection);
    Lista->verticalHeader()->hide();
    Lista->verticalHeader()->setDefaultSectionSize(20);
    Lista->horizontalHeader()->setStretchLastSection(true);
    Lista->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: navy; color: white; }"));
    for (int r = 0; r < request.rows.size(); ++r)
        for (int c = 0; c < request.columns.size(); ++c)
            Lista->setItem(r, c, new QTableWidgetItem(request.rows[r].value(c)));
    Lista->resizeColumnsToContents();
    // The first row is current, so an immediate accept returns 0.
    if (!request.rows.isEmpty()) Lista->setCurrentCell(0, 0);
    // The filter catches keys meant for the list before the table handles them.
    Lista->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(Lista, 1);
    if (request.searchable) {
        auto* search = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Szukaj"), this);
        ed_SeekCompanyName = new QLineEdit(this);
        ed_SeekCompanyName->setObjectName(QStringLiteral("ed_SeekCompanyName"));
        ed_SeekCompanyName->setStyleSheet(QStringLiteral("QLineEdit:focus { background: #ffff80; }"));
        ed_SeekCompanyName->installEventFilter(this);
        label->setBuddy(ed_SeekCompanyName);
        search->addWidget(label);
        search->addWidget(ed_SeekCompanyName, 1);
        layout->addLayout(search);
        // Companies are found by name and folder, persons by their row text.
        searchColumns_ = request.kind == Kind::Company ? QList<int>{0, 1} : QList<int>{0};
        connect(ed_SeekCompanyName, &QLineEdit::textChanged, this, &TfrmImportPicker::searchChanged);
    }
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click accepts like F2.
    connect(Lista, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(request.kind == Kind::Company || documents ? 620 : 460, 420);
}

int TfrmImportPicker::Execute() {
    Lista->setFocus();
    // Cancel gives -1.
    if (exec() != QDialog::Accepted) return -1;
    // An accepted empty list still returns 0, the same as choosing the first row.
    if (request_.rows.isEmpty()) return 0;
    return Lista->currentRow() < 0 ? -1 : Lista->currentRow();
}

void TfrmImportPicker::searchChanged(const QString& text) {
    // FindPickerRow searches only searchColumns_; a non-negative result is a row.
    const int row = FindPickerRow(request_.rows, text, searchColumns_);
    if (row >= 0) {
        Lista->setCurrentCell(row, 0);
        return;
    }
    // Only text typed into the focused field is trimmed back; empty text never is.
    if (!text.isEmpty() && ed_SeekCompanyName->hasFocus()) {
        // The search text never stops matching: the character that found nothing is taken back.
        if (request_.kind == PickerRequest::Kind::Person) QApplication::beep();
        // The blocker keeps setText from re-entering searchChanged: "Kow" matches, typing "x"
        // finds nothing, so the field returns to "Kow".
        QSignalBlocker block(ed_SeekCompanyName);
        ed_SeekCompanyName->setText(text.left(text.size() - 1));
        // Puts the cursor at the end of the shortened text.
        ed_SeekCompanyName->end(false);
    }
}

void TfrmImportPicker::keyPressEvent(QKeyEvent* event) {
    // Handles keys that reach the dialog itself rather than the list or search field.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmImportPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The same keys are caught here, before the list or the search field can handle them.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            accept();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
        // A printable key typed in the list is appended to the search field, whose textChanged
        // then runs the search.
        if (watched == Lista && ed_SeekCompanyName && !key->text().isEmpty() && key->text()[0].isPrint()) {
            ed_SeekCompanyName->setFocus();
            ed_SeekCompanyName->setText(ed_SeekCompanyName->text() + key->text());
            ed_SeekCompanyName->end(false);
            return true;
        }
        // Up or Down in the search field hands focus back to the list.
        if (watched == ed_SeekCompanyName && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            Lista->setFocus();
            return true;
        }
    }
    // Leaving the search field clears it; signals are blocked so the empty text does not move the
    // current row.
    if (watched == ed_SeekCompanyName && event->type() == QEvent::FocusOut) {
        QSignalBlocker block(ed_SeekCompanyName);
        ed_SeekCompanyName->clear();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- year and months

TfrmAskYearMonths::TfrmAskYearMonths(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAskYearMonths"));
    setWindowTitle(QStringLiteral("Rok i miesiące do pobrania ..."));
    auto* bar = new QHBoxLayout;
    QPushButton* ok = ToolButton(this, bar, "btn_Pobierz", QStringLiteral("Pobierz"));
    QPushButton* cancel = ToolButton(this, bar, "btn_Porzuc", QStringLiteral("Porzuć"));
    bar->addStretch(1);
    cbxYear = new QComboBox(this);
    cbxYear->setObjectName(QStringLiteral("cbxYear"));
    // Editable, so a year outside 1999..2005 can be typed.
    cbxYear->setEditable(true);
    for (int y = 1999; y <= 2005; ++y)
        cbxYear->addItem(QString::number(y));
    lvwMonths = new QListWidget(this);
    lvwMonths->setObjectName(QStringLiteral("lvwMonths"));
    const QLocale locale = QLocale::system();
    for (int k = 1; k <= 12; ++k) {
        // Item text is the month number, a tab and the system locale's month name.
        auto* item = new QListWidgetItem(QStringLiteral("%1\t%2").arg(k).arg(locale.standaloneMonthName(k)),
                                         lvwMonths);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* yearRow = new QHBoxLayout;
    auto* yearLabel = new QLabel(QStringLiteral("Rok:"), this);
    yearLabel->setBuddy(cbxYear);
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(cbxYear, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(yearRow);
    auto* monthsLabel = new QLabel(QStringLiteral("Miesiące:"), this);
    monthsLabel->setBuddy(lvwMonths);
    layout->addWidget(monthsLabel);
    layout->addWidget(lvwMonths, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(280, 380);
}

bool TfrmAskYearMonths::AskYearAndMonths(int& year, int& months, const QString& caption) {
    if (!caption.isEmpty()) setWindowTitle(caption);
    cbxYear->setEditText(QString::number(year));
    for (int k = 0; k < 12; ++k)
        lvwMonths->item(k)->setCheckState(months & (1 << k) ? Qt::Checked : Qt::Unchecked);
    if (exec() != QDialog::Accepted) return false;
    // The trimmed combo text is turned into a number by IntegerOrZero.
    year = IntegerOrZero(cbxYear->currentText().trimmed());
    months = 0;
    // The mask is rebuilt from the check boxes alone, so months unchecked in the dialog are
    // cleared.
    for (int k = 0; k < 12; ++k)
        if (lvwMonths->item(k)->checkState() == Qt::Checked) months |= 1 << k;
    return true;
}

// ---- interaction

QtImportInteraction::QtImportInteraction(QWidget* parent) : parent_(parent) {
    // Keeps the interaction it replaces; instances restore in reverse order of construction, so
    // they must nest.
    previous_ = SetImportInteraction(this);
}

QtImportInteraction::~QtImportInteraction() {
    // Puts back the interaction that was active before this one.
    SetImportInteraction(previous_);
}

int QtImportInteraction::pick(const PickerRequest& request) {
    // Each call builds a new modal picker parented to parent_ and returns Execute's row or -1.
    TfrmImportPicker picker(request, parent_);
    return picker.Execute();
}

bool QtImportInteraction::askYearAndMonths(int& year, int& months, const QString& caption) {
    // Each call builds a new dialog and passes year and months through, changed only when it is
    // accepted.
    TfrmAskYearMonths window(parent_);
    return window.AskYearAndMonths(year, months, caption);
}
