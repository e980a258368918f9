// Expressions, conditions and EVAL functions of the print scripts.
#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "print/MathParser.h"
#include "print/ScriptPrinter.h"

namespace {

// ZeroAs is set before the case's expression is evaluated.
struct EvalCase {
    const char* expression;
    const char* zeroAs;
    const char* expected;
};

class ScriptEval : public ::testing::Test {
protected:
    TScriptPrinter printer;
    // The old parameters are cleared first, so each call replaces the whole set. Evaluation is
    // prepared only after every value is added.
    void params(const QList<QPair<int, QString>>& list) {
        printer.ClearParams();
        for (const auto& [n, v] : list)
            printer.AddParam(n, v);
        printer.PrepareForEvaluation();
    }
};

TEST_F(ScriptEval, Expressions) {
    const EvalCase cases[] = {
        {"EVAL [1]+[2]", "", "0"}, // both parameters empty
        {"EVAL [1]+[2]", "-,--", "-,--"},
        {"EVAL 10/0", "", "10/0"}, // an arithmetic error gives the substituted text
        {"EVAL (2+3)*4", "", "20"},
        {"EVAL 1/3", "", "0.333333333333333"},
        {"EVAL [3]*2", "", "2.5"},
        {"EVAL 0.000001", "", "1E-06"},
        {"EVAL 1,5+1", "", "2.5"}, // "," read as the decimal point of a number operand
        {"STR [1]+'-'+[2]", "", "-"},
        {"STR [4]+'-'+[5]", "", "AB-CD"},
        {"STR 'ABCABC'-'B'", "", "ACABC"},
        {"STR 'x'-'y'", "", "x"},
        {"FORMAT [6],# ###.##", "", "1 234.50"},
        {"FORMAT [6],#,###.##", "", "1,234.50"},
        {"FORMAT [1],# ###.##", "-,--", "-,--"},
        {"FORMAT [1],# ###.00", "-,--", "    0.00"}, // a mask with 0 shows zeros
        {"[page]", "", "0"},
        {"[abc]", "", "[ABC]"},
        {"plain text", "", "plain text"},
    };
    // Parameters 1 and 2 are left unset and read as empty. [3]*2 gives 1.25*2 = 2.5. [6] is
    // 1234.5, so "# ###.##" groups thousands with a space and "#,###.##" groups them with a comma.
    // An empty sum with zero text "-,--" gives that text, unless the mask has a 0.
    params({{3, "1.25"}, {4, "AB"}, {5, "CD"}, {6, "1234.5"}});
    for (const EvalCase& c : cases) {
        // Each case sets ZeroAs again, because some cases use a zero text and others need none.
        printer.ZeroAs = QString::fromUtf8(c.zeroAs);
        EXPECT_EQ(printer.Evaluate(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected))
            << c.expression;
    }
}

TEST_F(ScriptEval, Conditions) {
    // [9] is unset, so its condition fails. [6]<='9' holds because "10" starts with '1' (49),
    // which is below '9' (57). $ tests whether the right text occurs within the left.
    params({{5, "1"}, {6, "10"}, {7, "ABCDEF"}, {8, "X"}});
    const struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"[5]='1'", true},     {"[5]='2'", false},    {"[6]<='9'", true}, // texts compare by character codes
        {"EVAL [6]>=9", true}, {"EVAL [6]<9", false}, {"[5]", true},      {"[9]", false}, {"", true},
        {"[7]$'CD'", true},    {"[7]$'XY'", false},   {"[8]=X", false}, // X is a reference
        {"[5]<>'1'", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printer.TestCondition(QString::fromUtf8(c.condition)), c.holds) << c.condition;
}

