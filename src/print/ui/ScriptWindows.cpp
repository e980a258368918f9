/*
 * Provides two dialogs used around print scripts. The first, TfrmEditScript, loads a script file
 * into a plain-text editor with a display font the user can choose, and Save writes the text back
 * with CRLF line ends before closing. The second, TfrmUstawXY, edits the per-page printer offsets
 * held in a ScriptCalibration. Arrow buttons, arrow keys, digit keys and grid clicks all change
 * that object and then call refresh, which rebuilds the page grid and redraws SheetSketch at the
 * current page's offset. Its window position and size are restored on creation and saved whenever
 * it closes.
 */
#include "print/ui/ScriptWindows.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "print/PrintMessages.h"
#include "util/Encoding.h"
#include "util/Interaction.h"
#include "util/Settings.h"
#include "util/ui/WindowPlacement.h"

TfrmEditScript::TfrmEditScript(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditScript"));
    setWindowTitle(QStringLiteral("Edycja formularza"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("F2 &Zapisz"), this);
    save->setObjectName(QStringLiteral("btn_Zapisz"));
    auto* close = new QPushButton(QStringLiteral("ESC &Zamknij"), this);
    close->setObjectName(QStringLiteral("btn_Zamknij"));
    fontName_ = new QFontComboBox(this);
    fontName_->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
    fontSize_ = new QComboBox(this);
    // The size box is editable so any number can be typed; applyFont checks it.
    fontSize_->setEditable(true);
    fontSize_->addItems({"8", "9", "10", "11", "12", "14", "16"});
    fontSize_->setCurrentText(QStringLiteral("10"));
    bar->addWidget(save);
    bar->addWidget(close);
    bar->addStretch();
    bar->addWidget(fontName_);
    bar->addWidget(fontSize_);
    layout->addLayout(bar);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(fontName_, &QFontComboBox::currentFontChanged, this, [this] { applyFont(); });
    connect(fontSize_, &QComboBox::currentTextChanged, this, [this] { applyFont(); });
    // Applies the starting font directly, since setting the boxes above happened before the
    // signals were connected.
    applyFont();
    memo_->setFocus(); // typing goes into the script at once
    resize(800, 700);
}

void TfrmEditScript::applyFont() {
    QFont f = fontName_->currentFont();
    bool ok = false;
    const int size = fontSize_->currentText().toInt(&ok);
    // Only sizes from 1 to 199 are used; anything else, for example "abc" or "250", falls back to
    // 10. This changes how the memo looks, not the saved file.
    f.setPointSize(ok && size > 0 && size < 200 ? size : 10); // the display font only
    memo_->setFont(f);
}

bool TfrmEditScript::Open(const QString& fileName) {
    // The name is kept even when reading fails.
    fileName_ = fileName;
    try {
        // ReadTextFile reports failure by throwing, which leads to the error box.
        memo_->setPlainText(ReadTextFile(fileName));
        return true;
    } catch (const std::exception&) {
        ShowBox(BoxError, PrintMessage(PrintMsg::ScriptNotOpened) + fileName);
        return false;
    }
}

bool TfrmEditScript::Save() {
    try {
        QString text = memo_->toPlainText();
        // The editor's lines end in LF alone; they are written back as CRLF, so "a\nb" becomes
        // "a\r\nb".
        text.replace(u'\n', QStringLiteral("\r\n"));
        WriteScriptFile(fileName_, text);
    } catch (const std::exception&) {
        ShowBox(BoxError, PrintMessage(PrintMsg::ScriptNotSaved));
        return false;
    }
    // Closes only after a successful write; on failure the dialog stays open with the text kept.
    accept();
    return true;
}

void TfrmEditScript::keyPressEvent(QKeyEvent* event) {
    // F2 saves; every other key, Esc included, goes to the dialog's normal handling.
    if (event->key() == Qt::Key_F2) {
        Save();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- calibration ----

class SheetSketch : public QWidget {
public:
    // The minimum size holds the grey sheet, which runs from x 10 to 210 and y 20 to 290.
    explicit SheetSketch(QWidget* parent) : QWidget(parent) { setMinimumSize(230, 300); }
    // Offsets in millimetres, set by TfrmUstawXY before each repaint.
    double dx = 0, dy = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect sheet(10, 20, 200, 270);
        p.fillRect(sheet, QColor(192, 192, 192));
        // Pixels per millimetre, rounded to a whole number. At 96 dpi, 96 / 25.4 = 3.78 gives 4;
        // with no screen, 96 dpi is assumed.
        const double ppmm = std::round((screen() ? screen()->logicalDotsPerInch() : 96.0) / 25.4);
        // Each offset in millimetres becomes pixels; for example, dx 2.5 at 4 px per mm moves the
        // outline 10 px right.
        const QPoint shift(int(std::lround(dx * ppmm)), int(std::lround(dy * ppmm)));
        // The dotted outline sits 10 px inside the sheet and then shifts by the offset, so large
        // offsets can push it past the sheet's edge.
        const QRect outline = sheet.adjusted(10, 10, -10, -10).translated(shift);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(outline);
        p.setPen(Qt::black);
        const QStringList samples = {"1200,00", "800,00", "3600,00", "ABC 123", "DEF 456"};
        for (int i = 0; i < samples.size(); ++i) {
            // The five sample fields alternate between two columns 80 px apart and step down 40 px
            // each. They sit relative to the outline, so they move with it.
            const QRect field(outline.left() + 20 + (i % 2) * 80, outline.top() + 30 + i * 40, 70, 18);
            p.fillRect(field, Qt::white);
            p.drawRect(field);
            p.drawText(field, Qt::AlignCenter, samples[i]);
        }
        // The offset label is clamped to x ≥ 1 and y ≥ 12 so it stays inside the widget when the
        // outline moves up or left.
        p.drawText(QPoint(std::max(1, outline.left()), std::max(12, outline.top() - 3)),
                   QString::asprintf("dx:%.1f dy:%.1f", dx, dy));
    }
};

TfrmUstawXY::TfrmUstawXY(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUstawXY"));
    setWindowTitle(QStringLiteral("Ustawienia współrzędnych"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("F2 &Zapisz"), this);
    save->setObjectName(QStringLiteral("btn_Zapisz"));
    auto* cancel = new QPushButton(QStringLiteral("ESC &Porzuć"), this);
    cancel->setObjectName(QStringLiteral("btn_Porzuc"));
    // Toolbar buttons take no focus: the arrow keys move the page, F2 and Esc act.
    save->setFocusPolicy(Qt::NoFocus);
    cancel->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(save);
    bar->addWidget(cancel);
    bar->addStretch();
    layout->addLayout(bar);
    formName_ = new QLabel(this);
    layout->addWidget(formName_);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("grid_Pages"));
    grid_->setHorizontalHeaderLabels({"Strona", "X", "Y", "DX", "DY"});
    grid_->verticalHeader()->hide();
    // Cells cannot be edited; the numbers change only through the calibration object.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setFocusPolicy(Qt::NoFocus); // typed keys move the page, not the grid
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setDefaultSectionSize(56);
    left->addWidget(grid_);
    auto* arrows = new QGridLayout;
    // Each arrow button applies its step to calibration_ and then redraws everything through
    // refresh.
    const auto arrow = [&](Qt::ArrowType type, int row, int col, auto fn) {
        auto* b = new QToolButton(this);
        b->setArrowType(type);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, fn] {
            fn(calibration_);
            refresh();
        });
        arrows->addWidget(b, row, col);
    };
    arrow(Qt::UpArrow, 0, 1, [](ScriptCalibration& c) { c.Up(); });
    arrow(Qt::LeftArrow, 1, 0, [](ScriptCalibration& c) { c.Left(); });
    arrows->addWidget(new QLabel(QStringLiteral("przesuń"), this), 1, 1, Qt::AlignCenter);
    arrow(Qt::RightArrow, 1, 2, [](ScriptCalibration& c) { c.Right(); });
    arrow(Qt::DownArrow, 2, 1, [](ScriptCalibration& c) { c.Down(); });
    left->addLayout(arrows);
    left->addStretch();
    body->addLayout(left);
    sketch_ = new SheetSketch(this);
    body->addWidget(sketch_, 1);
    layout->addLayout(body);
    connect(save, &QPushButton::clicked, this, &TfrmUstawXY::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Grid rows count from 0, while SelectPage counts pages from 1.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row) {
        calibration_.SelectPage(row + 1);
        refresh();
    });
    refresh();
    // Runs after the layout is built, so the saved position and size are applied last.
    restorePlacement();
}

