// Splits a partition name or path into its disk part and its number.
#include "vemo_disk.h"

#include <limits.h>
#include <string.h>

#include <string_view>

#include "private/vemo_log.h"
#include "private/vemo_number.h"

extern "C" int disk_partition_num_get(const char *szPartPath, char *szDiskName, size_t cbDiskName)
{
    if (!szPartPath || !szDiskName || cbDiskName < 1) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    memset(szDiskName, 0, cbDiskName);
    if (!*szPartPath) return -1;
    if (cbDiskName < 2) return -1;  // no room for any part of the name

    // The name runs up to the first digit 1 to 9 (a 0 belongs to the name,
    // as in sda0); the number follows it. A name that does not fit, or a
    // number too large for an int, is refused rather than read cut short.
    std::string_view path(szPartPath);
    size_t cut = path.find_first_of("123456789");
    std::string_view name = path.substr(0, cut);
    if (name.empty() || name.size() >= cbDiskName) return -1;
    memcpy(szDiskName, name.data(), name.size());
    if (cut == std::string_view::npos) return 0;
    uint64_t number = 0;
    if (!vemo::ParseLeadingDecimal(path.substr(cut), INT_MAX, number)) {
        memset(szDiskName, 0, cbDiskName);
        return -1;
    }
    return static_cast<int>(number);
}
