// Sets and removes many keys of a key=value file in one safe rewrite.
#include <string>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// Passes the file through one rewrite in which a line is kept, dropped because its key is in
// pRemove, or replaced by a pair formatted from pSet; what is left in pSet is then appended. Both
// maps serve as work lists: a handled key is taken out, so a caller that needs them later must
// keep copies, and a failed call can leave them partly emptied. The result counts removals,
// replacements and appends together.
const char *Shown(const char *text) { return text ? text : "(null)"; }

}  // namespace

extern "C" int VLIBCFileSetKeys(const char *szFile, SzHash *pSet, SzHash *pRemove, const char *szFormat)
try {
    if (!szFile || !pSet) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::RewriteOptions options;
    options.read_error = VLIBERR_WRITE;
    options.create_missing = true;  // created from nothing: 0644, the real ids
    options.create_mode = 0644;
    options.create_apply_umask = false;
    options.create_real_ids = true;

    int count = 0;
    int ret = vemo::RewriteFile(
        szFile,
        [&](vemo::RewriteStreams &s) {
            std::string line, pair;
            // Tells whether the output so far ends a line. It starts true so that a pair appended
            // to an empty file gets no blank line before it, and dropped lines leave it alone
            // because they write nothing.
            bool at_line_start = true;
            // A failure names the key only: values may be secrets.
            auto write_pair = [&](const char *key, const char *value) {
                if (!vemo::FormatPair(szFormat, key, value, pair)) {
                    VEMO_SET_ERR(VLIBERR_WRITE);
                } else if (s.Write(pair)) {
                    at_line_start = vemo::EndsLine(pair);
                    return true;
                }
                VEMO_LOG("VLIBILineKeyMoveHash2File() failed! szBuf=%s, szFormat=%s", key, Shown(szFormat));
                return false;
            };
            while (s.ReadLine(line)) {
                std::string text = vemo::TrimmedText(line);
                if (text.empty() || text[0] == '#' || text[0] == ';') {
                    // The line goes out as it was read; the trimmed text only serves to classify
                    // it, so indentation is kept.
                    if (!s.Write(line)) return vemo::REWRITE_FAIL;
                    at_line_start = vemo::EndsLine(line);
                    continue;
                }
                std::string key = vemo::LineKey(text);
                // Removal is tested before setting: a key in both maps loses this line, and its
                // new pair goes to a later line of that key or to the end of the file.
                if (pRemove && VLIBCSzHashGetValue(pRemove, key.c_str())) {
                    if (!VLIBCSzHashRemoveKey(pRemove, key.c_str())) {
                        VEMO_LOG("VLIBCSzHashRemoveKey() szKey=%s", key.c_str());
                        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
                        return vemo::REWRITE_FAIL;
                    }
                    ++count;
                    continue;
                }
                if (const char *value = VLIBCSzHashGetValue(pSet, key.c_str())) {
                    // The pair is written before its key leaves the map, as value may point into
                    // the entry. It is built from the parsed key, not from the line's own
                    // spelling.
                    if (!write_pair(key.c_str(), value)) return vemo::REWRITE_FAIL;
                    if (!VLIBCSzHashRemoveKey(pSet, key.c_str())) {
                        VEMO_LOG("VLIBCSzHashRemoveKey() szKey=%s", key.c_str());
                        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
                        return vemo::REWRITE_FAIL;
                    }
                    ++count;
                    continue;
                }
                if (!s.Write(line)) return vemo::REWRITE_FAIL;
                at_line_start = vemo::EndsLine(line);
            }
            // The loop ends the same way on a read error as at the end of the file; a commit after
            // an error would lose the part not read.
            if (s.read_failed) return vemo::REWRITE_FAIL;

            // The keys not met in the file follow in the map's slot order;
            // a last line without its newline gets one first.
            for (int i = 0; i < pSet->nSlots; ++i) {
                const char *key = pSet->slots[i].key;
                if (!key) continue;
                if (!at_line_start) {
                    if (!s.Write("\n")) return vemo::REWRITE_FAIL;
                    at_line_start = true;
                }
                if (!write_pair(key, pSet->slots[i].value)) return vemo::REWRITE_FAIL;
                VLIBCSzHashRemoveKey(pSet, key);
                ++count;
            }
            return vemo::REWRITE_COMMIT;
        },
        options);
    return ret == 1 ? count : -1;
}
VEMO_GUARD_END(-1)
