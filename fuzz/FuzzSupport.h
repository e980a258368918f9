#pragma once
// What every harness shares: a quiet interaction (no question waits for an answer), the data
// folder of the source tree, and the input as text.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"

namespace fuzz {

class QuietInteraction : public Interaction {
public:
    BoxResult showBox(int, const QString&, const QString&) override { return BoxResult::No; }
    int pickFromList(const QStringList&, int, bool, const QString&) override { return -1; }
};

// Once per process: the application object, the data folder, the quiet interaction.
inline void init() {
    static bool done = false;
    if (done) return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QuietInteraction quiet;
    SetInteraction(&quiet);
    QString folder = QString::fromUtf8(DATA_FOLDER);
    folder.chop(QStringLiteral("_BIN2022/").size());
    SetAppFolder(folder);
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Texts of the program's files are Windows-1250; UTF-8 inputs reach the same code.
inline QString text(const uint8_t* data, size_t size, bool utf8 = false) {
    return utf8 ? QString::fromUtf8(bytes(data, size)) : FromWin1250(bytes(data, size));
}

} // namespace fuzz
