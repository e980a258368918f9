#pragma once
// Data files read once and read again only when they changed: the year file, the list of forms.
// A file counts as changed when its time of last change or its size is not what it was when it
// was read, or when it was removed or put in place since.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What a file was when it was read; a missing file (or an empty path) has no time and size -1.
struct FileStamp {
    QString path;
    qint64 modifiedNs = 0; // time of last change, nanoseconds since the epoch
    qint64 size = -1;

    static FileStamp Of(const QString& path);
    bool operator==(const FileStamp& other) const = default;
};

// Values read from files, one per key (the data folder the file belongs to), each read again
// when its file's stamp differs from the one it was read with. Values read before stay alive as
// long as the cache does: callers may still hold references into them. Asking costs one look at
// the file read last; the file is looked for anew only when that one changed or is missing.
template <typename T> class ReadWhenChanged {
public:
    // Makes the value of `key` from the file at `path` (empty when there is none).
    using Reader = std::function<T(const QString& key, const QString& path)>;

    explicit ReadWhenChanged(Reader read) : read_(std::move(read)) {}

    // The value for `key`, read from the file `findFile` gives: as read before while that file is
    // unchanged.
    const T& get(const QString& key, const std::function<QString()>& findFile) {
        const auto it = entries_.constFind(key);
        if (it != entries_.cend() && !it->stamp.path.isEmpty() && FileStamp::Of(it->stamp.path) == it->stamp)
            return *it->value;
        FileStamp stamp = FileStamp::Of(findFile());
        if (it != entries_.cend() && it->stamp == stamp) return *it->value;
        kept_.push_back(std::make_unique<const T>(read_(key, stamp.path)));
        ++reads_;
        entries_.insert(key, Entry{std::move(stamp), kept_.back().get()});
        return *kept_.back();
    }
    // How many times a file was read (for tests).
    int reads() const { return reads_; }

private:
    struct Entry {
        FileStamp stamp;
        const T* value = nullptr;
    };
    Reader read_;
    QHash<QString, Entry> entries_;
    std::vector<std::unique_ptr<const T>> kept_;
    int reads_ = 0;
};
