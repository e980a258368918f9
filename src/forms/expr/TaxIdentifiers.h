#pragma once
// Check digits of the Polish identifiers a return carries: PESEL, NIP and the bank account
// number (NRB, or the same as a PL IBAN). Masked fields give their unfilled positions as spaces,
// so blanks at the end of a number are ignored; any other character makes it invalid.
#include <QString>

// Eleven digits whose last is the PESEL check digit. The birth date is not checked.
bool IsValidPesel(const QString& text);
// Ten digits whose last is the NIP check digit (a weighted sum giving 10 makes no valid NIP).
// Dashes are not accepted: NOKRESKA removes them first where a form allows them.
bool IsValidNip(const QString& text);
// 26 digits, optionally after "PL", spaces anywhere, whose IBAN check (mod 97) holds.
bool IsValidBankAccount(const QString& text);

// What is wrong with a taxpayer's identifier that may be a NIP or a PESEL:
// 0 a valid NIP or PESEL, 1 no digit at all (not entered), 2 neither 10 nor 11 digits,
// 3 eleven digits with a wrong PESEL check digit, 4 ten digits with a wrong NIP check digit.
int IdentifierFault(const QString& text);
// The same for a field that holds a NIP only (0, 1, 2 or 4) or a PESEL only (0, 1, 2 or 3).
int NipFault(const QString& text);
int PeselFault(const QString& text);

// The birth date a PESEL of eleven digits encodes, as DD.MM.YYYY (the month without its century
// offset); the digits are taken as they stand, not checked as a calendar date. Empty otherwise.
QString PeselBirthDate(const QString& text);
