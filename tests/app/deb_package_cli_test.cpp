// The Debian package as a user gets it: built by CPack, unpacked into a folder the user cannot
// write, and run from there by a user who is not root, with a fresh home: the command-line tool
// creates the default database and exports a declaration, the window program starts and ends.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RunResult {
    int status = -1;
    QByteArray out, err;
};

// Runs a program and waits for it; a program that does not start or end is a failure.
RunResult run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {},
              int timeoutMs = 240000) {
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A user id without an account and its group: nobody's files but its own fresh home are its.
constexpr uid_t kThrowawayUid = 47113;

class DebPackage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QFile::setPermissions(scratch.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup);
    }

    // The command that runs a program of the unpacked package as the user of the test.
    QStringList asUser(const QString& program, const QStringList& args) const {
        if (::getuid() != 0) return QStringList{program} + args;
        return QStringList{QStringLiteral("--reuid=%1").arg(kThrowawayUid),
                           QStringLiteral("--regid=%1").arg(kThrowawayUid), QStringLiteral("--clear-groups"),
                           program} +
               args;
    }
    RunResult runAsUser(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                        int timeoutMs = 120000) {
        const QStringList command = asUser(program, args);
        if (::getuid() != 0) return run(command[0], command.mid(1), env, timeoutMs);
        return run(QStringLiteral("setpriv"), command, env, timeoutMs);
    }

    QTemporaryDir scratch;
};

