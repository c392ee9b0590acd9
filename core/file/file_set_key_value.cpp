// Sets one key of a key=value file through the safe rewrite.
#include <string>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue, const char *szFormat)
try {
    if (!szFile || !szKey || !szValue) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::RewriteOptions options;
    options.read_error = VLIBERR_WRITE;
    options.create_missing = true;  // a file that does not exist starts empty

    int ret = vemo::RewriteFile(
        szFile,
        [&](vemo::RewriteStreams &s) {
            bool replaced = false;
            std::string line, pair;
            bool at_line_start = true;  // what was written so far ends a line
            while (s.ReadLine(line)) {
                if (VLIBCFileLineKeyMatch(line.c_str(), szKey)) {
                    if (replaced) continue;  // later lines of the key are dropped
                    // The key keeps its spelling in the file, blanks included.
                    size_t equal = line.find('=');
                    std::string written =
                        equal == std::string::npos ? std::string(vemo::WithoutNewline(line)) : line.substr(0, equal);
                    if (!vemo::FormatPair(szFormat, written.c_str(), szValue, pair)) {
                        VEMO_SET_ERR(VLIBERR_WRITE);
                        return vemo::REWRITE_FAIL;
                    }
                    if (!s.Write(pair)) return vemo::REWRITE_FAIL;
                    replaced = true;
                    at_line_start = vemo::EndsLine(pair);
                    continue;
                }
                if (!s.Write(line)) return vemo::REWRITE_FAIL;
                at_line_start = vemo::EndsLine(line);
            }
            if (!replaced) {
                // Appended after the last line, which gets its newline first.
                if (!at_line_start && !s.Write("\n")) return vemo::REWRITE_FAIL;
                if (!vemo::FormatPair(szFormat, szKey, szValue, pair)) {
                    VEMO_SET_ERR(VLIBERR_WRITE);
                    return vemo::REWRITE_FAIL;
                }
                if (!s.Write(pair)) return vemo::REWRITE_FAIL;
            }
            return vemo::REWRITE_COMMIT;
        },
        options);
    return ret == 1 ? 1 : -1;
}
VEMO_GUARD_END(-1)
