// internal_netif_num_get: the number of internal network ports.
#include <fcntl.h>
#include <limits.h>

#include <string_view>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_number.h"
#include "vemo_autopower.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// The decimal number the text begins with (a line end may follow).
bool Number(std::string_view text, uint64_t &n)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return vemo::ParseDecimal(text, INT_MAX, n);
}

}  // namespace

extern "C" int internal_netif_num_get(void)
try {
    uint64_t n = 0;
    // The kernel's count first, then the box's setting.
    vemo::UniqueFd fd(open(VEMO_INTERNAL_NETIF_NUM_PATH, O_RDONLY | O_CLOEXEC));
    if (fd.valid()) {
        char text[32];
        const ssize_t len = vemo::ReadFull(fd.get(), text, sizeof text);
        if (len > 0 && Number(std::string_view(text, static_cast<size_t>(len)), n) && n > 0) return static_cast<int>(n);
    }
    char value[16] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, "maxlanport", value, sizeof value, 0) > 0 && Number(value, n))
        return static_cast<int>(n);
    return 1;
}
VEMO_GUARD_END(1)
