// The expression language: lexing, typing, operators, built-in and host functions, the
// evaluator's value modes and references, and the import engine's variant.
#include <gtest/gtest.h>

#include <QDate>
#include <QHash>
#include <QString>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"

#include "forms/expr/ConditionEvaluator.h"
#include "forms/expr/ExprFigures.h"
#include "forms/expr/ExprNodes.h"
#include "forms/expr/ExprValue.h"
#include "forms/expr/TaxIdentifiers.h"

namespace {

// One row of a table. For ExpectValues the expected text is the result; for ExpectErrors it is the
// message that lastError() must hold.
struct Case {
    QString expression;
    QString expected;
};

// Sets the condition and reads its text on the same evaluator, so lastError() afterwards belongs
// to this call alone.
QString Evaluate(TConditionEvaluator& evaluator, const QString& expression) {
    evaluator.setCondition(expression);
    return evaluator.EvaluateText();
}

// Each case must give its text and leave lastError() empty. The trace keeps only 80 characters
// because some expressions run to hundreds of thousands of characters.
void ExpectValues(TConditionEvaluator& evaluator, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.left(80).toStdString());
        EXPECT_EQ(Evaluate(evaluator, c.expression), c.expected);
        EXPECT_EQ(evaluator.lastError(), QString());
    }
}

// A failing expression yields an empty text, and the message is read from lastError().
void ExpectErrors(TConditionEvaluator& evaluator, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.left(80).toStdString());
        EXPECT_EQ(Evaluate(evaluator, c.expression), QString());
        EXPECT_EQ(evaluator.lastError(), c.expected);
    }
}

// References from a table, as a host would supply them.
class TableEvaluator : public TConditionEvaluator {
public:
    // The lookup uses the name exactly as it arrives; a missing name gives the empty string that
    // QHash::value returns.
    QHash<QString, QString> values;
    // Records every request in order, so a test can see which names were asked for and how many
    // times.
    QStringList asked;
    QString GetReferenceValue(const QString& name) override {
        asked.append(name);
        return values.value(name);
    }
};

// DIV truncates toward zero (-7 DIV 2 = -3), and MOD takes the sign of the dividend (-7 MOD 2 =
// -1, 7 MOD -2 = 1). "/" gives a Float that prints without a fraction when it is whole. In "-2^2"
// the minus binds first, so (-2)^2 = 4. The hex literal $FFFFFFFF is read as a 32-bit -1, and NOT
// 0 = -1 is bitwise. A shift count wraps at 32 (1 SHL 33 = 2), and SHR fills with zeros (-1 SHR 28
// = 15). Operators of one level group left to right: 2*3 DIV 4 is 6 DIV 4 = 1.
TEST(ExprOperators, PrecedenceAssociativityAndIntegerArithmetic) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"7 DIV 2", "3"},
                        {"-7 DIV 2", "-3"},
                        {"-7 MOD 2", "-1"},
                        {"7 MOD -2", "1"},
                        {"7/2", "3.5"},
                        {"6/2", "3"},
                        {"2^10", "1024"},
                        {"2^-1", "0.5"},
                        {"2^0.5", "1.4142135623731"},
                        {"1+2*3", "7"},
                        {"(1+2)*3", "9"},
                        {"10-4-3", "3"},
                        {"2*3 DIV 4", "1"},
                        {"1<2=TRUE", "TRUE"},
                        {"-2^2", "4"},
                        {"--3", "3"},
                        {"+3", "3"},
                        {" \t1\r\n+\n2 ", "3"},
                        {"$FF", "255"},
                        {"$ff+1", "256"},
                        {"$FFFFFFFF", "-1"},
                        {"NOT 0", "-1"},
                        {"5 AND 3", "1"},
                        {"5 or 3", "7"},
                        {"5 XOR 3", "6"},
                        {"1 SHL 31", "-2147483648"},
                        {"1 SHL 33", "2"},
                        {"-1 SHR 28", "15"},
                        {"TRUE+1", "2"},
                        {"TRUE AND 3", "1"},
                        {"007", "7"},
                        {"2147483647", "2147483647"},
                        // computed integers do not wrap at 32 bits
                        {"2147483647+1", "2147483648"},
                        {"100000*100000", "10000000000"},
                        {"-2147483647-1", "-2147483648"},
                        {"(0-2147483647-1) DIV -1", "2147483648"},
                    });
}

// NOT binds tighter than "=", and TRUE equals 1. With a Boolean left side, AND and OR skip the
// right side once the result is known; otherwise 1/0 would raise its error.
TEST(ExprOperators, BooleansAndShortCircuit) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"TRUE AND FALSE", "FALSE"},
                        {"TRUE OR FALSE", "TRUE"},
                        {"TRUE XOR TRUE", "FALSE"},
                        {"NOT TRUE", "FALSE"},
                        {"NOT 1=2", "FALSE"}, // (NOT 1) = 2: -2 = 2
                        {"TRUE=TRUE", "TRUE"},
                        {"TRUE<>FALSE", "TRUE"},
                        {"TRUE=1", "TRUE"},
                        {"FALSE AND (1/0=1)", "FALSE"},
                        {"TRUE OR (1/0=1)", "TRUE"},
                    });
}

// When either side is a String, both sides are compared as text, so "10" < "9". Text order follows
// the code page rather than Unicode. Floats are compared exactly, so 0.1+0.2 differs from 0.3 even
// though it prints as 0.3.
TEST(ExprOperators, ComparisonsByCommonType) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"5='5'", "TRUE"},
                        {"5.0='5'", "TRUE"},
                        {"10<9", "FALSE"},
                        {"10<'9'", "TRUE"}, // as texts
                        {"'B'>'A'", "TRUE"},
                        {"'AB'<'ABC'", "TRUE"},
                        {"'ABC'<='ABC'", "TRUE"},
                        {"'ABC'>='ABD'", "FALSE"},
                        // code page order: Ś is 8C, Ą is A5 (the other way round in Unicode)
                        {"'Ś'<'Ą'", "TRUE"},
                        {"'Ą'>'Z'", "TRUE"},
                        {"2=2.0", "TRUE"},
                        {"1.5<>1.5", "FALSE"},
                        {"0.1+0.2=0.3", "FALSE"}, // exact, no tolerance
                        {"3>2.5", "TRUE"},
                    });
}

