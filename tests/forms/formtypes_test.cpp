// The list of forms in the data folder, the picker fields of the layouts and the data files a
// form falls back to.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "forms/Attachments.h"
#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "support/FormTypesFile.h"
#include "util/Folders.h"

namespace {

// Tests the forms list (reading and refusing formularze.dat), loading it from the app folder, the
// picker fields of the shipped layouts, the spouse-variant rule from the attachments list and the
// fallback chain of data file names. WriteFile creates the parent folders and replaces a file's
// bytes; its ASSERT returns only from the helper. Md5 hashes a file's content for comparison.
// Tests that point SetAppFolder at a temporary folder clear it before they end; with it cleared,
// the shipped list of 43 types is read.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened hashes to an empty array, so two such files would compare equal.
QByteArray Md5(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

} // namespace

// Each row is a damaged forms list, the row the error must name and a phrase the message must
// contain. Comment lines are counted, so a lone comment puts the damaged entry in row 2. A class
// repeated in another letter case names the row it repeats.
TEST(FormTypesList, DamagedLinesAreRefusedNamingFileAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    } const cases[] = {
        {"# only a comment\nTfrmPit_37;deklaracja\n", 2, "klasa;rola;nazwa"},
        {"TfrmPit_37;deklaracja;PIT-37\nfrmPit_38;deklaracja;PIT-38\n", 2, "nazwa klasy"},
        {"TfrmPit_37;deklaracja;PIT-37\ntfrmpit_37;zalacznik;PIT/X\n", 2, "powtórzony (wiersz 1)"},
        {"TfrmPit_O;zalacznik;PIT/O\r\nTfrmPit_OM;zona;PIT/O(M)\r\n", 2, "nieznana rola"},
        {"TfrmPit_O;zalacznik;\n", 1, "brak nazwy"},
        {"TfrmPit_OM;malzonek;PIT/O(M)\n", 1, "bez formularza bazowego"},
        {"TfrmPit_O;zalacznik;PIT/O;baza=TfrmPit_B\n", 1, "tylko kopia małżonka"},
        {"TfrmPit_OM;malzonek;PIT/O(M);baza=TfrmPit_O\n", 1, "nie jest załącznikiem"},
        {"TfrmPit_37;deklaracja;PIT-37\nTfrmPit_M;malzonek;PIT/M;baza=TfrmPit_37\n", 2,
         "nie jest załącznikiem"},
        {"TfrmPit_37;deklaracja;PIT-37;autoryzacje\n", 1, "nieznana opcja: autoryzacje"},
        {"TfrmPit_O;zalacznik;PIT/O;opis=miasto\n", 1, "nieznana opcja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The second argument is the file name the message starts with.
            ParseFormTypes(QString::fromUtf8(c.text), QStringLiteral("formularze.dat"));
            ADD_FAILURE() << "accepted";
        } catch (const FormTypesError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(
                message.startsWith(QStringLiteral("Lista formularzy formularze.dat, wiersz %1:").arg(c.line)))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        }
    }
    // Blanks around fields, CR LF and a spouse copy listed before its base are fine.
    const QList<FormType> types = ParseFormTypes(
        QStringLiteral(" TfrmPit_XM ; malzonek ; PIT/X(M) ; baza=tfrmpit_x ; opis=kraj \r\n\r\n"
                       "TfrmPit_X;zalacznik;PIT/X\r\n"),
        QStringLiteral("f"));
    ASSERT_EQ(types.size(), 2);
    // The base was written "tfrmpit_x" and resolves to the spelling its own row uses, though that
    // row comes later.
    EXPECT_EQ(types[0].baseClass, QStringLiteral("TfrmPit_X")); // as the base is spelt
    EXPECT_EQ(types[0].option(u"opis"), QStringLiteral("kraj"));
    EXPECT_TRUE(types[1].options.isEmpty());
}

