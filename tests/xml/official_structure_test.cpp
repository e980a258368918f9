// The structure of our e-declarations held to the tax authority's own schemas: the PIT-38 we
// export, with two PIT/ZG and an ORD-ZU, against the official PIT-38 (18) and PIT/ZG (8)
// (fixtures/registry, a later variant than the 2022 form), with only the values bound to the
// variant changed. And the coherence every template owes the schemas: attachments other than
// ORD-ZU in namespaces of their own, and no shared schema imported from after the form's date.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "xml/FixtureRepository.h"

#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlValidation.h"

namespace {

const QString kPit38Official = QStringLiteral("http://crd.gov.pl/wzor/2025/10/09/13914/");
const QString kZg38Official =
    QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2023/10/18/eD/PITZGZ38/");

QString crlf(QString lines) {
    return lines.replace(u'\n', QStringLiteral("\r\n"));
}

XmlValidationResult validateAgainstPit38Official(const QString& xml, const QString& repo) {
    XmlValidationOptions options;
    options.repositoryFolder = repo;
    return ValidateXmlData(kPit38Official + QStringLiteral("schemat.xsd"), xml, true, kPit38Official,
                           options);
}

// Replaces every occurrence of `from`, which must occur.
void change(QString& xml, const QString& from, const QString& to) {
    ASSERT_TRUE(xml.contains(from)) << from.toStdString();
    xml.replace(from, to);
}

// PIT-38 with two PIT/ZG (Germany, the USA) and an ORD-ZU. The boxes filled are those whose
// elements PIT-38 (18) requires (26/27, 28, 31-33, 51), so that the positions we write for 2022
// also stand where the later variant expects them; the figures only need the right types.
XmlExportResult exportPit38() {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    const QString declaration =
        QStringLiteral("1=12345678903\n4=2022\n505=1435\n6=1\n507=1\n8=Kowalski\n9=Jan\n10=05.03.1980\n"
                       "12=MAZOWIECKIE\n13=WARSZAWA\n14=WARSZAWA\n15=Polna\n16=1\n18=WARSZAWA\n19=00-001\n"
                       "26=1000.00\n27=400.00\n28=600.00\n31=600\n32=19\n33=114.00\n51=114\n");
    return ExportDeclarationXml(QStringLiteral("TFRMPIT_38"), crlf(declaration),
                                {{QStringLiteral("TFRMPIT_ZG"), crlf(QStringLiteral("7=DE\n"))},
                                 {QStringLiteral("TFRMPIT_ZG"), crlf(QStringLiteral("7=US\n"))},
                                 {QStringLiteral("TFRMORD_ZU"), crlf(QStringLiteral("13=Korekta"))}});
}

TEST(OfficialStructure, Pit38WithTwoPitZgValidatesAgainstTheOfficialSchema) {
    ScriptedInteraction person;
    const XmlExportResult e = exportPit38();
    ASSERT_TRUE(e.produced);
    QString xml = QString::fromUtf8(e.xml);

    // The attachments stand in their own namespace, which the template declares.
    const XmlDocument doc = XmlDocument::parse(e.xml, QStringLiteral("pit38.xml"));
    const XmlNode zalaczniki = FindXmlNode(doc.documentElement(), QStringLiteral("Zalaczniki"));
    ASSERT_TRUE(zalaczniki);
    QStringList names;
    QString zgNamespace;
    for (const XmlNode& a : zalaczniki.children()) {
        names.append(a.localName());
        if (a.localName() == u"Zalacznik_PIT_ZG") zgNamespace = a.namespaceUri();
    }
    EXPECT_EQ(names, QStringList({"Zalacznik_PIT_ZG", "Zalacznik_PIT_ZG", "Zalacznik_ORD-ZU"}));
    ASSERT_FALSE(zgNamespace.isEmpty());
    EXPECT_NE(zgNamespace, e.namespaceUri);
    EXPECT_TRUE(zgNamespace.endsWith(u"/eD/PITZGZ38/")) << zgNamespace.toStdString();
    const XmlNode zgPosition = FindXmlNode(zalaczniki, QStringLiteral("Zalacznik_PIT_ZG|P_7"));
    EXPECT_EQ(zgPosition.namespaceUri(), zgNamespace);

    // What the variant binds: the two namespaces, form codes and variants, and the first year
    // the later variant takes. Nothing else is touched.
    change(xml, e.namespaceUri, kPit38Official);
    change(xml, zgNamespace, kZg38Official);
    change(xml, QStringLiteral("kodSystemowy=\"PIT-38 (16)\""),
           QStringLiteral("kodSystemowy=\"PIT-38 (18)\""));
    change(xml, QStringLiteral("<WariantFormularza>16<"), QStringLiteral("<WariantFormularza>18<"));
    change(xml, QStringLiteral("kodSystemowy=\"PIT/ZG (7)\""), QStringLiteral("kodSystemowy=\"PIT/ZG (8)\""));
    change(xml, QStringLiteral(":WariantFormularza>7<"), QStringLiteral(":WariantFormularza>8<"));
    change(xml, QStringLiteral("<Rok>2022</Rok>"), QStringLiteral("<Rok>2025</Rok>"));

    QTemporaryDir dir;
    const QString repo = MakeFixtureRepository(dir.filePath(QStringLiteral("Repozytorium")));
    const XmlValidationResult check = validateAgainstPit38Official(xml, repo);
    EXPECT_TRUE(check.valid()) << XmlErrorMessage(check).toStdString() << "\n" << check.detail.toStdString();
    EXPECT_FALSE(check.offline);

    // The fault this guards against: attachments written in the declaration's namespace.
    QString inDeclarationNamespace = xml;
    inDeclarationNamespace.replace(kZg38Official, kPit38Official);
    const XmlValidationResult wrong = validateAgainstPit38Official(inDeclarationNamespace, repo);
    EXPECT_EQ(wrong.status, XmlValidationStatus::Invalid);
    EXPECT_TRUE(wrong.reason.contains(u"Zalacznik_PIT_ZG")) << wrong.reason.toStdString();
}

// The namespaces of every template: each attachment other than ORD-ZU in one of its own (never
// the declaration's), every form with a namespace, and the shared types and ORD-ZU not
// published after the form's own date (the date in its registry address).
TEST(OfficialStructure, TemplatesAreCoherent) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    const QRegularExpression dated(QStringLiteral("/(\\d{4})/(\\d{2})/(\\d{2})/"));
    auto dateOf = [&](const QString& uri) {
        const QRegularExpressionMatch m = dated.match(uri);
        return m.hasMatch() ? m.captured(1) + m.captured(2) + m.captured(3) : QString();
    };
    int forms = 0;
    for (const DeclarationMapping* mapping : AllDeclarationMappings()) {
        SCOPED_TRACE(mapping->componentName().toStdString());
        ++forms;
        const QString path = XmlTemplatePath(mapping->componentName());
        ASSERT_FALSE(path.isEmpty());
        const XmlDocument doc = XmlDocument::load(path);
        const XmlNode root = doc.documentElement();
        const QString form = root.namespaceUri();
        EXPECT_TRUE(form.startsWith(u"http://crd.gov.pl/wzor/")) << form.toStdString();
        EXPECT_EQ(form, mapping->namespaceUri());
        const QString formDate = dateOf(form);
        ASSERT_FALSE(formDate.isEmpty());

        // The shared types and ORD-ZU the template declares.
        for (const QString& shared : {QStringLiteral("etd"), QStringLiteral("zzu")}) {
            const QRegularExpression decl(QStringLiteral("xmlns:%1=\"([^\"]+)\"").arg(shared));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QRegularExpressionMatch m = decl.match(QString::fromUtf8(f.readAll()));
            ASSERT_TRUE(m.hasMatch()) << shared.toStdString();
            const QString sharedDate = dateOf(m.captured(1));
            // PIT-19A's date is unknown (zeros): nothing to compare.
            if (formDate != u"20220000") {
                EXPECT_LE(sharedDate, formDate) << m.captured(1).toStdString();
            }
        }

        const XmlNode zalaczniki = FindXmlNode(root, QStringLiteral("Zalaczniki"));
        if (!zalaczniki) continue;
        for (const XmlNode& a : zalaczniki.children()) {
            SCOPED_TRACE(a.localName().toStdString());
            const QString ns = a.namespaceUri();
            EXPECT_NE(ns, form);
            if (a.localName() == u"Zalacznik_ORD-ZU") {
                EXPECT_TRUE(ns.endsWith(u"/eD/ORDZU/")) << ns.toStdString();
                continue;
            }
            EXPECT_TRUE(ns.startsWith(u"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/")) << ns.toStdString();
            EXPECT_LE(dateOf(ns), formDate) << ns.toStdString();
            // The whole attachment is in it: header and positions.
            const XmlNode naglowek = FindXmlNode(a, QStringLiteral("Naglowek"));
            ASSERT_TRUE(naglowek);
            EXPECT_EQ(naglowek.namespaceUri(), ns);
        }
    }
    EXPECT_GE(forms, 15);
}

} // namespace
