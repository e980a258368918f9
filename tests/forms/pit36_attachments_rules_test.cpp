// The rule files of the PIT-36 attachments for tax year 2022, worked out by hand from the act:
// business income per source and per share in a company (PIT/B, art. 8 and 9), foreign income
// with the exemption with progression or the proportional credit (PIT/ZG, art. 27 ust. 8 and 9
// on the 2022 scale of art. 27 ust. 1), special branches of agricultural production (PIT/Z),
// and the rest; then the check messages a preparer relies on, and the spouse variants, which
// show their base form and compute with the same rules.
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/QtPrint.h"

#include "forms/FormDocument.h"
#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "util/Encoding.h"
#include "util/Folders.h"

#include "support/RuleForm.h"

namespace {

// An attachment with its rule file; `series` names the rows of its series (";2;1;").
class Attachment : public RuleForm {
public:
    Attachment(const QString& type, const QString& series, const QString& text)
        : RuleForm(type, text, SeriesText{series}) {}
};

class Pit36AttachmentRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }
};

// Complete identification of the taxpayer (PESEL 44051401359, born 14.05.1944) in the boxes of
// each attachment, so that a correct worked example produces no message at all.
QString Identity(const char* type) {
    const QString t = QString::fromLatin1(type);
    if (t == u"TFRMPIT_ZG") return QStringLiteral("1=44051401359\n3=KOWALSKI\n4=JAN\n6=Niemcy\n7=DE\n");
    if (t == u"TFRMPIT_BR" || t == u"TFRMPIT_MIT")
        return QStringLiteral("1=44051401359\n4=KOWALSKI\n5=JAN\n");
    if (t == u"TFRMPIT_PM") return QStringLiteral("1=44051401359\n4=KOWALSKI\n5=JAN\n6=Niemcy\n7=DE\n");
    if (t == u"TFRMPIT_NZI") return QStringLiteral("1=44051401359\n4=KOWALSKI\n6=JAN\n5=1\n7=Niemcy\n8=DE\n");
    return QStringLiteral("1=44051401359\n3=KOWALSKI\n4=JAN\n");
}

struct Example {
    const char* name;
    const char* type;
    const char* series;
    const char* figures;
    std::vector<std::pair<int, double>> expected;
};

