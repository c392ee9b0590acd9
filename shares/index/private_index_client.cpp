// Helpers of the index clients.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_ea.h"
#include "vemo_index_client.h"
#include "vemo_share.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace vemo::shares {

// Supplies what the index clients share: cached capability flags, a search for a line already
// queued, path tests relative to a share, and the location of a share's index files. A flag is
// read from the defaults file on first use and kept for the life of the process, so a missing key
// or a failed read also stays 0. The key table is indexed by the flag, so its order must follow
// IndexFlag.
int IndexFlagGet(IndexFlag flag)
{
    static const char *const kKeys[kFlagCount] = {"supportphoto", "supportmediaservice", "supportvideohall",
                                                  "supportphotopersonal", "supportfileindex"};
    // -1 unknown, 0 no, 1 yes; single-threaded callers.
    static int cache[kFlagCount] = {-1, -1, -1, -1, -1};
    if (cache[flag] < 0) {
        char szValue[16] = "";
        const int got = VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, kKeys[flag], szValue, sizeof szValue, 0);
        cache[flag] = (got > 0 && strcasecmp(szValue, "yes") == 0) ? 1 : 0;
    }
    return cache[flag];
}

// Compares whole lines without regard to case. A queue that cannot be opened counts as not holding
// the line.
bool QueueHasLine(const std::string &file, const std::string &line)
{
    // The queues lie in folders others may write: never through a link, nor
    // waiting on a FIFO.
    std::string name;
    const UniqueFd dir = DirOpenParent(file.c_str(), &name);
    if (!dir.valid()) return false;
    UniqueFd fd = OpenRegularNoFollowAt(dir.get(), name.c_str(), O_RDONLY);
    if (!fd.valid()) return false;
    UniqueFile fp(fdopen(fd.get(), "r"));
    if (!fp.get()) return false;
    // The stream owns the descriptor once fdopen succeeds; without the release both owners would
    // close it.
    fd.release();
    char *pLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch;
    bool blFound = false;
    while (!blFound && (cch = getline(&pLine, &cbLine, fp.get())) >= 0) {
        size_t len = static_cast<size_t>(cch);
        // Only a trailing newline is dropped, so a last line without one still matches.
        if (len > 0 && pLine[len - 1] == '\n') --len;
        blFound = len == line.size() && strncasecmp(pLine, line.data(), len) == 0;
    }
    free(pLine);
    return blFound;
}

// Queues hold one record per line, so a break inside a path would split its record.
bool BreaksQueueLine(const std::string &path) { return path.find_first_of("\r\n") != std::string::npos; }

bool InShareRecycleBin(const std::string &shareFolder, const std::string &path)
{
    static const char kBin[] = "#recycle";
    if (path.compare(0, shareFolder.size(), shareFolder) != 0) return false;
    // The slash test keeps "/volume1/docs2" from passing as part of "/volume1/docs".
    if (path.size() <= shareFolder.size() || path[shareFolder.size()] != '/') return false;
    const std::string rest = path.substr(shareFolder.size() + 1);
    if (rest.compare(0, sizeof kBin - 1, kBin) != 0) return false;
    // Accepts "#recycle" itself and "#recycle/a.txt", but not "#recycled".
    return rest.size() == sizeof kBin - 1 || rest[sizeof kBin - 1] == '/';
}

// For the share "/volume1/docs", "/volume1/docs/a/b.txt" becomes "a/b.txt" and the folder itself
// becomes "". A path that does not begin with the folder's text comes back unchanged.
std::string RelativeToShare(const std::string &shareFolder, const std::string &path)
{
    if (path.compare(0, shareFolder.size(), shareFolder) != 0) return path;
    if (path.size() == shareFolder.size()) return "";
    size_t skip = shareFolder.size();
    if (path[skip] == '/') ++skip;
    return path.substr(skip);
}

bool ShareIndexFile(const char *szShareFolder, const char *szStream, std::string *pOut)
{
    char szPath[4096];
    if (EAPath(0, szShareFolder, szStream, szPath, sizeof szPath) != 0) return false;
    pOut->assign(szPath);
    return true;
}

int ShareIndexFileByName(const char *szName, const char *szStream, char *szBuf, int cbBuf)
{
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGet(szName, &pShare) != 0) return -1;
    const int made = EAPath(0, pShare->szPath, szStream, szBuf, cbBuf);
    // The share is released before the result is checked, so both outcomes free it. On success the
    // caller gets the length of the path in szBuf.
    VEMOShareFree(pShare);
    if (made != 0) return -1;
    return static_cast<int>(strlen(szBuf));
}

}  // namespace vemo::shares
