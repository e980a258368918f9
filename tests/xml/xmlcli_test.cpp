// sumaris-cli export / validate / schemas as a user runs them: from document texts to XML,
// exit statuses and the error report, and filling the local repository from a registry.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRunner.h"
#include "support/QtPrint.h"

#include "forms/FormTypes.h"

#include "LoopbackRegistry.h"

namespace {

using Result = CliResult;

Result cli(const QStringList& args, const QByteArray& input = {}) {
    return RunCliTool(args, input);
}

class XmlCli : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Windows-1250, as stored: "Łącka" is A3 B9 63 6B 61.
const QByteArray kDeclaration = "1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=\xA3\xB9"
                                "cka\r\n13=Ewa\r\n"
                                "14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n20=1\r\n"
                                "22=WARSZAWA\r\n23=00-001\r\n138=0\r\n139=0\r\n";

TEST_F(XmlCli, ExportThenValidate) {
    const QString decl = write(QStringLiteral("pit37.txt"), kDeclaration);
    const QString att = write(QStringLiteral("pito.txt"), "1=12345678903\r\n5=\xA3\xB9"
                                                          "cka\r\n6=Ewa\r\n7=05.03.1980\r\n4=1\r\n");
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    Result r =
        cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), decl, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_O=") + att, QStringLiteral("-o"), out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray xml = read(out);
    EXPECT_TRUE(xml.contains(QStringLiteral("<etd:Nazwisko>Łącka</etd:Nazwisko>").toUtf8()));
    EXPECT_TRUE(xml.contains("<Zalacznik_PIT_O>"));

    // Standard output when no file is named.
    r = cli({QStringLiteral("export"), QStringLiteral("TfrmPit_37"), decl});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const QString fixture = QStringLiteral(TEST_FIXTURES "/test_pit37.xsd");
    r = cli({QStringLiteral("validate"), out, QStringLiteral("--schema"), fixture});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();

    // The year left empty: status 1 and the report.
    QByteArray broken = xml;
    broken.replace("<Rok>2022</Rok>", "<Rok>20</Rok>");
    r = cli({QStringLiteral("--utf8"), QStringLiteral("validate"), write(QStringLiteral("bad.xml"), broken),
             QStringLiteral("--schema"), fixture});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("Linia:7\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n<Rok>20</Rok>\n")) << r.out.toStdString();

    // No local copy of the form's schema: the offline checks find nothing, status 0 and the
    // message on standard error; a value they forbid gives status 1 and the report.
    r = cli({QStringLiteral("--utf8"), QStringLiteral("validate"), out, QStringLiteral("--type"),
             QStringLiteral("TFRMPIT_37")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(u"jednorazowego pobrania schematu formularza"))
        << r.err.toStdString();
    broken = xml;
    broken.replace("<Miejscowosc>", "<Ulica>" + QByteArray(300, 'U') + "</Ulica><Miejscowosc>");
    r = cli({QStringLiteral("--utf8"), QStringLiteral("validate"),
             write(QStringLiteral("street.xml"), broken), QStringLiteral("--type"),
             QStringLiteral("TFRMPIT_37")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("Linia:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("maxLength")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\n<Ulica>UUU")) << r.out.toStdString();

    // The export itself refuses what the tax office would: nothing is written, status 2.
    const QString refused = dir.filePath(QStringLiteral("refused.xml"));
    for (const QByteArray& line :
         {QByteArray("5=abcd\r\n"), QByteArray("19=") + QByteArray(300, 'U') + "\r\n",
          QByteArray("12=Ko\x01walski\r\n")}) {
        r = cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"),
                 write(QStringLiteral("bad.txt"), QByteArray(kDeclaration) + line), QStringLiteral("-o"),
                 refused});
        EXPECT_EQ(r.status, 2) << line.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(refused));
    }
}

