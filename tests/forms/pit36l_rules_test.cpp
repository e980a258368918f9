// The rule files of PIT-36L, PIT-36S and PIT-36LS: returns for tax year 2022 worked out by hand
// from the act (art. 30c: 19% of business income, no tax-free amount, health contributions paid
// deducted up to 8 700 zł; art. 27 ust. 1: the scale, which an enterprise in inheritance applies
// without the tax-reducing amount; art. 9 ust. 3: losses of previous years; art. 63 Ordynacji:
// bases and tax rounded to whole złoty), the check messages a preparer relies on, and the
// steering boxes.
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <span>

#include <utility>
#include <vector>

#include "support/QtPrint.h"
#include "support/RuleForm.h"

#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

// Identification that is complete and consistent (NIP 5260250274 has a right check digit), so
// that the worked examples produce no messages at all.
const char* kIdentity = "1=5260250274\n4=2022\n5=Urząd Skarbowy Warszawa-Mokotów\n505=1471\n6=1\n"
                        "8=KOWALSKI\n9=JAN\n10=14.05.1960\n";

// PIT-36L boxes the examples address.
// 31-34 / 35-38 first and second business (revenue, costs, income, loss); 71-74 businesses
// together; 81 income of all sources; 98-101 loss of 2020 (loss, deducted before, remaining,
// deducted now); 108 losses deducted now, 109 loss deducted, 110 income after it; 111 social
// contributions (January), 124 together, 125 deducted, 126 income after them; 127 health
// contributions (January), 139 together, 141 deducted, 142 income after them; 143 PIT/O,
// 144 deducted, 145 income after deductions; 146 base; 147 tax 19%; 151 tax after deductions;
// 156 tax due; 157 advance (January), 169 advances, 170 to pay, 171 overpaid; 172/173 OPP;
// 177 PIT/B, 183 PIT/O, 188 PIT/ZG counts.
//
// PIT-36S and PIT-36LS share the numbering up to box 69: 11-14 / 15-18 businesses, 55-58
// together, 65 income of all sources, 67-69 foreign revenue, income and tax paid abroad,
// 89-92 loss of 2021, 95-97 losses deducted now, loss deducted, income after it; 98 PIT/O.
// PIT-36S: 70 income exempt with progression, 71/72 methods of art. 27 ust. 8 and 9, 101 base,
// 102 tax on the scale, 104 tax computed, 106 foreign tax credited, 107 tax after deductions,
// 112 tax due, 113 advance (January), 125 advances, 126 to pay, 127 overpaid; 137, 143, 144
// PIT/B, PIT/O, PIT/ZG counts.
// PIT-36LS: 70 foreign tax credit ticked, 101 base, 102 tax 19%, 104 tax after deductions,
// 105/106 PIT/IP income and 5% tax, 551 taxes apart, 620/621 foreign tax credited / not,
// 109 tax due, 110 advance (January), 122 advances, 123 to pay, 124 overpaid; 134, 138, 139,
// 142 PIT/B, PIT/IP, PIT/ZG, PIT/O counts.

class Pit36lRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetAppFolder(QStringLiteral(SOURCE_ROOT "/data")); }
    static void TearDownTestSuite() { SetAppFolder(QString()); }
};

