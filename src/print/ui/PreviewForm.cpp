/*
 * Prints or writes to PDF the pages a PageRecorder has recorded, and shows them one at a time in a
 * preview dialog. PrintPages picks the page range, then either hands the whole document to
 * WritePdf or replays each recorded page onto a QPainter on the printer, calling the engine's
 * hooks around the run. TPreviewForm keeps the current page in page_ and the zoom in a five-item
 * combo box, and redraws through RenderPage whenever either changes. Navigation keys pressed
 * inside the page edit or the scroll area are routed through eventFilter to the dialog's
 * keyPressEvent.
 */
#include "print/ui/PreviewForm.h"

#include "print/PagePainter.h"
#include "print/PrintMessages.h"
#include "print/ui/PrintBarForm.h"
#include "util/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Returns true only when every chosen page went out and AfterPrint ran. It returns false with
// nothing recorded, with no printer, when the dialog is cancelled, when the PDF fails or when the
// user stops the run.
bool PrintPages(const PageRecorder& engine, QPrinter& printer, QWidget* parent) {
    if (engine.PageCount() == 0) return false; // nothing recorded (or a cancelled run): no empty sheet
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    // Without a printer Qt falls back to PDF output with no file: that is no printer either.
    const bool noPrinter =
        toFile ? printer.outputFileName().isEmpty() : QPrinterInfo::availablePrinters().isEmpty();
    if (noPrinter) {
        QMessageBox::information(parent, BoxCaption(BoxInfo), PrintMessage(PrintMsg::NoPrinter));
        return false;
    }
    if (engine.ShowPrintDialog) {
        // Preselects the full range, so an accepted dialog with unchanged settings prints every
        // page.
        printer.setFromTo(1, engine.PageCount());
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, engine.PageCount());
        if (dialog.exec() != QDialog::Accepted) return false; // printing abandoned
    }
    // Turns the dialog's range into 1-based page numbers, cut at the page count. For example,
    // pages 3 to 10 of a 5-page run give 3, 4, 5. A start beyond the count, or "all pages", leaves
    // the list empty, and the next step fills it with every page.
    QList<int> range;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        for (int n = printer.fromPage(); n <= std::min(printer.toPage(), engine.PageCount()); ++n)
            range.append(n);
    if (range.isEmpty())
        for (int n = 1; n <= engine.PageCount(); ++n)
            range.append(n);

    // The bar is always built but is used only when the engine asks for progress; otherwise
    // progress stays null.
    TPrintBarForm bar(parent);
    PrintProgress* progress = engine.ShowProgress ? &bar : nullptr;
    if (engine.BeforePrint) engine.BeforePrint();
    bool done = true;
    if (toFile) {
        // A PDF file is written whole or not at all.
        try {
            // WritePdf's result becomes done, so a PDF that is not finished skips AfterPrint.
            done = WritePdf(engine.Document(), printer.outputFileName(), engine.Title, range, progress);
        } catch (const std::exception& e) {
            QMessageBox::warning(parent, BoxCaption(BoxWarning),
                                 PrintMessage(PrintMsg::PdfNotWritten) + QString::fromUtf8(e.what()));
            return false;
        }
    } else {
        printer.setFullPage(true); // positions are physical, measured from the sheet's corner
        // Documents printed together keep their own sheets.
        const auto sheet = [&](int index) {
            const QSizeF inches = engine.PageSizeInches(index);
            printer.setPageSize(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::FuzzyMatch));
            printer.setPageOrientation(inches.width() > inches.height() ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
        };
        // The first chosen page's sheet must be set before painter.begin, so the first sheet
        // already has its size.
        sheet(range.first() - 1);
        if (!engine.Title.isEmpty()) printer.setDocName(engine.Title);
        QPainter painter;
        if (!painter.begin(&printer)) {
            QMessageBox::warning(parent, BoxCaption(BoxWarning),
                                 PrintMessage(PrintMsg::PrinterNotStarted) + printer.printerName() + u'.');
            return false;
        }
        if (progress)
            progress->Open(PrintMessage(PrintMsg::Printing), PrintMessage(PrintMsg::StopPrinting),
                           engine.ShowCancelBtn, 100);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (engine.OnFirstPage) engine.OnFirstPage();
        for (qsizetype i = 0; i < range.size(); ++i) {
            // Without AutoPageFeed every page is replayed onto the same sheet. The sheet size
            // changes only when it differs from the previous page, and before newPage, so the new
            // sheet gets it.
            if (i > 0 && engine.AutoPageFeed) {
                if (engine.PageSizeInches(range[i] - 1) != engine.PageSizeInches(range[i - 1] - 1))
                    sheet(range[i] - 1);
                printer.newPage();
            }
            // range holds 1-based numbers, while Pages() is indexed from 0.
            ReplayPage(engine.Pages()[range[i] - 1], painter, printer.resolution(), printer.resolution());
            if (progress) {
                // Percent of chosen pages done. For example, after the 2nd of 3 pages, 2 * 100 / 3
                // = 66.
                progress->SetPosition(int((i + 1) * 100 / range.size()));
                // A true Poll means the user stopped; the loop ends with done false.
                if (progress->Poll()) {
                    done = false;
                    break;
                }
            } else {
                // Keeps the window responsive when no progress bar processes events.
                QApplication::processEvents();
            }
        }
        if (done && engine.OnLastPage) engine.OnLastPage();
        // The job is aborted before the painter ends, so a stopped run does not finish the print
        // job.
        if (!done) printer.abort();
        painter.end();
        QApplication::restoreOverrideCursor();
        if (progress) progress->Close();
    }
    if (done && engine.AfterPrint) engine.AfterPrint();
    return done;
}

