#pragma once
// A database without the list of public-benefit organisations (a new one, or one filled before
// the list could be loaded) offers to load it, once for each database.
#include <QString>
#include <functional>

class TDane;

extern const QString kOppProposalText;

// Asks when the database's organisation list is empty and this database was not asked about
// before; on "Tak" runs `choose` (the file dialog of "Wczytaj wykaz OPP"). Returns whether it
// asked. Failures of the count are silent: the question is a convenience.
bool ProposeOppList(TDane& dane, const std::function<void()>& choose);
