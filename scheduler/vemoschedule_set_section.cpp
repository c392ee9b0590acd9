// vemoschedule_set_section: writes or removes one task of the store. The new
// store is built in a private temporary file and then put in place of the
// persistent copy and of the working copy, each through a rename.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <fcntl.h>
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

namespace {

// Copies line by line and closes just the source; the target stays open and belongs to the caller.
bool CopyInto(const char *from, FILE *to)
{
    FILE *in = fopen(from, "re");
    if (!in) return false;
    std::string line;
    bool ok = true;
    while (ok && vemo::ReadLine(in, line)) ok = vemo::WriteText(to, line);
    // The loop also ends when reading fails, so ferror keeps a partial copy from passing as a full
    // one.
    ok = ok && !ferror(in);
    fclose(in);
    return ok;
}

// An empty file gives an empty string, and nullopt means it couldn't be opened or read.
std::optional<std::string> ReadAll(const char *path)
{
    FILE *in = fopen(path, "re");
    if (!in) return std::nullopt;
    std::string text, line;
    while (vemo::ReadLine(in, line)) text += line;
    const bool bad = ferror(in);
    fclose(in);
    if (bad) return std::nullopt;
    return text;
}

int Install(const char *path, const std::string &text)
{
    vemo::RewriteOptions opt;
    opt.create_missing = true;
    opt.create_mode = 0600;
    opt.create_apply_umask = false;
    if (vemo::RewriteFileContent(path, text, opt) < 0) return -1;
    // The explicit chmod settles the mode at 0600 whether the file was there before or has just
    // been created.
    return chmod(path, 0600) == 0 ? 0 : -1;
}

}  // namespace

// A null pTask removes the section named after the id, and any other value sets it. Returns 1 once
// both copies are written, 0 when there was nothing to remove, and -1 on failure. All edits go to
// the temporary file, so an error before the install loop leaves both copies as they were.
extern "C" int vemoschedule_set_section(long id, const VEMO_SCHED_TASK *pTask)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (vemo::SchedStoreSeed() < 0) return -1;
        const bool haveWork = access(VEMO_SCHED_WORK_PATH, F_OK) == 0;
        if (!pTask && !haveWork) return 0;
        const std::string section = std::to_string(id);
        char tmp[] = VEMO_SCHED_STORE_TEMPLATE;
        const int fd = mkostemp(tmp, O_CLOEXEC);
        if (fd < 0) {
            VEMO_LOG("mkstemp [%s] failed. %m", tmp);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        // Removes the temporary file on every return from here on, including the early ones.
        struct Remover {
            const char *path;
            ~Remover() { unlink(path); }
        } remover{tmp};
        FILE *out = fdopen(fd, "we");
        if (!out) {
            // After a failed fdopen the descriptor still belongs to this function; after a
            // successful one, fclose closes it.
            close(fd);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        // Without a working copy the temporary file stays empty and the new task becomes its first
        // section.
        const bool copied = !haveWork || CopyInto(VEMO_SCHED_WORK_PATH, out);
        // fclose is tested first so that it runs even after a failed copy. It also flushes the
        // buffered text, which must reach the file before the section calls below open it by path.
        if (fclose(out) != 0 || !copied) {
            VEMO_LOG("Copy sched conf failed. [%s] -> [%s] " VEMO_ERR_FMT, VEMO_SCHED_WORK_PATH, tmp, VEMO_ERR_ARGS);
            VEMO_SET_ERR(VLIBERR_COPY);
            return -1;
        }
        if (pTask) {
            SzHash *hash = VLIBCSzHashAlloc(0);
            if (!hash) {
                VEMO_LOG("VLIBCSzHashAlloc failed." VEMO_ERR_FMT, VEMO_ERR_ARGS);
                return -1;
            }
            int ret = 0;
            if (VEMOSchedTaskToHash(&hash, pTask) < 0) {
                VEMO_LOG("Init hash from task failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
                ret = -1;
            } else {
                // A result of 0 means no section was replaced, so a new task falls through to the
                // add call.
                const int set = VLIBCFileSetSection(tmp, section.c_str(), nullptr, hash, VEMO_SCHED_PAIR_FORMAT);
                if (set < 0) {
                    VEMO_LOG("Save section [%s] to [%s] failed. " VEMO_ERR_FMT, section.c_str(), tmp, VEMO_ERR_ARGS);
                    ret = -1;
                } else if (set == 0 && VLIBCFileAddSection(tmp, section.c_str(), hash, VEMO_SCHED_PAIR_FORMAT) < 0) {
                    VEMO_LOG("Add section [%s] to [%s] failed. " VEMO_ERR_FMT, section.c_str(), tmp, VEMO_ERR_ARGS);
                    ret = -1;
                }
            }
            VLIBCSzHashFree(hash);
            if (ret < 0) return -1;
        } else {
            const int removed = VLIBCFileRemoveSection(tmp, section.c_str());
            // Nothing was removed, so neither copy is rewritten.
            if (removed == 0) return 0;
            if (removed < 0) {
                VEMO_LOG("VLIBCFileRemoveSection [%s] from [%s] failed." VEMO_ERR_FMT, section.c_str(), tmp,
                         VEMO_ERR_ARGS);
                return -1;
            }
        }
        std::optional<std::string> text = ReadAll(tmp);
        if (!text) {
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        // The persistent copy goes first; if that fails, the working copy is not touched.
        for (const char *dest : {VEMO_SCHED_STORE_PATH, VEMO_SCHED_WORK_PATH}) {
            if (Install(dest, *text) < 0) {
                VEMO_LOG("Copy sched conf failed. [%s] -> [%s] " VEMO_ERR_FMT, tmp, dest, VEMO_ERR_ARGS);
                return -1;
            }
        }
        return 1;
    });
}
