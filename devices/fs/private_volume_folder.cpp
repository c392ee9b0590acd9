// Folders inside a volume that root may remove or move away.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_log.h"
#include "devices/vemo_volume_folder.h"
#include "vemo_volume.h"

namespace vemo {

// Accepts an absolute path without . or .. parts that is no symbolic link and whose resolved form
// lies inside a volume. canonical is written only on success, with the resolved path.
bool RemovablePath(const char *path, std::string *canonical)
{
    std::string p(path ? path : "");
    bool dotted = p.empty() || p[0] != '/';
    for (size_t at = 0; !dotted && at < p.size();) {
        size_t end = p.find('/', at + 1);
        // at stands on a slash: /volume1/../x yields the part volume1, then .., which ends the
        // scan.
        std::string part = p.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (part == "." || part == "..") dotted = true;
        if (end == std::string::npos) break;
        at = end;
    }
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    std::string real;
    VOLUME_PATH vol{};
    if (!dotted && EntryStat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
        !(real = EntryRealPath(p.c_str())).empty() && volume_path_parse(real.c_str(), &vol) == 0) {
        // The volume's root itself is refused: /volume1 fails, /volume1/data passes.
        if (strcmp(real.c_str(), vol.szRoot) != 0 && PathIsAtOrBelow(real, vol.szRoot)) {
            *canonical = real;
            return true;
        }
    }
    VEMO_LOG("refuse to remove [%s]: not a folder inside a volume", p.c_str());
    return false;
}

}  // namespace vemo
