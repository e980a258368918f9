#pragma once
// Writes small ledger folders for the tests from the record layouts: a company list, a company
// folder with firmatxt.ini in CP-852, persons, PIT-11 records, month files, a lump-sum file and
// a PIT-5 file. Texts are given in Unicode and stored in CP-852 (or Mazovia when asked).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstring>

#include "util/CodePage.h"

class RecordBuilder {
public:
    explicit RecordBuilder(int size, int codePage = Cp852) : bytes(size, '\0'), codePage_(codePage) {}
    RecordBuilder& text(int offset, const QString& value) {
        const QByteArray raw = ConvertCodePage(codePage_, value).toLatin1();
        bytes[offset] = char(raw.size());
        bytes.replace(offset + 1, raw.size(), raw);
        return *this;
    }
    RecordBuilder& byte(int offset, int value) {
        bytes[offset] = char(value);
        return *this;
    }
    RecordBuilder& u16(int offset, int value) {
        bytes[offset] = char(value & 0xff);
        bytes[offset + 1] = char((value >> 8) & 0xff);
        return *this;
    }
    RecordBuilder& id(qint64 value, int offset = 0) {
        for (int i = 0; i < 8; ++i)
            bytes[offset + i] = char((quint64(value) >> (8 * i)) & 0xff);
        return *this;
    }
    RecordBuilder& amount(int offset, double value) {
        quint64 v;
        std::memcpy(&v, &value, 8);
        for (int i = 0; i < 8; ++i)
            bytes[offset + i] = char((v >> (8 * i)) & 0xff);
        return *this;
    }
    RecordBuilder& date(int offset, int day, int month, int year) {
        byte(offset, day);
        byte(offset + 1, month);
        return u16(offset + 2, year);
    }
    // An address record (224 bytes) at `offset`: country, province, municipality, street,
    // house, flat, town, postcode, post office.
    RecordBuilder& address(int offset, const QStringList& texts) {
        static const int at[] = {0, 19, 42, 69, 100, 108, 116, 143, 150, 177, 183, 196, 209};
        for (int i = 0; i < texts.size() && i < 13; ++i)
            text(offset + at[i], texts[i]);
        return *this;
    }
    QByteArray bytes;

private:
    int codePage_;
};

// A person record: NIP at 14, PESEL at 28, surname 40, first name 72, second name 95, owner
// number at 9, birth date at 164, addresses at 584 / 808.
inline RecordBuilder PersonRecord(qint64 id, int owner, const QString& surname, const QString& first,
                                  const QString& nip = QString(), const QString& pesel = QString()) {
    RecordBuilder r(2048);
    r.id(id).u16(9, owner).text(14, nip).text(28, pesel).text(40, surname).text(72, first);
    return r;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

inline void WriteRecords(const QString& path, const QList<RecordBuilder>& records) {
    QByteArray all;
    for (const RecordBuilder& r : records)
        all += r.bytes;
    WriteBytes(path, all);
}

// A month-file record with its two column entries.
inline RecordBuilder MonthEntry(int column1, double amount1, int column2, double amount2) {
    RecordBuilder r(384);
    r.byte(352, column1).amount(353, amount1).byte(361, column2).amount(362, amount2);
    return r;
}

// firmatxt.ini from Unicode text, stored in CP-852 with CR LF.
inline void WriteCompanyIni(const QString& path, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    WriteBytes(path, ConvertCodePage(Cp852, t).toLatin1());
}

// A company list record: name at 0, folder at 32, info at 41.
inline RecordBuilder CompanyRecord(const QString& name, const QString& folder, const QString& info) {
    RecordBuilder r(103);
    r.text(0, name).text(32, folder).text(41, info);
    return r;
}
