// The form document: value texts of every field kind, the document text both ways, key
// values and series rows.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/QtPrint.h"

#include "forms/FormDocument.h"
#include "util/Folders.h"

namespace {

// Exercises FormDocument against the small layout in kLayout, which makeDoc parses once and shares
// between documents. Values go in through ApplyDocumentText, SetControlValue, SetFieldText or
// setNumber. They are read back through GetFieldText or BuildDocumentText, which the fixture's
// line helper splits into number=value lines. Series tests drive ExpandSeries, AddSeriesRow and
// RemoveSeriesRow, then find row fields by numbers written as row then template, so 211 is row 2
// of template field 11. The last test checks EditMask's conversion between stored and edited text
// on its own.
const char* kLayout = R"LAY(
form frmTest "TEST"
page "Strona1"
field 1 masked mask="99999999999;1;_" max=11 key=iden1 "NIP / PESEL"
field 5 masked mask="\2\0##;1;_" max=4 "Rok"
field 6 radio group=6 "Indywidualnie"
field 506 radio group=6 "Wspólnie"
field 12 text key=IDEN2 "Nazwisko"
field 13 text key=Iden3 "Imię"
field 14 masked mask="99.99.9999;1;_" max=10 "Data urodzenia"
field 23 masked mask="99-999;1;_" max=6 "Kod"
field 515 upper "kod kraju"
field 163 masked mask="!aa99 9999 9999 9999 9999 9999 9999;0;_" max=34 "IBAN"
field 44 amount "Przychód"
field 56 whole "Zaliczka"
field 57 number dp=10 fmt="0.0000000000" "Udział"
field 60 amount calc "Dochód"
field 70 check "Zgoda"
field 80 memo "Uwagi"
field 90 combo items="a|b|c" "Wybór"
page "Strona2"
field 1000 count key=SERIA calc "Liczba firm"
field 2000 count key=SERIA calc "Liczba dzieci"
series 1 count=1000 "C.@. Firma (@)"
field 11 text "Nazwa firmy @"
field 21 amount "Dochód"
endseries
series 2 count=2000
field 31 text "Imię dziecka"
endseries
)LAY";

// The static is initialised only on the first call, so kLayout is parsed once and every document
// shares that FormLayout; each call still returns a new FormDocument with its own values.
std::unique_ptr<FormDocument> makeDoc() {
    static auto layout = std::make_shared<FormLayout>(FormLayout::parse(QString::fromUtf8(kLayout)));
    return std::make_unique<FormDocument>(layout);
}

// Tests that loop over cases call SetUp() by hand to swap in a fresh document, because gtest runs
// SetUp only once per test.
class Document : public ::testing::Test {
protected:
    std::unique_ptr<FormDocument> doc;
    void SetUp() override { doc = makeDoc(); }
    QString line(int n) {
        const QStringList lines = doc->BuildDocumentText().split(QStringLiteral("\r\n"));
        for (const QString& l : lines)
            if (l.startsWith(QString::number(n) + u'=')) return l.mid(l.indexOf(u'=') + 1);
        return QStringLiteral("<none>");
    }
};

TEST_F(Document, EmptyDocumentText) {
    const QString text = doc->BuildDocumentText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The 22 lines are the 17 fields of the first page, the two count fields and the three series
    // templates 11, 21 and 31; no rows exist yet.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 22); // templates of series are written too
    // An untouched masked box is empty, whatever literals its mask shows.
    EXPECT_EQ(line(1), QString());
    EXPECT_EQ(line(5), QString());
    EXPECT_EQ(line(14), QString());
    EXPECT_EQ(line(23), QString());
    EXPECT_EQ(line(163), QString()); // literals not stored, unfilled end dropped
    // An unchosen radio and an untouched amount store 0, while the combo with nothing picked
    // stores -1.
    EXPECT_EQ(line(6), QStringLiteral("0"));
    EXPECT_EQ(line(44), QStringLiteral("0"));
    EXPECT_EQ(line(90), QStringLiteral("-1"));
}

