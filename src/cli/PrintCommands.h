#pragma once
#include <QString>
#include <QStringList>

// Runs "sumaris-cli print ..." and "sumaris-cli script ..." (the arguments after the command);
// returns the exit status (0 done, 2 error reported on standard error).
int RunPrintCommand(const QString& command, QStringList args, bool utf8);
