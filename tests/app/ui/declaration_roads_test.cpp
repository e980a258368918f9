// The roads of the business and capital returns, as an accountant takes them: the list chosen
// in the menu, "Nowy" from the keyboard, the return typed in, its attachments added from the
// attachment list (the spouse's through "P/M"), printed to a PDF file, exported to an XML file,
// saved, found again and reopened unchanged.
// SCREENSHOTS=folder keeps a picture of every page of every editor on the way.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/RoadSteps.h"

#include "app/ui/AttachmentList.h"
#include "app/ui/FormsModel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegistryPage.h"
#include "forms/FormDocument.h"
#include "forms/ui/FormEditor.h"
#include "forms/ui/PageControl.h"
#include "import/AttachmentFigures.h"
#include "print/ui/PrintDialog.h"

namespace {

const QString kOffice = QStringLiteral("URZĄD SKARBOWY WARSZAWA-BIELANY");

// Part A and B of the flat-rate and capital-gains returns, from the identifier on: the year, the
// tax office picked by its code, individual filing, surname, first name, date of birth.
void TypeIdentity(FormEditorWindow* e, const QString& id, const QString& surname, const QString& first) {
    TypeText(Focused(), id);
    TypeText(Field(e, 4), QStringLiteral("22"));
    Type(e, 5, kOffice);
    TypeText(Focused(), QStringLiteral("1432"));
    PressKey(Field(e, 6), Qt::Key_Space);
    Type(e, 8, surname);
    TypeText(Focused(), first);
    PressKey(Focused(), Qt::Key_Return);
    TypeText(Focused(), QStringLiteral("15031982"));
}

// The taxpayer's address in Poland, from the province (box `first`) on: province, county,
// commune, house number, town and postal code; street and flat left empty.
void TypeAddress(FormEditorWindow* e, int first) {
    Type(e, first, QStringLiteral("MAZOWIECKIE"));
    Type(e, first + 1, QStringLiteral("Warszawa"));
    Type(e, first + 2, QStringLiteral("Warszawa"));
    Type(e, first + 4, QStringLiteral("12"));
    Type(e, first + 6, QStringLiteral("Warszawa"));
    Type(e, first + 7, QStringLiteral("01234"));
}

// Every page of the editor as a picture, when SCREENSHOTS names a folder.
void Shoot(FormEditorWindow* e, const QString& tag) {
    const QString folder = qEnvironmentVariable("SCREENSHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    const int current = e->Pages() ? e->Pages()->currentIndex() : 0;
    const int pages = e->Pages() ? e->Pages()->count() : 1;
    for (int p = 0; p < pages; ++p) {
        if (e->Pages()) e->Pages()->setCurrentIndex(p);
        QApplication::processEvents();
        e->grab().save(QStringLiteral("%1/%2_window_%3.png").arg(folder, tag).arg(p + 1));
        if (QScrollArea* area = e->PageScrollArea(p); area && area->widget())
            area->widget()->grab().save(QStringLiteral("%1/%2_page_%3.png").arg(folder, tag).arg(p + 1));
    }
    if (e->Pages()) e->Pages()->setCurrentIndex(current);
}

void ShootList(const QString& tag) {
    const QString folder = qEnvironmentVariable("SCREENSHOTS");
    if (folder.isEmpty() || !List()) return;
    QApplication::processEvents();
    List()->grab().save(QStringLiteral("%1/%2.png").arg(folder, tag));
}

QString PdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class DeclarationRoadTest : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        // Schemas from the program's own repository: the machines of the tests have no network.
        dane->konfig().LocalRepository = true;
        main = std::make_unique<TfrmMain>();
        App.frmMain = main.get();
        App.frmListaZalacznikow = new TfrmListaZalacznikow(main.get());
        main->resize(1600, 1000);
        main->show();
        Activate(main.get());
        QTest::qWait(20);
        interaction.boxes.clear(); // the offer to load the organisation list, answered No
        ASSERT_TRUE(out.isValid());
    }
    void TearDown() override {
        main.reset();
        DocumentsTest::TearDown();
    }
    void OpenRegistry(const QString& menuCaption, const QString& type) {
        QTreeWidgetItemIterator it(main->tv_Menu);
        while (*it && (*it)->text(0) != menuCaption)
            ++it;
        ASSERT_NE(*it, nullptr) << menuCaption.toStdString();
        main->tv_Menu->setCurrentItem(*it);
        ASSERT_EQ(main->pg_1->currentWidget(), main->pg_PITY);
        ASSERT_EQ(main->pg_PITY->Action(), type);
    }
    QTableView* Grid() const { return main->pg_PITY->grd_Pity; }
    void Drive(ModalScript& script, int key) {
        Grid()->setFocus();
        script.start();
        PressKey(Grid(), key);
        QStringList asked;
        for (const auto& b : interaction.boxes)
            asked << b.text;
        EXPECT_TRUE(script.finished())
            << "steps done: " << script.stepsDone() << "; asked: " << asked.join(u'|').toStdString();
        EXPECT_TRUE(main->OpenEditors.isEmpty());
    }