TEST_F(Document, WorkedExampleRoundTrip) {
    // Only six fields are named here; every other field keeps its fresh value, as field 14 shows.
    doc->ApplyDocumentText(
        QStringLiteral("1=12345678903\r\n5=2022\r\n6=1\r\n12=KOWALSKA\r\n44=50000.5\r\n56=12345\r\n"));
    EXPECT_EQ(line(1), QStringLiteral("12345678903"));
    EXPECT_EQ(line(5), QStringLiteral("2022"));
    EXPECT_EQ(line(6), QStringLiteral("1"));
    // Setting field 6 leaves its group partner 506 at 0.
    EXPECT_EQ(line(506), QStringLiteral("0"));
    EXPECT_EQ(line(12), QStringLiteral("KOWALSKA"));
    EXPECT_EQ(line(14), QString());
    EXPECT_EQ(line(44), QStringLiteral("50000.5"));
    EXPECT_EQ(line(56), QStringLiteral("12345"));

    // SetControlValue takes the editor's path. In document text the memo's CR LF becomes one space
    // and its trailing blanks are dropped, as the check below shows.
    doc->SetControlValue(doc->FindFieldControl(80), QStringLiteral("pierwsza\r\ndruga  "));
    doc->SetControlValue(doc->FindFieldControl(14), QStringLiteral("05.03.1980"));
    // The IBAN mask ends in ;0;, so the 28 characters are stored as typed, without the spaces the
    // mask shows.
    doc->SetControlValue(doc->FindFieldControl(163), QStringLiteral("PL61109010140000071219812874"));
    const QString text = doc->BuildDocumentText();
    EXPECT_EQ(line(163), QStringLiteral("PL61109010140000071219812874"));
    EXPECT_EQ(line(80), QStringLiteral("pierwsza druga"));

    // Applying the built text to a second document and building again must give the same text, so
    // each value survives a save and reload unchanged.
    auto other = makeDoc();
    other->ApplyDocumentText(text);
    EXPECT_EQ(other->BuildDocumentText(), text);
}

