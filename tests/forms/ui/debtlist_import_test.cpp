// "Pobierz dane z Quorix" on PIT/WZ: the button where it belongs, the rows it adds and fills, the
// wait window, and a file that is no list.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "forms/DebtList.h"
#include "forms/ui/DebtListImport.h"
#include "forms/ui/FormEditor.h"
#include "support/ScriptedInteraction.h"
#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

class ProgressRecorder : public ScriptedInteraction {
public:
    QStringList progress;
    int steps = 0;
    void showProgress(const QString&, const QString& text, int maximum) override {
        progress << QStringLiteral("%1/%2").arg(text).arg(maximum);
    }
    void stepProgress() override { ++steps; }
    void closeProgress() override { progress << QStringLiteral("closed"); }
};

class DebtListImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
    }
    void TearDown() override { SetAppFolder(QString()); }
    QString write(const QString& text) {
        const QString path = dir.filePath(QStringLiteral("lista.csv"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToWin1250(text));
        return path;
    }
    QTemporaryDir dir;
    ProgressRecorder person;
};

TEST_F(DebtListImportTest, TheButtonStandsOnPitWzAndTheSpousesCopyOnly) {
    for (const char* type : {"TFRMPIT_WZ", "TFRMPIT_WZM", "TFRMPIT_B", "TFRMPIT_37"}) {
        auto w = FormEditorWindow::Create(QString::fromLatin1(type));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("btn_Quorix"));
        const bool wanted = QByteArray(type).startsWith("TFRMPIT_WZ");
        EXPECT_EQ(button != nullptr, wanted) << type;
        if (button) {
            EXPECT_EQ(button->text(), QStringLiteral("Pobierz dane z Quorix"));
        }
    }
}

TEST_F(DebtListImportTest, LinesBecomeRowsOfTheirSeries) {
    auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_WZ"));
    w->show();
    const QString path = write(QString::fromUtf8(
        "Lk w kpr;NIP;Dokument;Kontrahent;Data Wystawienia;Termin Płatności;B-Wierzytelność;C-Zobowiązanie;"
        "D.27 w roku;D.28 po roku;E.36 w roku;E.37 po roku\r\n"
        "1;5260250274;FV 12/2022;Alfa;2022-03-05;2022-04-04;12300,00;;;;;\r\n"
        "2;7010000000;FZ 7/2022;Beta;2022/02/05;;;5000;;;;\r\n"
        "3;111;FV 1/2022;Gamma;2022-01-10;;300;;;;;\r\n"
        "4;222;X;Delta;2022-01-10;;;;;;;\r\n"));
    ASSERT_TRUE(ImportDebtList(*w, path));
    // SUMARIS_SHOTS=<folder> keeps a picture of the filled form for a person to look at.
    if (const QString shots = qEnvironmentVariable("SUMARIS_SHOTS"); !shots.isEmpty()) {
        QApplication::processEvents(); // the new rows take their places
        w->grab().save(shots + QStringLiteral("/pit_wz_import.png"));
    }
    const FormDocument& doc = w->Document();
    EXPECT_EQ(doc.seriesCount(1), 2);
    EXPECT_EQ(doc.seriesCount(2), 1);
    EXPECT_EQ(doc.seriesCount(3), 0);
    // Row 1 of series 1 (boxes 107-111), row 2 (207-211), row 1 of series 2 (113-117).
    const std::pair<int, const char*> boxes[] = {
        {107, "Alfa"},  {108, "5260250274"}, {109, "FV 12/2022"}, {110, "05.03.2022"}, {111, "12300"},
        {207, "Gamma"}, {211, "300"},        {113, "Beta"},       {116, "05.02.2022"}, {117, "5000"},
    };
    for (const auto& [n, value] : boxes)
        EXPECT_EQ(doc.GetFieldText(n), QString::fromUtf8(value)) << n;
    // The form is computed once the rows are in: the totals of the parts.
    EXPECT_EQ(doc.GetFieldText(12), "12600");
    EXPECT_EQ(doc.GetFieldText(18), "5000");
    // The wait window over the four lines; the line without an amount named at the end.
    EXPECT_EQ(person.progress, (QStringList{"Wczytywanie listy zatorów/4", "closed"}));
    EXPECT_EQ(person.steps, 4);
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].text, "Brak niezbędnych danych dla linni CSV=5");
    EXPECT_EQ(person.boxes[0].caption, "Informacja");
}

TEST_F(DebtListImportTest, AFileThatIsNoListChangesNothing) {
    auto w = FormEditorWindow::Create(QStringLiteral("TFRMPIT_WZ"));
    const QString before = w->Document().BuildDocumentText();
    EXPECT_FALSE(ImportDebtList(*w, write(QStringLiteral("Lp;Nazwa;Kwota\r\n1;Alfa;100\r\n"))));
    ASSERT_EQ(person.boxes.size(), 1);
    EXPECT_EQ(person.boxes[0].text, kNotADebtList);
    EXPECT_EQ(person.boxes[0].caption, "Informacja");
    EXPECT_TRUE(person.progress.isEmpty());
    EXPECT_EQ(w->Document().BuildDocumentText(), before);
}

} // namespace
