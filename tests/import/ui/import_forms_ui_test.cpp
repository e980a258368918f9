// F11 in the windows of the ledger's clients: a new PIT-28 filled from the ledger's lump-sum
// record (the owner chosen in the person picker), a PIT-28/B added to it and carried into the
// return from the attachment list, and a PIT-4R filled from the company's data. With
// SCREENSHOT_DIR set, the windows are saved there as PNG pictures, a page of the editor each.
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../LedgerFixture.h"
#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "support/StoreFixture.h"

#include "app/ui/AttachmentList.h"
#include "app/ui/StoreEditing.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "forms/ui/PageControl.h"
#include "import/ui/ImportWindows.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"

namespace {

// Saves only when SCREENSHOT_DIR is set and the widget exists, so the tests never depend on the
// pictures.
void Screenshot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("SCREENSHOT_DIR");
    if (dir.isEmpty() || !w) return;
    w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Every page of an editor, one picture each.
void ScreenshotPages(FormEditorWindow* e, const QString& name) {
    // An editor without a page control gives one picture. Otherwise each page is made current,
    // given 20 ms to paint and saved with a 1-based suffix, and the first page is made current
    // again so later steps find the editor as before.
    if (!e->Pages()) {
        Screenshot(e, name);
        return;
    }
    for (int p = 0; p < e->Pages()->count(); ++p) {
        e->Pages()->setCurrentIndex(p);
        QTest::qWait(20);
        Screenshot(e, QStringLiteral("%1_%2").arg(name).arg(p + 1));
    }
    e->Pages()->setCurrentIndex(0);
}

// Confirms the picker that is open next with its first row.
void ConfirmNextPicker(QStringList* captions) {
    // The F11 key press blocks in the picker's modal loop, so the timer must be queued before it.
    // After 150 ms it records the caption, selects row 0 and presses F2 on the list. A failed
    // ASSERT here leaves only the lambda.
    QTimer::singleShot(150, [captions] {
        auto* picker = qobject_cast<TfrmImportPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        captions->append(picker->windowTitle());
        Screenshot(picker, "ledger_person_picker");
        picker->Lista->setCurrentCell(0, 0);
        QTest::keyClick(picker->Lista, Qt::Key_F2);
    });
}

class LedgerWindows : public StoreTest {
protected:
    // The company list names FIRMA1, and KatalogFirmy points straight at it, so no company picker
    // is expected on F11.
    void SetUp() override {
        StoreTest::SetUp();
        konfig = KonfigFor(dbPath);
        QDir(dir.path()).mkpath("KPR/FIRMA1");
        ledger = dir.filePath("KPR/FIRMA1") + "/";
        WriteRecords(dir.filePath("KPR/spisfirm.dat"), {CompanyRecord("Firma", "FIRMA1", "")});
        konfig.SciezkaKPR = dir.filePath("KPR");
        konfig.KatalogFirmy = ledger;
        konfig.KPR_PL = 1;
    }
    TGlobalKonfig konfig;
    QString ledger;
};

TEST_F(LedgerWindows, Pit28FromTheLedgerWithAPartnershipAttachment) {
    WriteCompanyIni(ledger + "firmatxt.ini", "[KPR]\nS1=x\n");
    // The owner's NIP matches the lump-sum record written below.
    RecordBuilder owner = PersonRecord(1, 1, QString::fromUtf8("Łęcka"), "Anna", "1234567890");
    owner.date(164, 12, 3, 1975)
        .address(584,
                 {"POLSKA", "MAZOWIECKIE", "Warszawa", "Polna", "5", "2", "Warszawa", "00-001", "Warszawa"});
    WriteRecords(ledger + "dane_pr8.rek", {owner});
    RecordBuilder lump(13952);
    lump.text(91, "1234567890");
    for (int m = 1; m <= 12; ++m) {
        const int b = 393 + 768 * (m - 1);
        // Twelve months of 10000 in slot 4 give the 120000 expected in field 328.
        lump.amount(b + 10 + 8 * 4, 10000).amount(b + 122 + 8 * 4, 1200);
        lump.amount(b + 638, 1000).amount(b + 646, 300).amount(b + 610, 1000);
    }
    WriteRecords(ledger + "2022p28a.rek", {lump});

    TDane dane(konfig);
    dane.OpenDatabase();
    StoreEditorHost host(dane);
    auto editor = FormEditorWindow::Create("TFRMPIT_28", &host);
    editor->Document().ApplyDocumentText("4=2022\r\n");
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));

    ScriptedInteraction person;
    // Answer 2 chooses the lump-sum ledger among the four choices offered.
    person.pickAnswers = {2}; // the lump-sum ledger
    QStringList captions;
    ConfirmNextPicker(&captions);
    QTest::keyClick(editor.get(), Qt::Key_F11);
    ASSERT_EQ(person.picks.size(), 1);
    EXPECT_EQ(person.picks[0].size(), 4);
    EXPECT_EQ(captions, QStringList{"Wybierz..."});
    EXPECT_EQ(editor->Document().GetFieldText(7), QString::fromUtf8("Łęcka"));
    EXPECT_EQ(editor->Document().GetFieldText(328).toDouble(), 120000); // 12%, carried by the rules
    ScreenshotPages(editor.get(), "pit28_after_f11");

    // Saved, then a PIT-28/B with the taxpayer's share of a partnership's 8,5% revenue.
    dane.SaveDocument(true, editor->Document(), false);
    // Once saved and no longer new, the document can take a PIT-28/B attachment.
    editor->SetIsNew(false);
    QString opened;
    // Runs inside the attachment editor's modal loop. It keeps the text the PIT-28/B opened with,
    // then adds one row, fills it and saves.
    QTimer::singleShot(200, [&] {
        auto* b = qobject_cast<FormEditorWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(b, nullptr);
        opened = b->Document().BuildDocumentText();
        b->Document().AddSeriesRow(1);
        b->Document().ApplyDocumentText("107=5250001122\r\n108=Spółka Polna\r\n109=50\r\n126=24000\r\n");
        ScreenshotPages(b, "pit28b_new");
        b->findChild<QPushButton*>("btn_Zapisz")->click();
    });
    ASSERT_TRUE(OpenEditor(dane, true, "TFRMPIT_28B", true, editor.get()));
    // The owner's surname was carried into the new PIT-28/B as field 3.
    EXPECT_TRUE(opened.contains(QString::fromUtf8("\r\n3=Łęcka\r\n"))) << opened.toStdString();

    TfrmListaZalacznikow list;
    // ShowAttachments is modal. The timer exports all attachments into the return and closes the
    // list, after which 24000 from field 126 is expected in field 340.
    QTimer::singleShot(200, [&] {
        Screenshot(&list, "pit28_attachments");
        list.btn_EksportWszystkie->click();
        list.reject();
    });
    list.ShowAttachments(dane, *editor);
    EXPECT_EQ(editor->Document().GetFieldText(340).toDouble(), 24000); // D.2 at 8,5%
    EXPECT_EQ(editor->Document().GetFieldText(259).toDouble(), 1);
    ScreenshotPages(editor.get(), "pit28_after_attachments");
    editor->close();
}