TEST_F(DebPackage, UnpackedRunsAsAUserWithAFreshHome) {
    const QString build = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    const QString config = build + QStringLiteral("/CPackConfig.cmake");
    if (!QFileInfo::exists(config)) GTEST_SKIP() << "no CPack configuration in " << build.toStdString();
    for (const char* tool : {"cpack", "dpkg-deb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (::getuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "running as root and setpriv is missing: no way to become a user who is not root";

    // The package, built apart from the build's own CPack folder.
    const QString packages = scratch.filePath(QStringLiteral("cpack"));
    const RunResult packed =
        run(QStringLiteral("cpack"), {QStringLiteral("--config"), config, QStringLiteral("-G"),
                                      QStringLiteral("DEB"), QStringLiteral("-B"), packages});
    ASSERT_EQ(packed.status, 0) << packed.out.toStdString() << packed.err.toStdString();
    const QStringList debs = QDir(packages).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << packed.out.toStdString();
    const QString deb = packages + u'/' + debs[0];

    const QString root = scratch.filePath(QStringLiteral("root"));
    const RunResult unpacked = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err.toStdString();

    // What a desktop package holds.
    const QString opt = root + QStringLiteral("/opt/sumaris2022/");
    for (const char* file : {"sumaris", "sumaris-cli", "_BIN2022/Menu.dat", "_BIN2022/help"})
        EXPECT_TRUE(QFileInfo::exists(opt + QString::fromLatin1(file))) << file;
    for (const char* program : {"sumaris", "sumaris-cli"}) {
        const QFileInfo link(root + QStringLiteral("/usr/bin/") + QString::fromLatin1(program));
        EXPECT_TRUE(link.isSymLink()) << program;
        EXPECT_EQ(link.symLinkTarget(), QStringLiteral("/opt/sumaris2022/") + QString::fromLatin1(program));
    }
    QFile desktop(root + QStringLiteral("/usr/share/applications/sumaris2022.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    for (const char* line : {"Type=Application", "Exec=sumaris", "Icon=sumaris2022", "Name=Sumaris 2022"})
        EXPECT_TRUE(entry.contains(QByteArray(line) + '\n')) << line;
    EXPECT_TRUE(
        QFileInfo::exists(root + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/sumaris2022.svg")));

    // The unpacked program is the user's to read and run, never to write.
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("go-w,a+rX"), root}).status,
              0);
    if (::getuid() != 0) {
        ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), root}).status,
                  0);
    }

    // A fresh home, the user's own.
    const QString home = scratch.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/run")));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::getuid() == 0) {
        ASSERT_EQ(run(QStringLiteral("chown"),
                      {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kThrowawayUid), home})
                      .status,
                  0);
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("PATH"), root + QStringLiteral("/usr/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));

    const QString cli = opt + QStringLiteral("sumaris-cli");
    const RunResult help = runAsUser(cli, {QStringLiteral("--help")}, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("db create [PATH]")) << help.out.toStdString();

    // Both programs have a manual page; the tool's page has a section for every verb its
    // --help lists.
    const QString man1 = root + QStringLiteral("/usr/share/man/man1/");
    const auto manual = [&](const char* page) -> QString {
        const QString file = man1 + QString::fromLatin1(page) + QStringLiteral(".1.gz");
        EXPECT_TRUE(QFileInfo(file).isFile()) << page;
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty()) return {};
        QProcessEnvironment manEnv = QProcessEnvironment::systemEnvironment();
        manEnv.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        manEnv.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        manEnv.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
        const RunResult shown = run(QStringLiteral("man"), {QStringLiteral("-l"), file}, manEnv);
        EXPECT_EQ(shown.status, 0) << page << shown.err.toStdString();
        EXPECT_TRUE(shown.err.isEmpty()) << page << shown.err.toStdString();
        return QString::fromUtf8(shown.out);
    };
    const QString guiPage = manual("sumaris");
    const QString cliPage = manual("sumaris-cli");
    if (!cliPage.isEmpty()) {
        EXPECT_TRUE(guiPage.contains(QStringLiteral("sumaris-cli(1)")));
        EXPECT_TRUE(cliPage.contains(QStringLiteral("sumaris(1)")));
        QStringList verbs;
        const QRegularExpression verb(QStringLiteral("^  sumaris-cli \\[--utf8\\] (\\S+)"),
                                      QRegularExpression::MultilineOption);
        for (auto it = verb.globalMatch(QString::fromUtf8(help.out)); it.hasNext();)
            if (const QString v = it.next().captured(1); !verbs.contains(v)) verbs << v;
        EXPECT_TRUE(verbs.contains(QStringLiteral("export"))) << help.out.toStdString();
        // Both say what --utf8 changes (document texts) and what it leaves (reports are UTF-8).
        EXPECT_TRUE(QString::fromUtf8(help.out).contains(
            QRegularExpression(QStringLiteral("^--utf8: \\S"), QRegularExpression::MultilineOption)))
            << help.out.toStdString();
        EXPECT_TRUE(cliPage.contains(QRegularExpression(QStringLiteral("\\n\\s+--utf8\\s+\\S"))))
            << cliPage.toStdString();
        for (const QString& v : verbs)
            EXPECT_TRUE(cliPage.contains(QStringLiteral("\n   ") + v + u'\n'))
                << "no section for " << v.toStdString();
    }

    // No path: the database the window program opens, in the user's data folder.
    const RunResult created = runAsUser(cli, {QStringLiteral("db"), QStringLiteral("create")}, env);
    ASSERT_EQ(created.status, 0) << created.out.toStdString() << created.err.toStdString();
    const QString database = home + QStringLiteral("/.local/share/Morvek/Sumaris2022/_Sumaris2022.FB");
    EXPECT_TRUE(created.out.startsWith("database: " + database.toUtf8() + '\n')) << created.out.toStdString();
    EXPECT_TRUE(QFileInfo(database).isFile());
    EXPECT_TRUE(created.out.contains("tax offices: 400"));

    // An export, written into the user's folder.
    QFile doc(home + QStringLiteral("/pit37.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n509=1435\r\n12=\xA3\xB9"
              "cka\r\n13=Ewa\r\n14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n20=1\r\n"
              "22=WARSZAWA\r\n23=00-001\r\n138=0\r\n139=0\r\n");
    doc.close();
    QFile::setPermissions(doc.fileName(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const QString xml = home + QStringLiteral("/out.xml");
    const RunResult exported =
        runAsUser(cli,
                  // What is held here is where the package writes, not the form's checks.
                  {QStringLiteral("export"), QStringLiteral("TFRMPIT_37"), doc.fileName(),
                   QStringLiteral("--force"), QStringLiteral("-o"), xml},
                  env);
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(QFileInfo(xml).size() > 0);

    // The window program starts on that database and ends on a termination request, writing its
    // settings into the fresh home: everything it keeps lives there.
    QProcess window;
    window.setProcessEnvironment(env);
    const QStringList command = asUser(opt + QStringLiteral("sumaris"), {});
    window.start(::getuid() == 0 ? QStringLiteral("setpriv") : command[0],
                 ::getuid() == 0 ? command : command.mid(1));
    ASSERT_TRUE(window.waitForStarted(10000));
    EXPECT_FALSE(window.waitForFinished(8000)) << window.readAllStandardError().toStdString();
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit) << window.readAllStandardError().toStdString();
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.config/Morvek/Sumaris.ini")));

    // Nothing was written beside the program.
    const QStringList programFolder = QDir(opt).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(programFolder, (QStringList{"_BIN2022", "sumaris", "sumaris-cli"}));
}

} // namespace
