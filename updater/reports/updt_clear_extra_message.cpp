// UPDTClearExtraMessage: drops the advice line of the message file.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "vlibc_file.h"

extern "C" int UPDTClearExtraMessage(void)
{
    // As UPDTSetExtraMessage: a link or a special file in its place is
    // left alone.
    vemo::UniqueFd fd(open(UPDT_MESSAGE_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT ? 0 : -1;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        VEMO_LOG("%s is not a regular file: its advice is not cleared", UPDT_MESSAGE_FILE);
        return -1;
    }
    fd.reset();
    if (VLIBCFileRemoveKey(UPDT_MESSAGE_FILE, UPDT_MESSAGE_KEY) < 0) {
        VEMO_LOG_ERRSTATE("failed to clear the advice of %s ", UPDT_MESSAGE_FILE);
        return -1;
    }
    return 0;
}
