// A declaration takes from its attachments the sum over all of them: counts count, amounts add,
// whatever the order, and running it again gives the same figures. The three roads: PIT-38 with
// two PIT/ZG, PIT-36 with two PIT/B and a PIT/O, PIT-36L with two PIT/ZG; then removal, and the
// identity an attachment takes from its declaration at export.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/QtPrint.h"
#include "support/RuleForm.h"

#include "forms/FormDocument.h"
#include "import/AttachmentFigures.h"
#include "util/Folders.h"

namespace {

class AttachmentFigures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }
};

QString crlf(const char* text) {
    return QString::fromUtf8(text).replace(u'\n', QStringLiteral("\r\n"));
}

struct Road {
    const char* name;
    const char* type;
    const char* declaration;
    std::vector<std::pair<const char*, const char*>> attachments;
    std::vector<std::pair<int, double>> expected;
};

TEST_F(AttachmentFigures, RoadsAddUpOverAllAttachments) {
    const Road roads[] = {
        // PIT-38 with a PIT/ZG for Germany and one for the USA. Securities: revenue 50 000,
        // costs 40 000, income 10 000, tax 19% (art. 30b ust. 1) = 1 900. Foreign income of
        // art. 30b ust. 5a: 2 000 + 3 000 = 5 000, tax paid abroad 500 + 500 = 1 000; the credit
        // is limited to the Polish tax on that income (art. 30b ust. 5a and 5b):
        // 1 900 x 5 000 / 10 000 = 950, so 950 is credited and 950 remains due.
        {"PIT-38, two PIT/ZG",
         "TFRMPIT_38",
         "20=50000\n21=40000\n",
         {{"TFRMPIT_ZG", "6=NIEMCY\n7=DE\n32=2000\n33=500\n"},
          {"TFRMPIT_ZG", "6=STANY ZJEDNOCZONE\n7=US\n32=3000\n33=500\n"}},
         {{69, 2}, {522, 5000}, {532, 1000}, {31, 1900}, {32, 950}, {33, 950}}},
        // PIT-36 with two PIT/B of the taxpayer and a PIT/O: the business row takes revenue
        // 100 000 + 50 000 and costs 60 000 + 20 000, income 70 000; two PIT/B are counted as two.
        {"PIT-36, two PIT/B and a PIT/O",
         "TFRMPIT_36",
         "1=80010112345\n5=2022\n",
         {{"TFRMPIT_B", "22=100000\n23=60000\n"},
          {"TFRMPIT_B", "22=50000\n23=20000\n"},
          {"TFRMPIT_O", "46=1500\n60=300\n"}},
         {{282, 150000}, {283, 80000}, {284, 70000}, {525, 2}, {1100, 1}, {480, 1500}, {502, 300}, {533, 1}}},
        // PIT-36L with two PIT/ZG: business income 300 000 - 200 000 = 100 000, of which
        // 20 000 + 10 000 = 30 000 from abroad (art. 30c ust. 4 and 5), tax paid there
        // 2 000 + 3 000 = 5 000. Tax 19% (art. 30c ust. 1) = 19 000; the credit is at most
        // 19 000 x 30 000 / 100 000 = 5 700 (art. 30c ust. 4 and 5; the paragraph numbers are
        // [unverified]), so the 5 000 paid is credited.
        {"PIT-36L, two PIT/ZG",
         "TFRMPIT_36L",
         "31=300000\n32=200000\n177=1\n",
         {{"TFRMPIT_ZG", "6=NIEMCY\n7=DE\n30=20000\n31=2000\n"},
          {"TFRMPIT_ZG", "6=CZECHY\n7=CZ\n30=10000\n31=3000\n"}},
         {{84, 30000}, {85, 5000}, {188, 2}, {1800, 1}, {146, 100000}, {147, 19000}, {150, 5000}}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const QString type = QString::fromLatin1(road.type);
        QList<AttachmentDocument> attachments;
        for (const auto& [t, text] : road.attachments)
            attachments.append({QString::fromLatin1(t), crlf(text)});
        RuleForm form(type, crlf(road.declaration));
        const QString figures = FiguresFromAttachments(type, form.doc().BuildDocumentText(), attachments);
        form.Set(figures);
        EXPECT_TRUE(form.settledInOnePass());
        EXPECT_EQ(form.failures(), QStringList());
        for (const auto& [field, value] : road.expected)
            EXPECT_NEAR(form.Number(field), value, 0.001) << "field " << field;

        // Brought up to date again (an attachment saved, the export): the same, never doubled.
        const QString before = form.doc().BuildDocumentText();
        form.Set(FiguresFromAttachments(type, before, attachments));
        EXPECT_EQ(form.doc().BuildDocumentText(), before);

        // The order of the attachments does not matter.
        QList<AttachmentDocument> reversed(attachments.rbegin(), attachments.rend());
        form.Set(FiguresFromAttachments(type, before, reversed));
        EXPECT_EQ(form.doc().BuildDocumentText(), before);
    }
}

TEST_F(AttachmentFigures, RemovedAttachmentsTakeTheirFiguresWithThem) {
    const QString type = QStringLiteral("TFRMPIT_38");
    const AttachmentDocument germany{QStringLiteral("TFRMPIT_ZG"), crlf("32=2000\n33=500\n")};
    const AttachmentDocument usa{QStringLiteral("TFRMPIT_ZG"), crlf("32=3000\n33=400\n")};
    RuleForm form(type, crlf("20=50000\n21=40000\n"));
    form.Set(FiguresFromAttachments(type, QString(), {germany, usa}));
    ASSERT_NEAR(form.Number(69), 2, 0.001);

    // One of the two removed: the other's figures alone.
    form.Set(FiguresFromAttachments(type, QString(), {usa}, {QStringLiteral("TFRMPIT_ZG")}));
    EXPECT_NEAR(form.Number(69), 1, 0.001);
    EXPECT_NEAR(form.Number(522), 3000, 0.001);
    EXPECT_NEAR(form.Number(532), 400, 0.001);

    // The last one removed: nothing of it stays, and the credit goes with it.
    form.Set(FiguresFromAttachments(type, QString(), {}, {QStringLiteral("TFRMPIT_ZG")}));
    for (int field : {69, 522, 532, 523, 542, 32})
        EXPECT_NEAR(form.Number(field), 0, 0.001) << "field " << field;
    EXPECT_NEAR(form.Number(33), 1900, 0.001);

    // Figures typed by hand are left alone where no attachment of their type was removed.
    form.Set(crlf("522=100\n"));
    form.Set(FiguresFromAttachments(type, QString(), {}));
    EXPECT_NEAR(form.Number(522), 100, 0.001);

    // PIT-36: the spouse's PIT/B removed leaves the taxpayer's row, tick and count.
    RuleForm pit36(QStringLiteral("TFRMPIT_36"), crlf("1=80010112345\n5=2022\n"));
    const AttachmentDocument b{QStringLiteral("TFRMPIT_B"), crlf("22=100000\n23=60000\n")};
    const AttachmentDocument bm{QStringLiteral("TFRMPIT_BM"), crlf("22=30000\n23=10000\n")};
    pit36.Set(FiguresFromAttachments(QStringLiteral("TFRMPIT_36"), QString(), {b, bm}));
    EXPECT_NEAR(pit36.Number(525), 2, 0.001);
    EXPECT_NEAR(pit36.Number(399), 30000, 0.001);
    pit36.Set(
        FiguresFromAttachments(QStringLiteral("TFRMPIT_36"), QString(), {b}, {QStringLiteral("TFRMPIT_BM")}));
    EXPECT_NEAR(pit36.Number(525), 1, 0.001);
    EXPECT_NEAR(pit36.Number(282), 100000, 0.001);
    EXPECT_NEAR(pit36.Number(1100), 1, 0.001);
    EXPECT_NEAR(pit36.Number(399), 0, 0.001);
    EXPECT_NEAR(pit36.Number(1101), 0, 0.001);
}

TEST_F(AttachmentFigures, ExportedAttachmentsCarryTheDeclarationsCurrentIdentity) {
    // The declaration's identifier and names changed after its attachments were made.
    const QString declaration = crlf("1=44051401359\n4=2022\n8=NOWAK\n9=ANNA\n10=14.05.1944\n");
    const AttachmentDocument zg{QStringLiteral("TFRMPIT_ZG"),
                                crlf("1=80010112345\n3=KOWALSKI\n4=JAN\n5=01.01.1980\n7=DE\n32=2000\n")};
    auto doc = FormDocument::create(QStringLiteral("TFRMPIT_ZG"));
    doc->ApplyDocumentText(WithDeclarationIdentity(zg, QStringLiteral("TFRMPIT_38"), declaration));
    EXPECT_EQ(doc->GetFieldText(1), QStringLiteral("44051401359"));
    EXPECT_EQ(doc->GetFieldText(3), QStringLiteral("NOWAK"));
    EXPECT_EQ(doc->GetFieldText(4), QStringLiteral("ANNA"));
    EXPECT_EQ(doc->GetFieldText(5), QStringLiteral("14.05.1944"));
    EXPECT_EQ(doc->GetFieldText(7), QStringLiteral("DE"));
    EXPECT_EQ(doc->GetFieldText(32), QStringLiteral("2000"));

    // The whole road: figures summed, rules run, identity carried, check messages gathered.
    const PreparedDeclaration prepared =
        PrepareDeclaration(QStringLiteral("TFRMPIT_38"), declaration, {zg, zg});
    EXPECT_TRUE(prepared.text.contains(QStringLiteral("\r\n69=2\r\n"))) << prepared.text.toStdString();
    ASSERT_EQ(prepared.attachments.size(), 2);
    EXPECT_TRUE(prepared.attachments[1].text.startsWith(QStringLiteral("1=44051401359\r\n")));
    EXPECT_FALSE(prepared.messages.isEmpty()); // no tax office chosen, for one
}

} // namespace
