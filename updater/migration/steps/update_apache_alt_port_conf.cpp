// UpdateApacheAltPortConf: lets the alternative-port web sites inherit the
// rewrite rules of the main server: "RewriteOptions Inherit" goes after
// every "RewriteEngine on" of their site files, unless it is already there.
#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kSiteDirs[] = {"/usr/vemo/etc/sites-available", "/usr/vemo/etc/sites-enabled"};
constexpr char kEngine[] = "RewriteEngine on";
constexpr char kInherit[] = "RewriteOptions Inherit";

// True when the text at `at` starts with a line break and a line that is
// the inherit option (blanks around it allowed).
bool InheritFollows(const std::string &text, size_t at)
{
    if (at >= text.size() || text[at] != '\n') return false;
    size_t begin = text.find_first_not_of(" \t", at + 1);
    if (begin == std::string::npos || text.compare(begin, sizeof kInherit - 1, kInherit) != 0) return false;
    size_t end = text.find_first_not_of(" \t\r", begin + sizeof kInherit - 1);
    return end == std::string::npos || text[end] == '\n';
}

// Puts the inherit line after each occurrence of the engine switch that
// lacks it. False when the file could not be read or rewritten.
bool AddInherit(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    std::string text = buf.str();
    bool changed = false;
    for (size_t at = text.find(kEngine); at != std::string::npos; at = text.find(kEngine, at)) {
        at += sizeof kEngine - 1;
        if (InheritFollows(text, at)) continue;
        text.insert(at, std::string("\n") + kInherit);
        at += sizeof kInherit;
        changed = true;
    }
    return !changed || vemo::RewriteFileContent(path.c_str(), text) == 1;
}

bool IsSiteFile(const fs::directory_entry &e)
{
    std::error_code ec;
    return e.is_regular_file(ec) && !e.is_symlink(ec) && fnmatch("*.alt_port*", e.path().filename().c_str(), 0) == 0;
}

}  // namespace

extern "C" int UpdateApacheAltPortConf(void)
try {
    bool ok = true;
    for (const char *dir : kSiteDirs) {
        if (!VLIBCFileCheckDir(dir)) continue;
        std::error_code ec;
        fs::recursive_directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec))
            if (IsSiteFile(*it) && !AddInherit(it->path())) ok = false;
        if (ec) ok = false;
    }
    if (!ok) VEMO_LOG("Fail to UpdateApacheAltPortConf");
    return 0;
}
VEMO_GUARD_END(0)