TEST_F(XmlCli, SchemasFetchFillsTheRepository) {
    QHash<QString, QByteArray> files;
    files.insert(QStringLiteral("/wzor/2023/03/13/12275/schemat.xsd"),
                 read(QStringLiteral(TEST_FIXTURES "/test_pit37.xsd")));
    const QString shipped = QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium/crd.gov.pl");
    for (const char* path :
         {"/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/StrukturyDanych_v12-0E.xsd",
          "/xml/schematy/dziedzinowe/mf/2023/09/06/eD/KodyKrajow/KodyKrajow_v13-0E.xsd",
          "/xml/schematy/dziedzinowe/mf/2021/12/23/eD/KodyUrzedowSkarbowychExWUS/"
          "KodyUrzedowSkarbowychExWUS_v8-0E.xsd",
          "/xml/schematy/dziedzinowe/mf/2022/09/13/eD/ORDZU/ORD-ZU(3)_v10-0E.xsd"})
        files.insert(QString::fromLatin1(path), read(shipped + QString::fromLatin1(path)));
    LoopbackRegistry registry(files);
    const QString repo = dir.filePath(QStringLiteral("Repozytorium"));

    Result r = cli({QStringLiteral("schemas"), QStringLiteral("list"), QStringLiteral("--repository"), repo});
    EXPECT_TRUE(r.out.contains("frmPit_37\thttp://crd.gov.pl/wzor/2023/03/13/12275/schemat.xsd\tbrak"));
    // (every declaration has a schema now; the loopback registry serves PIT-37's)
    r = cli({QStringLiteral("schemas"), QStringLiteral("fetch"), QStringLiteral("TFRMPIT_37"),
             QStringLiteral("--repository"), repo, QStringLiteral("--registry"), registry.base()});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("frmPit_37: OK\n"));
    registry.stop();
    r = cli({QStringLiteral("schemas"), QStringLiteral("list"), QStringLiteral("--repository"), repo});
    EXPECT_TRUE(r.out.contains("frmPit_37\thttp://crd.gov.pl/wzor/2023/03/13/12275/schemat.xsd\tlokalnie"));

    // Offline, the form is known by the document's namespace; imports resolve in the repository.
    QFile::copy(QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium/catalog.xml"),
                repo + QStringLiteral("/catalog.xml"));
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_EQ(cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_37"),
                   write(QStringLiteral("d.txt"), kDeclaration), QStringLiteral("-o"), out})
                  .status,
              0);
    r = cli({QStringLiteral("validate"), out, QStringLiteral("--repository"), repo});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();

    // Unreachable registry: status 2 with the reason.
    r = cli({QStringLiteral("schemas"), QStringLiteral("fetch"), QStringLiteral("TFRMPIT_37"),
             QStringLiteral("--repository"), dir.filePath(QStringLiteral("x")), QStringLiteral("--registry"),
             registry.base()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.startsWith("frmPit_37: ")) << r.out.toStdString();
}

TEST_F(XmlCli, UsageAndInputErrors) {
    const QString decl = write(QStringLiteral("pit37.txt"), kDeclaration);
    const QList<std::pair<QStringList, int>> cases = {
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_99"), decl}, 2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_O"), decl}, 2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37")}, 2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), decl, QStringLiteral("--attachment"), decl},
         2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), dir.filePath(QStringLiteral("brak.txt"))},
         2},
        {{QStringLiteral("export"), QStringLiteral("TFRMPIT_37"),
          write(QStringLiteral("zly.txt"), "6=x\r\n")},
         2},
        {{QStringLiteral("validate"), dir.filePath(QStringLiteral("brak.xml")), QStringLiteral("--type"),
          QStringLiteral("TFRMPIT_37")},
         2},
        {{QStringLiteral("validate")}, 2},
        {{QStringLiteral("validate"), decl, QStringLiteral("--type"), QStringLiteral("TFRMPIT_37"),
          QStringLiteral("--schema"), decl},
         2},
        {{QStringLiteral("schemas"), QStringLiteral("zrob")}, 2},
    };
    for (const auto& [args, status] : cases) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, status) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// lint-mapping: every shipped mapping is clean; usage errors; a spouse attachment given on the
// command line goes to the spouse's element.
TEST_F(XmlCli, LintMappingAndSpouseAttachments) {
    // Every declaration's mapping, its attachments' included, is clean, one by one and all at once.
    Result r;
    for (const FormType& t : AllFormTypes()) {
        if (t.isAttachment()) continue;
        r = cli({QStringLiteral("lint-mapping"), t.typeCode()});
        EXPECT_EQ(r.status, 0) << t.typeCode().toStdString() << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << t.typeCode().toStdString();
    }
    r = cli({QStringLiteral("lint-mapping"), QStringLiteral("--all")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("lint-mapping"), QStringLiteral("TFRMPIT_O")}).status, 2);
    EXPECT_EQ(cli({QStringLiteral("lint-mapping")}).status, 2);

    const QString decl = write(QStringLiteral("pit36.txt"), "1=12345678903\r\n6=1\r\n12=Nowak\r\n13=Jan\r\n");
    const QString b = write(QStringLiteral("bm.txt"), "1=1234567890\r\n3=Nowak\r\n4=Ewa\r\n");
    r = cli({QStringLiteral("export"), QStringLiteral("TFRMPIT_36"), decl, QStringLiteral("--attachment"),
             QStringLiteral("TFRMPIT_BM=") + b});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("<Zalacznik_PIT_BM>"));
    EXPECT_FALSE(r.out.contains("<Zalacznik_PIT_B>"));
}

} // namespace
