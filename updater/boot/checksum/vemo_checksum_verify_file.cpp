// VEMOChecksumVerifyFile: checks one file of a directory against its line
// in the directory's checksum.vemo.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_fd.h"
#include "updater/boot/checksum/checksum_text.h"
#include "updater/boot/checksum/checksum_verify.h"

using namespace vemo::checksum;

// Scans the list line by line until EntryName yields the wanted name, then hands that line to
// CheckEntry and returns its result. The scan ends at the first match or at the totals line, so
// neither later duplicates nor the totals are checked.
extern "C" int VEMOChecksumVerifyFile(const char *szDir, const char *szName, int *pListed)
{
    if (!pListed || !szName || !*szName) return VEMO_CKSUM_ERR_BAD_ARG;
    *pListed = 0;
    if (!szDir || !*szDir) return VEMO_CKSUM_ERR_NO_DIR;
    std::string dir(szDir);
    std::string listPath = dir + "/" VEMO_CHECKSUM_FILE;
    vemo::UniqueFd fd(open(listPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A missing directory also gives ENOENT and so counts as having no list.
    if (!fd.valid()) return errno == ENOENT ? VEMO_CKSUM_OK : VEMO_CKSUM_ERR_OPEN;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return VEMO_CKSUM_ERR_OPEN;
    vemo::UniqueFile fp(fdopen(fd.get(), "r"));
    if (!fp) return VEMO_CKSUM_ERR_OPEN;
    // The stream owns the descriptor from here on. Releasing it earlier would leak it if fdopen
    // failed; keeping it would close it twice.
    fd.release();

    char line[kLineMax + 1];
    while (fgets(line, sizeof line, fp.get())) {
        // The totals line closes the list.
        if (line[0] == '#') break;
        std::string name;
        if (!EntryName(line, &name) || name != szName) continue;
        *pListed = 1;
        // CheckEntry needs somewhere to add its values; they are discarded.
        Sums sums;
        return CheckEntry(dir, line, &sums);
    }
    return ferror(fp.get()) ? VEMO_CKSUM_ERR_READ : VEMO_CKSUM_OK;
}
