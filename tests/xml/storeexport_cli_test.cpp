// sumaris-cli export --db: a stored PIT-37 with its stored attachments gives the same bytes as
// the export of the same document texts, and only its own attachments go with it.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/QtPrint.h"
#include "support/StoreFixture.h"
#include "xml/FixtureRepository.h"

#include "forms/FormDocument.h"
#include "util/Encoding.h"

namespace {

using Result = CliResult;

Result cli(const QStringList& args, const QByteArray& input = {}) {
    return RunCliTool(args, input);
}

class StoreExportCli : public StoreTest {
protected:
    // The text a form's editor stores for these values, written as a file.
    QString document(const QString& name, const QString& type, const QString& series, const QString& values) {
        auto doc = FormDocument::create(type);
        doc->ExpandSeries(series);
        doc->ApplyDocumentText(values);
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToWin1250(doc->BuildDocumentText()));
        return f.fileName();
    }
    QString put(const QString& type, const QString& file, const QString& master = QString()) {
        QStringList args{
            QStringLiteral("db"), QStringLiteral("put"), QStringLiteral("--db"), dbPath, type, file};
        if (!master.isEmpty()) args << QStringLiteral("--master") << master;
        const Result r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return QString::fromLatin1(r.out).trimmed();
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(StoreExportCli, StoredDeclarationExportsAsItsTexts) {
    const QString decl = document(
        QStringLiteral("pit37.txt"), QStringLiteral("TFRMPIT_37"), QString(),
        QStringLiteral(
            "1=44051401359\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=Łącka\r\n13=Ewa\r\n14=05.03.1980\r\n"
            "16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n20=1\r\n22=WARSZAWA\r\n23=00-001\r\n"
            "52=85000.5\r\n53=3000\r\n54=82000.5\r\n"));
    const QString pitO = document(
        QStringLiteral("pito.txt"), QStringLiteral("TFRMPIT_O"), QStringLiteral("0;2;"),
        QStringLiteral(
            "1=44051401359\r\n4=1\r\n5=Łącka\r\n6=Ewa\r\n201=15232901234\r\n205=12\r\n208=1112.04\r\n"
            "209=1112.04\r\n301=17261001239\r\n305=12\r\n308=1112.04\r\n309=1112.04\r\n1012=2224.08\r\n"));
    const QString pitD = document(QStringLiteral("pitd.txt"), QStringLiteral("TFRMPIT_D"), QString(),
                                  QStringLiteral("1=44051401359\r\n4=Łącka\r\n5=Ewa\r\n10=A\r\n14=200\r\n"));
    const QString other = document(QStringLiteral("other.txt"), QStringLiteral("TFRMPIT_37"), QString(),
                                   QStringLiteral("1=12345678903\r\n12=Inny\r\n"));
    const QString pit2k = document(QStringLiteral("pit2k.txt"), QStringLiteral("TFRMPIT_2K"), QString(),
                                   QStringLiteral("1=12345678903\r\n12=2021\r\n15=100\r\n"));

    const QString id = put(QStringLiteral("TFRMPIT_37"), decl);
    const QString otherId = put(QStringLiteral("TFRMPIT_37"), other);
    // Stored out of type order: the store lists attachments by type, PIT/D before PIT/O.
    const QString pitOId = put(QStringLiteral("TFRMPIT_O"), pitO, id);
    put(QStringLiteral("TFRMPIT_2K"), pit2k, otherId);
    put(QStringLiteral("TFRMPIT_D"), pitD, id);

    const QString fromStore = dir.filePath(QStringLiteral("store.xml"));
    // The rules have their say about these short documents; what is compared here is the export.
    Result r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--id"), id,
                    QStringLiteral("-o"), fromStore, QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString fromTexts = dir.filePath(QStringLiteral("texts.xml"));
    r = cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), decl, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_D=") + pitD, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_O=") + pitO, QStringLiteral("-o"), fromTexts,
             QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray xml = read(fromStore);
    EXPECT_EQ(xml, read(fromTexts));
    EXPECT_TRUE(xml.contains("<po:Zalacznik_PIT_O>"));
    EXPECT_TRUE(xml.contains("<pd:Zalacznik_PIT_D>"));
    EXPECT_FALSE(xml.contains("PIT-2K")); // the other declaration's attachment
    EXPECT_TRUE(xml.contains(QStringLiteral("<etd:Nazwisko>Łącka</etd:Nazwisko>").toUtf8()));

