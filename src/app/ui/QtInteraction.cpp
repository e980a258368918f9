/*
 * Implements the desktop side of the interaction interface with Qt widgets. Message boxes and the
 * list picker are built on demand as modal dialogs. The progress window and the information notice
 * are single windows kept in guarded pointers between calls. Each modal box is parented to the
 * active modal widget, else the active window, else the splash, so it stacks above whatever is on
 * top. updateProgress only acts once showProgress has shown the window, while stepProgress and
 * closeProgress act on whatever window exists. The free functions at the end all go through
 * CurrentInteraction().
 */
#include "app/ui/QtInteraction.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/ui/Pictures.h"
#include "app/ui/Splash.h"

namespace {
// Guarded pointer that drops to null when its window is deleted, so closeProgress can delete and
// showProgress later recreate without manual bookkeeping. The window has no parent and is owned
// only through this pointer.
QPointer<TfrmProgress> g_progress;
// Same pattern for the information notice: deleted to hide, and rebuilt on the next non-empty
// text.
QPointer<TfrmMessage> g_infoBox;

// Used by SetTexts whenever the caller passes an empty caption or an empty text.
const QString kDefaultProgressCaption = QStringLiteral("Czekaj...");
const QString kDefaultProgressText = QStringLiteral("Trwa przetwarzanie danych.");

QWidget* dialogParent() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    // During start-up a box must come up above the splash, not behind it.
    return Splash;
}

// Returns the first visible QMainWindow in Qt's list of top-level widgets, or nullptr when none is
// visible; the notice centres on it.
QMainWindow* visibleMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible()) return main;
    return nullptr;
}

// Centres the whole frame, title bar included, on the area. For example, a 380x76 frame on a
// 1920x1040 area at the origin ends with its top-left at (770, 482).
void centreOn(QWidget* window, const QRect& area) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

