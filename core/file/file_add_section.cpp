// Appends a [section] with its pairs at the end of a file, in place,
// unless the file already has it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// The file made with the blank line and the section.
int AddToNewFile(const char *szFile, const char *szSection, const SzHash *pHash, const char *szFormat)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&text, &size);
    if (!mem) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    const bool ok = fputs("\n", mem) != EOF && VLIBCSzHash2File(mem, szSection, pHash, szFormat) == 0;
    const bool closed = fclose(mem) == 0;
    const std::string content = text ? std::string(text, size) : std::string();
    free(text);
    if (!ok || !closed) {
        if (VLIBCErrorStateCode() == VLIBERR_NONE) VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    vemo::RewriteOptions options;
    options.create_missing = true;
    return vemo::RewriteFileContent(szFile, content, options) == 1 ? 1 : -1;
}

}  // namespace

extern "C" int VLIBCFileAddSection(const char *szFile, const char *szSection, const SzHash *pHash, const char *szFormat)
try {
    if (!szFile || !szSection || !pHash) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // A bad format would fail only after the blank line was written.
    if (!VLIBCFileCheckFormat(szFormat)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Appended in place, but never through a link nor to a FIFO; where
    // there is no file (or, in a folder others may write, none of
    // root's), one is made with the section alone.
    struct stat st;
    vemo::UniqueFd fd = vemo::OpenOldFile(szFile, O_RDWR, &st);
    if (!fd.valid()) {
        if (errno != ENOENT) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        return AddToNewFile(szFile, szSection, pHash, szFormat);
    }
    vemo::UniqueFile fp(fdopen(fd.get(), "a+"));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    fd.release();
    bool found = false;
    bool ends_line = false;  // an empty file gets a blank line first
    const bool read = vemo::ForEachLine(fp.get(), [&](std::string_view line) {
        found = VLIBCFileMatchSection(line.data(), line.size(), szSection) == 1;
        ends_line = vemo::EndsLine(line);
        return !found;
    });
    if (!read) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (found) return 0;
    // A failed append (a full disk) is cut off again: the file is left as
    // it was, not with a section cut short that a later add takes as there.
    struct stat before;
    if (fstat(fileno(fp.get()), &before) != 0) {
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    const auto undo = [&](int code) {
        if (code) VEMO_SET_ERR(code);
        const int kept = VLIBCErrorStateCode(), line = VLIBCErrorStateLine();
        const char *file = VLIBCErrorStateFile();
        FILE *f = fp.release();
        __fpurge(f);  // what did not fit is not tried again at the close
        if (ftruncate(fileno(f), before.st_size) != 0 || fsync(fileno(f)) != 0)
            VEMO_LOG("%s could not be cut back to %lld bytes: %m", szFile, static_cast<long long>(before.st_size));
        fclose(f);
        VLIBCErrorStateSet(kept, file, line);
        return -1;
    };
    if (!ends_line && fputs("\n", fp.get()) == EOF) return undo(VLIBERR_WRITE);
    if (VLIBCSzHash2File(fp.get(), szSection, pHash, szFormat) != 0) return undo(0);
    if (fflush(fp.get()) != 0 || fsync(fileno(fp.get())) != 0) return undo(VLIBERR_WRITE);
    if (fclose(fp.release()) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
