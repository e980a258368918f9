// The document windows on a real database: the registry page (filter, sorting, remark, copy,
// delete, refresh), the attachment list, the stored-document picker and the ledger company page.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

#include "support/DaneAccess.h"
#include "support/FormTypesFile.h"
#include "support/QtPrint.h"
#include "support/RoadSteps.h"

#include "app/ui/AttachmentList.h"
#include "app/ui/CompanyPage.h"
#include "app/ui/FormsModel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegistryPage.h"
#include "app/ui/SelectFormWindow.h"
#include "app/ui/StoreEditing.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "util/CodePage.h"
#include "util/Folders.h"

namespace {

// Reads the display text of every row the model reports, top to bottom, so a whole column can be
// compared with one QStringList. On an empty model the result is an empty list.
QStringList Column(const TFormsModel& model, int column) {
    QStringList cells;
    for (int r = 0; r < model.rowCount(); ++r)
        cells << model.data(model.index(r, column), Qt::DisplayRole).toString();
    return cells;
}

// Answers the remark question with `text` (or cancels it when null).
void AnswerRemark(ModalScript& script, const std::optional<QString>& text) {
    // Queues one step: once a QInputDialog is the active modal window, its title and label are
    // checked and it is answered. Each call adds one answer, so two calls match two later Uwagi
    // clicks in that order.
    script.when([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()) != nullptr; },
                [text] {
                    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Notatka"));
                    EXPECT_EQ(dialog->labelText(), QStringLiteral("Wpisz treść notatki:"));
                    // An empty optional cancels the dialog; this is the path on which the stored
                    // remark must stay as it was.
                    if (!text) {
                        dialog->reject();
                        return;
                    }
                    dialog->setTextValue(*text);
                    dialog->accept();
                });
}

class RegistryTest : public DocumentsTest {
protected:
    // Writes FOR_FIRMA through the store's own connection and open transaction, so the change is
    // pending together with the inserted rows and reaches the page after Commit.
    void SetFirma(int id, const QString& firma) {
        TDaneTestAccess::BazaDanych(*dane).execute(
            TDaneTestAccess::Transakcja(*dane),
            QStringLiteral("update FORMS set FOR_FIRMA = ? where FOR_ID = ?"), {firma, id});
    }
};