    // Standard output without -o.
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--id"), id,
             QStringLiteral("--force")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, xml);
    // Without --force the check messages stop it: status 1, nothing on standard output.
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--id"), id});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());

    // An attachment, a missing document and a missing number are refused.
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--id"), pitOId});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("attachment of document " + id.toLatin1())) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--id"),
             QStringLiteral("999")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("no document with FOR_ID 999"));
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath});
    EXPECT_EQ(r.status, 2);
}

// The office's batch before the deadline: every stored declaration into one folder under its
// suggested name, each checked against the local repository.
TEST_F(StoreExportCli, AllStoredDeclarationsIntoOneFolder) {
    const QString taxpayer = QStringLiteral(
        "1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=Kowalski\r\n13=Jan\r\n14=05.03.1980\r\n"
        "16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n19=PROSTA\r\n20=1\r\n22=WARSZAWA\r\n");
    const QString valid =
        put(QStringLiteral("TFRMPIT_37"), document(QStringLiteral("a.txt"), QStringLiteral("TFRMPIT_37"),
                                                   QString(), taxpayer + QStringLiteral("23=00-001\r\n")));
    // The same person again, with a postal code the schema refuses.
    const QString invalid =
        put(QStringLiteral("TFRMPIT_37"), document(QStringLiteral("b.txt"), QStringLiteral("TFRMPIT_37"),
                                                   QString(), taxpayer + QStringLiteral("23=00001\r\n")));
    // A surname that would leave the folder.
    const QString other = put(QStringLiteral("TFRMPIT_37"),
                              document(QStringLiteral("c.txt"), QStringLiteral("TFRMPIT_37"), QString(),
                                       QStringLiteral("1=12345678903\r\n12=../A\r\n13=Ewa\r\n")));
    put(QStringLiteral("TFRMPIT_O"),
        document(QStringLiteral("o.txt"), QStringLiteral("TFRMPIT_O"), QString(),
                 QStringLiteral("1=12345678903\r\n4=1\r\n5=Kowalski\r\n6=Jan\r\n7=05.03.1980\r\n")),
        valid);

    // A local repository with our PIT-37 test schema under the form's name.
    const QString repo = MakeFixtureRepository(dir.filePath(QStringLiteral("repo")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_FIXTURES "/test_pit37.xsd"),
                            repo + QStringLiteral("/frmPit_37.xsd")));

    // Declarations whose checks find something are not written unless forced.
    const QString checked = dir.filePath(QStringLiteral("checked"));
    Result r =
        cli({QStringLiteral("--utf8"), QStringLiteral("export"), QStringLiteral("--db"), dbPath,
             QStringLiteral("--all"), QStringLiteral("-o"), checked, QStringLiteral("--repository"), repo});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out).count(QStringLiteral("\t\tBŁĄD KONTROLI\t")), 3)
        << r.out.toStdString();
    EXPECT_TRUE(QDir(checked).entryList(QDir::Files).isEmpty());

    const QString out = dir.filePath(QStringLiteral("out"));
    r = cli({QStringLiteral("--utf8"), QStringLiteral("export"), QStringLiteral("--db"), dbPath,
             QStringLiteral("--all"), QStringLiteral("-o"), out, QStringLiteral("--repository"), repo,
             QStringLiteral("--force")});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    QStringList verdicts;
    for (const QString& line : lines)
        verdicts.append(line.section(u'\t', 0, 2));
    QStringList expected = {valid + QStringLiteral("\tPIT-37_Kowalski_Jan.xml\tOK"),
                            invalid + QStringLiteral("\tPIT-37_Kowalski_Jan_") + invalid +
                                QStringLiteral(".xml\tBŁĄD"),
                            other + QStringLiteral("\tPIT-37_.._A_Ewa.xml\tBŁĄD")};
    expected.sort();
    EXPECT_EQ(verdicts, expected) << r.out.toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("Linia:"))) << r.out.toStdString();
    QStringList files = QDir(out).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({"PIT-37_.._A_Ewa.xml", "PIT-37_Kowalski_Jan.xml",
                                  "PIT-37_Kowalski_Jan_" + invalid + ".xml"}));
    // The batch writes what the single export writes, attachments included.
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--id"), valid,
             QStringLiteral("--force")});
    EXPECT_EQ(read(out + QStringLiteral("/PIT-37_Kowalski_Jan.xml")), r.out);
    EXPECT_TRUE(r.out.contains("<po:Zalacznik_PIT_O>"));

    // One type only, and a local repository without the form's schema.
    const QString out38 = dir.filePath(QStringLiteral("out38"));
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--all"),
             QStringLiteral("--type"), QStringLiteral("TFRMPIT_38"), QStringLiteral("-o"), out38});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.isEmpty());
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--all"),
             QStringLiteral("--type"), QStringLiteral("TFRMPIT_37"), QStringLiteral("-o"), out38,
             QStringLiteral("--repository"), dir.filePath(QStringLiteral("nothing")),
             QStringLiteral("--force")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains("PIT-37_Kowalski_Jan.xml\tBRAK SCHEMATU")) << r.out.toStdString();
    r = cli({QStringLiteral("export"), QStringLiteral("--db"), dbPath, QStringLiteral("--all")});
    EXPECT_EQ(r.status, 2);
}

