#pragma once
// The import's windows: the pickers of ledger companies, persons, PIT-5 records and stored
// documents, and "Rok i miesiące do pobrania ...". QtImportInteraction shows them for the core.
#include <QDialog>

#include "import/ImportInteraction.h"

class QLineEdit;
class QListWidget;
class QComboBox;
class QTableWidget;

class TfrmImportPicker : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportPicker(const PickerRequest& request, QWidget* parent = nullptr);
    // The chosen row (from 0), 0 for a confirmed empty list, -1 when cancelled.
    int Execute();

    QTableWidget* Lista;
    QLineEdit* ed_SeekCompanyName = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void searchChanged(const QString& text);
    PickerRequest request_;
    QList<int> searchColumns_;
};

class TfrmAskYearMonths : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAskYearMonths(QWidget* parent = nullptr);
    // Shows the year and the months of the mask; on "Pobierz" both are replaced and true returned.
    bool AskYearAndMonths(int& year, int& months, const QString& caption);

    QComboBox* cbxYear;
    QListWidget* lvwMonths;
};

// Shows the import's windows over `parent` while installed (for one import run).
class QtImportInteraction : public ImportInteraction {
public:
    explicit QtImportInteraction(QWidget* parent = nullptr);
    ~QtImportInteraction() override;
    QtImportInteraction(const QtImportInteraction&) = delete;
    QtImportInteraction& operator=(const QtImportInteraction&) = delete;

    int pick(const PickerRequest& request) override;
    bool askYearAndMonths(int& year, int& months, const QString& caption) override;

private:
    QWidget* parent_;
    ImportInteraction* previous_;
};
