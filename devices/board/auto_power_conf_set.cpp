// VEMOAutoPowerConfSet: replaces one list of the auto power schedule file.
#include <limits.h>
#include <stdio.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_autopower_conf.h"

// Rewrites the whole schedule file from two lists, the given one and the other as read back from
// the file. Both sections are written, an empty one as a bare heading. The return value counts the
// entries of the two lists together, so it can be larger than count.
extern "C" int VEMOAutoPowerConfSet(int index, int count, const AUTO_POWER_SCHED_ENTRY *entries)
try {
    if (!VEMO_ARG_OK(VEMO_AUTO_POWER_ON == index || VEMO_AUTO_POWER_OFF == index, index)) return -1;
    if (!VEMO_ARG_OK(0 <= count, count)) return -1;
    if (!VEMO_ARG_OK(NULL != entries || 0 == count, 0)) return -1;
    // The other list is kept whole: nothing of it is dropped.
    std::vector<AUTO_POWER_SCHED_ENTRY> kept;
    // Taking 1 - index as the other list relies on the two list numbers being 0 and 1. A failed
    // read counts as an empty list and does not stop the write.
    if (vemo::AutoPowerConfRead(1 - index, INT_MAX, kept) < 0) kept.clear();
    const std::vector<AUTO_POWER_SCHED_ENTRY> given(entries, entries + count);
    const auto &on = index == VEMO_AUTO_POWER_ON ? given : kept;
    const auto &off = index == VEMO_AUTO_POWER_ON ? kept : given;
    std::string text;
    char line[32];
    for (int list = VEMO_AUTO_POWER_ON; list <= VEMO_AUTO_POWER_OFF; list++) {
        text += "[" + std::string(vemo::AutoPowerSectionName(list)) + "]\n";
        for (const AUTO_POWER_SCHED_ENTRY &e : list == VEMO_AUTO_POWER_ON ? on : off) {
            snprintf(line, sizeof line, "%d\n", static_cast<int>(vemo::AutoPowerPack(e)));
            text += line;
        }
    }
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    options.create_apply_umask = false;
    if (vemo::RewriteFileContent(VEMO_POWER_SCHED_CONF, text, options) < 0) {
        VEMO_LOG_ERRSTATE("Failed to write [%s]. ", VEMO_POWER_SCHED_CONF);
        return -1;
    }
    return static_cast<int>(on.size() + off.size());
}
VEMO_GUARD_END(-1)
