// space_meta_enum: the records of the space meta file that a filter selects.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vemo_space_lists.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

// Reads the space meta file and builds a chain of records, one for each section that passes the
// filter. space_meta_enum lists the section names first, then loads one section at a time into a
// single hash that is cleared between sections, and links each match through space_meta_push. The
// new chain ends up behind the records the caller already has, or is freed when the caller passed
// no list. The result is the number of matches, or -1 on failure.
bool Given(const char *field) { return field && *field; }

// A filter field that the section lacks, or holds otherwise, rejects it.
bool Rejects(const char *want, const char *have) { return Given(want) && (!have || strcmp(want, have) != 0); }

// Free the list or map their pointer holds at the end of the scope (the
// readers may move the block).
struct ListHold {
    SzList *&list;
    ~ListHold() { VLIBCSzListFree(list); }
};
struct HashHold {
    SzHash *&hash;
    ~HashHold() { VLIBCSzHashFree(hash); }
};

}  // namespace

extern "C" int space_meta_enum(const SPACE_META_FILTER *pFilter, SPACE_META **ppList)
try {
    struct stat st;
    // A file that does not exist counts as no records: the result is 0 and *ppList stays as it
    // was.
    if (vemo::EntryStat(SPACE_META_FILE, &st) != 0 && errno == ENOENT) return 0;
    SzList *sections = VLIBCSzListAlloc(0);
    if (!sections) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    ListHold holdSections{sections};
    if (VLIBCFileEnumSection(SPACE_META_FILE, &sections) < 0) {
        VEMO_LOG_ERRSTATE("failed to enum file sections [%s] ", SPACE_META_FILE);
        return -1;
    }
    SzHash *keys = VLIBCSzHashAlloc(1024);
    if (!keys) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    HashHold holdKeys{keys};
    SPACE_META *found = nullptr;
    int count = 0;
    for (int i = 0; i < sections->nItem; ++i) {
        const char *name = VLIBCSzListGet(sections, i);
        if (!name || (pFilter && Given(pFilter->szName) && strcmp(pFilter->szName, name) != 0)) continue;
        VLIBCSzHashClear(keys);
        if (VLIBCFileGetSection(SPACE_META_FILE, name, &keys) <= 0) continue;
        const char *desc = VLIBCSzHashGetValue(keys, "desc");
        const char *reuse = VLIBCSzHashGetValue(keys, "reuse_space_id");
        // A section with neither key is not taken as a space meta record, even when no filter is
        // given.
        if (!desc && !reuse) continue;
        if (pFilter && (Rejects(pFilter->szDescription, desc) || Rejects(pFilter->szReuseSpaceId, reuse))) continue;
        SPACE_META *meta = space_meta_alloc();
        if (!meta) continue;
        vemo::space::CopyText(meta->szDescription, desc);
        vemo::space::CopyText(meta->szReuseSpaceId, reuse);
        vemo::space::CopyText(meta->szName, name);
        space_meta_push(&found, meta);
        ++count;
    }
    if (ppList) {
        // The walk starts from what *ppList holds, so it must be null or a valid chain on entry.
        SPACE_META **tail = ppList;
        while (*tail) tail = &(*tail)->next;
        *tail = found;
    } else {
        space_meta_free(found);
    }
    return count;
}
VEMO_GUARD_END(-1)
