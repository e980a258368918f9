// The road an accountant takes: the PIT-37 list chosen in the menu, "Nowy" from the keyboard,
// the taxpayer and the income typed in and computed, a PIT/O with two children added from the
// attachment list, saved, found again and reopened; then a change abandoned after the
// attachment list had saved it in between, which must leave the store as it was.
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/ui/CloseOnSignal.h"
#include "support/RoadSteps.h"

#include "support/QtPrint.h"
#include <csignal>

#include "app/ui/AttachmentList.h"
#include "app/ui/FormsModel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OppProposal.h"
#include "app/ui/RegistryPage.h"
#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"
#include "forms/ui/FormEditor.h"
#include "forms/ui/MorvekCalcEdit.h"
#include "forms/ui/PageControl.h"

namespace {

// The same form filled in by its document and rules alone: what the editor must have stored.
std::unique_ptr<FormDocument> Filled(const QString& type, const QString& series, const QString& values,
                                     const QString& rules) {
    // The rules run last, on a document that already has its series and its values. An empty
    // series, as passed for PIT-37, is given as QString().
    auto doc = FormDocument::create(type);
    doc->ExpandSeries(series);
    doc->ApplyDocumentText(values);
    // The engine is a local that works on *doc and goes out of scope at return; only the
    // recalculated document leaves the function.
    RuleEngine engine(*doc);
    engine.LoadRules(rules);
    engine.Recalculate();
    return doc;
}
// Gives the document text, so a stored FOR_DANE can be compared with it as a whole string.
QString Computed(const QString& type, const QString& series, const QString& values, const QString& rules) {
    return Filled(type, series, values, rules)->BuildDocumentText();
}

// The values as the document holds them after typing, fields separated by CRLF. Typed values come
// back in stored form: the year "22" is held as 2022, the date typed "14051944" as 14.05.1944, and
// "85000,50" as 85000.5, with a dot and no trailing zero.
const QString kPit37Typed =
    QStringLiteral("1=44051401359\r\n5=2022\r\n6=1\r\n10=1\r\n12=Kowalski\r\n13=Jan\r\n"
                   "14=14.05.1944\r\n52=85000.5\r\n53=3000\r\n56=6500\r\n");
// Identifier, names and birth date come from the declaration; the rest is typed.
const QString kPitOTyped =
    QStringLiteral("1=44051401359\r\n4=1\r\n5=Kowalski\r\n6=Jan\r\n7=14.05.1944\r\n201=15232901234\r\n"
                   "205=12\r\n301=17261001239\r\n305=12\r\n3000=1\r\n");

// Each test starts with the main window shown and the PIT-37 registry selected with its filter
// off. The start-up box is already answered and cleared.
class RoadTest : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        main = std::make_unique<TfrmMain>();
        // The global window pointers are set before show, so code reached from the first show can
        // use them.
        App.frmMain = main.get();
        App.frmListaZalacznikow = new TfrmListaZalacznikow(main.get());
        main->show();
        Activate(main.get());
        QTest::qWait(20); // the first show's work: company list, filter off
        // A database without the organisation list offers to load it once (answered No).
        ASSERT_EQ(interaction.boxes.size(), 1);
        EXPECT_EQ(interaction.boxes[0].text, kOppProposalText);
        // Cleared so that a later check for no boxes counts only the questions asked during the
        // test.
        interaction.boxes.clear();
        // The menu tree: "PIT-37 (29)".
        QTreeWidgetItemIterator it(main->tv_Menu);
        while (*it && (*it)->text(0) != QStringLiteral("PIT-37 (29)"))
            ++it;
        ASSERT_NE(*it, nullptr);
        // Selecting the tree item is what switches pg_1 to the PITY page, as the next assertion
        // checks.
        main->tv_Menu->setCurrentItem(*it);
        ASSERT_EQ(main->pg_1->currentWidget(), main->pg_PITY);
        ASSERT_EQ(main->pg_PITY->Action(), QStringLiteral("TFRMPIT_37"));
        ASSERT_FALSE(main->pg_PITY->FilterOn());
    }
    void TearDown() override {
        // The main window and everything created with it go away before the base fixture's own
        // teardown runs.
        main.reset();
        DocumentsTest::TearDown();
    }
    QTableView* Grid() const { return main->pg_PITY->grd_Pity; }
    // Runs the script while the person works from the registry grid, which gets `key`.
    void Drive(ModalScript& script, int key) {
        // The script is started before the key is pressed. The key opens the editor, so PressKey
        // returns only after every window the script drives has closed, and the scripted steps run
        // while it waits.
        Grid()->setFocus();
        script.start();
        PressKey(Grid(), key);
        // On failure, stepsDone shows how far along the road the script got.
        EXPECT_TRUE(script.finished()) << "steps done: " << script.stepsDone();
        // Every editor opened along the road must have been closed by the time the key press
        // returns.
        EXPECT_TRUE(main->OpenEditors.isEmpty());
    }

    std::unique_ptr<TfrmMain> main;
};

