// The rule files of the payers' annual returns PIT-4R and PIT-8AR (monthly tables summed, every
// month checked), of the health-contribution declarations PIT-16A and PIT-19A, and of DZ-1 (the
// children of a family of four and more: PESEL check digit, no child twice).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/QtPrint.h"
#include "support/RuleForm.h"

#include "util/Folders.h"

namespace {

// Boxes of the monthly tables (see the layouts): PIT-4R row 1 by half-years after the numbers of
// taxpayers (row 0 here), the other rows through the twelve months; PIT-8AR 35 rows of 12 months.
int Cell4R(int row, int month) {
    static const int start[] = {0, 0, 34, 46, 58, 70, 0, 86, 98, 110, 122, 134, 146};
    if (row <= 1) return (month <= 6 ? 10 + month - 1 : 22 + month - 7) + 6 * row;
    return start[row] + month - 1;
}
int Cell8AR(int row, int month) {
    return 10 + 12 * (row - 1) + month - 1;
}

QString Line(int field, const char* value) {
    return QStringLiteral("%1=%2\n").arg(field).arg(QString::fromUtf8(value));
}

const char* kCompany =
    "1=5260250995\n4=2022\n5=Urząd Skarbowy Warszawa-Mokotów\n505=1471\n6=1\n8=1\n9=FIRMA SP. Z O.O.\n";
const char* kPerson16 =
    "1=5260250995\n4=2022\n5=Urząd Skarbowy Warszawa-Mokotów\n505=1471\n6=1\n7=KOWALSKI\n8=JAN\n"
    "9=14.05.1944\n";

class PayerAndDz1Rules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }

    static void ExpectClean(const RuleForm& form) {
        EXPECT_TRUE(form.loaded());
        EXPECT_TRUE(form.settledInOnePass());
        EXPECT_EQ(form.failures(), QStringList());
        EXPECT_EQ(form.Hints(), QString());
    }
    static void ExpectHint(const RuleForm& form, const char* message) {
        EXPECT_TRUE(form.Hints().contains(QString::fromUtf8(message))) << form.Hints().toStdString();
    }
};

TEST_F(PayerAndDz1Rules, Pit4rSumsEveryMonth) {
    // January: 3 employees, 1 000 of employment advances + 200 (row 2) + 300 from civil contracts
    // (row 3) = 1 500 in row 5; with 40 from row 7 the advances withheld are 1 540 (row 10); 100
    // of them had their term extended (row 11), so 1 440 to pay. December: 5 000 of employment
    // advances + 0,50 (row 4) = 5 000,50, all to pay. Months in between: nothing.
    const QString text = QString::fromUtf8(kCompany) + Line(Cell4R(0, 1), "3") + Line(Cell4R(1, 1), "1000") +
                         Line(Cell4R(2, 1), "200") + Line(Cell4R(3, 1), "300") + Line(Cell4R(7, 1), "40") +
                         Line(Cell4R(11, 1), "100") + QStringLiteral("159=1\n") + Line(Cell4R(0, 12), "2") +
                         Line(Cell4R(1, 12), "5000") + Line(Cell4R(4, 12), "0.50");
    RuleForm form(QStringLiteral("TFRMPIT_4R"), text);
    ExpectClean(form);
    EXPECT_NEAR(form.Number(70), 1500, 0.001);
    EXPECT_NEAR(form.Number(122), 1540, 0.001);
    EXPECT_NEAR(form.Number(146), 1440, 0.001);
    EXPECT_NEAR(form.Number(81), 5000.50, 0.001);
    EXPECT_NEAR(form.Number(133), 5000.50, 0.001);
    EXPECT_NEAR(form.Number(157), 5000.50, 0.001);
    for (int m = 2; m <= 11; ++m)
        EXPECT_EQ(form.Number(Cell4R(12, m)), 0) << m;
    // The boxes of December's employment advances: the second half-year's row.
    EXPECT_EQ(Cell4R(1, 12), 33);
    EXPECT_EQ(Cell4R(0, 7), 22);
}

