// Creating a database with all its rows, and loading an organisation list of 10,000 rows.
// Goal: each at most 3 s.
//
// The store at an office's scale: 100,000 documents of 400 lines (70,000 declarations and their
// attachments, bulk-inserted), on the embedded engine and on a Firebird server on loopback
// started here. Each step the people of an office take: open the registry on its first screen,
// scroll to its end, open one document, save one, filter by a surname; and one, four and eight
// writers saving at once, each on its own connection. Scrolling: the End key (the list's length
// and its last screen), a screen on from a row shown, a jump into the middle.
// Goals: every single step at most 50 ms embedded and 100 ms on the server; eight writers
// together at least three times the documents per second of one.
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

#include "../tests/support/BulkDocuments.h"
#include "../tests/support/FirebirdServer.h"
#include "forms/FormDocument.h"

#include "store/Dane.h"
#include "store/DatabaseCreation.h"
#include "store/DocumentCounter.h"
#include "store/Firebird.h"
#include "store/GlobalKonfig.h"
#include "store/ReferenceLists.h"
#include "util/Folders.h"

namespace {

DatabaseTarget target(const QString& path) {
    return DatabaseTarget{QString(), path, "SYSDBA", "plumtrees"};
}

void createDatabase(const QString& path) {
    const CreationOutcome outcome = RunCreationScripts(target(path));
    if (!outcome.ok) throw std::runtime_error(outcome.errors.join(u'\n').toStdString());
}

void BM_CreateDatabase(benchmark::State& state) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    int n = 0;
    QTemporaryDir dir;
    for (auto _ : state)
        createDatabase(dir.filePath(QStringLiteral("db%1.fb").arg(n++)));
}
BENCHMARK(BM_CreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

// Synthetic rows shaped like the published list (semicolons, Windows-1250).
QString writeSyntheticList(const QTemporaryDir& dir, int rows) {
    QByteArray csv = "Lp.;Numer KRS;Nazwa organizacji;Wojew\xF3\x64ztwo;Miejscowo\x9C\xE6\r\n";
    for (int i = 1; i <= rows; ++i)
        csv += QStringLiteral("%1;%2;FUNDACJA TESTOWA NR %1 \"PR\xD3\x42\x41\";MAZOWIECKIE;MIASTO %3\r\n")
                   .arg(i)
                   .arg(i * 37 + 11)
                   .arg(i % 500)
                   .toLatin1();
    const QString path = dir.filePath(QStringLiteral("opp.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        throw std::runtime_error("cannot write list");
    return path;
}

void BM_LoadOppList10000(benchmark::State& state) {
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("opp.fb"));
    createDatabase(db);
    const QString list = writeSyntheticList(dir, 10000);
    fb::ConnectParams p;
    p.database = db;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("plumtrees");
    fb::Attachment att = fb::Attachment::open(p);
    for (auto _ : state) {
        const OppLoadResult r = LoadOppList(att, list); // replaces the previous load
        if (r.loaded != 10000) state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_LoadOppList10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The filled database, once per run; the server works on a copy of its own.
struct Office {
    QTemporaryDir dir;
    QString embedded;
    std::unique_ptr<TestServer> server;
    QString serverPath;
    std::string serverFailure;
};

Office& office() {
    static Office o;
    static bool ready = [] {
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        o.embedded = o.dir.filePath(QStringLiteral("office.fb"));
        createDatabase(o.embedded);
        {
            fb::ConnectParams cp;
            cp.database = o.embedded;
            cp.user = QStringLiteral("SYSDBA");
            cp.password = QStringLiteral("plumtrees");
            cp.forcedWrites = false;
            fb::Attachment att = fb::Attachment::open(cp);
            FillDocuments(att, BulkDocuments{});
            // Index statistics as a database in use has them (they were taken on an empty table).
            fb::Transaction tx = att.startTransaction();
            const QList<QVariantList> names =
                att.rows(tx, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where "
                                            "RDB$RELATION_NAME = 'FORMS'"));
            for (const QVariantList& n : names)
                att.execute(tx, QStringLiteral("set statistics index %1").arg(n.value(0).toString()));
            tx.commit();
        }
        {
            // Saves are measured as the office has them: written through to the disk.
            fb::ConnectParams cp;
            cp.database = o.embedded;
            cp.user = QStringLiteral("SYSDBA");
            cp.password = QStringLiteral("plumtrees");
            cp.forcedWrites = true;
            fb::Attachment::open(cp).close();
        }
        // Layouts are read once, before writers on several threads ask for them.
        for (const char* type : {"TFRMPIT_37", "TFRMPIT_36", "TFRMPIT_28", "TFRMPIT_38", "TFRMPIT_39",
                                 "TFRMPIT_36L", "TFRMPIT_4R"})
            FormDocument::create(QString::fromLatin1(type));
        try {
            o.server = std::make_unique<TestServer>();
            o.serverPath = o.server->folder() + QStringLiteral("/office.fb");
            if (!QFile::copy(o.embedded, o.serverPath)) throw std::runtime_error("cannot copy the database");
        } catch (const std::exception& e) {
            o.serverFailure = e.what();
            o.server.reset();
        }
        return true;
    }();
    (void)ready;
    return o;
}

// Argument 0: embedded; 1: on the loopback server.
bool configure(benchmark::State& state, TGlobalKonfig& konfig) {
    Office& o = office();
    konfig.Uzytkownik = QStringLiteral("SYSDBA");
    konfig.Haslo = QStringLiteral("plumtrees");
    if (state.range(0) == 0) {
        konfig.BazaDanych = o.embedded;
        return true;
    }
    if (!o.server) {
        state.SkipWithError(o.serverFailure.c_str());
        return false;
    }
    konfig.AdresSieciowySerwera = o.server->address();
    konfig.BazaDanych = o.serverPath;
    return true;
}

const QString kByName = QStringLiteral("FOR_NAZWISKO ASC");

// A workstation's data module on the office's database (embedded or on the server, as the
// benchmark's argument says); empty when the server could not be started.
struct Workstation {
    TGlobalKonfig konfig;
    std::unique_ptr<TDane> dane;
    explicit Workstation(benchmark::State& state) {
        if (!configure(state, konfig)) return;
        dane = std::make_unique<TDane>(konfig);
        dane->OpenDatabase();
    }
    explicit operator bool() const { return dane != nullptr; }
};

void BM_OpenRegistryFirstScreen(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    for (auto _ : state) {
        dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QString());
        if (dane.Forms().recordCount() < 40) state.SkipWithError("no first screen");
    }
    state.counters["rows_read"] = dane.Forms().recordCount();
    state.SetLabel(dane.DocumentListPlan().toStdString());
}
BENCHMARK(BM_OpenRegistryFirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first screen of the registry sorted by each of its columns, either way (the grid's titles):
// argument 1 picks the order.
const char* const kOrders[] = {"FOR_NIP ASC",
                               "FOR_NIP DESC",
                               "FOR_NAZWISKO ASC",
                               "FOR_NAZWISKO DESC",
                               "FOR_TYP ASC",
                               "FOR_TYP DESC",
                               "FOR_DATA_WYPELNIENIA ASC",
                               "FOR_DATA_WYPELNIENIA DESC",
                               "FOR_FIRMA ASC",
                               "FOR_FIRMA DESC",
                               "FOR_UWAGI ASC",
                               "FOR_UWAGI DESC"};
void BM_SortedFirstScreen(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    const QString order = QString::fromLatin1(kOrders[state.range(1)]);
    for (auto _ : state) {
        dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), order, QString());
        if (dane.Forms().recordCount() < 40) state.SkipWithError("no first screen");
    }
    state.SetLabel((order + QStringLiteral(": ") + dane.DocumentListPlan()).toStdString());
}
BENCHMARK(BM_SortedFirstScreen)
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, 11, 1)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The list's length for the registry's scroll bar: counted on a connection of its own while the
// first screen is shown (Firebird visits every row to count them), so nobody waits for it unless
// the End key is pressed within that time.
void BM_CountApart(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QString());
    int total = 0;
    for (auto _ : state)
        total = CountDocumentsApart(*dane.DocumentCountApart());
    state.counters["rows_listed"] = total;
}
BENCHMARK(BM_CountApart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The End key in the registry, the list's length known: its last screen, read through the
// descending index.
void BM_ScrollToEnd(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QString());
    const int total = CountDocumentsApart(*dane.DocumentCountApart());
    for (auto _ : state)
        if (dane.DocumentsAt(total - 100, 100, total).size() != 100) state.SkipWithError("no last screen");
    state.counters["rows_listed"] = total;
}
BENCHMARK(BM_ScrollToEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The End key pressed at once after the list opened: the list read anew, its length counted
// and its last screen read, one after the other (the worst case).
void BM_OpenAndScrollToEnd(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    int total = 0;
    for (auto _ : state) {
        dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QString());
        total = dane.DocumentCount();
        if (dane.DocumentsAt(total - 100, 100, total).size() != 100) state.SkipWithError("no last screen");
    }
    state.counters["rows_listed"] = total;
}
BENCHMARK(BM_OpenAndScrollToEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// Scrolling on a screen from a row shown (down from the first screen, up from the last).
void BM_ScrollOnFromARow(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QString());
    const int total = dane.DocumentCount();
    const QList<FormRow> first = dane.DocumentsAt(0, 100, total);
    const QList<FormRow> last = dane.DocumentsAt(total - 100, 100, total);
    int i = 0;
    for (auto _ : state) {
        const bool down = i++ % 2 == 0;
        const QList<FormRow> rows =
            down ? dane.DocumentsAfter(&first.last(), 100) : dane.DocumentsBefore(&last.first(), 100);
        if (rows.size() != 100) state.SkipWithError("no screen");
    }
}
BENCHMARK(BM_ScrollOnFromARow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// A jump into the middle of the list (the scroll bar dragged there): read by place, the rows
// before it walked through the index.
void BM_JumpToTheMiddle(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QString());
    const int total = dane.DocumentCount();
    for (auto _ : state)
        if (dane.DocumentsAt(total / 2, 100, total).size() != 100) state.SkipWithError("no screen");
}
BENCHMARK(BM_JumpToTheMiddle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenOneDocument(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    dane.QueryDocuments(QStringLiteral("TFRMPIT_37"), QString(), kByName, QString());
    auto form = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    int i = 0;
    for (auto _ : state) {
        dane.Forms().moveTo(i++ % 50);
        dane.LoadDocument(*form, false);
    }
}
BENCHMARK(BM_OpenOneDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SaveOne(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    dane.QueryDocuments(QStringLiteral("TFRMPIT_37"), QString(), kByName, QString());
    auto form = FormDocument::create(QStringLiteral("TFRMPIT_37"));
    dane.LoadDocument(*form, false);
    int i = 0;
    for (auto _ : state) {
        form->SetFieldText(13, QStringLiteral("JAN%1").arg(i++));
        dane.SaveDocument(false, *form, false);
        dane.CommitAndRefresh(true);
    }
}
BENCHMARK(BM_SaveOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FilterBySurname(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    for (auto _ : state)
        dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QStringLiteral("kowalczyk1"));
    state.counters["rows_read"] = dane.Forms().recordCount();
    if (dane.Forms().recordCount() == 0) state.SkipWithError("nothing listed");
    state.SetLabel(dane.DocumentListPlan().toStdString());
}
BENCHMARK(BM_FilterBySurname)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// A text many names begin with (an eighth of the declarations): read through the name index.
void BM_FilterByALetter(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    for (auto _ : state)
        dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName, QStringLiteral("n"));
    if (dane.Forms().recordCount() == 0) state.SkipWithError("nothing listed");
    state.SetLabel(dane.DocumentListPlan().toStdString());
}
BENCHMARK(BM_FilterByALetter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// A surname nobody has: every row is looked at, none is shown.
void BM_FilterMatchingNothing(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    for (auto _ : state)
        dane.QueryDocuments(QStringLiteral("TFRMPIT_ALL"), QString(), kByName,
                            QStringLiteral("nieistniejacy"));
    if (dane.Forms().recordCount() != 0) state.SkipWithError("something listed");
    state.SetLabel(dane.DocumentListPlan().toStdString());
}
BENCHMARK(BM_FilterMatchingNothing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// Writers, each with its own connection, saving documents of their own (a declaration opened
// from the list, changed, saved and committed). Throughput: items_per_second over all threads.
void BM_Writers(benchmark::State& state) {
    Workstation ws(state);
    if (!ws) return;
    TDane& dane = *ws.dane;
    // Each writer works on declarations of its own type and surname: no two save the same row.
    static const QStringList types = {"TFRMPIT_37", "TFRMPIT_36",  "TFRMPIT_28", "TFRMPIT_38",
                                      "TFRMPIT_39", "TFRMPIT_36L", "TFRMPIT_4R"};
    const QString type = types[state.thread_index() % types.size()];
    dane.QueryDocuments(type, QString(), QStringLiteral("FOR_ID ASC"), QString());
    const int offset = (state.thread_index() / types.size()) * 50;
    auto form = FormDocument::create(type);
    int i = 0;
    for (auto _ : state) {
        dane.Forms().moveTo(offset + i % 50);
        dane.LoadDocument(*form, false);
        form->SetFieldText(13, QStringLiteral("W%1").arg(i++));
        dane.SaveDocument(false, *form, false);
        dane.CommitAndRefresh(true);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Writers)
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace
