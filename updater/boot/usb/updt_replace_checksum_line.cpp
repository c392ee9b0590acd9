// UPDTReplaceChecksumLine: replaces the lines of a checksum list that name
// a file by that file's line from another list.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/updt_run.h"
#include "updater/boot/usb/vemo_boot.h"

namespace {

// Reads one whole line (newline kept); false at the end or on error.
bool ReadLine(FILE *fp, std::string *line)
{
    // getline allocates the buffer and may do so even when it fails, so it is freed on both paths.
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&buf, &cap, fp);
    if (n >= 0) line->assign(buf, static_cast<size_t>(n));
    free(buf);
    return n >= 0;
}

bool WriteLine(FILE *fp, std::string line)
{
    // The last line of a list may lack its newline; without this the line appended after it would
    // run on in the same line.
    if (line.empty() || line.back() != '\n') line += '\n';
    return fwrite(line.data(), 1, line.size(), fp) == line.size();
}

}  // namespace

// Finds the new line first, then writes the other lines of szDst and that line to a temporary
// file, and moves it over szDst only when all of it is written. If no line of szDst matches, the
// new line is simply added.
extern "C" int UPDTReplaceChecksumLine(const char *szSrc, const char *szDst, const char *szPattern)
{
    if (!szSrc || !szDst || !szPattern) {
        VEMO_LOG("Bad parameter");
        return -1;
    }
    vemo::UniqueFile src(fopen(szSrc, "re"));
    if (!src) {
        VEMO_LOG("Failed to open %s [%m]", szSrc);
        return -1;
    }
    std::string found, line;
    while (ReadLine(src.get(), &line)) {
        if (line.find(szPattern) != std::string::npos) {
            found = line;
            break;
        }
    }
    if (found.empty()) {
        VEMO_LOG("Pattern [%s] doesn't present in [%s]", szPattern, szSrc);
        return -1;
    }

    std::string tmp = std::string(szSrc) + ".tmp.XXXXXX";
    // mkostemp fills in the X characters in place, so tmp holds the real name for the later move
    // and unlink.
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        VEMO_LOG("Failed to open %s [%m]", tmp.c_str());
        return -1;
    }
    vemo::UniqueFile out(fdopen(fd, "w"));
    if (!out) {
        // A failed fdopen does not take over the descriptor, so it is closed by hand here.
        close(fd);
        unlink(tmp.c_str());
        VEMO_LOG("Failed to open %s [%m]", tmp.c_str());
        return -1;
    }
    vemo::UniqueFile dst(fopen(szDst, "re"));
    if (!dst) {
        VEMO_LOG("Failed to open %s [%m]", szDst);
        unlink(tmp.c_str());
        return -1;
    }
    // The new list keeps the old one's permission bits.
    struct stat st;
    // mkostemp creates the file with mode 0600, which the list would otherwise keep after the
    // move.
    if (fstat(fileno(dst.get()), &st) == 0) fchmod(fileno(out.get()), st.st_mode & 07777);

    bool ok = true;
    while (ok && ReadLine(dst.get(), &line)) {
        // Every match is dropped, not just the first: with two rd.gz lines in szDst and the
        // pattern rd.gz, one line is left, at the end.
        if (line.find(szPattern) == std::string::npos) ok = WriteLine(out.get(), line);
    }
    // ReadLine returns false both at the end and on an error, so ferror keeps a half-read list
    // from replacing the old one. fflush must come before fsync, which does not see data still in
    // the stdio buffer.
    ok = ok && !ferror(dst.get()) && WriteLine(out.get(), found) && fflush(out.get()) == 0 &&
         fsync(fileno(out.get())) == 0;
    out.reset();
    if (!ok) {
        VEMO_LOG("Failed to write %s [%m]", tmp.c_str());
        unlink(tmp.c_str());
        return -1;
    }
    int status = vemo::updt::Run({"/bin/mv", "-f", tmp, szDst});
    unlink(tmp.c_str());  // gone already after a successful move
    return status == 0 ? 0 : -1;
}
