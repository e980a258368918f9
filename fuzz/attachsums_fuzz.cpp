// Import definitions of a declaration's attachments: a definition that any text makes is run over
// attachments the way the program sums them (two of one type, one removed type cleared), and
// over a declaration for an attachment's identity; nothing may crash or hang.
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "import/DocumentImporters.h"
#include "import/ImportEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 16384) return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz_INT.imp"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(fuzz::bytes(data, size));
    }
    const QString attachment = QStringLiteral("1=44051401359\r\n6=1\r\n22=100.5\r\n23=x\r\n32=2000\r\n");
    const QString declaration = QStringLiteral("1=44051401359\r\n8=NOWAK\r\n");
    AttachmentSums sums;
    for (const char* type : {"TFRMPIT_ZG", "TFRMPIT_ZG", "TFRMPIT_B", "TFRMPIT_O"}) {
        TDataImportEngine engine;
        engine.ScriptFile = path;
        engine.Sums = &sums;
        IntFormSourceScope source(declaration, attachment);
        engine.Execute(QString::fromLatin1(type));
    }
    TDataImportEngine clearing;
    clearing.ScriptFile = path;
    clearing.Sums = &sums;
    clearing.ClearTargets = true;
    {
        IntFormSourceScope source(declaration, QString());
        clearing.Execute(QStringLiteral("TFRMPIT_D"));
    }
    (void)sums.lines();
    TDataImportEngine identity;
    identity.ScriptFile = path;
    IntFormSourceScope source(declaration, attachment);
    identity.Execute(QStringLiteral("TFRMPIT_38"));
    return 0;
}
