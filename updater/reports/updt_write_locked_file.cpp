// UPDTWriteLockedFile: writes a text at the start of a report file under an
// exclusive flock, so that a reader holding a shared lock sees whole lines.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "private/vemo_io.h"
#include "updater/reports/updt_report.h"

namespace {

constexpr int kExtraTries = 20;
constexpr useconds_t kPauseMicros = 337;

// Opens the report file for writing; creates it when it is missing. It has
// a fixed name in /tmp: anything there but root's own file is removed and
// the file made anew. The descriptor, or -1.
int OpenReport(const char *path) { return vemo::FixedFileOpenWrite(path, O_RDWR, 0644).release(); }

bool WriteAtStart(int fd, const char *text) { return vemo::PwriteFull(fd, text, strlen(text), 0); }

}  // namespace

extern "C" int UPDTWriteLockedFile(const char *path, const char *text, int retry)
{
    if (!path || !text) return -1;
    vemo::UniqueFd fd(OpenReport(path));
    if (!fd.valid()) return -1;

    bool locked = flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    for (int i = 0; !locked && retry && i < kExtraTries; i++) {
        usleep(kPauseMicros);
        locked = flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    }
    if (!locked) return -2;

    int result = WriteAtStart(fd.get(), text) ? 0 : -3;
    flock(fd.get(), LOCK_UN);
    return result;
}
