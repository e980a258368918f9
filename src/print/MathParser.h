#pragma once
// Arithmetic of the print scripts: + - * / MOD ^, unary minus, parentheses and the functions
// ABS ATAN COS EXP LN ROUND SIN SQRT SQR TRUNC. Names other than those are errors.
#include <QString>
#include <optional>

class TMathParser {
public:
    // The value of the text, or nothing when it does not parse or a math error occurs.
    static std::optional<double> ParseString(const QString& text);
};