TEST_F(Pit36lRules, RuleFilesRunWithoutFailures) {
    // A failing line does nothing and says nothing: a return with every part and
    // steering box in use must run through without a failure.
    const std::pair<const char*, const char*> forms[] = {
        {"TFRMPIT_36L",
         "31=100000\n32=20000\n35=5000\n36=9000\n75=1000\n83=100\n84=50\n85=10\n98=500\n101=100\n"
         "111=1000\n123=10\n127=2000\n143=100\n149=10\n152=100\n154=100\n157=100\n14=100\n11=1\n"
         "1142=1\n629=1\n2500=1\n1100=1\n1800=1\n3000=1\n172=0000012345\n"},
        {"TFRMPIT_36S",
         "11=100000\n12=20000\n15=5000\n16=9000\n59=1000\n67=100\n68=50\n69=10\n70=1000\n71=1\n"
         "72=1\n89=500\n92=100\n98=100\n105=10\n108=100\n110=100\n113=100\n1154=1\n1254=1\n5000=1\n"
         "1100=1\n2000=1\n3000=1\n132=0000012345\n128=1\n130=PL61109010140000071219812874\n"},
        {"TFRMPIT_36LS",
         "11=100000\n12=20000\n15=5000\n16=9000\n59=1000\n67=100\n68=50\n69=10\n70=1\n71=100\n"
         "89=500\n92=100\n98=100\n103=10\n105=100\n107=100\n110=100\n1100=1\n1200=1\n2500=1\n"
         "1300=1\n3000=1\n129=0000012345\n"},
    };
    for (const auto& [type, text] : forms) {
        SCOPED_TRACE(type);
        RuleForm form(QString::fromLatin1(type), QString::fromUtf8(kIdentity) + QString::fromUtf8(text));
        ASSERT_TRUE(form.loaded());
        EXPECT_EQ(form.failures(), QStringList());
        EXPECT_TRUE(form.settledInOnePass());
    }
}

