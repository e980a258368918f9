#pragma once
// What every harness shares: a quiet interaction (no question waits for an answer), the data
// folder of the source tree, and the input as text.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"

namespace fuzz {

class QuietInteraction : public Interaction {
public:
    BoxResult showBox(int, const QString&, const QString&) override { return BoxResult::No; }
    int pickFromList(const QStringList&, int, bool, const QString&) override { return -1; }
};

// Once per process: the application object (with the GUI platform where text is measured and
// pages drawn), the data folder, the quiet interaction.
inline void init(bool gui = false) {
    static bool done = false;
    if (done) return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    } else {
        static QCoreApplication app(argc, argv);
    }
    static QuietInteraction quiet;
    SetInteraction(&quiet);
    QDir folder(QString::fromUtf8(DATA_FOLDER)); // the program's folder holds the data folder
    folder.cdUp();
    SetAppFolder(folder.path());
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// An input of two parts: the text before a line "----" and the text after it (empty without).
inline std::pair<QByteArray, QByteArray> split(const QByteArray& all) {
    const qsizetype cut = all.indexOf("\n----\n");
    if (cut < 0) return {all, QByteArray()};
    return {all.left(cut), all.mid(cut + 6)};
}

// Texts of the program's files are Windows-1250; UTF-8 inputs reach the same code.
inline QString text(const uint8_t* data, size_t size, bool utf8 = false) {
    return utf8 ? QString::fromUtf8(bytes(data, size)) : FromWin1250(bytes(data, size));
}

} // namespace fuzz
