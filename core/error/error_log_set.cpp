// Appends one line to a log file, flushed and synced.
#include <stdio.h>
#include <unistd.h>

#include "private/vemo_log.h"

extern "C" int VLIBCErrorLogSet(const char *path, const char *text)
{
    if (!path || !text) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    FILE *fp = fopen(path, "a+e");
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // The buffered line reaches the file at the flush: a failure there (a
    // full disk) is a failed write as well.
    if (fputs(text, fp) == EOF || fputc('\n', fp) == EOF || fflush(fp) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        fclose(fp);
        return -1;
    }
    fsync(fileno(fp));
    if (fclose(fp) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    return 0;
}