TEST_F(PayerAndDz1Rules, Pit4rChecksNameTheMonths) {
    const QString clean = QString::fromUtf8(kCompany) + Line(Cell4R(0, 1), "1") + Line(Cell4R(1, 1), "1000");
    ExpectClean(RuleForm(QStringLiteral("TFRMPIT_4R"), clean));
    const std::vector<std::pair<QString, const char*>> cases = {
        // Reductions above the advances withheld in March and in July: both months are named,
        // and the month's amount to pay does not go below 0.
        {Line(Cell4R(0, 3), "1") + Line(Cell4R(1, 3), "100") + Line(Cell4R(11, 3), "150") +
             Line(Cell4R(11, 7), "1"),
         "przekraczają łączną kwotę pobranych zaliczek (wiersz 10) - miesiąc III VII."},
        {Line(Cell4R(4, 5), "-10"), "nie mogą być ujemne - miesiąc V."},
        {QStringLiteral("162=1\n"), "Zaznaczono przedłużenie terminu bez kwoty w wierszu 11 - miesiąc IV."},
        {Line(Cell4R(1, 8), "100"),
         "Wpisz liczbę podatników, od których pobrano zaliczki (wiersz 1) - miesiąc VIII."},
        {QStringLiteral("84=-1\n"), "Kwoty zaliczek za kwartały (wiersz 6) nie mogą być ujemne."},
        {QStringLiteral("8=0\n"), "Zaznacz rodzaj płatnika (poz. 8)."},
        {QStringLiteral("8=0\n508=1\n"), "Płatnik będący osobą fizyczną: wpisz pierwsze imię."},
        {QStringLiteral("1=5260250994\n"), "Błędny NIP płatnika (poz. 1)"},
        {QStringLiteral("506=1\n"), "Przy korekcie deklaracji zaznacz rodzaj korekty (poz. 7)."},
    };
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(change.toStdString());
        ExpectHint(RuleForm(QStringLiteral("TFRMPIT_4R"), clean + change), message);
    }
    RuleForm reduced(QStringLiteral("TFRMPIT_4R"), clean + Line(Cell4R(0, 3), "1") +
                                                       Line(Cell4R(1, 3), "100") +
                                                       Line(Cell4R(11, 3), "150"));
    EXPECT_EQ(reduced.Number(Cell4R(12, 3)), 0);
}

TEST_F(PayerAndDz1Rules, Pit8arSumsThirtyFiveRowsPerMonth) {
    // January: 10% on a prize (row 6) 150 + 19% on interest (row 24) 19 + row 35 0,01 = 169,01.
    // August (row 1) 1 234,56; every other month 0.
    const QString text = QString::fromUtf8(kCompany) + Line(Cell8AR(6, 1), "150") +
                         Line(Cell8AR(24, 1), "19") + Line(Cell8AR(35, 1), "0.01") +
                         Line(Cell8AR(1, 8), "1234.56");
    RuleForm form(QStringLiteral("TFRMPIT_8AR"), text);
    ExpectClean(form);
    EXPECT_NEAR(form.Number(430), 169.01, 0.001);
    EXPECT_NEAR(form.Number(437), 1234.56, 0.001);
    for (int m : {2, 3, 4, 5, 6, 7, 9, 10, 11, 12})
        EXPECT_EQ(form.Number(429 + m), 0) << m;
    // The last box of the table is the last row's December.
    EXPECT_EQ(Cell8AR(35, 12), 429);

    const std::vector<std::pair<QString, const char*>> cases = {
        {QStringLiteral("443=1\n"),
         "Zaznaczono przedłużenie terminu przekazania za miesiąc bez pobranego podatku - miesiąc II."},
        {Line(Cell8AR(17, 11), "-1"), "Kwoty podatku nie mogą być ujemne - miesiąc XI."},
        {QStringLiteral("508=1\n8=0\n"), "Płatnik będący osobą fizyczną: wpisz datę urodzenia."},
    };
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(change.toStdString());
        ExpectHint(RuleForm(QStringLiteral("TFRMPIT_8AR"), text + change), message);
    }
    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_8AR"), QString::fromUtf8(kCompany)),
               "Nie wpisano podatku w żadnym miesiącu.");
}

TEST_F(PayerAndDz1Rules, Pit16aDeductsNineteenPercentPerMonth) {
    // Tax card 2022: 19% of the contribution paid in the month reduces the tax (art. 31 of the
    // flat-rate tax act as in force for 2022): 314,10 × 19% = 59,679 -> 59,68; 500 -> 95.
    RuleForm form(QStringLiteral("TFRMPIT_16A"),
                  QString::fromUtf8(kPerson16) + "10=314.10\n32=500\n20=0.05\n");
    ExpectClean(form);
    EXPECT_NEAR(form.Number(11), 59.68, 0.001);
    EXPECT_NEAR(form.Number(33), 95, 0.001);
    EXPECT_NEAR(form.Number(21), 0.01, 0.001); // 0,0095 -> 0,01
    EXPECT_EQ(form.Number(13), 0);

    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_16A"), QString::fromUtf8(kPerson16) + "12=-1\n"),
               "nie mogą być ujemne");
    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_16A"), QString::fromUtf8(kPerson16)),
               "Nie wpisano zapłaconej składki");
    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_16A"), QString::fromUtf8(kPerson16) + "10=1\n9=\n"),
               "Wpisz datę urodzenia (poz. 9).");
}

