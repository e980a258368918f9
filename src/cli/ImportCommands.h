#pragma once
#include <QString>
#include <QStringList>

// Runs "sumaris-cli import ..." and "sumaris-cli ledger ..." (the arguments after the command);
// returns the exit status: 0 done, 1 nothing imported, 2 usage or other error (one line on
// standard error).
int RunImportCommand(const QString& command, QStringList args, bool utf8);