// Falls back to the primary screen when the window has no screen yet, and to a fixed 1024x768
// rectangle when there is no screen at all. The available geometry leaves out taskbars and docks.
QRect screenArea(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Lets a window that was just shown appear before the caller goes on with slow work.
void flush(QWidget* w) {
    // repaint paints immediately, and processEvents lets the window system map and draw the
    // window. User input stays queued, so no click is handled in the middle of the caller's work.
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

// ---------------------------------------------------------------------------------------------

TfrmSelectItem::TfrmSelectItem(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelectItem"));
    setWindowTitle(QStringLiteral("Wybierz..."));
    resize(360, 300);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Return and Enter are bound to the same action as F2, so they confirm the current row.
    QAction* choose = bar->addAction(QStringLiteral("F2 Wybierz"));
    choose->setShortcuts(
        {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    QAction* cancel = bar->addAction(QStringLiteral("ESC Porzuć"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(choose, &QAction::triggered, this, &TfrmSelectItem::Confirm);
    // Escape goes to the overridden reject, which clears the chosen index. Closing the window by
    // its frame also ends in reject.
    connect(cancel, &QAction::triggered, this, &TfrmSelectItem::reject);

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TfrmSelectItem::Confirm);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(list_);
}

void TfrmSelectItem::SetLines(const QStringList& lines, int preselected, bool autoSize) {
    // Reset first, so a reused dialog never reports an earlier choice.
    chosen_ = -1;
    list_->clear();
    const QIcon picture = MenuImageList().value(PicDocument);
    for (const QString& line : lines)
        new QListWidgetItem(picture, line, list_);
    if (!lines.isEmpty()) {
        // An out-of-range preselection falls back to the first row; for example, preselected 7
        // with 3 lines selects row 0. An empty list selects nothing.
        int row = (preselected >= 0 && preselected < lines.size()) ? preselected : 0;
        list_->setCurrentRow(row);
        list_->scrollToItem(list_->item(row));
    }
    list_->setFocus();

    // Height gives each line its font height plus 2 pixels, plus 100 for the toolbar and frame. It
    // is capped at the screen height less 100 and raised to at least 150; for example, 10 lines at
    // a 16-pixel font give 280. Width never shrinks below the current width.
    if (autoSize) {
        const QFontMetrics fm(list_->font());
        const QRect area = screenArea(this);
        int height = (fm.height() + 2) * int(lines.size()) + 100;
        height = std::min(height, area.height() - 100);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        // A very long line must not push the window off the screen.
        int width = std::min(std::max(this->width(), widest + 100), area.width() - 40);
        resize(width, std::max(height, 150));
    }
}

int TfrmSelectItem::Execute(const QStringList& lines, int preselected, bool autoSize,
                            const QString& caption) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Wybierz...") : caption);
    SetLines(lines, preselected, autoSize);
    // exec blocks until Confirm or reject closes the dialog, and both set chosen_ before it does.
    exec();
    return chosen_;
}

void TfrmSelectItem::Confirm() {
    QListWidgetItem* item = list_->currentItem();
    // A current item that is not selected confirms as -1, the same as cancelling.
    chosen_ = (item && item->isSelected()) ? list_->row(item) : -1;
    accept();
}

void TfrmSelectItem::reject() {
    chosen_ = -1;
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("frmProgress"));
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    // Fixed size, so a long text wraps inside the label instead of growing the window.
    setFixedSize(420, 110);
}

void TfrmProgress::SetTexts(const QString& caption, const QString& text) {
    setWindowTitle(caption.isEmpty() ? kDefaultProgressCaption : caption);
    label_->setText(text.isEmpty() ? kDefaultProgressText : text);
}

// ---------------------------------------------------------------------------------------------

TfrmMessage::TfrmMessage(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmMessage"));
    // A frameless tool window whose box frame is its only border; autofill gives it an opaque
    // background.
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto* picture = new QLabel(this);
    picture->setPixmap(MessagePicture(40));
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(picture, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 1);
    setFixedSize(380, 76);
}

void TfrmMessage::SetText(const QString& text) {
    label_->setText(text);
}
QString TfrmMessage::Text() const {
    return label_->text();
}

// ---------------------------------------------------------------------------------------------

BoxResult QtInteraction::askChoice(const QString& text, const QString& caption, const QString& yesText,
                                   const QString& noText) {
    // NoButton means only the two custom buttons below appear.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, dialogParent());
    QPushButton* yes = box.addButton(yesText, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(noText, QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("btn_Yes"));
    no->setObjectName(QStringLiteral("btn_No"));
    // The choice that changes nothing is the default and the answer of Escape.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Any way of closing other than the yes button, Escape included, counts as No.
    return box.clickedButton() == yes ? BoxResult::Yes : BoxResult::No;
}

// kind chooses the icon and the buttons. Unknown kinds show a warning with OK, and the Yes/No
// kinds keep the question icon.
BoxResult QtInteraction::showBox(int kind, const QString& text, const QString& caption) {
    QMessageBox::Icon icon = QMessageBox::Question;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case BoxInfo:
        icon = QMessageBox::Information;
        break;
    case BoxWarning:
        icon = QMessageBox::Warning;
        break;
    case BoxError:
        icon = QMessageBox::Critical;
        break;
    case BoxYesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case BoxYesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    default:
        icon = QMessageBox::Warning;
        break;
    }
    QMessageBox box(icon, caption, text, buttons, dialogParent());
    // Standard buttons get captions in the interface's language. box.button returns null for
    // buttons this kind does not show, and those are skipped.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {{QMessageBox::Ok, "OK"},
                                                                         {QMessageBox::Yes, "Tak"},
                                                                         {QMessageBox::No, "Nie"},
                                                                         {QMessageBox::Cancel, "Anuluj"}};
    for (const auto& [button, label] : texts)
        if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf8(label));
    // Questions default to the answer that changes nothing, so a stray Enter loses no work.
    if (kind == BoxYesNoCancel)
        box.setDefaultButton(QMessageBox::Cancel);
    else if (kind == BoxYesNo)
        box.setDefaultButton(QMessageBox::No);
    box.exec();
    // Maps the clicked button back to its standard code. The default branch covers a box closed
    // without any button.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return BoxResult::Yes;
    case QMessageBox::No:
        return BoxResult::No;
    case QMessageBox::Cancel:
        return BoxResult::Cancel;
    case QMessageBox::Ok:
        return BoxResult::Ok;
    default:
        // Closed without a button: the answer that changes nothing.
        if (kind == BoxYesNoCancel) return BoxResult::Cancel;
        return kind == BoxYesNo ? BoxResult::No : BoxResult::Ok;
    }
}

