// The lump-sum return rule files (PIT-28, PIT-28S and their attachment PIT-28/B): returns for tax
// year 2022 worked out by hand from the lump-sum act (ustawa o zryczałtowanym podatku dochodowym,
// art. 12 ust. 1: the rates 17, 15, 14, 12, 10, 8,5, 5,5, 3 and 2%, private rental 8,5% up to
// 100 000 zł and 12,5% above; art. 11 ust. 1: social contributions, 50% of the health
// contributions paid and the PIT/O deductions reduce revenue) and art. 63 § 1 Ordynacji
// podatkowej (bases and the lump sum due rounded to whole złoty, 50 gr up).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/QtPrint.h"

#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"
#include "util/Folders.h"

#include "support/RuleForm.h"

namespace {

// A form of the family with its rule file; `series` names the rows of its series.
class Form : public RuleForm {
public:
    Form(const char* type, const QString& text, const QString& series = QString())
        : RuleForm(QString::fromLatin1(type), text, SeriesText{series}) {}
};

class LumpSumRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }
};

void ExpectNoFailures(Form& form, const QString& filled) {
    ASSERT_TRUE(form.loaded());
    QStringList failures;
    form.engine().onFailure = [&](int line, const QString& expression, const QString& error) {
        failures << QStringLiteral("%1: %2 (%3)").arg(line + 1).arg(expression, error);
    };
    form.Set(filled);
    EXPECT_EQ(failures, QStringList());
    EXPECT_TRUE(form.settledInOnePass());
}

void RunExamples(const char* type, const QString& identity, const WorkedExample* begin,
                 const WorkedExample* end) {
    for (const WorkedExample* ex = begin; ex != end; ++ex) {
        SCOPED_TRACE(ex->name);
        ExpectWorkedExample(Form(type, identity + QString::fromUtf8(ex->figures)), *ex);
    }
}

// ---------------------------------------------------------------------------------------------
// PIT-28. Part E has a column per rate: 17, 15, 14, 12,5, 12, 10, 8,5, 5,5, 3, 2% and a total.
//   E.1 revenue 348-358, E.2 social contributions 359-369, E.5 50% of health 392-395 and 96-102,
//   E.7 PIT/O 114-124, E.8 deductions 125-135, E.9 revenue after deductions 136-146,
//   E.10 base 147-157, E.11 lump sum 158-168; 174 lump sum due, 236 to pay, 237 overpayment.

const char* kPit28Taxpayer = "1=44051401359\n4=2022\n5=Urząd Skarbowy Warszawa-Mokotów\n505=1471\n6=1\n"
                             "7=KOWALSKI\n8=JAN\n9=14.05.1944\n"
                             "11=MAZOWIECKIE\n12=Warszawa\n13=Warszawa\n15=1\n17=Warszawa\n18=00-001\n";

TEST_F(LumpSumRules, Pit28RuleFileRunsWithoutFailures) {
    Form form("TFRMPIT_28", QStringLiteral("6=1"));
    ExpectNoFailures(
        form,
        QString::fromUtf8(kPit28Taxpayer) +
            "325=10000\n331=300000\n340=5000\n1000=0\n1100=1\n1200=13000\n1300=8000\n1400=500\n1800=760\n"
            "256=1\n259=1\n1500=1\n1600=150000\n1700=20000\n175=1000\n176=300\n2000=0\n230=100\n169=50\n"
            "3000=1\n251=0000012345\n270=PL61109010140000071219812874\n266=10\n22=1000\n19=1\n238=1000\n");
}