TEST_F(Pit36lRules, WorkedExamplesOfTaxYear2022) {
    const WorkedExample pit36l[] = {
        // PIT-36L, health contributions below the limit: revenue 300 000, costs 180 000, income
        // 120 000; social contributions 12 000 (art. 30c ust. 2 with art. 26 ust. 1 pkt 2) leave
        // 108 000; health contributions paid 5 292 are below 8 700 zł and deducted in full:
        // 102 708. Tax 19% (art. 30c ust. 1) 19 514,52 -> 19 515 (art. 63 Ordynacji); advances
        // 18 000, to pay 1 515. 1,5% of 19 515 = 292,725 -> 292,70 for the OPP.
        {"health below the limit",
         "31=300000\n32=180000\n111=12000\n127=5292\n157=18000\n177=1\n3000=1\n172=0000012345\n",
         {{33, 120000},
          {81, 120000},
          {110, 120000},
          {125, 12000},
          {126, 108000},
          {141, 5292},
          {142, 102708},
          {146, 102708},
          {147, 19514.52},
          {156, 19515},
          {170, 1515},
          {171, 0},
          {173, 292.70}}},
        // PIT-36L, health contributions above the limit: income 600 000 - 250 000 = 350 000,
        // social 13 000 -> 337 000; health paid 17 150 (4,9% of 350 000), deducted only up to
        // 8 700 zł: 328 300. Tax 19% = 62 377; advances 60 000, to pay 2 377.
        {"health above the limit",
         "31=600000\n32=250000\n111=13000\n127=8000\n133=9150\n157=60000\n177=1\n",
         {{139, 17150}, {141, 8700}, {142, 328300}, {146, 328300}, {147, 62377}, {156, 62377}, {170, 2377}}},
        // PIT-36L, health contributions of 2022 shared between costs and the deduction from
        // income. As amended by the act of 9 June 2022 (Dz.U. 2022 poz. 1265) and applied to the
        // whole of 2022, the contributions paid may be booked as costs of the business (art. 22
        // ust. 1 pkt 4 - the point number is [unverified]) and deducted from income (art. 30c
        // ust. 2 - the point is [unverified]), together at most 8 700 zł (tax2022.md §1.2, grade
        // C sources; the wording "łącznie" of the act itself is [unverified] here). What is
        // deducted is what is left of the limit after the costs, no more than was paid and not
        // booked as costs, nor more than the income.
        // Income 400 000 - 250 000 = 150 000 (the costs include 5 000 of health contributions,
        // box 140); social 14 000 -> 136 000; health paid 6 000 + 4 000 = 10 000. Left of the
        // limit 8 700 - 5 000 = 3 700; paid and not in costs 10 000 - 5 000 = 5 000; deducted
        // min(3 700; 5 000; 136 000) = 3 700 -> 132 300. Tax 19% = 25 137; advances 25 000, to
        // pay 137.
        {"health shared: the limit left after costs",
         "31=400000\n32=250000\n111=14000\n127=6000\n133=4000\n628=1\n140=5000\n157=25000\n177=1\n",
         {{126, 136000},
          {139, 10000},
          {141, 3700},
          {142, 132300},
          {146, 132300},
          {147, 25137},
          {156, 25137},
          {170, 137}}},
        // The same rule where what was paid and not booked binds: income 100 000 - 70 000 =
        // 30 000; health paid 6 000, 2 000 in costs: left of the limit 6 700, paid and not in
        // costs 4 000 -> 4 000 deducted: 26 000. Tax 19% = 4 940; advances 5 000: 60 overpaid.
        {"health shared: what was paid and not booked",
         "31=100000\n32=70000\n127=6000\n628=1\n140=2000\n157=5000\n177=1\n",
         {{141, 4000}, {142, 26000}, {146, 26000}, {147, 4940}, {156, 4940}, {170, 0}, {171, 60}}},
        // And where the income binds: 50 000 - 45 000 = 5 000, health paid 7 000, none in costs:
        // min(7 000; 8 700; 5 000) = 5 000 deducted, nothing left to tax.
        {"health shared: no more than the income",
         "31=50000\n32=45000\n127=7000\n177=1\n",
         {{141, 5000}, {142, 0}, {146, 0}, {147, 0}, {156, 0}}},
        // PIT-36L, a loss of 2020 (art. 9 ust. 3 pkt 1: at most half of it a year): income
        // 200 000 - 150 000 = 50 000; the 2020 loss of 40 000, nothing deducted before, 20 000
        // deducted now: 30 000; health 2 000: 28 000. Tax 19% = 5 320; advances 6 000 give an
        // overpayment of 680.
        {"previous-year loss and an overpayment",
         "31=200000\n32=150000\n98=40000\n101=20000\n127=2000\n157=6000\n177=1\n",
         {{100, 40000},
          {108, 20000},
          {109, 20000},
          {110, 30000},
          {142, 28000},
          {147, 5320},
          {156, 5320},
          {170, 0},
          {171, 680}}},
        // PIT-36L, overpayment after PIT/O deductions (IKZE, art. 26 ust. 1 pkt 2b, which the 19%
        // rate keeps): income 150 000 - 60 000 = 90 000, social 14 000 -> 76 000, health 4 410 ->
        // 71 590, PIT/O 8 000 -> 63 590. Tax 19% = 12 082,10 -> 12 082; advances 15 000,
        // overpayment 2 918.
        {"overpayment after PIT/O deductions",
         "31=150000\n32=60000\n111=14000\n127=4410\n143=8000\n183=1\n157=15000\n177=1\n",
         {{126, 76000}, {142, 71590}, {144, 8000}, {145, 63590}, {147, 12082.10}, {156, 12082}, {171, 2918}}},
        // PIT-36L, two businesses, one at a loss: 250 000 - 129 999,51 = 120 000,49 and
        // 40 000 - 70 000 = a loss of 30 000. All businesses are one source (art. 10 ust. 1
        // pkt 3), so the loss reduces the other's income: 290 000 - 199 999,51 = 90 000,49;
        // base 90 000 (art. 63 Ordynacji: below 50 gr down); tax 17 100, paid in advances.
        {"two businesses, one at a loss",
         "31=250000\n32=129999.51\n35=40000\n36=70000\n157=17100\n177=1\n",
         {{33, 120000.49},
          {38, 30000},
          {71, 290000},
          {72, 199999.51},
          {73, 90000.49},
          {74, 0},
          {146, 90000},
          {147, 17100},
          {156, 17100},
          {170, 0},
          {171, 0}}},
    };
    const WorkedExample pit36s[] = {
        // PIT-36S below the threshold: 200 000 - 120 000 = 80 000; the enterprise in inheritance
        // has no tax-reducing amount, so 12% of 80 000 = 9 600 (an individual would pay 6 000);
        // advances 9 000, to pay 600.
        {"scale below 120 000 zł without the tax-reducing amount",
         "11=200000\n12=120000\n113=9000\n137=1\n",
         {{13, 80000}, {65, 80000}, {101, 80000}, {102, 9600}, {104, 9600}, {112, 9600}, {126, 600}}},
        // PIT-36S above the threshold with a 2021 loss: 500 000 - 300 000 = 200 000, loss of 2021
        // 30 000 deducted in full: 170 000. Tax 120 000 × 12% = 14 400 plus 32% × 50 000 = 16 000:
        // 30 400; advances 32 000, overpayment 1 600.
        {"scale above 120 000 zł with a previous-year loss",
         "11=500000\n12=300000\n89=30000\n92=30000\n113=32000\n137=1\n",
         {{91, 30000}, {96, 30000}, {97, 170000}, {101, 170000}, {102, 30400}, {112, 30400}, {127, 1600}}},
        // PIT-36S with foreign income (art. 27 ust. 9): 150 000 - 50 000 = 100 000, of it 20 000
        // from abroad taxed there 5 000. Tax 12% = 12 000; the credit is limited to the part of it
        // that falls on the foreign income: 12 000 × 20 000 / 100 000 = 2 400; tax 9 600.
        {"foreign tax credited up to its share of the tax",
         "11=150000\n12=50000\n67=40000\n68=20000\n69=5000\n72=1\n137=1\n144=1\n",
         {{102, 12000}, {104, 12000}, {106, 2400}, {107, 9600}, {112, 9600}, {126, 9600}}},
    };
    const WorkedExample pit36ls[] = {
        // PIT-36LS: 180 000 - 100 000 = 80 000; 19% (art. 30c ust. 1) = 15 200; no contributions
        // to deduct; advances 16 000, overpayment 800.
        {"19% and an overpayment",
         "11=180000\n12=100000\n110=16000\n134=1\n",
         {{13, 80000}, {101, 80000}, {102, 15200}, {104, 15200}, {109, 15200}, {123, 0}, {124, 800}}},
        // PIT-36LS, two businesses, one at a loss, and PIT/O: 300 000 - 200 000 = 100 000 and
        // 50 000 - 80 000 = a loss of 30 000, together 70 000; PIT/O 10 000 -> 60 000; 19% =
        // 11 400; advances 11 000, to pay 400.
        {"two businesses, one at a loss, with PIT/O",
         "11=300000\n12=200000\n15=50000\n16=80000\n98=10000\n142=1\n110=11000\n134=1\n",
         {{18, 30000}, {57, 70000}, {99, 10000}, {100, 60000}, {102, 11400}, {109, 11400}, {123, 400}}},
        // PIT-36LS, foreign tax partly credited and income from qualified IP: 100 000 - 40 000 =
        // 60 000, half from abroad, 8 000 paid there. 19% = 11 400; credit limited to 11 400 ×
        // 30 000 / 60 000 = 5 700, 2 300 not credited; IP income 10 000 at 5% (art. 30ca) = 500;
        // tax due 5 700 + 500 = 6 200.
        {"foreign tax credit and IP income",
         "11=100000\n12=40000\n67=50000\n68=30000\n69=8000\n70=1\n105=10000\n134=1\n138=1\n139=1\n",
         {{102, 11400},
          {620, 5700},
          {621, 2300},
          {104, 5700},
          {106, 500},
          {551, 500},
          {109, 6200},
          {123, 6200}}},
    };
    const std::pair<const char*, std::span<const WorkedExample>> examples[] = {
        {"TFRMPIT_36L", pit36l}, {"TFRMPIT_36S", pit36s}, {"TFRMPIT_36LS", pit36ls}};
    for (const auto& [type, list] : examples)
        for (const WorkedExample& e : list) {
            SCOPED_TRACE(e.name);
            ExpectWorkedExample(RuleForm(QString::fromLatin1(type),
                                         QString::fromUtf8(kIdentity) + QString::fromUtf8(e.figures)),
                                e);
        }
}

