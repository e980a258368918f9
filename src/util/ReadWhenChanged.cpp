#include "util/ReadWhenChanged.h"

#include <QFile>
#include <sys/stat.h>

FileStamp FileStamp::Of(const QString& path) {
    FileStamp s;
    s.path = path;
    if (path.isEmpty()) return s;
    // One stat() call: asked on every look-up of a form type, where QFileInfo's local times cost
    // more than the look-up itself.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return s;
    s.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    s.size = qint64(info.st_size);
    return s;
}
