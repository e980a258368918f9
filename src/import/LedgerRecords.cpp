/*
 * Reads fixed-size records from the ledger program's files and decodes their fields, finds
 * particular records by identifier or NIP, resolves file names regardless of letter case, and
 * parses the ledger's INI files. LedgerRecordFile works out the record count once, when it opens
 * the file, and hands out whole records as LedgerRecord values. Every field accessor checks its
 * bounds through fits, so a short record or a bad offset gives empty or zero fields. The Find
 * functions scan records in file order, return the first match and treat any LedgerReadError as
 * "not found".
 */
#include "import/LedgerRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "util/Texts.h"

QString LedgerRecord::text(int offset) const {
    if (!fits(offset, 1)) return QString();
    // The length byte is clamped to the bytes left after it: in a 10-byte record, offset 7 with a
    // length byte of 5 gives min(5, 10 - 7 - 1) = 2 characters.
    const int length = std::min(int(quint8(bytes_[offset])), int(bytes_.size()) - offset - 1);
    return QString::fromLatin1(bytes_.constData() + offset + 1, length);
}

QString LedgerRecord::character(int offset) const {
    if (!fits(offset, 1)) return QString();
    return QString(QChar(quint8(bytes_[offset])));
}

int LedgerRecord::byte(int offset) const {
    return fits(offset, 1) ? quint8(bytes_[offset]) : 0;
}

int LedgerRecord::u16(int offset) const {
    return fits(offset, 2) ? quint8(bytes_[offset]) | (quint8(bytes_[offset + 1]) << 8) : 0;
}

qint64 LedgerRecord::id(int offset) const {
    if (!fits(offset, 8)) return 0;
    quint64 v = 0;
    // Little-endian: the loop starts at the last byte, so the byte at offset + 7 ends up most
    // significant.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(bytes_[offset + i]);
    return qint64(v);
}

double LedgerRecord::amount(int offset) const {
    if (!fits(offset, 8)) return 0;
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(bytes_[offset + i]);
    double d;
    // The eight little-endian bytes are taken as the bit pattern of a double, not converted from
    // an integer value.
    std::memcpy(&d, &v, sizeof d);
    return d;
}

void LedgerRecord::setAmount(int offset, double value) {
    if (!fits(offset, 8)) return;
    quint64 v;
    std::memcpy(&v, &value, sizeof v);
    // Writes the double's bit pattern low byte first, the inverse of amount.
    for (int i = 0; i < 8; ++i, v >>= 8)
        bytes_[offset + i] = char(v & 0xff);
}

QString LedgerRecord::date(int offset) const {
    // A date that does not fit passes all-zero parts, which the header documents as the blank
    // date.
    if (!fits(offset, 4)) return LedgerDateText(0, 0, 0);
    // The parts are the byte at offset, the byte after it and the 16-bit value at offset + 2, in
    // that order.
    return LedgerDateText(byte(offset), byte(offset + 1), u16(offset + 2));
}

// ---- files

struct LedgerRecordFile::Impl {
    QFile file;
};

LedgerRecordFile::LedgerRecordFile(const QString& path, int recordSize)
    : d_(new Impl), recordSize_(recordSize) {
    d_->file.setFileName(path);
    // count_ stays 0 when the record size is not positive or the open fails, so read then always
    // throws. Integer division drops a partial tail: a 10000-byte file of 4096-byte records counts
    // 2.
    if (recordSize_ > 0 && d_->file.open(QIODevice::ReadOnly)) count_ = d_->file.size() / recordSize_;
}

LedgerRecordFile::~LedgerRecordFile() {
    delete d_;
}

bool LedgerRecordFile::isOpen() const {
    return d_->file.isOpen();
}

LedgerRecord LedgerRecordFile::read(qint64 k) {
    if (!isOpen() || k < 0 || k >= count_) throw LedgerReadError("record out of range");
    // k is qint64, so the seek position k * recordSize_ is computed in 64 bits.
    if (!d_->file.seek(k * recordSize_)) throw LedgerReadError(d_->file.errorString().toStdString());
    QByteArray bytes = d_->file.read(recordSize_);
    // The ledger program may be shortening the file while we read it.
    if (bytes.size() != recordSize_) throw LedgerReadError("short record");
    return LedgerRecord(std::move(bytes));
}

