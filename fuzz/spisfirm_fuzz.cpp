// The ledger program's company list (spisfirm.dat) in both code pages, then a search in it.
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "import/LedgerFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    // The folder is static and outlives each input; the file is truncated on open, so a short
    // input never keeps the tail of a longer one written before it.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kCompanyListFile));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(fuzz::bytes(data, size));
    }
    // The same file is read once with 1 and once with 2 as the code page, so a list that decodes
    // one way is also searched and walked the other way.
    for (int codePage = 1; codePage <= 2; ++codePage) {
        const LedgerCompanyList list = ReadCompanyListOf(dir.path(), codePage);
        (void)FindCompany(list.companies, QStringLiteral("A"));
        for (const LedgerCompany& c : list.companies)
            (void)c.name.size();
    }
    // The raw bytes also go to LedgerText directly; the second call passes int(size / 2), e.g. 7
    // for a 15-byte input, so it starts inside the bytes, not at their start.
    const QByteArray record = fuzz::bytes(data, size);
    (void)LedgerText(record, 0, 30, 1);
    (void)LedgerText(record, int(size / 2), 255, 2);
    return 0;
}