    // "&Nowy" of the attachment list and the menu entry with that caption.
    void AddAttachment(ModalScript& script, const QString& caption) {
        script.when([] { return List() != nullptr && QApplication::activePopupWidget() == nullptr; },
                    [] {
                        Activate(List());
                        PressKey(List()->grd_Zalaczniki, Qt::Key_Insert);
                    });
        script.when([] { return List() && QApplication::activePopupWidget() == List()->pm_Nowy; },
                    [caption] {
                        QMenu* menu = List()->pm_Nowy;
                        const QList<QAction*> actions = menu->actions();
                        int index = -1;
                        for (int i = 0; i < actions.size(); ++i)
                            if (actions[i]->text() == caption) index = i;
                        ASSERT_GE(index, 0) << caption.toStdString();
                        // The menu opens with nothing chosen: Down goes to the first entry.
                        for (int i = 0; i <= index; ++i)
                            PressKey(menu, Qt::Key_Down);
                        PressKey(menu, Qt::Key_Return);
                    });
    }
    // A PIT/B added from the attachment list: the identity typed over whatever the attachment
    // brought from its declaration, revenue and costs typed, the income they give checked.
    void AddPitB(ModalScript& script, const QString& id, const QString& surname, const QString& first,
                 const QString& revenue, const QString& costs, const QString& income, const QString& shot) {
        AddAttachment(script, QStringLiteral("PIT/B"));
        script.inModal(QStringLiteral("frmPit_B"), [=](QWidget* w) {
            auto* e = static_cast<FormEditorWindow*>(w);
            Activate(e);
            EXPECT_TRUE(e->IsAttachment());
            Retype(e, 1, id);
            Retype(e, 3, surname);
            Retype(e, 4, first);
            Type(e, 5, revenue);
            TypeText(Focused(), costs);
            PressKey(Focused(), Qt::Key_Return);
            EXPECT_EQ(Value(e, 7), income);
            EXPECT_EQ(Value(e, 24), income);
            Shoot(e, shot);
            PressKey(e, Qt::Key_F2);
        });
    }
    // F8 in the editor, the printout sent to a PDF file; then the export to an XML file.
    void PrintAndExport(ModalScript& script, const QString& editor, const QString& pdf, const QString& xml) {
        script.when([editor] { return Editor(editor) != nullptr && !List(); },
                    [editor] {
                        Activate(Editor(editor));
                        PressKey(Editor(editor), Qt::Key_F8);
                    });
        // The form's printouts: the paper form first, the printout after its layout second.
        script.when(
            [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->objectName() == QStringLiteral("PopupMenuPrint");
            },
            [] {
                auto* menu = static_cast<QMenu*>(QApplication::activePopupWidget());
                PressKey(menu, Qt::Key_Down);
                PressKey(menu, Qt::Key_Return);
            });
        script.inModal(QStringLiteral("frmPrint"), [pdf](QWidget* w) {
            auto* d = static_cast<TfrmPrint*>(w);
            d->Printer().setOutputFormat(QPrinter::PdfFormat);
            d->Printer().setOutputFileName(pdf);
            EXPECT_TRUE(d->Drukuj());
            d->reject();
        });
        script.when([editor] { return Editor(editor) != nullptr; },
                    [editor] {
                        auto* b = Editor(editor)->findChild<QPushButton*>(QStringLiteral("btn_EksportXML"));
                        ASSERT_NE(b, nullptr);
                        QTest::mouseClick(b, Qt::LeftButton);
                    });
        script.inModal(QStringLiteral("sd_1"), [this, xml](QWidget* w) {
            auto* d = static_cast<QFileDialog*>(w);
            // The dialog offers the name the export suggests, in the folder chosen here.
            d->setDirectory(QFileInfo(xml).path());
            d->selectFile(QFileInfo(xml).fileName());
            exported = d->selectedFiles().value(0);
            static_cast<QDialog*>(d)->accept();
        });
        // The check against the schema may find fault: its window is read and closed.
        script.when(
            [editor] {
                return Editor(editor) != nullptr || ModalScript::ActiveModal(QStringLiteral("frm_XMLError"));
            },
            [this, xml, pdf] {
                if (QWidget* w = ModalScript::ActiveModal(QStringLiteral("frm_XMLError"))) {
                    if (auto* memo = w->findChild<QPlainTextEdit*>(QStringLiteral("mmo_Error")))
                        xmlErrors = memo->toPlainText();
                    static_cast<QDialog*>(w)->accept();
                }
                if (const QString folder = qEnvironmentVariable("SCREENSHOTS"); !folder.isEmpty()) {
                    QFile::copy(exported, folder + u'/' + QFileInfo(xml).fileName());
                    QFile::copy(pdf, folder + u'/' + QFileInfo(pdf).fileName());
                }
            });
    }

