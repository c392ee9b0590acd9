// Makes sure a regular file exists at a path, creating it empty.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileTouch(const char *szPath)
{
    if (!szPath) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(szPath, &st) == 0 && S_ISREG(st.st_mode)) return 0;
    // No O_TRUNC: a regular file that appears meanwhile keeps its content.
    int fd = open(szPath, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        VEMO_LOG("file exist: %s, errno=%m", szPath);
        return -1;
    }
    close(fd);
    return 0;
}
