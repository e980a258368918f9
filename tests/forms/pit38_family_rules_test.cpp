// The rule files of PIT-38 (capital income), PIT-39 (sale of real estate) and DSF-1 (the
// solidarity levy): returns for tax year 2022 worked out by hand from the act, to the grosz, with
// the check messages a preparer relies on. Rounding of bases and tax to whole złoty follows
// art. 63 § 1 Ordynacji podatkowej (below 50 gr down, from 50 gr up).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/QtPrint.h"
#include "support/RuleForm.h"

#include "util/Folders.h"

namespace {

// A taxpayer whose identification is complete and consistent (PESEL 44051401359, born
// 14.05.1944), so that the examples produce no messages of their own.
const char* kTaxpayer = "1=44051401359\n4=2022\n5=Urząd Skarbowy Warszawa-Mokotów\n505=1471\n6=1\n"
                        "8=KOWALSKI\n9=JAN\n10=14.05.1944\n"
                        "12=MAZOWIECKIE\n13=Warszawa\n14=Warszawa\n16=1\n18=Warszawa\n19=00-001\n";

class Pit38FamilyRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }

    static void RunExamples(const char* type, const std::vector<WorkedExample>& examples) {
        for (const WorkedExample& ex : examples) {
            SCOPED_TRACE(ex.name);
            ExpectWorkedExample(RuleForm(QString::fromLatin1(type),
                                         QString::fromUtf8(kTaxpayer) + QString::fromUtf8(ex.figures)),
                                ex);
        }
    }

    static void RunMessages(const char* type, const QString& clean,
                            const std::vector<std::pair<const char*, const char*>>& cases) {
        RuleForm ok(QString::fromLatin1(type), clean);
        ASSERT_EQ(ok.Hints(), QString());
        for (const auto& [change, message] : cases) {
            SCOPED_TRACE(change);
            RuleForm broken(QString::fromLatin1(type), clean + QString::fromUtf8(change));
            EXPECT_TRUE(broken.Hints().contains(QString::fromUtf8(message))) << broken.Hints().toStdString();
        }
    }
};

