// The import's windows: the picker's search, and F11 in a new PIT-37 filling the client's
// identity from last year's database through the picker. With SCREENSHOT_DIR set, the windows
// are saved there as PNG pictures.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "app/ui/AttachmentList.h"
#include "app/ui/StoreEditing.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "import/ui/ImportWindows.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

// Writes a PNG only when SCREENSHOT_DIR is set to a non-empty value and a widget is given, so
// ordinary runs leave no files. grab() renders the widget as it is now, and the file is named
// after the second argument.
void Screenshot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("SCREENSHOT_DIR");
    if (dir.isEmpty() || !w) return;
    w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The three companies are in the order the picker shows them. The tests below expect the search
// "kow" to land on row 1, "Kowalski i Syn", and not on row 2, whose directory NOWKOW also contains
// those letters.
PickerRequest Companies() {
    PickerRequest r;
    r.kind = PickerRequest::Kind::Company;
    r.caption = "Wybierz firmę Welkor...";
    r.columns = {"Firma", "Katalog", "Info"};
    r.rows = {{"Adamska Ewa", "ADAM", ""}, {"Kowalski i Syn", "KOWAL", "2022"}, {"Nowak", "NOWKOW", ""}};
    r.searchable = true;
    return r;
}

// The first letter is typed into the list, not the edit. The edit then reads "kow" after only "ow"
// was typed into it, so the list must pass typed characters on to the search edit.
TEST(ImportPicker, TypingSearchesAndTakesBackWhatFindsNothing) {
    TfrmImportPicker picker(Companies());
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.Lista->setFocus();
    QTest::keyClicks(picker.Lista, "k");
    QTest::keyClicks(picker.ed_SeekCompanyName, "ow");
    EXPECT_EQ(picker.ed_SeekCompanyName->text(), "kow");
    EXPECT_EQ(picker.Lista->currentRow(), 1);
    // "kowq" matches no row, so the picker takes the last character back and the selection stays
    // on row 1.
    QTest::keyClicks(picker.ed_SeekCompanyName, "q");
    EXPECT_EQ(picker.ed_SeekCompanyName->text(), "kow");
    Screenshot(&picker, "company_picker");
    // Down moves focus back to the list and empties the search text, but the row that was found
    // stays current.
    QTest::keyClick(picker.ed_SeekCompanyName, Qt::Key_Down);
    EXPECT_TRUE(picker.Lista->hasFocus());
    EXPECT_EQ(picker.ed_SeekCompanyName->text(), ""); // leaving the edit empties it
    EXPECT_EQ(picker.Lista->currentRow(), 1);
}

// Execute runs a modal loop, so each key press is queued with a zero-delay timer that fires inside
// that loop. Execute returns the chosen row (2) on Enter and -1 on Escape. The second call needs
// its own timer because the first timer has already fired.
TEST(ImportPicker, EnterConfirmsEscapeCancels) {
    TfrmImportPicker picker(Companies());
    QTimer::singleShot(0, [&] {
        picker.Lista->setCurrentCell(2, 0);
        QTest::keyClick(picker.Lista, Qt::Key_Return);
    });
    EXPECT_EQ(picker.Execute(), 2);
    QTimer::singleShot(0, [&] { QTest::keyClick(picker.Lista, Qt::Key_Escape); });
    EXPECT_EQ(picker.Execute(), -1);
}

// The months value is a bit mask in which bit n stands for list item n. The starting 0b101 checks
// items 0 and 2. After item 0 is unchecked and item 11 is checked, the result is (1 << 2) | (1 <<
// 11) = 4 + 2048 = 2052. The year is typed with blanks around it, and the expected 2022 shows that
// they are trimmed.
TEST(AskYearMonths, ReturnsTheCheckedMonths) {
    TfrmAskYearMonths window;
    int year = 2021, months = 0b101;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(window.lvwMonths->item(2)->checkState(), Qt::Checked);
        window.lvwMonths->item(0)->setCheckState(Qt::Unchecked);
        window.lvwMonths->item(11)->setCheckState(Qt::Checked);
        window.cbxYear->setEditText(" 2022 ");
        Screenshot(&window, "year_months");
        window.findChild<QPushButton*>("btn_Pobierz")->click();
    });
    // AskYearAndMonths blocks until the timer's lambda clicks btn_Pobierz. It then returns true
    // and writes the year and the mask back through the references.
    ASSERT_TRUE(window.AskYearAndMonths(year, months, QString()));
    EXPECT_EQ(year, 2022);
    EXPECT_EQ(months, (1 << 2) | (1 << 11));
}

// StoreTest supplies dbPath and dir, which the tests below use for the current database and for
// last year's file.
class ImportWindows : public StoreTest {};

