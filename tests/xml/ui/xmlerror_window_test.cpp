// The schema error window and the clipboard export around it.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "xml/FixtureRepository.h"

#include "util/Folders.h"
#include "xml/ui/XmlErrorWindow.h"
#include "xml/ui/XmlExportCommand.h"

namespace {

// The report uses CRLF line ends; the window shows it with single newlines.
const QString kMessage = QStringLiteral("Linia:7\r\nElement 'Rok': '20' is not valid.\r\n<Rok>20</Rok>");

TEST(XmlErrorWindow, ShowsCopiesAndMailsTheReport) {
    Tfrm_XMLError w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Straszny error"));
    // An empty file name means the report came from a clipboard export, so btn_Select stays
    // disabled.
    w.SetError(kMessage, QStringLiteral("frmPit_37_long"), QString());
    auto* memo = w.findChild<QPlainTextEdit*>(QStringLiteral("mmo_Error"));
    ASSERT_TRUE(memo);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->toPlainText(),
              QStringLiteral("Linia:7\nElement 'Rok': '20' is not valid.\n<Rok>20</Rok>"));
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("btn_Select"))->isEnabled()); // clipboard: no file

    QApplication::clipboard()->clear();
    w.findChild<QPushButton*>(QStringLiteral("btn_Schowek"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), memo->toPlainText());

    // The mail link goes to SupportAddress. Its subject ends with the form name cut to 10
    // characters: "frmPit_37_long" becomes "frmPit_37_". The body is the shown report, three
    // newlines and the program's signature.
    const QUrl link = w.MailLink();
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), Tfrm_XMLError::SupportAddress);
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Błąd parsowania dokumentu XML frmPit_37_"));
    EXPECT_EQ(
        query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
        QStringLiteral(
            "Linia:7\nElement 'Rok': '20' is not valid.\n<Rok>20</Rok>\n\n\nWysłane z programu Sumaris"));

    // Calling SetError again with a file name enables btn_Select, and FileName returns that path.
    w.SetError(kMessage, QStringLiteral("frmPit_37"), QStringLiteral("/tmp/PIT-37_Kowalski_Jan.xml"));
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("btn_Select"))->isEnabled());
    EXPECT_EQ(w.FileName(), QStringLiteral("/tmp/PIT-37_Kowalski_Jan.xml"));
}

// A repository whose PIT-37 copy is our test schema.
QString testRepository(const QTemporaryDir& dir) {
    // The test schema is copied under frmPit_37.xsd, the name the PIT-37 check looks for in the
    // repository.
    const QString repo = MakeFixtureRepository(dir.filePath(QStringLiteral("Repozytorium")));
    QFile::copy(QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/test_pit37.xsd"),
                repo + QStringLiteral("/frmPit_37.xsd"));
    return repo;
}

TEST(XmlExportCommand, ClipboardExportValidatesTheClipboardText) {
    ScriptedInteraction person;
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QTemporaryDir dir;
    XmlExportRequest request;
    request.typeCode = QStringLiteral("TFRMPIT_37");
    request.toClipboard = true;
    request.validation.repositoryFolder = testRepository(dir);
    const QString good =
        QStringLiteral("1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=Kowalski\r\n"
                       "13=Jan\r\n14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n"
                       "20=1\r\n22=WARSZAWA\r\n23=00-001\r\n138=0\r\n");
    request.declarationText = good;
    // With no error window passed and a valid document, the XML goes to the clipboard, no file
    // name is set, and the outcome message names the clipboard.
    XmlExportOutcome outcome = RunXmlExport(nullptr, request, nullptr);
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.valid);
    EXPECT_TRUE(outcome.fileName.isEmpty());
    EXPECT_EQ(outcome.message, QStringLiteral("Dokument XML pomyślnie zapisano w SCHOWKU SYSTEMOWYM."));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("<?xml")));
    EXPECT_TRUE(
        QApplication::clipboard()->text().contains(QStringLiteral("<etd:Nazwisko>Kowalski</etd:Nazwisko>")));

    // Invalid: the error window opens with the report; the clipboard keeps the document.
    Tfrm_XMLError window;
    QString shown;
    // The zero-delay timer fires once events are processed while RunXmlExport shows the window. It
    // reads the report and rejects the window so the call can return.
    QTimer::singleShot(0, &window, [&] {
        shown = window.findChild<QPlainTextEdit*>(QStringLiteral("mmo_Error"))->toPlainText();
        window.reject();
    });
    // The appended line overrides box 5, so Rok becomes 20, which the schema refuses. The document
    // is still written to the clipboard, and no message box is raised.
    request.declarationText = good + QStringLiteral("5=20  \r\n"); // the later line counts
    outcome = RunXmlExport(nullptr, request, &window);
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.valid);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Linia:7\n"))) << shown.toStdString();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("<Rok>20</Rok>")));
    EXPECT_TRUE(person.boxes.isEmpty());
}

// Every declaration's editor exports through its mapping; an attachment's editor stops after
// the common preparation, which tells of a missing template.
TEST(XmlExportCommand, DeclarationsExportAttachmentsDoNot) {
    ScriptedInteraction person;
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QTemporaryDir dir;
    XmlExportRequest request;
    request.typeCode = QStringLiteral("TFRMPIT_38");
    request.toClipboard = true;
    request.validation.repositoryFolder = testRepository(dir);
    request.declarationText = QStringLiteral("1=12345678903\r\n8=Nowak\r\n9=Ewa\r\n");
    // PIT-38 exports through its own mapping. The test repository holds only the PIT-37 schema, so
    // one box explains that the local schema is missing, and the clipboard keeps the document.
    XmlExportOutcome outcome = RunXmlExport(nullptr, request, nullptr);
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral(">PIT-38</KodFormularza>")));
    // No local PIT-38 schema: the offline checks say what they covered, and the clipboard keeps
    // the document.
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(person.boxes[0].text.startsWith(
        QStringLiteral("Schematu tego formularza nie ma w lokalnym repozytorium")));

    person.boxes.clear();
    QApplication::clipboard()->clear();
    // TFRMPIT_B is an attachment type: the export stops with the missing-template message, and the
    // cleared clipboard stays empty.
    request.typeCode = QStringLiteral("TFRMPIT_B");
    outcome = RunXmlExport(nullptr, request, nullptr);
    EXPECT_FALSE(outcome.written);
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].text, QStringLiteral("Brak pliku schematu XML dla wybranego dokumentu."));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

} // namespace
