// UPDTSetExtraMessage: the one advice of the message file, extramsg="text".
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "vlibc_file.h"

namespace {

// The message file is replaced through a temporary file and a rename; its
// old content is read first, so a link or a special file in its place is
// refused.
bool MessageFileUsable()
{
    vemo::UniqueFd fd(open(UPDT_MESSAGE_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT;
    struct stat st;
    return fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" int UPDTSetExtraMessage(const char *advice)
{
    if (!advice) return -1;
    if (!MessageFileUsable()) {
        VEMO_LOG("%s is not a regular file, advice not written: %s", UPDT_MESSAGE_FILE, advice);
        return -1;
    }
    if (VLIBCFileSetKeyValue(UPDT_MESSAGE_FILE, UPDT_MESSAGE_KEY, advice, "%s=\"%s\"\n") < 0) {
        VEMO_LOG_ERRSTATE("failed to write the advice to %s ", UPDT_MESSAGE_FILE);
        return -1;
    }
    return 0;
}
