// VLIBCBdbVerify: whether the file a handle reads is a sound B-tree, by the
// library's own verify unless the file carries a clean mark that still
// matches it.
#include <db.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_bdb.h"
#include "vlibc_bdb.h"

namespace {

// The library's complaints of one verify: the first, and how many.
struct Complaints {
    std::string first;
    int count = 0;
};
Complaints *gComplaints = nullptr;

void Collect(const DB_ENV *, const char *, const char *msg)
{
    if (!gComplaints || !msg) return;
    if (gComplaints->count++ == 0) gComplaints->first = msg;
}

// The file this process last found sound, as it was then: the nested opens
// of one operation verify it once even where no mark can be kept.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime = {}, ctime = {};
};
Identity gSound;

bool Same(const Identity &a, const struct stat &st)
{
    return a.dev == st.st_dev && a.ino == st.st_ino && a.size == st.st_size && a.mtime.tv_sec == st.st_mtim.tv_sec &&
           a.mtime.tv_nsec == st.st_mtim.tv_nsec && a.ctime.tv_sec == st.st_ctim.tv_sec &&
           a.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

void RememberSound(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    gSound = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The path of the descriptor, for the log.
std::string PathOf(const char *fdPath)
{
    char buf[PATH_MAX];
    ssize_t n = readlink(fdPath, buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(fdPath);
}

}  // namespace

extern "C" int VLIBCBdbVerify(BdbHandle *pDb)
{
    int fd = vemo::BdbFd(pDb);
    if (fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        VEMO_LOG("errno=%d/%m, fstat failed.", errno);
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    if (Same(gSound, st)) return 0;
    if (vemo::BdbMarkMatches(fd, st)) {
        RememberSound(fd);
        return 0;
    }
    // The library reads the file the handle has open, whatever is at its
    // name now.
    char fdPath[40];
    snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", fd);
    DB *db = nullptr;
    int r = db_create(&db, nullptr, 0);
    if (r != 0) {
        VEMO_LOG("db_create failed: %s", db_strerror(r));
        VEMO_SET_ERR(r == ENOMEM ? VLIBERR_OUT_OF_MEMORY : VLIBERR_OPEN);
        return -1;
    }
    Complaints complaints;
    gComplaints = &complaints;
    db->set_errcall(db, Collect);
    db->set_errfile(db, nullptr);
    // The handle is gone after verify, whatever its result.
    r = db->verify(db, fdPath, nullptr, nullptr, 0);
    gComplaints = nullptr;
    if (r == 0) {
        vemo::BdbMarkSet(fd);
        RememberSound(fd);
        return 0;
    }
    std::string path = PathOf(fdPath);
    if (r == DB_VERIFY_BAD) {
        VEMO_LOG("[%s] is damaged: %s (%d complaints of the database verify)", path.c_str(),
                 complaints.count ? complaints.first.c_str() : db_strerror(r), complaints.count);
        VEMO_SET_ERR(VLIBERR_DB_OPEN);
    } else {
        VEMO_LOG("[%s] cannot be verified: %s", path.c_str(),
                 complaints.count ? complaints.first.c_str() : db_strerror(r));
        VEMO_SET_ERR(r == ENOMEM ? VLIBERR_OUT_OF_MEMORY : VLIBERR_OPEN);
    }
    return -1;
}
