/*
 * Wraps the Firebird object interface in move-only RAII classes whose status vectors are turned
 * into fb::Error exceptions. The process-wide master interface is obtained lazily through
 * master(), which first prepares the embedded engine's lock folder. Attachment opens or creates a
 * database and hands out Transactions and prepared Statements. Statement binds QVariant parameters
 * into an input message whose layout is rebuilt only when the value types change. Cursor fetches
 * rows into a buffer and converts each column through readColumn, reading blobs inline and
 * decoding texts from WIN1250 unless they are OCTETS. Service drives the services manager by
 * exchanging lines through query, and SpbStart builds its start blocks.
 */
#include "store/Firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <unistd.h>
#include <vector>

#include "store/StoreMessages.h"
#include "util/Encoding.h"

using namespace Firebird;

namespace fb {

namespace {

// Character set ids as the engine reports them, compared against column and parameter metadata.
constexpr unsigned kCsNone = 0;
constexpr unsigned kCsOctets = 1;
constexpr unsigned kCsWin1250 = 51;

// The embedded engine keeps its lock files in one folder; the shared default (/tmp/firebird)
// belongs to whoever used it first, so each user gets a private one unless told otherwise.
void prepareEmbeddedEngine() {
    // An explicit FIREBIRD_LOCK in the environment is left alone.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Falls back to the temp folder when the runtime folder is unset or not writable.
    if (base.isEmpty() || !QFileInfo(base).isWritable()) base = QDir::tempPath();
    // The folder is named per user id: uid 1000 gives "<base>/firebird-1000".
    const QString folder = base + QStringLiteral("/firebird-%1").arg(::getuid());
    QDir().mkpath(folder);
    // Owner-only permissions, so the folder is not shared with other users.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before the engine loads; master() calls this before fb_get_master_interface.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

// Tells ShutdownEngine whether master() ever ran, so shutting down never loads the engine just to
// stop it.
std::atomic<bool> engineLoaded{false};

IMaster* master() {
    // The lambda runs once; initialisation of a local static is serialised by the language.
    static IMaster* m = [] {
        prepareEmbeddedEngine();
        engineLoaded = true;
        return fb_get_master_interface();
    }();
    return m;
}

// An embedded service (backup, restore) runs in a thread of the engine that goes on for a while
// after the service has been detached. When the last reference to the engine goes, the plugin
// manager unloads its module, and that thread then runs in unmapped code. The engine module is
// therefore pinned for the life of the process once an embedded service is used: it is never
// unloaded, and the process ends with it in place.
void pinEmbeddedEngine() {
    static const bool pinned = [] {
        IConfigManager* config = master()->getConfigManager();
        const char* folder = config ? config->getDirectory(IConfigManager::DIR_PLUGINS) : nullptr;
        // Without a plugin folder nothing is pinned; the cached result is never read.
        if (!folder) return false;
        const QByteArray path = QByteArray(folder) + "/libEngine12.so";
        // RTLD_NODELETE keeps the module mapped after its last handle goes; this handle itself is
        // never closed.
        return dlopen(path.constData(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

IUtil* util() {
    return master()->getUtilInterface();
}

// One status vector per call; errors become fb::Error.
class Status {
public:
    // Each Status takes a fresh status object from the master and disposes of it in its
    // destructor. CheckStatusWrapper records errors rather than throwing, so check() or raise()
    // must follow each call.
    Status() : status_(master()->getStatus()), wrapper_(status_) {}
    ~Status() { status_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    CheckStatusWrapper* operator->() { return &wrapper_; }
    CheckStatusWrapper* get() { return &wrapper_; }
    // Only the error bits count; warnings leave failed() false.
    bool failed() const { return (wrapper_.getState() & IStatus::STATE_ERRORS) != 0; }
    void check() {
        if (failed()) raise();
    }
    [[noreturn]] void raise() {
        char buffer[4096];
        util()->formatStatus(buffer, sizeof buffer, &wrapper_);
        const intptr_t* errors = wrapper_.getErrors();
        // The main code is the first gds argument when the vector starts with one, and 0
        // otherwise.
        intptr_t code = (errors && errors[0] == isc_arg_gds) ? errors[1] : 0;
        // Every gds code of the vector; the other arguments are skipped by their kind.
        QList<intptr_t> codes;
        for (const intptr_t* p = errors; p && *p != isc_arg_end;) {
            const intptr_t kind = p[0];
            if (kind == isc_arg_gds) codes.append(p[1]);
            // A cstring argument takes three slots (kind, length, pointer); every other kind takes
            // two.
            p += kind == isc_arg_cstring ? 3 : 2;
        }
        QString text = QString::fromLocal8Bit(buffer).trimmed();
        // An empty formatted message is replaced by a generic engine error text.
        throw Error(text.isEmpty() ? StoreMessage(StoreMsg::EngineError) : text, code, codes);
    }

private:
    IStatus* status_;
    CheckStatusWrapper wrapper_;
};

// Parameter blocks through the library's builder, released on every path.
class Xpb {
public:
    explicit Xpb(unsigned kind) {
        Status st;
        // The builder starts empty; kind chooses the DPB, TPB or SPB encoding.
        b_ = util()->getXpbBuilder(st.get(), kind, nullptr, 0);
        st.check();
    }
    ~Xpb() { b_->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    void tag(unsigned char t) {
        Status st;
        b_->insertTag(st.get(), t);
        st.check();
    }
    void text(unsigned char t, const QByteArray& value) {
        Status st;
        b_->insertBytes(st.get(), t, value.constData(), unsigned(value.size()));
        st.check();
    }
    void integer(unsigned char t, int value) {
        Status st;
        b_->insertInt(st.get(), t, value);
        st.check();
    }
    // Length and buffer are read before one check. The bytes are copied so that the builder can be
    // disposed of.
    QByteArray bytes() {
        Status st;
        unsigned len = b_->getBufferLength(st.get());
        const unsigned char* buf = b_->getBuffer(st.get());
        st.check();
        return QByteArray(reinterpret_cast<const char*>(buf), int(len));
    }

private:
    IXpbBuilder* b_ = nullptr;
};

class Provider {
public:
    // One dispatcher reference per open, create or attach call, released when the Provider goes.
    Provider() : p_(master()->getDispatcher()) {}
    ~Provider() { p_->release(); }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    IProvider* operator->() { return p_; }

private:
    IProvider* p_;
};

QByteArray dpbFor(const ConnectParams& p, bool creating) {
    Xpb dpb(IXpbBuilder::DPB);
    // An empty user or password is left out of the block entirely.
    if (!p.user.isEmpty()) dpb.text(isc_dpb_user_name, p.user.toUtf8());
    if (!p.password.isEmpty()) dpb.text(isc_dpb_password, p.password.toUtf8());
    // The connection character set kCharset is always sent; texts are encoded and decoded as
    // WIN1250 elsewhere in this file.
    dpb.text(isc_dpb_lc_ctype, kCharset);
    dpb.integer(isc_dpb_sql_dialect, p.dialect);
    // Forced writes are set only when the caller chose a value, either on or off.
    if (p.forcedWrites) dpb.integer(isc_dpb_force_write, *p.forcedWrites ? 1 : 0);
    if (creating) {
        // Page size and default character set are sent only when creating.
        if (p.pageSize > 0) dpb.integer(isc_dpb_page_size, p.pageSize);
        if (!p.defaultCharset.isEmpty()) dpb.text(isc_dpb_set_db_charset, p.defaultCharset.toLatin1());
    }
    return dpb.bytes();
}

// Meant for non-negative n: power10(2) is 100, used to undo a column scale.
int64_t power10(int n) {
    int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

QDate toDate(ISC_DATE d) {
    unsigned y = 0, m = 0, day = 0;
    util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}
QTime toTime(ISC_TIME t) {
    unsigned h = 0, m = 0, s = 0, frac = 0;
    util()->decodeTime(t, &h, &m, &s, &frac);
    // Engine fractions are tenths of a millisecond, so frac / 10 gives milliseconds; 12345 becomes
    // 1234.
    return QTime(int(h), int(m), int(s), int(frac / 10));
}
ISC_DATE fromDate(const QDate& d) {
    return util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}
ISC_TIME fromTime(const QTime& t) {
    // The reverse conversion: 123 ms becomes 1230.
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                              unsigned(t.msec() * 10));
}

QByteArray readBlobContent(IAttachment* att, ITransaction* tx, const ISC_QUAD& id) {
    Status st;
    ISC_QUAD blobId = id;
    IBlob* blob = att->openBlob(st.get(), tx, &blobId, 0, nullptr);
    st.check();
    QByteArray out;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        // Reads into a 32 KiB buffer. RESULT_SEGMENT means the buffer held only part of a longer
        // segment; both it and RESULT_OK keep the loop reading until no data or an error remains.
        int rc = blob->getSegment(st.get(), sizeof buffer, buffer, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            out.append(buffer, int(got));
            continue;
        }
        break;
    }
    // On failure the blob is closed before raising, and released if even closing fails.
    if (st.failed()) {
        Status closing;
        blob->close(closing.get());
        if (closing.failed()) blob->release();
        st.raise();
    }
    Status closing;
    blob->close(closing.get());
    // Released only when close fails; a successful close already frees the handle.
    if (closing.failed()) {
        blob->release();
        closing.raise();
    }
    return out;
}

ISC_QUAD writeBlobContent(IAttachment* att, ITransaction* tx, const QByteArray& content) {
    Status st;
    ISC_QUAD id;
    IBlob* blob = att->createBlob(st.get(), tx, &id, 0, nullptr);
    st.check();
    // Writes 32768-byte segments, so 70000 bytes go as 32768, 32768 and 4464. The loop stops at
    // the first failure.
    for (qsizetype pos = 0; pos < content.size() && !st.failed(); pos += 32768) {
        qsizetype n = qMin<qsizetype>(32768, content.size() - pos);
        blob->putSegment(st.get(), unsigned(n), content.constData() + pos);
    }
    // Empty content creates an empty blob and closes it at once.
    if (!st.failed()) blob->close(st.get());
    if (st.failed()) {
        Status cancelling;
        // On any failure the blob is cancelled rather than closed, and released if cancelling
        // fails too.
        blob->cancel(cancelling.get());
        if (cancelling.failed()) blob->release();
        st.raise();
    }
    // The id refers to a blob created in tx; bind uses it as the value of a blob parameter in that
    // same transaction.
    return id;
}

// Where and how a column lies in a fetched message; read once per statement, not per row.
struct ColumnShape {
    unsigned type = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    int scale = 0;
    unsigned charset = 0;
    int subType = 0;
    unsigned length = 0;
};

// A null meta gives no columns; metadata calls are checked once per column.
std::vector<ColumnShape> columnShapes(IMessageMetadata* meta) {
    Status st;
    const unsigned n = meta ? meta->getCount(st.get()) : 0;
    st.check();
    std::vector<ColumnShape> shapes(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnShape& c = shapes[i];
        // The low bit of a type marks a nullable column; clearing it lets readColumn's switch
        // match the plain types.
        c.type = meta->getType(st.get(), i) & ~1u;
        c.offset = meta->getOffset(st.get(), i);
        c.nullOffset = meta->getNullOffset(st.get(), i);
        c.scale = meta->getScale(st.get(), i);
        c.charset = meta->getCharSet(st.get(), i);
        c.subType = meta->getSubType(st.get(), i);
        c.length = meta->getLength(st.get(), i);
        st.check();
    }
    return shapes;
}

// Reads one column of a fetched message.
QVariant readColumn(const ColumnShape& shape, const unsigned char* buf, IAttachment* att, ITransaction* tx) {
    const unsigned type = shape.type, offset = shape.offset, nullOffset = shape.nullOffset;
    const int scale = shape.scale, subType = shape.subType;
    const unsigned charset = shape.charset, length = shape.length;
    // Each column has a 16-bit null indicator; a non-zero one gives a null QVariant.
    if (*reinterpret_cast<const int16_t*>(buf + nullOffset)) return QVariant();
    const unsigned char* p = buf + offset;
    auto text = [&](const char* data, int size) -> QVariant {
        // OCTETS stay raw bytes; every other character set, NONE included, is decoded as WIN1250.
        if (charset == kCsOctets) return QByteArray(data, size);
        return FromWin1250(QByteArray(data, size));
    };
    auto scaled = [&](int64_t v) -> QVariant {
        // Scaled integers become doubles: 12345 with scale -2 gives 123.45.
        if (scale == 0) return QVariant::fromValue<qlonglong>(v);
        return double(v) / double(power10(-scale));
    };
    switch (type) {
    case SQL_TEXT:
        // CHAR values keep their blank padding to the declared length.
        return text(reinterpret_cast<const char*>(p), int(length));
    case SQL_VARYING: {
        uint16_t n;
        // memcpy is used because message offsets need not be aligned for direct reads.
        std::memcpy(&n, p, 2);
        return text(reinterpret_cast<const char*>(p + 2), int(n));
    }
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        // Unscaled SMALLINT and INTEGER give int, while INT64 always goes through scaled and gives
        // qlonglong when unscaled.
        return scale == 0 ? QVariant(int(v)) : scaled(v);
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return scale == 0 ? QVariant(int(v)) : scaled(v);
    }
    case SQL_INT64: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, 4);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return toDate(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        return toTime(t);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return QDateTime(toDate(ts.timestamp_date), toTime(ts.timestamp_time));
    }
    case SQL_BOOLEAN:
        return bool(*p);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        // Each blob is read whole while the row is fetched, within the cursor's transaction.
        QByteArray content = readBlobContent(att, tx, id);
        // Text blobs (subtype 1) are decoded unless they are OCTETS; other blobs come back as
        // bytes.
        if (subType == 1 && charset != kCsOctets) return FromWin1250(content);
        return content;
    }
    default:
        throw Error(StoreMessage(StoreMsg::UnsupportedColumnType, type));
    }
}

struct ParamShape {
    // These are only defaults; bind overwrites them from the statement's input metadata.
    unsigned type = SQL_VARYING;
    unsigned length = 0;
    int subType = 0;
    unsigned charset = kCsNone;
    int scale = 0;
    // Compared field by field to decide whether the last message layout can be reused.
    bool operator==(const ParamShape&) const = default;
};

unsigned roundUp(unsigned n) {
    // Rounds up to a multiple of 64, at least 8: 0 gives 8, 64 stays 64, 65 gives 128.
    return qMax(8u, (n + 63u) & ~63u);
}

} // namespace

// ---------------------------------------------------------------------------------------------

Error::Error(const QString& message, intptr_t gdsCode, QList<intptr_t> codes)
    : std::runtime_error(message.toStdString()), gdsCode_(gdsCode), codes_(std::move(codes)) {}

bool Error::isLockConflict() const {
    // Any of these codes anywhere in the vector counts, not just the main one.
    for (intptr_t code : {isc_lock_timeout, isc_lock_conflict, isc_update_conflict, isc_deadlock})
        if (hasCode(code)) return true;
    return false;
}

bool Error::isConnectionLost() const {
    for (intptr_t code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                          isc_att_shutdown, isc_shutdown, isc_conn_lost, isc_net_connect_err})
        if (hasCode(code)) return true;
    return false;
}

QString QuoteLiteral(const QString& text) {
    QString t = text;
    // Doubles single quotes inside and wraps the result in quotes, so it's becomes 'it''s'.
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

// ---------------------------------------------------------------------------------------------

Attachment::~Attachment() {
    // A moved-from attachment has nothing to detach.
    if (!att_) return;
    Status st;
    att_->detach(st.get());
    // A destructor cannot throw; when detach fails, release still frees the handle.
    if (st.failed()) att_->release();
}

Attachment::Attachment(Attachment&& other) noexcept : att_(other.att_), dialect_(other.dialect_) {
    other.att_ = nullptr;
}

Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        // The old connection moves into a temporary that detaches it on leaving the block, after
        // the new handle has been taken.
        Attachment dying(std::move(*this));
        att_ = other.att_;
        dialect_ = other.dialect_;
        other.att_ = nullptr;
    }
    return *this;
}

Attachment Attachment::open(const ConnectParams& params) {
    QByteArray dpb = dpbFor(params, false);
    Provider provider;
    Status st;
    // The database name goes through QFile::encodeName, the local file-name encoding.
    IAttachment* att = provider->attachDatabase(st.get(), QFile::encodeName(params.database).constData(),
                                                unsigned(dpb.size()),
                                                reinterpret_cast<const unsigned char*>(dpb.constData()));
    st.check();
    // The dialect is kept for the statements prepared later.
    return Attachment(att, params.dialect);
}

Attachment Attachment::create(const ConnectParams& params) {
    QByteArray dpb = dpbFor(params, true);
    Provider provider;
    Status st;
    IAttachment* att = provider->createDatabase(st.get(), QFile::encodeName(params.database).constData(),
                                                unsigned(dpb.size()),
                                                reinterpret_cast<const unsigned char*>(dpb.constData()));
    st.check();
    return Attachment(att, params.dialect);
}

void Attachment::close() {
    if (!att_) return;
    IAttachment* att = att_;
    // Cleared first, so the object counts as closed even when detach throws.
    att_ = nullptr;
    Status st;
    att->detach(st.get());
    if (st.failed()) {
        att->release();
        st.raise();
    }
}

void Attachment::drop() {
    if (!att_) return;
    IAttachment* att = att_;
    att_ = nullptr;
    Status st;
    // On failure the handle is detached (or released) before the drop error is raised.
    att->dropDatabase(st.get());
    if (st.failed()) {
        Status detaching;
        att->detach(detaching.get());
        if (detaching.failed()) att->release();
        st.raise();
    }
}

Transaction Attachment::startTransaction(bool readOnly, int lockTimeoutSeconds) {
    if (!att_) throw Error(StoreMessage(StoreMsg::NoConnection));
    Xpb tpb(IXpbBuilder::TPB);
    // Read-only transactions take a concurrency snapshot; writing ones use read committed, as
    // explained below.
    tpb.tag(readOnly ? isc_tpb_read : isc_tpb_write);
    if (readOnly) {
        // A report or an export reads one consistent state of the database.
        tpb.tag(isc_tpb_concurrency);
    } else {
        // The program's one working transaction lives as long as an editor is open. It must see
        // what other workstations committed meanwhile, or saving a row another user touched
        // (a remark, say) would fail with an update conflict every time and the typed work
        // could only be dropped.
        tpb.tag(isc_tpb_read_committed);
        // rec_version reads the latest committed version of a row instead of waiting for other
        // transactions' uncommitted ones.
        tpb.tag(isc_tpb_rec_version);
    }
    // Both kinds wait on locks. A timeout applies only to writing transactions with a positive
    // value; otherwise they wait without limit.
    tpb.tag(isc_tpb_wait);
    if (!readOnly && lockTimeoutSeconds > 0) tpb.integer(isc_tpb_lock_timeout, lockTimeoutSeconds);
    QByteArray bytes = tpb.bytes();
    Status st;
    ITransaction* tx = att_->startTransaction(st.get(), unsigned(bytes.size()),
                                              reinterpret_cast<const unsigned char*>(bytes.constData()));
    st.check();
    return Transaction(tx);
}

Transaction Attachment::startListTransaction() {
    if (!att_) throw Error(StoreMessage(StoreMsg::NoConnection));
    Xpb tpb(IXpbBuilder::TPB);
    tpb.tag(isc_tpb_read);
    // Read-only and read committed, so rows fetched later reflect commits made after the cursor
    // opened.
    tpb.tag(isc_tpb_read_committed);
    tpb.tag(isc_tpb_rec_version);
    tpb.tag(isc_tpb_wait);
    QByteArray bytes = tpb.bytes();
    Status st;
    ITransaction* tx = att_->startTransaction(st.get(), unsigned(bytes.size()),
                                              reinterpret_cast<const unsigned char*>(bytes.constData()));
    st.check();
    return Transaction(tx);
}

struct Statement::Impl {
    IStatement* stmt = nullptr;
    IAttachment* att = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    unsigned type = 0;
    // Input message as last bound; rebuilt only when the value types change.
    IMessageMetadata* boundMeta = nullptr;
    std::vector<ParamShape> boundShapes;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned char> outBuf;

