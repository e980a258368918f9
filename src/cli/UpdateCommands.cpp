/*
 * Runs the update check subcommand. It takes the installer address from --url, or from the update
 * server in the loaded global settings, and asks UpdateCheck for the published version. If the
 * fetch fails, it prints one line on standard error and returns 2. Otherwise it prints the
 * published and installed versions and a verdict, and returns 1 when the published version is
 * newer and 0 when it is not.
 */
#include "cli/UpdateCommands.h"

#include <cstdio>

#include "app/UpdateCheck.h"
#include "cli/CliSupport.h"
#include "store/GlobalKonfig.h"
#include "util/Numbers.h"

int RunUpdateCommand(QStringList args, bool utf8) {
    Output out;
    out.utf8 = utf8;
    if (args.isEmpty() || args.takeFirst() != u"check") throw UsageError("update: expected check");
    bool given = false;
    QString installer = takeOption(args, QStringLiteral("--url"), &given);
    if (!args.isEmpty()) throw UsageError("update check: unexpected argument " + args[0].toStdString());
    // Without --url, the settings are loaded first, so that SerwerAktualizacji is read after
    // loading.
    if (!given) {
        GlobalKonfig().LoadSettings();
        installer = InstallerUrl(GlobalKonfig().SerwerAktualizacji);
    }
    UpdateCheck check(installer);
    QString published;
    const FetchResult r = check.FetchVersion(&published);
    if (!r.ok) {
        out.write((r.unreachable ? QStringLiteral("sumaris-cli: server cannot be reached: ")
                                 : QStringLiteral("sumaris-cli: version not fetched: ")) +
                      r.error.simplified() + u'\n',
                  stderr);
        return 2;
    }
    const bool newer = IsNewerVersion(published, check.programVersion);
    // The published text is shown as it came, cut short: it comes from outside.
    out.write(QStringLiteral("published: ") + published.left(40).simplified() + u'\n');
    out.write(QStringLiteral("installed: ") + check.programVersion + u'\n');
    // A published text that ParseNumber turns into 0 and that is not newer is reported as not a
    // number, not as up to date.
    if (ParseNumber(published) == 0 && !newer)
        out.write(QStringLiteral("the published version is not a number; no update\n"));
    else
        out.write(newer ? QStringLiteral("a newer version is available: ") +
                              PackageUrl(installer, published) + u'\n'
                        : QStringLiteral("no update needed\n"));
    return newer ? 1 : 0;
}
