// The organisation list (and the tax office list, read the same way): decoded, split as CSV and
// read by column titles.
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "store/ReferenceLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opp.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(fuzz::bytes(data, size));
    }
    try {
        int duplicates = 0;
        (void)ReadOrganisationList(path, &duplicates);
    } catch (const ListFileError&) {
    }
    try {
        (void)ReadTaxOfficeList(path);
    } catch (const ListFileError&) {
    }
    (void)ParseCsv(DecodeListFile(fuzz::bytes(data, size)), u',');
    return 0;
}