// Three PIT-37 rows, one PIT-36 and one PIT/O hung on the KOWALSKI PIT-37. The attachment has a
// master, so the lists show 3 rows for PIT-37 and 4 for all types, not 5.
TEST_F(RegistryTest, FilterAndSortingRequeryTheList) {
    const int kowalski = Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("KOWALSKI"));
    Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("NOWAK"), std::nullopt, {}, {}, {},
           QStringLiteral("5912345678"));
    Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("KOWALCZYK"));
    Insert(QStringLiteral("TFRMPIT_36"), QStringLiteral("ZIELIŃSKI"));
    Insert(QStringLiteral("TFRMPIT_O"), QStringLiteral("KOWALSKI"), kowalski); // an attachment: never listed
    SetFirma(kowalski, QStringLiteral("KOWAL"));
    Commit();

    TRegistryPage page(konfig);
    page.SetFilter(true);
    EXPECT_TRUE(page.FilterOn());
    EXPECT_TRUE(page.lbl_Filtr->isHidden()); // on, but nothing narrows the list yet
    EXPECT_EQ(page.pnl_Filtr->height(), 80);
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    EXPECT_EQ(page.Model->rowCount(), 3);
    EXPECT_TRUE(page.btn_Nowy->isEnabled());
    EXPECT_EQ(page.Model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "NIP/PESEL");
    EXPECT_EQ(page.Model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Kontekst KPR");

    // The name (surname, then first name) or the identifier beginning with the text, in any letter case.
    page.ed_Filter->setText(QStringLiteral("kow"));
    EXPECT_EQ(page.Model->rowCount(), 2);
    EXPECT_FALSE(page.lbl_Filtr->isHidden());
    EXPECT_EQ(page.lbl_Tytul->text(), QStringLiteral("Kartoteka dokumentów - PIT-37"));
    // Only NOWAK was inserted with the identifier 5912345678, so this prefix leaves that single
    // row.
    page.ed_Filter->setText(QStringLiteral("59123"));
    EXPECT_EQ(Column(*page.Model, 1), QStringList{"NOWAK JAN"});
    page.ed_Filter->clear();
    EXPECT_TRUE(page.lbl_Filtr->isHidden());
    // The company condition comes with the combo.
    dane->SetCompanyContext(QStringLiteral("KOWAL"));
    // Index 1 makes the store's company context the condition. Only the KOWALSKI PIT-37 carries
    // KOWAL, so one row remains.
    page.cbb_DlaFirm->setCurrentIndex(1);
    EXPECT_EQ(Column(*page.Model, 4), QStringList{"KOWAL"});
    // A type chosen in the tree keeps the condition the filter shows; all types: no "Nowy".
    page.ShowDocuments(QStringLiteral("TFRMPIT_ALL"));
    EXPECT_EQ(page.CompanyCondition(), QStringLiteral("KOWAL"));
    EXPECT_EQ(page.Model->rowCount(), 1);
    EXPECT_FALSE(page.btn_Nowy->isEnabled());
    // Index 0 drops the company condition: three PIT-37 rows plus one PIT-36 give 4.
    page.cbb_DlaFirm->setCurrentIndex(0);
    page.ShowDocuments(QStringLiteral("TFRMPIT_ALL"));
    EXPECT_EQ(page.Model->rowCount(), 4);

    page.cbb_DlaFirm->setCurrentIndex(1);
    page.ed_Filter->setText(QStringLiteral("x"));
    // Switching the filter off also empties the edit and resets the combo, so the list returns to
    // all 4 rows although both a text and a company were set.
    page.SetFilter(false);
    EXPECT_TRUE(page.lbl_Filtr->isHidden());
    EXPECT_TRUE(page.ed_Filter->isHidden());
    EXPECT_EQ(page.ed_Filter->text(), QString());
    EXPECT_EQ(page.cbb_DlaFirm->currentIndex(), 0);
    EXPECT_EQ(page.CompanyCondition(), QString());
    EXPECT_LT(page.pnl_Filtr->height(), 80);
    EXPECT_EQ(page.Model->rowCount(), 4);

    // A new column sorts ascending, the same one again descending; the title turns green.
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    // The chosen order is written both to the store and to konfig.Sortowanie.
    page.SortByColumn(1);
    EXPECT_EQ(dane->SortOrder(), QStringLiteral("FOR_NAZWISKO ASC"));
    EXPECT_EQ(konfig.Sortowanie, QStringLiteral("FOR_NAZWISKO ASC"));
    EXPECT_EQ(Column(*page.Model, 1), (QStringList{"KOWALCZYK JAN", "KOWALSKI JAN", "NOWAK JAN"}));
    EXPECT_EQ(page.Model->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              QColor(0, 128, 0));
    page.SortByColumn(1);
    EXPECT_EQ(dane->SortOrder(), QStringLiteral("FOR_NAZWISKO DESC"));
    EXPECT_EQ(Column(*page.Model, 1).first(), QStringLiteral("NOWAK JAN"));
    // A different column starts ascending again, and the previous header loses its colour, so only
    // the sorted column is marked.
    page.SortByColumn(2);
    EXPECT_EQ(dane->SortOrder(), QStringLiteral("FOR_TYP ASC"));
    EXPECT_FALSE(page.Model->headerData(1, Qt::Horizontal, Qt::ForegroundRole).isValid());
    page.SortByColumn(0);
    EXPECT_EQ(dane->SortOrder(), QStringLiteral("FOR_NIP ASC"));
    // Identifiers compare as text: ascending puts 44051401359 before 5912345678, because '4'
    // precedes '5', although the first number is larger.
    EXPECT_EQ(Column(*page.Model, 0).first(), QStringLiteral("44051401359"));
}

