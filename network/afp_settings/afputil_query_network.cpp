// afputil_query_network: the AFP transports named in afpd.conf.
#include <stdio.h>
#include <string.h>

#include "private/vemo_lock_bits.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_afp_settings.h"
#include "vlibc_lock.h"

namespace {

// Reads the first line of afpd.conf under a shared lock and turns its second and third words into
// a bit mask. A lock, open, format or unlock failure gives -1, while 0 means that the line had its
// three words but neither transport was named.
constexpr int kLockSeconds = 5;
constexpr size_t kFirstLineMax = 255;

// The bits of the first line, or -1.
int Transports()
{
    vemo::UniqueFile fp(vemo::OpenTextFile(AFPD_CONF));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    char line[kFirstLineMax + 1] = "";
    if (!fgets(line, sizeof line, fp.get())) line[0] = '\0';
    const char *words[3] = {nullptr, nullptr, nullptr};
    int n = 0;
    char *save = nullptr;
    // Words past the third are ignored, and the first is counted but not compared. The positions
    // are fixed: "x -tcp -ddp" gives both bits, while "x -ddp -tcp" gives 0.
    for (char *w = strtok_r(line, " \t\n", &save); w && n < 3; w = strtok_r(nullptr, " \t\n", &save)) words[n++] = w;
    if (n < 3) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    int bits = 0;
    if (strcmp(words[1], "-tcp") == 0) bits |= AFP_TRANSPORT_TCP;
    if (strcmp(words[2], "-ddp") == 0) bits |= AFP_TRANSPORT_DDP;
    return bits;
}

}  // namespace

extern "C" int afputil_query_network(void)
{
    vemo::LockBits lock(FILE_LOCK_APPLE, FILE_LOCK_SHARED, kLockSeconds);
    if (!lock.held()) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    int bits = Transports();
    if (lock.Release() != 0) {
        VEMO_SET_ERR(VLIBERR_UNLOCK);
        return -1;
    }
    return bits;
}