TEST_F(LumpSumRules, Pit28WorkedExamplesOfTaxYear2022) {
    const WorkedExample examples[] = {
        // Programmer at 12% (art. 12 ust. 1, IT services from 2022): revenue 200 000; social
        // contributions 13 490,76 and 50% of the 6 655,68 of health contributions paid, 3 327,84,
        // both in the 12% column (art. 11 ust. 1). Revenue after deductions 200 000 - 16 818,60 =
        // 183 181,40; base 183 181; lump sum 12% = 21 981,72; due 21 982. Paid 12 × 1 800 =
        // 21 600; to pay 382.
        {"12% IT services",
         "328=200000\n363=13490.76\n96=3327.84\n175=1800\n179=1800\n183=1800\n187=1800\n191=1800\n195=1800\n"
         "199=1800\n203=1800\n207=1800\n211=1800\n215=1800\n219=1800\n",
         {{334, 200000},
          {352, 200000},
          {358, 200000},
          {129, 16818.60},
          {140, 183181.40},
          {151, 183181},
          {162, 21981.72},
          {168, 21981.72},
          {173, 21981.72},
          {174, 21982},
          {223, 21600},
          {227, 21600},
          {236, 382},
          {237, 0}}},
        // Private rental of 60 000 split by the rules: all within the 100 000 zł limit of the
        // 8,5% rate (art. 12 ust. 1; the exact point is not verified): 60 000 × 8,5% = 5 100; paid 12 × 425.
        {"rental below 100 000 zł",
         "1500=1\n1600=60000\n176=425\n180=425\n184=425\n188=425\n192=425\n196=425\n200=425\n204=425\n208="
         "425\n"
         "212=425\n216=425\n220=425\n",
         {{345, 60000},
          {346, 0},
          {347, 60000},
          {354, 60000},
          {153, 60000},
          {164, 5100},
          {168, 5100},
          {174, 5100},
          {224, 5100},
          {236, 0},
          {237, 0}}},
        // Rental of 150 000: 100 000 × 8,5% = 8 500 plus the excess 50 000 × 12,5% = 6 250
        // (art. 12 ust. 1; points not verified), together 14 750; paid 14 000; to pay 750.
        {"rental across 100 000 zł",
         "1500=1\n1600=150000\n176=7000\n220=7000\n",
         {{345, 100000},
          {346, 50000},
          {351, 50000},
          {354, 100000},
          {150, 50000},
          {153, 100000},
          {161, 6250},
          {164, 8500},
          {168, 14750},
          {174, 14750},
          {236, 750},
          {237, 0}}},
        // The same rental when the spouse has already used 40 000 of the couple's one limit:
        // 60 000 × 8,5% = 5 100 plus 90 000 × 12,5% = 11 250, together 16 350.
        {"rental, limit shared with the spouse",
         "1500=1\n1600=150000\n1700=40000\n595=1\n176=16350\n",
         {{345, 60000}, {346, 90000}, {164, 5100}, {161, 11250}, {174, 16350}, {236, 0}, {237, 0}}},
        // Two rates, deductions spread by the rules in the order of the boxes (17% first):
        // revenue 10 000 at 17% and 300 000 at 5,5%; social contributions 13 000 take the whole
        // 10 000 of the 17% column and 3 000 of the 5,5% column; 50% of the 8 000 of health
        // contributions paid, 4 000, finds no 17% revenue left and goes to 5,5%. 5,5% base
        // 300 000 - 3 000 - 4 000 = 293 000; lump sum 16 115,00; paid 16 000; to pay 115.
        {"two rates with social contributions",
         "325=10000\n331=300000\n1100=1\n1200=13000\n1300=8000\n219=16000\n",
         {{348, 10000},
          {355, 300000},
          {359, 10000},
          {366, 3000},
          {369, 13000},
          {392, 0},
          {99, 4000},
          {102, 4000},
          {136, 0},
          {143, 293000},
          {147, 0},
          {154, 293000},
          {158, 0},
          {165, 16115},
          {168, 16115},
          {174, 16115},
          {236, 115}}},
        // A partner of a partnership (PIT-28/B): share of revenue 120 000 at 8,5%; social
        // contributions 13 000 and 50% of health 3 000 in that column: 104 000 × 8,5% = 8 840;
        // paid 8 000; to pay 840.
        {"partnership through PIT-28/B",
         "340=120000\n259=1\n365=13000\n98=3000\n223=0\n219=8000\n",
         {{344, 120000},
          {354, 120000},
          {131, 16000},
          {142, 104000},
          {153, 104000},
          {164, 8840},
          {174, 8840},
          {236, 840}}},
        // Overpayment, with the internet relief from PIT/O (art. 11 ust. 1 with art. 26
        // ust. 1 pkt 6a of the PIT act, 760 zł) and 1,5% for an OPP: revenue 100 000 at 17%; social
        // 12 000, health 50% 3 500, PIT/O 760: base 83 740; 17% = 14 235,80; due 14 236; paid
        // 12 × 1 250 = 15 000; overpayment 764. 1,5% of 14 236 = 213,54, down to 10 gr: 213,50.
        {"overpayment",
         "325=100000\n359=12000\n392=3500\n114=760\n256=1\n3000=1\n251=0000012345\n175=1250\n179=1250\n183="
         "1250\n"
         "187=1250\n191=1250\n195=1250\n199=1250\n203=1250\n207=1250\n211=1250\n215=1250\n219=1250\n"
         "270=PL61109010140000071219812874\n",
         {{125, 16260},
          {136, 83740},
          {147, 83740},
          {158, 14235.80},
          {174, 14236},
          {227, 15000},
          {236, 0},
          {237, 764},
          {252, 213.50},
          {265, 764}}},
        // Half a złoty of base rounds up, per column: 12 345,50 at 3% -> 12 346 × 3% = 370,38;
        // 0,49 at 2% rounds to nothing. Due 370,38 -> 370.
        {"rounding of the base per rate",
         "332=12345.50\n333=0.49\n",
         {{155, 12346}, {156, 0}, {157, 12346}, {166, 370.38}, {167, 0}, {174, 370}, {236, 370}}},
    };
    RunExamples("TFRMPIT_28", QString::fromUtf8(kPit28Taxpayer), std::begin(examples), std::end(examples));
}

