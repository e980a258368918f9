// The PIT-36 rule file: returns for tax year 2022 worked out by hand from the act (art. 27 ust. 1
// scale 12% less 3 600 zł, 10 800 zł + 32% above 120 000 zł; art. 6 ust. 2 and ust. 4c: twice
// the tax on half the base; art. 9 ust. 3 losses of previous years against their own source;
// art. 26 ust. 1 social contributions up to each spouse's income; art. 27 ust. 8 and 9 foreign
// income; art. 27f child relief; art. 63 Ordynacji: bases and tax rounded to whole złoty), the
// check messages a preparer relies on, and the steering boxes.
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/QtPrint.h"

#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"
#include "util/Encoding.h"
#include "util/Folders.h"

#include "support/RuleForm.h"

namespace {

// Boxes of the layout the examples address (taxpayer / spouse where both exist).
// D rows: revenue, costs, income, loss, advance, ... loss of previous years, income after it.
// 235-247 employment, 256-268 personal activity, 282-292 business, 293-303 rental, 339-349 totals
// of the taxpayer; the spouse's rows are the taxpayer's + 117.
// 475-481 / 482-488 contributions (paid through payers, paid by the taxpayer, abroad, total,
// deducted), PIT/O from income, income after deductions; 493 base; 494 tax on the scale;
// 495 rate of art. 27 ust. 8; 496 tax computed; 502/503 PIT/O from the tax; 504 foreign tax
// credited; 506 tax after deductions; 507 tax due; 508-510 advances; 511 to pay; 512 overpaid;
// 513-518 child relief refund; 520/521 OPP; 525 PIT/B, 533 PIT/O, 538 PIT/ZG counts.

// A taxpayer whose identification and address are complete and consistent (PESEL 44051401359
// belongs to someone born 14.05.1944), so that the worked examples produce no messages at all.
const char* kTaxpayer = "1=44051401359\n5=2022\n9=Urząd Skarbowy Warszawa-Mokotów\n609=1471\n10=1\n"
                        "12=KOWALSKI\n13=JAN\n14=14.05.1944\n"
                        "16=MAZOWIECKIE\n17=Warszawa\n18=Warszawa\n20=1\n22=Warszawa\n23=00-001\n";
// The spouse of the joint returns: PESEL 50032112343, born 21.03.1950.
const char* kSpouse = "2=50032112343\n24=KOWALSKA\n25=ANNA\n26=21.03.1950\n";

// The PIT-36 form with its rule file.
class Pit36Form : public RuleForm {
public:
    explicit Pit36Form(const QString& text) : RuleForm(QStringLiteral("TFRMPIT_36"), text) {}
};

class Pit36Rules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }
};

TEST_F(Pit36Rules, RuleFileRunsWithoutFailures) {
    // A failing line does nothing and says nothing, so a joint return with every steering box
    // ticked and every part in use must run through without a failure.
    Pit36Form form(QStringLiteral("6=1"));
    ASSERT_TRUE(form.loaded());

    QStringList failures;
    form.engine().onFailure = [&](int line, const QString& expression, const QString& error) {
        failures << QStringLiteral("%1: %2 (%3)").arg(line + 1).arg(expression, error);
    };
    form.Set(QString::fromUtf8(kTaxpayer) + QString::fromUtf8(kSpouse) +
             "6=0\n606=1\n282=300000\n283=150000\n286=20000\n476=14000\n352=60000\n353=3000\n356=3500\n"
             "482=8226\n256=30000\n257=6000\n261=30000\n262=24000\n263=5000\n234=1\n360=1000\n"
             "1000=1\n15=Polska\n615=PL\n22=Warszawa\n23=02-495\n4000=1\n745=1\n3000=1\n520=0000012345\n"
             "1309=1\n1410=1\n5000=1\n7000=1\n1100=1\n1801=1\n467=1000\n473=500\n502=1112.04\n");
    EXPECT_EQ(failures, QStringList());
}

