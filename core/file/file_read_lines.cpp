// Reads the lines of a file into a list, in pieces of at most 1023 bytes.
#include <stdio.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileReadLines(const char *szFile, SzList **ppList)
{
    if (!szFile || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFile fp(vemo::OpenTextFile(szFile));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    char piece[1024];
    while (fgets(piece, sizeof(piece), fp.get())) {
        if (VLIBCSzListPush(ppList, piece) < 0) return -1;
    }
    if (ferror(fp.get())) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    return 0;
}