TEST_F(RegistryTest, CopyDeleteRemarkAndRefresh) {
    // The source carries data, a remark, notes and a company, plus three attachments of different
    // types, so the copy can be checked field by field and attachment by attachment.
    const int source = Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("KOWALSKI"), std::nullopt,
                              QStringLiteral("1=44051401359\r\n12=KOWALSKI\r\n"), QStringLiteral("uwaga"),
                              QStringLiteral("notatki"));
    SetFirma(source, QStringLiteral("KOWAL"));
    for (const char* type : {"TFRMPIT_O", "TFRMPIT_D", "TFRMPIT_2K"})
        Insert(QString::fromLatin1(type), QStringLiteral("KOWALSKI"), source,
               QStringLiteral("4=%1\r\n").arg(type));
    Commit();

    TRegistryPage page(konfig);
    page.ShowDocuments(QStringLiteral("TFRMPIT_37"));
    ASSERT_EQ(page.Model->rowCount(), 1);
    page.UtworzKopie();
    EXPECT_TRUE(interaction.boxes.isEmpty()); // no question
    ASSERT_EQ(page.Model->rowCount(), 2);

    const QList<FormRow> mains = Committed(QStringLiteral("FOR_MASTER_ID is null"));
    ASSERT_EQ(mains.size(), 2);
    const FormRow& copy = mains[1];
    EXPECT_EQ(dane->Forms().current()->FOR_ID, copy.FOR_ID); // the copy is the current row
    EXPECT_EQ(copy.FOR_DATA_WYPELNIENIA, QDate::currentDate());
    for (auto field : {&FormRow::FOR_TYP, &FormRow::FOR_NIP, &FormRow::FOR_NAZWISKO, &FormRow::FOR_DANE,
                       &FormRow::FOR_UWAGI, &FormRow::FOR_NOTATKI, &FormRow::FOR_FIRMA})
        EXPECT_EQ(copy.*field, mains[0].*field);
    // Both attachment lists are sorted by type before the pairwise checks, because the order the
    // query returns is not relied on.
    QList<FormRow> copied = Committed(QStringLiteral("FOR_MASTER_ID = %1").arg(copy.FOR_ID));
    QList<FormRow> kept = Committed(QStringLiteral("FOR_MASTER_ID = %1").arg(source));
    const auto byType = [](const FormRow& a, const FormRow& b) { return a.FOR_TYP < b.FOR_TYP; };
    std::sort(copied.begin(), copied.end(), byType);
    std::sort(kept.begin(), kept.end(), byType);
    ASSERT_EQ(copied.size(), 3);
    ASSERT_EQ(kept.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copied[i].FOR_DANE, kept[i].FOR_DANE);
        EXPECT_EQ(copied[i].FOR_TYP, kept[i].FOR_TYP);
        // Only the main document gets today's date; the copied attachments keep the date they had
        // on the source.
        EXPECT_EQ(copied[i].FOR_DATA_WYPELNIENIA, QDate(2023, 3, 1)); // attachments keep their dates
    }

    // Deleting asks first; No keeps the document.
    interaction.boxAnswers = {BoxResult::No};
    page.Usun();
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].kind, int(BoxYesNo));
    EXPECT_EQ(interaction.boxes[0].caption, QStringLiteral("Kasowanie dokumentu"));
    // The question names the document it is about.
    EXPECT_TRUE(interaction.boxes[0].text.startsWith(QStringLiteral("Dokument: PIT-37 - ")));
    EXPECT_TRUE(interaction.boxes[0].text.endsWith(
        QStringLiteral("\n\nWraz z dokumentem skojarzone z nim\nzałączniki zostaną "
                       "automatycznie usunięte.\nCzy na pewno usunąć wskazany dokument?")));
    // No leaves all 8 committed rows: the source and its copy, each with three attachments.
    EXPECT_EQ(Committed().size(), 8);
    interaction.boxAnswers = {BoxResult::Yes};
    page.Usun(); // the copy, current since it was made
    // Yes removes the copy together with its three attachments, 8 - 4 = 4, and the source is the
    // only main document left.
    EXPECT_EQ(Committed().size(), 4);
    EXPECT_EQ(Committed(QStringLiteral("FOR_MASTER_ID is null")).first().FOR_ID, source);

    // The remark: cancelled changes nothing, accepted is committed.
    ModalScript script;
    AnswerRemark(script, std::nullopt);
    AnswerRemark(script, QStringLiteral("Do sprawdzenia"));
    // The script starts before the two calls, so each modal dialog finds its answer waiting: the
    // first is cancelled, the second accepted.
    script.start();
    page.Uwagi();
    page.Uwagi();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(Committed(QStringLiteral("FOR_ID = %1").arg(source)).first().FOR_UWAGI,
              QStringLiteral("Do sprawdzenia"));
    // Only the source is listed now, and the remark column shows the new text without a manual
    // reload.
    EXPECT_EQ(Column(*page.Model, 5), QStringList{"Do sprawdzenia"});

    // "Odśwież" drops what is pending.
    Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("NIEZAPISANY"));
    // RequeryDocuments reads inside the open transaction and shows the uncommitted row, giving 2.
    // After Odswiez only the committed one is left.
    page.RequeryDocuments();
    EXPECT_EQ(page.Model->rowCount(), 2);
    page.Odswiez();
    EXPECT_EQ(page.Model->rowCount(), 1);

    // An empty list: the row buttons are off and do nothing.
    interaction.boxes.clear();
    page.ShowDocuments(QStringLiteral("TFRMPIT_38"));
    EXPECT_EQ(page.Model->rowCount(), 0);
    EXPECT_FALSE(page.btn_Usun->isEnabled());
    // The slots are called directly, past the disabled buttons. They must neither ask nor change
    // anything, so there is still no box and there are still 4 committed rows.
    page.Usun();
    page.UtworzKopie();
    page.Uwagi();
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_EQ(Committed().size(), 4);
}

