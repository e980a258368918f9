#pragma once
// The program's forms are listed in the data folder: a test that works in a scratch data folder
// of its own puts the shipped list there first.
#include <QDir>
#include <QFile>
#include <QString>

#include "forms/FormTypes.h"

inline bool CopyShippedFormTypes(const QString& dataFolder) {
    QDir().mkpath(dataFolder);
    const QString target = QDir(dataFolder).filePath(FormTypesFileName());
    QFile::remove(target);
    return QFile::copy(QStringLiteral(SOURCE_ROOT "/data/_BIN2022/") + FormTypesFileName(), target);
}
