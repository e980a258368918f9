// The update check against a small HTTP server on loopback: version comparison, the questions
// asked, the package download with its progress panel, redirects, failures, remote help and the
// command-line check.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/UpdateCheck.h"
#include "support/CliRunner.h"
#include "support/LoopbackHttp.h"
#include "support/ScriptedInteraction.h"

namespace {
using Answer = LoopbackHttp::Answer;
// Server path of the published version text: InstallerUrl puts the installer under /ftp/ and
// VersionUrl swaps its ".exe" for ".ini", so this is the first path CheckForUpdate requests.
const QString kIni = QStringLiteral("/ftp/MorvekSumaris2022_Setup.ini");
// The package path PackageUrl derives for the published text "4,15": the comma becomes a dot in
// the file name, and the directory of the installer URL is kept.
const QString kPackage415 = QStringLiteral("/ftp/sumaris2022_4.15_amd64.deb");

// Byte i is i*7+3 cut to eight bits (3, 10, 17, ...); since 7 is odd the pattern only repeats
// every 256 bytes, so a truncated, shifted or padded copy never compares equal.
QByteArray packageBody(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// A port on which nothing listens.
quint16 closedPort() {
    // Port 0 lets the system pick a free port; closing the server again leaves a port where
    // connections are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// One UpdateCheck wired to a temporary folder, with every callback recorded, so a test can compare
// the order of page, busy, idle, open and close against a list.
struct Flow {
    // downloadBase points here, so the Aktualizacje and zdalny folders the tests look for appear
    // under this folder and vanish with the Flow.
    QTemporaryDir dir;
    UpdateCheck check;
    QStringList events; // callbacks in the order they came
    QList<TransferState> states;
    // What openFile reports back; setting it false makes the package installer look as if it
    // failed to start.
    bool openResult = true;

    explicit Flow(const QString& server) : check(InstallerUrl(server)) {
        check.downloadBase = dir.path();
        // Fixed at 4.14, so each server's published text is compared against the same installed
        // version.
        check.programVersion = QStringLiteral("4.14");
        check.idleTimeoutMs = 5000;
        check.onTransfer = [this](const TransferState& s) { states.append(s); };
        check.showUpdatePage = [this] { events << QStringLiteral("page"); };
        check.setBusy = [this](bool b) { events << (b ? QStringLiteral("busy") : QStringLiteral("idle")); };
        // Only the file name is recorded, so the expected event lists do not depend on the
        // temporary path.
        check.openFile = [this](const QString& path) {
            events << QStringLiteral("open ") + QFileInfo(path).fileName();
            return openResult;
        };
        check.closeProgram = [this] { events << QStringLiteral("close"); };
    }
    // A missing file reads as "<missing>" rather than an empty array, so it never matches an
    // expected body.
    QByteArray file(const QString& relative) const {
        QFile f(dir.filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
} // namespace

TEST(UpdateCheckTest, AddressesAndVersionComparison) {
    EXPECT_EQ(InstallerUrl(QStringLiteral("http://host.example/")),
              QStringLiteral("http://host.example/ftp/MorvekSumaris2022_Setup.exe"));
    EXPECT_EQ(InstallerUrl(QStringLiteral("host.example")),
              QStringLiteral("http://host.example/ftp/MorvekSumaris2022_Setup.exe"));
    // Only the first ".exe", in any letter case, is replaced.
    EXPECT_EQ(VersionUrl(QStringLiteral("http://h.exe.example/a.EXE")),
              QStringLiteral("http://h.ini.example/a.EXE"));
    EXPECT_EQ(VersionUrl(QStringLiteral("http://h/Setup.Exe")), QStringLiteral("http://h/Setup.ini"));
    // With no ".exe" anywhere the address is returned unchanged.
    EXPECT_EQ(VersionUrl(QStringLiteral("http://h/pakiet.deb")), QStringLiteral("http://h/pakiet.deb"));

    // Both texts are read as decimals: "4.2" is 4.20, above 4.14, and "4.9" is above "4.10" (4.1);
    // a comma counts as the decimal point, and text that is not a number is never newer.
    struct Case {
        const char* published;
        const char* program;
        bool newer;
    } cases[] = {
        {"4,15", "4.14", true},  {"4.15\r\n", "4.14", true}, {"4.14", "4.14", false},
        {"4,14", "4.14", false}, {"4.2", "4.14", true}, // decimal, not part by part
        {"4.9", "4.10", true},   {"4.13", "4.14", false},    {"wersja 5", "4.14", false},
        {"", "4.14", false},     {"<html>", "4.14", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.published), QString::fromLatin1(c.program)), c.newer)
            << c.published << " vs " << c.program;

    // The published text is trimmed and its comma turned into a dot, so " 4,15\n" gives 4.15 in
    // the name.
    EXPECT_EQ(PackageFileName(QStringLiteral(" 4,15\n")), QStringLiteral("sumaris2022_4.15_amd64.deb"));
    EXPECT_EQ(PackageFileName(QStringLiteral("5")), QStringLiteral("sumaris2022_5_amd64.deb"));
    // A server's text never becomes a path of its own.
    EXPECT_FALSE(PackageFileName(QStringLiteral("../../x")).contains(u'/'));
    // Host, port and the /ftp/ directory of the installer URL are kept; only the file name is
    // replaced.
    EXPECT_EQ(
        PackageUrl(QStringLiteral("http://h:8/ftp/MorvekSumaris2022_Setup.exe"), QStringLiteral("4,15")),
        QStringLiteral("http://h:8/ftp/sumaris2022_4.15_amd64.deb"));
}

TEST(UpdateCheckTest, NewerVersionIsDownloadedAndHandedToThePackageInstaller) {
    const QByteArray package = packageBody(5000);
    LoopbackHttp server({{kIni, {200, "4,15\r\n"}}, {kPackage415, {200, package}}});
    Flow flow(server.base());
    ScriptedInteraction person;
    // The first answer is to the download question, the second to closing the program.
    person.boxAnswers = {BoxResult::Yes, BoxResult::Yes};

    EXPECT_EQ(flow.check.CheckForUpdate(false), UpdateCheck::Outcome::Installing);
    ASSERT_EQ(person.boxes.size(), 2);
    EXPECT_EQ(person.boxes[0].kind, BoxYesNo);
    // The question quotes the published text as served, comma included, with the trailing CRLF
    // gone.
    EXPECT_EQ(person.boxes[0].text,
              QStringLiteral("Na serwerze WWW istnieje nowsza wersja programu.\n"
                             "Wersja aplikacji: 4.14\n"
                             "Wersja dostępna do pobrania: 4,15\n\n"
                             "Czy chcesz pobrać i zainstalować nowszą wersję programu?"));
    EXPECT_EQ(person.boxes[1].text,
              QStringLiteral("Zgadzasz sie na zamknięcie aplikacji i uruchomienie instatora aktualizacji?"));
    // The package lands in the Aktualizacje subfolder under the name PackageFileName gives.
    EXPECT_EQ(flow.file(QStringLiteral("Aktualizacje/sumaris2022_4.15_amd64.deb")), package);
    // Interactive: the page is already in front. The program closes only after the installer opened.
    EXPECT_EQ(flow.events, (QStringList{"busy", "idle", "open sumaris2022_4.15_amd64.deb", "close"}));
    // Exactly two requests, the version and then the package, with no retry.
    EXPECT_EQ(server.requests(), (QStringList{kIni, kPackage415}));
    // The last request is the package download, so the headers are checked on that one.
    const QByteArray head = server.lastRequestHead();
    EXPECT_TRUE(head.contains("Accept: text/html, */*")) << head.constData();
    EXPECT_TRUE(head.contains("User-Agent: Mozilla/3.0 (compatible; Sumaris 2022)")) << head.constData();
}

TEST(UpdateCheckTest, AnswersAndFailuresAlongTheWay) {
    const QByteArray package = packageBody(300);
    {
        // No to the download: nothing fetched beyond the version.
        LoopbackHttp server({{kIni, {200, "4.15"}}, {kPackage415, {200, package}}});
        Flow flow(server.base());
        ScriptedInteraction person;
        person.boxAnswers = {BoxResult::No};
        EXPECT_EQ(flow.check.CheckForUpdate(false), UpdateCheck::Outcome::DownloadDeclined);
        EXPECT_EQ(server.requests(), QStringList{kIni});
        // Declining before the download means busy was never set.
        EXPECT_TRUE(flow.events.isEmpty());
    }
    {
        // No to closing: the program keeps running, the package stays downloaded.
        LoopbackHttp server({{kIni, {200, "4.15"}}, {kPackage415, {200, package}}});
        Flow flow(server.base());
        ScriptedInteraction person;
        person.boxAnswers = {BoxResult::Yes, BoxResult::No};
        EXPECT_EQ(flow.check.CheckForUpdate(false), UpdateCheck::Outcome::InstallDeclined);
        EXPECT_EQ(flow.file(QStringLiteral("Aktualizacje/sumaris2022_4.15_amd64.deb")), package);
        // Busy and idle bracket the download; with the close declined the installer is neither
        // opened nor the program closed.
        EXPECT_EQ(flow.events, (QStringList{"busy", "idle"}));
    }
    {
        // The package is missing on the server: reported, cursor and button restored, no question.
        LoopbackHttp server({{kIni, {200, "4.15"}}});
        Flow flow(server.base());
        ScriptedInteraction person;
        person.boxAnswers = {BoxResult::Yes, BoxResult::Yes};
        EXPECT_EQ(flow.check.CheckForUpdate(false), UpdateCheck::Outcome::DownloadFailed);
        ASSERT_EQ(person.boxes.size(), 2);
        // The failure is the second box, where the close question would otherwise stand, and it
        // names the requested path.
        EXPECT_EQ(person.boxes[1].kind, BoxError);
        EXPECT_TRUE(person.boxes[1].text.contains(kPackage415)) << person.boxes[1].text.toStdString();
        EXPECT_EQ(flow.events, (QStringList{"busy", "idle"}));
    }
    {
        // The package installer cannot be started: reported, and the program does not end.
        LoopbackHttp server({{kIni, {200, "4.15"}}, {kPackage415, {200, package}}});
        Flow flow(server.base());
        // The package is downloaded and both answers are yes, but the installer does not start.
        flow.openResult = false;
        ScriptedInteraction person;
        person.boxAnswers = {BoxResult::Yes, BoxResult::Yes};
        EXPECT_EQ(flow.check.CheckForUpdate(false), UpdateCheck::Outcome::InstallFailed);
        EXPECT_FALSE(flow.events.contains(QStringLiteral("close")));
        // No handler for .deb files: the person learns where the package is and how to install it.
        const QString saved = QDir::toNativeSeparators(
            flow.dir.filePath(QStringLiteral("Aktualizacje/sumaris2022_4.15_amd64.deb")));
        // The warning gives the saved path in native separators and the apt command with that path
        // in quotes.
        EXPECT_EQ(person.boxes.last().kind, BoxWarning);
        EXPECT_TRUE(person.boxes.last().text.startsWith("Pakiet aktualizacji został zapisany w pliku:\n" +
                                                        saved + "\n"))
            << person.boxes.last().text.toStdString();
        EXPECT_TRUE(person.boxes.last().text.contains("sudo apt install \"" + saved + "\""));
    }
}

TEST(UpdateCheckTest, SilentCheckShowsOnlyANewerVersionAndThenTheUpdatePage) {
    const QString upToDate =
        QStringLiteral("Aktualizacja nie jest wymagana.\n"
                       "Na komputerze zainstalowano najnowszą dostępną wersję aplikacji.");
    const QString failed =
        QStringLiteral("Błąd sprawdzania dostępnej do pobrania wersji.\n"
                       "Upewnij się, że masz połączenie z internetem.\n"
                       "Jeżeli sytuacja będzie się powtarzać, skontaktuj się dystrybutorem "
                       "programu.");
    // Four servers: the same version, a page that is not a number, nothing served at all, and a
    // port where nothing listens.
    LoopbackHttp same({{kIni, {200, "4.14"}}});
    LoopbackHttp notANumber({{kIni, {200, "<html>wersja</html>"}}});
    LoopbackHttp missing({});
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    struct Case {
        QString server;
        UpdateCheck::Outcome outcome;
        int kind;
        QString text;
    } cases[] = {
        {same.base(), UpdateCheck::Outcome::UpToDate, BoxInfo, upToDate},
        {notANumber.base(), UpdateCheck::Outcome::UpToDate, BoxInfo, upToDate},
        {missing.base(), UpdateCheck::Outcome::CheckFailed, BoxWarning, failed},
        {unreachable, UpdateCheck::Outcome::CheckFailed, BoxWarning, failed},
    };
    for (const Case& c : cases) {
        // Every case runs interactive and silent, each with a fresh Flow, so events and folders
        // start empty.
        for (bool silent : {false, true}) {
            Flow flow(c.server);
            ScriptedInteraction person;
            EXPECT_EQ(flow.check.CheckForUpdate(silent), c.outcome) << c.server.toStdString();
            // The Aktualizacje folder exists after every check, even one that downloaded nothing
            // or failed.
            EXPECT_TRUE(QDir(flow.dir.filePath(QStringLiteral("Aktualizacje"))).exists());
            if (silent) {
                // A silent check shows no box for "up to date" or for a failure.
                EXPECT_TRUE(person.boxes.isEmpty()) << c.server.toStdString();
            } else {
                ASSERT_EQ(person.boxes.size(), 1) << c.server.toStdString();
                EXPECT_EQ(person.boxes[0].kind, c.kind);
                EXPECT_EQ(person.boxes[0].text, c.text);
            }
        }
    }

    // A newer version found silently: asked, then the update page comes forward before the download.
    LoopbackHttp newer({{kIni, {200, "4,15"}}, {kPackage415, {200, packageBody(10)}}});
    Flow flow(newer.base());
    ScriptedInteraction person;
    // Yes to the download, no to closing, so the check ends as InstallDeclined after the package
    // is saved.
    person.boxAnswers = {BoxResult::Yes, BoxResult::No};
    EXPECT_EQ(flow.check.CheckForUpdate(true), UpdateCheck::Outcome::InstallDeclined);
    EXPECT_EQ(person.boxes.size(), 2);
    // In silent mode "page" comes first, before busy, because the update page is not yet in front.
    EXPECT_EQ(flow.events, (QStringList{"page", "busy", "idle"}));
}

TEST(UpdateCheckTest, RedirectsAreFollowed) {
    const QByteArray package = packageBody(777);
    // Each Answer gives status, body and a redirect target; the 302 carries a body of its own, the
    // 301 an empty one.
    LoopbackHttp server({{kIni, {302, "moved", "/nowe/wersja.ini"}},
                         {QStringLiteral("/nowe/wersja.ini"), {200, "4.15"}},
                         {kPackage415, {301, {}, "/pakiety/sumaris.deb"}},
                         {QStringLiteral("/pakiety/sumaris.deb"), {200, package}}});
    Flow flow(server.base());
    ScriptedInteraction person;
    person.boxAnswers = {BoxResult::Yes, BoxResult::Yes};
    EXPECT_EQ(flow.check.CheckForUpdate(false), UpdateCheck::Outcome::Installing);
    // The redirect's own body never lands in the file.
    EXPECT_EQ(flow.file(QStringLiteral("Aktualizacje/sumaris2022_4.15_amd64.deb")), package);
    // Both the original paths and the redirect targets are requested, in order.
    EXPECT_EQ(server.requests(),
              (QStringList{kIni, "/nowe/wersja.ini", kPackage415, "/pakiety/sumaris.deb"}));
}

TEST(UpdateCheckTest, ProgressPanelFollowsTheTransfer) {
    const int size = 300000;
    const QByteArray package = packageBody(size);
    const QString info = QStringLiteral("Pobieranie pliku z internetu..... Czekaj cierpliwie....");
    LoopbackHttp server(
        {{QStringLiteral("/z"), {200, package}}, {QStringLiteral("/bez"), {200, package, {}, false}}});
    for (bool withLength : {true, false}) {
        Flow flow(server.base());
        const QString path = flow.dir.filePath(QStringLiteral("plik"));
        // Download is called on its own, so no questions are asked and no version is fetched.
        ASSERT_TRUE(flow.check.Download(QUrl(server.base() + (withLength ? "/z" : "/bez")), path).ok);
        EXPECT_EQ(flow.file(QStringLiteral("plik")), package);

        const QList<TransferState>& s = flow.states;
        // States may come before the transfer starts; the first one carrying the info text marks
        // its start.
        qsizetype start = -1;
        for (qsizetype i = 0; i < s.size() && start < 0; ++i)
            if (s[i].info == info) start = i;
        ASSERT_GE(start, 0);
        // With a known length the maximum is the full size, 300000; without one it is 0.
        EXPECT_EQ(s[start].maximum, withLength ? size : 0);
        EXPECT_EQ(s[start].position, 0);
        if (withLength) {
            EXPECT_EQ(s[start].status, QStringLiteral("Przesyłanie: 300000"));
        }
        // At least the start, one progress state and the final reset.
        ASSERT_GE(s.size(), start + 3);
        // The state before the final reset carries the totals, e.g. "300000 bajtów z 300000
        // bajtów." at position 300000.
        const TransferState& last = s[s.size() - 2];
        if (withLength) {
            EXPECT_EQ(last.status, QStringLiteral("300000 bajtów z 300000 bajtów."));
            EXPECT_EQ(last.position, size);
        } else {
            // Without a known total the position stays 0 and only the byte count is shown.
            EXPECT_EQ(last.status, QStringLiteral("300000 bytes."));
            EXPECT_EQ(last.position, 0);
        }
        // Between the start and the final reset the position never goes backwards.
        for (qsizetype i = start + 1; i + 1 < s.size(); ++i)
            EXPECT_GE(s[i].position, s[i - 1].position);
        // The final state clears the panel: status "gotowe", position 0, no info text.
        EXPECT_EQ(s.last().status, QStringLiteral("gotowe"));
        EXPECT_EQ(s.last().position, 0);
        EXPECT_TRUE(s.last().info.isEmpty());
    }
}

TEST(UpdateCheckTest, RemoteHelpToolIsFetchedOnceAndABrokenFetchLeavesNoTool) {
    const QByteArray tool = packageBody(1234);
    const QString toolPath = QStringLiteral("/serwis/pliki/pomoc_amd64.deb");
    {
        LoopbackHttp server({{toolPath, {200, tool}}});
        Flow flow(server.base());
        ScriptedInteraction person;
        EXPECT_TRUE(flow.check.StartRemoteHelp());
        // The second call reuses the saved tool: one request in all, yet it is opened twice.
        EXPECT_TRUE(flow.check.StartRemoteHelp());
        EXPECT_EQ(server.requests(), QStringList{toolPath});
        EXPECT_EQ(flow.file(QStringLiteral("zdalny/pomoc_amd64.deb")), tool);
        EXPECT_EQ(flow.events, (QStringList{"open pomoc_amd64.deb", "open pomoc_amd64.deb"}));
        EXPECT_TRUE(person.boxes.isEmpty());
    }
    {
        LoopbackHttp server({});
        Flow flow(server.base());
        ScriptedInteraction person;
        // Nothing is served, so the call fails with one error box and opens nothing.
        EXPECT_FALSE(flow.check.StartRemoteHelp());
        ASSERT_EQ(person.boxes.size(), 1);
        EXPECT_EQ(person.boxes[0].kind, BoxError);
        EXPECT_TRUE(flow.events.isEmpty());
        // A failed fetch leaves no partial file in the zdalny folder.
        EXPECT_TRUE(QDir(flow.dir.filePath(QStringLiteral("zdalny"))).isEmpty());
    }
}

TEST(UpdateCheckTest, CommandLineExitStatus) {
    LoopbackHttp newer({{kIni, {200, "4,15"}}});
    LoopbackHttp same({{kIni, {200, "4.14"}}});
    LoopbackHttp notANumber({{kIni, {200, "brak"}}});
    // --url takes the installer address; the version and package addresses are derived from it.
    const QString installer = QStringLiteral("/ftp/MorvekSumaris2022_Setup.exe");
    struct Case {
        QString url;
        int status;
        QByteArray out;
    } cases[] = {
        {newer.base() + installer, 1,
         "published: 4,15\ninstalled: 4.14\na newer version is available: " +
             (newer.base() + kPackage415).toUtf8() + "\n"},
        {same.base() + installer, 0, "published: 4.14\ninstalled: 4.14\nno update needed\n"},
        {notANumber.base() + installer, 0,
         "published: brak\ninstalled: 4.14\nthe published version is not a number; no update\n"},
        {QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) + installer, 2, ""},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCliTool({"--utf8", "update", "check", "--url", c.url});
        EXPECT_EQ(r.status, c.status) << c.url.toStdString() << r.err.constData();
        EXPECT_EQ(r.out, c.out);
        if (c.status == 2) {
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
            EXPECT_TRUE(r.err.contains("cannot be reached")) << r.err.constData();
        }
    }
    // An unknown update subcommand is also status 2 with one error line.
    const CliResult bad = RunCliTool({"update", "verify"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.count('\n'), 1);
}

// What a hostile or broken server sends for the version: a huge text, one that trickles in for
// ever, control characters. Each ends in a plain failure or a clean text, never a hang.
TEST(UpdateCheckTest, HostileVersionAnswersAreBounded) {
    {
        // One byte over kMaxVersionBytes is enough to fail the fetch.
        LoopbackHttp server({{kIni, {200, QByteArray(UpdateCheck::kMaxVersionBytes + 1, '4')}}});
        Flow flow(server.base());
        // Preset text shows that a failed fetch clears the output rather than leaving it
        // untouched.
        QString text = QStringLiteral("untouched");
        const FetchResult r = flow.check.FetchVersion(&text);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("dłuższa"))) << r.error.toStdString();
        EXPECT_TRUE(text.isEmpty());
    }
    {
        // One byte every 50 ms keeps the idle timer from firing; the deadline still ends it.
        Answer drip(200);
        drip.dripMs = 50;
        LoopbackHttp server({{kIni, drip}});
        Flow flow(server.base());
        // Idle timeout 1000 ms is far above the 50 ms drip, so only the 1500 ms deadline can end
        // this fetch.
        flow.check.idleTimeoutMs = 1000;
        flow.check.versionDeadlineMs = 1500;
        QString text;
        const FetchResult r = flow.check.FetchVersion(&text);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("brak odpowiedzi"))) << r.error.toStdString();
    }
    {
        // The length 13 is given because the body holds a NUL; the control bytes are removed, the
        // printable "[2J" is kept and the CRLF is dropped.
        LoopbackHttp server({{kIni, {200, QByteArray("4.15\x1b[2J\x07\0\x9b\r\n", 13)}}});
        Flow flow(server.base());
        QString text;
        ASSERT_TRUE(flow.check.FetchVersion(&text).ok);
        EXPECT_EQ(text, QStringLiteral("4.15[2J"));
        // The command line prints the same cleaned text, so no control byte reaches the terminal.
        const CliResult r = RunCliTool({"update", "check", "--url", InstallerUrl(server.base())});
        EXPECT_NE(r.status, 2) << r.err.constData();
        EXPECT_FALSE(r.out.contains('\x1b'));
        EXPECT_FALSE(r.out.contains('\0'));
        EXPECT_TRUE(r.out.startsWith("published: 4.15[2J\n")) << r.out.constData();
    }
}