// ---------------------------------------------------------------------------------------------

class AttachmentListTest : public DocumentsTest {
protected:
    // The declaration of `id` as the current row of the document list.
    void Select(int id) {
        // Empty arguments query every document without narrowing, so locate can reach any id. The
        // ASSERT only returns from this helper; the calling test goes on.
        dane->QueryDocuments(QString(), QString(), QString(), QString());
        ASSERT_TRUE(dane->Forms().locate(id));
    }
    static void SelectRow(TfrmListaZalacznikow* list, int row) { SelectGridRow(list->grd_Zalaczniki, row); }
};

TEST_F(AttachmentListTest, NothingToShowIsSaidAndTheListStaysClosed) {
    // The program folder is a fresh temporary one holding only the shipped form types, so the
    // attachment definition file is missing on the first call.
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("_BIN2022"));
    SetAppFolder(data.path());
    CopyShippedFormTypes(data.filePath(QStringLiteral("_BIN2022")));
    TfrmListaZalacznikow list;
    list.ShowAttachments(*dane, QStringLiteral("FRMPIT_37"));
    ASSERT_EQ(interaction.boxes.size(), 1); // no zalaczniki.dat: the file error
    EXPECT_EQ(interaction.boxes[0].kind, int(BoxError));
    EXPECT_TRUE(interaction.boxes[0].text.contains(QStringLiteral("zalaczniki.dat")));

    // The file is written under an upper-case name, while the error named it in lower case. The
    // next round gives an information box instead of a file error, so the file was read.
    QFile f(data.filePath(QStringLiteral("_BIN2022/ZALACZNIKI.DAT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TFRMPIT_37\r\n");
    f.close();
    // A type named in the file and one that is not both get the same information box, and the list
    // window is not left visible.
    for (const char* name : {"FRMPIT_37", "FRMPIT_38"}) {
        interaction.boxes.clear();
        list.ShowAttachments(*dane, QString::fromLatin1(name));
        ASSERT_EQ(interaction.boxes.size(), 1) << name;
        EXPECT_EQ(interaction.boxes[0].text,
                  QStringLiteral("Dla tego typu dokumentu nie przewidziano załączników."));
        EXPECT_EQ(interaction.boxes[0].caption, QStringLiteral("Informacja"));
    }
    EXPECT_FALSE(list.isVisible());
}

TEST_F(AttachmentListTest, ChangesStayInTheDeclarationsTransaction) {
    const int pit36 = Insert(QStringLiteral("TFRMPIT_36"), QStringLiteral("KOWALSKI"));
    // The PIT/B carries data, a remark and notes, so the copy made inside the list can be checked
    // against it. before holds the committed rows for the comparison at the end.
    const int pitB = Insert(QStringLiteral("TFRMPIT_B"), QStringLiteral("KOWALSKI"), pit36,
                            QStringLiteral("1=44051401359\r\n111=Firma A\r\n211=Firma B\r\n"),
                            QStringLiteral("uwaga"), QStringLiteral("notatki"));
    Insert(QStringLiteral("TFRMPIT_O"), QStringLiteral("KOWALSKI"), pit36);
    Commit();
    const QList<FormRow> before = Committed();
    Select(pit36);

    TfrmListaZalacznikow list;
    ModalScript script;
    // The checks run while ShowAttachments below shows the list modally; that call returns only
    // after btn_Zamknij closes it.
    script.when([] { return List() != nullptr; },
                [&] {
                    TfrmListaZalacznikow* l = List();
                    EXPECT_EQ(l->windowTitle(), QStringLiteral("Załączniki do zeznania PIT-36"));
                    EXPECT_EQ(l->pm_Nowy->actions().size(), 26);
                    EXPECT_EQ(Column(*l->Model, 2), (QStringList{"PIT/B", "PIT/O"}));
                    // P/M switches PIT/B to the spouse's form and back; PIT/O has no spouse form.
                    SelectRow(l, 0);
                    l->btn_PM->click();
                    EXPECT_EQ(Column(*l->Model, 2), (QStringList{"PIT/B(M)", "PIT/O"}));
                    l->btn_PM->click();
                    EXPECT_EQ(Column(*l->Model, 2)[0], QStringLiteral("PIT/B"));
                    SelectRow(l, 1);
                    l->btn_PM->click();
                    EXPECT_EQ(dane->DocumentById(l->Model->RowAt(1)->FOR_ID)->FOR_TYP,
                              QStringLiteral("TFRMPIT_O"));

                    // A copy: the same form filled in the same way, today's, without notes and remark.
                    SelectRow(l, 0);
                    l->btn_Kopia->click();
                    ASSERT_EQ(l->Model->rowCount(), 3);
                    // After copying, the grid's current row is the copy, which is why it is read
                    // through currentIndex.
                    const FormRow* copy = l->Model->RowAt(l->grd_Zalaczniki->currentIndex().row());
                    ASSERT_NE(copy, nullptr);
                    EXPECT_NE(copy->FOR_ID, pitB);
                    EXPECT_EQ(copy->FOR_TYP, QStringLiteral("TFRMPIT_B"));
                    EXPECT_EQ(dane->DocumentText(copy->FOR_ID), before[1].FOR_DANE);
                    EXPECT_EQ(copy->FOR_MASTER_ID, std::optional<int>(pit36));
                    EXPECT_EQ(copy->FOR_DATA_WYPELNIENIA, QDate::currentDate());
                    EXPECT_EQ(copy->FOR_UWAGI, QString());
                    EXPECT_EQ(dane->DocumentById(copy->FOR_ID)->FOR_NOTATKI, QString());
                    // Only the original PIT/B has a remark; the copy and the PIT/O show empty
                    // cells.
                    EXPECT_EQ(Column(*l->Model, 4), (QStringList{"uwaga", "", ""}));

                    // Deleting asks; No keeps the row, Yes takes it.
                    interaction.boxAnswers = {BoxResult::No, BoxResult::Yes};
                    PressKey(l->grd_Zalaczniki, Qt::Key_Delete);
                    EXPECT_EQ(l->Model->rowCount(), 3);
                    EXPECT_EQ(interaction.boxes.last().caption, QStringLiteral("Usuwanie dokumentu"));
                    EXPECT_EQ(interaction.boxes.last().text,
                              QStringLiteral("Czy na pewno usunąć wskazany dokument?"));
                    PressKey(l->grd_Zalaczniki, Qt::Key_Delete);
                    EXPECT_EQ(l->Model->rowCount(), 2);

                    // The export to the declaration runs its import definition and asks nothing.
                    const qsizetype boxes = interaction.boxes.size();
                    l->btn_EksportWszystkie->click();
                    EXPECT_EQ(interaction.boxes.size(), boxes);
                    l->btn_Zamknij->click();
                });
    script.start();
    list.ShowAttachments(*dane, QStringLiteral("FRMPIT_36"));
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());

    // Nothing is committed by the list: the declaration's editor decides.
    dane->CommitAndRefresh(false);
    const QList<FormRow> after = Committed();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].FOR_TYP, before[i].FOR_TYP);
        EXPECT_EQ(after[i].FOR_UWAGI, before[i].FOR_UWAGI);
    }
}

