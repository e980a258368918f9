#pragma once
// Fixed-size records of the ledger program's files and the bounded reads of their fields.
// Every accessor stays inside the record: a length byte beyond the record, an offset past its
// end or a short record reads as empty or zero, never outside the bytes read.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

inline constexpr int kPersonRecordSize = 2048;
inline constexpr int kPit11RecordSize = 4096;
inline constexpr int kLedgerMonthRecordSize = 384;
inline constexpr int kLumpSumRecordSize = 13952;
inline constexpr int kPit5RecordSize = 13952;
inline constexpr int kAddressRecordSize = 224;

class LedgerRecord {
public:
    LedgerRecord() = default;
    explicit LedgerRecord(QByteArray bytes) : bytes_(std::move(bytes)) {}
    // A record of `size` zero bytes.
    static LedgerRecord zeros(int size) { return LedgerRecord(QByteArray(size, '\0')); }

    const QByteArray& bytes() const { return bytes_; }
    QByteArray& bytes() { return bytes_; }
    int size() const { return int(bytes_.size()); }

    // A length-prefixed text in the ledger's code page, held as byte values U+0000..U+00FF.
    QString text(int offset) const;
    int textLength(int offset) const { return byte(offset); }
    QString character(int offset) const; // one byte as a one-character text
    int byte(int offset) const;
    int u16(int offset) const;
    qint64 id(int offset = 0) const;
    double amount(int offset) const;
    void setAmount(int offset, double value);
    // "dd.mm.yyyy", or the blank date "  .  .    " when the parts are out of range.
    QString date(int offset) const;

private:
    bool fits(int offset, int length) const {
        return offset >= 0 && length >= 0 && qint64(offset) + length <= bytes_.size();
    }
    QByteArray bytes_;
};

// A record file opened read-only; the number of records is the file size divided by the
// record size (a partial last record is not one). Closed when destroyed.
class LedgerRecordFile {
public:
    LedgerRecordFile(const QString& path, int recordSize);
    ~LedgerRecordFile();
    LedgerRecordFile(const LedgerRecordFile&) = delete;
    LedgerRecordFile& operator=(const LedgerRecordFile&) = delete;
    bool isOpen() const;
    qint64 count() const { return count_; }
    // Record k (from 0); throws LedgerReadError when it cannot be read whole.
    LedgerRecord read(qint64 k);

private:
    struct Impl;
    Impl* d_;
    int recordSize_;
    qint64 count_ = 0;
};

class LedgerReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of a file in a folder without regard to letter case (the ledger ran on a
// case-insensitive file system); the name joined as given when nothing matches.
QString LedgerFilePath(const QString& folder, const QString& name);
bool LedgerFileExists(const QString& folder, const QString& name);

// The person's PIT-11 record (identifier equal, byte 8 zero, byte 12 one), or zeros.
LedgerRecord FindPit11Record(const QString& path, qint64 identifier);
// The first lump-sum record whose NIP (text at 91), without dashes, equals the NIP without dashes.
bool FindLumpSumRecord(const QString& path, const QString& nip, LedgerRecord& record);
// The first PIT-5 record of the NIP and declaration type (byte at 13929).
bool FindPit5RecordRaw(const QString& path, const QString& nip, int type, LedgerRecord& record);

// An INI file of the ledger: sections of "key=value" lines, in the ledger's code page (held
// as byte values). Missing file, section or key read as empty.
class LedgerIni {
public:
    static LedgerIni load(const QString& path);
    static LedgerIni parse(const QByteArray& bytes);
    QString value(const QString& section, const QString& key) const;
    int sectionCount() const { return int(sections_.size()); }

private:
    QHash<QString, QHash<QString, QString>> sections_; // upper-case names
};
