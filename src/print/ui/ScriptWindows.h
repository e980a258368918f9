#pragma once
// The print-script editor and the printer offset calibration window.
#include <QDialog>

#include "print/Calibration.h"

class QComboBox;
class QFontComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

class TfrmEditScript : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditScript(QWidget* parent = nullptr);
    // Loads the file; false (after the error box) when it cannot be read.
    bool Open(const QString& fileName);
    bool Save(); // writes and closes; false after the error box
    QPlainTextEdit* Memo() const { return memo_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyFont();
    QString fileName_;
    QPlainTextEdit* memo_;
    QFontComboBox* fontName_;
    QComboBox* fontSize_;
};

class SheetSketch;

class TfrmUstawXY : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUstawXY(QWidget* parent = nullptr);
    void Open(const QString& fileName);
    ScriptCalibration& Calibration() { return calibration_; }
    void Save(); // writes (error box on failure) and closes

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override; // keeps the window's place

private:
    void refresh();
    void restorePlacement();
    ScriptCalibration calibration_;
    QLabel* formName_;
    QTableWidget* grid_;
    SheetSketch* sketch_;
};
