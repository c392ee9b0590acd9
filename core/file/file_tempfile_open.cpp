// Creates a unique file from a template and opens a write stream on it.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" FILE *VLIBCFileTempfileOpen(char *szTemplate)
{
    if (!szTemplate) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    int fd = mkostemp(szTemplate, O_CLOEXEC);
    if (fd < 0) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return nullptr;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        close(fd);
        unlink(szTemplate);
        return nullptr;
    }
    return fp;
}
