// The clean mark of the wrapper's database files and the handles that
// changed their file.
#include <db_185.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <set>

#include "vemo_bdb.h"

namespace vemo {
namespace {

// Only root may set or read attributes of this name space, so no other user
// can mark a file as sound.
constexpr char kMarkName[] = "trusted.vemo.bdb_clean";
constexpr unsigned char kMarkMagic[4] = {'V', 'B', 'M', '1'};
// Magic, size (64 bits), modification seconds (64 bits), nanoseconds (32
// bits), little-endian.
constexpr size_t kMarkSize = 24;

void PutLe(unsigned char *out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

void MarkOf(const struct stat &st, unsigned char out[kMarkSize])
{
    for (int i = 0; i < 4; i++) out[i] = kMarkMagic[i];
    PutLe(out + 4, static_cast<uint64_t>(st.st_size), 8);
    PutLe(out + 12, static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec)), 8);
    PutLe(out + 20, static_cast<uint64_t>(st.st_mtim.tv_nsec), 4);
}

std::set<const BdbHandle *> &Changed()
{
    static std::set<const BdbHandle *> changed;
    return changed;
}

}  // namespace

int BdbFd(const BdbHandle *pDb)
{
    if (!pDb || !pDb->db) return -1;
    DB *db = static_cast<DB *>(pDb->db);
    return db->fd(db);
}

bool BdbMarkMatches(int fd, const struct stat &st)
{
    unsigned char want[kMarkSize], have[kMarkSize + 1];
    MarkOf(st, want);
    ssize_t n = fgetxattr(fd, kMarkName, have, sizeof have);
    if (n != static_cast<ssize_t>(kMarkSize)) return false;
    for (size_t i = 0; i < kMarkSize; i++)
        if (want[i] != have[i]) return false;
    return true;
}

bool BdbMarkSet(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    unsigned char mark[kMarkSize];
    MarkOf(st, mark);
    return fsetxattr(fd, kMarkName, mark, sizeof mark, 0) == 0;
}

void BdbMarkChanging(BdbHandle *pDb)
{
    if (!Changed().insert(pDb).second) return;
    int fd = BdbFd(pDb);
    if (fd >= 0) fremovexattr(fd, kMarkName);
}

int BdbMarkTakeChanged(BdbHandle *pDb)
{
    if (Changed().erase(pDb) == 0) return -1;
    int fd = BdbFd(pDb);
    return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace vemo
