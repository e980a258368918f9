/*
 * Offers and runs the debt list import of a form editor. The button is added only for form types
 * whose list entry has the "lista-zatorowa" option. The file dialog passes the chosen path to
 * ImportDebtList. That function reads the file, adds one series row per entry in the entry's
 * category, and fills the row's fields in order from the series base. One recalculation follows
 * the whole import, and then the entries of category 0 are listed in a single warning.
 */
#include "forms/ui/DebtListImport.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QPushButton>
#include <QStringList>

#include "forms/DebtList.h"
#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "forms/ui/FormEditor.h"
#include "util/Interaction.h"

bool HasDebtListImport(const QString& windowName) {
    // The forms whose line in the list of forms offers it.
    const FormType* type = FindFormType(u'T' + windowName.trimmed());
    return type && type->hasOption(u"lista-zatorowa");
}

void AddDebtListButton(FormEditorWindow& editor, QWidget* bar, QBoxLayout* row) {
    if (!HasDebtListImport(editor.Entry().windowName)) return;
    auto* button = new QPushButton(QStringLiteral("Pobierz dane z Quorix"), bar);
    button->setObjectName(QStringLiteral("btn_Quorix"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Dodaje pozycje części B.1-B.4 z listy nieuregulowanych faktur "
                                      "(plik CSV) programu księgowego"));
    row->addWidget(button);
    // The editor is the connection's context, so the connection ends with the editor it refers to.
    QObject::connect(button, &QPushButton::clicked, &editor, [&editor] { ChooseAndImportDebtList(editor); });
}

void ChooseAndImportDebtList(FormEditorWindow& editor) {
    const QString path =
        QFileDialog::getOpenFileName(&editor, QStringLiteral("Lista zatorowa"), QString(),
                                     QStringLiteral("Pliki CSV (*.csv *.CSV);;Wszystkie pliki (*)"));
    if (path.isEmpty()) return;
    ImportDebtList(editor, path);
}

bool ImportDebtList(FormEditorWindow& editor, const QString& path) {
    QList<DebtEntry> entries;
    try {
        // A file that cannot be read as a list is reported in a box. The document is left
        // untouched.
        entries = ReadDebtListFile(path);
    } catch (const DebtListError& e) {
        ShowBox(BoxWarning, e.message(), FormMessage(FormMsg::DebtListCaption));
        return false;
    }
    FormDocument& doc = editor.Document();
    Interaction& person = CurrentInteraction();
    person.showProgress(QString(), FormMessage(FormMsg::DebtListProgress), int(entries.size()));
    QStringList skipped;
    for (const DebtEntry& e : entries) {
        person.stepProgress();
        // Category 0 has no series: the entry's line number in the file is recorded instead.
        if (e.category == 0) {
            skipped << QString::number(e.line);
            continue;
        }
        doc.AddSeriesRow(e.category);
        // After the add, the count equals the new row's number. Value i of the third row, for
        // example, goes to base field + 300 + i. A number with no control is skipped without a
        // word.
        const int row = doc.seriesCount(e.category);
        const int base = DebtSeriesBase(e.category) + 100 * row;
        for (int i = 0; i < e.values.size(); ++i)
            if (FormField* f = doc.FindFieldControl(base + i)) doc.SetControlValue(f, e.values[i]);
    }
    // The progress window is closed before the recalculation and the warning box.
    person.closeProgress();
    // One pass over the filled form instead of one per row.
    editor.Recalculate();
    // The lines without any amount are named together, not in a box each.
    if (!skipped.isEmpty())
        ShowBox(BoxWarning, FormMessage(FormMsg::DebtListLinesSkipped) + skipped.join(QStringLiteral(", ")),
                FormMessage(FormMsg::DebtListCaption));
    return true;
}
