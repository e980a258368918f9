#pragma once
// "Pobierz dane z Quorix" of PIT/WZ: the ledger's list of unpaid invoices into the four debt
// series of the form, with a wait window over the lines.
#include <QString>

class FormEditorWindow;
class QBoxLayout;
class QWidget;

// Whether a form's editor offers the import (PIT/WZ and the spouse's PIT/WZ).
bool HasDebtListImport(const QString& windowName);
// Adds the button to the editor's top bar when the form offers the import.
void AddDebtListButton(FormEditorWindow& editor, QWidget* bar, QBoxLayout* row);
// Asks for the file ("Pliki CSV"), then imports it; nothing happens when the person cancels.
void ChooseAndImportDebtList(FormEditorWindow& editor);
// Adds a row of the debt series for every line of the list and fills it; lines without any
// amount are named in one message. False (after telling the person) for a file that is no list.
bool ImportDebtList(FormEditorWindow& editor, const QString& path);
