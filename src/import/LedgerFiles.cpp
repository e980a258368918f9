/*
 * Reads the ledger's files of fixed-size records. LedgerText decodes one length-prefixed text
 * field. ReadCompanyList reads the company list record by record into name, folder and info, and
 * FindCompany searches those entries as the picker does. Open, read and size failures go into the
 * list's error text instead of being thrown.
 */
#include "import/LedgerFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "import/ImportMessages.h"
#include "util/CodePage.h"
#include "util/Encoding.h"
#include "util/Folders.h"

QString LedgerText(const QByteArray& record, int offset, int capacity, int codePage) {
    if (offset < 0 || offset >= record.size()) return QString();
    // The first byte holds the length, capped by the field's capacity and by the bytes left in the
    // record. For example, a length byte of 40 with capacity 30 reads 30 characters from offset+1.
    const int length = std::min({int(quint8(record[offset])), capacity, int(record.size()) - offset - 1});
    // Page 1 and 2 texts are held as byte values U+0000..U+00FF.
    const QString raw = QString::fromLatin1(record.constData() + offset + 1, length);
    return ConvertFrom(codePage, CpWindows1250, raw, capacity);
}

LedgerCompanyList ReadCompanyList(const QString& path, int codePage) {
    LedgerCompanyList list;
    // A missing file gives an empty list with no error; only a file that exists but cannot be read
    // gives one.
    if (!QFileInfo::exists(path)) return list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        list.error = ImportMessage(ImportMsg::CompanyListUnreadable, path, file.errorString());
        return list;
    }
    for (;;) {
        const QByteArray record = file.read(kCompanyRecordSize);
        if (record.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                list.error = ImportMessage(ImportMsg::CompanyListReadError, path, file.errorString());
            break;
        }
        // A short last record ends the list with a message, and the complete records read before
        // it are kept.
        if (record.size() < kCompanyRecordSize) {
            list.error = ImportMessage(ImportMsg::CompanyListTruncated, path, QString::number(record.size()),
                                       QString::number(kCompanyRecordSize));
            break;
        }
        list.companies.append({LedgerText(record, 0, 30, codePage), LedgerText(record, 32, 7, codePage),
                               LedgerText(record, 41, 8, codePage)});
    }
    return list;
}

LedgerCompanyList ReadCompanyListOf(const QString& ledgerFolder, int codePage) {
    if (ledgerFolder.trimmed().isEmpty()) return {};
    const QString path = FindDataFile(QString::fromLatin1(kCompanyListFile), ledgerFolder);
    if (path.isEmpty()) return {};
    return ReadCompanyList(path, codePage);
}

int FindCompany(const QList<LedgerCompany>& companies, const QString& text) {
    if (text.isEmpty()) return -1;
    const QString wanted = UpperCase1250(text);
    for (int i = 0; i < companies.size(); ++i)
        if (UpperCase1250(companies[i].name + companies[i].folder).contains(wanted)) return i;
    return -1;
}