// "+" with a String on either side concatenates the other side's text, with TRUE written as
// "TRUE". Multiplication still goes first ('A'+2*3 = "A6"). In '1'+1=11 the text "11" is compared
// with 11 as text.
TEST(ExprOperators, StringsConcatenate) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"'AB'+'C'", "ABC"},
                        {"'A'+1", "A1"},
                        {"1+'A'", "1A"},
                        {"'A'+1.5", "A1.5"},
                        {"'A'+TRUE", "ATRUE"},
                        {"'IT''S'", "IT'S"},
                        {"''", ""},
                        {"''''", "'"},
                        {"'A'+2*3", "A6"},
                        {"'1'+1=11", "TRUE"},
                    });
}

// FloatText prints up to 15 significant digits and drops trailing zeros. It switches to E notation
// from 1E15 up and below 1E-4, for example 1234567890123456 becomes 1.23456789012346E15. An
// underflow such as 1E-400 gives 0 without an error, and -0 prints as 0.
TEST(ExprValues, FloatTexts) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"0.1+0.2", "0.3"},
                        {"1/3", "0.333333333333333"},
                        {"2/3", "0.666666666666667"},
                        {"1e5", "100000"},
                        {"1E20", "1E20"},
                        {"1E-5", "1E-5"},
                        {"1.5E-7", "1.5E-7"},
                        {"0.0001", "0.0001"},
                        {"0.00012", "0.00012"},
                        {"1E15", "1E15"},
                        {"123456789012345.0", "123456789012345"},
                        {"1234567890123456.0", "1.23456789012346E15"},
                        {"-1.5", "-1.5"},
                        {"0-0.0", "0"},
                        {"1.", "1"},
                        {"1E-400", "0"},
                        {"12.50", "12.5"},
                    });
}

TEST(ExprValues, TextOfFloatsFollowsTheThresholds) {
    EXPECT_EQ(FloatText(99999.5), QStringLiteral("99999.5"));
    EXPECT_EQ(FloatText(0.000099), QStringLiteral("9.9E-5"));
    EXPECT_EQ(FloatText(-2.5e-9), QStringLiteral("-2.5E-9"));
    // 999999999999999.9 rounds to 15 significant digits, which carries it up to 1E15 and into E
    // notation.
    EXPECT_EQ(FloatText(999999999999999.9), QStringLiteral("1E15"));
    EXPECT_EQ(FloatText(1e300), QStringLiteral("1E300"));
}

// The type of IF is the type of the branch it takes: IF(TRUE,1,'A')+1 adds numbers, while the
// FALSE case concatenates. ROUND rounds halves to even (2.5 → 2, 3.5 → 4, -2.5 → -2) and gives an
// Integer, so ROUND(2.5)/2 = 1. COPY counts from 1, treats start 0 as 1, clips a count that runs
// past the end, and gives an empty result for a negative count. LENGTH counts characters,
// including those of a number's text. PI ignores its arguments.
TEST(ExprFunctions, BuiltIns) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"IF(1>2,'A','B')", "B"},
                        {"IF(TRUE,1,'A')+1", "2"},
                        {"IF(FALSE,1,'A')+1", "A1"},
                        {"IF(TRUE,1,1/0)", "1"},        // the other branch is not read
                        {"IF(FALSE,SQRT('X'),2)", "2"}, // nor are its arguments checked
                        {"(STRING(1)+1)", "11"},        // a leading STRING would be taken for the STR prefix
                        {"LENGTH(STRING(123))", "3"},
                        {"FLOAT(3)", "3"},
                        {"TRUNC(-2.7)", "-2"},
                        {"TRUNC(3000000000.5)", "3000000000"},
                        {"ROUND(2.5)", "2"},
                        {"ROUND(3.5)", "4"},
                        {"ROUND(-2.5)", "-2"},
                        {"ROUND(2.51)", "3"},
                        {"ROUND(7)", "7"},
                        {"ROUND(2.5)/2", "1"},
                        {"ABS(-3)", "3"},
                        {"ABS(-1.25)", "1.25"},
                        {"INT(-2.7)", "-2"},
                        {"FRAC(2.75)", "0.75"},
                        {"SQR(3)", "9"},
                        {"SQRT(16)", "4"},
                        {"PI", "3.14159265358979"},
                        {"PI(1,2)", "3.14159265358979"},
                        {"POWER(2,10)", "1024"},
                        {"POWER(-2,3)", "-8"},
                        {"EXP(0)", "1"},
                        {"LN(1)", "0"},
                        {"ARCTAN(1)*4", "3.14159265358979"},
                        {"COS(0)", "1"},
                        {"SIN(0)", "0"},
                        {"LOWER('ĄB')", "ąb"},
                        {"COPY('ABCDEF',2,3)", "BCD"},
                        {"COPY('ABCDEF',0,3)", "ABC"},
                        {"COPY('ABCDEF',5,10)", "EF"},
                        {"COPY('ABC',4,1)", ""},
                        {"COPY('ABC',2,-1)", ""},
                        {"COPY('ABC',TRUE,2)", "AB"},
                        {"POS('C','ABCD')", "3"},
                        {"POS('X','ABCD')", "0"},
                        {"POS('','ABCD')", "0"},
                        {"LENGTH('')", "0"},
                        {"LENGTH('ŻÓŁW')", "4"},
                        {"LENGTH(12.5)", "4"},
                    });
    // FLOAT(7) is a Float, so DIV does not apply to it
    EXPECT_EQ(Evaluate(e, QStringLiteral("FLOAT(7) DIV 2")), QString());
    // The message names the operator and the operand's type.
    EXPECT_EQ(e.lastError(), QStringLiteral("Operator opDiv incompatible with Float"));
}

