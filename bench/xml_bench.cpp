// Export and local validation of a PIT-37 with PIT/O (two children), PIT/D and PIT-2K, and of a
// PIT-36 with eight attachments (goal: at most 200 ms). The schemas are our test schemas over the
// shipped shared schemas (the forms' own 2022 schemas are not at hand); they import the same
// shared types the real ones do. The batch export of 1,000 stored declarations by the
// command-line tool (goal: at most 20 s) runs the built sumaris-cli on a database made here.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>

#include "store/DatabaseCreation.h"
#include "store/Firebird.h"
#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlValidation.h"

namespace {

// The namespace the PIT-37 benchmark hands to validation; the PIT-36 benchmark takes its namespace
// from the export result instead.
const QString kNamespace = QStringLiteral("http://crd.gov.pl/wzor/2023/03/13/12275/");

// Stored declaration text as one "box=value" pair per CRLF line. It is exported as it stands here,
// and batchDatabase stores it for each odd-numbered declaration after replacing the "=Kowalski"
// line with a surname of its own.
const QString kDeclaration = QStringLiteral(
    "1=12345678903\r\n2=98765432109\r\n5=2022\r\n6=0\r\n506=1\r\n606=0\r\n706=0\r\n10=1\r\n509=1435\r\n"
    "12=Kowalski\r\n13=Jan\r\n14=05.03.1980\r\n16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n19=PROSTA\r\n"
    "20=1\r\n21=2\r\n22=WARSZAWA\r\n23=00-001\r\n24=Kowalska\r\n25=Anna\r\n26=01.01.1982\r\n28="
    "MAZOWIECKIE\r\n"
    "29=WARSZAWA\r\n30=WARSZAWA\r\n32=1\r\n34=WARSZAWA\r\n35=00-001\r\n52=85000\r\n53=3000\r\n54=82000\r\n"
    "55=0\r\n56=4200\r\n87=60000\r\n88=3000\r\n89=57000\r\n90=0\r\n91=2900\r\n122=11000\r\n123=8000\r\n"
    "124=1000\r\n127=120000\r\n129=120000\r\n130=9000\r\n133=2224\r\n135=6776\r\n137=6776\r\n138=0\r\n"
    "139=324\r\n147=0000012345\r\n148=101.64\r\n152=1\r\n154=1\r\n155=1\r\n559=1\r\n160=Jan Kowalski\r\n"
    "561=PL\r\n162=PLN\r\n163=PL61109010140000071219812874\r\n164=1\r\n564=1\r\n");

// Three attachments, each a type code and a text in the same box=value layout. The PIT-37 export
// gets all of them, and batchDatabase stores them under every PIT-37 master row.
const QList<StoredAttachment> kAttachments = {
    {QStringLiteral("TFRMPIT_O"),
     QStringLiteral(
         "1=12345678903\r\n2=98765432109\r\n4=1\r\n5=Kowalski\r\n6=Jan\r\n7=05.03.1980\r\n"
         "8=Kowalska\r\n9=Anna\r\n10=01.01.1982\r\n11=1000\r\n53=1000\r\n1012=1000\r\n"
         "201=22222222222\r\n205=1112.04\r\n301=\r\n302=Zofia\r\n303=Kowalska\r\n304=01.02.2015\r\n"
         "305=1112.04\r\n")},
    {QStringLiteral("TFRMPIT_D"),
     QStringLiteral(
         "1=12345678903\r\n4=Kowalski\r\n5=Jan\r\n6=05.03.1980\r\n10=A\r\n14=200\r\n27=B\r\n35=7\r\n")},
    {QStringLiteral("TFRMPIT_2K"),
     QStringLiteral(
         "1=12345678903\r\n3=Kowalski\r\n4=Jan\r\n5=05.03.1980\r\n209=1\r\n10=Adres\r\n12=2021\r\n")},
};

// The shipped repository with the test fixtures' registry mirror laid over it (the attachment
// parts of the test schemas, imported by their registry addresses).
const QString kFixtureRegistry = QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/registry");
// Returns true only when both cp commands exit with 0. The second copy, after &&, runs only if the
// first succeeded, and "/." copies the registry folder's contents into repo rather than the folder
// itself.
bool copyRepository(const QString& repo) {
    const QString shipped = QStringLiteral(SOURCE_ROOT "/data/_BIN2022/Repozytorium");
    return std::system(("cp -r '" + shipped + "' '" + repo + "' && cp -r '" + kFixtureRegistry + "/.' '" +
                        repo + "/'")
                           .toLocal8Bit()
                           .constData()) == 0;
}

// The static dir and repo are initialised on the first call, so every later call reuses the same
// copy. If the copy fails, the lambda throws, the static is left uninitialised, and the next call
// tries again.
XmlValidationOptions localOptions() {
    static QTemporaryDir dir;
    static const QString repo = [] {
        const QString r = dir.filePath(QStringLiteral("Repozytorium"));
        if (!copyRepository(r)) throw std::runtime_error("cannot copy the repository");
        return r;
    }();
    // Each call returns fresh options that point at the one shared copy.
    XmlValidationOptions o;
    o.localRepository = true;
    o.repositoryFolder = repo;
    return o;
}

const QString kSchema = QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/test_pit37.xsd");

// Times export and validation together; ExportOnly times export alone, so the difference between
// the two is the validation's cost.
void ExportAndValidate(benchmark::State& state) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    const XmlValidationOptions options = localOptions();
    for (auto _ : state) {
        const XmlExportResult r =
            ExportDeclarationXml(QStringLiteral("TFRMPIT_37"), kDeclaration, kAttachments);
        const XmlValidationResult v =
            ValidateXmlData(kSchema, QString::fromUtf8(r.xml), true, kNamespace, options);
        // After SkipWithError the state ends the loop, and the run reports the validator's
        // message.
        if (!v.valid()) state.SkipWithError(XmlErrorMessage(v).toUtf8().constData());
        // Keeps the validation result from being optimised away.
        benchmark::DoNotOptimize(v.status);
    }
}
// No Iterations given, so the library picks the count.
BENCHMARK(ExportAndValidate)->Unit(benchmark::kMillisecond);

