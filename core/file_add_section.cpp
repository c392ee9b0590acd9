// Appends a [section] with its pairs at the end of a file, in place,
// unless the file already has it.
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileAddSection(const char *szFile, const char *szSection, const SzHash *pHash, const char *szFormat)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!szFile || !szSection || !pHash) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        // A bad format would fail only after the blank line was written.
        if (!VLIBCFileCheckFormat(szFormat)) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        vemo::UniqueFile fp(fopen(szFile, "a+e"));
        if (!fp) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        std::string line;
        bool ends_line = false;  // an empty file gets a blank line first
        while (vemo::ReadLine(fp.get(), line)) {
            if (VLIBCFileMatchSection(line.c_str(), line.size(), szSection) == 1) return 0;
            ends_line = vemo::EndsLine(line);
        }
        if (ferror(fp.get())) {
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        if (!ends_line && fputs("\n", fp.get()) == EOF) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return -1;
        }
        if (VLIBCSzHash2File(fp.get(), szSection, pHash, szFormat) != 0) return -1;
        if (fflush(fp.get()) != 0 || fsync(fileno(fp.get())) != 0 || fclose(fp.release()) != 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return -1;
        }
        return 1;
    });
}