TEST(FormTypesList, AMissingOrDamagedListIsToldAndAMendedOrChangedOneIsRead) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("_BIN2022"));
    QDir().mkpath(data);
    SetAppFolder(dir.path());
    // In an empty data folder nothing is known, yet OfficialFormName still derives a name from the
    // class code; the problem text names the missing file, and each call that needs the list
    // throws.
    EXPECT_TRUE(AllFormTypes().isEmpty());
    EXPECT_EQ(FindFormType(QStringLiteral("TFRMPIT_37")), nullptr);
    EXPECT_EQ(OfficialFormName(QStringLiteral("TFRMPIT_37")),
              QStringLiteral("PIT-37")); // the code's own reading
    EXPECT_TRUE(FormTypesProblem().contains(QStringLiteral("formularze.dat")))
        << FormTypesProblem().toStdString();
    EXPECT_THROW(CheckFormTypes(), FormTypesError);
    EXPECT_THROW(LayoutForType(QStringLiteral("TFRMPIT_37")), LayoutError);
    EXPECT_TRUE(FindFormDataFile(QStringLiteral("EXPR"), QStringLiteral("FRMPIT_37.EXP")).isEmpty());

    // Row 2 is damaged, so the whole list is refused rather than keeping row 1. No reload is asked
    // for: the calls below see each rewrite of the file.
    WriteFile(data + QStringLiteral("/FORMULARZE.DAT"), "TfrmPit_37;deklaracja;PIT-37\nTfrmPit_37;x\n");
    EXPECT_TRUE(AllFormTypes().isEmpty());
    EXPECT_TRUE(FormTypesProblem().contains(QStringLiteral("wiersz 2"))) << FormTypesProblem().toStdString();

    WriteFile(data + QStringLiteral("/FORMULARZE.DAT"), "TfrmPit_37;deklaracja;PIT-37 (pr\xf3"
                                                        "ba)\n"); // Windows-1250
    ASSERT_EQ(AllFormTypes().size(), 1);
    EXPECT_TRUE(FormTypesProblem().isEmpty());
    EXPECT_NO_THROW(CheckFormTypes());
    // The class code is looked up without regard to case.
    EXPECT_EQ(OfficialFormName(QStringLiteral("tfrmpit_37")), QStringLiteral("PIT-37 (próba)"));

    // A sound list that changes is read again; what was handed out before stays valid.
    const FormType* before = FindFormType(QStringLiteral("TFRMPIT_37"));
    ASSERT_NE(before, nullptr);
    WriteFile(data + QStringLiteral("/FORMULARZE.DAT"),
              "TfrmPit_37;deklaracja;PIT-37\nTfrmPit_O;zalacznik;PIT/O\n");
    EXPECT_EQ(AllFormTypes().size(), 2);
    EXPECT_EQ(OfficialFormName(QStringLiteral("TFRMPIT_37")), QStringLiteral("PIT-37"));
    EXPECT_EQ(before->officialName, QStringLiteral("PIT-37 (próba)"));
    SetAppFolder(QString());
    // With the app folder cleared, the shipped list of 43 types is read.
    EXPECT_EQ(AllFormTypes().size(), 43);
}

