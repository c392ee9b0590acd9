// The change mark of the share database (vemo_share_db_file.h): which
// records this process changed since it last saw the whole file.
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "vemo_share_db_file.h"

namespace vemo {
namespace {

// 8 bytes, little-endian; stored without its NUL. The key is a bookkeeping
// one ('#'), which every reader of share records passes over.
constexpr char kChangeKey[] = "#VEMO@SHARE@CHANGE";

struct Known {
    bool valid = false;
    uint64_t mark = 0;
    std::set<std::string> keys;  // the records changed since, raw keys
};

// What this process knows, and the next mark it writes: a random start,
// counted up, so that no other process and no other change of this one
// writes the same. A child made by fork() starts knowing nothing, with a
// start of its own.
struct Process {
    pid_t pid = 0;
    uint64_t next = 0;
    Known known;
};

Process &Self()
{
    static Process self;
    const pid_t pid = getpid();
    if (self.pid != pid) {
        self = Process();
        self.pid = pid;
        if (getrandom(&self.next, sizeof self.next, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof self.next)) {
            struct timespec ts;
            clock_gettime(CLOCK_MONOTONIC, &ts);
            self.next = (static_cast<uint64_t>(vemo::NowSeconds()) << 32) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                        (static_cast<uint64_t>(pid) << 40);
        }
    }
    return self;
}

Known &State() { return Self().known; }

uint64_t NextMark() { return Self().next++; }

// 1 with the mark, 0 when the file has none, -1 on a failed read.
int ReadMark(VEMO_SHARE_DB *pShareDb, uint64_t *pMark)
{
    void *pValue = nullptr;
    size_t cbValue = 0;
    int r = VLIBCBdbGet(pShareDb->pDb, kChangeKey, sizeof kChangeKey - 1, &pValue, &cbValue);
    if (r < 0) {
        VLIBCBdbDataFree(pValue);
        return VLIBCErrorStateCode() == VLIBERR_NOT_FOUND ? 0 : -1;
    }
    int ret = 0;  // a mark of another size is no mark this process wrote
    if (8 == cbValue) {
        const auto *p = static_cast<const unsigned char *>(pValue);
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
        *pMark = v;
        ret = 1;
    }
    VLIBCBdbDataFree(pValue);
    return ret;
}

bool WriteMark(VEMO_SHARE_DB *pShareDb, uint64_t mark)
{
    unsigned char buf[8];
    for (int i = 0; i < 8; i++) buf[i] = static_cast<unsigned char>(mark >> (8 * i));
    return VLIBCBdbSet(pShareDb->pDb, kChangeKey, sizeof kChangeKey - 1, buf, sizeof buf) == 0;
}

}  // namespace

bool ShareDbChanging(VEMO_SHARE_DB *pShareDb, const char *szKey, size_t cbKey)
{
    Known &known = State();
    uint64_t have = 0;
    const int r = ReadMark(pShareDb, &have);
    if (0 == r) {
        // A file without a mark is one that no process is in step with.
        known = Known();
        return true;
    }
    const bool inStep = 1 == r && known.valid && have == known.mark;
    const uint64_t mark = NextMark();
    if (!WriteMark(pShareDb, mark)) {
        VEMO_LOG("the share database's change mark could not be written, vemoerr=0x%04X", VLIBCErrorStateCode());
        known = Known();
        return false;
    }
    if (!inStep) {
        known = Known();
        return true;
    }
    known.mark = mark;
    known.keys.emplace(szKey, cbKey);
    return true;
}

bool ShareDbChangedKeys(VEMO_SHARE_DB *pShareDb, std::set<std::string> *pKeys)
{
    Known &known = State();
    pKeys->clear();
    uint64_t have = 0;
    if (!known.valid || ReadMark(pShareDb, &have) != 1 || have != known.mark) {
        known = Known();
        return false;
    }
    pKeys->swap(known.keys);
    return true;
}

bool ShareDbChangesSeen(VEMO_SHARE_DB *pShareDb)
{
    Known &known = State();
    known = Known();
    uint64_t have = 0;
    const int r = ReadMark(pShareDb, &have);
    if (r < 0) return false;
    if (0 == r) {
        have = NextMark();
        if (!WriteMark(pShareDb, have)) return false;
    }
    known.valid = true;
    known.mark = have;
    return true;
}

void ShareDbChangesForget() { State() = Known(); }

}  // namespace vemo
