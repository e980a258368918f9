// A form that exists only as data: a copy of the shipped data folder gets a declaration PIT-99
// with an attachment PIT/99Z and its spouse copy (which has no files of its own), each written
// only as data files. The program opens, computes, prints, exports and imports them as it does
// its own forms.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/Attachments.h"
#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "forms/ui/FormEditor.h"
#include "import/AttachmentFigures.h"
#include "print/PrintJob.h"
#include "print/PrintList.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"

namespace {

// Copies every file below from into to, keeping relative paths; each target folder is created
// before the copy.
void CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
    }
}

// By default appends to path, otherwise truncates it first. The parent folder is created either
// way, and a failed open fails the test.
void Append(const QString& path, const QByteArray& text, bool append = true) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)));
    f.write(text);
}

// The data files of the new forms; texts the person reads are UTF-8 in layouts and
// Windows-1250 elsewhere, so the definitions keep to plain letters.
const char* const kFormTypes = "TfrmPit_99;deklaracja;PIT-99\n"
                               "TfrmPit_99Z;zalacznik;PIT/99Z\n"
                               "TfrmPit_99ZM;malzonek;PIT/99Z(M);baza=TfrmPit_99Z\n";
// The second and third types are listed as attachments of the first.
const char* const kAttachmentList = "TFRMPIT_99;TFRMPIT_99Z;TFRMPIT_99ZM\r\n";
// Layout of the declaration. The picker marks on 5 and 505 are what the editor test later reads as
// the office name and code fields, and the key fields supply the identifying data.
const char* const kDeclarationLayout = R"(form frmPit_99 "PIT-99 (1) Zeznanie próbne"
page "Strona1"
field 1 masked key=IDEN1 mask="99999999999;1;_" max=11 "NIP / PESEL"
field 4 masked mask="\2\0##;1;_" max=4 taxyear "Rok"
section "A. MIEJSCE I CEL SKŁADANIA"
field 5 text picker=office-name max=240 "Urząd skarbowy"
field 505 text picker=office max=4 "Kod urzędu"
field 6 radio group=6 "1. złożenie zeznania"
field 506 radio group=6 key=IDEN4 "2. korekta zeznania"
section "B. DANE PODATNIKA"
field 8 text key=IDEN2 max=81 "Nazwisko"
field 9 text key=IDEN3 max=30 "Imię"
section "C. DOCHÓD"
field 10 amount "Przychód"
field 11 amount "Koszty"
field 12 amount calc "Dochód"
field 13 count calc "Liczba załączników PIT/99Z"
)";
const char* const kAttachmentLayout = R"(form frmPit_99Z "PIT/99Z (1) Informacja próbna"
field 1 masked key=IDEN1 mask="99999999999;1;_" max=11 "NIP / PESEL"
field 2 text key=IDEN2 max=81 "Nazwisko"
field 3 text key=IDEN3 max=30 "Imię"
field 6 amount "Przychód"
field 7 amount calc "Połowa przychodu"
)";
// The first line is a quoted text on its own. Field 12 is the income floored at 0: 1500.50-500
// gives 1000.5.
const char* const kDeclarationRules = "'Dochod: przychod mniej koszty'\r\n12=MAX(0,[10]-[11])\r\n";
// The half is rounded with DOGROSZA: 301/2 gives 150.5.
const char* const kAttachmentRules = "7=DOGROSZA([6]/2)\r\n";
// Each selected importer adds to field 10 (field 6 from PIT/99Z, field 7 from the spouse copy) and
// adds 1 to the attachment count in field 13.
const char* const kFromAttachments = "SELECT TIntFormImporter=PIT/99Z, TIntFormImporter=PIT/99Z(M)\r\n"
                                     "PARAMETERS FormName=PIT/99Z,FormID=TFRMPIT_99Z\r\n"
                                     "PARAMETERS FormName=PIT/99Z(M),FormID=TFRMPIT_99ZM\r\n"
                                     "CASE TINTFORMIMPORTER, SELECTED=1\r\n10+=[6]\r\n13+=1\r\nENDCASE\r\n"
                                     "CASE TINTFORMIMPORTER, SELECTED=2\r\n10+=[7]\r\n13+=1\r\nENDCASE\r\n";
// The header elements are left for the export to fill, and the attachment element is repeated once
// per matching attachment.
const char* const kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<Deklaracja xmlns="urn:proba:pit-99/">
  <Naglowek>
    <KodFormularza>PIT-99</KodFormularza>
    <CelZlozenia>1</CelZlozenia>
    <Rok>2022</Rok>
    <KodUrzedu/>
  </Naglowek>
  <PozycjeSzczegolowe/>
  <Zalaczniki>
    <Zalacznik_PIT-99Z/>
  </Zalaczniki>