TEST(FormTypesList, ShippedListPickersAndSpouseRule) {
    // The tax office and organisation pickers stand where the layouts mark them.
    struct Case {
        // Each row gives a form code and the field numbers of its office, office-name and opp
        // pickers; 0 means the layout has no such picker.
        const char* type;
        int office, officeName, opp;
    } const cases[] = {
        {"TFRMPIT_37", 509, 9, 147}, {"TFRMPIT_36", 609, 9, 520}, {"TFRMPIT_28", 505, 5, 251},
        {"TFRMPIT_39", 505, 5, 48},  {"TFRMPIT_DZ", 506, 6, 0},   {"TFRMPIT_4R", 505, 5, 0},
        {"TFRMPIT_O", 0, 0, 0},      {"TFRMPIT_BM", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto layout = LayoutForType(QString::fromLatin1(c.type));
        EXPECT_EQ(layout->pickerField(u"office"), c.office);
        EXPECT_EQ(layout->pickerField(u"office-name"), c.officeName);
        EXPECT_EQ(layout->pickerField(u"opp"), c.opp);
    }
    // Every declaration has both office fields or none; titles come from the layouts.
    for (const FormType& t : AllFormTypes()) {
        SCOPED_TRACE(t.className.toStdString());
        const auto layout = LayoutForType(t.typeCode());
        EXPECT_EQ(layout->pickerField(u"office") == 0, layout->pickerField(u"office-name") == 0);
        EXPECT_EQ(t.isAttachment(), layout->pickerField(u"office") == 0);
        if (t.role != FormRole::SpouseVariant) {
            EXPECT_TRUE(t.title().startsWith(t.officialName + QStringLiteral(" (")))
                << t.title().toStdString();
        }
    }
    // An unknown picker name and a picker used twice both make the layout refused.
    EXPECT_THROW(FormLayout::parse(QStringLiteral("form f\nfield 1 text picker=urzad\n")), LayoutError);
    EXPECT_THROW(
        FormLayout::parse(QStringLiteral("form f\nfield 1 text picker=opp\nfield 2 text picker=opp\n")),
        LayoutError);

    // Spouse copies are offered where the attachment list offers them, and only there.
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("_BIN2022"));
    // The shipped list is copied into the temporary folder, and an attachments list is written
    // beside it: the 36 row names only TFRMPIT_B, while the 37 row also names TFRMPIT_ZM.
    CopyShippedFormTypes(data);
    WriteFile(data + QStringLiteral("/zalaczniki.dat"),
              "TFRMPIT_36;TFRMPIT_B\r\nTFRMPIT_37;TFRMPIT_O;TFRMPIT_ZM\r\n");
    SetAppFolder(dir.path());
    EXPECT_FALSE(AllowsSpouseVariants(QStringLiteral("TFRMPIT_36")));
    // Only the 37 row makes AllowsSpouseVariants answer true.
    EXPECT_TRUE(AllowsSpouseVariants(QStringLiteral("TFRMPIT_37")));
    QFile::remove(data + QStringLiteral("/zalaczniki.dat"));
    EXPECT_FALSE(AllowsSpouseVariants(QStringLiteral("TFRMPIT_37"))); // no list: nothing to switch
    SetAppFolder(QString());
}

