// WINIWorkgroup: the domain's NetBIOS name from the name tables of its
// controllers (nmblookup -A), kept in private/workgroup.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"

namespace {

// The group name of a "<1c> - <GROUP>" line of the name table, or empty.
std::string DomainOf(const std::string &output)
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        // Only the first 1023 characters of a line are looked at; start still moves past the whole
        // line.
        std::string line = output.substr(start, std::min<size_t>(end - start, 1023));
        start = end + 1;
        if (line.find("<1c> - <GROUP>") == std::string::npos || line.size() < 2) continue;
        // The name begins at index 1, after one leading character, and ends before the next blank.
        // With a tab at index 0 and EXAMPLE behind it, the blank is at 8, so 8 - 1 = 7 characters
        // are taken.
        std::string name =
            line.substr(1, line.find(' ', 1) == std::string::npos ? std::string::npos : line.find(' ', 1) - 1);
        // IIS registers this group under the same <1c> suffix, so it is not the domain.
        if (name.empty() || name == "INet~Services") continue;
        return name;
    }
    return {};
}

}  // namespace

// Asks the listed controllers in turn and stops at the first usable name, which goes to szOut and
// then to the workgroup file. A controller that gives none is passed over. If the file can't be
// written the result is -1, although szOut is already filled.
extern "C" int WINIWorkgroup(char *szOut, size_t cbOut, const char *szList)
try {
    if (!szOut || !szList) {
        VEMO_LOGF("bad parameter");
        wins_state1set("WINIWorkgroup", "Error System.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    namespace d = vemo::domain;
    for (const std::string &entry : d::SplitList(szList, true)) {
        if (entry.find('*') != std::string::npos) continue;
        std::string host = d::CutPort(entry);
        if (host.empty() || !d::SafeArgument(host)) continue;
        std::string output;
        vemo::RunOptions opt;
        opt.output = &output;
        int rc = d::Run({d::kNmblookup, "-A", host}, opt);
        // Only a command that could not be run is treated as failed here; after other exit codes
        // the output is still searched.
        if (rc < 0 || rc == 127) {
            VEMO_LOGF("%s fail", d::kNmblookup);
            wins_state1set("WINIWorkgroup", "Error System.");
            continue;
        }
        std::string name = DomainOf(output);
        if (name.empty() || !d::SafeConfText(name)) {
            VEMO_LOG_RAW(LOG_ERR, "didn't find workgroup name!! check target=%s", host.c_str());
            continue;
        }
        d::CopyOut(szOut, cbOut, name);
        // The blank after the colon matters: WINIReadADSWorkgroup finds the name by it.
        std::string text = "Workgroup: " + name + "\n";
        vemo::RewriteOptions ro;
        ro.create_missing = true;
        ro.create_mode = 0644;
        if (vemo::RewriteFileContent(d::kWorkgroupFile, text, ro) != 1) {
            VEMO_LOGF("failed to write %s", d::kWorkgroupFile);
            wins_state1set("WINIWorkgroup", "Error System.");
            return -1;
        }
        VEMO_LOG_RAW(LOG_ERR, "get domain workgroup:%s", name.c_str());
        return 0;
    }
    wins_state1set("WINIWorkgroup", "Can't get domain workgroup.");
    d::EnsureError(VLIBERR_NOT_FOUND);
    return -1;
}
VEMO_GUARD_END(-1)