</Deklaracja>
)";
// The file line takes a prefix plus fields 8 and 9, which gives PIT-99_Nowak_Jan.xml. The header
// line maps fields 6, 506, 4 and 505, and the attachment block names only the FRMPIT_99Z type.
const char* const kMapping = "namespace urn:proba:pit-99/\n"
                             "file PIT-99_ 8 9\n"
                             "header 6 506 4 505\n"
                             "in PozycjeSzczegolowe\n  run T 10-13\nend\n"
                             "in Zalaczniki\n"
                             "  attachment repeated Zalacznik_PIT-99Z FRMPIT_99Z\n    run T 6-7\n  end\n"
                             "end\n";

// Each test gets a temporary app folder holding a full copy of the shipped data plus the new
// form's files. Settings are written into the same temporary folder.
class DataOnlyForm : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString data;

    // The type and attachment lists are appended so the shipped entries stay, while every new
    // layout, rule, import, template and map file is written fresh. The app folder is switched
    // only after all files exist.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
        data = dir.filePath(QStringLiteral("_BIN2022"));
        CopyFolder(QStringLiteral(SOURCE_ROOT "/data/_BIN2022"), data);
        Append(data + QStringLiteral("/formularze.dat"), kFormTypes);
        Append(data + QStringLiteral("/zalaczniki.dat"), kAttachmentList);
        Append(data + QStringLiteral("/LAYOUT/frmPit_99.lay"), kDeclarationLayout, false);
        Append(data + QStringLiteral("/LAYOUT/frmPit_99Z.lay"), kAttachmentLayout, false);
        Append(data + QStringLiteral("/EXPR/FRMPIT_99.EXP"), kDeclarationRules, false);
        Append(data + QStringLiteral("/EXPR/FRMPIT_99Z.EXP"), kAttachmentRules, false);
        Append(data + QStringLiteral("/IMPORT/frmPit_99_INT.imp"), kFromAttachments, false);
        Append(data + QStringLiteral("/XMLTEMPL/frmPit_99.xml"), kTemplate, false);
        Append(data + QStringLiteral("/XMLTEMPL/frmPit_99.map"), kMapping, false);
        SetAppFolder(dir.path());
    }
    // Resets the app folder so later tests do not read from the deleted temporary directory.
    void TearDown() override { SetAppFolder(QString()); }
};

