#pragma once
// Builds the sheets of a form editor from the form's layout: sections as bands, every field as
// its caption and box side by side with the box number before the box, rows of fields as small
// tables under their captions, the series with their rows and buttons. The builder places
// controls; the window that hosts the sheets makes each field's control and reacts to the
// buttons, through the hooks it hands in.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "forms/FormDocument.h"

class QFont;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TPageControl;

class FormSheetBuilder {
public:
    struct Hooks {
        // The control of a field, made and registered by the window.
        std::function<QWidget*(FormField*, QWidget* parent)> createField;
        // The controls under a container are about to be deleted (a series row removed).
        std::function<void(QWidget* container)> forget;
        // The "Dodaj" and "Usuń" buttons of a series, by button name.
        std::function<void(const QString& buttonName)> addRow;
        std::function<void(const QString& buttonName)> removeRow;
        // Fields with a "..." button beside them (tax office, public-benefit organisation), and its click.
        int taxOfficeField = 0;
        int oppField = 0;
        std::function<void(int fieldNumber)> pick;
    };

    FormSheetBuilder(FormDocument& doc, const QFont& font, Hooks hooks);
    ~FormSheetBuilder();
    FormSheetBuilder(const FormSheetBuilder&) = delete;
    FormSheetBuilder& operator=(const FormSheetBuilder&) = delete;

    // One page of `pages` per page of the layout. A form without pages gets one sheet, returned
    // for the window to place; otherwise nullptr.
    QScrollArea* BuildPages(TPageControl* pages);
    // The controls of row i of series k (again, when it exists), and their removal.
    void BuildSeriesRow(int k, int i);
    void DropSeriesRow(int k, int i);

    // The caption label that stands apart from a field's control, or nullptr.
    QLabel* RowCaption(QWidget* field) const { return rowCaptionOf_.value(field); }
    void Forget(QWidget* w) { rowCaptionOf_.remove(w); }
    int SheetWidth() const;

    struct Metrics;

private:
    struct Canvas;
    struct RunRow;

    QWidget* newPage(const QString& caption, QVBoxLayout** layout);
    void layoutItems(QWidget* page, QVBoxLayout* pageLayout, int from, int to, bool first);
    void layoutTitle(Canvas& c, FormField* header);
    void layoutSection(Canvas& c, const QString& text);
    void layoutNote(Canvas& c, const QString& text, int indent);
    void layoutSingle(Canvas& c, FormField* f);
    void layoutChoices(Canvas& c, const QList<FormField*>& fields);
    void layoutRun(Canvas& c, const QList<RunRow>& rows, bool ownLabels);
    QWidget* buildSeries(int k, QWidget* sheet);
    int boxWidth(const FieldDef& d) const;
    QLabel* addNumber(QWidget* parent, int number, int x, int y);
    QPushButton* addPickerButton(QWidget* parent, const QString& name, QWidget* beside);

    FormDocument& doc_;
    Hooks hooks_;
    std::unique_ptr<Metrics> m_;
    QHash<QWidget*, QLabel*> rowCaptionOf_;
    QHash<int, QWidget*> seriesRows_; // k: the container of the rows of series k
    QHash<int, QWidget*> seriesTemplates_;
};