// OPP floors to ten groszy: 1234.56 × 0.015 = 18.5184 → 18.5. DOGROSZA rounds to the grosz with
// halves away from zero on both signs (2.345 → 2.35, -2.345 → -2.35). BCROUND(x,unit) rounds to a
// multiple of unit the same way: 1249 → 1200, 1234.5 → 1235.
TEST(ExprFunctions, HostFunctionsOfTheFormEngine) {
    TConditionEvaluator e;
    // Dates are serial days from 30.12.1899, and the fraction is the time of day. DAYOFWEEK counts
    // Sunday as 1. Out of range, YEAR and MONTH give 0 and DAYOFWEEK gives 8. TIMETOSTR rounds to
    // the minute and wraps 24:00 to 00:00. FORMAT defaults to two decimals. IFEMPTY treats 0 as
    // empty here. BITISON uses the bit number modulo 32. NIP drops dashes in the 10- and 12-digit
    // cases, and LVTO gives the smaller value but never below zero.
    ExpectValues(e, {
                        {"SUM(1,2,3.5)", "6.5"},
                        {"SUM(7)", "7"},
                        {"SUM(1,2)*2", "6"},
                        {"AVG(1,2)", "1.5"},
                        {"MIN(3,1,2)", "1"},
                        {"MAX(3,1,2)", "3"},
                        {"OPP(1234.56,0.015)", "18.5"},
                        {"OPP(1000,0.015)", "15"},
                        // 180 x 0.015 x 10 is a hair below 27 in binary; the amount is 2.70
                        {"OPP(180,0.015)", "2.7"},
                        {"DOGROSZA(2.345)", "2.35"},
                        {"DOGROSZA(-2.345)", "-2.35"},
                        {"DOGROSZA(0)", "0"},
                        {"DOGROSZA(1.004)", "1"},
                        {"BCROUND(1234.49,1)", "1234"},
                        {"BCROUND(1234.5,1)", "1235"},
                        {"BCROUND(-1234.5,1)", "-1235"},
                        {"BCROUND(1249,100)", "1200"},
                        {"BCROUND(0,10)", "0"},
                        {"DATETOSTR(44625)", "05.03.2022"},
                        {"DATETOSTR(0)", "30.12.1899"},
                        {"DATETOSTR(44625.75)", "05.03.2022"},
                        {"YEAR(44625)", "2022"},
                        {"MONTH(44625)", "3"},
                        {"DAY(44625)", "5"},
                        {"DAYOFWEEK(44625)", "7"}, // a Saturday
                        {"DAYOFWEEK(44627)", "2"}, // a Monday
                        {"DAYOFWEEK(44626)", "1"}, // a Sunday
                        {"YEAR(1E7)", "0"},
                        {"MONTH(-1E7)", "0"},
                        {"DAYOFWEEK(1E7)", "8"},
                        {"TIMETOSTR(0.5)", "12:00"},
                        {"TIMETOSTR(44625.75+1/1440)", "18:01"},
                        {"TIMETOSTR(0.9999999999)", "00:00"},
                        {"FORMAT(1234.5)", "1234.50"},
                        {"FORMAT(-5)", "-5.00"},
                        {"FORMAT(1234.5,'###,###.##')", "1,234.50"},
                        {"FORMAT(-1234.5,'###,###.##')", "-1,234.50"},
                        {"FORMAT(12.345,'#.##')", "12.35"},
                        {"FORMAT('ABC')", "ABC"},
                        {"IFEMPTY(0,7)", "7"},
                        {"IFEMPTY(3,7)", "3"},
                        {"BITISON(5,2)", "TRUE"},
                        {"BITISON(5,1)", "FALSE"},
                        {"BITISOFF(5,1)", "TRUE"},
                        {"BITISON(-1,31)", "TRUE"},
                        {"BITISON(1,32)", "TRUE"}, // the low 5 bits of the bit number
                        {"NIP('111-222-33-44')", "1112223344"},
                        {"NIP('12-34')", "12-34"},
                        {"NIP('1234567890-12')", "123456789012"},
                        {"NOKRESKA('1-2-3')", "123"},
                        {"POSITIV(-5)", "0"},
                        {"POSITIV(5.5)", "5.5"},
                        {"LVTO(5,-3)", "0"},
                        {"LVTO(5,3)", "3"},
                        {"LVTO(2,3)", "2"},
                    });
    // DATE counts days from the same epoch that DATETOSTR(0) prints, and ignores its arguments.
    const qint64 today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    EXPECT_EQ(Evaluate(e, QStringLiteral("DATE")), QString::number(today));
    EXPECT_EQ(Evaluate(e, QStringLiteral("DATE(1,2)")), QString::number(today));
    EXPECT_EQ(Evaluate(e, QStringLiteral("DATETOSTR(DATE)")), QDate::currentDate().toString(u"dd.MM.yyyy"));
}