TEST(FormDataFiles, OwnFileFirstThenEditToNewThenSpouseToBase) {
    // Each row maps a data file name to its fallbacks in lookup order, joined by '|'.
    // frmPit_BM_EXT_E.imp first tries its own plain _EXT file, then the base's _EXT_E file, then
    // the base's _EXT file. A plain declaration file, an unknown form and an empty name have no
    // fallbacks, and the letter case of the given name does not matter.
    const char* const fallbacks[][2] = {
        {"frmPit_B_EXT_E.imp", "frmPit_B_EXT.imp"},
        {"frmPit_BM_EXT_E.imp", "frmPit_BM_EXT.imp|frmPit_B_EXT_E.imp|frmPit_B_EXT.imp"},
        {"FRMPIT_BM.EXP", "frmPit_B.EXP"},
        {"frmPit_bm_INT.imp", "frmPit_B_INT.imp"},
        {"frmPit_37.imp", ""},
        {"frmPit_37_EXT_E.imp", "frmPit_37_EXT.imp"},
        {"FRMPIT_NIEMA.EXP", ""},
        {"", ""},
    };
    for (const auto& f : fallbacks)
        EXPECT_EQ(FormDataFileFallbacks(QString::fromLatin1(f[0])).join(u'|'), QString::fromLatin1(f[1]))
            << f[0];

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("_BIN2022"));
    CopyShippedFormTypes(data);
    SetAppFolder(dir.path());
    // Files are written in mixed letter case, and each file's content is its own path.
    for (const char* name : {"IMPORT/frmPit_B_EXT.imp", "IMPORT/frmPit_BM_EXT.imp",
                             "IMPORT/FRMPIT_B_EXT_E.IMP", "EXPR/FRMPIT_B.EXP", "EXPR/FRMPIT_ZM.EXP"})
        WriteFile(data + u'/' + QString::fromLatin1(name), name);
    // Returns the found path relative to the data folder, or an empty string when nothing is
    // found.
    const auto found = [&](const char* folder, const char* name) {
        const QString path = FindFormDataFile(QString::fromLatin1(folder), QString::fromLatin1(name));
        return path.isEmpty() ? QString() : path.mid(data.size() + 1);
    };
    // FRMPIT_BM.EXP was not written, so the base's file is found.
    EXPECT_EQ(found("EXPR", "FRMPIT_BM.EXP"), QStringLiteral("EXPR/FRMPIT_B.EXP"));
    EXPECT_EQ(found("EXPR", "FRMPIT_ZM.EXP"), QStringLiteral("EXPR/FRMPIT_ZM.EXP")); // its own
    EXPECT_EQ(found("EXPR", "FRMPIT_Z.EXP"), QString());                             // never base to copy
    // The lookup ignores case: the mixed-case name finds FRMPIT_B_EXT_E.IMP.
    EXPECT_EQ(found("IMPORT", "frmPit_B_EXT_E.imp"), QStringLiteral("IMPORT/FRMPIT_B_EXT_E.IMP"));
    // The spouse's identity comes from the spouse's own definition before the taxpayer's.
    EXPECT_EQ(found("IMPORT", "frmPit_BM_EXT_E.imp"), QStringLiteral("IMPORT/frmPit_BM_EXT.imp"));
    // Neither its own file nor a fallback of it was written, so nothing is found.
    EXPECT_EQ(found("IMPORT", "frmPit_BM.imp"), QString());
    SetAppFolder(QString());
}

TEST(FormDataFiles, ShippedDataHasNoCopyOfItsFallbackAndEveryFormFindsItsFiles) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    for (const QString& folder :
         {QStringLiteral("EXPR"), QStringLiteral("IMPORT"), QStringLiteral("XMLTEMPL")}) {
        // For each shipped data file, the first fallback that exists is the file a lookup would
        // use in its place. Its content must differ from the file's, and later fallbacks are not
        // compared.
        QDirIterator it(DataFolder() + folder, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            for (const QString& name : FormDataFileFallbacks(it.fileName())) {
                const QString fallback = FindDataFile(folder + u'/' + name);
                if (fallback.isEmpty()) continue;
                EXPECT_NE(Md5(path), Md5(fallback))
                    << path.toStdString() << " repeats " << fallback.toStdString();
                break;
            }
        }
    }
    for (const FormType& t : AllFormTypes()) {
        SCOPED_TRACE(t.className.toStdString());
        const QString w = t.windowName();
        if (t.role == FormRole::SpouseVariant) {
            // A spouse copy computes as its base form does, with its own rules or the base's.
            const FormType* base = FindFormType(t.baseClass);
            ASSERT_NE(base, nullptr);
            EXPECT_EQ(FindFormDataFile(QStringLiteral("EXPR"), w + QStringLiteral(".EXP")).isEmpty(),
                      FindFormDataFile(QStringLiteral("EXPR"), base->windowName() + QStringLiteral(".EXP"))
                          .isEmpty());
        }
        // Fails only when a declaration finds no .imp file; other roles pass this check.
        EXPECT_FALSE(FindFormDataFile(QStringLiteral("IMPORT"), w + QStringLiteral(".imp")).isEmpty() &&
                     t.role == FormRole::Declaration);
        // An attachment needs both its _EXT and its _EXT_E import files.
        if (t.isAttachment()) {
            EXPECT_FALSE(
                FindFormDataFile(QStringLiteral("IMPORT"), w + QStringLiteral("_EXT.imp")).isEmpty());
            EXPECT_FALSE(
                FindFormDataFile(QStringLiteral("IMPORT"), w + QStringLiteral("_EXT_E.imp")).isEmpty());
        }
    }
    SetAppFolder(QString());
}
