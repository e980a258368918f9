// Data-folder look-ups, Windows-1250 text, and questions put through the interaction interface.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"
#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

// The folder is made in upper case and then looked up in other cases and with backslashes;
// DataFolder() is the app folder with _BIN2022/ added, as the last check shows.
TEST(Folders, LookUpsIgnoreCaseAndAcceptBothSeparators) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("_BIN2022/EXPR")));
    SetAppFolder(dir.path());
    QFile f(DataFolder() + QStringLiteral("EXPR/FRMPIT_37.EXP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString expected = DataFolder() + QStringLiteral("EXPR/FRMPIT_37.EXP");
    // The found path comes back in the case it has on disk, with forward slashes.
    EXPECT_EQ(FindDataFile(QStringLiteral("expr/frmpit_37.exp")), expected);
    EXPECT_EQ(FindDataFile(QStringLiteral("Expr\\FrmPit_37.Exp")), expected);
    EXPECT_EQ(FindDataFile(QStringLiteral("EXPR/FRMPIT_36.EXP")), QString());
    // DataFilePath only turns backslashes into slashes and keeps the given case; the file need not
    // exist.
    EXPECT_EQ(DataFilePath(QStringLiteral("XMLTEMPL\\frmPit_37.xml")),
              DataFolder() + QStringLiteral("XMLTEMPL/frmPit_37.xml"));
    EXPECT_TRUE(DataFolder().endsWith(QStringLiteral("/_BIN2022/")));
    // The app folder is cleared so that later tests start without it.
    SetAppFolder(QString());
}

TEST(Encoding, Windows1250BothWaysAndPolishCase) {
    const QString polish = QStringLiteral("ąćęłńóśżź ĄĆĘŁŃÓŚŻŹ");
    EXPECT_EQ(FromWin1250(ToWin1250(polish)), polish);
    // Ł and ą are the single bytes A3 and B9; € has its own byte 0x80, and a character with no
    // Windows-1250 byte becomes a question mark.
    EXPECT_EQ(ToWin1250(QStringLiteral("Łą")), QByteArray("\xA3\xB9"));
    EXPECT_EQ(ToWin1250(QStringLiteral("€ 中")), QByteArray("\x80 ?"));
    EXPECT_EQ(UpperCase1250(QStringLiteral("żółć ß")), QStringLiteral("ŻÓŁĆ ß"));
    EXPECT_EQ(LowerCase1250(QStringLiteral("ŻÓŁĆ")), QStringLiteral("żółć"));
}

TEST(Interaction, BoxCaptionsAndPickListMemory) {
    // The scripted person answers ShowBox and pick lists from the queued answers, in order, and
    // records each call.
    ScriptedInteraction person;
    person.boxAnswers = {BoxResult::Yes};
    EXPECT_EQ(ShowBox(BoxYesNo, QStringLiteral("Usunąć?")), BoxResult::Yes);
    ShowBox(BoxError, QStringLiteral("x"));
    ShowBox(BoxInfo, QStringLiteral("y"), QStringLiteral("Własny"));
    ASSERT_EQ(person.boxes.size(), 3);
    // With no caption given, the caption follows the kind of box; a caption passed in replaces it.
    EXPECT_EQ(person.boxes[0].caption, QStringLiteral("Uwaga!"));
    EXPECT_EQ(person.boxes[1].caption, QStringLiteral("Błąd!"));
    EXPECT_EQ(person.boxes[2].caption, QStringLiteral("Własny"));

    TStringListMenu menu;
    menu.lines = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    person.pickAnswers = {2, -1, 7};
    EXPECT_EQ(menu.Execute(), 2);
    EXPECT_EQ(menu.Execute(), -1);
    EXPECT_EQ(menu.Execute(), -1); // out of range counts as nothing chosen
    // Each entry is the item preselected when a list opened: -1 the first time, then the last
    // valid choice, 2, which the out-of-range 7 does not replace.
    EXPECT_EQ(person.preselections, (QList<int>{-1, 2, 2}));
}

} // namespace