TEST_F(Pit38FamilyRules, Pit38WorkedExamples) {
    RunExamples(
        "TFRMPIT_38",
        {
            // Shares sold through a broker (PIT-8C part D): 100 000 - 80 000 = 20 000; 19% (art. 30b
            // ust. 1) = 3 800; nothing paid in advance, so 3 800 to pay. 1,5% for an OPP (art. 45c):
            // 57,00.
            {"shares, gain",
             "20=100000\n21=80000\n3000=1\n64=0000012345\n",
             {{24, 100000},
              {25, 80000},
              {26, 20000},
              {27, 0},
              {29, 20000},
              {30, 19},
              {31, 3800},
              {32, 0},
              {33, 3800},
              {49, 3800},
              {50, 0},
              {65, 57}}},
            // A loss of previous years lowers the income (art. 9 ust. 3): PIT-8C 50 000 - 30 000 and
            // other revenue 10 000 - 5 000 give 25 000; less 4 000,40 = 20 999,60, base 21 000 (60 gr
            // up); 19% = 3 990.
            {"loss of previous years",
             "20=50000\n21=30000\n22=10000\n23=5000\n28=4000.40\n",
             {{24, 60000}, {25, 35000}, {26, 25000}, {29, 21000}, {31, 3990}, {33, 3990}, {49, 3990}}},
            // Half a złoty rounds up: income 10 000,50, base 10 001, tax 1 900,19, due 1 900.
            {"rounding",
             "22=12000.50\n23=2000\n",
             {{26, 10000.50}, {29, 10001}, {31, 1900.19}, {33, 1900}, {49, 1900}}},
            // A securities loss never reduces virtual-currency income (art. 30b ust. 1a): part C
            // 10 000 - 15 000 is a loss of 5 000 and no tax; crypto 30 000 - 10 000 = 20 000, 19% =
            // 3 800.
            {"securities loss, crypto gain",
             "22=10000\n23=15000\n34=30000\n35=10000\n",
             {{26, 0},
              {27, 5000},
              {29, 0},
              {31, 0},
              {33, 0},
              {37, 20000},
              {38, 0},
              {39, 20000},
              {40, 19},
              {41, 3800},
              {43, 3800},
              {49, 3800}}},
            // Crypto costs above the revenue are carried to next year (art. 22 ust. 16): 5 000 revenue,
            // 8 000 costs of the year and 1 000 carried in leave 4 000 for box 38 and no crypto tax;
            // they do not reduce the securities income 30 000 - 20 000 = 10 000, 19% = 1 900.
            {"crypto costs carried forward",
             "20=30000\n21=20000\n34=5000\n35=8000\n36=1000\n",
             {{26, 10000}, {33, 1900}, {37, 0}, {38, 4000}, {39, 0}, {41, 0}, {43, 0}, {49, 1900}}},
            // Foreign tax below the limit (art. 30b ust. 5a): income 40 000 - 10 000 = 30 000, tax
            // 5 700; of it 10 000 from abroad carries 5 700 × 10 000 / 30 000 = 1 900, more than the
            // 1 000 paid, so 1 000 is credited: 4 700.
            {"foreign tax credited",
             "22=40000\n23=10000\n522=10000\n532=1000\n69=1\n",
             {{26, 30000}, {31, 5700}, {32, 1000}, {33, 4700}, {49, 4700}}},
            // The same income with 2 500 paid abroad: only the 1 900 that falls on it is credited.
            {"foreign tax limited",
             "22=40000\n23=10000\n522=10000\n532=2500\n69=1\n",
             {{31, 5700}, {32, 1900}, {33, 3800}, {49, 3800}},
             "odliczono tylko do wysokości podatku przypadającego na dochód z zagranicy (art. 30b ust. 5a "
             "ustawy)"},
            // Foreign dividends (art. 30a ust. 1 pkt 4): 1 000 × 19% = 190,00 less 15% withheld abroad
            // (150,00, within the Polish tax, art. 30a ust. 9) = 40.
            {"foreign dividends", "622=1000\n623=150\n", {{45, 190}, {46, 150}, {47, 40}, {49, 40}}},
            // Withheld abroad at 30%: the credit stops at the Polish 190,00 and nothing is due.
            {"foreign dividends, tax above 19%",
             "622=1000\n623=300\n",
             {{45, 190}, {46, 190}, {47, 0}, {49, 0}},
             "odliczono tylko do wysokości zryczałtowanego podatku z poz. 45"},
            // Flat-rate tax a payer did not withhold is paid with the return,
            // beside the 19% on shares: 3 800 + 57 = 3 857.
            {"flat-rate tax not withheld",
             "20=100000\n21=80000\n44=57\n",
             {{33, 3800}, {44, 57}, {49, 3857}}},
            // Advances paid to the payer month by month (1047 adds them up) exceed the tax of
            // 3 800: 2 000 + 1 500 + 1 500 = 5 000, overpayment 1 200.
            {"advances, overpayment",
             "20=100000\n21=80000\n1047=1\n51=2000\n53=1500\n62=1500\n",
             {{33, 3800}, {48, 5000}, {49, 0}, {50, 1200}}},
        });
}