struct MessageCase {
    const char* change;  // document text applied over a clean return
    const char* message; // a part of the message expected
};

void ExpectMessages(const char* type, const QString& clean, const MessageCase* begin,
                    const MessageCase* end) {
    Form form(type, clean);
    ASSERT_EQ(form.Hints(), QString());
    for (const MessageCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->change);
        Form broken(type, clean + QString::fromUtf8(c->change));
        EXPECT_TRUE(broken.Hints().contains(QString::fromUtf8(c->message))) << broken.Hints().toStdString();
    }
}

TEST_F(LumpSumRules, Pit28ChecksReportWhatIsWrong) {
    const QString clean = QString::fromUtf8(kPit28Taxpayer) + "328=100000\n363=12000\n175=10000\n";
    const MessageCase cases[] = {
        {"4=", "Nie wpisano roku podatkowego (poz. 4)."},
        {"4=2021", "dotyczy roku podatkowego 2022"},
        {"1=44051401358", "Błędny numer PESEL podatnika (poz. 1)"},
        {"1=1234563217", "Błędny NIP podatnika (poz. 1)"},
        {"9=15.05.1944", "nie zgadza się z numerem PESEL"},
        {"6=0", "Zaznacz cel złożenia"},
        {"6=0\n506=1", "zaznacz rodzaj korekty"},
        {"706=1", "tylko przy korekcie"},
        {"505=", "Nie wybrano urzędu skarbowego"},
        {"8=", "Wpisz nazwisko i pierwsze imię"},
        {"328=-5", "nie mogą być ujemne"},
        {"345=100000.01", "przekraczają limit 100 000 zł"},
        {"345=1000\n346=500", "dotyczy tylko nadwyżki"},
        {"1700=99500\n345=600", "przekraczają limit 100 000 zł"},
        {"359=10", "przekraczają przychody swojej kolumny"},
        {"1300=1000\n96=600", "przekraczają 50% składek"},
        {"106=10\n346=100\n345=100000", "nie pomniejszają przychodów z najmu"},
        {"230=900\n169=800", "przekraczają 7,75% podstawy"},
        {"170=20000\n256=1", "przekraczają kwotę ryczałtu"},
        {"118=760", "wymagają załącznika PIT/O"},
        {"171=100", "wymagają załącznika PIT/D"},
        {"338=1000", "wymagają załączników PIT-28/B"},
        {"259=1", "a nie wykazano przychodów ze spółki"},
        {"233=100", "Wpisz tytuł kwoty zwiększającej"},
        {"634=1", "nie wpłacano ryczałtu"},
        {"22=1000", "zaznacz podstawę zwolnienia"},
        {"22=80000\n319=10000\n19=1\n238=80000", "przekraczają limit 85 528 zł"},
        {"22=1000\n19=1\n238=500", "nie zgadzają się z sumą w części C"},
        {"252=500\n251=0000012345", "nie może przekroczyć 1,5% ryczałtu"},
        {"252=10", "Wpisz numer KRS"},
        {"252=10\n251=12345", "musi mieć 10 cyfr"},
        {"266=5", "przekracza nadpłatę"},
        {"1100=1\n1200=90000\n1300=30000", "część nie została odliczona"},
    };
    ExpectMessages("TFRMPIT_28", clean, std::begin(cases), std::end(cases));
}

