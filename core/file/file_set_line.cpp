// Replaces or deletes the first (or last) line that matches a pattern.
#include <errno.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

// Loads the whole file into memory while noting the index of the matching line, then writes the
// lines back with that one swapped for szLine, or dropped when szLine is null. The rewrite is
// committed only after all writes succeed, and discarded when nothing matches. Returns 1 after a
// commit, 0 with VLIBERR_NOT_FOUND without a match, and -1 on failure.
extern "C" int VLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags)
try {
    if (!szFile || !szPattern || flags < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (!szLine && stat(szFile, &st) != 0 && errno == ENOENT) {
        // Deleting from a file that does not exist changes nothing.
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    vemo::RewriteOptions options;
    options.create_missing = szLine != nullptr;  // a missing file gets the new line

    bool found = false;
    int ret = vemo::RewriteFile(
        szFile,
        [&](vemo::RewriteStreams &s) {
            std::string replacement = szLine ? std::string(szLine) + "\n" : std::string();
            if (!s.in) return s.Write(replacement) ? vemo::REWRITE_COMMIT : vemo::REWRITE_FAIL;

            std::vector<std::string> lines;
            std::string line;
            size_t target = 0;
            while (s.ReadLine(line)) {
                lines.push_back(line);
                // Without FILE_MATCH_LAST the first hit sticks: if the second and fifth lines
                // match, target stays 1; with the flag it moves on to 4.
                if (VLIBCFileLineMatch(line.c_str(), szPattern, flags) && (!found || (flags & FILE_MATCH_LAST))) {
                    target = lines.size() - 1;
                    found = true;
                }
            }
            // A read error ends the loop too, so it must be ruled out before a partial list is
            // written back as the whole file.
            if (s.read_failed) return vemo::REWRITE_FAIL;
            if (!found) return vemo::REWRITE_DISCARD;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (!s.Write(i == target ? replacement : lines[i])) return vemo::REWRITE_FAIL;
            }
            return vemo::REWRITE_COMMIT;
        },
        options);
    if (ret < 0) return -1;
    if (ret == 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    return 1;
}
VEMO_GUARD_END(-1)
