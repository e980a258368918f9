// Data files read once and again only when they changed.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "util/ReadWhenChanged.h"

namespace {

void write(const QString& path, const QByteArray& content, const QDateTime& modified) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

TEST(ReadWhenChanged, ReadsAgainOnlyWhatChanged) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.dat"), b = dir.filePath("b.dat");
    const QDateTime noon(QDate(2020, 1, 1), QTime(12, 0));
    write(a, "one", noon);
    write(b, "bee", noon);
    ReadWhenChanged<QByteArray> cache([](const QString&, const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    });

    const QByteArray& first = cache.get("A", [&] { return a; });
    EXPECT_EQ(first, "one");
    EXPECT_EQ(cache.get("A", [&] { return a; }), "one");
    EXPECT_EQ(cache.get("B", [&] { return b; }), "bee"); // another key is read for itself
    EXPECT_EQ(cache.get("B", [&] { return b; }), "bee");
    EXPECT_EQ(cache.reads(), 2);

    // The same time with another size, the same size with another time, then removed and put
    // back: each is a change; reading in between without a change reads nothing.
    const struct {
        const char* content;
        QDateTime modified;
        const char* expected;
    } steps[] = {
        {"three", noon, "three"},
        {"THREE", noon.addSecs(1), "THREE"},
        {nullptr, {}, "(none)"},
        {"back", noon, "back"},
    };
    int reads = cache.reads();
    for (const auto& step : steps) {
        if (step.content)
            write(a, step.content, step.modified);
        else
            ASSERT_TRUE(QFile::remove(a));
        EXPECT_EQ(cache.get("A", [&] { return step.content ? a : QString(); }), step.expected);
        EXPECT_EQ(cache.get("A", [&] { return step.content ? a : QString(); }), step.expected);
        EXPECT_EQ(cache.reads(), ++reads) << step.expected;
    }
    EXPECT_EQ(cache.get("B", [&] { return b; }), "bee");
    EXPECT_EQ(cache.reads(), reads);
    EXPECT_EQ(first, "one"); // what was handed out before stays as it was
}

} // namespace
