// vemoschedule_set_section: writes or removes one task of the store. The new
// store is made in memory from the store as SchedStoreLoad gives it, as the
// section writers of the core library make it from a file
// (VLIBCFileSetSection, then VLIBCFileAddSection when the section is
// missing; VLIBCFileRemoveSection), and then put in place of the persistent
// copy and of the working copy, each through a rename, all under the
// store's lock bit held exclusive.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

namespace {

// The header and pair lines of a section, as VLIBCSzHash2File writes them.
bool SectionText(const std::string &section, const SzHash *hash, std::string &out)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&text, &size);
    if (!mem) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return false;
    }
    const bool ok = VLIBCSzHash2File(mem, section.c_str(), hash, VEMO_SCHED_PAIR_FORMAT) == 0;
    const bool closed = fclose(mem) == 0;
    if (ok && closed && text) out.assign(text, size);
    free(text);
    return ok && closed;
}

// Every header of the section gets `replacement` in its place (nothing for
// a removal); the old pairs and blank lines of its body go, comments stay.
// False when the text has no such section.
bool ReplaceSection(std::string_view text, const std::string &section, const std::string &replacement, std::string &out)
{
    bool found = false, inside = false;
    out.reserve(text.size() + replacement.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos);
        const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, stop - pos);
        pos = stop;
        if (VLIBCFileMatchSection(line.data(), line.size(), section.c_str()) == 1) {
            out += replacement;
            inside = true;
            found = true;
            continue;
        }
        if (VLIBCFileIsSectionLine(line.data(), line.size())) inside = false;
        else if (inside && line[0] != '#' && line[0] != ';') continue;
        out += line;
    }
    return found;
}

}  // namespace

extern "C" int vemoschedule_set_section(long id, const VEMO_SCHED_TASK *pTask)
try {
    vemo::SchedStoreHold hold(true);
    if (!hold.held()) return -1;
    std::string old;
    bool haveStore = false;
    if (vemo::SchedStoreLoad(old, &haveStore) < 0) {
        VEMO_LOG_ERRSTATE("Copy sched conf failed. [%s] ", VEMO_SCHED_WORK_PATH);
        return -1;
    }
    if (!pTask && !haveStore) return 0;
    const std::string section = std::to_string(id);
    std::string replacement;
    if (pTask) {
        SzHash *hash = VLIBCSzHashAlloc(0);
        if (!hash) {
            VEMO_LOG_ERRSTATE("VLIBCSzHashAlloc failed.");
            return -1;
        }
        int ret = 0;
        if (VEMOSchedTaskToHash(&hash, pTask) < 0) {
            VEMO_LOG_ERRSTATE("Init hash from task failed. ");
            ret = -1;
        } else if (!SectionText(section, hash, replacement)) {
            VEMO_LOG_ERRSTATE("Save section [%s] to [%s] failed. ", section.c_str(), VEMO_SCHED_WORK_PATH);
            ret = -1;
        }
        VLIBCSzHashFree(hash);
        if (ret < 0) return -1;
    }
    std::string text;
    if (!ReplaceSection(old, section, replacement, text)) {
        if (!pTask) return 0;
        // Added at the end, on a line of its own; an empty store gets a
        // blank line first.
        if (!vemo::EndsLine(text) || text.empty()) text += '\n';
        text += replacement;
    }
    if (vemo::SchedStoreWrite(old, haveStore, text) < 0) return -1;
    return 1;
}
VEMO_GUARD_END(-1)
