// Schema validation: the local repository without network, the first error's line, reason and
// source text, documents that try to read files, and the remote registry (a loopback server)
// whose schemas are then kept for validating offline.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"

#include "LoopbackRegistry.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/FixtureRepository.h"
#include "xml/XmlValidation.h"

namespace {

const QString kNamespace = QStringLiteral("http://crd.gov.pl/wzor/2023/03/13/12275/");
const QString kLocation = kNamespace + QStringLiteral("schemat.xsd");
const QString kShipped = QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium");
const QString kFixture = QStringLiteral(TEST_FIXTURES "/test_pit37.xsd");

// readAll records a failed open as a non-fatal failure naming the path, then returns whatever the
// unopened file yields, so the test keeps running. writeAll uses ASSERT instead, which only leaves
// this void helper and not the calling test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// mkpath comes first because tests write into nested folders, such as partial/ or the repository's
// catalog.xml, that may not exist yet inside the temporary directory.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A repository with the shipped shared schemas and the fixtures' registry mirror and, when
// asked, our test schema as the PIT-37 copy.
QString makeRepository(const QTemporaryDir& dir, bool withForm) {
    // The path returned by MakeFixtureRepository is the one used for the form copy and handed
    // back. Without withForm there is no frmPit_37.xsd, which the offline-check test relies on to
    // reach SchemaUnavailable.
    const QString repo = MakeFixtureRepository(dir.filePath(QStringLiteral("Repozytorium")));
    if (withForm) writeAll(repo + QStringLiteral("/frmPit_37.xsd"), readAll(kFixture));
    return repo;
}

QByteArray exportedPit37(const QString& year = QStringLiteral("2022")) {
    // The app folder is set on every call, so the export sees the source tree's data folder
    // whichever test runs first.
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    // The text holds key=value pairs joined by CRLF, and the year fills the value for key 5. The
    // default "2022" yields the "<Rok>2022</Rok>" that the offline cases replace.
    // FirstErrorWithLineReasonAndSource passes the mask text instead.
    const QString text =
        QStringLiteral("1=12345678903\r\n5=%1\r\n6=1\r\n10=1\r\n509=1435\r\n12=Kowalski\r\n13=Jan\r\n"
                       "14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n20=1\r\n"
                       "22=WARSZAWA\r\n23=00-001\r\n138=0\r\n139=0\r\n")
            .arg(year);
    // Only the xml member of the export result is kept, and the empty braces pass a
    // default-constructed third argument.
    return ExportDeclarationXml(QStringLiteral("TFRMPIT_37"), text, {}).xml;
}

// Fails the test when anybody tries the network.
class NoNetwork : public SchemaFetcher {
public:
    // calls counts every attempt, so tests can assert zero network use. Every attempt also fails
    // with an error text, so any fetch that slips through cannot succeed.
    int calls = 0;
    bool fetch(const QUrl&, QByteArray*, QString* error) override {
        ++calls;
        *error = QStringLiteral("no network here");
        return false;
    }
};

// Each call gives local repository mode for the frmPit_37 component, with the given fetcher as the
// only route to the network.
XmlValidationOptions localOptions(const QString& repo, SchemaFetcher* fetcher) {
    XmlValidationOptions o;
    o.localRepository = true;
    o.componentName = QStringLiteral("frmPit_37");
    o.repositoryFolder = repo;
    o.fetcher = fetcher;
    return o;
}

TEST(XmlValidation, LocalRepositoryValidatesWithoutNetwork) {
    ScriptedInteraction person;
    QTemporaryDir dir;
    const QString repo = makeRepository(dir, true);
    NoNetwork network;
    const QString file = dir.filePath(QStringLiteral("PIT-37_Kowalski_Jan.xml"));
    writeAll(file, exportedPit37());

    // The third argument false makes the second argument a file path. The call below passes true
    // with the document text itself, and both must validate against the repository's form copy.
    XmlValidationResult r = ValidateXml(kLocation, file, false, kNamespace, localOptions(repo, &network));
    EXPECT_TRUE(r.valid()) << XmlErrorMessage(r).toStdString() << r.detail.toStdString();
    EXPECT_EQ(r.schemaLocation, repo + QStringLiteral("/frmPit_37.xsd"));
    r = ValidateXml(kLocation, QString::fromUtf8(exportedPit37()), true, kNamespace,
                    localOptions(repo, &network));
    EXPECT_TRUE(r.valid());
    EXPECT_EQ(network.calls, 0);
    // A successful local validation shows the person neither a box nor an info text.
    EXPECT_TRUE(person.boxes.isEmpty());
    EXPECT_TRUE(person.infoTexts.isEmpty());
}

TEST(XmlValidation, MissingSchemaIsReportedNotTreatedAsAnError) {
    ScriptedInteraction person;
    QTemporaryDir dir;
    NoNetwork network;
    // No form copy; and a form copy whose import is not in the repository.
    const QString empty = dir.filePath(QStringLiteral("empty"));
    // The folder "empty" is never created, while "partial" holds only the form copy, whose imports
    // are absent.
    const QString partial = dir.filePath(QStringLiteral("partial"));
    writeAll(partial + QStringLiteral("/frmPit_37.xsd"), readAll(kFixture));
    for (const QString& repo : {empty, partial}) {
        const XmlValidationResult r = ValidateXml(kLocation, QString::fromUtf8(exportedPit37()), true,
                                                  kNamespace, localOptions(repo, &network));
        EXPECT_EQ(r.status, XmlValidationStatus::SchemaUnavailable) << repo.toStdString();
        EXPECT_TRUE(r.offline);
        EXPECT_FALSE(r.detail.isEmpty());
    }
    EXPECT_EQ(network.calls, 0);
    // One message: what was checked, and that the full check needs the schema fetched once.
    ASSERT_EQ(person.boxes.size(), 2);
    EXPECT_EQ(person.boxes[0].kind, int(BoxWarning));
    EXPECT_EQ(person.boxes[0].text, OfflineCheckedMessage());
    EXPECT_TRUE(OfflineCheckedMessage().contains(u"jednorazowego pobrania schematu formularza"));

    // A schema of another namespace does not serve.
    QTemporaryDir other;
    // Even though this repository holds the form copy, asking for "urn:inny" still gives
    // SchemaUnavailable. So a copy is rejected when its namespace differs, not chosen by component
    // name alone.
    const XmlValidationResult r =
        ValidateXmlData(kLocation, QString::fromUtf8(exportedPit37()), true, QStringLiteral("urn:inny"),
                        localOptions(makeRepository(other, true), &network));
    EXPECT_EQ(r.status, XmlValidationStatus::SchemaUnavailable);
}

// Without the form's schema (not shipped, no network) the header, subject and address values
// are checked against the shared types of the repository and every P_n value against its box's
// limits: each fault gives its line, reason and source text.
TEST(XmlValidation, OfflineChecksFindWhatTheSharedTypesAndLimitsForbid) {
    ScriptedInteraction person;
    QTemporaryDir dir;
    NoNetwork network;
    const XmlValidationOptions options = localOptions(makeRepository(dir, false), &network);
    XmlValidationResult r =
        ValidateXmlData(kLocation, QString::fromUtf8(exportedPit37()), true, kNamespace, options);
    EXPECT_EQ(r.status, XmlValidationStatus::SchemaUnavailable) << qPrintable(r.reason);
    EXPECT_TRUE(r.offline);

    // Each case swaps the substring from for to, then names a fragment expected in the reason and
    // the prefix expected of the reported source line.
    struct Case {
        QByteArray from, to;
        const char* reason;
        const char* source;
    } cases[] = {
        {"<Ulica>", "<Ulica>" + QByteArray(300, 'U'), "maxLength", "<Ulica>UUU"},
        {"<Rok>2022</Rok>", "<Rok>abcd</Rok>", "TRok", "<Rok>abcd</Rok>"},
        {"<etd:PESEL>12345678903</etd:PESEL>", "<etd:PESEL>1234</etd:PESEL>", "\\d{11}", "<etd:PESEL>1234"},
        {"<KodUrzedu>1435</KodUrzedu>", "<KodUrzedu>9999</KodUrzedu>", "'9999' is not an element of the set",
         "<KodUrzedu>9999"},
        {"<PozycjeSzczegolowe>", "<PozycjeSzczegolowe>\n<P_44>99999999999999.99</P_44>", "pole 44", "<P_44>"},
        {"<PozycjeSzczegolowe>", "<PozycjeSzczegolowe>\n<P_44>1.234</P_44>", "miejsc po przecinku", "<P_44>"},
    };
    for (const Case& c : cases) {
        QByteArray xml = exportedPit37();
        // The exported document is not assumed to contain <Ulica>. That case therefore inserts a
        // 300-character street before <Miejscowosc>, and its from and to fields go unused.
        if (!c.from.startsWith("<Ulica>")) {
            ASSERT_TRUE(xml.contains(c.from)) << c.from.constData();
            xml.replace(c.from, c.to);
        } else {
            xml.replace("<Miejscowosc>", "<Ulica>" + QByteArray(300, 'U') + "</Ulica>\n<Miejscowosc>");
        }
        r = ValidateXmlData(kLocation, QString::fromUtf8(xml), true, kNamespace, options);
        ASSERT_EQ(r.status, XmlValidationStatus::Invalid) << c.reason;
        EXPECT_TRUE(r.offline);
        EXPECT_TRUE(r.reason.contains(QLatin1String(c.reason))) << qPrintable(r.reason);
        EXPECT_TRUE(r.sourceText.startsWith(QLatin1String(c.source))) << qPrintable(r.sourceText);
        // r.line is 1-based. Line r.line of the document, trimmed, must equal sourceText exactly,
        // so the reported text is the whole line and not a fragment.
        EXPECT_EQ(QString::fromUtf8(xml).split(u'\n').value(r.line - 1).trimmed(), r.sourceText);
        EXPECT_TRUE(XmlErrorMessage(r).startsWith(QStringLiteral("Linia:%1\r\n").arg(r.line)));
    }
    EXPECT_EQ(network.calls, 0);
    EXPECT_TRUE(person.boxes.isEmpty()); // ValidateXmlData tells nobody
}

TEST(XmlValidation, FirstErrorWithLineReasonAndSource) {
    QTemporaryDir dir;
    const QString repo = makeRepository(dir, true);
    NoNetwork network;
    // The year box left at its mask text "20  ".
    XmlValidationResult r =
        ValidateXmlData(kLocation, QString::fromUtf8(exportedPit37(QStringLiteral("20  "))), true, kNamespace,
                        localOptions(repo, &network));
    ASSERT_EQ(r.status, XmlValidationStatus::Invalid);
    EXPECT_EQ(r.line, 7);
    EXPECT_EQ(r.sourceText, QStringLiteral("<Rok>20</Rok>"));
    EXPECT_TRUE(r.reason.contains(QStringLiteral("Rok"))) << r.reason.toStdString();
    EXPECT_TRUE(XmlErrorMessage(r).startsWith(QStringLiteral("Linia:7\r\n")));
    EXPECT_TRUE(XmlErrorMessage(r).endsWith(QStringLiteral("\r\n<Rok>20</Rok>")));

    // Not well-formed: the parser's line, checked before the schema.
    r = ValidateXmlData(kLocation,
                        QStringLiteral("<?xml version=\"1.0\"?>\n<Deklaracja>\n  <A>\n</Deklaracja>\n"), true,
                        kNamespace, localOptions(repo, &network));
    ASSERT_EQ(r.status, XmlValidationStatus::Invalid);
    EXPECT_EQ(r.line, 4);
    EXPECT_EQ(r.sourceText, QStringLiteral("</Deklaracja>"));

    // No schema at all: well-formedness only.
    XmlValidationOptions none = localOptions(repo, &network);
    // With the component name cleared and an empty location and namespace, no schema can be found,
    // so only well-formedness is checked and "<a/>" passes.
    none.componentName.clear();
    EXPECT_TRUE(ValidateXmlData(QString(), QStringLiteral("<a/>"), true, QString(), none).valid());

    // A file that cannot be read.
    ScriptedInteraction person;
    // An unreadable file gives LoadFailed and exactly one box, whose text begins with the load
    // error quoting a path inside the temporary directory.
    r = ValidateXml(kLocation, dir.filePath(QStringLiteral("brak.xml")), false, kNamespace,
                    localOptions(repo, &network));
    EXPECT_EQ(r.status, XmlValidationStatus::LoadFailed);
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_TRUE(person.boxes[0].text.startsWith(QStringLiteral("Błąd \"XML.load(") + dir.path()));
}

TEST(XmlValidation, DocumentsCannotReadFilesOrTheNetwork) {
    QTemporaryDir dir;
    const QString repo = makeRepository(dir, true);
    writeAll(dir.filePath(QStringLiteral("secret.txt")), "TOP-SECRET");
    NoNetwork network;
    const QString doc = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE Deklaracja [\n"
                                       "<!ENTITY a SYSTEM \"file://%1\">\n"
                                       "<!ENTITY b SYSTEM \"http://crd.gov.pl/xml/x\">\n]>\n"
                                       "<Deklaracja xmlns=\"%2\">&a;&b;</Deklaracja>\n")
                            .arg(dir.filePath(QStringLiteral("secret.txt")), kNamespace);
    const XmlValidationResult r =
        ValidateXmlData(kLocation, doc, true, kNamespace, localOptions(repo, &network));
    ASSERT_EQ(r.status, XmlValidationStatus::Invalid);
    EXPECT_EQ(r.line, 3);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("not loaded"))) << r.reason.toStdString();
    EXPECT_FALSE(r.reason.contains(QStringLiteral("TOP-SECRET")));
    EXPECT_EQ(network.calls, 0);
}

