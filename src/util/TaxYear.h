#pragma once
// The tax year the program prepares returns for: proposed wherever a year is asked for (a new
// form's "Rok", the ledger's column totals, the import pickers), never the clock's year.
constexpr int kTaxYear = 2022;