TEST_F(LumpSumRules, Pit28LedgerFiguresAreCarriedOnlyWhenAsked) {
    // Ledger revenue by rate (25-34: 17 ... 2%) goes to part D.1, the 12,5% column to the rental
    // excess; contributions to the boxes the spread uses; monthly payments to part H.
    const QString ledger = QString::fromUtf8(kPit28Taxpayer) +
                           "25=1000\n29=50000\n28=700\n45=1200\n46=800\n"
                           "48=4000\n49=100\n50=70\n51=300\n92=9000\n95=900\n";
    Form untouched("TFRMPIT_28", ledger);
    EXPECT_EQ(untouched.Number(325), 0);
    EXPECT_EQ(untouched.Number(227), 0);

    Form form("TFRMPIT_28", ledger + "1000=1\n2000=1\n");
    EXPECT_NEAR(form.Number(325), 1000, 0.001);
    EXPECT_NEAR(form.Number(328), 50000, 0.001); // 12%
    EXPECT_NEAR(form.Number(346), 700, 0.001);
    EXPECT_NEAR(form.Number(1200), 1200, 0.001);
    EXPECT_NEAR(form.Number(1300), 800, 0.001);
    EXPECT_NEAR(form.Number(177), 100, 0.001); // January social contributions
    EXPECT_NEAR(form.Number(178), 70, 0.001);  // January health contributions
    EXPECT_NEAR(form.Number(175), 300, 0.001); // January lump sum paid
    EXPECT_NEAR(form.Number(219), 900, 0.001); // December lump sum paid
    EXPECT_NEAR(form.Number(227), 1200, 0.001);
    EXPECT_TRUE(form.settledInOnePass());
}

// ---------------------------------------------------------------------------------------------
// PIT-28S: the same computation for an enterprise in inheritance, nine business rates in the
// columns 17, 15, 14, 12, 10, 8,5, 5,5, 3, 2% and a total: C.1 revenue 10-19, C.4 50% of health
// 40-49, C.5 losses 50-59, C.8 revenue after deductions 80-89, C.9 base 90-99, C.10 lump sum
// 100-109; 173 lump sum due, 174 to pay, 175 overpayment.

const char* kPit28sEstate = "1=1234563218\n4=2022\n5=Urząd Skarbowy Warszawa-Mokotów\n505=1471\n6=1\n"
                            "7=KOWALSKI\n8=JAN\n9=14.05.1944\n";

