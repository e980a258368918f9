// Database creation scripts: split into statements and commands (SET TERM, comments, quotes)
// and the placeholders substituted; nothing reaches a server.
#include "FuzzSupport.h"
#include "store/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    const QString script = fuzz::text(data, size);
    const auto pieces = ScriptRunner::Split(script);
    for (const auto& p : pieces)
        (void)p.text.size();
    (void)SubstituteScript(script, QStringLiteral("/tmp/o'db.fdb"), QStringLiteral("SYSDBA"),
                           QStringLiteral("x'y"));
    return 0;
}
