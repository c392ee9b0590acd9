// Inserts a line before or after the line that matches a pattern, at the
// top of the file, or appends it in place.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// Appends the line at the end of the open file, itself; a last line
// without its newline gets one first.
int AppendInPlace(FILE *fp, const char *szLine)
{
    bool newline_first = false;
    if (fseeko(fp, 0, SEEK_END) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    const off_t size = ftello(fp);
    if (size < 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (size > 0) {
        if (fseeko(fp, -1, SEEK_END) != 0) {
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        int last = fgetc(fp);
        if (last == EOF) {
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        newline_first = last != '\n';
    }
    if (fseeko(fp, 0, SEEK_END) != 0 || (newline_first && fputc('\n', fp) == EOF) || fprintf(fp, "%s\n", szLine) < 0 ||
        fflush(fp) != 0 || fsync(fileno(fp)) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    return 1;
}

}  // namespace

extern "C" int VLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags)
try {
    if (!szFile || !szLine || flags < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string added = std::string(szLine) + "\n";
    vemo::UniqueFile fp;
    struct stat st;
    vemo::UniqueFd fd = vemo::OpenOldFile(szFile, O_RDWR, &st);
    if (fd.valid()) {
        fp.reset(fdopen(fd.get(), "r+"));
        if (fp) fd.release();
    }
    if (!fp) {
        if (fd.valid() || errno != ENOENT) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        // A file that does not exist is created with the line.
        vemo::RewriteOptions options;
        options.create_missing = true;
        return vemo::RewriteFileContent(szFile, added, options) == 1 ? 1 : -1;
    }
    if (!szPattern && (flags & FILE_INSERT_AFTER)) {
        int ret = AppendInPlace(fp.get(), szLine);
        if (ret == 1 && fclose(fp.release()) != 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return -1;
        }
        return ret;
    }
    fp.reset();

    bool found = !szPattern;
    int ret = vemo::RewriteFile(szFile, [&](vemo::RewriteStreams &s) {
        std::vector<std::string> lines;
        std::string line;
        size_t target = 0;  // the new line goes before this index
        while (s.ReadLine(line)) {
            lines.push_back(line);
            if (szPattern && VLIBCFileLineMatch(line.c_str(), szPattern, flags) &&
                (!found || (flags & FILE_MATCH_LAST))) {
                target = lines.size() - 1 + ((flags & FILE_INSERT_AFTER) ? 1 : 0);
                found = true;
            }
        }
        if (s.read_failed) return vemo::REWRITE_FAIL;
        if (!found) return vemo::REWRITE_DISCARD;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == target && !s.Write(added)) return vemo::REWRITE_FAIL;
            if (!s.Write(lines[i])) return vemo::REWRITE_FAIL;
        }
        if (target >= lines.size()) {
            // At the end: a last line without its newline gets one first.
            if (!lines.empty() && lines.back().back() != '\n' && !s.Write("\n")) return vemo::REWRITE_FAIL;
            if (!s.Write(added)) return vemo::REWRITE_FAIL;
        }
        return vemo::REWRITE_COMMIT;
    });
    if (ret < 0) return -1;
    if (ret == 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    return 1;
}
VEMO_GUARD_END(-1)
