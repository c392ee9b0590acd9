// ldap_nss_set: adds or removes one source on one database line of
// /etc/nsswitch.conf. Sources are whole blank-separated words.
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_nss.h"
#include "vlibc_file.h"

namespace {

constexpr size_t kLineMax = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the word `source` starts among the sources of the line (after the
// database's ':'), or npos.
size_t FindSource(const std::string &line, const std::string &source)
{
    // The search starts behind the colon, so the database name is never taken for a source; a line
    // without a colon is searched from its start.
    size_t pos = line.find(':');
    pos = pos == std::string::npos ? 0 : pos + 1;
    while (pos < line.size()) {
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        size_t end = pos;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        // Equal only when the whole word matches, so "ldap" is not found inside a longer word. In
        // "passwd: files ldap" the search starts at 7, passes "files" at 8 to 12 and returns 14.
        if (end > pos && line.compare(pos, end - pos, source) == 0) return pos;
        pos = end;
    }
    return std::string::npos;
}

// A missing file is made from the defaults first.
bool EnsureFile()
{
    if (VLIBCFileExist(VEMO_NSSWITCH_CONF)) return true;
    VEMO_LOG("File %s is not found, trying to copy from %s", VEMO_NSSWITCH_CONF, VEMO_NSSWITCH_CONF_DEFAULT);
    std::string content;
    bool ok = VLIBCFileExist(VEMO_NSSWITCH_CONF_DEFAULT);
    if (ok) {
        vemo::UniqueFile fp(vemo::OpenTextFile(VEMO_NSSWITCH_CONF_DEFAULT));
        std::string line;
        ok = static_cast<bool>(fp);
        while (ok && vemo::ReadLine(fp.get(), line)) content += line;
        // ReadLine ends the loop both at the end of the file and on an error; ferror tells them
        // apart, so a half-read default is not written out.
        ok = ok && !ferror(fp.get());
    }
    if (ok) {
        vemo::RewriteOptions options;
        options.create_missing = true;
        options.create_mode = 0644;
        // The mode must be 0644 whatever the caller's umask, because ordinary processes read this
        // file for their name lookups.
        options.create_apply_umask = false;
        ok = vemo::RewriteFileContent(VEMO_NSSWITCH_CONF, content, options) == 1;
    }
    if (!ok) {
        VEMO_LOG("File %s is not found", VEMO_NSSWITCH_CONF_DEFAULT);
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
    }
    return ok;
}

}  // namespace

// Returns 0 also when the line already is as asked. NssSwitch depends on that: it first removes
// the other source from each database, whether or not it is there.
extern "C" int ldap_nss_set(const char *szDatabase, const char *szService, int blAdd)
try {
    if (!VEMO_ARG_OK(((void *)0) != szDatabase, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szService, 0)) return -1;
    if (!EnsureFile()) return -1;
    // The colon keeps a database whose name merely begins with this one from matching.
    std::string prefix = std::string(szDatabase) + ":";
    std::vector<char> buf(kLineMax);
    if (VLIBCFileGetLine(VEMO_NSSWITCH_CONF, prefix.c_str(), buf.data(), buf.size(), FILE_MATCH_START) <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    std::string line(buf.data());
    std::string source(szService);
    size_t at = source.empty() ? std::string::npos : FindSource(line, source);
    std::string changed;
    if (at == std::string::npos && blAdd) {
        // A new source goes last, which is how NssSwitch gets its order: the source added second
        // stands behind the first.
        changed = line + " " + source;
    } else if (at != std::string::npos && !blAdd) {
        // One blank in front goes with the word. Taking "ldap" out of "passwd: files ldap winbind"
        // cuts from 13 and leaves "passwd: files winbind".
        size_t from = at > 0 && IsBlank(line[at - 1]) ? at - 1 : at;
        changed = line.substr(0, from) + line.substr(at + source.size());
    } else {
        return 0;
    }
    // The line found is the first that begins with the database name.
    return VLIBCFileSetLine(VEMO_NSSWITCH_CONF, line.c_str(), changed.c_str(), FILE_MATCH_START) == 1 ? 0 : -1;
}
VEMO_GUARD_END(-1)