// Each call writes its result back into parameter 4. ROUND with step 0.05 takes 12.345 to 12.35.
// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. COPY counts from 1, so "ABCDEF",2,3
// gives "BCD". TRIM with a bare 4 still targets parameter 4. An unknown function leaves the value
// alone.
TEST_F(ScriptEval, EvalFunctionsWriteBackIntoTheirTarget) {
    const struct {
        const char* function;
        const char* arguments;
        const char* before;
        const char* after;
    } cases[] = {
        {"ROUND", "[4],0.05", "12.345", "12.35"},
        {"ROUND", "[4],1", "2.5", "3"},
        {"ROUND", "[4],1", "-2.5", "-3"},
        {"LEN", "[4]", " abc ", "3"},
        {"UPCASE", "[4]", "zażółć", "ZAŻÓŁĆ"},
        {"COPY", "[4],2,3", "ABCDEF", "BCD"},
        {"PAD", "[4],5,*", "AB", "AB***"},
        {"LEFTPAD", "[4],5,0", "12", "00012"},
        {"INC", "[4],2.5", "1", "3.5"},
        {"INT", "[4]", "-7.9", "-7"},
        {"ODD", "[4]", "3", "1"},
        {"FRAC", "[4]", "2.25", "0.25"},
        {"FORMAT", "[4],# ###.##", "1234.5", "1 234.50"},
        {"TRIM", "4", "  x ", "x"},
        {"NOSUCH", "[4]", "keep", "keep"},
    };
    for (const auto& c : cases) {
        // Parameters are reset on every case, so one result never feeds the next.
        params({{4, QString::fromUtf8(c.before)}});
        printer.ApplyEvalFunction(QString::fromUtf8(c.function), QString::fromUtf8(c.arguments));
        EXPECT_EQ(printer.GetParam(4), QString::fromUtf8(c.after)) << c.function << " " << c.before;
    }
}

// SUMA keeps its printed sum "5" and its X of 10, while plain SUMA reads empty. TEXT[n] picks one
// character, and a position past the end gives a space. SET C=STR A evaluates A to "xy".
TEST(ScriptNames, SetNamesAndPropertiesOfDrawingCommands) {
    TScriptPrinter printer;
    ASSERT_TRUE(RunScript(printer,
                          "PAGE 0,0\n"
                          "T NAME SUMA=10,20|EVAL [1]+[2]\n"
                          "SET A=STR 'x'+[3]\n"
                          "SET B=A\n"
                          "SET C=STR A\n",
                          {{1, "2"}, {2, "3"}, {3, "y"}}));
    EXPECT_EQ(printer.Evaluate("STR SUMA.TEXT"), "5");
    EXPECT_EQ(printer.Evaluate("STR SUMA"), "");
    EXPECT_EQ(printer.Evaluate("STR SUMA.TEXT[1]"), "5");
    EXPECT_EQ(printer.Evaluate("STR SUMA.TEXT[99]"), " ");
    EXPECT_EQ(printer.Evaluate("STR SUMA.X"), "10");
    EXPECT_EQ(printer.Evaluate("STR B"), "A"); // without a prefix the expression is the letter A
    EXPECT_EQ(printer.Evaluate("STR C"), "xy");
}

// "^" groups from the right: 2^3^2 is 2^9 = 512. "7 mod 3*2" gives (7 mod 3)*2 = 2. ROUND sends
// halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Every failure comes back as an
// empty optional rather than a number.
TEST(MathParser, GrammarAndErrors) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2+3*4", 14},
        {"2^3^2", 512},
        {"-2^2", std::nullopt}, // unary minus before "^"
        {"7 mod 3*2", 2},
        {"2*7 MOD 3", std::nullopt},
        {"ROUND(2.5)", 2},
        {"ROUND(3.5)", 4},
        {"TRUNC(-2.7)", -2},
        {"SQR(3)", 9},
        {"SQRT(-1)", std::nullopt},
        {"LN(0)", std::nullopt},
        {".5+1", 1.5},
        {"1E3", 1000},
        {"1E12345", std::nullopt},
        {"(1+2", std::nullopt},
        {"5!", std::nullopt},
        {"FOO(1)", std::nullopt},
        {"1/0", std::nullopt},
        {"5 MOD 0", std::nullopt},
        {"((((((((((((((((1))))))))))))))))", std::nullopt}, // deeper than the parser's stack
    };
    for (const auto& c : cases) {
        const auto v = TMathParser::ParseString(QString::fromUtf8(c.text));
        // Presence is compared first. The value is compared only when both sides have one.
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v && c.value) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

} // namespace