TEST_F(AttachmentListTest, RemarkSurvivesEditingAndCopiesOpenWithoutTheSourcesNotes) {
    const int pit37 = Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("KOWALSKI"));
    // The attachment's text is built by FormDocument from a few fields, and the attachment is
    // stored with notes but no remark.
    auto pito = FormDocument::create(QStringLiteral("TFRMPIT_O"));
    pito->ApplyDocumentText(QStringLiteral("1=44051401359\r\n5=KOWALSKI\r\n6=JAN\r\n"));
    Insert(QStringLiteral("TFRMPIT_O"), QStringLiteral("KOWALSKI"), pit37, pito->BuildDocumentText(), {},
           QStringLiteral("notatki źródła"));
    Commit();
    Select(pit37);

    TfrmListaZalacznikow list;
    // Starts as a non-empty marker, so if the copy's editor never opens, the final check against
    // an empty string fails.
    QString notesOfCopy = QStringLiteral("<not opened>");
    ModalScript script;
    script.when([] { return List() != nullptr; },
                [] {
                    TfrmListaZalacznikow* l = List();
                    SelectRow(l, 0);
                    // The click opens the remark dialog, which is answered by the step
                    // AnswerRemark queues next.
                    l->btn_Uwagi->click(); // answered below
                });
    AnswerRemark(script, QStringLiteral("po zmianie"));
    // Back in the list with the remark shown: open the attachment and save it.
    script.when([] { return List() && Column(*List()->Model, 4) == QStringList{"po zmianie"}; },
                [] { PressKey(List()->grd_Zalaczniki, Qt::Key_Return); });
    script.inModal(QStringLiteral("frmPit_O"), [](QWidget* editor) {
        auto* e = static_cast<FormEditorWindow*>(editor);
        // The editor shows the stored notes of the attachment; field 3 is then changed and saved.
        EXPECT_EQ(e->Notes(), QStringLiteral("notatki źródła"));
        e->Document().SetFieldText(3, QStringLiteral("NR-1"));
        e->findChild<QPushButton*>(QStringLiteral("btn_Zapisz"))->click();
    });
    script.when([] { return List() && !ModalScript::ActiveModal(QStringLiteral("frmPit_O")); },
                [] {
                    TfrmListaZalacznikow* l = List();
                    EXPECT_EQ(Column(*l->Model, 4), QStringList{"po zmianie"});
                    // The remark survived the editor's save. The copy made next becomes current,
                    // so F2 opens it.
                    l->btn_Kopia->click();
                    PressKey(l->grd_Zalaczniki, Qt::Key_F2); // the copy is current
                });
    script.inModal(QStringLiteral("frmPit_O"), [&](QWidget* editor) {
        auto* e = static_cast<FormEditorWindow*>(editor);
        // The copy's notes are recorded here and checked after ShowAttachments returns; the edited
        // field 3 did carry over to the copy.
        notesOfCopy = e->Notes();
        EXPECT_EQ(e->Document().GetFieldText(3), QStringLiteral("NR-1"));
        interaction.boxAnswers = {BoxResult::Yes}; // should the close question come
        e->reject();
    });
    script.when([] { return List() && !ModalScript::ActiveModal(QStringLiteral("frmPit_O")); },
                [] { List()->reject(); });
    script.start();
    list.ShowAttachments(*dane, QStringLiteral("FRMPIT_37"));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(notesOfCopy, QString());

    // true keeps what the list and the editors did: the original keeps its remark, notes and
    // edited field, while the copy has neither remark nor notes.
    dane->CommitAndRefresh(true);
    const QList<FormRow> attachments = Committed(QStringLiteral("FOR_MASTER_ID = %1").arg(pit37));
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].FOR_UWAGI, QStringLiteral("po zmianie"));
    EXPECT_EQ(attachments[0].FOR_NOTATKI, QStringLiteral("notatki źródła"));
    EXPECT_TRUE(attachments[0].FOR_DANE.contains(QStringLiteral("3=NR-1\r\n")));
    EXPECT_EQ(attachments[1].FOR_UWAGI, QString());
    EXPECT_EQ(attachments[1].FOR_NOTATKI, QString());
}