QString LedgerFilePath(const QString& folder, const QString& name) {
    // An empty folder means the current directory, and backslashes become slashes for QDir.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : QString(folder).replace(u'\\', u'/'));
    const QString direct = dir.filePath(name);
    // The exact name is tried first, so the directory is listed only when it is missing.
    if (QFileInfo(direct).isFile()) return direct;
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    // With no match the joined path is returned anyway, and LedgerFileExists then reports false.
    return direct;
}

bool LedgerFileExists(const QString& folder, const QString& name) {
    return QFileInfo(LedgerFilePath(folder, name)).isFile();
}

LedgerRecord FindPit11Record(const QString& path, qint64 identifier) {
    try {
        LedgerRecordFile file(path, kPit11RecordSize);
        // When the file cannot be opened the count is 0, so the loop does not run and zeros are
        // returned.
        for (qint64 k = 0; k < file.count(); ++k) {
            LedgerRecord r = file.read(k);
            // id() reads the identifier at offset 0.
            if (r.id() == identifier && r.byte(8) == 0 && r.byte(12) == 1) return r;
        }
    } catch (const LedgerReadError&) {
    }
    // A read error ends the scan early and also lands here.
    return LedgerRecord::zeros(kPit11RecordSize);
}

bool FindLumpSumRecord(const QString& path, const QString& nip, LedgerRecord& record) {
    if (!QFileInfo(path).isFile()) return false;
    const QString wanted = RemoveDashes(nip);
    try {
        LedgerRecordFile file(path, kLumpSumRecordSize);
        for (qint64 k = 0; k < file.count(); ++k) {
            LedgerRecord r = file.read(k);
            // Dashes are removed on both sides, so "123-456-78-90" matches "1234567890".
            if (RemoveDashes(r.text(91)) == wanted) {
                // record is written only on a match, so on false the caller's record is unchanged.
                record = std::move(r);
                return true;
            }
        }
    } catch (const LedgerReadError&) {
    }
    return false;
}

// A file that cannot be opened counts 0 records, so this returns false without an existence check.
bool FindPit5RecordRaw(const QString& path, const QString& nip, int type, LedgerRecord& record) {
    const QString wanted = RemoveDashes(nip);
    try {
        LedgerRecordFile file(path, kPit5RecordSize);
        for (qint64 k = 0; k < file.count(); ++k) {
            LedgerRecord r = file.read(k);
            if (r.byte(13929) == type && RemoveDashes(r.text(91)) == wanted) {
                record = std::move(r);
                return true;
            }
        }
    } catch (const LedgerReadError&) {
    }
    return false;
}

// ---- INI

LedgerIni LedgerIni::load(const QString& path) {
    QFile file(path);
    // A failed open gives a LedgerIni with no sections, so every value reads empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // An INI file of a company is a few kilobytes; anything past 4 MB is not one.
    return parse(file.read(4 * 1024 * 1024));
}

LedgerIni LedgerIni::parse(const QByteArray& bytes) {
    LedgerIni ini;
    QHash<QString, QString>* current = nullptr;
    // Latin-1 maps each byte to one character U+0000..U+00FF, so no byte is lost.
    const QString text = QString::fromLatin1(bytes);
    for (QString line : text.split(u'\n')) {
        // Strips the CR of CRLF line ends.
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            // Without ']' the rest of the line is the name: "[Firma" becomes "FIRMA". A repeated
            // section name reuses its existing hash through operator[], so both sections merge.
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed().toUpper();
            current = &ini.sections_[name];
            continue;
        }
        // Key lines before the first section header are dropped.
        if (!current) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines with no '=' and lines whose first character is '='.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        // The first occurrence of a key wins, and its value is everything after the first '=',
        // untrimmed.
        if (!current->contains(key)) current->insert(key, line.mid(eq + 1));
    }
    return ini;
}

QString LedgerIni::value(const QString& section, const QString& key) const {
    // Names are stored upper-case, so section and key lookups ignore case.
    const auto s = sections_.constFind(section.toUpper());
    if (s == sections_.cend()) return QString();
    return s->value(key.toUpper());
}