TEST_F(LedgerWindows, Pit4RFromTheCompanysData) {
    WriteCompanyIni(
        ledger + "firmatxt.ini",
        QString::fromUtf8("[FIRMA]\nNIP=525-000-11-22\n[URZEDY_SKARBOWE]\nPIT-4R=Urząd Skarbowy "
                          "Warszawa-Mokotów\n[URZEDY_SKARBOWE_EKOD]\nPIT-4R=1435\n[OSOBA_PRAWNA]\n"
                          "NAZWA_PELNA1=ABC SPÓŁKA\nNAZWA_PELNA2=Z O.O.\n"));
    TDane dane(konfig);
    dane.OpenDatabase();
    StoreEditorHost host(dane);
    auto editor = FormEditorWindow::Create("TFRMPIT_4R", &host);
    editor->Document().ApplyDocumentText("4=2022\r\n");
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    ScriptedInteraction person;
    // Answer 2 takes the company's data. The NIP loses its dashes, the tax office code goes to
    // 505, and both name lines are joined with a space.
    person.pickAnswers = {2}; // the company's data
    QTest::keyClick(editor.get(), Qt::Key_F11);
    EXPECT_EQ(editor->Document().GetFieldText(1).trimmed(), "5250001122");
    EXPECT_EQ(editor->Document().GetFieldText(505), "1435");
    EXPECT_EQ(editor->Document().GetFieldText(9), QString::fromUtf8("ABC SPÓŁKA Z O.O."));
    ScreenshotPages(editor.get(), "pit4r_after_f11");
    editor->close();
}

} // namespace