// The check digits of PESEL, NIP and the bank account number, and how a rule reads them.
TEST(ExprFunctions, IdentifierChecks) {
    // IdentifierFault codes, as the cases use them: 0 valid, 1 empty, blank or letters only, 2
    // wrong length or a stray character, 3 eleven digits with a bad PESEL check digit, 4 ten
    // digits with a bad NIP check digit. Bank account numbers, being neither length, score 2.
    struct Id {
        const char* text;
        bool pesel, nip, account;
        int fault; // IDBLAD: as a NIP or a PESEL
    };
    const Id cases[] = {
        {"44051401359", true, false, false, 0},
        {"02270803624", true, false, false, 0},   // born in the 2000s: month + 20
        {"44051401359  ", true, false, false, 0}, // unfilled positions of a mask at the end
        {"44051401358", false, false, false, 3},
        {"4405140135", false, false, false, 4},   // ten digits read as a NIP
        {"440514013590", false, false, false, 2}, // twelve
        {"4405140135X", false, false, false, 2},
        {" 4405140135", false, false, false, 2}, // a blank in front is no digit
        {"1234563218", false, true, false, 0},
        {"0000000000", false, true, false, 0},
        {"1234563219", false, false, false, 4},
        {"1000000160", false, false, false, 4}, // the weighted sum leaves 10: no digit matches
        {"123-456-32-18", false, false, false, 2},
        {"123456321", false, false, false, 2},
        {"", false, false, false, 1},
        {"           ", false, false, false, 1},
        {"ABC", false, false, false, 1},
        {"61109010140000071219812874", false, false, true, 2},
        {"PL61109010140000071219812874", false, false, true, 2},
        {"pl61 1090 1014 0000 0712 1981 2874", false, false, true, 2},
        {"62109010140000071219812874", false, false, false, 2},  // check digits off by one
        {"6110901014000007121981287", false, false, false, 2},   // 25 digits
        {"611090101400000712198128740", false, false, false, 2}, // 27 digits
        {"61-1090-1014-0000-0712-1981-2874", false, false, false, 2},
        {"DE61109010140000071219812874", false, false, false, 2},
    };
    for (const Id& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidPesel(text), c.pesel);
        EXPECT_EQ(IsValidNip(text), c.nip);
        EXPECT_EQ(IsValidBankAccount(text), c.account);
        EXPECT_EQ(IdentifierFault(text), c.fault);
        // A field for one kind only: the other length is a wrong length.
        EXPECT_EQ(NipFault(text), c.fault == 3 || (c.fault == 0 && c.pesel) ? 2 : c.fault);
        EXPECT_EQ(PeselFault(text), c.fault == 4 || (c.fault == 0 && c.nip) ? 2 : c.fault);
    }
    // The month digits carry the century: +20 means the 2000s (27 → July 2002) and +80 means the
    // 1800s (81 → January 1800). A trailing blank is ignored, and a ten-digit number yields no
    // date.
    EXPECT_EQ(PeselBirthDate(QStringLiteral("44051401359")), QStringLiteral("14.05.1944"));
    EXPECT_EQ(PeselBirthDate(QStringLiteral("02270803624 ")), QStringLiteral("08.07.2002"));
    EXPECT_EQ(PeselBirthDate(QStringLiteral("00810100000")), QStringLiteral("01.01.1800"));
    EXPECT_EQ(PeselBirthDate(QStringLiteral("4405140135")), QString());

    // In the language: the number as a text, as a masked field gives it to a STR rule.
    TConditionEvaluator e;
    // The rule functions wrap the same checks. NIPOK refuses dashes until NOKRESKA strips them,
    // and NRBOK accepts spaces and a PL prefix.
    ExpectValues(e, {
                        {"PESELOK('44051401359')", "TRUE"},
                        {"STR PESELOK('02070803628')", "TRUE"},
                        {"NIPOK('1234563218')", "TRUE"},
                        {"NIPOK('123-456-32-18')", "FALSE"},
                        {"NIPOK(NOKRESKA('123-456-32-18'))", "TRUE"},
                        {"NRBOK('PL61 1090 1014 0000 0712 1981 2874')", "TRUE"},
                        {"IDBLAD('')", "1"},
                        {"IDBLAD('44051401358')+1", "4"},
                        {"NIPBLAD('44051401359')", "2"},
                        {"PESELBLAD('1234563218')", "2"},
                        {"PESELDATA('44051401359')", "14.05.1944"},
                        {"IF(PESELOK('44051401359') AND ('14.05.1944'=PESELDATA('44051401359')),1,0)", "1"},
                    });
    // A failing argument or a missing one is reported as an unknown identifier, not as its own
    // error.
    ExpectErrors(e, {{"PESELOK(1/0)", "Unknown Identifier PESELOK"}, {"NRBOK", "Unknown Identifier NRBOK"}});
}

// Figures of the tax year by name: read as the literal their value is, unknown when absent.
TEST(ExprFigures, NamesResolveToTheirValues) {
    // Before a table is set, a figure's name means nothing to the evaluator.
    TConditionEvaluator e;
    ExpectErrors(e, {{"PROG_SKALI", "Unknown Identifier PROG_SKALI"}});
    // The parser skips "#" comments to the end of the line and blank lines, allows blanks around
    // "=", and accepts both CRLF and LF.
    e.setFigures(std::make_shared<const FigureTable>(FigureTable::Parse(QStringLiteral(
        "# skala\r\nPROG_SKALI = 120000   # art. 27\r\n\r\nSTAWKA_1=0.12\nKWOTA_ZMN = 3600.00\n"))));
    // Names match in any case. A whole figure reads as an Integer, so 120000 DIV 7 = 17142. The IF
    // result is upper-cased because the whole condition is.
    ExpectValues(e, {
                        {"PROG_SKALI", "120000"},
                        {"prog_skali+1", "120001"},
                        {"PROG_SKALI DIV 7", "17142"}, // a whole figure is an Integer as its literal would be
                        {"150000*STAWKA_1-KWOTA_ZMN", "14400"},
                        {"IF(130000>PROG_SKALI,'wyżej','niżej')", "WYŻEJ"},
                    });
    // A figure takes no arguments, and a name matches only in full, never by prefix.
    ExpectErrors(e,
                 {{"PROG_SKALI(1)", "Unknown Identifier PROG_SKALI"}, {"PROG", "Unknown Identifier PROG"}});
}