TEST_F(Pit36Rules, WorkedExamplesOfTaxYear2022) {
    const WorkedExample examples[] = {
        // Sole trader below the threshold (PIT/B): revenue 200 000, costs 120 000, income 80 000;
        // social contributions paid 12 000 (art. 26 ust. 1 pkt 2); the health contribution is not
        // deductible on the scale in 2022. Base 68 000; tax 68 000 × 12% - 3 600 = 4 560;
        // advances 6 000 give an overpayment of 1 440. 1,5% of 4 560 is 68,40.
        {"sole trader below 120 000 zł",
         "6=1\n282=200000\n283=120000\n286=6000\n476=12000\n525=1\n3000=1\n520=0000012345\n",
         {{284, 80000}, {285, 0},     {292, 80000}, {339, 200000}, {341, 80000}, {349, 80000}, {478, 12000},
          {479, 12000}, {481, 68000}, {490, 68000}, {493, 68000},  {494, 4560},  {496, 4560},  {506, 4560},
          {507, 4560},  {508, 0},     {509, 6000},  {510, 6000},   {511, 0},     {512, 1440},  {521, 68.40}}},
        // Above the threshold: revenue 500 000, costs 280 000, income 220 000, contributions
        // 14 000; base 206 000; tax 10 800 + 32% × 86 000 = 38 320 (no second 3 600 off);
        // advances 36 000, to pay 2 320; 1,5% of 38 320 is 574,80.
        {"sole trader above 120 000 zł",
         "6=1\n282=500000\n283=280000\n286=36000\n476=14000\n525=1\n3000=1\n520=0000012345\n",
         {{284, 220000},
          {481, 206000},
          {493, 206000},
          {494, 38320},
          {496, 38320},
          {507, 38320},
          {509, 36000},
          {511, 2320},
          {512, 0},
          {521, 574.80}}},
        // Joint return (art. 6 ust. 2): the trader's 150 000 - 14 000 = 136 000 and the employed
        // spouse's 60 000 - 3 000 - 8 226 (13,71%) = 48 774; base 184 774, half 92 387;
        // 2 × (92 387 × 12% - 3 600) = 2 × 7 486,44 = 14 972,88 -> 14 973. Advances 20 000 paid by
        // the trader and 3 500 withheld from the spouse: overpayment 8 527. Separately they would
        // owe 15 920 + 2 252,88.
        {"joint with an employed spouse",
         "6=0\n606=1\n282=300000\n283=150000\n286=20000\n476=14000\n525=1\n1100=1\n"
         "352=60000\n353=3000\n356=3500\n482=8226\n",
         {{284, 150000},
          {354, 57000},
          {458, 57000},
          {481, 136000},
          {485, 8226},
          {486, 8226},
          {488, 48774},
          {490, 184774},
          {493, 184774},
          {494, 14972.88},
          {507, 14973},
          {508, 3500},
          {509, 20000},
          {510, 23500},
          {511, 0},
          {512, 8527}}},
        // Single parent (art. 6 ust. 4c as worded from 2022): business income 100 000 - 13 000 =
        // 87 000; half 43 500 × 12% - 3 600 = 1 620, doubled 3 240 (alone it would be 6 840). The
        // child relief of 1 112,04 (PIT/O) leaves 2 127,96 -> 2 128; advances 8 000, overpayment
        // 5 872; 1,5% of 2 128 is 31,92, rounded down to 10 groszy: 31,90.
        {"single parent",
         "6=0\n806=1\n36=1\n282=180000\n283=80000\n286=8000\n476=13000\n525=1\n502=1112.04\n533=1\n"
         "3000=1\n520=0000012345\n",
         {{493, 87000}, {494, 3240}, {496, 3240}, {506, 2127.96}, {507, 2128}, {512, 5872}, {521, 31.90}}},
        // A loss of the year stays in its source and one of a previous year reduces only its own
        // source (art. 9 ust. 2 and 3): business 50 000 - 70 000 = loss 20 000; rental 60 000 -
        // 10 000 = 50 000 less half of last year's rental loss of 16 000, 8 000 -> 42 000. Less
        // contributions 5 000: base 37 000; 4 440 - 3 600 = 840; advances 4 000, overpayment 3 160.
        {"losses of the year and of a previous year",
         "6=1\n282=50000\n283=70000\n293=60000\n294=10000\n302=8000\n297=4000\n476=5000\n525=1\n",
         {{284, 0},
          {285, 20000},
          {292, 0},
          {295, 50000},
          {303, 42000},
          {341, 50000},
          {342, 20000},
          {348, 8000},
          {349, 42000},
          {481, 37000},
          {493, 37000},
          {494, 840},
          {507, 840},
          {512, 3160}}},
        // Child relief larger than the tax, refund below its cap (art. 27f ust. 8): business income
        // 40 000 - 14 000 = 26 000; 26 000 × 12% = 3 120 < 3 600, tax 0. Two children, 2 224,08,
        // nothing absorbed; box 5000 moves the unused relief into part J. Cap: social 14 000 +
        // health 9% of 40 000 = 3 600, 17 600; refund 2 224,08.
        {"child relief refund below its cap",
         "6=1\n282=100000\n283=60000\n476=14000\n525=1\n502=2224.08\n533=1\n5000=1\n513=17600\n",
         {{493, 26000}, {494, 0}, {506, 0}, {507, 0}, {515, 2224.08}, {517, 2224.08}, {518, 2224.08}}},
        // Refund at its cap: employment 12 000 - 3 000 with contributions 1 645,20 (13,71%) and a
        // small rental of 2 000; base 9 354,80 -> 9 355, tax 0. Three children 4 224,12 unused, but
        // the refund stops at social 1 645,20 + health 9% × (12 000 - 1 645,20) = 931,93: 2 577,13.
        {"child relief refund at its cap",
         "6=1\n235=12000\n236=3000\n293=2000\n475=1645.20\n515=4224.12\n513=2577.13\n533=1\n",
         {{341, 11000}, {481, 9354.80}, {493, 9355}, {507, 0}, {512, 0}, {517, 2577.13}, {518, 2577.13}}},
        // Foreign income with the proportional credit (art. 27 ust. 9): employment 100 000 - 3 000
        // and a contract abroad 30 000 - 6 000 = 24 000 with 5 000 tax paid there. Income 121 000,
        // base 121 000 - 13 710 = 107 290; tax 12 874,80 - 3 600 = 9 274,80. The credit stops at
        // 9 274,80 × 24 000 / 121 000 = 1 839,63; 7 435,17 -> 7 435; advances 6 800, to pay 635.
        {"foreign income with a credit",
         "6=1\n235=100000\n236=3000\n239=6800\n475=13710\n256=30000\n257=6000\n261=30000\n262=24000\n"
         "263=5000\n234=1\n538=1\n",
         {{258, 24000},
          {341, 121000},
          {345, 24000},
          {346, 5000},
          {493, 107290},
          {494, 9274.80},
          {496, 9274.80},
          {504, 1839.63},
          {506, 7435.17},
          {507, 7435},
          {508, 6800},
          {511, 635}}},
        // Foreign income exempt with progression (art. 27 ust. 8): base 97 000 - 13 710 = 83 290,
        // exempt 50 000. Tax on all 133 290: 10 800 + 32% × 13 290 = 15 052,80, rate 11,29%;
        // 83 290 × 11,29% = 9 403,44 -> 9 403 (6 394,80 without the foreign income).
        {"foreign income exempt with progression",
         "6=1\n235=100000\n236=3000\n239=6800\n475=13710\n243=50000\n233=1\n538=1\n",
         {{347, 50000},
          {492, 50000},
          {493, 83290},
          {494, 6394.80},
          {495, 11.29},
          {496, 9403.44},
          {507, 9403},
          {511, 2603}}},
        // A correction (art. 81 Ordynacji) of the first example with costs raised to 125 000:
        // 75 000 - 12 000 = 63 000; 7 560 - 3 600 = 3 960; overpayment 2 040.
        {"correction",
         "6=1\n10=0\n610=1\n611=1\n282=200000\n283=125000\n286=6000\n476=12000\n525=1\n",
         {{284, 75000}, {493, 63000}, {494, 3960}, {507, 3960}, {512, 2040}}},
    };
    for (const WorkedExample& ex : examples) {
        SCOPED_TRACE(ex.name);
        const QString figures = QString::fromUtf8(ex.figures);
        const QString spouse =
            figures.contains(QLatin1String("606=1")) ? QString::fromUtf8(kSpouse) : QString();
        ExpectWorkedExample(Pit36Form(QString::fromUtf8(kTaxpayer) + spouse + figures), ex);
    }
}

