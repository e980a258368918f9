#include "print/ui/PreviewForm.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

bool PrintPages(const TMWPrintObject& engine, QPrinter& printer, QWidget* parent) {
    // Without a printer Qt falls back to PDF output with no file: that is no printer either.
    const bool noPrinter = printer.outputFormat() == QPrinter::NativeFormat
                               ? QPrinterInfo::availablePrinters().isEmpty()
                               : printer.outputFileName().isEmpty();
    if (noPrinter) {
        QMessageBox::information(parent, QString(), QStringLiteral("There are no printers installed."));
        return false;
    }
    printer.setFullPage(true); // positions are physical, measured from the sheet's corner
    const QSizeF inches = engine.PageSizeInches();
    printer.setPageSize(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(inches.width() > inches.height() ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    if (!engine.Title.isEmpty()) printer.setDocName(engine.Title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        QMessageBox::warning(parent, QString(), QStringLiteral("Error showing/printing final report."));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < engine.PageCount(); ++i) {
        if (i > 0) printer.newPage();
        ReplayPage(engine.Pages()[i], painter, printer.resolution(), printer.resolution());
        QApplication::processEvents();
    }
    painter.end();
    QApplication::restoreOverrideCursor();
    return true;
}

TPreviewForm::TPreviewForm(const TMWPrintObject& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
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
    const double scale = kScales[std::clamp(zoom_->currentIndex(), 0, 4)];
    image_ = RenderPage(engine_, page_ - 1, screenDpi * scale);
    auto* view = static_cast<QLabel*>(scroll_->widget());
    view->setPixmap(QPixmap::fromImage(image_));
    view->resize(image_.size());
}

void TPreviewForm::print() {
    QPrinter fallback(QPrinter::HighResolution);
    PrintPages(engine_, printer ? *printer : fallback, this);
}

void TPreviewForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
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
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() - 10);
        return;
    case Qt::Key_Down:
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() + 10);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (pageEdit_->hasFocus()) pageEdited();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
