#pragma once
#include <QStringList>

// Runs "sumaris-cli update check [--url INSTALLER_URL]" (the arguments after "update"): prints
// the published version and whether it is newer. Exit status: 0 no update needed, 1 a newer
// version is published, 2 the server cannot be reached or any other error (one line on
// standard error).
int RunUpdateCommand(QStringList args, bool utf8);
