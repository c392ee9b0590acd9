// VEMOSchedNamesToBits: a '0'/'1' string from a comma-separated list of names.
#include <strings.h>

#include <memory>

#include "private/vemo_guarded.h"
#include "vemo_sched.h"
#include "vlibc_string.h"
#include "vlibc_szlist.h"

namespace {
// Shared result buffer, overwritten by the next call that gets as far as matching.
char g_bits[4096];
}

// Position k becomes '1' if names[k] occurs in the list, ignoring case: "B" against a, b, c gives
// "010". List items that match no name are ignored.
extern "C" char *VEMOSchedNamesToBits(const char *szList, const char *const *names, int count)
try {
    if (!szList || !names || count <= 0 || count >= static_cast<int>(sizeof g_bits)) return nullptr;
    SzList *list = VLIBCSzListAlloc(0);
    if (!list) return nullptr;
    // The guard holds the address of list, not its value, because VLIBCStrSep receives that
    // address and could replace the pointer.
    std::unique_ptr<SzList *, void (*)(SzList **)> owner(&list, [](SzList **p) { VLIBCSzListFree(*p); });
    if (VLIBCStrSep(szList, ",", &list) <= 0) return nullptr;
    for (int k = 0; k < count; k++) {
        bool found = false;
        for (int i = 0; names[k] && !found && i < list->nItem; i++)
            found = strcasecmp(VLIBCSzListGet(list, i), names[k]) == 0;
        g_bits[k] = found ? '1' : '0';
    }
    g_bits[count] = '\0';
    return g_bits;
}
VEMO_GUARD_END(nullptr)
