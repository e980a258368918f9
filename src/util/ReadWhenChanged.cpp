#include "util/ReadWhenChanged.h"

#include <QFileInfo>

FileStamp FileStamp::Of(const QString& path) {
    FileStamp s;
    s.path = path;
    if (path.isEmpty()) return s;
    const QFileInfo info(path);
    if (!info.exists()) return s;
    s.modified = info.lastModified();
    s.size = info.size();
    return s;
}
