/*
 * Counts a document list on a connection of its own, and tracks how many count queries are still
 * alive. Each query holds a shared Running token, so the count drops only when its last copy is
 * destroyed, whether counted or discarded. WaitForCountsApart blocks until then.
 */
#include "store/DocumentCounter.h"

#include <condition_variable>
#include <mutex>

namespace {
std::mutex runningMutex;
std::condition_variable runningDone;
int running = 0;

struct Running {
    Running() {
        std::lock_guard lock(runningMutex);
        ++running;
    }
    ~Running() {
        {
            std::lock_guard lock(runningMutex);
            --running;
        }
        // Notified after the lock is released; each waiter rechecks that running is zero.
        runningDone.notify_all();
    }
};
} // namespace

DocumentCountQuery MakeDocumentCountQuery(fb::ConnectParams params, QString sql, QVariantList args) {
    return DocumentCountQuery{std::move(params), std::move(sql), std::move(args),
                              std::make_shared<const Running>()};
}

void WaitForCountsApart() {
    std::unique_lock lock(runningMutex);
    runningDone.wait(lock, [] { return running == 0; });
}

int CountDocumentsApart(DocumentCountQuery query) {
    fb::ConnectParams params = query.params;
    params.forcedWrites.reset(); // a counting connection never changes the database's mode
    fb::Attachment att = fb::Attachment::open(params);
    int total = 0;
    {
        fb::Transaction tx = att.startListTransaction();
        total = att.scalar(tx, query.sql, query.args).toInt();
        tx.commit();
    }
    att.close();
    return total;
}