struct MessageCase {
    const char* type;
    const char* change;  // document text applied over a clean return
    const char* message; // a part of the message expected
};

TEST_F(Pit36lRules, ChecksReportWhatIsWrong) {
    const char* clean36l = "31=200000\n32=120000\n157=15000\n177=1\n";
    const char* clean36s = "11=200000\n12=120000\n113=9600\n137=1\n";
    const char* clean36ls = "11=200000\n12=120000\n110=15200\n134=1\n";
    const MessageCase cases[] = {
        {"TFRMPIT_36L", "4=2021", "dotyczy roku podatkowego 2022"},
        {"TFRMPIT_36L", "1=5260250275", "Błędny NIP podatnika (poz. 1)"},
        {"TFRMPIT_36L", "1=526025027", "musi mieć 10 cyfr"},
        {"TFRMPIT_36L", "6=0\n506=1", "zaznacz rodzaj korekty"},
        {"TFRMPIT_36L", "505=", "Nie wybrano urzędu skarbowego"},
        {"TFRMPIT_36L", "32=-5", "nie mogą być ujemne"},
        {"TFRMPIT_36L", "177=0", "wymagają załącznika PIT/B"},
        {"TFRMPIT_36L", "101=5000", "przekracza kwotę pozostałą do odliczenia"},
        {"TFRMPIT_36L", "98=200000\n101=100000", "odlicza się je do wysokości dochodu (zaznacz poz. 1142)"},
        {"TFRMPIT_36L", "111=90000", "zaznacz poz. 629"},
        {"TFRMPIT_36L", "628=1\n140=9000\n127=9000", "przekraczają łączny limit 8 700 zł"},
        {"TFRMPIT_36L", "143=500", "wymagają załącznika PIT/O"},
        {"TFRMPIT_36L", "14=1000", "zaznacz podstawę zwolnienia"},
        {"TFRMPIT_36L", "14=90000\n11=1", "limit 85 528 zł"},
        {"TFRMPIT_36L", "83=1000\n84=500", "wymagają załącznika PIT/ZG"},
        {"TFRMPIT_36L", "173=1000\n172=0000012345", "nie może przekroczyć 1,5% podatku należnego"},
        {"TFRMPIT_36L", "173=10", "Wpisz numer KRS"},
        {"TFRMPIT_36S", "10=", "Wpisz datę urodzenia zmarłego przedsiębiorcy"},
        {"TFRMPIT_36S", "1=", "Nie wpisano NIP przedsiębiorstwa w spadku"},
        {"TFRMPIT_36S", "70=1000\n144=1", "art. 27 ust. 8"},
        {"TFRMPIT_36S", "68=1000\n69=100\n144=1", "art. 27 ust. 9"},
        {"TFRMPIT_36S", "98=90000\n143=1", "zaznacz poz. 1254"},
        {"TFRMPIT_36S", "128=1", "Wpisz numer rachunku"},
        {"TFRMPIT_36LS", "71=90000", "nie może przekraczać dochodu z działalności"},
        {"TFRMPIT_36LS", "69=100\n68=1000\n139=1", "zaznacz odliczenie podatku zapłaconego za granicą"},
        {"TFRMPIT_36LS", "107=100", "wymagają załącznika PIT/NZI"},
    };
    for (const auto& [type, clean] : {std::pair{"TFRMPIT_36L", clean36l}, std::pair{"TFRMPIT_36S", clean36s},
                                      std::pair{"TFRMPIT_36LS", clean36ls}}) {
        RuleForm form(QString::fromLatin1(type), QString::fromUtf8(kIdentity) + QString::fromUtf8(clean));
        EXPECT_EQ(form.Hints(), QString()) << type;
    }
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.change);
        const QString type = QString::fromLatin1(c.type);
        const char* clean = type == "TFRMPIT_36L" ? clean36l : type == "TFRMPIT_36S" ? clean36s : clean36ls;
        RuleForm broken(type, QString::fromUtf8(kIdentity) + QString::fromUtf8(clean) +
                                  QString::fromUtf8(c.change));
        EXPECT_TRUE(broken.Hints().contains(QString::fromUtf8(c.message))) << broken.Hints().toStdString();
    }
}