void ExportOnly(benchmark::State& state) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    for (auto _ : state) {
        const XmlExportResult r =
            ExportDeclarationXml(QStringLiteral("TFRMPIT_37"), kDeclaration, kAttachments);
        benchmark::DoNotOptimize(r.xml.size());
    }
}
BENCHMARK(ExportOnly)->Unit(benchmark::kMillisecond);

// Stored PIT-36 text; batchDatabase uses it for every even-numbered declaration, with its surname
// line replaced.
const QString kPit36 = QStringLiteral(
    "1=12345678903\r\n5=2022\r\n6=1\r\n10=1\r\n609=1435\r\n12=Kowalski\r\n13=Jan\r\n14=05.03.1980\r\n"
    "16=MAZOWIECKIE\r\n17=WARSZAWA\r\n18=WARSZAWA\r\n20=1\r\n22=WARSZAWA\r\n23=00-001\r\n36=1\r\n89=50000\r\n"
    "90=20000\r\n91=30000\r\n220=30000\r\n256=4000\r\n318=1200\r\n520=0000012345\r\n521=100\r\n");

// The person boxes of an attachment; birth 0 for a form that asks for no date of birth.
QString person(int first, int surname, int birth = 0) {
    // Example: person(4, 3) gives lines "1=1234567890", "4=Jan" and "3=Kowalski"; person(5, 4, 6)
    // also adds "6=05.03.1980".
    QString text = QStringLiteral("1=1234567890\r\n%1=Jan\r\n%2=Kowalski\r\n").arg(first).arg(surname);
    if (birth) text += QStringLiteral("%1=05.03.1980\r\n").arg(birth);
    return text;
}