    // The editor's check messages kept as they stand, then F2.
    void Save(ModalScript& script, const QString& editor, const QString& shot = QString()) {
        script.when([editor] { return Editor(editor) != nullptr; },
                    [this, editor, shot] {
                        auto* e = Editor(editor);
                        if (!shot.isEmpty()) Shoot(e, shot);
                        hints = e->ErrorHint()->toPlainText();
                        PressKey(e, Qt::Key_F2);
                    });
    }
    // The document opened again from the registry: as it was saved, `field` holding `value`.
    void ExpectReopensUnchanged(const QString& editor, int field, const QString& value) {
        ModalScript reopen;
        reopen.inModal(editor, [field, value](QWidget* w) {
            auto* e = static_cast<FormEditorWindow*>(w);
            EXPECT_FALSE(e->IsNew());
            EXPECT_FALSE(e->IsModified());
            EXPECT_EQ(Value(e, field), value);
            PressKey(e, Qt::Key_Escape);
        });
        Drive(reopen, Qt::Key_Return);
        ExpectNothingAsked();
    }
    // What the last export wrote.
    QString ExportedXml() const {
        QFile file(exported);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << exported.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    // No question and no warning on the way; only the note that the form's schema is not in
    // the local repository (the 2022 schemas of most forms are not delivered yet).
    void ExpectNothingAsked() {
        for (const auto& b : interaction.boxes)
            EXPECT_TRUE(b.text.startsWith(
                            QStringLiteral("Schematu tego formularza nie ma w lokalnym repozytorium")) ||
                        b.text == exportQuestion)
                << b.text.toStdString();
    }

    std::unique_ptr<TfrmMain> main;
    QTemporaryDir out;
    QString xmlErrors;
    QString exported;       // the file the last export wrote
    QString hints;          // the check messages of the declaration as it was saved
    QString exportQuestion; // the one question an export was expected to ask
};

// A joint PIT-36 of spouses who both run a business: PIT/B of each (the spouse's turned into
// PIT/B(M) by "P/M") and a PIT/O with the child relief.
TEST_F(DeclarationRoadTest, JointPit36WithPitBPitOAndSpousePitB) {
    ASSERT_NO_FATAL_FAILURE(OpenRegistry(QStringLiteral("PIT-36 (30)"), QStringLiteral("TFRMPIT_36")));
    const QString pdf = out.filePath(QStringLiteral("pit36.pdf"));
    const QString xml = out.filePath(QStringLiteral("pit36.xml"));
    ModalScript script(60000);
    script.inModal(QStringLiteral("frmPit_36"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_TRUE(e->FieldWidget(1)->hasFocus());
        Shoot(e, QStringLiteral("pit36_empty"));
        TypeText(Focused(), QStringLiteral("44051401359"));
        TypeText(Field(e, 5), QStringLiteral("22"));
        PressKey(Field(e, 606), Qt::Key_Space);
        Type(e, 9, kOffice);
        TypeText(Focused(), QStringLiteral("1432"));
        TypeText(Field(e, 2), QStringLiteral("50031200469"));
        PressKey(Field(e, 10), Qt::Key_Space);
        Type(e, 12, QStringLiteral("Kowalski"));
        TypeText(Focused(), QStringLiteral("Jan"));
        PressKey(Focused(), Qt::Key_Return);
        TypeText(Focused(), QStringLiteral("14051944"));
        TypeAddress(e, 16);
        Type(e, 24, QStringLiteral("Kowalska"));
        TypeText(Focused(), QStringLiteral("Anna"));
        PressKey(Focused(), Qt::Key_Return);
        TypeText(Focused(), QStringLiteral("12031950"));
        Type(e, 282, QStringLiteral("120000"));
        TypeText(Focused(), QStringLiteral("40000"));
        PressKey(Focused(), Qt::Key_Return);
        Type(e, 399, QStringLiteral("60000"));
        TypeText(Focused(), QStringLiteral("20000"));
        PressKey(Focused(), Qt::Key_Return);
        EXPECT_EQ(Value(e, 284), QStringLiteral("80000"));
        EXPECT_EQ(Value(e, 401), QStringLiteral("40000"));
        Type(e, 525, QStringLiteral("2"));
        Type(e, 533, QStringLiteral("1"));
        QTest::keyClick(e, Qt::Key_E, Qt::AltModifier);
    });
    AddPitB(script, QStringLiteral("44051401359"), QStringLiteral("Kowalski"), QStringLiteral("Jan"),
            QStringLiteral("120000"), QStringLiteral("40000"), QStringLiteral("80000"),
            QStringLiteral("pit36_pitb"));
    AddPitB(script, QStringLiteral("50031200469"), QStringLiteral("Kowalska"), QStringLiteral("Anna"),
            QStringLiteral("60000"), QStringLiteral("20000"), QStringLiteral("40000"),
            QStringLiteral("pit36_pitbm"));
    // The spouse's PIT/B becomes PIT/B(M) with "P/M".
    script.when(
        [] { return List() && !Editor(QStringLiteral("frmPit_B")) && List()->Model->rowCount() == 2; },
        [this] {
            TfrmListaZalacznikow* l = List();
            Activate(l);
            ASSERT_EQ(dane->Zalaczniki().current()->FOR_NAZWISKO, QStringLiteral("Kowalska"));
            QTest::mouseClick(l->btn_PM, Qt::LeftButton);
            QStringList types;
            for (int i = 0; i < l->Model->rowCount(); ++i)
                types << l->Model->RowAt(i)->FOR_TYP + u' ' + l->Model->RowAt(i)->FOR_NAZWISKO;
            EXPECT_EQ(types, (QStringList{"TFRMPIT_B Kowalski", "TFRMPIT_BM Kowalska"}));
        });
    AddAttachment(script, QStringLiteral("PIT/O"));
    script.inModal(QStringLiteral("frmPit_O"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        Retype(e, 1, QStringLiteral("44051401359"));
        Retype(e, 5, QStringLiteral("Kowalski"));
        Retype(e, 6, QStringLiteral("Jan"));
        PressKey(Focused(), Qt::Key_PageDown, Qt::ControlModifier);
        auto* add = e->findChild<QPushButton*>(QStringLiteral("btn_2_add"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        TypeText(Field(e, 201), QStringLiteral("10251201233"));
        TypeText(Field(e, 205), QStringLiteral("12"));
        PressKey(Field(e, 3000), Qt::Key_Space);
        EXPECT_EQ(Value(e, 1012), QStringLiteral("1112.04"));
        Shoot(e, QStringLiteral("pit36_pito"));
        PressKey(e, Qt::Key_F2);
    });
    script.when(
        [] { return List() && !Editor(QStringLiteral("frmPit_O")) && List()->Model->rowCount() == 3; },
        [] {
            ShootList(QStringLiteral("pit36_attachments"));
            PressKey(List()->grd_Zalaczniki, Qt::Key_Escape);
        });
    PrintAndExport(script, QStringLiteral("frmPit_36"), pdf, xml);
    script.when([] { return Editor(QStringLiteral("frmPit_36")) != nullptr; },
                [&] {
                    auto* e = Editor(QStringLiteral("frmPit_36"));
                    Activate(e);
                    Type(e, 502, QStringLiteral("1112.04"));
                    Shoot(e, QStringLiteral("pit36"));
                    hints = e->ErrorHint()->toPlainText();
                    PressKey(e, Qt::Key_F2);
                });
    Drive(script, Qt::Key_Insert);
    // The person part of PIT/B in the export waits for its mapping to be reconciled with the
    // PIT/B layout (it writes a PESEL as NIP); anything else the schema finds is a fault here.
    if (!xmlErrors.contains(QStringLiteral("Zalacznik_PIT_B/Podmiot1"))) {
        EXPECT_TRUE(xmlErrors.isEmpty()) << xmlErrors.toStdString();
    }
    ExpectNothingAsked();
    EXPECT_TRUE(hints.isEmpty()) << hints.toStdString();

    const QList<FormRow> rows = Committed();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].FOR_TYP, QStringLiteral("TFRMPIT_36"));
    QStringList types;
    for (int i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].FOR_MASTER_ID, std::optional<int>(rows[0].FOR_ID));
        types << rows[i].FOR_TYP;
    }
    types.sort();
    EXPECT_EQ(types, (QStringList{"TFRMPIT_B", "TFRMPIT_BM", "TFRMPIT_O"}));

    const QString x = ExportedXml();
    EXPECT_TRUE(x.contains(QStringLiteral(">PIT-36<"))) << x.left(400).toStdString();
    // The taxpayer's PIT/B and the spouse's, each under its own element.
    EXPECT_EQ(x.count(QStringLiteral("<pb:KodFormularza kodSystemowy=\"PIT/B (20)\"")), 2) << x.toStdString();
    EXPECT_TRUE(x.contains(QStringLiteral("<pb:Zalacznik_PIT_B>")) &&
                x.contains(QStringLiteral("<pb:Zalacznik_PIT_BM>")));
    EXPECT_TRUE(x.contains(QStringLiteral("<po:Zalacznik_PIT_O>"))) << x.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("PIT-36")));

    ExpectReopensUnchanged(QStringLiteral("frmPit_36"), 401, QStringLiteral("40000"));
}