// Keys are URL paths. The fixture schema goes under the form's schema path, and each shipped file
// under crd.gov.pl goes under its path relative to that folder, with mid keeping the leading
// slash. AddFixtureRegistryFiles runs last, and a later insert replaces an earlier one with the
// same key.
QHash<QString, QByteArray> registryFiles() {
    QHash<QString, QByteArray> files;
    files.insert(QStringLiteral("/wzor/2023/03/13/12275/schemat.xsd"), readAll(kFixture));
    const QString root = kShipped + QStringLiteral("/crd.gov.pl");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(file.mid(root.size()), readAll(file));
    }
    AddFixtureRegistryFiles(files);
    return files;
}

TEST(XmlValidation, RemoteRegistrySchemasAreKeptForOfflineUse) {
    ScriptedInteraction person;
    QTemporaryDir dir;
    const QString repo = dir.filePath(QStringLiteral("Repozytorium"));
    LoopbackRegistry registry(registryFiles());
    XmlValidationOptions remote;
    remote.localRepository = false;
    remote.componentName = QStringLiteral("frmPit_37");
    remote.repositoryFolder = repo;
    remote.registryMirror = registry.base();
    const QString text = QString::fromUtf8(exportedPit37());

    // In remote mode the schema at kLocation is requested from the mirror. Both the form copy and
    // a mirror of each fetched schema under crd.gov.pl are then stored in the repository, imports
    // included.
    XmlValidationResult r = ValidateXml(kLocation, text, true, kNamespace, remote);
    EXPECT_TRUE(r.valid()) << r.detail.toStdString() << XmlErrorMessage(r).toStdString();
    EXPECT_TRUE(registry.requests().contains(QStringLiteral("/wzor/2023/03/13/12275/schemat.xsd")));
    EXPECT_TRUE(person.infoTexts.contains(QStringLiteral("Weryfikacja ze zdalnym schematem....")));
    EXPECT_TRUE(QFile::exists(repo + QStringLiteral("/frmPit_37.xsd")));
    EXPECT_TRUE(QFile::exists(repo + QStringLiteral("/crd.gov.pl/wzor/2023/03/13/12275/schemat.xsd")));
    EXPECT_TRUE(QFile::exists(repo + QStringLiteral("/crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/"
                                                    "DefinicjeTypy/StrukturyDanych_v12-0E.xsd")));
    registry.stop();

    // Offline now: the local repository serves, the registry is not asked.
    writeAll(repo + QStringLiteral("/catalog.xml"), readAll(kShipped + QStringLiteral("/catalog.xml")));
    NoNetwork network;
    r = ValidateXml(kLocation, text, true, kNamespace, localOptions(repo, &network));
    EXPECT_TRUE(r.valid()) << r.detail.toStdString();
    EXPECT_EQ(network.calls, 0);

    // The registry gone: the warning, and nothing checked.
    r = ValidateXml(kLocation, text, true, kNamespace, remote);
    EXPECT_EQ(r.status, XmlValidationStatus::SchemaUnavailable);
    EXPECT_EQ(person.boxes.size(), 1);
}