// Each row gives a document text, the field to read back and its stored value. Worked rows:
// "44=12.345" becomes 12.35 and "-12.345" becomes -12.35. In the whole field, "56=2.5" rounds to
// 3. Field 57 keeps ten decimals, so 0.12345678905 becomes 0.1234567891. The space in "1 500"
// makes that value unreadable, leaving 0, while a comma is read as the decimal point.
TEST_F(Document, ApplyingLinesTable) {
    struct Case {
        const char* text;
        int field;
        const char* expected;
    } cases[] = {
        {"1=123\r\n1=456\r\n", 1, "456        "}, // the last line wins; the mask pads the rest
        {"abc\nx=5\n44=7\n", 44, "7"},            // unreadable lines are skipped
        {"44=1,5", 44, "1.5"},
        {"44=1 500", 44, "0"},
        {"44=12.345", 44, "12.35"}, // rounded to the field's decimals, half away from zero
        {"44=-12.345", 44, "-12.35"},
        {"56=2.5", 56, "3"},
        {"57=0.12345678905", 57, "0.1234567891"},
        {"44=abc", 44, "0"},
        {"70=1", 70, "1"},
        {"70=yes", 70, "0"},
        {"90=2", 90, "2"},
        {"12=  NOWAK  \x01", 12, "NOWAK"}, // trimmed of blanks and control characters
        {"515=pl", 515, "PL"},
        {"999=1\n", 12, ""}, // a number without a field changes nothing
    };
    // SetUp() gives each row a fresh document, so no row sees another row's values.
    for (const Case& c : cases) {
        SetUp();
        doc->ApplyDocumentText(QString::fromUtf8(c.text));
        // Streaming c.text names the failing row. Field 515 is an upper field, so "pl" is stored
        // as "PL", and a check box reads only numbers, so "yes" leaves it at 0.
        EXPECT_EQ(line(c.field), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST_F(Document, LinesFillOnlyTheFieldsTheyName) {
    // The second apply names only field 44, so field 12 keeps its value: applying merges into the
    // document rather than replacing it.
    doc->ApplyDocumentText(QStringLiteral("12=NOWAK\r\n44=10\r\n"));
    doc->ApplyDocumentText(QStringLiteral("44=20\r\n"));
    EXPECT_EQ(line(12), QStringLiteral("NOWAK"));
    EXPECT_EQ(line(44), QStringLiteral("20"));
}

TEST_F(Document, RadioChoicesExcludeEachOther) {
    // Both members of group 6 are set to 1; the later line wins and clears the earlier one.
    doc->ApplyDocumentText(QStringLiteral("6=1\r\n506=1\r\n"));
    EXPECT_EQ(line(6), QStringLiteral("0"));
    EXPECT_EQ(line(506), QStringLiteral("1"));
}

TEST_F(Document, CalculationConversions) {
    doc->SetFieldText(44, QStringLiteral("1,5")); // rules accept only "."
    // Field 44 therefore stays at 0, unlike "44=1,5" in document text, which stores 1.5.
    EXPECT_EQ(doc->GetFieldText(44), QStringLiteral("0"));
    doc->SetFieldText(60, QStringLiteral("1234.5")); // a calculated field still takes rule values
    EXPECT_EQ(doc->GetFieldText(60), QStringLiteral("1234.5"));
    // An empty rule value sets a numeric field back to 0 rather than leaving it blank.
    doc->SetFieldText(60, QString());
    EXPECT_EQ(doc->GetFieldText(60), QStringLiteral("0"));
    // GetFieldText returns the memo with its CR LF intact, while the document text flattens it to
    // a space.
    doc->SetControlValue(doc->FindFieldControl(80), QStringLiteral("a\r\nb"));
    EXPECT_EQ(doc->GetFieldText(80), QStringLiteral("a\r\nb"));
    // A number that has no field reads as an empty string.
    EXPECT_EQ(doc->GetFieldText(4711), QString());
}

TEST_F(Document, KeyValues) {
    // Field 12 gets 60 characters; keyValues keeps only the first 50 of them as the surname.
    doc->ApplyDocumentText(QStringLiteral("1=12345678903\r\n12=") + QString(60, u'X') +
                           QStringLiteral("\r\n13=Jan\r\n"));
    // The layout spells the keys iden1, IDEN2 and Iden3, yet all three reach keyValues, so keys
    // are matched without regard to case.
    KeyValues k = doc->keyValues();
    EXPECT_EQ(k.nip, QStringLiteral("12345678903"));
    EXPECT_EQ(k.nazwisko.size(), 50);
    EXPECT_EQ(k.imie, QStringLiteral("Jan"));
    EXPECT_EQ(k.series, QStringLiteral(";;")); // empty counts
    // Given a button name, AddSeriesRow takes the series from the digits in that name, as
    // SeriesNumberOf reads them. The counts then read "3;1;", one entry per count field, each
    // closed by ';'.
    doc->AddSeriesRow(QStringLiteral("btn_1_add"));
    doc->AddSeriesRow(QStringLiteral("btn_1_add"));
    doc->AddSeriesRow(QStringLiteral("btn_1_add"));
    doc->AddSeriesRow(QStringLiteral("btn_2_add"));
    EXPECT_EQ(doc->keyValues().series, QStringLiteral("3;1;"));
}

TEST_F(Document, SeriesRowsNumberingAndOrder) {
    // "2;" gives series 1 two rows; series 2 has no entry, so it stays empty.
    doc->ExpandSeries(QStringLiteral("2;"));
    EXPECT_EQ(doc->seriesCount(1), 2);
    EXPECT_EQ(doc->seriesCount(2), 0);
    // Here 221 is row 2 of template 21, while template 11 keeps its own value apart from its rows.
    doc->ApplyDocumentText(QStringLiteral("11=wzór\r\n111=A\r\n211=B\r\n221=5\r\n"));
    EXPECT_EQ(line(11), QStringLiteral("wzór"));
    EXPECT_EQ(line(111), QStringLiteral("A"));
    EXPECT_EQ(line(211), QStringLiteral("B"));
    // The '@' in the template label is replaced by the row number.
    EXPECT_EQ(doc->FindFieldControl(111)->label(), QStringLiteral("Nazwa firmy 1"));

    // Rows follow the layout's fields in creation order.
    const QString text = doc->BuildDocumentText();
    // Template 31 of series 2 comes before the first row field, so rows are written after every
    // template.
    EXPECT_LT(text.indexOf(QStringLiteral("\r\n31=")), text.indexOf(QStringLiteral("\r\n111=")));
    // Within series 1, all of row 1's fields come before row 2's.
    EXPECT_LT(text.indexOf(QStringLiteral("\r\n121=")), text.indexOf(QStringLiteral("\r\n211=")));

    // Adding to series 1 creates row 3 (311 and 321); RemoveSeriesRow then drops the last row,
    // leaving rows 1 and 2.
    doc->AddSeriesRow(1);
    EXPECT_NE(doc->FindFieldControl(321), nullptr);
    EXPECT_EQ(doc->FindFieldControl(311)->label(), QStringLiteral("Nazwa firmy 3"));
    doc->RemoveSeriesRow(1);
    EXPECT_EQ(doc->FindFieldControl(321), nullptr);
    EXPECT_NE(doc->FindFieldControl(221), nullptr);
    EXPECT_EQ(doc->seriesCount(1), 2);

    // Removing from an empty series does nothing.
    doc->RemoveSeriesRow(2);
    EXPECT_EQ(doc->seriesCount(2), 0);
}

// The expected field total is 22, plus two per row of series 1 (it has two template fields), plus
// one per row of series 2; for example, "3;1;" gives 22 + 6 + 1 = 29.
TEST_F(Document, ExpandSeriesEdgeCases) {
    struct Case {
        const char* series;
        int first, second;
    } cases[] = {{"", 0, 0},  {"3;1;", 3, 1}, {"1;2;7;", 1, 2},
                 {"2", 0, 0}, {"x;1;", 0, 1}, {"100000;", 0, 0}};
    // Edge rows: "2" without its ';' adds nothing, and the third entry of "1;2;7;" is ignored. An
    // unreadable "x" counts as 0 without stopping the next entry, and 100000 rows are refused as
    // 0.
    for (const Case& c : cases) {
        SetUp();
        doc->ExpandSeries(QString::fromLatin1(c.series));
        EXPECT_EQ(doc->seriesCount(1), c.first) << c.series;
        EXPECT_EQ(doc->seriesCount(2), c.second) << c.series;
        EXPECT_EQ(doc->fieldCount(), 22 + 2 * c.first + c.second) << c.series;
    }
    // Expanding again rebuilds instead of adding.
    doc->ExpandSeries(QStringLiteral("1;1;"));
    doc->ExpandSeries(QStringLiteral("1;1;"));
    EXPECT_EQ(doc->fieldCount(), 25);
}

// Counts are whole numbers: a stored fraction must not make "Usuń" take the template fields
// (row 0) nor make "Dodaj" skip or repeat a row.
TEST_F(Document, FractionalCountsAreWholeRows) {
    struct Case {
        const char* text;
        int first, second;
    } cases[] = {
        {"1000=0.4\r\n2000=0,3\r\n", 0, 0}, {"1000=1.6\r\n2000=-2\r\n", 2, 0}, {"1000=2.5\r\n", 3, 0}};
    for (const Case& c : cases) {
        SetUp();
        doc->ApplyDocumentText(QString::fromLatin1(c.text));
        // keyValues().series turns the stored counts into the text ExpandSeries takes, so the
        // rounding shows in the rows that are built.
        doc->ExpandSeries(doc->keyValues().series);
        EXPECT_EQ(doc->seriesCount(1), c.first) << c.text;
        EXPECT_EQ(doc->seriesCount(2), c.second) << c.text;
        for (int k : {1, 2}) {
            // Four removals exceed every row count used here, so the series ends empty, and the
            // template field must survive the extra calls.
            for (int i = 0; i < 4; ++i)
                doc->RemoveSeriesRow(k);
            EXPECT_NE(doc->FindFieldControl(k == 1 ? 11 : 31), nullptr) << "template gone: " << c.text;
            // One add on the emptied series then makes row 1, numbered 111 or 131.
            doc->AddSeriesRow(k);
            EXPECT_NE(doc->FindFieldControl(k == 1 ? 111 : 131), nullptr) << c.text;
            EXPECT_EQ(doc->seriesCount(k), 1) << c.text;
        }
    }
    // A count that disagrees with the rows on screen: "Dodaj" follows the rows.
    SetUp();
    // With one row on screen, the count field is then set to 5 by text; the next add makes row 2
    // (211), not row 6 (611).
    doc->ExpandSeries(QStringLiteral("1;"));
    doc->ApplyDocumentText(QStringLiteral("1000=5\r\n"));
    doc->AddSeriesRow(1);
    EXPECT_EQ(doc->seriesCount(1), 2);
    EXPECT_NE(doc->FindFieldControl(211), nullptr);
    EXPECT_EQ(doc->FindFieldControl(611), nullptr);
}

// The series a count box belongs to is the one the layout says, not the box's place.
TEST(SeriesLayout, SeriesNumberedApartFromItsPlace) {
    // The only series is numbered 5 and counted by field 900. ExpandSeries gives it the first
    // entry, while seriesCount and AddSeriesRow take the number 5 from the layout. Row fields
    // still read row then template: 111, 211, 311.
    auto layout = std::make_shared<FormLayout>(FormLayout::parse(QStringLiteral(
        "form frmX \"X\"\nfield 900 count key=SERIA calc \"Liczba\"\nseries 5 count=900 \"W @\"\n"
        "field 11 amount \"A\"\nendseries\n")));
    FormDocument doc(layout);
    doc.ExpandSeries(QStringLiteral("2;"));
    doc.ApplyDocumentText(QStringLiteral("111=1.5\r\n211=2\r\n"));
    EXPECT_EQ(doc.GetFieldText(111), QStringLiteral("1.5"));
    EXPECT_EQ(doc.GetFieldText(211), QStringLiteral("2"));
    doc.AddSeriesRow(5);
    EXPECT_NE(doc.FindFieldControl(311), nullptr);
    EXPECT_EQ(doc.seriesCount(5), 3);
}

// A number appearing at several places gets every line's value at each place; the last line wins.
TEST_F(Document, ApplyingReachesEveryPlaceOfANumber) {
    auto layout = std::make_shared<FormLayout>(
        FormLayout::parse(QStringLiteral("form frmX \"X\"\nfield 1000 count key=SERIA calc\nseries 1 "
                                         "count=1000\nfield 11 text\nendseries\n")));
    FormDocument d(layout);
    d.ExpandSeries(QStringLiteral("1;"));
    // Lines end in LF, CR and CR LF alike, and the last line has no end at all; field 11 takes a
    // and then d, and 111 takes b and then c.
    d.ApplyDocumentText(QStringLiteral("11=a\n111=b\r111=c\r\n11=d"));
    EXPECT_EQ(d.GetFieldText(11), QStringLiteral("d"));
    EXPECT_EQ(d.GetFieldText(111), QStringLiteral("c"));
}

// Amounts beyond what a stored text and the e-declaration keep are refused, never cut; texts
// beyond the e-declaration's length are kept whole and reported.
TEST_F(Document, LimitsRefuseOrReport) {
    FormField* amount = doc->FindFieldControl(44);
    // The amount limit allows 13 whole digits and two decimals; the whole-number field allows 14
    // digits.
    EXPECT_EQ(amount->def().maxValue, 9999999999999.99);
    EXPECT_EQ(doc->FindFieldControl(56)->def().maxValue, 99999999999999.0);
    doc->ApplyDocumentText(QStringLiteral("44=9999999999999.99\r\n"));
    EXPECT_EQ(line(44), QStringLiteral("9999999999999.99"));
    // Field 44 is over its limit and is refused, while field 56 sits exactly at the negative limit
    // and is stored.
    doc->ApplyDocumentText(QStringLiteral("44=99999999999999.99\r\n56=-99999999999999\r\n"));
    EXPECT_EQ(line(44), QStringLiteral("9999999999999.99")); // the previous value stays
    EXPECT_EQ(line(56), QStringLiteral("-99999999999999"));
    // setNumber returns false and also queues the refusal, so two refusals wait: the applied 44
    // and this call. takeRefusals empties the queue.
    EXPECT_FALSE(doc->setNumber(amount, -1e14));
    const QStringList refused = doc->takeRefusals();
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[0].startsWith(QStringLiteral("44 (Przychód): kwota 99999999999999.99 przekracza")))
        << qPrintable(refused[0]);
    EXPECT_TRUE(doc->takeRefusals().isEmpty());

    // A second layout with its own limits: a 65-character street and an amount capped by
    // maxval=100.
    auto layout = std::make_shared<FormLayout>(FormLayout::parse(QStringLiteral(
        "form frmX \"X\"\nfield 19 text max=65 \"Ulica\"\nfield 44 amount maxval=100 \"Procent\"\n")));
    FormDocument d(layout);
    d.ApplyDocumentText(QStringLiteral("19=") + QString(300, u'U') + QStringLiteral("\r\n44=100.5\r\n"));
    // The 300-character text is kept whole; only CheckLimits reports it.
    EXPECT_EQ(d.GetFieldText(19).size(), 300);
    EXPECT_EQ(d.CheckLimits(),
              QStringList{QStringLiteral("19 (Ulica): tekst ma 300 znaków, a pole przyjmuje najwyżej 65")});
    EXPECT_EQ(d.takeRefusals().size(), 1);
}

TEST(SeriesNumberOf, LastRunOfDigits) {
    // The last run of digits wins, so "seriesPnl_2_13" gives 13, not 2; a name without digits
    // gives "0".
    EXPECT_EQ(FormDocument::SeriesNumberOf(QStringLiteral("btn_12_add")), QStringLiteral("12"));
    EXPECT_EQ(FormDocument::SeriesNumberOf(QStringLiteral("btn_1_Remove")), QStringLiteral("1"));
    EXPECT_EQ(FormDocument::SeriesNumberOf(QStringLiteral("seriesPnl_2_13")), QStringLiteral("13"));
    EXPECT_EQ(FormDocument::SeriesNumberOf(QStringLiteral("btn_add")), QStringLiteral("0"));
}

TEST(LayoutParse, DamagedFilesNameTheLine) {
    // Each text breaks one layout rule. parse must throw LayoutError, and the message must match
    // one of the three alternatives in the pattern below.
    const char* bad[] = {
        "field 1 text\n",                                        // no form line
        "form f\nfield x text\n",                                // number not a number
        "form f\nfield 1 gizmo\n",                               // unknown kind
        "form f\nfield 1 text\nfield 1 text\n",                  // duplicate number
        "form f\nfield 1 text \"unclosed\n",                     // open quote
        "form f\nseries 1 count=9\nfield 2 text\n",              // series not closed
        "form f\nfield 9 amount\nseries 1 count=9\nendseries\n", // count field without SERIA key
        "form f\nfield 1 masked\n",                              // masked field without a mask
    };
    for (const char* text : bad) {
        try {
            // The second argument names the file for the error message.
            FormLayout::parse(QString::fromUtf8(text), QStringLiteral("x.lay"));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const LayoutError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
                QRegularExpression(QStringLiteral("linia \\d+|pusty|seria"))))
                << e.what();
        }
    }
}