// Buttons take no focus, so the keys handled by keyPressEvent reach the dialog rather than a
// button.
TPreviewForm::TPreviewForm(const PageRecorder& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto button = [&](const QString& name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    auto* print = button(QStringLiteral("btn_Drukuj"), QStringLiteral("Drukuj"), QString());
    auto* close = button(QStringLiteral("btn_Zamknij"), QStringLiteral("Zamknij"), QString());
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Skala"), this));
    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("cbb_Zoom"));
    zoom_->addItems({QStringLiteral("60 %"), QStringLiteral("70 %"), QStringLiteral("80 %"),
                     QStringLiteral("90 %"), QStringLiteral("100 %")});
    zoom_->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(zoom_);
    bar->addSpacing(12);
    first_ = button(QStringLiteral("btn_First"), QStringLiteral("|<"), QStringLiteral("początek"));
    prev_ = button(QStringLiteral("btn_Prev"), QStringLiteral("<"), QStringLiteral("wstecz"));
    pageEdit_ = new QLineEdit(this);
    pageEdit_->setObjectName(QStringLiteral("ed_Page"));
    // Accepts 0 and large numbers; ShowPage clamps whatever is typed.
    pageEdit_->setValidator(new QIntValidator(0, 999999, pageEdit_));
    pageEdit_->setMaximumWidth(60);
    bar->addWidget(pageEdit_);
    pageLabel_ = new QLabel(this);
    bar->addWidget(pageLabel_);
    next_ = button(QStringLiteral("btn_Next"), QStringLiteral(">"), QStringLiteral("dalej"));
    last_ = button(QStringLiteral("btn_Last"), QStringLiteral(">|"),
                   QStringLiteral("koniec (") + QString::number(engine_.PageCount()) + u')');
    bar->addStretch();
    layout->addLayout(bar);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    auto* pageView = new QLabel;
    pageView->setAlignment(Qt::AlignCenter);
    pageView->setObjectName(QStringLiteral("img_Page"));
    scroll_->setWidget(pageView);
    layout->addWidget(scroll_, 1);

    connect(print, &QPushButton::clicked, this, &TPreviewForm::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] { render(); });
    connect(first_, &QPushButton::clicked, this, [this] { ShowPage(1); });
    connect(prev_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { ShowPage(engine_.PageCount()); });
    connect(pageEdit_, &QLineEdit::editingFinished, this, &TPreviewForm::pageEdited);
    pageEdit_->installEventFilter(this);
    scroll_->installEventFilter(this);
    // Index 4 is "100 %". The signal is already connected, so this change redraws too.
    zoom_->setCurrentIndex(4);
    resize(900, 1000);
    ShowPage(1);
}

void TPreviewForm::SetZoomIndex(int index) {
    zoom_->setCurrentIndex(std::clamp(index, 0, 4));
}
int TPreviewForm::ZoomIndex() const {
    return zoom_->currentIndex();
}

void TPreviewForm::ShowPage(int page) {
    // max(1, ...) keeps the upper bound valid when nothing is recorded; the page is then 1.
    page_ = std::clamp(page, 1, std::max(1, engine_.PageCount()));
    pageEdit_->setText(QString::number(page_));
    pageLabel_->setText(QStringLiteral("/ %1").arg(engine_.PageCount()));
    render();
}

void TPreviewForm::pageEdited() {
    const QString t = pageEdit_->text().trimmed();
    ShowPage(t.isEmpty() ? 1 : t.toInt()); // 0 or less: the first page, beyond the total: the last
}

void TPreviewForm::render() {
    const double screenDpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    // kScales is indexed like the combo items; the clamp also covers index -1 for an empty
    // selection. For example, a 96 dpi screen at "80 %" would render at 96 * 0.8 = 76.8 dpi if
    // kScales holds fractions.
    const double scale = kScales[std::clamp(zoom_->currentIndex(), 0, 4)];
    try {
        // On failure the previous image stays in the view and page_ keeps the new number.
        image_ = RenderPage(engine_.Document(), page_ - 1, screenDpi * scale);
    } catch (const std::exception&) {
        QMessageBox::warning(this, BoxCaption(BoxWarning), PrintMessage(PrintMsg::PageNotShown));
        return;
    }
    auto* view = static_cast<QLabel*>(scroll_->widget());
    view->setPixmap(QPixmap::fromImage(image_));
    view->resize(image_.size() + QSize(30, 30)); // a grey border around the sheet
}

void TPreviewForm::print() {
    // Used only when no printer member is set; it lives for this one print call.
    QPrinter fallback(QPrinter::HighResolution);
    PrintPages(engine_, printer ? *printer : fallback, this);
}

// The line edit and the scroll area handle these keys themselves. Sending them straight to
// keyPressEvent and returning true keeps zoom, paging, scrolling and Escape working wherever focus
// is. Return and Enter are not caught here, so the edit still gets editingFinished.
bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
            keyPressEvent(key);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
        // SetZoomIndex clamps to 0..4, so a key at either end leaves the zoom as it is.
        SetZoomIndex(ZoomIndex() + 1);
        return;
    case Qt::Key_Minus:
        SetZoomIndex(ZoomIndex() - 1);
        return;
    case Qt::Key_PageUp:
        ShowPage(page_ + 1);
        return;
    case Qt::Key_PageDown:
        ShowPage(page_ - 1);
        return;
    case Qt::Key_Up:
        // Scrolls 10 scroll-bar units; the scroll bar limits the value to its range.
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() - 10);
        return;
    case Qt::Key_Down:
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() + 10);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    // Return and Enter never reach QDialog's own handler. With the page edit focused they apply
    // the typed page; otherwise they do nothing.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (pageEdit_->hasFocus()) pageEdited();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
