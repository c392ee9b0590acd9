// Reads the value of one key of a key=value file.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// The file is read in blocks of this size; a longer line grows the buffer.
constexpr size_t kBlock = 96 * 1024;

bool Blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The value of `line` (its newline kept) when it is a pair line of `key`
// with a value that does not trim to nothing. The key is the line as a C
// text sees it (up to its first NUL), the value what follows the line's
// first '=', up to the NUL after it; both trimmed.
bool ValueOf(std::string_view line, std::string_view key, std::string_view *value)
{
    // Most lines are told apart by the first character of their key, which
    // trimming leaves in place unless it is a quote.
    if (line.empty() || line[0] == ';' || line[0] == '#') return false;
    if (!key.empty()) {
        size_t i = 0;
        while (i < line.size() && Blank(line[i])) i++;
        if (i == line.size() || (line[i] != key[0] && line[i] != '"')) return false;
    }
    const size_t nul = line.find('\0');
    const std::string_view text = nul == std::string_view::npos ? line : line.substr(0, nul);
    if (vemo::IsCommentLine(text)) return false;
    const size_t keyEqual = text.find('=');
    if (vemo::TrimmedView(keyEqual == std::string_view::npos ? text : text.substr(0, keyEqual)) != key) return false;
    const size_t equal = line.find('=');
    if (equal == std::string_view::npos) return false;
    *value = vemo::TrimmedView(line.substr(equal + 1));
    return !value->empty();
}

}  // namespace

extern "C" int VLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue, size_t cbValue, int flags)
try {
    if (!szFile || !szKey || flags < 0 || (cbValue != 0 && !szValue)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    vemo::UniqueFd fd = vemo::OpenOldFile(szFile, O_RDONLY, &st);
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }

    // The lines are looked at where they lie in the buffer; only a match is
    // copied. The value is kept aside and copied once the scan is over, so
    // that a value that does not fit leaves the caller's buffer as it was.
    const std::string_view key(szKey);
    const bool last = (flags & FILE_MATCH_LAST) != 0;
    bool found = false;
    std::string value;
    std::vector<char> buf(kBlock);
    size_t have = 0;  // bytes in buf not looked at yet, from its start
    bool end = false;
    while (!end && !(found && !last)) {
        if (buf.size() - have < kBlock / 2) buf.resize(buf.size() * 2);
        const ssize_t got = vemo::ReadFull(fd.get(), buf.data() + have, buf.size() - have);
        if (got < 0) {
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        end = got == 0;
        have += static_cast<size_t>(got);
        const char *p = buf.data();
        const char *stop = p + have;
        while (p < stop) {
            const char *nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(stop - p)));
            // The last line may lack its newline; another without one waits
            // for the rest of its bytes.
            if (!nl && !end) break;
            const char *next = nl ? nl + 1 : stop;
            std::string_view v;
            if (ValueOf(std::string_view(p, static_cast<size_t>(next - p)), key, &v)) {
                value.assign(v);
                found = true;
            }
            p = next;
            if (found && !last) break;
        }
        have = static_cast<size_t>(stop - p);
        memmove(buf.data(), p, have);
    }
    if (!found) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    size_t need = value.size() + 1;
    if (szValue) {
        if (need > cbValue) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        memcpy(szValue, value.c_str(), need);
    }
    return static_cast<int>(need);
}
VEMO_GUARD_END(-1)