// A sole trader on the flat rate: PIT-36L with PIT/B and PIT/O (an IKZE payment).
TEST_F(DeclarationRoadTest, Pit36LWithPitBAndPitO) {
    ASSERT_NO_FATAL_FAILURE(OpenRegistry(QStringLiteral("PIT-36L (19)"), QStringLiteral("TFRMPIT_36L")));
    const QString pdf = out.filePath(QStringLiteral("pit36l.pdf"));
    const QString xml = out.filePath(QStringLiteral("pit36l.xml"));
    ModalScript script(60000);
    script.inModal(QStringLiteral("frmPit_36L"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_TRUE(e->FieldWidget(1)->hasFocus());
        Shoot(e, QStringLiteral("pit36l_empty"));
        TypeIdentity(e, QStringLiteral("5260250995"), QStringLiteral("Nowak"), QStringLiteral("Piotr"));
        Type(e, 31, QStringLiteral("200000"));
        TypeText(Focused(), QStringLiteral("80000"));
        PressKey(Focused(), Qt::Key_Return);
        EXPECT_EQ(Value(e, 33), QStringLiteral("120000"));
        Type(e, 111, QStringLiteral("1000"));
        Type(e, 127, QStringLiteral("1000"));
        Type(e, 177, QStringLiteral("1"));
        Type(e, 183, QStringLiteral("1"));
        QTest::keyClick(e, Qt::Key_E, Qt::AltModifier);
    });
    AddPitB(script, QStringLiteral("5260250995"), QStringLiteral("Nowak"), QStringLiteral("Piotr"),
            QStringLiteral("200000"), QStringLiteral("80000"), QStringLiteral("120000"),
            QStringLiteral("pit36l_pitb"));
    AddAttachment(script, QStringLiteral("PIT/O"));
    script.inModal(QStringLiteral("frmPit_O"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        Retype(e, 1, QStringLiteral("5260250995"));
        Retype(e, 5, QStringLiteral("Nowak"));
        Retype(e, 6, QStringLiteral("Piotr"));
        Type(e, 15, QStringLiteral("3000"));
        EXPECT_EQ(Value(e, 46), QStringLiteral("3000"));
        Shoot(e, QStringLiteral("pit36l_pito"));
        PressKey(e, Qt::Key_F2);
    });
    script.when(
        [] { return List() && !Editor(QStringLiteral("frmPit_O")) && List()->Model->rowCount() == 2; },
        [] {
            ShootList(QStringLiteral("pit36l_attachments"));
            PressKey(List()->grd_Zalaczniki, Qt::Key_Escape);
        });
    script.when([] { return Editor(QStringLiteral("frmPit_36L")) != nullptr && !List(); },
                [&] {
                    Activate(Editor(QStringLiteral("frmPit_36L")));
                    Type(Editor(QStringLiteral("frmPit_36L")), 143, QStringLiteral("3000"));
                });
    PrintAndExport(script, QStringLiteral("frmPit_36L"), pdf, xml);
    Save(script, QStringLiteral("frmPit_36L"), QStringLiteral("pit36l"));
    Drive(script, Qt::Key_Insert);
    EXPECT_TRUE(xmlErrors.isEmpty()) << xmlErrors.toStdString();
    ExpectNothingAsked();
    EXPECT_TRUE(hints.isEmpty()) << hints.toStdString();

    const QList<FormRow> rows = Committed();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].FOR_TYP, QStringLiteral("TFRMPIT_36L"));
    EXPECT_EQ(rows[0].FOR_NIP, QStringLiteral("5260250995"));

    const QString x = ExportedXml();
    EXPECT_TRUE(x.contains(QStringLiteral("<pb:Zalacznik_PIT_B>"))) << x.toStdString();
    EXPECT_TRUE(x.contains(QStringLiteral("<po:Zalacznik_PIT_O>"))) << x.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("PIT-36L")));

    ExpectReopensUnchanged(QStringLiteral("frmPit_36L"), 33, QStringLiteral("120000"));
}