void TfrmUstawXY::restorePlacement() {
    RestoreWindowPlacement(*this, QString::fromLatin1(kCalibrationWindowName),
                           PlacementParts::PositionAndSize);
}

void TfrmUstawXY::done(int result) {
    // done runs for accept and reject alike, so the placement is saved however the window closes.
    SaveWindowPlacement(*this, QString::fromLatin1(kCalibrationWindowName), PlacementParts::PositionAndSize);
    QDialog::done(result);
}

void TfrmUstawXY::Open(const QString& fileName) {
    try {
        // Read errors are ignored and refresh shows whatever the calibration then holds.
        calibration_.Open(fileName);
    } catch (const std::exception&) {
    }
    refresh();
}

void TfrmUstawXY::refresh() {
    formName_->setText(QStringLiteral("Formularz: ") + calibration_.FormName());
    const auto& pages = calibration_.Pages();
    // At least one row is kept, left blank when there are no pages, so the grid never shrinks to
    // nothing.
    grid_->setRowCount(std::max<int>(1, int(pages.size())));
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (int c = 0; c < 5; ++c) {
            QString text;
            if (r < pages.size()) {
                const FormPageInfo& p = pages[r];
                // The first slot is never shown, because column 0 holds the page number instead.
                const double v[] = {0, p.x, p.y, p.dx, p.dy};
                text = c == 0 ? QString::number(r + 1) : QString::asprintf("%.1f", v[c]);
            }
            // Every cell gets a new item on each refresh.
            grid_->setItem(r, c, new QTableWidgetItem(text));
        }
    // The grid is as wide as its columns and as high as its rows (up to a screenful).
    const int frame = 2 * grid_->frameWidth();
    // Width is the header's total length (five fixed 56 px columns) plus both frame edges.
    grid_->setFixedWidth(grid_->horizontalHeader()->length() + frame);
    grid_->setFixedHeight(std::min(400, grid_->horizontalHeader()->sizeHint().height() +
                                            grid_->verticalHeader()->length() + frame));
    grid_->clearSelection();
    // CurrentPage counts from 1 and 0 means none; the row selection mirrors it.
    if (calibration_.CurrentPage() > 0) grid_->selectRow(calibration_.CurrentPage() - 1);
    const int cur = calibration_.CurrentPage();
    // The sketch takes the current page's offsets, or zero when no page is selected.
    sketch_->dx = cur > 0 ? pages[cur - 1].dx : 0;
    sketch_->dy = cur > 0 ? pages[cur - 1].dy : 0;
    sketch_->update();
}

void TfrmUstawXY::Save() {
    try {
        calibration_.Save();
    } catch (const std::exception&) {
        // A failed write shows the error, but the dialog still closes as accepted.
        ShowBox(BoxError, PrintMessage(PrintMsg::CalibrationNotSaved));
    }
    accept();
}

void TfrmUstawXY::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    // Keys 1 to 9 pick pages 1 to 9 by their distance from Key_0; for example, Key_5 − Key_0 = 5.
    if (k >= Qt::Key_1 && k <= Qt::Key_9)
        calibration_.SelectPage(k - Qt::Key_0);
    else if (k == Qt::Key_Left)
        calibration_.Left();
    else if (k == Qt::Key_Right)
        calibration_.Right();
    else if (k == Qt::Key_Up)
        calibration_.Up();
    else if (k == Qt::Key_Down)
        calibration_.Down();
    else if (k == Qt::Key_F2)
        return Save();
    else
        return QDialog::keyPressEvent(event);
    // Runs after a page was selected or moved.
    refresh();
}