TEST_F(Pit38FamilyRules, Pit38ChecksReportWhatIsWrong) {
    const QString clean = QString::fromUtf8(kTaxpayer) + "20=100000\n21=80000\n";
    RunMessages(
        "TFRMPIT_38", clean,
        {
            {"4=", "Nie wpisano roku podatkowego (poz. 4)."},
            {"4=2021", "Formularz PIT-38(16) dotyczy roku podatkowego 2022 (poz. 4)."},
            {"1=44051401358", "Błędny numer PESEL podatnika (poz. 1)"},
            {"1=1234563217", "Błędny NIP podatnika (poz. 1)"},
            {"10=15.05.1944", "nie zgadza się z numerem PESEL"},
            {"6=0", "Zaznacz cel złożenia"},
            {"506=1", "zaznacz rodzaj korekty (poz. 7)"},
            {"507=1", "zaznacza się tylko przy korekcie"},
            {"505=", "Nie wybrano urzędu skarbowego (poz. 5)."},
            {"9=", "Wpisz nazwisko i pierwsze imię"},
            {"21=-1", "Kwoty w częściach C i D nie mogą być ujemne."},
            {"28=20000.01", "Straty z lat ubiegłych (poz. 28) odlicza się tylko do wysokości dochodu"},
            {"522=1000\n532=100", "wpisz liczbę załączników (poz. 69)"},
            {"532=100\n69=1", "bez dochodu uzyskanego za granicą"},
            {"48=100\n51=50", "Suma zaliczek (poz. 48) różni się od sumy kwot miesięcznych"},
            {"48=100", "bez kwot w poszczególnych miesiącach"},
            {"44=-1", "Kwoty w częściach F, G i I nie mogą być ujemne."},
            {"65=57.10\n64=0000012345", "nie może przekroczyć 1,5% podatku należnego"},
            {"65=50", "Wpisz numer KRS"},
            {"65=50\n64=12345", "Numer KRS (poz. 64) musi mieć 10 cyfr."},
        });
}

TEST_F(Pit38FamilyRules, Pit39WorkedExamples) {
    RunExamples("TFRMPIT_39",
                {
                    // A flat sold within five years (art. 10 ust. 1 pkt 8 lit. a, art. 30e): revenue 500 000
                    // less 5 000 agency fee = 495 000 (art. 19 ust. 1); costs 400 000 purchase + 20 000
                    // outlays (art. 22 ust. 6c) = 420 000; income 75 000; 19% = 14 250.
                    {"sale within five years",
                     "120=500000\n121=5000\n122=400000\n24=20000\n",
                     {{20, 500000},
                      {21, 5000},
                      {22, 400000},
                      {23, 495000},
                      {26, 75000},
                      {27, 0},
                      {29, 0},
                      {30, 75000},
                      {31, 75000},
                      {32, 19},
                      {33, 14250},
                      {35, 14250}}},
                    // Own housing (art. 21 ust. 1 pkt 131): revenue 600 000 - 10 000 = 590 000, income
                    // 590 000 - 400 000 - 50 000 = 140 000; 295 000 spent on housing (part E, summed by
                    // 1033: 200 000 + 95 000) exempts 140 000 × 295 000 / 590 000 = 70 000; 19% of the other
                    // 70 000 = 13 300.
                    {"proportional exemption",
                     "120=600000\n121=10000\n122=400000\n24=50000\n1033=1\n36=200000\n38=95000\n",
                     {{23, 590000},
                      {26, 140000},
                      {28, 295000},
                      {29, 70000},
                      {30, 70000},
                      {31, 70000},
                      {33, 13300},
                      {35, 13300}}},
                    // Everything spent on housing: the whole income is exempt and no tax is due.
                    {"whole income exempt",
                     "120=600000\n121=10000\n122=400000\n24=50000\n28=590000\n",
                     {{26, 140000}, {29, 140000}, {30, 0}, {31, 0}, {33, 0}, {35, 0}}},
                    // Two sales, amortisation added back (art. 22 ust. 6e) and rounding: revenue 300 000 +
                    // 200 000,50 - 3 000 = 497 000,50; costs 250 000 + 180 000 - 1 000 amortisation =
                    // 429 000; income 68 000,50, base 68 001, 19% = 12 920,19, due 12 920.
                    {"two sales, rounding",
                     "120=300000\n121=3000\n122=250000\n220=200000.50\n222=180000\n25=1000\n",
                     {{20, 500000.50},
                      {21, 3000},
                      {22, 430000},
                      {23, 497000.50},
                      {26, 68000.50},
                      {31, 68001},
                      {33, 12920.19},
                      {35, 12920}}},
                    // A property abroad: tax 14 250 on 75 000 of foreign income; 20 000 paid abroad is
                    // credited only up to the Polish tax on that income.
                    {"foreign tax limited",
                     "120=500000\n121=5000\n122=400000\n24=20000\n125=75000\n128=20000\n53=1\n",
                     {{33, 14250}, {34, 14250}, {35, 0}},
                     "odliczono tylko do wysokości podatku przypadającego na dochód z zagranicy"},
                });
}

