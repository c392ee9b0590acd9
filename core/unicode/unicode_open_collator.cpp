// VLIBCUnicodeOpenCollator: one collator per process, opened on first use.
#include <unicode/ucol.h>

#include "private/vemo_log.h"
#include "vlibc_unicode.h"

namespace {
// Opens an ICU collator for the process locale on demand and hands the same pointer to later
// callers, who share it and must not close it. A failed open leaves the pointer null, so the next
// call tries again.
UCollator *g_pCollator = nullptr;
}  // namespace

extern "C" UCollator *VLIBCUnicodeOpenCollator(void)
{
    if (g_pCollator) return g_pCollator;
    const char *locale = nullptr;
    if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    UCollator *coll = ucol_open(locale, &err);
    if (U_FAILURE(err) || !coll) {
        VEMO_LOG("ucol_open(%s) failed. err=%s", locale, u_errorName(err));
        VEMO_SET_ERR(VLIBERR_OPEN);
        return nullptr;
    }
    g_pCollator = coll;
    return g_pCollator;
}
