// Import definitions: the input is a definition, optionally followed by a line "----" and the
// data text handed to the import. The definition may carry further files for its include lines:
// a line "==> NAME" begins the file NAME (written beside the definition under a plain name), so
// includes that nest, repeat, go missing or name paths are reached. Ledger importers read an
// empty company folder; importers of stored documents find no database. Any definition must
// import or fail, never crash or hang.
#include <QDir>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "import/ImportEngine.h"
#include "import/LedgerImporters.h"

namespace {

// Keeps the name inside the folder: letters, digits, "_" and "." only (no "..", never empty).
QString PlainName(const QByteArray& raw) {
    QString name;
    for (const char c : raw.trimmed().left(40))
        if (QChar::fromLatin1(c).isLetterOrNumber() || c == '_' || c == '.') name += QChar::fromLatin1(c);
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    return name.isEmpty() || name == u"." ? QStringLiteral("x") : name;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    static QTemporaryDir dir;
    const auto [definition, text] = fuzz::split(fuzz::bytes(data, size));
    // Files of the previous input are gone, so that each input reads only its own.
    for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(old));
    QString name = QStringLiteral("fuzz.imp");
    QByteArray content;
    const auto flush = [&]() { return Write(dir.filePath(name), content); };
    for (const QByteArray& line : definition.split('\n')) {
        if (line.startsWith("==> ")) {
            if (!flush()) return 0;
            name = PlainName(line.mid(4));
            content.clear();
            continue;
        }
        content += line + '\n';
    }
    if (!flush()) return 0;
    TDataImportEngine engine;
    engine.OnImporterInitialize = [](TDataImportEngine&, TBaseDataImporter& importer, bool&) {
        if (auto* ledger = dynamic_cast<TWelkorDataImporter*>(&importer)) ledger->SetKPRPath(dir.path());
    };
    engine.ScriptFile = dir.filePath(QStringLiteral("fuzz.imp"));
    try {
        engine.Execute(FromWin1250(text));
    } catch (const std::exception&) {
        // a definition the engine refuses ends the import with its message
    }
    return 0;
}
