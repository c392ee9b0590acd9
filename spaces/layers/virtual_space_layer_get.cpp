// virtual_space_layer_get: one space's line of a layer status file.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_rewrite.h"
#include "vemo_vspace_table.h"
#include "vlibc_file.h"

namespace {

using vemo::vspace::kMaxEntry;
using vemo::vspace::kMaxKey;

// The value of the SPACE item of an entry: the item at the start or after
// a comma, up to the next comma or double quote. False when there is none.
bool SpaceValue(const std::string &text, std::string &value)
{
    static const std::string kTag = std::string(VSPACE_ITEM_SPACE) + ":";
    size_t at = 0;
    while ((at = text.find(kTag, at)) != std::string::npos) {
        // A tag in the middle of the text counts only after a comma; otherwise it is the tail of a
        // longer name or part of a value, and the search goes on behind it.
        if (at == 0 || text[at - 1] == ',') break;
        at += kTag.size();
    }
    if (at == std::string::npos) return false;
    const size_t start = at + kTag.size();
    const size_t end = text.find_first_of(",\"", start);
    if (end == std::string::npos) return false;
    value = text.substr(start, end - start);
    return true;
}

// Finds the first line whose SPACE is szSpacePath: its key and entry.
// 1 found, 0 not found, -1 the file cannot be read.
int FindBySpace(int fd, const char *szFile, const char *szSpacePath, std::string &key, std::string &entry)
{
    // The stream gets a duplicate descriptor because closing it also closes what it was opened on;
    // the caller still owns fd.
    vemo::UniqueFile fp(fdopen(dup(fd), "r"));
    if (!fp) {
        VEMO_LOG("failed to fopen [%s], errno=%m", szFile);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::string line;
    while (vemo::ReadLine(fp.get(), line)) {
        const size_t pair = line.find("=\"");
        if (pair == std::string::npos) continue;
        // For the line k="SPACE:/v,REFERENCE:r" pair is 1, rest starts at SPACE, the space is /v,
        // and the entry is everything before the last quote.
        const std::string rest = line.substr(pair + 2);
        std::string space;
        if (!SpaceValue(rest, space) || space != szSpacePath) continue;
        const size_t quote = rest.rfind('"');
        if (quote == std::string::npos) continue;
        // Longer keys and entries are cut to these limits without an error.
        key = line.substr(0, std::min(pair, kMaxKey));
        entry = rest.substr(0, std::min(quote, kMaxEntry));
        return 1;
    }
    return 0;
}

}  // namespace

// Looks a line up by key, or by space path when szKey is null; the key wins if both are given. A
// non-null ppHash must point to an allocated hash, which is added to and not cleared. NOT_FOUND is
// the code callers can tell from real failures, as virtual_space_info_check does.
extern "C" int virtual_space_layer_get(const char *szFile, const VSPACE_LAYER_QUERY *pQuery, SzHash **ppHash,
                                       VSPACE_LAYER_ITEM **ppItems)
{
    if (!VEMO_ARG_OK(NULL != szFile && NULL != pQuery && (NULL != pQuery->szKey || NULL != pQuery->szSpacePath) &&
                         (NULL == ppHash || NULL != *ppHash),
                     0))
        return -1;
    struct stat st;
    // Checked before locking, so a missing file is reported as NOT_FOUND without waiting for the
    // lock.
    if (vemo::EntryStat(szFile, &st) != 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    FILE *holder = nullptr;
    // Shared, so readers do not block one another, while writers taking LOCK_EX are kept out.
    // Whatever made the lock fail, the caller sees LOCK_TIMEOUT.
    if (virtual_space_layer_lock(LOCK_SH, &holder) != 0) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    // Every return inside the body leads to the single unlock below; a return from the outer
    // function here would keep the lock held.
    const int ret = vemo::Guarded(-1, VEMO_HERE, [&]() -> int {
        // The status file lives in /tmp: a file that is not root's own is
        // no status file.
        vemo::UniqueFd fd = vemo::FixedFileOpenRead(szFile);
        if (!fd.valid()) {
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
            return -1;
        }
        std::string key, entry;
        if (pQuery->szKey) {
            std::vector<char> value(kMaxEntry + 1);
            // Reads through the descriptor already opened, not through szFile again, so the lookup
            // uses the very file that passed the check at opening.
            const int got = VLIBCFileGetKeyValue(vemo::DescriptorPath(fd.get()).c_str(), pQuery->szKey, value.data(),
                                                 value.size(), 0);
            if (got < 0 && VLIBCErrorStateCode() == VLIBERR_OPEN) {
                VEMO_SET_ERR(VLIBERR_NOT_FOUND);
                return -1;
            }
            if (got < 0) {
                VEMO_LOG_ERRSTATE("failed to get key (%s) from %s. ", pQuery->szKey, szFile);
                return -1;
            }
            // Zero means the key has no line, which is kept apart from a read error.
            if (got == 0) {
                VEMO_SET_ERR(VLIBERR_NOT_FOUND);
                return -1;
            }
            key = pQuery->szKey;
            entry = value.data();
        } else {
            const int found = FindBySpace(fd.get(), szFile, pQuery->szSpacePath, key, entry);
            if (found < 0) return -1;
            if (found == 0) {
                VEMO_SET_ERR(VLIBERR_NOT_FOUND);
                return -1;
            }
        }
        if (virtual_space_layer_entry_parse(entry.c_str(), ppHash, ppItems) != 0) return -1;
        // The key stands outside the quoted entry, so parsing does not yield it and it is added to
        // the hash here; the item list does not get it. The list has already been handed over by
        // now, so it must be freed if this step fails.
        if (ppHash && VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_UUID, key.c_str()) < 0) {
            if (ppItems) virtual_space_layer_entry_free(ppItems);
            return -1;
        }
        return 0;
    });
    virtual_space_layer_unlock(&holder);
    return ret;
}
