/*
 * Holds the fixed list of importer classes that SELECT and IMPORT lines can create. It looks them
 * up by name without regard to letter case. Each entry takes its caption from a temporary instance
 * and keeps a factory that makes fresh instances.
 */
#include "import/DocumentImporters.h"
#include "import/ImportEngine.h"
#include "import/LedgerImporters.h"

namespace {

// T() builds a short-lived instance only to read Description(). Each later call of create
// allocates a new importer that the caller owns.
template <class T> ImporterClass Entry(const char* name) {
    return {QString::fromLatin1(name), T().Description(),
            [] { return std::unique_ptr<TBaseDataImporter>(new T); }};
}

// Listed here rather than registered from each file: a static library drops files nothing refers to.
const QList<ImporterClass>& Registry() {
    // Built once, on first use, as a function-local static. The pointers FindImporterClass returns
    // point into it and stay valid for the program's life.
    static const QList<ImporterClass> classes = {
        Entry<TFormImporter>("TFormImporter"),       Entry<TFormOldImporter>("TFormOldImporter"),
        Entry<TIntFormImporter>("TIntFormImporter"), Entry<TKPRCompanyData>("TKPRCompanyData"),
        Entry<TKPREmployee>("TKPREmployee"),         Entry<TKPREmployeeOwner>("TKPREmployeeOwner"),
        Entry<TKPRCompanyOwner>("TKPRCompanyOwner"), Entry<TKPRTotal>("TKPRTotal"),
        Entry<TKPRRyczalt>("TKPRRyczalt"),           Entry<TKPRRyczaltSpolka>("TKPRRyczaltSpolka"),
        Entry<TKPRpit5_15>("TKPRpit5_15"),           Entry<TKPRDirectPit5>("TKPRDirectPit5"),
    };
    return classes;
}

} // namespace

const ImporterClass* FindImporterClass(const QString& name) {
    const QString wanted = name.trimmed();
    // A blank or all-space name never matches, so a definition that names no class gets nullptr.
    if (wanted.isEmpty()) return nullptr;
    for (const ImporterClass& c : Registry())
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QStringList RegisteredImporterNames() {
    QStringList names;
    for (const ImporterClass& c : Registry())
        names.append(c.name);
    return names;
}