TEST_F(ImportWindows, F11FillsANewPit37FromLastYearsDatabase) {
    TGlobalKonfig konfig = KonfigFor(dbPath);
    // Last year's database is a separate file in the temporary folder. It holds two PIT-37
    // documents, and only KOWALSKA's has field 52. ASSERT_NO_FATAL_FAILURE stops the test if
    // building that database failed.
    UseLastYear(konfig, dir.filePath("last.fb"));
    ASSERT_NO_FATAL_FAILURE(MakeLastYearDatabase(
        konfig, {{"TFRMPIT_37",
                  QString::fromUtf8("1=80010112345\r\n12=KOWALSKA\r\n13=ANNA\r\n22=Łódź\r\n52=54000\r\n")},
                 {"TFRMPIT_37", QStringLiteral("1=75030354321\r\n12=NOWAK\r\n13=JAN\r\n22=Kraków\r\n")}}));
    TDane dane(konfig);
    dane.OpenDatabase();
    StoreEditorHost host(dane);
    auto editor = FormEditorWindow::Create("TFRMPIT_37", &host);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));

    // The scripted person answers the question of which importer to use with the first choice. It
    // also records every list it was offered in picks, which the checks below read.
    ScriptedInteraction person;
    person.pickAnswers = {0}; // the first importer: last year's PIT-37
    QStringList captions;
    int rows = 0;
    // The 100 ms delay lets the F11 handler open the picker as a modal window before the lambda
    // looks for it. F2 takes the selected row, which closes the picker and lets the key press
    // below return.
    QTimer::singleShot(100, [&] {
        auto* picker = qobject_cast<TfrmImportPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        captions << picker->windowTitle();
        rows = picker->Lista->rowCount();
        // Rows are sorted by surname, so row 1 is NOWAK even though NOWAK's document was stored
        // second.
        picker->Lista->setCurrentCell(1, 0); // ordered by surname: KOWALSKA, NOWAK
        Screenshot(picker, "last_year_picker");
        QTest::keyClick(picker->Lista, Qt::Key_F2);
    });
    // The key press is handled at once, and it does not return until both the importer choice and
    // the modal picker are finished.
    QTest::keyClick(editor.get(), Qt::Key_F11);
    ASSERT_EQ(person.picks.size(), 1);
    EXPECT_EQ(person.picks[0][0], "Dane z ubiegłorocznego zeznania PIT-37");
    EXPECT_EQ(captions, QStringList{"Wybierz formularz PIT-37"});
    EXPECT_EQ(rows, 2);
    // Fields 12 and 22 come from NOWAK's record. Field 52=54000 exists only in KOWALSKA's record,
    // so its absence shows that the unselected row left nothing behind.
    const QString text = editor->Document().BuildDocumentText();
    EXPECT_TRUE(text.contains("\r\n12=NOWAK\r\n"));
    EXPECT_TRUE(text.contains("\r\n22=Kraków\r\n"));
    EXPECT_FALSE(text.contains("52=54000"));
    // The short wait lets the editor repaint the imported values before the screenshot is taken.
    QTest::qWait(50);
    Screenshot(editor.get(), "pit37_after_f11");
    editor->close();
}

TEST_F(ImportWindows, AttachmentTakesTheIdentityAndGivesItsTotals) {
    TGlobalKonfig konfig = KonfigFor(dbPath);
    TDane dane(konfig);
    dane.OpenDatabase();
    StoreEditorHost host(dane);
    auto declaration = FormEditorWindow::Create("TFRMPIT_37", &host);
    // The declaration is saved to the database and then marked as no longer new, so the window
    // holds a stored document before a PIT/O is opened from it.
    declaration->Document().ApplyDocumentText("1=80010112345\r\n12=KOWALSKA\r\n13=ANNA\r\n5=2022\r\n");
    dane.SaveDocument(true, declaration->Document(), false);
    declaration->SetIsNew(false);
    declaration->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(declaration.get()));

    // A new PIT/O opens with the declaration's identity; a deduction typed in is saved with it.
    QString opened;
    // The PIT/O editor opens as a modal window. The lambda captures the text it started with,
    // types a deduction into field 11 and saves with btn_Zapisz. Saving ends the modal loop, which
    // lets OpenEditor below return.
    QTimer::singleShot(200, [&] {
        auto* pitO = qobject_cast<FormEditorWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(pitO, nullptr);
        opened = pitO->Document().BuildDocumentText();
        pitO->Document().ApplyDocumentText("11=1500\r\n");
        Screenshot(pitO, "pit_o_new");
        pitO->findChild<QPushButton*>("btn_Zapisz")->click();
    });
    ScriptedInteraction person;
    ASSERT_TRUE(OpenEditor(dane, true, "TFRMPIT_O", true, declaration.get()));
    // The surname from the declaration's field 12 appears in the PIT/O's field 5, so identity
    // fields are mapped by meaning rather than copied by number. The PESEL stays field 1 and stays
    // first.
    EXPECT_TRUE(opened.contains("\r\n5=KOWALSKA\r\n")) << opened.toStdString();
    EXPECT_TRUE(opened.startsWith("1=80010112345\r\n"));

    // "ze wszystkich załączników" carries the PIT/O total into the declaration.
    TfrmListaZalacznikow list;
    // btn_EksportWszystkie pushes the totals of every attachment into the declaration. reject then
    // closes the list window, so that ShowAttachments, which blocks, returns.
    QTimer::singleShot(200, [&] {
        list.btn_EksportWszystkie->click();
        list.reject();
    });
    list.ShowAttachments(dane, *declaration);
    const QString text = declaration->Document().BuildDocumentText();
    // The PIT/O's 11=1500 reaches the declaration as field 124. Field 152 is set to 1 by the same
    // export.
    EXPECT_TRUE(text.contains("\r\n124=1500\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\n152=1\r\n"));
    Screenshot(declaration.get(), "pit37_after_attachments");
    declaration->close();
}

} // namespace