TEST(XmlValidation, ABrokenAnswerIsNotKept) {
    QTemporaryDir dir;
    QHash<QString, QByteArray> files = registryFiles();
    // An HTML answer replaces the form schema, so the fetch receives bytes that are not a schema.
    files.insert(QStringLiteral("/wzor/2023/03/13/12275/schemat.xsd"), "<html>Przerwa techniczna</html>");
    LoopbackRegistry registry(files);
    XmlValidationOptions remote;
    remote.localRepository = false;
    remote.componentName = QStringLiteral("frmPit_37");
    remote.repositoryFolder = dir.path();
    remote.registryMirror = registry.base();
    QString error;
    EXPECT_FALSE(FetchSchemaToRepository(kLocation, kNamespace, remote, &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed fetch leaves the repository folder without any entry, so nothing from the broken
    // answer is stored.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(XmlValidation, SuccessTexts) {
    // The clipboard text ignores the path argument, while the file text puts the path after a
    // CRLF.
    EXPECT_EQ(XmlSavedMessage(true, QString()),
              QStringLiteral("Dokument XML pomyślnie zapisano w SCHOWKU SYSTEMOWYM."));
    EXPECT_EQ(XmlSavedMessage(false, QStringLiteral("/tmp/a.xml")),
              QStringLiteral("Dokument XML pomyślnie zapisano w pliku \r\n/tmp/a.xml"));
}

} // namespace