// A damaged table is an error that names its line; nothing half-read is used.
TEST(ExprFigures, DamagedTablesAreRefused) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"PROG 120000", "wiersz 1: oczekiwano NAZWA = wartość"},
        {"A=1\nprog=2", "wiersz 2: niedozwolona nazwa kwoty \"prog\""},
        {"1PROG=2", "niedozwolona nazwa"},
        {"=2", "niedozwolona nazwa"},
        {"MAX=2", "nazwa \"MAX\" jest zajęta"},
        {"PESELOK=2", "jest zajęta"},
        {"AND=2", "jest zajęta"},
        {"STRATA=2", "zaczyna się od STR, NUM albo BOOL"}, // would read as a mode prefix
        {"NUMER=2", "zaczyna się od STR"},
        {"A=", "wartość kwoty A nie jest liczbą"},
        {"A=1,5", "nie jest liczbą"},
        {"A=-1", "nie jest liczbą"},
        {"A=1e5", "nie jest liczbą"},
        {"A=1.2.3", "nie jest liczbą"},
        {"A=99999999999", "nie jest liczbą"}, // beyond the language's whole numbers
        {"A=[44]", "nie jest liczbą"},
        {"A=1\n\nA=2", "wiersz 3: kwota A jest już określona w wierszu 1"},
    };
    // Parse must throw; the error must start with the file name and contain the expected fragment.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            FigureTable::Parse(QString::fromUtf8(c.text), QStringLiteral("kwoty.dat"));
            ADD_FAILURE() << "accepted";
        } catch (const FigureTableError& err) {
            EXPECT_TRUE(err.message().startsWith(u"kwoty.dat")) << err.message().toStdString();
            EXPECT_TRUE(err.message().contains(QString::fromUtf8(c.error))) << err.message().toStdString();
        }
    }
    // A table of nothing but comments and blank lines parses to an empty table rather than an
    // error.
    EXPECT_TRUE(FigureTable::Parse(QStringLiteral("# nothing but a comment\n\n   \n")).isEmpty());
}

TEST(ExprFunctions, OppFloorsTheExactAmountToTenGroszy) {
    // 1.5% of a whole-zloty tax, floored to 0.10: binary rounding of the product must not cost 0.10
    TConditionEvaluator e;
    // Every seventh whole tax up to 300 000 is tried. The expected value is worked out in
    // integers: tax × 15 / 100 gives the floored tenths exactly, for example 180 → 2700/100 = 27
    // tenths → "2.7". The largest product, 4 500 000, fits an int.
    for (int tax = 0; tax <= 300000; tax += 7) {
        const int tenths = tax * 15 / 100;
        const QString expected = FloatText(tenths / 10.0);
        ASSERT_EQ(Evaluate(e, QStringLiteral("OPP(%1,0.015)").arg(tax)), expected) << tax;
    }
}

// Whether 0 counts as empty depends on the value mode. In NUM mode IFEMPTY(0,7) gives 7, while in
// STR and BOOL mode the 0 stays.
TEST(ExprFunctions, IfEmptyFollowsTheValueMode) {
    TConditionEvaluator e;
    ExpectValues(e, {
                        {"IFEMPTY('','X')", "X"},
                        {"IFEMPTY('A','X')", "A"},
                        {"IFEMPTY('''''','X')", "X"}, // the text of two apostrophes
                        {"STR IFEMPTY(0,7)", "0"},
                        {"BOOL IFEMPTY(0,7)", "0"},
                        {"NUM IFEMPTY(0,7)", "7"},
                    });
}

// An exponent takes no "+". An integer literal above 2147483647 is refused even though computed
// integers go higher. A number cannot start with ".". Parse errors name the token where they stop.
TEST(ExprErrors, LexicalAndSyntax) {
    TConditionEvaluator e;
    ExpectErrors(e, {
                        {"1e+5", "Bad numeric format"},
                        {"1.2.3", "Bad numeric format"},
                        {"1E5.2", "Bad numeric format"},
                        {"1E5E2", "Bad numeric format"},
                        {"1E", "Bad numeric format"},
                        {"1E-", "Bad numeric format"},
                        {"12345678901234567890123456789", "Bad numeric format"},
                        {"1.000000000000000000000000000", "Bad numeric format"},
                        {"99999999999", "'99999999999' is not a valid integer value"},
                        {"2147483648", "'2147483648' is not a valid integer value"},
                        {"1E400", "Floating point overflow"},
                        {"$", "Invalid char in hex number"},
                        {"$G", "Invalid char in hex number"},
                        {"$100000000", "Invalid char in hex number"},
                        {"'ABC", "Unterminated string"},
                        {"'AB''", "Unterminated string"},
                        {".5", "Syntax error"},
                        {"#", "Syntax error"},
                        {"1+ą", "Syntax error"},
                        {"1+[", "Syntax error"},
                        {"1)", ") not appropriate"},
                        {"1 2", "2 not appropriate"},
                        {"1 ANDX 2", "A not appropriate"},
                        {"TRUE(1)", "( not appropriate"},
                        {"*2", "opMult not allowed here"},
                        {"1+AND", "opAnd not allowed here"},
                        {"1*<>2", "opNEQ not allowed here"},
                        {"1+", "Unexpected end of factor"},
                        {"()", "Unexpected end of factor"},
                        {"PI()", "Unexpected end of factor"},
                        {"SUM()", "Unexpected end of factor"},
                        {"SUM(1,)", "Unexpected end of factor"},
                        {"(1+2", " ) expected"},
                        {"(1 2)", " ) expected"},
                        {"SUM(1", "Incorrectly formed parameters"},
                        {"SUM(1;2)", "Incorrectly formed parameters"},
                        {"P_12", "Unknown Identifier P_12"},
                        {"p_12(1)", "Unknown Identifier P_12"},
                        {"DIV2", "Unknown Identifier DIV2"},
                    });
    // A hex literal may run to 255 digits; 256 is refused. A string literal may hold 256
    // characters, and one more is refused.
    const QString longDigits(256, QLatin1Char('0'));
    ExpectErrors(e, {{u'$' + longDigits, "Hex string too long"}});
    ExpectValues(e, {{u'$' + longDigits.left(255), "0"}});
    const QString text256(256, QLatin1Char('A'));
    ExpectValues(e, {{u'\'' + text256 + u'\'', text256}});
    ExpectErrors(e, {{QStringLiteral("'A") + text256 + u'\'', "String too long"}});
}