TEST_F(Pit36Rules, EachSpouseDeductsOnlyFromOwnIncome) {
    // Contributions of 9 000 against an income of 5 000 - 3 000 = 2 000: the excess does not
    // reduce the other spouse's income; the message goes away when the cap is asked for.
    // 0 + (100 000 - 3 000 - 13 710) = 83 290, half 41 645, 2 × (4 997,40 - 3 600) = 2 794,80.
    const QString joint =
        QString::fromUtf8(kTaxpayer) + QString::fromUtf8(kSpouse) +
        "6=0\n606=1\n235=5000\n236=3000\n475=9000\n352=100000\n353=3000\n356=7000\n482=13710\n";
    Pit36Form form(joint);
    EXPECT_NEAR(form.Number(479), 2000, 0.001);
    EXPECT_NEAR(form.Number(481), 0, 0.001);
    EXPECT_NEAR(form.Number(493), 83290, 0.001);
    EXPECT_NEAR(form.Number(494), 2794.80, 0.001);
    EXPECT_TRUE(form.Hints().contains(QStringLiteral("(poz. 478) przekraczają jego dochód")))
        << form.Hints().toStdString();
    form.Set(QStringLiteral("1309=1"));
    EXPECT_EQ(form.Hints(), QString());
    EXPECT_NEAR(form.Number(494), 2794.80, 0.001);
}

