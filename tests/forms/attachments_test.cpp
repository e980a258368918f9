#include <gtest/gtest.h>

#include "forms/Attachments.h"
#include "forms/FormTypes.h"

TEST(AttachmentTypes, FromTheLineOfTheDeclaration) {
    const QString file = QStringLiteral("tfrmpit_36;TFRMPIT_B;tfrmpit_bm\r\nTFRMPIT_36L;TFRMPIT_Z\r\n"
                                        "TFRMPIT_37;TFRMPIT_O;TFRMORD_ZU\r\nTFRMPIT_4R\r\n");
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("FRMPIT_36")), (QStringList{"TFRMPIT_B", "TFRMPIT_BM"}));
    // The first line that holds the name anywhere: PIT-36L's own line comes after PIT-36's.
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("FRMPIT_36L")), QStringList{"TFRMPIT_Z"});
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("frmPit_37")), (QStringList{"TFRMPIT_O", "TFRMORD_ZU"}));
    EXPECT_TRUE(AttachmentTypes(file, QStringLiteral("FRMPIT_4R")).isEmpty());
    EXPECT_TRUE(AttachmentTypes(file, QStringLiteral("FRMPIT_38")).isEmpty());
    EXPECT_EQ(AttachmentMenuCaption(QStringLiteral("TFRMPIT_O")), QStringLiteral("PIT-O"));
    EXPECT_EQ(AttachmentMenuCaption(QStringLiteral("TFRMPIT_BM")), QStringLiteral("PIT-B(Małżonek)"));
    EXPECT_EQ(AttachmentMenuCaption(QStringLiteral("TFRMORD_ZU")), QStringLiteral("ORD-ZU"));
}

TEST(SpouseVariants, TenPairsToggleBothWaysAndOnlyForPit36) {
    const char* const pairs[][2] = {
        {"TFRMPIT_B", "TFRMPIT_BM"},   {"TFRMPIT_BR", "TFRMPIT_BRM"},   {"TFRMPIT_DS", "TFRMPIT_DSM"},
        {"TFRMPIT_IP", "TFRMPIT_IPM"}, {"TFRMPIT_SE", "TFRMPIT_SEM"},   {"TFRMPIT_M", "TFRMPIT_MM"},
        {"TFRMPIT_Z", "TFRMPIT_ZM"},   {"TFRMPIT_MIT", "TFRMPIT_MITM"}, {"TFRMPIT_WZ", "TFRMPIT_WZM"},
        {"TFRMPIT_PM", "TFRMPIT_PMM"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(ToggledSpouseVariant(QString::fromLatin1(p[0])), QString::fromLatin1(p[1]));
        EXPECT_EQ(ToggledSpouseVariant(QString::fromLatin1(p[1]).toLower()), QString::fromLatin1(p[0]));
    }
    for (const char* none : {"TFRMPIT_O", "TFRMPIT_ZG", "TFRMPIT_37", "TFRMNIC"})
        EXPECT_TRUE(ToggledSpouseVariant(QString::fromLatin1(none)).isEmpty()) << none;
    EXPECT_TRUE(AllowsSpouseVariants(QStringLiteral("TFRMPIT_36")));
    for (const char* other : {"TFRMPIT_36L", "TFRMPIT_36S", "TFRMPIT_37", "TFRMPIT_28"})
        EXPECT_FALSE(AllowsSpouseVariants(QString::fromLatin1(other))) << other;
}