// Each operator or function names the type or the parameter it rejects. IF requires a Boolean
// condition and exactly three arguments.
TEST(ExprErrors, TypesAndReadings) {
    TConditionEvaluator e;
    ExpectErrors(e, {
                        {"-'A'", "Operator opMinus incompatible with String"},
                        {"'A'*2", "Operator opMult incompatible with String"},
                        {"'A'-'B'", "Operator opMinus incompatible with String"},
                        {"1.5 DIV 2", "Operator opDiv incompatible with Float"},
                        {"1.5 AND 1", "Operator opAnd incompatible with Float"},
                        {"NOT 1.5", "Operator opNot incompatible with Float"},
                        {"TRUE+FALSE", "Operator opPlus incompatible with Boolean"},
                        {"TRUE*TRUE", "Operator opMult incompatible with Boolean"},
                        {"-TRUE", "Operator opMinus incompatible with Boolean"},
                        {"TRUE<FALSE", "cannot apply opLT to boolean operands"},
                        {"TRUE>=FALSE", "cannot apply opGTE to boolean operands"},
                        {"IF(1,'A','B')", "Invalid parameters to If"},
                        {"IF(TRUE,1)", "Invalid parameters to If"},
                        {"IF", "Invalid parameters to If"},
                        {"ABS('X')", "Invalid parameter to ABS"},
                        {"SQRT(1,2)", "Invalid parameter to SQRT"},
                        {"POWER(2)", "Invalid parameter to POWER"},
                        {"TRUNC", "Invalid parameter to TRUNC"},
                        {"COPY('ABC',1.5,1)", "Invalid parameter to COPY"},
                        {"COPY('ABC',1)", "Invalid parameter to COPY"},
                        {"POS('A')", "Invalid parameter to POS"},
                        {"UPPER('A','B')", "Invalid parameter to UPPER"},
                        {"FLOAT", "Invalid parameter to FLOAT"},
                        {"+'A'", "Cannot read String as String"},
                        {"FLOAT('A')+1", "Cannot read String as Float"},
                        {"(BOOLEAN(1)=TRUE)", "Cannot read Integer as boolean"},
                        {"IF(BOOLEAN(1),1,2)", "Cannot read Integer as boolean"},
                    });
}

// Float division by zero and Integer division by zero give different messages, and 0/0 is an
// invalid operation. Computed integers reach past 32 bits, as the earlier cases show, but 1E19 and
// 8E27 overflow.
TEST(ExprErrors, Arithmetic) {
    TConditionEvaluator e;
    ExpectErrors(e, {
                        {"1/0", "Floating point division by zero"},
                        {"0/0", "Invalid floating point operation"},
                        {"1 DIV 0", "Division by zero"},
                        {"1 MOD 0", "Division by zero"},
                        {"0^-1", "Floating point division by zero"},
                        {"(0-8)^(1/3)", "Invalid floating point operation"},
                        {"LN(0)", "Invalid floating point operation"},
                        {"SQRT(0-1)", "Invalid floating point operation"},
                        {"EXP(1000)", "Floating point overflow"},
                        {"1E300*1E300", "Floating point overflow"},
                        {"ROUND(1E19)", "Integer overflow"},
                        {"2000000000*2000000000*2000000000", "Integer overflow"},
                    });
}

// A host function that cannot be computed, because of a missing, wrong or failing argument or
// because it does not exist in this evaluator, is reported as an unknown identifier under its
// name. STRING loses its STR to the mode prefix.
TEST(ExprErrors, HostFunctionsThatCannotBeComputedAreUnknown) {
    TConditionEvaluator e;
    ExpectErrors(e, {
                        {"SUM", "Unknown Identifier SUM"},
                        {"OPP(1)", "Unknown Identifier OPP"},
                        {"SUM(1,'X')", "Unknown Identifier SUM"},
                        {"SUM(1/0)", "Unknown Identifier SUM"},
                        {"BITISON(1.5,0)", "Unknown Identifier BITISON"},
                        {"DATETOSTR(1E7)", "Unknown Identifier DATETOSTR"},
                        {"TRIM('A')", "Unknown Identifier TRIM"},
                        {"ASKYESNO('A')", "Unknown Identifier ASKYESNO"},
                        {"STRING(1)", "Unknown Identifier ING"}, // the STR prefix is taken first
                    });
}

// Deep parentheses, long runs of unary minus, long chains of "+", and nested calls all end in the
// same depth error instead of recursing further. 150 parentheses and 900 additions still evaluate,
// so the limit lies between those depths and 100 000.
TEST(ExprErrors, HostileNestingFailsCleanly) {
    TConditionEvaluator e;
    auto nested = [](int n) { return QString(n, QLatin1Char('(')) + u'1' + QString(n, QLatin1Char(')')); };
    const int n = 100000;
    const QString tooDeep = QStringLiteral("Expression nested too deeply");
    ExpectErrors(e, {
                        {nested(n), tooDeep},
                        {QString(n, QLatin1Char('-')) + u'1', tooDeep},
                        {u'1' + QStringLiteral("+1").repeated(n), tooDeep},
                        {QStringLiteral("SUM(").repeated(n), tooDeep},
                    });
    // well within the limits
    ExpectValues(e, {{nested(150), "1"}, {u'0' + QStringLiteral("+1").repeated(900), "900"}});
}

