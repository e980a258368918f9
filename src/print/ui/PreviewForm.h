#pragma once
// The preview of recorded pages: zoom, page navigation, printing; and printing the pages.
#include <QDialog>
#include <QImage>

#include "print/PageRecorder.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollArea;

// Prints the recorded pages to the printer at their physical positions: with the engine's
// ShowPrintDialog the system dialog asks for the page range first, with ShowProgress the
// progress window can cancel the job; a printer set to a PDF file writes the file whole or not
// at all. Without an installed printer (and not printing to a file) it says "There are no
// printers installed.". False when nothing was printed or the job was cancelled.
bool PrintPages(const PageRecorder& engine, QPrinter& printer, QWidget* parent);

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    static constexpr double kScales[5] = {0.52, 0.64, 0.78, 0.94, 1.00};

    TPreviewForm(const PageRecorder& engine, QWidget* parent = nullptr);
    void SetZoomIndex(int index);
    int ZoomIndex() const;
    void ShowPage(int page); // 1-based, clamped
    int CurrentPage() const { return page_; }
    const QImage& PageImage() const { return image_; }
    // The printer "Drukuj" prints to (not owned; none: the system's default printer).
    QPrinter* printer = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The form's keys act wherever the focus is (the page edit takes digits only).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void pageEdited();
    void print();

    const PageRecorder& engine_;
    int page_ = 1;
    QImage image_;
    QComboBox* zoom_;
    QLineEdit* pageEdit_;
    QLabel* pageLabel_;
    QScrollArea* scroll_;
    QPushButton *first_, *prev_, *next_, *last_;
};