// ---------------------------------------------------------------------------------------------

TEST_F(DocumentsTest, StoredDocumentPickerGivesTheLinesOfTheChosenDocument) {
    // Two PIT-37 rows and one PIT-36; the picker must list only the two PIT-37 rows.
    Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("NOWAK"), std::nullopt,
           QStringLiteral("1=2\r\n12=NOWAK\r\n"));
    Insert(QStringLiteral("TFRMPIT_37"), QStringLiteral("ADAMSKI"), std::nullopt,
           QStringLiteral("12=ADAMSKI\r\n5=2022\r\n"));
    Insert(QStringLiteral("TFRMPIT_36"), QStringLiteral("BABACKI"));
    Commit();

    TfrmSelectForm picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Wybierz dokument do pobrania"));
    // The type is given in lower case and still selects the PIT-37 documents.
    picker.SetFormType(QStringLiteral("tfrmpit_37"));
    picker.SetCaptionText(QStringLiteral("PIT-37"));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Wybierz formularz PIT-37"));
    EXPECT_EQ(picker.btn_Zatwierdz->text(), QStringLiteral("F2 Zatwierdź"));
    ModalScript script;
    script.inModal(QStringLiteral("frmSelectForm"), [&](QWidget*) {
        // ADAMSKI comes first although it was inserted after NOWAK; row 1 is NOWAK, confirmed with
        // F2.
        EXPECT_EQ(Column(*picker.Model, 1), (QStringList{"ADAMSKI JAN", "NOWAK JAN"}));
        SelectGridRow(picker.grd_Dokumenty, 1);
        PressKey(picker.grd_Dokumenty, Qt::Key_F2);
    });
    script.inModal(QStringLiteral("frmSelectForm"),
                   [&](QWidget*) { PressKey(picker.grd_Dokumenty, Qt::Key_Escape); });
    script.start();
    EXPECT_TRUE(picker.Execute());
    // Result is NOWAK's stored text split at CRLF, without an empty piece after the last line
    // break.
    EXPECT_EQ(picker.Result, (QStringList{"1=2", "12=NOWAK"}));
    // A second run ended with Escape returns false and leaves Result empty rather than holding the
    // previous lines.
    EXPECT_FALSE(picker.Execute());
    EXPECT_TRUE(picker.Result.isEmpty());
}