TEST_F(Pit38FamilyRules, Pit39ChecksReportWhatIsWrong) {
    const QString clean = QString::fromUtf8(kTaxpayer) + "120=500000\n121=5000\n122=400000\n";
    RunMessages("TFRMPIT_39", clean,
                {
                    {"4=2023", "Formularz PIT-39(12) dotyczy roku podatkowego 2022"},
                    {"120=0\n121=0\n122=0", "Wpisz przychód z odpłatnego zbycia"},
                    {"121=600000", "Koszty odpłatnego zbycia przekraczają wartość z umowy"},
                    {"25=500000", "Odpisy amortyzacyjne (poz. 25) nie mogą przekraczać"},
                    {"28=600000", "zwolniony jest najwyżej cały dochód"},
                    {"28=1000\n36=2000", "różnią się od sumy wydatków z części E"},
                    {"125=1000\n128=10", "wpisz liczbę załączników (poz. 53)"},
                    {"36=-5", "nie mogą być ujemne"},
                    {"49=1000\n48=0000012345", "nie może przekroczyć 1,5% podatku należnego"},
                });
}

TEST_F(Pit38FamilyRules, Dsf1WorkedExamples) {
    RunExamples("TFRMPIT_DSF",
                {
                    // Art. 30h ust. 1-2: 1 500 000 of incomes less 20 000 social contributions exceed
                    // 1 000 000 by 480 000; 4% = 19 200.
                    {"levy", "20=1500000\n21=20000\n", {{23, 480000}, {24, 19200}, {25, 19200}, {27, 19200}}},
                    // Grosze on both roundings: 2 345 678,55 - 11 000,25 - 8 700 - 1 000 000 = 1 325 978,30,
                    // base 1 325 978; 4% = 53 039,12, levy 53 039; 50 000 paid before, 3 039 to pay.
                    {"rounding and payment",
                     "20=2345678.55\n21=11000.25\n22=8700\n26=50000\n",
                     {{23, 1325978}, {24, 53039.12}, {25, 53039}, {27, 3039}}},
                    // 60 gr over the threshold: base 1 zł, 4 gr of levy, rounded to nothing.
                    {"just over the threshold", "20=1000000.60\n", {{23, 1}, {24, 0.04}, {25, 0}, {27, 0}}},
                    // The threshold is on incomes less contributions: 1 010 000 - 10 000 leaves no excess.
                    {"contributions keep it under",
                     "20=1010000\n21=10000\n",
                     {{23, 0}, {25, 0}, {27, 0}},
                     "nie przekraczają 1 000 000 zł"},
                });
}

TEST_F(Pit38FamilyRules, Dsf1ChecksReportWhatIsWrong) {
    const QString clean = QString::fromUtf8(kTaxpayer) + "20=1500000\n21=20000\n";
    RunMessages("TFRMPIT_DSF", clean,
                {
                    {"4=2021", "Formularz DSF-1(2) dotyczy roku podatkowego 2022"},
                    {"1=", "Nie wpisano identyfikatora podatkowego podatnika"},
                    {"21=1600000", "nie mogą przekraczać sumy dochodów"},
                    {"26=20000", "przekracza daninę należną"},
                    {"22=-1", "nie mogą być ujemne"},
                });
}

} // namespace
