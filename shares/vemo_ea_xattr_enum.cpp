// VEMOEAXattrEnum: the names of a file's native attributes.
#include <errno.h>
#include <string.h>

#include <vector>

#include "platform/hfs_native.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"

// Asks twice: once without a buffer for the size, then for the names themselves. The caller brings
// an allocated list. A missing file or one without attributes is no error: the list is emptied and
// the result is 0.
extern "C" int VEMOEAXattrEnum(const char *szPath, SzList **ppList)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(((void *)0) != szPath, 0) || !VEMO_ARG_OK(((void *)0) != ppList, 0) ||
            !VEMO_ARG_OK(NULL != *ppList, 0))
            return -1;
        ssize_t cb = vemo::platform::HfsListXattr(szPath, nullptr, 0);
        if (cb == 0 || (cb < 0 && (errno == ENOENT || errno == ENODATA))) {
            VLIBCSzListReset(*ppList);
            return 0;
        }
        if (cb < 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
        // The extra zero byte keeps the last name terminated, even if it fills the buffer.
        std::vector<char> names(static_cast<size_t>(cb) + 1, '\0');
        cb = vemo::platform::HfsListXattr(szPath, names.data(), static_cast<size_t>(cb));
        if (cb < 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
        // The names lie end to end, each closed by a null. For "a", "bc" cb is 5, and i goes 0, 2,
        // 5.
        for (ssize_t i = 0; i < cb;) {
            const char *name = names.data() + i;
            size_t len = strnlen(name, static_cast<size_t>(cb - i));
            if (len > 0 && VLIBCSzListPush(ppList, name) < 0) return -1;
            i += static_cast<ssize_t>(len) + 1;
        }
        return 0;
    });
}