TEST_F(DataOnlyForm, OpensComputesPrintsExportsAndImportsWithoutCode) {
    // Known by its type code and by its name; the shipped forms are all still there.
    ASSERT_TRUE(FormTypesProblem().isEmpty()) << FormTypesProblem().toStdString();
    EXPECT_EQ(AllFormTypes().size(), 46);
    const FormType* declaration = FindFormType(QStringLiteral("pit-99"));
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->typeCode(), QStringLiteral("TFRMPIT_99"));
    EXPECT_EQ(declaration->title(), QStringLiteral("PIT-99 (1) Zeznanie próbne"));
    // The spouse copy is listed with the declaration's attachments even though it has no layout or
    // rules of its own; it borrows them through baza=.
    EXPECT_EQ(AttachmentTypesOf(declaration->windowName()), (QStringList{"TFRMPIT_99Z", "TFRMPIT_99ZM"}));
    EXPECT_TRUE(AllowsSpouseVariants(QStringLiteral("TFRMPIT_99")));
    EXPECT_EQ(ToggledSpouseVariant(QStringLiteral("TFRMPIT_99Z")), QStringLiteral("TFRMPIT_99ZM"));
    EXPECT_EQ(AttachmentMenuCaption(QStringLiteral("TFRMPIT_99ZM")), QStringLiteral("PIT/99Z(M)"));

    // Opens: the editor window from the layout, its pickers where the layout marks them, and
    // the rules computing as the person types.
    {
        auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_99"));
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Formularz PIT-99"));
        EXPECT_EQ(w->Entry().taxOfficeCodeField, 505);
        EXPECT_EQ(w->Entry().taxOfficeNameField, 5);
        for (int n : {1, 4, 5, 505, 6, 506, 8, 9, 10, 11, 12, 13})
            EXPECT_NE(w->FieldWidget(n), nullptr) << n;
        EXPECT_FALSE(w->Engine().Rules().isEmpty());
        w->Document().ApplyDocumentText(QStringLiteral("10=1500.50\r\n11=500\r\n"));
        w->Recalculate();
        // 1500.50 minus 500, with the trailing zero dropped.
        EXPECT_EQ(w->Document().GetFieldText(12), QStringLiteral("1000.5"));
    }
    // The spouse copy shows its base form's layout and computes with its base form's rules.
    {
        // The window is titled after the spouse copy's own name. Computing 7 from 6=301 gives
        // 150.5, proving the base form's rules were applied.
        auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_99ZM"));
        w->show();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Formularz PIT/99Z(M)"));
        w->Document().ApplyDocumentText(QStringLiteral("6=301\r\n"));
        w->Recalculate();
        EXPECT_EQ(w->Document().GetFieldText(7), QStringLiteral("150.5"));
    }

    // Imports: the declaration takes its figures from its attachments, the spouse copy's too.
    const QList<AttachmentDocument> attachments = {
        {QStringLiteral("TFRMPIT_99Z"), QStringLiteral("2=Nowak\r\n6=1000\r\n7=500\r\n")},
        {QStringLiteral("TFRMPIT_99ZM"), QStringLiteral("2=Nowak\r\n6=301\r\n7=150.50\r\n")},
    };
    // Field 10 sums 1000 from the taxpayer's attachment (its field 6) and 150.50 from the spouse
    // copy (its field 7), giving 1150.5; field 13 counts 2.
    const QString figures = FiguresFromAttachments(QStringLiteral("TFRMPIT_99"), QString(), attachments);
    EXPECT_TRUE(figures.contains(QStringLiteral("10=1150.5"))) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("13=2"))) << figures.toStdString();

    // Computes and exports: the stored text of the declaration with its attachments.
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_99"));
    doc->ApplyDocumentText(
        QStringLiteral("1=5260250995\r\n4=2022\r\n505=1471\r\n6=1\r\n8=Nowak\r\n9=Jan\r\n") + figures +
        QStringLiteral("11=150.50\r\n"));
    RuleEngine rules(*doc);
    // The rule file is named without a folder and is found in the data folder set up above.
    // Loading also computes: 1150.5-150.50 gives 1000.
    ASSERT_TRUE(rules.LoadRules(QStringLiteral("FRMPIT_99.EXP")));
    EXPECT_EQ(doc->GetFieldText(12), QStringLiteral("1000"));
    const QString text = doc->BuildDocumentText();
    const XmlExportResult xml = ExportDeclarationXml(
        QStringLiteral("TFRMPIT_99"), text,
        {{attachments[0].typeCode, attachments[0].text}, {attachments[1].typeCode, attachments[1].text}});
    ASSERT_TRUE(xml.produced);
    EXPECT_EQ(xml.suggestedFileName, QStringLiteral("PIT-99_Nowak_Jan.xml"));
    // KodUrzedu comes from field 505 through the header mapping, and the P_ elements from the run
    // of fields 10 to 13.
    for (const char* part : {"<KodUrzedu>1471</KodUrzedu>", "<P_10>1150.5", "<P_12>1000</P_12>", "<P_13>2"})
        EXPECT_TRUE(xml.xml.contains(part)) << part << "\n" << xml.xml.toStdString();
    // Only the taxpayer's attachment becomes an element, because the map names the FRMPIT_99Z type
    // only.
    EXPECT_EQ(xml.xml.count("<Zalacznik_PIT-99Z>"), 1); // the taxpayer's; the spouse copy is its own type

    // Prints: the printout generated from the layout, titled and filled.
    const QList<PrintTemplateEntry> list = BuildPrintList(QStringLiteral("TFRMPIT_99"));
    ASSERT_FALSE(list.isEmpty());
    // The last print entry is the printout generated from the layout, since no print template was
    // written for this form.
    ASSERT_TRUE(list.last().fromLayout);
    TScriptPrinter printer;
    QString error;
    ASSERT_TRUE(RunTemplate(list.last(), QStringLiteral("TFRMPIT_99"), text, PrintOptions(), printer, &error))
        << error.toStdString();
    QStringList printed;
    // Collects the trimmed text of every text command on every page, so the checks can look for
    // the title and the surname.
    for (const PrintPage& page : printer.Engine().Pages())
        for (const PrintCommand& c : page.commands)
            if (c.kind == PrintCommand::Text) printed << c.text.trimmed();
    const QString all = printed.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("PIT-99 (1) Zeznanie próbne"))) << all.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Nowak"))) << all.toStdString();
}

} // namespace