TEST_F(RoadTest, NewPit37WithPitOIsStoredAsTypedAndComputedAndOpensAgain) {
    // Filled in the first step and checked after Drive. It records that only the declaration's
    // editor was open at that time.
    QStringList openWhileEditing;
    ModalScript script;
    // The first step runs in the declaration's editor, which the Insert key on the grid opens.
    script.inModal(QStringLiteral("frmPit_37"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        openWhileEditing = main->OpenEditors;
        EXPECT_TRUE(e->IsNew());
        EXPECT_TRUE(e->FieldWidget(1)->hasFocus()); // the identifier waits first
        // Typing into whatever has focus, rather than into field 1, proves that focus really
        // starts there.
        TypeText(Focused(), QStringLiteral("44051401359"));
        TypeText(Field(e, 5), QStringLiteral("22"));
        // Space sets fields 6 and 10, which are stored as 1 in the expected text.
        PressKey(Field(e, 6), Qt::Key_Space);
        PressKey(Field(e, 10), Qt::Key_Space);
        TypeText(Field(e, 12), QStringLiteral("Kowalski"));
        // Each Return moves on to the next field. The surname, first name and birth date are
        // reached this way, without addressing the fields.
        PressKey(Focused(), Qt::Key_Return);
        TypeText(Focused(), QStringLiteral("Jan"));
        PressKey(Focused(), Qt::Key_Return);
        TypeText(Focused(), QStringLiteral("14051944"));
        PressKey(Focused(), Qt::Key_Return);
        // A comma is typed as the decimal separator; the document stores 85000.5.
        TypeText(Field(e, 52), QStringLiteral("85000,50"));
        PressKey(Focused(), Qt::Key_Return);
        TypeText(Focused(), QStringLiteral("3000"));
        PressKey(Focused(), Qt::Key_Return);
        EXPECT_EQ(Focused(), e->FieldWidget(56)); // the computed boxes are passed over
        TypeText(Focused(), QStringLiteral("6500"));
        PressKey(Focused(), Qt::Key_Return);
        // 85000.5 less the 3000 typed into field 53 gives 82000.5. The document holds it with a
        // dot, while the widget shows it grouped with a no-break space and with two decimals after
        // a comma.
        EXPECT_EQ(e->Document().GetFieldText(54), QStringLiteral("82000.5"));
        EXPECT_EQ(qobject_cast<TMorvekCalcEdit*>(e->FieldWidget(54))->text(),
                  QStringLiteral("82\u00A0000,50"));
        // "&Edytuj załączniki": the declaration is stored first, so the attachment has a master.
        QTest::keyClick(Focused(), Qt::Key_E, Qt::AltModifier);
    });
    // Each step waits until its condition holds. Here the condition is that the attachment list
    // has opened over the declaration.
    script.when([] { return List() != nullptr; },
                [&] {
                    TfrmListaZalacznikow* l = List();
                    Activate(l);
                    EXPECT_EQ(l->windowTitle(), QStringLiteral("Załączniki do zeznania PIT-37"));
                    EXPECT_FALSE(Editor(QStringLiteral("frmPit_37")));
                    // The current form in the data module is already a PIT-37, because Alt+E
                    // stored it before the list opened.
                    EXPECT_EQ(dane->Forms().current()->FOR_TYP,
                              QStringLiteral("TFRMPIT_37")); // saved in between
                    // A new declaration has no attachments yet, so Insert is the only way on.
                    EXPECT_EQ(l->Model->rowCount(), 0);
                    // Insert opens the pm_Nowy menu, which the next step handles once it is the
                    // active popup.
                    PressKey(l->grd_Zalaczniki, Qt::Key_Insert);
                });
    script.when([] { return List() && QApplication::activePopupWidget() == List()->pm_Nowy; },
                [] {
                    QMenu* menu = List()->pm_Nowy;
                    QStringList captions;
                    for (QAction* a : menu->actions())
                        captions << a->text();
                    // The order of the captions is fixed. The first Down lands on the first entry,
                    // so Return picks PIT/O, whose editor the next step expects.
                    EXPECT_EQ(captions, (QStringList{"PIT/O", "PIT/D", "PIT-2K", "ORD-ZU"}));
                    PressKey(menu, Qt::Key_Down);
                    PressKey(menu, Qt::Key_Return);
                });
    script.inModal(QStringLiteral("frmPit_O"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_TRUE(e->IsAttachment());
        EXPECT_FALSE(e->findChild<QWidget*>(QStringLiteral("Panel5"))->isVisible());
        // Both editors are listed while the attachment is open, with the declaration first.
        EXPECT_EQ(main->OpenEditors, (QStringList{"FRMPIT_37", "FRMPIT_O"}));
        TypeText(Focused(), QStringLiteral("44051401359"));
        TypeText(Field(e, 4), QStringLiteral("1"));
        // The surname and first name come from the declaration when the attachment opens.
        EXPECT_TRUE(
            e->Document().BuildDocumentText().contains(QStringLiteral("\r\n5=Kowalski\r\n6=Jan\r\n")));
        // Ctrl+PageDown jumps straight to the last page, as the next check confirms.
        PressKey(Focused(), Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(e->Pages()->currentIndex(), e->Pages()->count() - 1);
        auto* add = e->findChild<QPushButton*>(QStringLiteral("btn_2_add"));
        ASSERT_NE(add, nullptr);
        // Two clicks add the two rows that the "0;2;" series in the expected attachment stands
        // for.
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        // Fields in the 200s belong to the first added row and those in the 300s to the second.
        TypeText(Field(e, 201), QStringLiteral("15232901234"));
        TypeText(Field(e, 205), QStringLiteral("12"));
        TypeText(Field(e, 301), QStringLiteral("17261001239"));
        TypeText(Field(e, 305), QStringLiteral("12"));
        PressKey(Field(e, 3000), Qt::Key_Space);
        EXPECT_EQ(e->Document().GetFieldText(1012), QStringLiteral("2224.08"));
        // F2 ends the attachment editor. The next step waits until that editor is gone and the
        // list shows one row.
        PressKey(Focused(), Qt::Key_F2);
    });
    // All three conditions must hold together: the list is still open, the PIT/O editor has
    // closed, and its row has been listed.
    script.when(
        [] { return List() && !Editor(QStringLiteral("frmPit_O")) && List()->Model->rowCount() == 1; },
        [] {
            TfrmListaZalacznikow* l = List();
            EXPECT_EQ(TFormsModel::CellText(*l->Model->RowAt(0), QStringLiteral("C_FOR_TYP")),
                      QStringLiteral("PIT/O"));
            EXPECT_EQ(TFormsModel::CellText(*l->Model->RowAt(0), QStringLiteral("C_FOR_NAZIMIE")),
                      QStringLiteral("Kowalski Jan"));
            // Escape closes the list and returns to the declaration's editor.
            PressKey(l->grd_Zalaczniki, Qt::Key_Escape);
        });
    // F2 in the declaration closes its editor, which ends the road and lets Drive return.
    script.when([] { return !List() && Editor(QStringLiteral("frmPit_37")); },
                [] { PressKey(Editor(QStringLiteral("frmPit_37")), Qt::Key_F2); });
    Drive(script, Qt::Key_Insert);
    EXPECT_EQ(openWhileEditing, QStringList{"FRMPIT_37"});
    EXPECT_TRUE(interaction.boxes.isEmpty());

    // Stored and committed: exactly what was typed, and what the rules make of it.
    const QList<FormRow> rows = Committed();
    // The test relies on the declaration coming first in the committed rows and its PIT/O second.
    ASSERT_EQ(rows.size(), 2);
    const FormRow& pit37 = rows[0];
    const FormRow& pitO = rows[1];
    EXPECT_EQ(pit37.FOR_TYP, QStringLiteral("TFRMPIT_37"));
    EXPECT_FALSE(pit37.FOR_MASTER_ID.has_value());
    EXPECT_EQ(pit37.FOR_NIP, QStringLiteral("44051401359"));
    EXPECT_EQ(pit37.FOR_NAZWISKO, QStringLiteral("Kowalski"));
    EXPECT_EQ(pit37.FOR_IMIE, QStringLiteral("Jan"));
    EXPECT_EQ(pit37.FOR_KOREKTA, std::optional<int>(0));
    EXPECT_EQ(pit37.FOR_DATA_WYPELNIENIA, QDate::currentDate());
    // The PIT/O's child relief (part C) and its count came into the declaration when it was added.
    EXPECT_EQ(pit37.FOR_DANE, Computed(QStringLiteral("TFRMPIT_37"), QString(),
                                       kPit37Typed + QStringLiteral("133=2224.08\r\n152=1\r\n"),
                                       QStringLiteral("FRMPIT_37.EXP")));
    EXPECT_EQ(pitO.FOR_TYP, QStringLiteral("TFRMPIT_O"));
    // The attachment is tied to the declaration through its master id, which equals the
    // declaration's FOR_ID.
    EXPECT_EQ(pitO.FOR_MASTER_ID, std::optional<int>(pit37.FOR_ID));
    const auto expectedO = Filled(QStringLiteral("TFRMPIT_O"), QStringLiteral("0;2;"), kPitOTyped,
                                  QStringLiteral("FRMPIT_O.EXP"));
    EXPECT_EQ(pitO.FOR_SERIES, expectedO->keyValues().series); // no donees, two children
    EXPECT_EQ(pitO.FOR_DANE, expectedO->BuildDocumentText());
    // The computed value is pinned on its own as well, so a change in the rules that moved both
    // sides of the previous check would still be caught.
    EXPECT_TRUE(pitO.FOR_DANE.contains(QStringLiteral("\r\n1012=2224.08\r\n")));

    // Found in the list, and opened again as it was left.
    ASSERT_EQ(main->pg_PITY->Model->rowCount(), 1);
    EXPECT_EQ(TFormsModel::CellText(*main->pg_PITY->Model->RowAt(0), QStringLiteral("C_FOR_NAZIMIE")),
              QStringLiteral("Kowalski Jan"));
    // A second script reopens the stored row with Return on the grid.
    ModalScript reopen;
    reopen.inModal(QStringLiteral("frmPit_37"), [](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        EXPECT_FALSE(e->IsNew());
        // Opening a stored document does not mark it modified, so Escape closes it without a
        // question.
        EXPECT_FALSE(e->IsModified());
        EXPECT_EQ(qobject_cast<TMorvekCalcEdit*>(e->FieldWidget(54))->text(),
                  QStringLiteral("82\u00A0000,50"));
        EXPECT_EQ(e->Document().GetFieldText(13), QStringLiteral("Jan"));
        PressKey(e, Qt::Key_Escape); // nothing changed: no question
    });
    Drive(reopen, Qt::Key_Return);
    EXPECT_TRUE(interaction.boxes.isEmpty());
    // Reopening and closing left the stored text exactly as it was.
    EXPECT_EQ(Committed()[0].FOR_DANE, pit37.FOR_DANE);
}

TEST_F(RoadTest, CancelAfterAnIntermediateSaveLeavesTheStoreAsItWas) {
    // A stored PIT-37 with its PIT/O, as the first road left them.
    auto decl = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    decl->ApplyDocumentText(kPit37Typed);
    // The last argument comes back as the editor's Notes() when the document is opened.
    const int id = Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("Kowalski"), std::nullopt,
                          decl->BuildDocumentText(), QStringLiteral("uwaga"), QStringLiteral("notatki"));
    Insert(QStringLiteral("TFRMPIT_O"), QStringLiteral("Kowalski"), id,
           Computed(QStringLiteral("TFRMPIT_O"), QStringLiteral("0;2;"), kPitOTyped,
                    QStringLiteral("FRMPIT_O.EXP")));
    // The rows are committed and the grid is requeried, so the baseline taken next is the
    // committed state the grid shows.
    Commit();
    main->pg_PITY->RequeryDocuments();
    const QList<FormRow> before = Committed();

    ModalScript script;
    script.inModal(QStringLiteral("frmPit_37"), [](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_EQ(e->Notes(), QStringLiteral("notatki"));
        QWidget* revenue = Field(e, 52);
        // Ctrl+A selects the old value, so the typing replaces it.
        PressKey(revenue, Qt::Key_A, Qt::ControlModifier);
        TypeText(revenue, QStringLiteral("90000"));
        PressKey(revenue, Qt::Key_Tab);
        // 90000 less the 3000 in field 53 gives 87000, recomputed once Tab leaves the field.
        EXPECT_EQ(e->Document().GetFieldText(54), QStringLiteral("87000"));
        QTest::keyClick(Focused(), Qt::Key_E, Qt::AltModifier);
    });
    script.when([] { return List() != nullptr; },
                [&] {
                    TfrmListaZalacznikow* l = List();
                    Activate(l);
                    // The change is stored in between, inside the open transaction.
                    EXPECT_TRUE(dane->DocumentText(dane->Forms().current()->FOR_ID)
                                    .contains(QStringLiteral("\r\n52=90000\r\n")));
                    ASSERT_EQ(l->Model->rowCount(), 1);
                    // The answer is queued before Delete, for the confirmation that Delete asks.
                    interaction.boxAnswers = {BoxResult::Yes};
                    // The attachment is deleted inside the same open transaction, so it too must
                    // come back after the cancel.
                    PressKey(l->grd_Zalaczniki, Qt::Key_Delete);
                    EXPECT_EQ(l->Model->rowCount(), 0);
                    PressKey(l->grd_Zalaczniki, Qt::Key_Escape);
                });
    script.when([] { return !List() && Editor(QStringLiteral("frmPit_37")); },
                [&] {
                    FormEditorWindow* e = Editor(QStringLiteral("frmPit_37"));
                    // At least one save has happened, so the cancel has to undo stored work, not
                    // just drop what was typed.
                    EXPECT_GT(e->SaveCount(), 0);
                    interaction.boxAnswers = {BoxResult::Yes}; // "bez zapisania zmian": yes
                    PressKey(e, Qt::Key_Escape);
                });
    Drive(script, Qt::Key_Return);
    // The discard question is the last box asked.
    ASSERT_FALSE(interaction.boxes.isEmpty());
    EXPECT_EQ(interaction.boxes.last().text,
              QStringLiteral("Czy na pewno chcesz zamknąć formularz bez zapisania zmian?"));

    const QList<FormRow> after = Committed();
    // Row by row, even MODIFIED_AT must match. This shows the rows were rolled back, not rewritten
    // with the same content.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].FOR_ID, before[i].FOR_ID);
        EXPECT_EQ(after[i].FOR_DANE, before[i].FOR_DANE);
        EXPECT_EQ(after[i].FOR_MASTER_ID, before[i].FOR_MASTER_ID);
        EXPECT_EQ(after[i].MODIFIED_AT, before[i].MODIFIED_AT);
    }
    // The list stays on the document, which the data module holds as stored.
    ASSERT_NE(dane->Forms().current(), nullptr);
    EXPECT_EQ(dane->Forms().current()->FOR_ID, id);
    EXPECT_EQ(dane->DocumentText(dane->Forms().current()->FOR_ID), before[0].FOR_DANE);
    // The deleted PIT/O is back as the declaration's one attachment.
    EXPECT_EQ(dane->Zalaczniki().recordCount(), 1);
}