int QtInteraction::pickFromList(const QStringList& lines, int preselected, bool autoSize,
                                const QString& caption) {
    // A fresh picker on the stack for each call, destroyed on return.
    TfrmSelectItem picker(dialogParent());
    return picker.Execute(lines, preselected, autoSize, caption);
}

void QtInteraction::showProgress(const QString& caption, const QString& text, int maximum) {
    try {
        // Created once and reused afterwards. Hiding it first makes the show below display it anew
        // with the new texts and position.
        if (!g_progress) g_progress = new TfrmProgress();
        if (g_progress->isVisible()) g_progress->hide();
        g_progress->SetTexts(caption, text);
        // A negative maximum becomes 0. A 0..0 range makes QProgressBar show a busy indicator
        // instead of a fill.
        g_progress->Bar()->setRange(0, std::max(0, maximum));
        g_progress->Bar()->setValue(0);
        centreOn(g_progress, screenArea(g_progress));
        g_progress->show();
        flush(g_progress);
    } catch (...) {
        // Progress is a courtesy: the work goes on without it.
    }
}

void QtInteraction::updateProgress(const QString& caption, const QString& text) {
    // Calls made before showProgress, or after the window is hidden or closed, do nothing.
    if (!g_progress || !g_progress->isVisible()) return;
    g_progress->SetTexts(caption, text);
    g_progress->repaint();
}

void QtInteraction::stepProgress() {
    if (!g_progress) return;
    QProgressBar* bar = g_progress->Bar();
    // Clamped at the maximum, so extra steps leave a full bar; with maximum 3, four calls end at
    // 3.
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    g_progress->repaint();
}

void QtInteraction::closeProgress() {
    // Deleting through the guarded pointer nulls it, so the next showProgress builds a new window.
    // With no window this deletes nullptr, which does nothing.
    delete g_progress.data();
}

void QtInteraction::infoBox(const QString& text) {
    // An empty text hides the notice by deleting it.
    if (text.isEmpty()) {
        delete g_infoBox.data();
        return;
    }
    try {
        // The notice is centred only when first created, over the visible main window or else the
        // screen. Later texts replace the words in place without moving it.
        if (!g_infoBox) {
            g_infoBox = new TfrmMessage();
            g_infoBox->SetText(text);
            QMainWindow* main = visibleMainWindow();
            centreOn(g_infoBox, main ? main->frameGeometry() : screenArea(g_infoBox));
        } else {
            g_infoBox->SetText(text);
        }
        g_infoBox->show();
        flush(g_infoBox);
    } catch (...) {
        // A notice that failed to show is removed, so the next call starts from scratch.
        delete g_infoBox.data();
    }
}

// ---------------------------------------------------------------------------------------------

void ShowInfoBox(const QString& text) {
    // Empty text is dropped here, so ShowInfoBox never hides the notice; HideInfoBox is the call
    // that removes it.
    if (!text.isEmpty()) CurrentInteraction().infoBox(text);
}
void HideInfoBox() {
    CurrentInteraction().infoBox(QString());
}
void ShowProgress(const QString& caption, const QString& text, int maximum) {
    CurrentInteraction().showProgress(caption, text, maximum);
}
void UpdateProgress(const QString& caption, const QString& text) {
    CurrentInteraction().updateProgress(caption, text);
}
void StepProgress() {
    CurrentInteraction().stepProgress();
}
void CloseProgress() {
    CurrentInteraction().closeProgress();
}

TfrmProgress* ProgressWindow() {
    return g_progress.data();
}
TfrmMessage* InfoBoxWindow() {
    return g_infoBox.data();
}
