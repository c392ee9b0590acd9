// VLIBCProcGetByPid: one process from /proc/<pid>/status.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "vlibc_proc.h"

#include "private/vemo_fd.h"
#include "private/vemo_log.h"

namespace {

// The status lines are found by their key: their positions differ between
// kernels.
struct StatusLines {
    std::string name, state, ppid, uid, gid;
    bool hasName = false, hasState = false, hasPpid = false, hasUid = false, hasGid = false;
};

// Sorts one line into the slot of its key and drops lines with other keys. The text is kept whole,
// key included, because the later sscanf formats match the key again.
void TakeLine(StatusLines *s, const char *line)
{
    struct Key {
        const char *key;
        std::string StatusLines::*text;
        bool StatusLines::*seen;
    };
    static const Key keys[] = {
        {"Name:", &StatusLines::name, &StatusLines::hasName}, {"State:", &StatusLines::state, &StatusLines::hasState},
        {"PPid:", &StatusLines::ppid, &StatusLines::hasPpid}, {"Uid:", &StatusLines::uid, &StatusLines::hasUid},
        {"Gid:", &StatusLines::gid, &StatusLines::hasGid},
    };
    for (const Key &k : keys) {
        // The colon belongs to the key, so a longer key with the same beginning does not match.
        // Once a slot is filled, a repeated key leaves it alone.
        if (strncmp(line, k.key, strlen(k.key)) != 0 || s->*k.seen) continue;
        s->*k.text = line;
        s->*k.seen = true;
        return;
    }
}

}  // namespace

// Collects the wanted lines first and parses them after the file is closed. The caller's pointer
// is set only on full success, and the record then belongs to the caller; each failure after the
// allocation frees it and returns -1.
extern "C" int VLIBCProcGetByPid(int pid, ProcInfo **ppInfo)
{
    if (!VEMO_ARG_OK(0 < pid, pid)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != ppInfo, 0)) {
        return -1;
    }
    ProcInfo *info = static_cast<ProcInfo *>(calloc(1, sizeof(ProcInfo)));
    if (!info) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    StatusLines s;
    {
        vemo::UniqueFile fp(fopen(path, "re"));
        if (!fp) {
            VEMO_LOG("Failed to open %s, errno=%m", path);
            VEMO_SET_ERR(VLIBERR_OPEN);
            free(info);
            return -1;
        }
        char *line = nullptr;
        size_t cap = 0;
        while (getline(&line, &cap, fp.get()) > 0) TakeLine(&s, line);
        // getline reuses and grows this one buffer across the loop, so a single free at the end is
        // enough.
        free(line);
    }

    // The chain stops at the first field that is absent or does not parse, and that field is the
    // one logged. For the ids, the starred conversions are not counted: "Uid:\t1000\t0\t0\t0"
    // gives 2, with uid 1000 and euid 0.
    const char *failed = nullptr;
    char name[256] = "";
    // 255 characters and the NUL just fill the buffer. The set reads up to the newline, so a name
    // with blanks stays whole.
    if (!s.hasName || sscanf(s.name.c_str(), "Name:\t%255[^\n]", name) != 1) failed = "Name";
    else if (!s.hasState || sscanf(s.state.c_str(), "State:\t%c", &info->state) != 1) failed = "State";
    else if (!s.hasPpid || sscanf(s.ppid.c_str(), "PPid:\t%d", &info->ppid) != 1) failed = "PPid";
    else if (!s.hasUid || sscanf(s.uid.c_str(), "Uid:\t%d\t%d\t%*d\t%*d", &info->uid, &info->euid) != 2) failed = "Uid";
    else if (!s.hasGid || sscanf(s.gid.c_str(), "Gid:\t%d\t%d\t%*d\t%*d", &info->gid, &info->egid) != 2) failed = "Gid";
    if (failed) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        VEMO_LOG_ERRSTATE("Fail to parse %s from %s", failed, path);
        free(info);
        return -1;
    }
    info->pid = pid;
    memcpy(info->name, name, strnlen(name, sizeof info->name - 1));  // record zeroed: terminated
    *ppInfo = info;
    return 0;
}
