// Empties a log file; never sets an error code.
#include <stdio.h>
#include <unistd.h>

#include "vlibc_error.h"

extern "C" int VLIBCErrorLogClear(const char *path)
{
    if (!path) return 0;
    FILE *fp = fopen(path, "we");
    if (!fp) return 0;
    fflush(fp);
    fsync(fileno(fp));
    return fclose(fp);
}
