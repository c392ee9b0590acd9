// The files the open share-database handles of this process read, and the
// one its last rebuild made.
#include <map>
#include <utility>

#include "vemo_share_db_file.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

// Ties each open handle to the device and inode it was opened on, so that a later stat of the path
// tells whether another file has taken its place. Opening records an entry, a takeover copies one
// and forgetting drops it. Apart from these, gBuilt holds the stamp of the last rebuild.
struct File {
    FileId id;
    bool live;
};

std::map<const VEMO_SHARE_DB *, File> &Files()
{
    static std::map<const VEMO_SHARE_DB *, File> files;
    return files;
}

// The file as the last rebuild left it.
struct Built {
    dev_t dev = 0;
    ino_t ino = 0;
    // No file has size -1, so nothing matches before the first rebuild.
    off_t size = -1;
    struct timespec mtime = {};
} gBuilt;

}  // namespace

namespace vemo {

void ShareDbRemember(const VEMO_SHARE_DB *pShareDb, const struct stat &st, bool live)
{
    Files()[pShareDb] = {{st.st_dev, st.st_ino}, live};
}

void ShareDbForget(const VEMO_SHARE_DB *pShareDb) { Files().erase(pShareDb); }

bool ShareDbReplaced(const VEMO_SHARE_DB *pShareDb, const struct stat &st)
{
    auto it = Files().find(pShareDb);
    // A handle with no entry counts as not replaced.
    return it != Files().end() && it->second.id != FileId{st.st_dev, st.st_ino};
}

void ShareDbTakeOver(const VEMO_SHARE_DB *to, const VEMO_SHARE_DB *from)
{
    auto it = Files().find(from);
    // If from has no entry, an old entry of to goes as well, so that it cannot describe the wrong
    // file.
    if (it != Files().end()) Files()[to] = it->second;
    else Files().erase(to);
}

bool ShareDbLive(const VEMO_SHARE_DB *pShareDb)
{
    auto it = Files().find(pShareDb);
    return it != Files().end() && it->second.live;
}

void ShareDbBuilt(const struct stat &st) { gBuilt = {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

// Size and time are compared too, since a write in place keeps the inode.
bool ShareDbIsBuilt(const struct stat &st)
{
    return gBuilt.dev == st.st_dev && gBuilt.ino == st.st_ino && gBuilt.size == st.st_size &&
           gBuilt.mtime.tv_sec == st.st_mtim.tv_sec && gBuilt.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace vemo