TEST_F(LumpSumRules, Pit28sRuleFileRunsWithoutFailures) {
    for (const char* mode : {"567=1\n", "597=1\n", "1400=1\n"}) {
        SCOPED_TRACE(mode);
        Form form("TFRMPIT_28S", QStringLiteral("6=1"));
        ExpectNoFailures(form, QString::fromUtf8(kPit28sEstate) + mode +
                                   "10=1000\n16=50000\n17=0.5\n1000=1\n115=900\n116=1200\n1300=400\n"
                                   "117=2000\n167=300\n110=100\n172=5\n171=zwrot\n193=1\n61=10\n"
                                   "3000=1\n188=0000012345\n");
    }
}

TEST_F(LumpSumRules, Pit28sWorkedExamplesOfTaxYear2022) {
    const WorkedExample examples[] = {
        // Trade at 3% (400 000) and services at 8,5% (50 000); 50% of the 10 000 of health
        // contributions paid, 5 000, spread in proportion to revenue (art. 11 ust. 1 leaves the
        // column to the taxpayer): 8,5% 5 000 × 50 000 / 450 000 = 555,56, 3% the rest 4 444,44.
        // Bases 49 444,44 -> 49 444 and 395 555,56 -> 395 556; lump sum 4 202,74 + 11 866,68 =
        // 16 069,42; due 16 069; paid 12 × 1 300 = 15 600; to pay 469.
        {"two rates, health spread in proportion",
         "15=50000\n17=400000\n1400=1\n1200=10000\n117=1300\n121=1300\n125=1300\n129=1300\n133=1300\n137="
         "1300\n"
         "141=1300\n145=1300\n149=1300\n153=1300\n157=1300\n161=1300\n",
         {{19, 450000},
          {45, 555.56},
          {47, 4444.44},
          {49, 5000},
          {85, 49444.44},
          {87, 395555.56},
          {95, 49444},
          {97, 395556},
          {105, 4202.74},
          {107, 11866.68},
          {109, 16069.42},
          {173, 16069},
          {165, 15600},
          {174, 469},
          {175, 0}}},
        // Overpayment: revenue 60 000 at 17% and 100 000 at 5,5%; a loss of 70 000 from earlier
        // years spread in the order of the boxes takes the 60 000 at 17% and 10 000 at 5,5%.
        // 90 000 × 5,5% = 4 950; paid 6 000; overpayment 1 050. 1,5% of 4 950 = 74,25, down to
        // 10 gr: 74,20.
        {"overpayment, loss spread in the order of the boxes",
         "10=60000\n16=100000\n597=1\n1300=70000\n117=6000\n3000=1\n188=0000012345\n",
         {{50, 60000},
          {56, 10000},
          {59, 70000},
          {80, 0},
          {86, 90000},
          {96, 90000},
          {100, 0},
          {106, 4950},
          {173, 4950},
          {174, 0},
          {175, 1050},
          {189, 74.20}}},
    };
    RunExamples("TFRMPIT_28S", QString::fromUtf8(kPit28sEstate), std::begin(examples), std::end(examples));
}