TEST_F(Pit36AttachmentRules, WorkedExamplesOfTaxYear2022) {
    const Example examples[] = {
        // PIT/B, a sole trader alone: revenue 200 000, costs 80 000, income 120 000 (art. 9 ust. 2).
        {"PIT/B alone",
         "TFRMPIT_B",
         "",
         "5=200000\n6=80000\n",
         {{7, 120000}, {8, 0}, {22, 200000}, {23, 80000}, {24, 120000}, {25, 0}, {36, 120000}, {37, 0}}},
        // PIT/B, alone with a loss of 10 000 (50 000 - 60 000) and two companies whose revenue and
        // costs fall to the partner by share (art. 8 ust. 1 and 2): 50% of 300 000 / 200 000 =
        // 150 000 / 100 000, income 50 000; 25% of 40 000 / 100 000 = 10 000 / 25 000, loss
        // 15 000. One source (art. 9 ust. 2): revenue 50 000 + 150 000 + 10 000 = 210 000, costs
        // 60 000 + 100 000 + 25 000 = 185 000, income 25 000. Losses of 2020 and 2021 (8 000 +
        // 20 000) reduce it by 12 500 (art. 9 ust. 3): 12 500 left, 15 500 still to deduct.
        {"PIT/B companies by share",
         "TFRMPIT_B",
         "2;",
         "5=50000\n6=60000\n28=1\n111=5260250274\n112=Alfa sp.j.\n113=50\n114=300000\n115=200000\n"
         "211=7770000005\n212=Beta s.c.\n213=25\n214=40000\n215=100000\n33=8000\n34=20000\n35=12500\n",
         {{7, 0},
          {8, 10000},
          {116, 150000},
          {117, 100000},
          {118, 50000},
          {119, 0},
          {216, 10000},
          {217, 25000},
          {218, 0},
          {219, 15000},
          {22, 210000},
          {23, 185000},
          {24, 25000},
          {25, 0},
          {36, 12500},
          {37, 15500}}},
        // PIT/B, a share of 33,33% rounds to the grosz: 100 000,00 × 33,33% = 33 330,00 and
        // 12 345,67 × 33,33% = 4 114,81 (4 114,812); typed amounts of a company stay as typed
        // without box 28. A loss of the year, 10 000 - 30 000 + (5 000 - 1 000) = -16 000, is
        // carried on, with what is left of 2018 (2 000); the unused 3 000 of 2017 lapses after 2022.
        {"PIT/B share rounding",
         "TFRMPIT_B",
         "1;",
         "28=1\n111=5260250274\n113=33.33\n114=100000\n115=12345.67\n",
         {{116, 33330}, {117, 4114.81}, {118, 29215.19}}},
        {"PIT/B loss of the year",
         "TFRMPIT_B",
         "1;",
         "5=5000\n6=1000\n111=9510000009\n116=10000\n117=30000\n113=10\n30=3000\n31=2000\n",
         {{7, 4000},
          {118, 0},
          {119, 20000},
          {22, 15000},
          {23, 31000},
          {24, 0},
          {25, 16000},
          {36, 0},
          {37, 18000}}},

        // PIT/ZG, proportional credit (art. 27 ust. 9): income 100 000 in all, 20 000 of it wages
        // from Germany taxed there at 3 000; base 90 000, tax 90 000 × 12% - 3 600 = 7 200. The
        // part of the tax falling on the foreign income is 7 200 × 20 000 / 100 000 = 1 440, so
        // 1 440 of the 3 000 paid abroad is deducted.
        {"PIT/ZG credit capped",
         "TFRMPIT_ZG",
         "",
         "130=100000\n132=90000\n20=20000\n21=3000\n",
         {{134, 0}, {136, 7200}, {230, 8}, {232, 7200}, {234, 20000}, {236, 3000}, {336, 1440}}},
        // The same credit when less was paid abroad: base 45 000, tax 5 400 - 3 600 = 1 800,
        // limit 1 800 × 10 000 / 50 000 = 360; the 200 paid abroad is deducted in full.
        {"PIT/ZG credit in full",
         "TFRMPIT_ZG",
         "",
         "130=50000\n132=45000\n24=10000\n25=200\n",
         {{232, 1800}, {234, 10000}, {236, 200}, {336, 200}}},
        // Exemption with progression (art. 27 ust. 8): base in Poland 60 000, wages of 40 000
        // exempt under a treaty. Tax on 100 000: 12 000 - 3 600 = 8 400, rate 8 400 / 100 000 =
        // 8,40%; tax on the base 60 000 × 8,40% = 5 040 (on the scale alone it would be 3 600).
        {"PIT/ZG exemption with progression",
         "TFRMPIT_ZG",
         "",
         "130=60000\n132=60000\n8=40000\n9=5000\n",
         {{134, 40000}, {136, 8400}, {230, 8.40}, {232, 5040}, {234, 0}, {336, 0}}},
        // Above the threshold: 100 000 + 50 000 exempt = 150 000; tax 10 800 + 32% × 30 000 =
        // 20 400; rate 13,60%; tax 100 000 × 13,60% = 13 600. The base is rounded to whole złoty
        // first (art. 63 § 1 Ordynacji podatkowej): 99 999,50 -> 100 000.
        {"PIT/ZG progression above 120 000",
         "TFRMPIT_ZG",
         "",
         "130=99999.50\n132=99999.50\n10=50000\n",
         {{134, 50000}, {136, 20400}, {230, 13.60}, {232, 13600}}},

        // PIT/Z: books of a mushroom farm, revenue 300 000 less costs 220 000 = 80 000; by the
        // normative rates (art. 24 ust. 5) 1 200 m2 × 25,50 zł = 30 600 and 5 000 birds × 0,80 zł
        // = 4 000 (rates made up for the example, not the 2022 rates); together 114 600.
        {"PIT/Z books and norms",
         "TFRMPIT_Z",
         "",
         "5=Uprawa grzybów\n10=Szklarnie ogrzewane (m2), drób rzeźny "
         "(szt.)\n6=300000\n7=220000\n11=1200\n12=25.50\n"
         "14=5000\n15=0.80\n",
         {{8, 80000}, {9, 0}, {13, 30600}, {16, 4000}, {35, 34600}, {37, 114600}, {38, 0}}},
        // PIT/Z: a loss of 50 000 in the books exceeds the normative income of 1 000 × 20 =
        // 20 000 of the same source; a co-owner with 50% shows half of the loss, 15 000.
        {"PIT/Z loss, half share",
         "TFRMPIT_Z",
         "",
         "5=Uprawa grzybów\n10=Szklarnie (m2)\n6=100000\n7=150000\n11=1000\n12=20\n36=50\n",
         {{8, 0}, {9, 50000}, {13, 20000}, {35, 20000}, {37, 0}, {38, 15000}}},

        // PIT/BR (art. 26e): wages of researchers 100 000 and materials 20 000, deducted at 200%
        // (ust. 7 as worded for 2022): 200 000 + 40 000 = 240 000. With 5 000 left from 2016 and
        // 10 000 from 2021 there is 255 000 to deduct, but only the business income of 180 000 can
        // take it; 75 000 goes on to the following years (ust. 6; the 2016 amount was used first).
        {"PIT/BR alone",
         "TFRMPIT_BR",
         "",
         "209=1\n312=1\n61=1\n13=100000\n14=200000\n17=20000\n18=40000\n34=180000\n36=5000\n41=10000\n",
         {{31, 120000}, {32, 240000}, {35, 240000}, {42, 255000}, {43, 180000}, {44, 75000}}},
        // PIT/BR of a partner with 25%: the company's deduction of 80 000 falls to him as 20 000
        // (art. 8 ust. 1); two projects whose costs add up to the table's.
        {"PIT/BR partner",
         "TFRMPIT_BR",
         "2;",
         "309=1\n8=5260250274\n11=Alfa "
         "sp.j.\n10=25\n312=1\n61=1\n13=40000\n14=80000\n34=50000\n162=30000\n262=10000\n",
         {{31, 40000},
          {32, 80000},
          {35, 20000},
          {42, 20000},
          {43, 20000},
          {44, 0},
          {171, 30000},
          {271, 10000}}},

        // PIT/IP (art. 30ca): nexus ratio from the costs since the start, (100 000 × 1,3) /
        // (100 000 + 50 000 from a related party) = 0,86666... -> 0,8667. Licence income 300 000
        // - 100 000 = 200 000; qualified income 200 000 × 0,8667 = 173 340, taxed at 5% = 8 667;
        // the other 26 660 is taxed on the general rules.
        {"PIT/IP nexus below 1",
         "TFRMPIT_IP",
         "",
         "5=Patent\n41=1\n7=40000\n8=100000\n11=20000\n12=50000\n16=300000\n17=100000\n",
         {{15, 0.8667},
          {24, 300000},
          {25, 100000},
          {26, 200000},
          {28, 173340},
          {35, 173340},
          {36, 8667},
          {38, 8667},
          {39, 26660},
          {40, 0}}},
        // Own research only: (a × 1,3) / a is capped at 1. Income 40 000 less a loss of 2021 of
        // 5 000 = 35 000 × 5% = 1 750; tax of 2 000 paid abroad leaves nothing due, and the
        // advances of 1 000 come back.
        {"PIT/IP nexus capped",
         "TFRMPIT_IP",
         "",
         "5=Program komputerowy\n41=1\n8=100000\n16=50000\n17=10000\n33=5000\n34=5000\n37=2000\n42=1000\n",
         {{15, 1}, {26, 40000}, {28, 40000}, {35, 35000}, {36, 1750}, {38, 0}, {40, 0}, {43, 0}, {44, 1000}}},

        // PIT/M (art. 7 ust. 1): a minor's rental 100 000 - 20 000 = 80 000 with advances 9 600,
        // and rights 5 000 - 8 000, a loss of 3 000 kept apart. Each parent shows half.
        {"PIT/M half",
         "TFRMPIT_M",
         "",
         "5=Jan Kowalski 15232901234\n16=100000\n17=20000\n20=9600\n21=5000\n22=8000\n",
         {{18, 80000},
          {24, 3000},
          {36, 105000},
          {37, 28000},
          {38, 80000},
          {39, 3000},
          {40, 9600},
          {45, 52500},
          {42, 40000},
          {43, 1500},
          {44, 4800}}},

        // PIT/SE (art. 21 ust. 1 pkt 63a): a permit with an aid limit of 2 000 000 of which
        // 500 000 was used before; income 3 000 000 - 2 200 000 = 800 000, all of it exempt,
        // using 150 000 of aid, so 1 350 000 is left. A 30% partner's exempt 60 000 adds up to
        // 860 000. Expenses of 1 000 000 discounted by a factor of 0,9 (made up) are 900 000.
        {"PIT/SE permit and partnership",
         "TFRMPIT_SE",
         "1;1;1;",
         "107=12/2019\n111=2000000\n112=500000\n113=3000000\n114=2200000\n117=800000\n118=150000\n"
         "131=5260250274\n133=30\n134=60000\n135=11400\n137=2019\n138=1000000\n140=0.9\n",
         {{115, 800000},
          {116, 0},
          {119, 1350000},
          {120, 0},
          {21, 3000000},
          {22, 2200000},
          {23, 800000},
          {25, 800000},
          {26, 60000},
          {27, 860000},
          {28, 161400},
          {29, 0},
          {141, 900000},
          {30, 900000}}},
        // PIT/DS (art. 21 ust. 1 pkt 63b): a decision with an aid limit of 1 000 000, 100 000 used
        // before; income 500 000, of which 400 000 exempt using 76 000 of aid (824 000 left) and
        // 100 000 taxed. Worksheet at a 5% rate (made up): 1 000 000 in year 1 and 1 050 000 in
        // year 2 × 1/1,05 = 0,952381 give 2 000 000,05; at 35% intensity the limit is 700 000,02.
        {"PIT/DS decision",
         "TFRMPIT_DS",
         "1;1;",
         "107=1/2020\n111=1000000\n112=100000\n113=35\n114=1/2020\n115=2000000\n116=1500000\n119=400000\n"
         "120=76000\n124=76000\n1002=2050000\n1021=5\n1023=35\n1071=1000000\n1072=1050000\n",
         {{117, 500000},
          {118, 0},
          {121, 824000},
          {122, 100000},
          {26, 400000},
          {27, 76000},
          {28, 100000},
          {1008, 2050000},
          {1051, 0.952381},
          {1052, 0.907029},
          {1041, 2050000},
          {1042, 2000000.05},
          {1033, 2000000.05},
          {1034, 700000.02}}},

        // PIT/MIT (art. 22k ust. 7 and 14): one-off write-offs of 120 000 + 80 000 = 200 000,
        // 150 000 of them as de minimis aid. The 50 000 euro limit at a rate of 4,6 (made up) is
        // 230 000 zł, rounded to 1 000 zł; 80 000 is left of it. 50 000 under ust. 14 leaves
        // 50 000 of the 100 000 zł. The aid of 28 500 zł at 4,75 is 6 000 euro, with 10 000 euro
        // received before 16 000 euro in all.
        {"PIT/MIT",
         "TFRMPIT_MIT",
         "2;",
         "109=Koparka KŚT 583\n110=120000\n209=Ciągnik KŚT 742\n210=80000\n13=150000\n14=50000\n7=4.6\n"
         "15=10000\n19=28500\n20=4.75\n",
         {{12, 200000}, {11, 230000}, {16, 80000}, {17, 100000}, {18, 50000}, {21, 6000}, {22, 16000}}},
        // PIT/WZ (art. 26i and 26j): a customer's unpaid invoice of 12 300 reduces the base, a
        // supplier's invoice of 5 000 the taxpayer did not pay increases it: 5 000 - 12 300 = -7 300.
        {"PIT/WZ",
         "TFRMPIT_WZ",
         "1;0;0;0;1;0;0;0;0;0;0;0;",
         "107=Alfa\n109=FV 12/2022\n111=12300\n131=Beta\n133=FV 7/2022\n135=5000\n",
         {{12, 12300}, {36, 5000}, {6, -7300}}},
        // PIT/NZI (art. 30da): an asset worth 500 000 with a tax value of 200 000 leaves with an
        // unrealised gain of 300 000; one worth less than its tax value gives no gain.
        {"PIT/NZI",
         "TFRMPIT_NZI",
         "2;",
         "111=Linia produkcyjna\n115=500000\n116=200000\n211=Znak towarowy\n215=10000\n216=15000\n",
         {{117, 300000}, {217, 0}}},
    };
    for (const Example& ex : examples) {
        SCOPED_TRACE(ex.name);
        ExpectWorkedExample(Attachment(QString::fromLatin1(ex.type), QString::fromLatin1(ex.series),
                                       Identity(ex.type) + QString::fromUtf8(ex.figures)),
                            {ex.name, ex.figures, ex.expected});
    }
}

