#include "util/TaxYear.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "util/Folders.h"
#include "util/UtilMessages.h"

namespace {

// Years a data folder may be for; anything else is a damaged file.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2099;
constexpr qint64 kMaxYearFileSize = 64 * 1024;

struct YearState {
    QString folder;
    QDateTime modified;
    qint64 size = -1;
    int year = 0;
    QString problem;
};

YearState readState() {
    YearState s;
    s.folder = DataFolder();
    const QString name = QDir(s.folder).dirName();
    const int nameYear = DataFolderNameYear(name);
    if (!QFileInfo(s.folder).isDir()) {
        s.problem = UtilMessage(UtilMsg::DataFolderMissing)
                        .arg(QString::fromLatin1(kDataFolderPrefix), QDir::toNativeSeparators(AppFolder()));
        return s;
    }
    const QString file = FindDataFile(QString::fromLatin1(kTaxYearFileName), s.folder);
    const QFileInfo info(file);
    s.modified = info.lastModified();
    s.size = info.size();
    QString problem;
    const int fileYear = file.isEmpty() ? 0 : ReadTaxYearFile(file, &problem);
    if (file.isEmpty())
        s.problem = UtilMessage(UtilMsg::YearFileMissing)
                        .arg(QString::fromLatin1(kTaxYearFileName), QDir::toNativeSeparators(s.folder));
    else if (fileYear == 0)
        s.problem = problem;
    else if (nameYear != 0 && nameYear != fileYear)
        s.problem = UtilMessage(UtilMsg::YearFileOtherYear)
                        .arg(QDir::toNativeSeparators(s.folder), QString::fromLatin1(kTaxYearFileName))
                        .arg(fileYear);
    s.year = fileYear != 0 ? fileYear : nameYear;
    return s;
}

const YearState& state() {
    static YearState cached;
    static bool read = false;
    // Read again when the data folder or its year file changed (another folder in tests).
    const QString folder = DataFolder();
    bool fresh = read && cached.folder == folder;
    if (fresh) {
        const QFileInfo info(FindDataFile(QString::fromLatin1(kTaxYearFileName), folder));
        fresh = info.lastModified() == cached.modified && (info.exists() ? info.size() : -1) == cached.size;
    }
    if (!fresh) {
        cached = readState();
        read = true;
    }
    return cached;
}

} // namespace

int ParseTaxYear(const QByteArray& content, QString* why) {
    const auto fail = [&](const QString& reason) {
        if (why) *why = reason;
        return 0;
    };
    // The year and its key are plain ASCII; comments may be in any code page.
    int year = 0;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed().toLower() != "rok") continue;
        if (year != 0) return fail(UtilMessage(UtilMsg::YearGivenTwice));
        const QString text = QString::fromLatin1(line.mid(eq + 1).trimmed());
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        if (!fourDigits.match(text).hasMatch())
            return fail(UtilMessage(UtilMsg::YearNotAYear).arg(text.left(40)));
        year = text.toInt();
        if (year < kFirstYear || year > kLastYear)
            return fail(UtilMessage(UtilMsg::YearOutOfRange).arg(year).arg(kFirstYear).arg(kLastYear));
    }
    if (year == 0) return fail(UtilMessage(UtilMsg::YearLineMissing));
    if (why) why->clear();
    return year;
}

int ReadTaxYearFile(const QString& path, QString* problem) {
    QString why;
    QFile f(path);
    int year = 0;
    if (!f.open(QIODevice::ReadOnly))
        why = UtilMessage(UtilMsg::YearFileUnreadable).arg(f.errorString());
    else if (f.size() > kMaxYearFileSize)
        why = UtilMessage(UtilMsg::YearFileTooLarge);
    else
        year = ParseTaxYear(f.readAll(), &why);
    if (problem)
        *problem = year != 0 ? QString()
                             : UtilMessage(UtilMsg::YearFileDamaged).arg(QDir::toNativeSeparators(path), why);
    return year;
}

int DataFolderNameYear(const QString& folderName) {
    static const QRegularExpression pattern(
        QStringLiteral("^%1([0-9]{4})$").arg(QString::fromLatin1(kDataFolderPrefix)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(folderName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int TaxYear() {
    return state().year;
}

QString TaxYearText(int yearsBack) {
    const int year = TaxYear();
    return year == 0 ? QString() : QString::number(year - yearsBack);
}

QString TaxYearProblem() {
    return state().problem;
}

QString ProgramYearName() {
    return QStringLiteral("Sumaris") + TaxYearText();
}

QString ProgramTitle() {
    return QStringLiteral("Sumaris ") + TaxYearText();
}
