/*
 * Checks the helpers that turn form type codes into what a person or a menu sees: the attachment
 * list of a declaration, the official names, the captions of list rows, and the spouse variants of
 * the PIT-36 attachments. The list text holds one declaration per CRLF line, with its type code
 * first and its attachment types after it, separated by semicolons. In the cases shown, type codes
 * match without regard to case and with or without the leading T, and the results come back in
 * upper case. Each test stands alone and shares no state.
 */
#include <gtest/gtest.h>

#include "forms/Attachments.h"
#include "forms/FormTypes.h"

TEST(AttachmentTypes, FromTheLineOfTheDeclarationFoundByItsExactType) {
    // The PIT-36 line is in lower case and the PIT-36L line comes after it, so a match by prefix
    // or by first occurrence would give the wrong list; the PIT-4R line names no attachments.
    const QString file = QStringLiteral("TFRMPIT_28;TFRMPIT_O;TFRMPIT_D\r\n"
                                        "tfrmpit_36;TFRMPIT_B;tfrmpit_bm\r\nTFRMPIT_36L;TFRMPIT_Z\r\n"
                                        "TFRMPIT_37;TFRMPIT_O;TFRMORD_ZU\r\nTFRMPIT_4R\r\n");
    // FRMPIT_36 takes the lower-case tfrmpit_36 line and not TFRMPIT_36L, and its attachment codes
    // come back upper-cased.
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("FRMPIT_36")), (QStringList{"TFRMPIT_B", "TFRMPIT_BM"}));
    // Neither the order of the lines nor a type named inside another line decides.
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("FRMPIT_36L")), QStringList{"TFRMPIT_Z"});
    // The name may be in mixed case or carry the T of the type code; both forms reach the same
    // line.
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("frmPit_37")), (QStringList{"TFRMPIT_O", "TFRMORD_ZU"}));
    EXPECT_EQ(AttachmentTypes(file, QStringLiteral("TFRMPIT_37")), (QStringList{"TFRMPIT_O", "TFRMORD_ZU"}));
    // A declaration line that holds only its own code yields an empty list, and so does a code
    // that no line starts with.
    EXPECT_TRUE(AttachmentTypes(file, QStringLiteral("FRMPIT_4R")).isEmpty());
    EXPECT_TRUE(AttachmentTypes(file, QStringLiteral("FRMPIT_38")).isEmpty());
    // PIT/O opened as a document of its own has no list; PIT-28's line merely names it.
    EXPECT_TRUE(AttachmentTypes(file, QStringLiteral("FRMPIT_O")).isEmpty());
    // FRMPIT_3 is the start of several codes in the file but equals none of them, so it finds no
    // line.
    EXPECT_TRUE(AttachmentTypes(file, QStringLiteral("FRMPIT_3")).isEmpty());
}

// Every pair is checked four ways: the official name, the menu caption, the lookup of the form by
// that name, and the editor caption built from it.
TEST(FormNames, OfficialNamesEverywhereAPersonReadsThem) {
    const char* const cases[][2] = {
        {"TFRMPIT_37", "PIT-37"},    {"TFRMPIT_36LS", "PIT-36LS"}, {"TFRMPIT_O", "PIT/O"},
        {"TFRMPIT_D", "PIT/D"},      {"TFRMPIT_B", "PIT/B"},       {"TFRMPIT_ZG", "PIT/ZG"},
        {"TFRMPIT_BM", "PIT/B(M)"},  {"TFRMPIT_MM", "PIT/M(M)"},   {"TFRMPIT_WZM", "PIT/WZ(M)"},
        {"TFRMPIT_28B", "PIT-28/B"}, {"TFRMPIT_2K", "PIT-2K"},     {"TFRMORD_ZU", "ORD-ZU"},
        {"TFRMPIT_DSF", "DSF-1"},    {"TFRMPIT_DZ", "DZ-1"},       {"tfrmpit_nzi", "PIT/NZI"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c[1]);
        EXPECT_EQ(OfficialFormName(QString::fromLatin1(c[0])), name);
        EXPECT_EQ(AttachmentMenuCaption(QString::fromLatin1(c[0])), name);
        // A person may name the form the way it is shown.
        const FormType* t = FindFormType(name);
        ASSERT_NE(t, nullptr) << c[1];
        // The last pair gives its code in lower case, while typeCode() returns it in upper case.
        EXPECT_EQ(t->typeCode(), QString::fromLatin1(c[0]).toUpper());
        EXPECT_EQ(t->editorCaption(), QStringLiteral("Formularz ") + name);
    }
}

// The caption is the official name, followed by an en dash and whatever tells rows of one type
// apart when the text supplies it. For PIT/ZG that is field 6, or field 7 when field 6 is blank.
// For PIT/B it is the names in fields 112 and 212 joined by a comma, and field 12 plays no part.
// For PIT/B(M) a nonzero field 5 adds a fixed phrase. A zero amount, or a type such as PIT/O,
// gives the bare name.
TEST(AttachmentListCaption, TellsRowsOfOneTypeApart) {
    const struct {
        const char* type;
        const char* text;
        const char* caption;
    } cases[] = {
        {"TFRMPIT_ZG", "1=12345678903\r\n6=NIEMCY\r\n7=DE\r\n", "PIT/ZG – NIEMCY"},
        {"TFRMPIT_ZG", "6=\r\n7=CZ\r\n", "PIT/ZG – CZ"},
        {"TFRMPIT_ZG", "1=12345678903\r\n", "PIT/ZG"},
        {"TFRMPIT_B", "112=Alfa sp.j.\r\n212=Beta s.c.\r\n12=szablon\r\n", "PIT/B – Alfa sp.j., Beta s.c."},
        {"TFRMPIT_BM", "5=1000.00\r\n", "PIT/B(M) – działalność własna"},
        {"TFRMPIT_B", "5=0\r\n", "PIT/B"},
        {"TFRMPIT_O", "6=NIEMCY\r\n", "PIT/O"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttachmentListCaption(QString::fromLatin1(c.type), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.caption))
            << c.type << " " << c.text;
}

// Ten pairs switch both ways, and a lower-case code is accepted with an upper-case answer. A type
// without a pair gives an empty string, and of the declarations tried only plain PIT-36 allows the
// variants.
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