// Names B, B_<id of the third> and B: the third's own name is taken by the second, so it gets a
// further count; no file replaces another and every result line names its own file.
TEST_F(StoreExportCli, EveryDocumentOfABatchGetsItsOwnFile) {
    const auto person = [&](const QString& file, const QString& name) {
        return document(file, QStringLiteral("TFRMPIT_37"), QString(),
                        QStringLiteral("1=12345678903\r\n12=Nowak\r\n13=") + name + QStringLiteral("\r\n"));
    };
    const QString first =
        put(QStringLiteral("TFRMPIT_37"), person(QStringLiteral("a.txt"), QStringLiteral("Ewa")));
    const QString third = QString::number(first.toLongLong() + 2);
    const QString second =
        put(QStringLiteral("TFRMPIT_37"), person(QStringLiteral("b.txt"), QStringLiteral("Ewa_") + third));
    ASSERT_EQ(put(QStringLiteral("TFRMPIT_37"), person(QStringLiteral("c.txt"), QStringLiteral("Ewa"))),
              third);

    const QString out = dir.filePath(QStringLiteral("out"));
    // The documents are bare (their checks fail): what is held here is the naming of the files.
    const Result r = cli({QStringLiteral("--utf8"), QStringLiteral("export"), QStringLiteral("--db"), dbPath,
                          QStringLiteral("--all"), QStringLiteral("--force"), QStringLiteral("-o"), out});
    QStringList names;
    QHash<QString, QString> fileOf;
    for (const QString& line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts)) {
        names.append(line.section(u'\t', 1, 1));
        fileOf.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1, 1));
    }
    ASSERT_EQ(names.size(), 3) << r.out.toStdString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 3) << r.out.toStdString();
    QStringList files = QDir(out).entryList(QDir::Files);
    files.sort();
    names.sort();
    EXPECT_EQ(files, names);
    // Each file holds its own document.
    EXPECT_TRUE(read(out + u'/' + fileOf.value(second)).contains("Ewa_" + third.toUtf8()));
    for (const QString& id : {first, third})
        EXPECT_TRUE(read(out + u'/' + fileOf.value(id)).contains(">Ewa<")) << id.toStdString();
}

} // namespace