// ---------------------------------------------------------------------------------------------

class CompanyPageTest : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        ASSERT_TRUE(ledger.isValid());
        // Each test writes its own company list into this temporary ledger folder with WriteList.
        konfig.SciezkaKPR = ledger.path();
        konfig.KPR_PL = 0; // Mazovia, as the fixture
    }
    void WriteList(const QByteArray& bytes) {
        QFile f(ledger.filePath(QStringLiteral("spisfirm.dat")));
        // Truncate replaces any earlier list, so each LoadCompanyList sees only the bytes written
        // last.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray Fixture() {
        QFile f(QStringLiteral(SOURCE_ROOT "/tests/import/fixtures/spisfirm.dat"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir ledger;
};

TEST_F(CompanyPageTest, OneCompanyIsChosenAtOnceMoreWaitForThePerson) {
    TCompanyPage page(konfig);
    QSignalSpy changed(&page, &TCompanyPage::companyChanged);
    // A missing list file is silent: no rows and no box.
    page.LoadCompanyList(); // no file
    EXPECT_EQ(page.grd_Lista->rowCount(), 0);
    EXPECT_TRUE(interaction.boxes.isEmpty());

    // The first 103 bytes give a list with exactly one company, and it is chosen without the
    // person. The store context, konfig name and folder, the label and the companyChanged signal
    // all follow it.
    WriteList(Fixture().left(103));
    page.LoadCompanyList();
    EXPECT_EQ(page.CompanyFolder(), QStringLiteral("LACKA"));
    EXPECT_EQ(dane->CompanyContext(), QStringLiteral("LACKA"));
    EXPECT_EQ(konfig.NazwaFirmy, QStringLiteral("Łącka Ewa - Usługi Księgowe"));
    // The company folder is the ledger path with a trailing separator from AddBackslash, then the
    // company's folder and a slash.
    EXPECT_EQ(konfig.KatalogFirmy, AddBackslash(ledger.path()) + QStringLiteral("LACKA/"));
    EXPECT_EQ(page.lbl_AktualnaFirma->text(), konfig.NazwaFirmy);
    EXPECT_EQ(changed.last()[1].toString(), QStringLiteral("LACKA"));

    // With three companies none is chosen, and the earlier choice is cleared from the page, the
    // store and konfig.
    WriteList(Fixture());
    page.LoadCompanyList();
    EXPECT_EQ(page.grd_Lista->rowCount(), 3);
    EXPECT_EQ(page.grd_Lista->item(2, 0)->text(), QStringLiteral("ŻÓŁW Sp. z o.o. (trzydzieści z"));
    EXPECT_EQ(page.CompanyFolder(), QString());
    EXPECT_EQ(dane->CompanyContext(), QString());
    EXPECT_EQ(konfig.KatalogFirmy, QString());
    // Choosing row 1 sets KOWAL. The disconnect button then clears both the store's context and
    // the label.
    page.ChooseCompany(1);
    EXPECT_EQ(dane->CompanyContext(), QStringLiteral("KOWAL"));
    page.btn_Odlacz->click();
    EXPECT_EQ(dane->CompanyContext(), QString());
    EXPECT_EQ(page.lbl_AktualnaFirma->text(), QString());

    // A damaged list: the error, the companies before the damage, none chosen.
    WriteList(Fixture().left(103 + 50));
    // 153 bytes hold the first entry whole and part of the next. The whole entry is listed but not
    // chosen, although it is the only one.
    page.LoadCompanyList();
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].kind, int(BoxError));
    EXPECT_EQ(page.grd_Lista->rowCount(), 1);
    EXPECT_EQ(page.CompanyFolder(), QString());
}