struct MessageCase {
    const char* change;  // document text applied over a clean return
    const char* message; // a part of the message expected
};

TEST_F(Pit36Rules, ChecksReportWhatIsWrong) {
    const QString clean =
        QString::fromUtf8(kTaxpayer) + "6=1\n282=200000\n283=120000\n286=6000\n476=12000\n525=1\n";
    const MessageCase cases[] = {
        {"5=2021", "dotyczy roku podatkowego 2022"},
        {"1=44051401358", "Błędny numer PESEL podatnika (poz. 1)"},
        {"14=15.05.1944", "nie zgadza się z numerem PESEL"},
        {"10=0\n610=1", "zaznacz rodzaj korekty (poz. 11)"},
        {"6=0", "Nie wybrano sposobu opodatkowania (poz. 6)."},
        {"609=", "Nie wybrano urzędu skarbowego"},
        {"6=0\n606=1\n24=KOWALSKA\n25=ANNA\n26=21.03.1950", "wpisz identyfikator małżonka"},
        {"399=1000", "tylko przy wspólnym opodatkowaniu"},
        {"1101=1", "dotyczą tylko wspólnego opodatkowania"},
        {"6=0\n806=1", "zaznacz oświadczenie (poz. 36)"},
        {"235=50000", "bez kosztów uzyskania przychodu (poz. 236)"},
        {"293=-100", "części D nie mogą być ujemne"},
        {"246=10000\n247=6000\n235=10000\n236=6000", "nie mogą przekraczać połowy przychodu"},
        {"250=500", "zaliczkę w wierszu bez przychodu"},
        {"291=90000", "przekracza dochód ze źródła"},
        {"47=90000\n37=1", "przekraczają limit 85 528 zł"},
        {"47=1000", "zaznacz podstawę zwolnienia"},
        {"63=1000\n37=1", "nie obejmuje przychodów z pozarolniczej działalności gospodarczej"},
        {"480=760", "wymagają załącznika PIT/O"},
        {"525=0", "wymagają załącznika PIT/B"},
        {"263=100\n538=1", "zaznacz metodę z art. 27 ust. 9"},
        {"243=100\n233=1", "wymagają załącznika PIT/ZG"},
        {"502=7000\n533=1", "przekraczają podatek"},
        {"515=500\n513=9000\n533=1", "powinien wynosić 0"},
        {"521=200\n520=0000012345", "nie może przekroczyć 1,5% podatku należnego"},
        {"521=50", "Wpisz numer KRS"},
        // An address in Poland without one of its parts, or one abroad without its town.
        {"16=", "Uzupełnij adres zamieszkania podatnika"},
        {"23=__-___", "Uzupełnij adres zamieszkania podatnika"},
        {"615=pl\n20=", "Uzupełnij adres zamieszkania podatnika"},
        {"615=DE\n22=", "Wpisz miejscowość w adresie zamieszkania podatnika (poz. 22)."},
    };
    // Abroad, the parts of an address in Poland are not asked for.
    EXPECT_EQ(Pit36Form(clean + "615=DE\n16=\n17=\n18=\n23=\n").Hints(), QString());
    Pit36Form form(clean);
    ASSERT_EQ(form.Hints(), QString());
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.change);
        Pit36Form broken(clean + QString::fromUtf8(c.change));
        EXPECT_TRUE(broken.Hints().contains(QString::fromUtf8(c.message))) << broken.Hints().toStdString();
    }
}

