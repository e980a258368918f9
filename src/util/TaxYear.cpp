/*
 * Works out the tax year of the current data folder, and a message when something about it is
 * wrong. ParseTaxYear reads the one year line from the year file's bytes, ReadTaxYearFile adds
 * checks on the file itself, and readState combines that with the year in the folder's name.
 * state() caches the result per data folder through ReadWhenChanged. TaxYear, TaxYearProblem and
 * the name helpers therefore reread the file only when it changes.
 */
#include "util/TaxYear.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "util/Folders.h"
#include "util/ReadWhenChanged.h"
#include "util/UtilMessages.h"

namespace {

// Years a data folder may be for; anything else is a damaged file.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2099;
// Larger files are refused before being read.
constexpr qint64 kMaxYearFileSize = 64 * 1024;

struct YearState {
    int year = 0;
    QString problem;
};

YearState readState(const QString& folder, const QString& file) {
    YearState s;
    const QString name = QDir(folder).dirName();
    const int nameYear = DataFolderNameYear(name);
    // A missing folder reports only that, with year 0, even when its name holds a year.
    if (!QFileInfo(folder).isDir()) {
        s.problem = UtilMessage(UtilMsg::DataFolderMissing)
                        .arg(QString::fromLatin1(kDataFolderPrefix), QDir::toNativeSeparators(AppFolder()));
        return s;
    }
    QString problem;
    const int fileYear = file.isEmpty() ? 0 : ReadTaxYearFile(file, &problem);
    if (file.isEmpty())
        s.problem = UtilMessage(UtilMsg::YearFileMissing)
                        .arg(QString::fromLatin1(kTaxYearFileName), QDir::toNativeSeparators(folder));
    else if (fileYear == 0)
        s.problem = problem;
    else if (nameYear != 0 && nameYear != fileYear)
        s.problem = UtilMessage(UtilMsg::YearFileOtherYear)
                        .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(kTaxYearFileName))
                        .arg(fileYear);
    // A file that gave no year falls back to the folder name's year while its problem is still
    // reported; a file year that disagrees with the name wins.
    s.year = fileYear != 0 ? fileYear : nameYear;
    return s;
}

// The year of the current data folder, read again when its year file changed (or another data
// folder is in use, as in tests).
const YearState& state() {
    // Static cache keyed by folder path; readState runs on first use and whenever the year file's
    // stamp changes.
    static ReadWhenChanged<YearState> years(readState);
    const QString folder = DataFolder();
    // FindDataFile may give an empty path, which readState reports as a missing year file.
    return years.get(folder, [&] { return FindDataFile(QString::fromLatin1(kTaxYearFileName), folder); });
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
        // Blank lines and lines starting with ';' or '#' are comments.
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        // The key matches in any letter case with blanks around it; lines with other keys are
        // skipped.
        if (eq < 0 || line.left(eq).trimmed().toLower() != "rok") continue;
        // A second year line fails even when it gives the same year.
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
    // Success clears any reason left in *why.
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
    // Empty while no year is known, rather than a number computed from 0.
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