// A signal while the program starts (the creation wizard up, no main window yet) cancels the
// dialog and is remembered, so that the start-up ends there.
TEST(TerminationAtStartUp, CancelsTheDialogAndIsRemembered) {
    // There is no main window to close yet, only the dialog that is running.
    CloseOnTerminationSignals(nullptr);
    QDialog wizard;
    // Raised once exec's event loop is running.
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    QTimer::singleShot(10000, &wizard, [&] { wizard.accept(); }); // a failure, not a hang
    // The signal cancels the dialog: exec returns Rejected rather than the Accepted of the
    // fallback timer.
    EXPECT_EQ(wizard.exec(), QDialog::Rejected);
    EXPECT_TRUE(TerminationRequested());
}

TEST_F(RoadTest, TerminationSignalEndsLikeCancelAndClosesTheProgram) {
    auto decl = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    decl->ApplyDocumentText(kPit37Typed);
    Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("Kowalski"), std::nullopt, decl->BuildDocumentText());
    Commit();
    main->pg_PITY->RequeryDocuments();
    const QList<FormRow> before = Committed();
    // Installed after the setup, this time with the main window to close.
    CloseOnTerminationSignals(main.get());

    ModalScript script;
    script.inModal(QStringLiteral("frmPit_37"), [](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        QWidget* revenue = Field(e, 52);
        PressKey(revenue, Qt::Key_A, Qt::ControlModifier);
        TypeText(revenue, QStringLiteral("90000"));
        PressKey(revenue, Qt::Key_Tab);
        QTest::keyClick(Focused(), Qt::Key_E, Qt::AltModifier); // saved in between, list over it
    });
    script.when([] { return List() != nullptr; },
                [&] {
                    EXPECT_TRUE(dane->DocumentText(dane->Forms().current()->FOR_ID)
                                    .contains(QStringLiteral("\r\n52=90000\r\n")));
                    ::raise(SIGTERM); // as `kill PID` does
                });
    Drive(script, Qt::Key_Return);
    // Polls until the main window has been hidden by the signal.
    QTRY_VERIFY(!main->isVisible());
    // Nothing asked, nothing kept of the unfinished edit.
    EXPECT_TRUE(interaction.boxes.isEmpty());
    const QList<FormRow> after = Committed();
    ASSERT_EQ(after.size(), before.size());
    // The stored text is the one from before the intermediate save.
    EXPECT_EQ(after[0].FOR_DANE, before[0].FOR_DANE);
}

TEST_F(RoadTest, NewDocumentAbandonedAfterItsAttachmentListLeavesNothing) {
    ModalScript script;
    script.inModal(QStringLiteral("frmPit_37"), [](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        // Only the surname is typed. Alt+E then stores the new declaration so that the list has a
        // master.
        TypeText(Field(e, 12), QStringLiteral("Porzucony"));
        QTest::keyClick(Focused(), Qt::Key_E, Qt::AltModifier);
    });
    // The list is closed at once, with nothing added.
    script.when([] { return List() != nullptr; }, [] { PressKey(List()->grd_Zalaczniki, Qt::Key_Escape); });
    script.when([] { return !List() && Editor(QStringLiteral("frmPit_37")); },
                [&] {
                    // Yes answers the question about closing without saving.
                    interaction.boxAnswers = {BoxResult::Yes};
                    PressKey(Editor(QStringLiteral("frmPit_37")), Qt::Key_Escape);
                });
    Drive(script, Qt::Key_Insert);
    // The row saved in between is gone: nothing is committed and the grid stays empty.
    EXPECT_TRUE(Committed().isEmpty());
    EXPECT_EQ(main->pg_PITY->Model->rowCount(), 0);
}

} // namespace
