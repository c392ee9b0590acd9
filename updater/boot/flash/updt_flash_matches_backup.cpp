// UPDTFlashMatchesBackup: whether the flash reads as the dumps of its backup
// folder.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "updater/boot/flash/updt_flash_internal.h"

namespace {

// Whether the two files hold the same bytes.
bool SameBytes(const char *a, const std::string &b)
{
    vemo::UniqueFd fa(open(a, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)),
        fb(open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fa.valid() || !fb.valid()) return false;
    char ba[64 * 1024], bb[sizeof ba];
    for (off_t off = 0;; off += static_cast<off_t>(sizeof ba)) {
        ssize_t na = vemo::PreadFull(fa.get(), ba, sizeof ba, off), nb = vemo::PreadFull(fb.get(), bb, sizeof bb, off);
        // Unequal read lengths count as a difference, so a dump cut short does not match its
        // device.
        if (na < 0 || nb < 0 || na != nb || memcmp(ba, bb, static_cast<size_t>(na)) != 0) return false;
        // Both reads ended together here. Contents of an exact multiple of 64 KiB need one more
        // round, which reads 0 bytes.
        if (na < static_cast<ssize_t>(sizeof ba)) return true;
    }
}

}  // namespace

extern "C" int UPDTFlashMatchesBackup(const VEMOMTDFISRecord *pRecords, int nRecords)
{
    using namespace vemo::flash;
    // Without records nothing was compared, so the answer is no match.
    if (!pRecords || nRecords <= 0) return 0;
    for (int i = 0; i < nRecords; i++) {
        std::string name = RecordName(pRecords[i]);
        const char *device = SzUPDTGetDeviceByName(name.c_str());
        // A partition without a known device, or with an unreadable dump, also counts as a
        // mismatch.
        if (!device || !SameBytes(device, DumpPath(name.c_str()))) return 0;
    }
    return 1;
}