TEST_F(Pit36lRules, SteeringBoxes) {
    // Losses and contributions beyond the income: only the income is deducted, silently once
    // the box says so.
    RuleForm form(QStringLiteral("TFRMPIT_36L"),
                  QString::fromUtf8(kIdentity) +
                      "31=100000\n32=60000\n98=100000\n101=50000\n1142=1\n177=1\n");
    EXPECT_NEAR(form.Number(109), 40000, 0.001);
    EXPECT_NEAR(form.Number(146), 0, 0.001);
    EXPECT_EQ(form.Hints(), QString());
    // Booked as costs, the health contributions are not deducted a second time.
    form.Set(QStringLiteral("98=\n101=\n1142=0\n628=1\n127=3000\n140=3000\n"));
    EXPECT_NEAR(form.Number(141), 0, 0.001);
    EXPECT_NEAR(form.Number(146), 40000, 0.001);
    EXPECT_EQ(form.Hints(), QString());
    // Counts from the ticks.
    form.Set(QStringLiteral("177=0\n2500=1\n1100=1\n1800=1\n"));
    EXPECT_NEAR(form.Number(177), 1, 0.001);
    EXPECT_NEAR(form.Number(188), 1, 0.001);

    RuleForm s(QStringLiteral("TFRMPIT_36S"),
               QString::fromUtf8(kIdentity) + "11=1000\n5000=1\n1100=1\n2000=1\n98=5000\n1254=1\n");
    EXPECT_NEAR(s.Number(137), 1, 0.001);
    EXPECT_NEAR(s.Number(147), 1, 0.001);
    EXPECT_NEAR(s.Number(99), 1000, 0.001);
}