TEST_F(CompanyPageTest, SearchChoosesAsTypedAndRefusesWhatMatchesNothing) {
    WriteList(Fixture());
    // The main window's pages read the program's settings.
    GlobalKonfig().SciezkaKPR = konfig.SciezkaKPR;
    GlobalKonfig().KPR_PL = konfig.KPR_PL;
    TfrmMain main;
    TCompanyPage& page = *main.pg_KPRList;
    page.LoadCompanyList();
    main.show();
    // The company page is brought up through its menu action, and the window is made active so
    // that key events reach the focused grid.
    main.RunMenuAction(QStringLiteral("PG_KPRLIST"));
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_TRUE(page.grd_Lista->hasFocus());

    // Typing in the grid goes on in the search edit.
    TypeText(page.grd_Lista, QStringLiteral("ż"));
    EXPECT_TRUE(page.ed_SeekCompanyName->hasFocus());
    EXPECT_EQ(page.ed_SeekCompanyName->text(), QStringLiteral("ż"));
    // A single "ż" already selects the ŻÓŁW entry, and the main window's panel shows its name and
    // folder.
    EXPECT_EQ(page.CompanyFolder(), QStringLiteral("ZOLW"));
    EXPECT_EQ(main.pnl_CurrentCompany->text(),
              QStringLiteral(" Bieżąca firma: ŻÓŁW Sp. z o.o. (trzydzieści z, Katalog: ZOLW"));
    page.ed_SeekCompanyName->clear();
    TypeText(page.ed_SeekCompanyName, QStringLiteral("kow"));
    EXPECT_EQ(page.CompanyFolder(), QStringLiteral("KOWAL"));
    // A key that would leave no match is removed from the edit, and the choice stays KOWAL.
    TypeText(page.ed_SeekCompanyName, QStringLiteral("x")); // matches nothing: taken back
    EXPECT_EQ(page.ed_SeekCompanyName->text(), QStringLiteral("kow"));
    EXPECT_EQ(page.CompanyFolder(), QStringLiteral("KOWAL"));

    // Enter goes to the first document list; leaving the edit empties it.
    PressKey(page.ed_SeekCompanyName, Qt::Key_Return);
    // The first document list is the PITY page, on action index 2 with the TFRMPIT_37 type.
    EXPECT_EQ(main.pg_1->currentWidget(), main.pg_PITY);
    EXPECT_EQ(main.CurrentAction, 2);
    EXPECT_EQ(main.pg_PITY->Action(), QStringLiteral("TFRMPIT_37"));
    EXPECT_EQ(page.ed_SeekCompanyName->text(), QString());

    page.Disconnect();
    // After disconnecting, the main window's panel prompts for a company instead of naming one.
    EXPECT_EQ(main.pnl_CurrentCompany->text(), QStringLiteral(" Wybierz firmę Welkor ..."));
    main.close();
}

} // namespace
