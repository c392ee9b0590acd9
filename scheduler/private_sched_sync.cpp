// Task ids and the crontab rewrite from the entries of one store listing.
#include <algorithm>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

namespace vemo {

long SchedNextFreeId(const std::vector<SchedStoreEntry> &entries)
{
    std::vector<long> ids;
    for (const SchedStoreEntry &e : entries)
        if (e.read) ids.push_back(e.task.id);
    std::sort(ids.begin(), ids.end());
    if (ids.empty() || ids.front() > 1) return 1;
    for (size_t k = 1; k < ids.size(); k++)
        if (ids[k] - ids[k - 1] > 1) return ids[k - 1] + 1;
    return ids.back() + 1;
}

namespace {

long g_handedOutId = 0;

}  // namespace

void SchedNoteHandedOutId(long id) { g_handedOutId = id; }

long SchedTakeHandedOutId()
{
    const long id = g_handedOutId;
    g_handedOutId = 0;
    return id;
}

int SchedSyncEntries(const std::vector<SchedStoreEntry> &entries)
{
    // The task list holds the tasks in reverse file order; the sort by id
    // keeps equal ids in that order.
    std::vector<SchedCronTask> tasks;
    tasks.reserve(entries.size());
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (e->read) tasks.push_back(e->task);
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const SchedCronTask &a, const SchedCronTask &b) { return a.id < b.id; });
    if (vemoschedule_write_crontab(tasks.data(), tasks.size()) < 0) {
        VEMO_LOG_ERRSTATE("sync task list failed. ");
        // The next operation on the store tries again.
        SchedStoreKeepPending();
        return -1;
    }
    return 0;
}

}  // namespace vemo
