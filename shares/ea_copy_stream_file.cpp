// EACopyStreamFile: copies one stream file of a file to another file.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vlibc_error.h"

// Resolves the stream's path for both files, prepares the target's store directory, runs cp, and
// for a move unlinks the source last. A missing source stream is a success that leaves the
// target's own stream as it was.
extern "C" int EACopyStreamFile(const char *szSrc, const char *szDst, const char *szStream, int blMove)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != szSrc && NULL != szDst && NULL != szStream, 0)) return -1;
        char from[vemo::ea::kPathMax], to[vemo::ea::kPathMax], dir[vemo::ea::kPathMax];
        if (EAPath(VEMO_EA_KIND_STREAM, szSrc, szStream, from, sizeof from) != 0 ||
            EAPath(VEMO_EA_KIND_STREAM, szDst, szStream, to, sizeof to) != 0)
            return -1;
        // Nothing to copy; and a source whose copy failed is never removed.
        if (!vemo::ea::LExists(from)) return 0;
        // The stream kind keeps an existing store directory and what it holds; the per-file kind
        // would delete and remake its directory. The path put in dir is not used further.
        if (EAPrepareDir(VEMO_EA_KIND_STREAM, szDst, dir) != 0) return -1;
        if (vemo::RunCommand({"/bin/cp", "-f", "--", from, to}) != 0) {
            VEMO_LOG("[0x%04X %s:%d]Failed to cp -f %s %s. %m", VLIBCErrorStateCode(), VLIBCErrorStateFile(),
                     VLIBCErrorStateLine(), from, to);
            return -1;
        }
        // A source already gone is fine. On any other unlink error the call fails although the
        // copy at the target is complete and stays.
        if (blMove && unlink(from) != 0 && errno != ENOENT) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
        return 0;
    });
}