TEST(Pit37, NewDocumentStoresEveryControl) {
    // Points at the shipped layouts; the folder is cleared at the end so later tests do not
    // inherit it.
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    auto doc = FormDocument::create(QStringLiteral("tfrmpit_37"));
    // The leading CR LF puts one before the first line too, so each line can be matched whole
    // between two CR LFs; 185 thus means 184 stored lines.
    const QString text = QStringLiteral("\r\n") + doc->BuildDocumentText();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 185);
    // A new document stores fields 5 and 14 with empty values.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n5=\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n14=\r\n")));
    EXPECT_EQ(doc->keyValues().series, QString());
    // An unknown form code throws LayoutError.
    EXPECT_THROW(FormDocument::create(QStringLiteral("TFRMPIT_99")), LayoutError);
    SetAppFolder(QString());
}

} // namespace

namespace {
// Each row loads value into the editor with editFromText, stores it again with textFromEdit and
// compares the result. Masks ending ;1; keep their literals, as "02-495" shows. A value holding
// only literals, or only the fixed 20 of the year mask, stores as empty. A begun value keeps its
// blanks, so "202" stores as "202 ".
TEST(EditMaskText, StoredTextsAndTrimmedReloads) {
    struct Case {
        const char* mask;
        const char* value;
        const char* stored;
    } cases[] = {
        // Only the literals: no value ("  -   " stored by earlier versions comes back as "-").
        {"99-999;1;_", "", ""},
        {"99-999;1;_", "-", ""},
        {"99-999;1;_", "02-495", "02-495"},
        {"99.99.9999;1;_", ".  .", ""},
        {"99.99.9999;1;_", "05.  .    ", "05.  .    "}, // begun: kept as typed
        {"99.99.9999;1;_", "05.03.1980", "05.03.1980"},
        {"\\2\\0##;1;_", "", ""},
        {"\\2\\0##;1;_", "2022", "2022"},
        {"\\2\\0##;1;_", "20", ""},
        {"\\2\\0##;1;_", "202", "202 "},
        {"99999999999;1;_", "", ""},
        {"9999999999;1;_", "123", "123       "},
        {"!aa99 9999 9999 9999 9999 9999 9999;0;_", "", ""},
        {"!aa99 9999 9999 9999 9999 9999 9999;0;_", "PL61109010140000071219812874",
         "PL61109010140000071219812874"},
        {">LL;1;_", "pl", "PL"},
    };
    for (const Case& c : cases) {
        EditMask m(QString::fromUtf8(c.mask));
        EXPECT_EQ(m.textFromEdit(m.editFromText(QString::fromUtf8(c.value))), QString::fromUtf8(c.stored))
            << c.mask << " / " << c.value;
    }
}
} // namespace