TEST_F(Pit36Rules, SteeringBoxes) {
    Pit36Form form(QString::fromUtf8(kTaxpayer) + QString::fromUtf8(kSpouse) +
                   "6=0\n606=1\n12=O'NEILL\n13=John\n15=Irlandia\n615=ie\n19=O'Connell Street\n22=Dublin\n"
                   "23=00-950\n1000=1\n4000=1\n645=1\n7000=1\n1100=1\n1101=1\n1801=1\n");
    EXPECT_EQ(form.Text(27), QStringLiteral("Irlandia"));
    EXPECT_EQ(form.Text(627), QStringLiteral("IE"));
    EXPECT_EQ(form.Text(31), QStringLiteral("O'Connell Street"));
    EXPECT_EQ(form.Text(546), QStringLiteral("O'NEILL John"));
    // Counts from the ticks: PIT/B of both spouses, the spouse's PIT/ZG.
    EXPECT_NEAR(form.Number(525), 2, 0.001);
    EXPECT_NEAR(form.Number(538), 1, 0.001);
    form.Set(QStringLiteral("745=1"));
    EXPECT_EQ(form.Text(546), QStringLiteral("KOWALSKA ANNA"));

    // A previous-year loss beyond its source's income is deducted only up to it.
    form.Set(QStringLiteral("293=10000\n294=2000\n302=9000\n1409=1\n525=2"));
    EXPECT_NEAR(form.Number(303), 0, 0.001);
    EXPECT_FALSE(form.Hints().contains(QStringLiteral("przekracza dochód ze źródła")))
        << form.Hints().toStdString();
}

TEST_F(Pit36Rules, AttachmentListOffersEveryAttachmentOfTheReturn) {
    // Other forms' lines are edited beside this one; the PIT-36 line must keep every attachment
    // the return may carry, the spouse variant of each one that has one, and come first.
    QFile f(DataFolder() + QStringLiteral("zalaczniki.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList line;
    for (const QString& l :
         FromWin1250(f.readAll()).toUpper().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (l.contains(QStringLiteral("FRMPIT_36"))) {
            line = l.split(u';');
            break;
        }
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(line.takeFirst(), QStringLiteral("TFRMPIT_36"));
    const QStringList expected = {"B",   "BM", "BR",  "BRM", "SE", "SEM", "Z",   "ZM",   "DS",
                                  "DSM", "IP", "IPM", "M",   "MM", "ZG",  "MIT", "MITM", "WZ",
                                  "WZM", "PM", "PMM", "NZI", "O",  "D",   "2K"};
    QSet<QString> want{QStringLiteral("TFRMORD_ZU")};
    for (const QString& code : expected)
        want.insert(QStringLiteral("TFRMPIT_") + code);
    EXPECT_EQ(QSet<QString>(line.begin(), line.end()), want);
    EXPECT_EQ(line.size(), want.size());
}

} // namespace
