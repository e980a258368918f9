#pragma once
#include <QString>
#include <QStringList>

// "sumaris-cli send ..." and "sumaris-cli upo ...": filing stored declarations with the
// e-declarations gateway and writing their receipts. Exit status: send 0 UPO received, 1 rejected
// or refused (the reason on standard error), 2 error (unreachable, no final answer, usage);
// upo 0 written, 1 none stored.
int RunEfileCommand(const QString& command, QStringList args, bool utf8);
