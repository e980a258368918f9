// The ledger's list of unpaid invoices read for PIT/WZ: dates, columns found by name, the series
// of each line, and files that are no list.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "forms/DebtList.h"
#include "util/Encoding.h"

namespace {

const QString kHeader = QString::fromUtf8(
    "Lk w kpr;NIP;Dokument;Kontrahent;Data Wystawienia;Termin Płatności;Data zatoru;B-Wierzytelność;"
    "C-Zobowiązanie;Data Uregulowania;D.27 w roku;D.28 po roku;E.36 w roku;E.37 po roku;mc;rok;Rec#");

TEST(DebtList, DatesBecomeDayMonthYear) {
    const char* const cases[][2] = {
        {"2022-03-05", "05.03.2022"},   {"2022/03/05", "05.03.2022"},
        {" 2022.03.05 ", "05.03.2022"}, {"05-03-2022", "05.03.2022"},
        {"05.03.2022", "05.03.2022"},   {"5.3.2022", "5.3.2022"},
        {"FV 1/2022/", "FV 1/2022/"}, // ten characters, but no date: left as it was
        {"  Alfa  ", "Alfa"},           {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseCsvDate(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST(DebtList, EachLineGoesToTheSeriesOfItsAmount) {
    const QString text =
        kHeader +
        QString::fromUtf8("\r\n1;5260250274;FV 12/2022;Alfa sp. z o.o.;2022-03-05;2022-04-04;2022-07-03;"
                          "12 300,00;;;;;;;3;2022;1\r\n"
                          "2;7010000000;FZ 7/2022;Beta;05/02/2022;;;;5000,00;;;;;;2;2022;2\r\n"
                          "\r\n" // a blank line is no line of the list
                          "4;111;D3;Gamma;2022-01-10;;;100;;;50;70;;;1;2022;4\r\n"
                          "5;222;D4;Delta;2022-01-11;;;100;200;;;;300;400;1;2022;5\r\n"
                          "6;333;D5;Epsilon;2022-01-12;;;;;;;;;;1;2022;6\r\n"
                          "7;444;D6;Zeta\r\n");
    const QList<DebtEntry> rows = ParseDebtList(text);
    ASSERT_EQ(rows.size(), 6);
    const struct {
        int line;
        int category;
        QStringList values;
    } expected[] = {
        {2, 1, {"Alfa sp. z o.o.", "5260250274", "FV 12/2022", "05.03.2022", "12300,00"}},
        {3, 2, {"Beta", "7010000000", "FZ 7/2022", "05.02.2022", "5000,00"}},
        {5, 3, {"Gamma", "111", "D3", "10.01.2022", "70"}},  // "D.28 po roku" is the amount of part D
        {6, 4, {"Delta", "222", "D4", "11.01.2022", "400"}}, // E before D before C before B
        {7, 0, {}},                                          // no amount at all
        {8, 0, {}},                                          // a short line
    };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].line, expected[i].line);
        EXPECT_EQ(rows[i].category, expected[i].category);
        EXPECT_EQ(rows[i].values, expected[i].values);
    }
    EXPECT_EQ(DebtSeriesBase(1), 7);
    EXPECT_EQ(DebtSeriesBase(4), 25);
}

TEST(DebtList, ColumnsAreFoundByNameInAnyOrderAndEncoding) {
    // Another order, a comma-separated header, and the Windows code page of the ledger.
    const QString text = QString::fromUtf8("Kontrahent,C-Zobowiązanie,NIP,Data Wystawienia,Dokument\r\n"
                                           "Łódzka Spółka;1 000,50;123;2022-12-31;F/1\r\n");
    QTemporaryDir dir;
    QFile f(dir.filePath("lista.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToWin1250(text));
    f.close();
    const QList<DebtEntry> rows = ReadDebtListFile(f.fileName());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].category, 2);
    EXPECT_EQ(rows[0].values,
              (QStringList{QString::fromUtf8("Łódzka Spółka"), "123", "F/1", "31.12.2022", "1000,50"}));
}

TEST(DebtList, AFileThatIsNoListSaysSo) {
    for (const char* text :
         {"", "NIP;Dokument\r\n1;2\r\n", "Kontrahent;Dokument;Kwota\r\n", "\xEF\xBB\xBFKontrahent;NIP\r\n"}) {
        try {
            ParseDebtList(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DebtListError& e) {
            EXPECT_EQ(e.message(), kNotADebtList);
            EXPECT_TRUE(e.message().startsWith("To nie jest poprawna lista zatorowa."));
        }
    }
    EXPECT_THROW(ReadDebtListFile("/nie/ma/takiego/pliku.csv"), DebtListError);
}

} // namespace