TEST_F(PayerAndDz1Rules, Pit19aSumsQuartersAndChecksTheDeduction) {
    // Four quarters of 1 000,25 = 4 001 paid; 3 500 deducted from a flat-rate tax of 5 000 leaves
    // 501 not deducted and 1 500 of tax.
    const QString text =
        QString::fromUtf8(kPerson16) + "10=5000\n11=1000.25\n12=1000.25\n13=1000.25\n14=1000.25\n15=3500\n";
    RuleForm form(QStringLiteral("TFRMPIT_19A"), text);
    ExpectClean(form);
    EXPECT_NEAR(form.Number(110), 4001, 0.001);
    EXPECT_NEAR(form.Number(16), 501, 0.001);
    EXPECT_NEAR(form.Number(17), 1500, 0.001);

    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_19A"), text + "15=4001.01\n"),
               "nie może przekraczać składki zapłaconej w roku (poz. 10a)");
    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_19A"), text + "10=3000\n"),
               "nie może przekraczać ryczałtu za rok (poz. 10)");
    ExpectHint(RuleForm(QStringLiteral("TFRMPIT_19A"), text + "18=Parafia św. Anny\n"),
               "Wpisz miejscowość parafii");
    // A "-" in box 18 stands for no parish and needs no town.
    ExpectClean(RuleForm(QStringLiteral("TFRMPIT_19A"), text + "18=-\n"));
}

TEST_F(PayerAndDz1Rules, Dz1ChecksEveryChild) {
    const QString taxpayer =
        QStringLiteral("1=44051401359\n4=2022\n6=Urząd Skarbowy Warszawa-Mokotów\n506=1471\n7=1\n"
                       "8=KOWALSKI\n9=JAN\n10=14.05.1944\n"
                       "12=MAZOWIECKIE\n13=Warszawa\n14=Warszawa\n16=1\n18=Warszawa\n19=00-001\n");
    // Four children with a valid PESEL and one without, identified by name and date of birth.
    // Child k stands in row k of the series: fields 100 * (k + 1) + 1 to 4, since 101-104 are
    // the hidden template row and stay empty.
    const QString children =
        QStringLiteral("201=10241512343\n301=15220105677\n401=08231008903\n501=12300103217\n"
                       "602=Kowalska\n603=Zofia\n604=03.06.2016\n");
    RuleForm form(QStringLiteral("TFRMPIT_DZ"), taxpayer + children, QList<int>{5});
    ExpectClean(form);
    EXPECT_EQ(form.Number(5), 5);
    EXPECT_EQ(form.Number(1000), 5);

    struct Case {
        QString change;
        int rows;
        const char* message;
    };
    const Case cases[] = {
        {QStringLiteral("401=10241512343\n"), 5,
         "To samo dziecko wykazano więcej niż raz - dziecko nr 1 powtarza się"},
        // Names compare without regard to letter case.
        {QStringLiteral("702=KOWALSKA\n703=zofia\n704=03.06.2016\n"), 6, "dziecko nr 5 powtarza się"},
        {QStringLiteral("301=15220105678\n"), 5,
         "Błędny numer PESEL dziecka (niezgodna cyfra kontrolna) - dziecko nr 2."},
        {QStringLiteral("501=1230010321\n"), 5, "Numer PESEL dziecka musi mieć 11 cyfr - dziecko nr 4."},
        {QStringLiteral("604=\n"), 5, "wpisz nazwisko, imię i datę urodzenia - dziecko nr 5."},
        // The template row is no child: what stands in it is neither checked nor counted.
        {QStringLiteral("101=10241512343\n"), 5, nullptr},
        {QString(), 6, "Wpisz numer PESEL albo nazwisko, imię i datę urodzenia dziecka - dziecko nr 6."},
        {QString(), 3, "wykazano mniej niż cztery"},
        {QStringLiteral("1=44051401358\n"), 5, "Błędny numer PESEL podatnika (poz. 1)"},
        {QStringLiteral("506=\n"), 5, "Nie wybrano urzędu skarbowego (poz. 6)."},
        {QStringLiteral("7=0\n"), 5,
         "Zaznacz cel złożenia: złożenie informacji albo korekta informacji (poz. 7)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.toStdString());
        RuleForm broken(QStringLiteral("TFRMPIT_DZ"), taxpayer + children + c.change, QList<int>{c.rows});
        if (c.message)
            ExpectHint(broken, c.message);
        else
            ExpectClean(broken);
    }
    // With three rows the fourth and fifth child's data are not in the document at all.
    RuleForm three(QStringLiteral("TFRMPIT_DZ"), taxpayer + children, QList<int>{3});
    EXPECT_EQ(three.Number(5), 3);
}

} // namespace