TEST_F(LumpSumRules, Pit28sChecksReportWhatIsWrong) {
    const QString clean = QString::fromUtf8(kPit28sEstate) + "16=100000\n117=5000\n";
    const MessageCase cases[] = {
        {"4=2023", "PIT-28S(25) dotyczy roku podatkowego 2022"},
        {"1=", "Nie wpisano NIP przedsiębiorstwa w spadku"},
        {"1=440514013", "musi mieć 10 cyfr"},
        {"1=1234563217", "Błędny NIP przedsiębiorstwa w spadku"},
        {"9=", "Wpisz datę urodzenia zmarłego przedsiębiorcy"},
        {"1300=500", "Wybierz sposób rozdziału odliczeń"},
        {"597=1\n1100=90000\n1300=20000", "część nie została odliczona"},
        {"1400=1\n1100=100000.01", "część nie została odliczona"},
        {"20=200000", "przekraczają przychody swojej kolumny"},
        {"1200=1000\n567=1\n46=600", "przekraczają 50% składek"},
        {"61=10", "wymagają załącznika PIT/O"},
        {"189=200\n188=0000012345", "nie może przekroczyć 1,5% ryczałtu"},
    };
    ExpectMessages("TFRMPIT_28S", clean, std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------------------------------------
// PIT-28/B: a row per partnership (row i: fields 100·i + 7 ... 100·i + 47, its box 2000 at
// 2000 + 100·i); the totals by rate 48-56 go to the declaration.

TEST_F(LumpSumRules, Pit28bSharesOfPartnershipsAddUpByRate) {
    // Partnership 1: revenue 200 000,01 at 8,5% and 10 000 at 17%, share 50% computed by the
    // rules (art. 8 ust. 1 and 2 of the PIT act): 100 000,005 -> 100 000,01 and 5 000.
    // Partnership 2: the share typed: 1 000 at 17%, and 500 of exempt revenue. Totals: 17%
    // 6 000, 8,5% 100 000,01, together 106 000,01; exempt 500; the quarters must add up to 57.
    Form form("TFRMPIT_28B",
              QStringLiteral("1=44051401359\n3=KOWALSKI\n4=JAN\n"
                             "107=1234563218\n108=ABC sp.j.\n109=50\n2100=1\n111=10000\n116=200000.01\n"
                             "144=210000.01\n141=1\n142=12\n"
                             "207=5260250995\n208=XYZ s.c.\n209=25\n221=1000\n231=500\n241=7\n242=12\n"
                             "61=26500\n62=26500\n63=26500\n64=26500.01\n"),
              QStringLiteral("2;"));
    ASSERT_TRUE(form.loaded());
    EXPECT_TRUE(form.settledInOnePass());
    const std::pair<int, double> expected[] = {
        {120, 210000.01}, {121, 5000},     {126, 100000.01}, {130, 105000.01}, {143, 12}, {145, 0},
        {147, 105000.01}, {221, 1000},     {230, 1000},      {240, 500},       {243, 6},  {247, 1500},
        {48, 6000},       {53, 100000.01}, {57, 106000.01},  {58, 500},        {60, 2},   {65, 106000.01}};
    for (const auto& [field, value] : expected)
        EXPECT_NEAR(form.Number(field), value, 0.001)
            << "field " << field << " = " << form.Text(field).toStdString();
    EXPECT_EQ(form.Hints(), QString());

    // The partnership's total that does not match its rates, and quarters that do not add up.
    form.Set(QStringLiteral("144=210000.02\n64=1"));
    EXPECT_TRUE(form.Hints().contains(QStringLiteral("różnią się od sumy przychodów wg stawek")))
        << form.Hints().toStdString();
    EXPECT_TRUE(form.Hints().contains(QStringLiteral("Przychody w kwartałach (poz. 65)")))
        << form.Hints().toStdString();
}

TEST_F(LumpSumRules, PitWzrSumsEachPart) {
    // Part B (series 1, amounts at 100·i + 11) and part I (series 8, amounts at 100·i + 53).
    Form form("TFRMPIT_WZR",
              QStringLiteral("1=44051401359\n4=KOWALSKI\n5=JAN\n107=FV 1/2022\n111=1230.45\n207=FV 7/2022\n"
                             "211=100\n149=FV 3/2022\n153=99.99\n"),
              QStringLiteral("2;0;0;0;0;0;0;1;"));
    ASSERT_TRUE(form.loaded());
    ExpectNoFailures(form, QStringLiteral("6=14.05.1944"));
    EXPECT_NEAR(form.Number(12), 1330.45, 0.001);
    EXPECT_NEAR(form.Number(18), 0, 0.001);
    EXPECT_NEAR(form.Number(54), 99.99, 0.001);
    EXPECT_EQ(form.Hints(), QString());

    Form empty("TFRMPIT_WZR", QStringLiteral("1=44051401359\n4=KOWALSKI\n5=JAN\n"));
    EXPECT_TRUE(empty.Hints().contains(QStringLiteral("nie zawiera żadnej pozycji")))
        << empty.Hints().toStdString();
}

} // namespace
