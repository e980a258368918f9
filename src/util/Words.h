#pragma once
// Polish words for numbers and amounts, as the printed forms write them.
#include <QString>

// kind: "D"/"R" real rounded to an integer, "L" 32-bit integer, "W" 16-bit unsigned
// (either case); any other kind gives "nic".
QString NumberInWords(double number, const QString& kind);
// The amount in złoty and grosze; a negative amount starts with "minus". Amounts from
// kMaxAmountInWords on (in either direction) have no words: an empty text.
inline constexpr double kMaxAmountInWords = 1e15;
QString AmountInWords(double amount);