    // Releases the metadata it holds and frees the statement; a failed free falls back to release.
    ~Impl() {
        if (boundMeta) boundMeta->release();
        if (inMeta) inMeta->release();
        if (outMeta) outMeta->release();
        if (stmt) {
            Status st;
            stmt->free(st.get());
            if (st.failed()) stmt->release();
        }
    }

    unsigned inCount() const {
        Status st;
        unsigned n = inMeta ? inMeta->getCount(st.get()) : 0;
        st.check();
        return n;
    }

    // Fills inBuf from the values; returns the metadata describing it.
    IMessageMetadata* bind(ITransaction* tx, const QVariantList& params) {
        const unsigned n = inCount();
        // The count must match exactly; otherwise the call throws before anything is written.
        if (unsigned(params.size()) != n)
            throw Error(
                StoreMessage(StoreMsg::ParameterCount, QString::number(params.size()), QString::number(n)));
        // With no parameters there is no input message, so null metadata and no buffer.
        if (n == 0) return nullptr;
        std::vector<ParamShape> shapes(n);
        std::vector<QByteArray> data(n);
        std::vector<bool> nulls(n, false);
        Status st;
        for (unsigned i = 0; i < n; ++i) {
            // Starts from the declared type, length, subtype, character set and scale; non-blob
            // values then replace them with their own type, leaving the conversion to the engine.
            const unsigned origType = inMeta->getType(st.get(), i) & ~1u;
            const unsigned origLength = inMeta->getLength(st.get(), i);
            ParamShape& s = shapes[i];
            s.type = origType;
            s.length = origLength;
            s.subType = inMeta->getSubType(st.get(), i);
            s.charset = inMeta->getCharSet(st.get(), i);
            s.scale = inMeta->getScale(st.get(), i);
            st.check();
            const QVariant& v = params[int(i)];
            // A NULL keeps the declared shape; only its null flag is set below.
            if (v.isNull()) {
                nulls[i] = true;
                continue;
            }
            const bool isText = origType == SQL_TEXT || origType == SQL_VARYING;
            // For a blob parameter the content is written first as a new blob in tx and its 8-byte
            // id is bound. Byte arrays go as they are, other values as WIN1250 text.
            if (origType == SQL_BLOB) {
                QByteArray content =
                    v.typeId() == QMetaType::QByteArray ? v.toByteArray() : ToWin1250(v.toString());
                ISC_QUAD id = writeBlobContent(att, tx, content);
                data[i] = QByteArray(reinterpret_cast<const char*>(&id), sizeof id);
                continue;
            }
            // Subtype and scale are cleared, so a double bound to a scaled NUMERIC column is sent
            // as a plain DOUBLE.
            s.subType = 0;
            s.scale = 0;
            switch (v.typeId()) {
            case QMetaType::Bool:
                s.type = SQL_BOOLEAN;
                s.length = 1;
                data[i] = QByteArray(1, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::ULongLong: {
                // All integer kinds are sent as 64-bit, the unsigned ones through toLongLong.
                int64_t x = v.toLongLong();
                s.type = SQL_INT64;
                s.length = 8;
                data[i] = QByteArray(reinterpret_cast<const char*>(&x), 8);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                double x = v.toDouble();
                s.type = SQL_DOUBLE;
                s.length = 8;
                data[i] = QByteArray(reinterpret_cast<const char*>(&x), 8);
                break;
            }
            case QMetaType::QDate: {
                ISC_DATE d = fromDate(v.toDate());
                s.type = SQL_TYPE_DATE;
                s.length = sizeof d;
                data[i] = QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
                break;
            }
            case QMetaType::QDateTime: {
                QDateTime t = v.toDateTime();
                ISC_TIMESTAMP ts{fromDate(t.date()), fromTime(t.time())};
                s.type = SQL_TIMESTAMP;
                s.length = sizeof ts;
                data[i] = QByteArray(reinterpret_cast<const char*>(&ts), sizeof ts);
                break;
            }
            default: {
                const bool raw = v.typeId() == QMetaType::QByteArray;
                // Any other type is sent as VARCHAR: byte arrays raw with character set NONE,
                // anything else converted to WIN1250 text.
                QByteArray bytes = raw ? v.toByteArray() : ToWin1250(v.toString());
                // A value longer than 32765 bytes is refused.
                if (bytes.size() > 32765) throw Error(StoreMessage(StoreMsg::ParameterTooLong));
                s.type = SQL_VARYING;
                s.charset = raw ? kCsNone : kCsWin1250;
                // Keep the declared length where it suffices, so that one message layout
                // serves many executions.
                unsigned need = unsigned(bytes.size());
                // A declared VARCHAR(40) given 12 bytes keeps length 40. The same column given 100
                // bytes gets roundUp(100) = 128. A non-text column always uses roundUp.
                s.length = isText && origLength >= need ? qMax(origLength, 1u) : roundUp(need);
                data[i] = bytes;
                break;
            }
            }
        }
        // New metadata is built only when some shape differs from the last call, for example when
        // a parameter goes from a text value to an integer.
        if (!boundMeta || boundShapes != shapes) {
            IMetadataBuilder* builder = inMeta->getBuilder(st.get());
            st.check();
            for (unsigned i = 0; i < n && !st.failed(); ++i) {
                const ParamShape& s = shapes[i];
                builder->setType(st.get(), i, s.type);
                builder->setSubType(st.get(), i, s.subType);
                builder->setLength(st.get(), i, s.length);
                builder->setCharSet(st.get(), i, s.charset);
                builder->setScale(st.get(), i, s.scale);
            }
            // The builder is released whether or not getMetadata ran; the check then raises any
            // error from setting shapes.
            IMessageMetadata* meta = st.failed() ? nullptr : builder->getMetadata(st.get());
            builder->release();
            st.check();
            if (boundMeta) boundMeta->release();
            boundMeta = meta;
            boundShapes = shapes;
        }
        unsigned len = boundMeta->getMessageLength(st.get());
        st.check();
        // The buffer is zeroed on every call, so bytes from an earlier execution never remain.
        inBuf.assign(len, 0);
        for (unsigned i = 0; i < n; ++i) {
            unsigned off = boundMeta->getOffset(st.get(), i);
            unsigned nullOff = boundMeta->getNullOffset(st.get(), i);
            st.check();
            // -1 flags NULL and 0 a value.
            int16_t flag = nulls[i] ? -1 : 0;
            std::memcpy(inBuf.data() + nullOff, &flag, 2);
            if (nulls[i]) continue;
            const QByteArray& bytes = data[i];
            if (shapes[i].type == SQL_VARYING) {
                // A VARYING value is a two-byte length followed by its bytes; other types are
                // copied at their fixed size.
                uint16_t sz = uint16_t(bytes.size());
                std::memcpy(inBuf.data() + off, &sz, 2);
                std::memcpy(inBuf.data() + off + 2, bytes.constData(), size_t(bytes.size()));
            } else {
                std::memcpy(inBuf.data() + off, bytes.constData(), size_t(bytes.size()));
            }
        }
        return boundMeta;
    }
};

Statement Attachment::prepare(Transaction& tx, const QString& sql) {
    if (!att_) throw Error(StoreMessage(StoreMsg::NoConnection));
    // The SQL text is sent in WIN1250, the same encoding as text parameters.
    QByteArray text = ToWin1250(sql);
    Statement s;
    Status st;
    s.d->att = att_;
    s.d->stmt = att_->prepare(st.get(), tx.handle(), unsigned(text.size()), text.constData(),
                              unsigned(dialect_), IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    s.d->type = s.d->stmt->getType(st.get());
    st.check();
    s.d->inMeta = s.d->stmt->getInputMetadata(st.get());
    st.check();
    s.d->outMeta = s.d->stmt->getOutputMetadata(st.get());
    st.check();
    return s;
}

void Attachment::execute(Transaction& tx, const QString& sql, const QVariantList& params) {
    Statement s = prepare(tx, sql);
    if (s.kind() == Statement::Kind::Select)
        s.open(tx, params).close();
    else
        s.execute(tx, params);
}

QVariant Attachment::scalar(Transaction& tx, const QString& sql, const QVariantList& params) {
    Statement s = prepare(tx, sql);
    Cursor c = s.open(tx, params);
    // Only the first column of the first row is returned; no row or no column gives a null
    // QVariant.
    return c.fetch() && c.columnCount() > 0 ? c.value(0) : QVariant();
}

QList<QVariantList> Attachment::rows(Transaction& tx, const QString& sql, const QVariantList& params) {
    Statement s = prepare(tx, sql);
    Cursor c = s.open(tx, params);
    QList<QVariantList> out;
    while (c.fetch())
        out.append(c.values());
    return out;
}

qint64 Attachment::nextValue(Transaction& tx, const QString& generator, int step) {
    // Only a letter followed by letters, digits, _ or $ is accepted, since the name goes into the
    // SQL text unquoted.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(generator).hasMatch())
        throw Error(StoreMessage(StoreMsg::BadGeneratorName, generator));
    // gen_id adds step to the generator and returns the new value; step 0 reads it without a
    // change.
    return scalar(tx, QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(generator).arg(step))
        .toLongLong();
}

QByteArray Attachment::readBlob(Transaction& tx, const QByteArray& blobId) {
    // A blob id is exactly the bytes of an ISC_QUAD, as createBlob returns it.
    if (blobId.size() != int(sizeof(ISC_QUAD))) throw Error(StoreMessage(StoreMsg::BadBlobId));
    ISC_QUAD id;
    std::memcpy(&id, blobId.constData(), sizeof id);
    return readBlobContent(att_, tx.handle(), id);
}

QByteArray Attachment::createBlob(Transaction& tx, const QByteArray& content) {
    ISC_QUAD id = writeBlobContent(att_, tx.handle(), content);
    return QByteArray(reinterpret_cast<const char*>(&id), sizeof id);
}

// ---------------------------------------------------------------------------------------------

Transaction::~Transaction() {
    if (!tx_) return;
    Status st;
    // A transaction still active when destroyed is rolled back, never committed.
    tx_->rollback(st.get());
    if (st.failed()) tx_->release();
}

Transaction::Transaction(Transaction&& other) noexcept : tx_(other.tx_) {
    other.tx_ = nullptr;
}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        Transaction dying(std::move(*this));
        tx_ = other.tx_;
        other.tx_ = nullptr;
    }
    return *this;
}

void Transaction::commit() {
    if (!tx_) return;
    Status st;
    tx_->commit(st.get());
    st.check(); // a failed commit leaves the transaction to be rolled back
    // The handle is cleared only after success, so the destructor can still roll back after a
    // failed commit.
    tx_ = nullptr;
}

void Transaction::rollback() {
    if (!tx_) return;
    ITransaction* tx = tx_;
    // Cleared before the call, so a failed rollback is never attempted again.
    tx_ = nullptr;
    Status st;
    tx->rollback(st.get());
    if (st.failed()) {
        tx->release();
        st.raise();
    }
}

void Transaction::commitRetaining() {
    if (!tx_) return;
    Status st;
    tx_->commitRetaining(st.get());
    // The handle is kept: after commitRetaining the transaction stays active with its context.
    st.check();
}

// ---------------------------------------------------------------------------------------------

Statement::Statement() : d(std::make_unique<Impl>()) {}
Statement::~Statement() = default;
Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;

Statement::Kind Statement::kind() const {
    // A select for update is also reported as Select.
    switch (d->type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
        return Kind::Select;
    case isc_info_sql_stmt_insert:
        return Kind::Insert;
    case isc_info_sql_stmt_update:
        return Kind::Update;
    case isc_info_sql_stmt_delete:
        return Kind::Delete;
    case isc_info_sql_stmt_ddl:
        return Kind::Ddl;
    default:
        return Kind::Other;
    }
}

int Statement::parameterCount() const {
    return int(d->inCount());
}

QString Statement::plan() const {
    Status st;
    const char* text = d->stmt->getPlan(st.get(), false);
    st.check();
    // A null plan gives an empty string.
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

QVariantList Statement::execute(Transaction& tx, const QVariantList& params) {
    if (!tx.isActive()) throw Error(StoreMessage(StoreMsg::NoTransaction));
    IMessageMetadata* in = d->bind(tx.handle(), params);
    Status st;
    unsigned outCount = d->outMeta ? d->outMeta->getCount(st.get()) : 0;
    IMessageMetadata* out = nullptr;
    // Output is read only for non-select statements with output columns, such as an insert with a
    // returning clause; selects give their rows through open.
    if (outCount > 0 && kind() != Kind::Select) {
        out = d->outMeta;
        d->outBuf.assign(out->getMessageLength(st.get()), 0);
    }
    st.check();
    d->stmt->execute(st.get(), tx.handle(), in, in ? d->inBuf.data() : nullptr, out,
                     out ? d->outBuf.data() : nullptr);
    st.check();
    QVariantList row;
    // Returns the single output row, or an empty list when there is none.
    if (out)
        for (const ColumnShape& shape : columnShapes(out))
            row.append(readColumn(shape, d->outBuf.data(), d->att, tx.handle()));
    return row;
}

qint64 Statement::affectedRows() const {
    Status st;
    qint64 n = qint64(d->stmt->getAffectedRecords(st.get()));
    st.check();
    return n;
}

// ---------------------------------------------------------------------------------------------

struct Cursor::Impl {
    IResultSet* rs = nullptr;
    IMessageMetadata* meta = nullptr; // owned by the statement
    IAttachment* att = nullptr;
    ITransaction* tx = nullptr;
    std::vector<unsigned char> buf;
    std::vector<ColumnShape> shapes;
    QStringList names;
    QVariantList current;

    ~Impl() { closeQuietly(); }
    // Errors are swallowed; used both at the end of data and by the destructor.
    void closeQuietly() {
        if (!rs) return;
        Status st;
        rs->close(st.get());
        if (st.failed()) rs->release();
        rs = nullptr;
    }
};

Cursor::Cursor() : d(std::make_unique<Impl>()) {}
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&& other) noexcept = default;
Cursor& Cursor::operator=(Cursor&& other) noexcept = default;

Cursor Statement::open(Transaction& tx, const QVariantList& params) {
    if (!tx.isActive()) throw Error(StoreMessage(StoreMsg::NoTransaction));
    IMessageMetadata* in = d->bind(tx.handle(), params);
    Cursor c;
    Status st;
    // The cursor keeps raw handles to the statement's metadata and to the transaction, so both
    // must stay alive while it is read.
    c.d->meta = d->outMeta;
    c.d->att = d->att;
    c.d->tx = tx.handle();
    const unsigned n = d->outMeta->getCount(st.get());
    for (unsigned i = 0; i < n; ++i)
        c.d->names.append(QString::fromUtf8(d->outMeta->getAlias(st.get(), i)));
    c.d->buf.assign(d->outMeta->getMessageLength(st.get()), 0);
    st.check();
    // Shapes are computed once per cursor, so each fetch only copies and converts.
    c.d->shapes = columnShapes(d->outMeta);
    c.d->rs = d->stmt->openCursor(st.get(), tx.handle(), in, in ? d->inBuf.data() : nullptr, d->outMeta, 0);
    st.check();
    return c;
}

bool Cursor::fetch() {
    d->current.clear();
    if (!d->rs) return false;
    Status st;
    // Any result other than OK means no more rows; the cursor is then closed, and later calls
    // return false.
    int rc = d->rs->fetchNext(st.get(), d->buf.data());
    st.check();
    if (rc != IStatus::RESULT_OK) {
        d->closeQuietly();
        return false;
    }
    // Every column is converted at once, blob contents included.
    d->current.reserve(qsizetype(d->shapes.size()));
    for (const ColumnShape& shape : d->shapes)
        d->current.append(readColumn(shape, d->buf.data(), d->att, d->tx));
    return true;
}

int Cursor::columnCount() const {
    return int(d->names.size());
}
QString Cursor::columnName(int i) const {
    return d->names.value(i);
}

int Cursor::columnIndex(const QString& name) const {
    for (int i = 0; i < d->names.size(); ++i)
        if (d->names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Cursor::value(int i) const {
    // An index out of range, -1 included, gives a null QVariant.
    return d->current.value(i);
}

QVariant Cursor::value(const QString& name) const {
    int i = columnIndex(name);
    return i >= 0 ? d->current.value(i) : QVariant();
}

QVariantList Cursor::values() const {
    return d->current;
}

void Cursor::close() {
    if (!d->rs) return;
    // Cleared first, so a failed close is not attempted again.
    IResultSet* rs = d->rs;
    d->rs = nullptr;
    Status st;
    rs->close(st.get());
    if (st.failed()) {
        rs->release();
        st.raise();
    }
}

// ---------------------------------------------------------------------------------------------

Service::~Service() {
    if (!svc_) return;
    Status st;
    svc_->detach(st.get());
    if (st.failed()) svc_->release();
}

Service::Service(Service&& other) noexcept
    : svc_(other.svc_), pending_(std::move(other.pending_)), wanted_(other.wanted_) {
    other.svc_ = nullptr;
}

Service& Service::operator=(Service&& other) noexcept {
    if (this != &other) {
        Service dying(std::move(*this));
        svc_ = other.svc_;
        pending_ = std::move(other.pending_);
        wanted_ = other.wanted_;
        other.svc_ = nullptr;
    }
    return *this;
}

Service Service::attach(const QString& server, const QString& user, const QString& password) {
    Xpb spb(IXpbBuilder::SPB_ATTACH);
    if (!user.isEmpty()) spb.text(isc_spb_user_name, user.toUtf8());
    if (!password.isEmpty()) spb.text(isc_spb_password, password.toUtf8());
    QByteArray bytes = spb.bytes();
    // An empty server gives "service_mgr" on the embedded engine; otherwise "server:service_mgr".
    QByteArray name =
        (server.trimmed().isEmpty() ? QString() : server.trimmed() + u':').toUtf8() + "service_mgr";
    const bool embedded = server.trimmed().isEmpty();
    // Pinned before attaching, so the engine module stays loaded after this service ends.
    if (embedded) pinEmbeddedEngine();
    Provider provider;
    Status st;
    IService* svc = provider->attachServiceManager(st.get(), name.constData(), unsigned(bytes.size()),
                                                   reinterpret_cast<const unsigned char*>(bytes.constData()));
    st.check();
    Service service(svc);
    return service;
}

void Service::close() {
    if (!svc_) return;
    IService* svc = svc_;
    svc_ = nullptr;
    Status st;
    svc->detach(st.get());
    if (st.failed()) {
        svc->release();
        st.raise();
    }
}

namespace {
// The first clumplet of a services answer: its tag and its text.
QString serviceAnswer(IService* svc, unsigned char item, unsigned char* tagOut) {
    unsigned char buffer[16384];
    Status st;
    svc->query(st.get(), 0, nullptr, 1, &item, sizeof buffer, buffer);
    st.check();
    *tagOut = buffer[0];
    if (buffer[0] != item) return QString();
    // A two-byte little-endian length follows the tag, capped to what the buffer holds.
    unsigned len = unsigned(buffer[1]) | (unsigned(buffer[2]) << 8);
    if (len > sizeof buffer - 3) len = sizeof buffer - 3;
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer + 3), int(len));
}
} // namespace

QString Service::serverVersion() {
    if (!svc_) throw Error(StoreMessage(StoreMsg::NoServiceConnection));
    unsigned char tag = 0;
    return serviceAnswer(svc_, isc_info_svc_server_version, &tag);
}

void Service::start(const QByteArray& spb) {
    if (!svc_) throw Error(StoreMessage(StoreMsg::NoServiceConnection));
    Status st;
    svc_->start(st.get(), unsigned(spb.size()), reinterpret_cast<const unsigned char*>(spb.constData()));
    st.check();
}

bool Service::nextLine(QString& line) {
    for (;;) {
        // Without a timeout, Idle only repeats the query until a line or the end arrives.
        switch (readLine(line, 0)) {
        case Read::Line:
            return true;
        case Read::End:
            return false;
        case Read::Idle:
            break;
        }
    }
}

Service::Read Service::readLine(QString& line, int timeoutSeconds, QIODevice* input) {
    line.clear();
    if (!svc_) return Read::End;
    QByteArray send;
    const auto putLength = [&send](unsigned n) {
        send.append(char(n & 0xFF));
        send.append(char((n >> 8) & 0xFF));
    };
    // When the last answer asked for input, up to 32000 bytes, never more than were asked for, are
    // sent as a line item; an empty chunk tells the service that the input has ended.
    if (input && wanted_ > 0) {
        // Whatever the device cannot give ends the input; the action reports that itself.
        QByteArray chunk = input->read(qMin<qint64>(wanted_, 32000));
        if (chunk.size() < 0) chunk.clear();
        send.append(char(isc_info_svc_line));
        putLength(unsigned(chunk.size()));
        send.append(chunk);
    }
    // The request is answered by this call; wanted_ is set again only if the new answer asks for
    // more.
    wanted_ = 0;
    if (timeoutSeconds > 0) {
        send.append(char(isc_info_svc_timeout));
        // The timeout item is a length of 4 and then the seconds as a little-endian 4-byte value,
        // so 5 gives 05 00 00 00.
        putLength(4);
        for (int i = 0; i < 4; ++i)
            send.append(char((unsigned(timeoutSeconds) >> (8 * i)) & 0xFF));
    }
    const unsigned char lineOnly[] = {isc_info_svc_line};
    const unsigned char withInput[] = {isc_info_svc_stdin, isc_info_svc_line};
    // The stdin item is asked for only when an input device is given, so that the service can say
    // how many bytes it wants.
    const unsigned char* items = input ? withInput : lineOnly;
    const unsigned itemCount = input ? 2 : 1;
    unsigned char buffer[16384];
    Status st;
    svc_->query(st.get(), unsigned(send.size()),
                send.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(send.constData()),
                itemCount, items, sizeof buffer, buffer);
    st.check();

    bool partial = false;
    unsigned got = 0;
    const unsigned char* p = buffer;
    const unsigned char* const end = buffer + sizeof buffer;
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        // The stdin answer is a 4-byte little-endian count of the bytes wanted.
        if (tag == isc_info_svc_stdin && p + 4 <= end) {
            wanted_ =
                unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
            p += 4;
        } else if (tag == isc_info_svc_line && p + 2 <= end) {
            unsigned len = unsigned(p[0]) | (unsigned(p[1]) << 8);
            p += 2;
            len = qMin<unsigned>(len, unsigned(end - p));
            // Text accumulates in pending_ across calls until a complete answer arrives.
            pending_.append(reinterpret_cast<const char*>(p), int(len));
            got += len;
            p += len;
        } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready ||
                   tag == isc_info_truncated) {
            // A timeout, data not ready or a truncated answer means the line is incomplete;
            // pending_ is kept and Idle returned.
            partial = true;
        } else {
            break; // nothing else was asked for
        }
    }
    if (partial) return Read::Idle;
    // With no text at all, the result is Idle if the service still waits for input and End
    // otherwise.
    if (got == 0 && pending_.isEmpty()) return wanted_ > 0 ? Read::Idle : Read::End;
    // The server hands a line over with its line feed turned into a blank.
    if (pending_.endsWith(' ')) pending_.chop(1);
    line = QString::fromUtf8(pending_);
    pending_.clear();
    return Read::Line;
}

struct SpbStart::Impl {
    Xpb xpb{IXpbBuilder::SPB_START};
};

SpbStart::SpbStart(unsigned char action) : d(std::make_unique<Impl>()) {
    // The action tag comes first and options follow in call order.
    d->xpb.tag(action);
}
SpbStart::~SpbStart() = default;

SpbStart& SpbStart::text(unsigned char tag, const QString& value) {
    // Texts are encoded as local file names, the encoding paths passed to the engine need.
    d->xpb.text(tag, QFile::encodeName(value));
    return *this;
}
SpbStart& SpbStart::integer(unsigned char tag, int value) {
    d->xpb.integer(tag, value);
    return *this;
}
SpbStart& SpbStart::flag(unsigned char tag) {
    d->xpb.tag(tag);
    return *this;
}
QByteArray SpbStart::bytes() const {
    return d->xpb.bytes();
}

void ShutdownEngine() {
    // Nothing is shut down if master() never ran.
    if (!engineLoaded) return;
    Status st;
    IProvider* dispatcher = master()->getDispatcher();
    // The shutdown status is not checked, and the dispatcher is released either way.
    dispatcher->shutdown(st.get(), 0, -3 /* fb_shutrsn_app_stopped */);
    dispatcher->release();
}

} // namespace fb
