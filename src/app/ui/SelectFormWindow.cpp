/*
 * Shows a modal picker listing the stored documents of one form type and returns the chosen
 * document's text as lines. The caller first calls SetFormType, which opens the data module's
 * SelectForm list for that type, and may set a caption. Execute then copies that list's rows into
 * the model and runs the dialog. Confirming reads the document text by id into Result. The
 * window's position is restored when it is built and saved on every close, and Store falls back to
 * the program's data module.
 */
#include "app/ui/SelectFormWindow.h"
#include "util/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <climits>

#include "app/AppMessages.h"
#include "app/ui/AppWindows.h"
#include "app/ui/FormsModel.h"
#include "app/ui/MainWindow.h"
#include "store/Dane.h"
#include "util/Interaction.h"

TfrmSelectForm::TfrmSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelectForm"));
    setWindowTitle(QStringLiteral("Wybierz dokument do pobrania"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(6, 6, 6, 3);
    btn_Zatwierdz = new QPushButton(QStringLiteral("F2 Zatwierdź"), this);
    btn_Zatwierdz->setObjectName(QStringLiteral("btn_Zatwierdz"));
    btn_Porzuc = new QPushButton(QStringLiteral("ESC Porzuć"), this);
    btn_Porzuc->setObjectName(QStringLiteral("btn_Porzuc"));
    // Both buttons take no focus and are not auto-default, so keys stay with the grid, whose event
    // filter handles F2 and Enter.
    for (QPushButton* b : {btn_Zatwierdz, btn_Porzuc}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(b->sizeHint().width() + 16);
        tools->addWidget(b);
    }
    tools->addStretch(1);

    Model = new TFormsModel(FormsList::SelectForm, this);
    grd_Dokumenty = MakeFormsGrid(QStringLiteral("grd_Dokumenty"), Model, this);
    // This picker shows the type before the name.
    grd_Dokumenty->horizontalHeader()->moveSection(2, 1);
    // Lets eventFilter see the grid's key presses before the table acts on them.
    grd_Dokumenty->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
    layout->addWidget(grd_Dokumenty, 1);

    connect(btn_Zatwierdz, &QPushButton::clicked, this, &TfrmSelectForm::Confirm);
    connect(btn_Porzuc, &QPushButton::clicked, this, &QDialog::reject);
    connect(grd_Dokumenty, &QTableView::doubleClicked, this, &TfrmSelectForm::Confirm);

    resize(760, 420);
    // Centred when made; where the person left it afterwards.
    RestoreWindowPlacement(*this, QStringLiteral("frmSelectForm"), PlacementParts::Position);
}

TDane* TfrmSelectForm::Store() const {
    return dane_ ? dane_ : App.Dane;
}

void TfrmSelectForm::SetFormType(const QString& typeCode) {
    // The type is normalised, so " pit37 " becomes "PIT37". An empty type or a missing data module
    // opens nothing, and the list keeps what it held.
    const QString type = typeCode.trimmed().toUpper();
    TDane* dane = Store();
    if (type.isEmpty() || !dane) return;
    try {
        dane->OpenDocumentsOfType(type);
    } catch (const std::exception& e) {
        ShowBox(BoxError, QString::fromUtf8(e.what()));
    }
}

void TfrmSelectForm::SetCaptionText(const QString& text) {
    setWindowTitle(AppMessage(AppMsg::ChooseFormTitle) + text);
}

bool TfrmSelectForm::Execute() {
    // A cancelled run and a run with no row both leave Result empty.
    Result.clear();
    TDane* dane = Store();
    const bool open = dane && dane->SelectForm().isOpen();
    Model->SetSource(open ? &dane->SelectForm() : nullptr);
    Model->SetRows(open ? dane->SelectForm().rows() : QList<FormRow>());
    // The list's current position is preselected, and qMax turns a current index of -1 into the
    // first row.
    if (open) SelectGridRow(grd_Dokumenty, qMax(0, dane->SelectForm().currentIndex()));
    grd_Dokumenty->setFocus();
    return exec() == QDialog::Accepted;
}

void TfrmSelectForm::Confirm() {
    TDane* dane = Store();
    if (dane && dane->SelectForm().isOpen()) {
        // Text is read only when the model yields a row for the grid's current index. Otherwise
        // the dialog is accepted with an empty Result.
        if (const FormRow* row = Model->RowAt(grd_Dokumenty->currentIndex().row())) {
            const int id = row->FOR_ID;
            dane->SelectForm().locate(id);
            QString text;
            try {
                text = dane->DocumentText(id, FormsList::SelectForm);
            } catch (const std::exception& e) {
                ShowBox(BoxError, QString::fromUtf8(e.what()));
                // On a read failure the dialog stays open, so another row can be tried.
                return;
            }
            // For example, "a\r\nb\r\n" becomes "a\nb\n", which splits into "a", "b", "", and the
            // trailing empty entry is then dropped.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            Result = text.split(u'\n');
            // A final line break ends the last line rather than starting an empty one.
            if (!Result.isEmpty() && Result.last().isEmpty()) Result.removeLast();
        }
    }
    accept();
}

bool TfrmSelectForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true after Confirm keeps the table from also handling Enter as a move to the next
    // row.
    if (watched == grd_Dokumenty && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Confirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSelectForm::done(int result) {
    // Done is reached by OK, by the ESC button, by the Esc key and by double click, so each of
    // them saves the position.
    savePlacement();
    QDialog::done(result);
}

void TfrmSelectForm::savePlacement() {
    SaveWindowPlacement(*this, QStringLiteral("frmSelectForm"), PlacementParts::Position);
}