TEST_F(Pit36lRules, AttachmentListsFollowThePit36Line) {
    // The PIT-36 line must come first, or it would be found for these returns; each of these
    // lines offers exactly the attachments its return may carry.
    QFile f(DataFolder() + QStringLiteral("zalaczniki.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        FromWin1250(f.readAll()).toUpper().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList common = {"B", "BR", "Z", "SE", "IP", "ZG", "PM", "O", "NZI", "MIT", "WZ"};
    const std::pair<const char*, QStringList> expected[] = {
        {"TFRMPIT_36S", common}, {"TFRMPIT_36L", common + QStringList{"DS"}}, {"TFRMPIT_36LS", common}};
    int pit36 = -1;
    for (int i = 0; i < lines.size() && pit36 < 0; ++i)
        if (lines[i].startsWith(QStringLiteral("TFRMPIT_36;"))) pit36 = i;
    ASSERT_GE(pit36, 0);
    for (const auto& [type, codes] : expected) {
        SCOPED_TRACE(type);
        int at = -1;
        for (int i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].startsWith(QString::fromLatin1(type) + u';')) at = i;
        ASSERT_GT(at, pit36);
        QStringList line = lines[at].split(u';');
        line.removeFirst();
        QSet<QString> want{QStringLiteral("TFRMORD_ZU")};
        for (const QString& code : codes)
            want.insert(QStringLiteral("TFRMPIT_") + code);
        EXPECT_EQ(QSet<QString>(line.begin(), line.end()), want);
        EXPECT_EQ(line.size(), want.size());
    }
}

} // namespace