// Five groups of four boxes for companies, numbered from i. For i = 1 the boxes are 111, 112, 118
// and 119; for i = 5 they are 511, 512, 518 and 519.
QList<StoredAttachment> pit36Attachments() {
    QString rows;
    for (int i = 1; i <= 5; ++i)
        rows += QStringLiteral("%1=1234567890\r\n%2=Spółka %3\r\n%4=1000\r\n%5=100\r\n")
                    .arg(100 * i + 11)
                    .arg(100 * i + 12)
                    .arg(i)
                    .arg(100 * i + 18)
                    .arg(100 * i + 19);
    // Eight attachments. TFRMORD_ZU is the only one that carries no person boxes.
    return {
        {QStringLiteral("TFRMPIT_B"),
         person(4, 3) + QStringLiteral("5=80000\r\n6=30000\r\n7=50000\r\n9=20000\r\n") + rows},
        {QStringLiteral("TFRMPIT_BM"), person(4, 3) + QStringLiteral("8=100\r\n")},
        {QStringLiteral("TFRMPIT_Z"), person(4, 3) + QStringLiteral("5=A\r\n6=1000\r\n11=2\r\n12=500\r\n")},
        {QStringLiteral("TFRMPIT_D"), person(5, 4, 6) + QStringLiteral("10=A\r\n14=200\r\n")},
        {QStringLiteral("TFRMPIT_M"), person(4, 3) + QStringLiteral("6=100\r\n42=1\r\n")},
        {QStringLiteral("TFRMPIT_O"),
         person(6, 5, 7) + QStringLiteral("4=1\r\n11=100\r\n171=1234567890\r\n174=100\r\n")},
        {QStringLiteral("TFRMPIT_ZG"), person(4, 3, 5) + QStringLiteral("7=DE\r\n8=100\r\n")},
        {QStringLiteral("TFRMORD_ZU"), QStringLiteral("13=Wyjaśnienie\r\n")},
    };
}

const QString kSchema36 = QStringLiteral(SOURCE_ROOT "/tests/xml/fixtures/test_pit36.xsd");

void ExportAndValidatePit36With8Attachments(benchmark::State& state) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    const XmlValidationOptions options = localOptions();
    const QList<StoredAttachment> attachments = pit36Attachments();
    for (auto _ : state) {
        // Unlike the PIT-37 benchmark, the namespace for validation comes from r.namespaceUri.
        const XmlExportResult r = ExportDeclarationXml(QStringLiteral("TFRMPIT_36"), kPit36, attachments);
        const XmlValidationResult v =
            ValidateXmlData(kSchema36, QString::fromUtf8(r.xml), true, r.namespaceUri, options);
        if (!v.valid()) state.SkipWithError(XmlErrorMessage(v).toUtf8().constData());
        benchmark::DoNotOptimize(v.status);
    }
}
BENCHMARK(ExportAndValidatePit36With8Attachments)->Unit(benchmark::kMillisecond);