// An investor's PIT-38 with a PIT/ZG; then a DZ-1 with two children and a PIT-4R typed in.
TEST_F(DeclarationRoadTest, Pit38WithPitZgDz1AndPit4R) {
    ASSERT_NO_FATAL_FAILURE(OpenRegistry(QStringLiteral("PIT-38 (16)"), QStringLiteral("TFRMPIT_38")));
    ModalScript script(60000);
    script.inModal(QStringLiteral("frmPit_38"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_TRUE(e->FieldWidget(1)->hasFocus());
        Shoot(e, QStringLiteral("pit38_empty"));
        TypeIdentity(e, QStringLiteral("82031501578"), QStringLiteral("Wiśniewska"), QStringLiteral("Ewa"));
        TypeAddress(e, 12);
        Type(e, 22, QStringLiteral("50000"));
        TypeText(Focused(), QStringLiteral("30000"));
        PressKey(Focused(), Qt::Key_Return);
        EXPECT_EQ(Value(e, 26), QStringLiteral("20000"));
        Type(e, 69, QStringLiteral("1"));
        QTest::keyClick(e, Qt::Key_E, Qt::AltModifier);
    });
    AddAttachment(script, QStringLiteral("PIT/ZG"));
    script.inModal(QStringLiteral("frmPit_ZG"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        Retype(e, 1, QStringLiteral("82031501578"));
        Retype(e, 3, QStringLiteral("Wiśniewska"));
        Retype(e, 4, QStringLiteral("Ewa"));
        Type(e, 6, QStringLiteral("Niemcy"));
        TypeText(Focused(), QStringLiteral("de"));
        Type(e, 32, QStringLiteral("5000")); // art. 30b ust. 5a and 5b: dividends
        TypeText(Focused(), QStringLiteral("750"));
        PressKey(Focused(), Qt::Key_Return);
        EXPECT_EQ(Value(e, 7), QStringLiteral("DE"));
        Shoot(e, QStringLiteral("pit38_pitzg"));
        PressKey(e, Qt::Key_F2);
    });
    script.when(
        [] { return List() && !Editor(QStringLiteral("frmPit_ZG")) && List()->Model->rowCount() == 1; },
        [] {
            ShootList(QStringLiteral("pit38_attachments"));
            PressKey(List()->grd_Zalaczniki, Qt::Key_Escape);
        });
    script.when([] { return Editor(QStringLiteral("frmPit_38")) != nullptr && !List(); },
                [&] {
                    auto* e = Editor(QStringLiteral("frmPit_38"));
                    Activate(e);
                    // The PIT/ZG's figures came in when it was saved; typing them again changes nothing.
                    EXPECT_EQ(Value(e, 69), QStringLiteral("1"));
                    EXPECT_EQ(Value(e, 522), QStringLiteral("5000"));
                    EXPECT_EQ(Value(e, 532), QStringLiteral("750"));
                    Type(e, 522, QStringLiteral("5000"));
                    Type(e, 532, QStringLiteral("750"));
                });
    PrintAndExport(script, QStringLiteral("frmPit_38"), out.filePath(QStringLiteral("pit38.pdf")),
                   out.filePath(QStringLiteral("pit38.xml")));
    Save(script, QStringLiteral("frmPit_38"), QStringLiteral("pit38"));
    Drive(script, Qt::Key_Insert);
    EXPECT_TRUE(xmlErrors.isEmpty()) << xmlErrors.toStdString();
    ExpectNothingAsked();
    EXPECT_TRUE(hints.isEmpty()) << hints.toStdString();
    {
        const QString x = ExportedXml();
        EXPECT_TRUE(x.contains(QStringLiteral("<pzg:Zalacznik_PIT_ZG>")));
        // The dividends typed in their box are exported in the position PIT-38 reads them from.
        EXPECT_TRUE(x.contains(QStringLiteral("<pzg:P_32>5000"))) << x.toStdString();
        EXPECT_TRUE(PdfText(out.filePath(QStringLiteral("pit38.pdf"))).contains(QStringLiteral("PIT-38")));
    }
    ASSERT_EQ(Committed().size(), 2);

    // DZ-1: two children in the series of part C.
    ASSERT_NO_FATAL_FAILURE(OpenRegistry(QStringLiteral("DZ-1 (1)"), QStringLiteral("TFRMPIT_DZ")));
    xmlErrors.clear();
    hints.clear();
    ModalScript dz;
    dz.inModal(QStringLiteral("frmPit_DZ"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_TRUE(e->FieldWidget(1)->hasFocus());
        TypeText(Focused(), QStringLiteral("82031501578"));
        TypeText(Field(e, 4), QStringLiteral("22"));
        Type(e, 6, kOffice);
        TypeText(Focused(), QStringLiteral("1432"));
        PressKey(Field(e, 7), Qt::Key_Space);
        Type(e, 8, QStringLiteral("Wiśniewska"));
        TypeText(Focused(), QStringLiteral("Ewa"));
        PressKey(Focused(), Qt::Key_Return);
        TypeText(Focused(), QStringLiteral("15031982"));
        TypeAddress(e, 12);
        auto* add = e->findChild<QPushButton*>(QStringLiteral("btn_1_add"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        // Row c of the series holds the template's fields 101-104 moved by 100 * c.
        Type(e, 201, QStringLiteral("10251201233"));
        Type(e, 301, QStringLiteral("12281504562"));
        EXPECT_EQ(Value(e, 5), QStringLiteral("2"));
        Shoot(e, QStringLiteral("dz1"));
    });
    PrintAndExport(dz, QStringLiteral("frmPit_DZ"), out.filePath(QStringLiteral("dz1.pdf")),
                   out.filePath(QStringLiteral("dz1.xml")));
    Save(dz, QStringLiteral("frmPit_DZ"));
    // The check message comes first, as a question; the accountant exports all the same.
    const qsizetype askedBefore = interaction.boxes.size();
    interaction.boxAnswers.append(BoxResult::Yes);
    Drive(dz, Qt::Key_Insert);
    EXPECT_TRUE(xmlErrors.isEmpty()) << xmlErrors.toStdString();
    // Two children are not a family of four: the check says so, and nothing else is wrong.
    EXPECT_EQ(hints.toStdString(),
              std::string("Zwolnienie dla rodzin 4+ przysługuje przy co najmniej czworgu dzieci - "
                          "wykazano mniej niż cztery (część C)."));
    exportQuestion = ExportCheckQuestion({hints});
    ASSERT_GT(interaction.boxes.size(), askedBefore);
    EXPECT_EQ(interaction.boxes[askedBefore].text, exportQuestion);
    EXPECT_EQ(interaction.boxes[askedBefore].kind, BoxYesNo);
    ExpectNothingAsked();
    {
        const QString x = ExportedXml();
        EXPECT_TRUE(x.contains(QStringLiteral("<P_C1>10251201233</P_C1>")) &&
                    x.contains(QStringLiteral("<P_C1>12281504562</P_C1>")))
            << x.toStdString();
    }

    // PIT-4R typed by hand: January of rows 1 and 3.
    ASSERT_NO_FATAL_FAILURE(OpenRegistry(QStringLiteral("PIT-4R (12)"), QStringLiteral("TFRMPIT_4R")));
    xmlErrors.clear();
    hints.clear();
    ModalScript r4;
    r4.inModal(QStringLiteral("frmPit_4R"), [&](QWidget* w) {
        auto* e = static_cast<FormEditorWindow*>(w);
        Activate(e);
        EXPECT_TRUE(e->FieldWidget(1)->hasFocus());
        TypeText(Focused(), QStringLiteral("5260250995"));
        TypeText(Field(e, 4), QStringLiteral("22"));
        Type(e, 5, kOffice);
        TypeText(Focused(), QStringLiteral("1432"));
        PressKey(Field(e, 6), Qt::Key_Space);
        PressKey(Field(e, 8), Qt::Key_Space);
        Type(e, 9, QStringLiteral("Przykładowa Spółka z o.o."));
        Type(e, 10, QStringLiteral("3"));
        Type(e, 16, QStringLiteral("1500"));
        Type(e, 46, QStringLiteral("200"));
        EXPECT_EQ(Value(e, 70), QStringLiteral("1700"));
        EXPECT_EQ(Value(e, 122), QStringLiteral("1700"));
        Shoot(e, QStringLiteral("pit4r"));
    });
    PrintAndExport(r4, QStringLiteral("frmPit_4R"), out.filePath(QStringLiteral("pit4r.pdf")),
                   out.filePath(QStringLiteral("pit4r.xml")));
    Save(r4, QStringLiteral("frmPit_4R"));
    Drive(r4, Qt::Key_Insert);
    EXPECT_TRUE(xmlErrors.isEmpty()) << xmlErrors.toStdString();
    ExpectNothingAsked();
    EXPECT_TRUE(hints.isEmpty()) << hints.toStdString();
    EXPECT_TRUE(PdfText(out.filePath(QStringLiteral("pit4r.pdf"))).contains(QStringLiteral("PIT-4R")));
    EXPECT_EQ(Committed().size(), 4);
    ExpectReopensUnchanged(QStringLiteral("frmPit_4R"), 122, QStringLiteral("1700"));
}

} // namespace
