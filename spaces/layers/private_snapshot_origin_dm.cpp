// Snapshot-origin devices through dmsetup (output discarded; a non-zero
// exit status or a signal is a failure).
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_vspace_snapshot_origin.h"

namespace {

// Creates, removes and reloads the device-mapper origin of a volume by running dmsetup. Each
// operation derives the name again from the reference path, so a caller cannot pick a
// device-mapper name directly. Create and resize build a one-line table from the current size of
// the device beneath and feed it to dmsetup as input. Names and paths are heap texts owned by
// Text, which frees them on every way out.
struct FreeText {
    void operator()(char *p) const { free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// The table of an origin over the whole device, for dmsetup's standard input.
std::string TableLine(const char *szDevice)
{
    // A device /dev/md2 of 2097152 sectors gives "0 2097152 snapshot-origin /dev/md2" and a
    // newline.
    return "0 " + std::to_string(snapshot_origin_dev_size_get(szDevice)) + " snapshot-origin " + szDevice + "\n";
}

// The table is only borrowed, so the caller's string has to live until the command has ended; NULL
// means the command gets no input.
int Dmsetup(const std::vector<std::string> &words, const std::string *table = nullptr)
{
    std::vector<std::string> argv{SNAPSHOT_ORIGIN_DMSETUP};
    argv.insert(argv.end(), words.begin(), words.end());
    vemo::RunOptions opt;
    opt.input = table;
    return vemo::RunCommand(argv, opt);
}

}  // namespace

extern "C" int snapshot_origin_dm_create(const char *szDevice, const char *szReference, char *szOut, size_t cbOut)
try {
    if (!szDevice || !szReference || !szOut) return -1;
    Text name(snapshot_origin_name_get(szReference));
    Text path(snapshot_origin_path_get(szReference));
    // The length is checked before dmsetup runs, so a short buffer leaves no device behind.
    // "/dev/mapper/vol3-origin" has 23 characters and needs cbOut of at least 24.
    if (!name || !path || strlen(path.get()) >= cbOut) {
        VEMO_LOG("Creating snapshot-origin of [%s] is failed", szReference);
        return -1;
    }
    const std::string table = TableLine(szDevice);
    if (Dmsetup({"create", name.get()}, &table) != 0) {
        VEMO_LOG("Creating snapshot-origin of [%s] is failed", szReference);
        return -1;
    }
    // The buffer is written only once the device exists; on failure it keeps what it held.
    memcpy(szOut, path.get(), strlen(path.get()) + 1);
    return 0;
}
// String and vector building can throw, so the try block spans the whole body of this C-linkage
// function.
VEMO_GUARD_END(-1)

extern "C" int snapshot_origin_dm_remove(const char *szReference, const char *szOrigin)
try {
    if (!szReference || !szOrigin) return -1;
    Text name(snapshot_origin_name_get(szReference));
    Text path(snapshot_origin_path_get(szReference));
    // Only the origin of this reference path is ever removed.
    if (!name || !path || strcmp(path.get(), szOrigin) != 0) return -1;
    return Dmsetup({"remove", name.get()}) == 0 ? 0 : -1;
}
VEMO_GUARD_END(-1)

extern "C" int snapshot_origin_dm_resize(SPACE_INFO *pSpace, const char *szDevice)
try {
    // A space without a recorded origin has nothing to resize, which counts as success.
    if (!pSpace || !szDevice || !pSpace->szSnapOrgDevice[0]) return 0;
    Text name(snapshot_origin_name_get(pSpace->szReference));
    if (!name) {
        VEMO_LOG("Can't parse Volume %s", pSpace->szReference);
        return -1;
    }
    const std::string table = TableLine(szDevice);
    const struct Step {
        const char *word;
        const std::string *input;
    } steps[] = {{"reload", &table}, {"suspend", nullptr}, {"resume", nullptr}};
    // The order matters: reload only loads the new table into the inactive slot, suspend holds
    // I/O, and resume makes the loaded table live. The first step that fails ends the sequence and
    // is named in the log.
    for (const Step &step : steps) {
        if (Dmsetup({step.word, name.get()}, step.input) != 0) {
            VEMO_LOG("Update size of snapshot-origin of %s fail", pSpace->szReference);
            VEMO_LOG(" in executing: %s %s %s", SNAPSHOT_ORIGIN_DMSETUP, step.word, name.get());
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)