// 1,000 declarations (PIT-37 and PIT-36 in turn), each PIT-36 with its eight attachments.
QString batchDatabase(const QTemporaryDir& dir) {
    // Called once, outside the timed loop. Every row is inserted through one prepared statement
    // inside a single transaction, committed only at the end.
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    const QString path = dir.filePath(QStringLiteral("batch.fb"));
    const CreationOutcome outcome =
        RunCreationScripts(DatabaseTarget{QString(), path, "SYSDBA", "plumtrees"});
    if (!outcome.ok) throw std::runtime_error(outcome.errors.join(u'\n').toStdString());
    fb::ConnectParams cp;
    cp.database = path;
    cp.user = QStringLiteral("SYSDBA");
    cp.password = QStringLiteral("plumtrees");
    cp.forcedWrites = false;
    fb::Attachment att = fb::Attachment::open(cp);
    fb::Transaction tx = att.startTransaction();
    fb::Statement insert = att.prepare(
        tx, QStringLiteral("insert into FORMS (FOR_ID, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, FOR_TYP, "
                           "FOR_DANE, FOR_MASTER_ID, FOR_SERIES) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QList<StoredAttachment> attachments = pit36Attachments();
    int id = 0;
    // Ids follow on across masters and their attachments. For example, n = 1 is a PIT-37 with id 1
    // and attachments 2 to 4, and n = 2 is a PIT-36 with id 5 and attachments 6 to 13. That gives
    // 500 × 4 + 500 × 9 = 6,500 rows.
    for (int n = 1; n <= 1000; ++n) {
        const bool pit36 = n % 2 == 0;
        const QString surname = QStringLiteral("Kowalski%1").arg(n);
        QString text = pit36 ? kPit36 : kDeclaration;
        // Gives each declaration's text the same distinct surname that goes into FOR_NAZWISKO.
        text.replace(QStringLiteral("=Kowalski\r\n"), u'=' + surname + QStringLiteral("\r\n"));
        const int master = ++id;
        // Master rows get a null FOR_MASTER_ID; attachment rows carry their master's id.
        insert.execute(tx, {master, QStringLiteral("12345678903"), surname, QStringLiteral("Jan"),
                            pit36 ? QStringLiteral("TFRMPIT_36") : QStringLiteral("TFRMPIT_37"), text,
                            QVariant(), QStringLiteral("0;0;")});
        const QList<StoredAttachment>& list = pit36 ? attachments : kAttachments;
        for (const StoredAttachment& a : list)
            insert.execute(tx, {++id, QStringLiteral("12345678903"), surname, QStringLiteral("Jan"),
                                a.typeCode, a.text, master, QStringLiteral("0;0;")});
    }
    // Moves the generator to the last id used (6,500), so that ids generated later start after the
    // inserted rows.
    att.execute(tx, QStringLiteral("set generator GEN_FORMS_ID to %1").arg(id));
    tx.commit();
    return path;
}

// The database and the repository are built before the loop, so only the tool's run is timed.
void BatchExport1000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = batchDatabase(dir);
    // A local repository holding our test schemas under the forms' names.
    const QString repo = dir.filePath(QStringLiteral("repo"));
    if (!copyRepository(repo)) state.SkipWithError("cannot copy the repository");
    // QFile::copy does not overwrite, so each schema lands only where the repository has no file
    // of that name.
    QFile::copy(kSchema, repo + QStringLiteral("/frmPit_37.xsd"));
    QFile::copy(kSchema36, repo + QStringLiteral("/frmPit_36.xsd"));
    const QString cli = QStringLiteral(SOURCE_ROOT "/build/bin/sumaris-cli");
    int run = 0;
    // Sums the user and system time of child processes already waited for. For example, 2 s plus
    // 500,000 µs gives 2.5.
    const auto childCpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    // Measured before the loop, so the counter at the end holds only the exports' own time.
    const double cpuBefore = childCpu();
    for (auto _ : state) {
        // A fresh output folder for each iteration, so the count of files below sees only this
        // run's files.
        const QString out = dir.filePath(QStringLiteral("out%1").arg(run++));
        // The tool's standard output goes to a log file named after the output folder.
        const QString command =
            QStringLiteral("'%1' --utf8 export --db '%2' --all -o '%3' --repository '%4' > '%3.log'")
                .arg(cli, db, out, repo);
        const int status = std::system(command.toLocal8Bit().constData());
        // Each of the 1,000 declarations must become exactly one file.
        const qsizetype files = QDir(out).entryList(QDir::Files).size();
        if (files != 1000) state.SkipWithError("not every declaration was written");
        // Status 1 names a document that did not validate.
        if (status != 0) state.SkipWithError("a document did not validate (see the .log)");
    }
    state.counters["declarations"] = 1000;
    // The tool's own processor time: the wall time above includes waiting for a shared machine.
    state.counters["cli_cpu_s"] = childCpu() - cpuBefore;
}
// Reported in seconds, with one iteration of the whole batch.
BENCHMARK(BatchExport1000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