struct HintCase {
    const char* type;
    const char* series;
    const char* figures;
    const char* message; // part of the expected message
};

TEST_F(Pit36AttachmentRules, CheckMessagesSayWhatIsWrong) {
    const HintCase cases[] = {
        {"TFRMPIT_B", "", "1=44051401358\n", "Błędny numer PESEL podatnika (poz. 1)"},
        {"TFRMPIT_B", "", "3=\n", "Wpisz nazwisko i pierwsze imię podatnika"},
        {"TFRMPIT_B", "", "5=-10\n", "nie mogą być ujemne"},
        {"TFRMPIT_B", "", "", "ani działalności prowadzonej samodzielnie"},
        {"TFRMPIT_B", "2;", "111=5260250274\n113=50\n211=5260250275\n213=50\n",
         "Spółka nr 2 (część C): błędny NIP spółki"},
        {"TFRMPIT_B", "1;", "113=50\n", "Spółka nr 1 (część C): wpisz NIP spółki"},
        {"TFRMPIT_B", "1;", "111=5260250274\n113=120\n",
         "udział w zysku spółki musi być większy od 0% i nie większy niż 100%"},
        {"TFRMPIT_B", "", "5=10000\n30=1000\n35=2000\n", "wyższa niż straty pozostałe do odliczenia"},
        {"TFRMPIT_B", "", "5=10000\n6=9000\n31=5000\n35=2000\n",
         "wyższa niż dochód z działalności (poz. 24)"},
        {"TFRMPIT_ZG", "", "7=PL\n20=100\n", "nie może wskazywać Polski"},
        {"TFRMPIT_ZG", "", "7=D1\n20=100\n", "Kod kraju (poz. 7) to dwie litery"},
        {"TFRMPIT_ZG", "", "6=\n20=100\n", "Wpisz państwo uzyskania dochodu (poz. 6)"},
        {"TFRMPIT_ZG", "", "21=100\n", "podatek zapłacony za granicą bez dochodu"},
        {"TFRMPIT_ZG", "", "20=1000\n", "Podaj dochód ogółem z zeznania (poz. 130)"},
        {"TFRMPIT_ZG", "", "130=500\n20=1000\n", "wyższe niż dochód ogółem"},
        {"TFRMPIT_Z", "", "5=x\n10=y\n6=10\n11=100\n", "wpisz zarówno wielkość produkcji, jak i normę"},
        {"TFRMPIT_Z", "", "6=1000\n",
         "Wpisz rodzaj działów specjalnych, z których dochód ustalono na podstawie ksiąg"},
        {"TFRMPIT_Z", "", "5=x\n6=10\n36=150\n", "nie może przekraczać 100%"},
        {"TFRMPIT_BR", "", "209=1\n312=1\n61=1\n13=100000\n14=200001\n",
         "przekracza 200% kosztów kwalifikowanych"},
        {"TFRMPIT_BR", "", "209=1\n312=1\n61=1\n359=1\n25=1000\n26=2000\n",
         "odlicza tylko mikro, mały lub średni"},
        {"TFRMPIT_BR", "", "209=1\n312=1\n61=1\n360=1\n13=10\n14=20\n", "nie odlicza się"},
        {"TFRMPIT_BR", "", "209=1\n312=1\n13=10\n14=20\n", "zaznacz poz. 61"},
        {"TFRMPIT_BR", "", "312=1\n61=1\n13=10\n14=20\n", "samodzielnie, czy w formie spółki"},
        {"TFRMPIT_BR", "", "309=1\n312=1\n61=1\n10=50\n13=10\n14=20\n", "wpisz NIP spółki (poz. 8)"},
        {"TFRMPIT_BR", "1;", "209=1\n312=1\n61=1\n13=100\n14=200\n162=90\n", "nie zgadzają się z kosztami"},
        {"TFRMPIT_BR", "", "209=1\n312=1\n61=1\n13=100\n14=200\n",
         "Wpisz dochód z działalności gospodarczej"},
        {"TFRMPIT_IP", "", "5=x\n16=100\n", "zaznacz oświadczenie (poz. 41)"},
        {"TFRMPIT_IP", "", "5=x\n41=1\n7=10\n8=5\n", "nie mogą być wyższe niż koszty łącznie"},
        {"TFRMPIT_IP", "", "5=x\n41=1\n16=100\n34=50\n", "wyższa niż straty z lat ubiegłych"},
        {"TFRMPIT_M", "", "5=x\n6=10\n41=30\n", "po połowie (50%) albo w całości (100%)"},
        {"TFRMPIT_M", "", "6=10\n", "Wpisz dane małoletnich dzieci"},
        {"TFRMPIT_SE", "1;0;0;", "111=100\n118=200\n", "Zezwolenie nr 1: wpisz numer zezwolenia"},
        {"TFRMPIT_SE", "1;0;0;", "107=Z1\n111=100\n118=200\n",
         "Zezwolenie nr 1: wykorzystana pomoc przekracza"},
        {"TFRMPIT_SE", "1;0;0;", "107=Z1\n113=100\n117=200\n", "dochód zwolniony jest wyższy niż dochód"},
        {"TFRMPIT_SE", "0;1;0;", "133=30\n", "Spółka nr 1 (część C): wpisz NIP spółki"},
        {"TFRMPIT_DS", "1;2;", "107=D1\n111=100\n", "Wiersz nr 2 części C nie ma odpowiadającej mu decyzji"},
        {"TFRMPIT_DS", "1;1;", "107=D1\n111=100\n120=150\n",
         "Wiersz nr 1 części C: wykorzystana pomoc przekracza"},
        {"TFRMPIT_DS", "", "", "Dodaj decyzję o wsparciu"},
        {"TFRMPIT_MIT", "1;", "109=x\n110=100\n13=100\n", "Wpisz kurs euro (poz. 7)"},
        {"TFRMPIT_MIT", "1;", "109=x\n110=300000\n13=300000\n7=4.6\n", "przekraczają limit 50 000 euro"},
        {"TFRMPIT_MIT", "1;", "109=x\n110=150000\n14=150000\n", "przekraczają limit 100 000 zł"},
        {"TFRMPIT_MIT", "1;", "109=x\n110=150000\n14=100\n", "nie sumują się"},
        {"TFRMPIT_MIT", "1;", "109=x\n110=1\n14=1\n15=199000\n19=9500\n20=4.75\n", "przekracza 200 000 euro"},
        {"TFRMPIT_WZ", "", "", "nie zawiera żadnej wierzytelności"},
        {"TFRMPIT_WZ", "0;1;", "117=100\n", "wpisz numer faktury (umowy)"},
        {"TFRMPIT_PM", "", "", "Dodaj składnik majątku"},
        {"TFRMPIT_PM", "1;", "109=x\n", "Składnik nr 1: wpisz wartość rynkową"},
        {"TFRMPIT_PM", "1;", "7=PL\n109=x\n114=5\n", "nie może wskazywać Polski"},
        {"TFRMPIT_NZI", "1;", "5=0\n111=x\n115=5\n", "Zaznacz tytuł"},
        {"TFRMPIT_NZI", "1;", "115=5\n", "Składnik nr 1: wpisz nazwę"},
        // An empty country code reads as an empty text, not as the number 0.
        {"TFRMPIT_ZG", "", "7=\n20=100\n", "Wpisz dwuliterowy kod kraju (poz. 7)"},
        {"TFRMPIT_NZI", "1;", "8=\n111=x\n115=5\n", "Wpisz dwuliterowy kod kraju (poz. 8)"},
        // A tenth decision would take the numbers of the worksheet (1007, 1008).
        {"TFRMPIT_DS", "10;", "107=D1\n", "najwyżej 9 decyzji"},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.figures);
        Attachment form(QString::fromLatin1(c.type), QString::fromLatin1(c.series),
                        Identity(c.type) + QString::fromUtf8(c.figures));
        EXPECT_EQ(form.failures(), QStringList());
        EXPECT_TRUE(form.Hints().contains(QString::fromUtf8(c.message))) << form.Hints().toStdString();
    }
}

