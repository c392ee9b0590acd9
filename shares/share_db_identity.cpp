// The files the open share-database handles of this process read.
#include <map>
#include <utility>

#include "vemo_share_db_file.h"

namespace {

std::map<const VEMO_SHARE_DB *, std::pair<dev_t, ino_t>> &Files()
{
    // Built on first use, so it is ready even for a caller running during static initialisation.
    static std::map<const VEMO_SHARE_DB *, std::pair<dev_t, ino_t>> files;
    return files;
}

}  // namespace

namespace vemo {

void ShareDbRemember(const VEMO_SHARE_DB *pShareDb, const struct stat &st)
{
    Files()[pShareDb] = {st.st_dev, st.st_ino};
}

// Otherwise a later handle at the same address could be matched with the old file.
void ShareDbForget(const VEMO_SHARE_DB *pShareDb) { Files().erase(pShareDb); }

bool ShareDbReplaced(const VEMO_SHARE_DB *pShareDb, const struct stat &st)
{
    // A handle never remembered counts as not replaced.
    auto it = Files().find(pShareDb);
    return it != Files().end() && it->second != std::pair<dev_t, ino_t>{st.st_dev, st.st_ino};
}

}  // namespace vemo