// A Float literal cannot be read as an Integer or a Boolean, yet an operator node of type Float
// reads as Integer 0. TRUE reads as 1 and as "TRUE". The constructors check the operator kind:
// Mult is not unary and Plus is not relational.
TEST(ExprNodes, ReadingsByType) {
    TFloatLiteral f(1.5);
    try {
        (void)f.IntegerValue();
        FAIL() << "no error";
    } catch (const EExpression& ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Cannot read Float as prInteger"));
    }
    EXPECT_THROW((void)f.BooleanValue(), EExpression);
    // an operator node of type Float reads as integer 0
    TBinaryOp sum(ExprOp::Plus, std::make_unique<TFloatLiteral>(1.5), std::make_unique<TFloatLiteral>(1.5));
    EXPECT_EQ(sum.IntegerValue(), 0);
    EXPECT_EQ(sum.FloatValue(), 3.0);
    TBooleanLiteral t(true);
    EXPECT_EQ(t.FloatValue(), 1.0);
    EXPECT_EQ(t.IntegerValue(), 1);
    EXPECT_EQ(t.TextValue(), QStringLiteral("TRUE"));
    TStringLiteral s(QStringLiteral("5"));
    EXPECT_THROW((void)s.FloatValue(), EExpression);
    EXPECT_THROW(TUnaryOp(ExprOp::Mult, std::make_unique<TIntegerLiteral>(1)), EExpression);
    EXPECT_THROW(TRelationalOp(ExprOp::Plus, std::make_unique<TIntegerLiteral>(1),
                               std::make_unique<TIntegerLiteral>(1)),
                 EExpression);
}

// A parsed tree can be read many times with the same result. SUM returns a Float, so the product
// is a Float that prints as "6". ParseExpression throws instead of setting lastError().
TEST(ExprEvaluator, ParsedTreeCanBeReadAgain) {
    TConditionEvaluator e;
    const ExprPtr root = e.ParseExpression(QStringLiteral("IF(2>1,SUM(1,2),'A')*2"));
    EXPECT_EQ(root->ValueType(), ExprType::Float); // SUM gives a Float
    EXPECT_EQ(root->TextValue(), QStringLiteral("6"));
    EXPECT_EQ(root->FloatValue(), 6.0);
    EXPECT_EQ(root->TextValue(), QStringLiteral("6"));
    EXPECT_THROW(e.ParseExpression(QStringLiteral("1+")), EExpression);
}

// A leading STR, NUM or BOOL, in any case, with or without a following blank, is removed and sets
// the mode. Without a prefix, an apostrophe anywhere selects String mode; otherwise the default
// applies. A prefix followed by an apostrophe is kept in the text, so "NUM 'A'+1" later fails on
// NUM.
TEST(ExprEvaluator, ModePrefixes) {
    TConditionEvaluator e;
    struct ModeCase {
        const char* text;
        ConditionType type;
        const char* rest;
    };
    const ModeCase cases[] = {
        {"  STR 1+2 ", ConditionType::ctString, "1+2"},
        {"str'A'", ConditionType::ctString, "'A'"},
        {"NUM 1", ConditionType::ctNumeric, "1"},
        {"BOOL TRUE", ConditionType::ctBoolean, "TRUE"},
        {"1='A'", ConditionType::ctString, "1='A'"},
        {"NUM 'A'", ConditionType::ctString, "NUM 'A'"}, // an apostrophe wins
        {"STRING(1)", ConditionType::ctString, "ING(1)"},
        {"BOOLEAN(1)", ConditionType::ctBoolean, "EAN(1)"},
        {"1+2", ConditionType::ctBoolean, "1+2"}, // the default, set below
    };
    e.defaultConditionType = ConditionType::ctBoolean;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(e.DetectConditionType(text), c.type);
        EXPECT_EQ(text, QString::fromUtf8(c.rest));
    }
    // the prefix chooses the mode, not the arithmetic
    EXPECT_EQ(Evaluate(e, QStringLiteral("STR 1+2")), QStringLiteral("3"));
    // conditionType keeps the mode of the last evaluation.
    EXPECT_EQ(e.conditionType, ConditionType::ctString);
    EXPECT_EQ(Evaluate(e, QStringLiteral("NUM 'A'+1")), QString());
    EXPECT_EQ(e.lastError(), QStringLiteral("Unknown Identifier NUM"));
}

// By default the condition is trimmed and upper-cased as a whole, including string literals and
// references. With caseSensitive the text keeps its case, but function names still match in any
// case and an unknown name is reported in upper case.
TEST(ExprEvaluator, CaseOfTheCondition) {
    TConditionEvaluator e;
    e.setCondition(QStringLiteral("  'zażółć' + [x] "));
    EXPECT_EQ(e.condition(), QStringLiteral("'ZAŻÓŁĆ' + [X]"));
    ExpectValues(e, {{"'abc'='ABC'", "TRUE"}, {"'abc'", "ABC"}, {"if(true,'a','b')", "A"}});

    e.caseSensitive = true;
    ExpectValues(e, {
                        {"'abc'='ABC'", "FALSE"},
                        {"'abc'", "abc"},
                        {"if(true,'a','b')", "a"},
                        {"upper('ąbc')", "ĄBC"},
                        {"sum(1,2)", "3"},
                    });
    EXPECT_EQ(Evaluate(e, QStringLiteral("p_12")), QString());
    EXPECT_EQ(e.lastError(), QStringLiteral("Unknown Identifier P_12"));
}

// A blank condition yields an empty text and clears the error left by the previous call. A lone
// prefix leaves nothing to parse, which is an error.
TEST(ExprEvaluator, EmptyConditionIsNoError) {
    TConditionEvaluator e;
    EXPECT_EQ(Evaluate(e, QStringLiteral("1/0")), QString());
    EXPECT_FALSE(e.lastError().isEmpty());
    EXPECT_EQ(Evaluate(e, QStringLiteral("  \t")), QString());
    EXPECT_EQ(e.lastError(), QString());
    EXPECT_EQ(Evaluate(e, QStringLiteral("STR")), QString());
    EXPECT_EQ(e.lastError(), QStringLiteral("Unexpected end of factor"));
}