TEST_F(Pit36AttachmentRules, SpouseVariantsShowTheirBaseFormAndItsRules) {
    // Each spouse form is its base form under another type code: same layout, same field
    // numbers (the attachment list switches a stored document between the two), and the
    // base's rules.
    const std::pair<const char*, const char*> pairs[] = {
        {"TFRMPIT_BM", "TFRMPIT_B"},   {"TFRMPIT_BRM", "TFRMPIT_BR"}, {"TFRMPIT_ZM", "TFRMPIT_Z"},
        {"TFRMPIT_IPM", "TFRMPIT_IP"}, {"TFRMPIT_MM", "TFRMPIT_M"},   {"TFRMPIT_SEM", "TFRMPIT_SE"},
        {"TFRMPIT_DSM", "TFRMPIT_DS"},
    };
    for (const auto& [spouse, base] : pairs) {
        SCOPED_TRACE(spouse);
        const FormType* s = FindFormType(QString::fromLatin1(spouse));
        const FormType* b = FindFormType(QString::fromLatin1(base));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(s->role, FormRole::SpouseVariant);
        EXPECT_EQ(s->baseClass, b->className);
        EXPECT_EQ(s->layoutName(), b->layoutName());

        const auto spouseDoc = FormDocument::create(s->typeCode());
        const auto baseDoc = FormDocument::create(b->typeCode());
        ASSERT_NE(spouseDoc, nullptr);
        ASSERT_NE(baseDoc, nullptr);
        EXPECT_EQ(spouseDoc->BuildDocumentText(), baseDoc->BuildDocumentText());

        // The spouse form has no rule file of its own: it computes with its base form's.
        const QString baseRules =
            FindFormDataFile(QStringLiteral("EXPR"), b->windowName() + QStringLiteral(".EXP"));
        EXPECT_FALSE(baseRules.isEmpty());
        EXPECT_EQ(FindFormDataFile(QStringLiteral("EXPR"), s->windowName() + QStringLiteral(".EXP")),
                  baseRules);
    }
}

} // namespace