// Substitution makes one pass from left to right and replaces each [name] with
// GetReferenceValue(name), using the name exactly as written. "[]" and "[[A]]" ask for names the
// table lacks, so their brackets vanish and leave "" and "]". An unclosed "[" is left in place.
TEST(ExprEvaluator, ReferencesAreSubstitutedOnce) {
    TableEvaluator e;
    e.values = {{QStringLiteral("A"), QStringLiteral("10")},
                {QStringLiteral("B"), QStringLiteral("2.5")},
                {QStringLiteral("C"), QStringLiteral("[A]")},
                {QStringLiteral(" A "), QStringLiteral("7")}};
    struct SubstCase {
        const char* text;
        const char* expected;
    };
    const SubstCase cases[] = {
        {"[A]+[B]", "10+2.5"},
        {"[C]+[A]", "[A]+10"}, // an inserted value is not scanned again
        {"[ A ]", "7"},        // the name as written
        {"[]", ""},
        {"X]+[A]", "X]+[A]"}, // a "]" before the first "[" ends the substitution
        {"[A]+[B", "10+[B"},
        {"[[A]]", "]"},
        {"no refs", "no refs"},
    };
    for (const SubstCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(e.SubstituteReferences(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
    e.asked.clear();
    // The condition is upper-cased before substitution, so the table is asked for A and B, once
    // each, and gives 10 × 2.5 = 25.
    EXPECT_EQ(Evaluate(e, QStringLiteral("[a]*[b]")), QStringLiteral("25"));
    EXPECT_EQ(e.asked, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // The base evaluator answers every reference with an empty text.
    EXPECT_EQ(TConditionEvaluator().GetReferenceValue(QStringLiteral("A")), QString());
}

// ASK offers its arguments as the choices, with texts upper-cased and expressions evaluated, and
// returns the chosen position counted from 1. A cancel (-1) gives 0. Here the picks 1, -1 and 2
// give 2, 0 and 3, and the cancel does not replace the earlier preselection.
TEST(ExprHost, AskOffersTheTextsAndNumbersTheChoice) {
    ScriptedInteraction ui;
    ui.pickAnswers = {1, -1, 2};
    TConditionEvaluator e;
    EXPECT_EQ(Evaluate(e, QStringLiteral("ASK('Tak','Nie',1+1)")), QStringLiteral("2"));
    EXPECT_EQ(Evaluate(e, QStringLiteral("ASK('Tak','Nie',1+1)")), QStringLiteral("0"));
    EXPECT_EQ(Evaluate(e, QStringLiteral("ASK('Tak','Nie',1+1)*10")), QStringLiteral("30"));
    ASSERT_EQ(ui.picks.size(), 3);
    EXPECT_EQ(ui.picks[0], QStringList({QStringLiteral("TAK"), QStringLiteral("NIE"), QStringLiteral("2")}));
    // the same list again preselects the last choice
    EXPECT_EQ(ui.preselections, QList<int>({-1, 1, 1}));
}

// MESSAGEBOX puts each argument on its own line and returns 0. The box appears even when IF does
// not take its branch, but an argument that fails shows no box.
TEST(ExprHost, MessageBoxShowsLinesEvenInAnUntakenBranch) {
    ScriptedInteraction ui;
    TConditionEvaluator e;
    EXPECT_EQ(Evaluate(e, QStringLiteral("MESSAGEBOX('Uwaga',12.5)")), QStringLiteral("0"));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].kind, int(BoxInfo));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("UWAGA\n12.5"));
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Informacje"));

    EXPECT_EQ(Evaluate(e, QStringLiteral("IF(1>2,MESSAGEBOX('X'),5)")), QStringLiteral("5"));
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_EQ(ui.boxes[1].text, QStringLiteral("X"));

    // arguments that fail: no box, no value
    EXPECT_EQ(Evaluate(e, QStringLiteral("MESSAGEBOX(1/0)")), QString());
    EXPECT_EQ(ui.boxes.size(), 2);
}

// The import variant keeps digit strings beyond the Integer range as text, so "+1" concatenates
// and leading zeros stay. Its LVTO does not clamp at zero. It knows TRIM but not OPP.
TEST(ExprImport, DiffersFromTheFormEngine) {
    TImportConditionEvaluator imp;
    TConditionEvaluator form;
    ExpectValues(imp, {
                          {"12345678901", "12345678901"},
                          {"12345678901+1", "123456789011"},
                          {"00012345678901", "00012345678901"},
                          {"2147483647", "2147483647"},
                          {"LVTO(5,-3)", "-3"},
                          {"LVTO(5,3)", "3"},
                          {"TRIM(' A B ')", "A B"},
                          {"SUM(1,2)", "3"},
                          {"COPY('ABCDEF',2,3)", "BCD"},
                      });
    ExpectErrors(imp, {{"OPP(1234.56,0.015)", "Unknown Identifier OPP"}, {"1.2.3", "Bad numeric format"}});
    ExpectValues(form, {{"LVTO(5,-3)", "0"}});
}

// Yes gives 1 and No gives 0. The arguments are upper-cased and joined by newlines in a yes/no
// box.
TEST(ExprImport, AskYesNo) {
    ScriptedInteraction ui;
    ui.boxAnswers = {BoxResult::Yes, BoxResult::No};
    TImportConditionEvaluator imp;
    EXPECT_EQ(Evaluate(imp, QStringLiteral("ASKYESNO('Czy','dalej?')")), QStringLiteral("1"));
    EXPECT_EQ(Evaluate(imp, QStringLiteral("ASKYESNO('Czy')")), QStringLiteral("0"));
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_EQ(ui.boxes[0].kind, int(BoxYesNo));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("CZY\nDALEJ?"));
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Uwaga!"));
}

// An empty or blank condition counts as true, and otherwise only a Boolean TRUE does. Integer 1 is
// false. Errors such as 1/0, an unknown name or IF with an Integer condition count as true.
TEST(ExprImport, ConditionIsTrue) {
    TImportConditionEvaluator imp;
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {"  ", true},       {"TRUE", true},       {"true", true},
        {"1=1", true},     {"1=2", false},     {"FALSE", false},     {"1", false}, // not a Boolean
        {"'A'", false},    {"1/0=1", true},    {"P_12", true},       {"IF(1,TRUE,FALSE)", true},
        {"'a'='A'", true}, {"BOOL 2>1", true}, {"NOT (2>1)", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(imp.ConditionIsTrue(QString::fromUtf8(text)), expected);
    }
}

} // namespace
