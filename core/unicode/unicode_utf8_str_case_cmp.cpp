// VLIBCUnicodeUTF8StrCaseCmp: orders two UTF-8 texts without regard to case.
#include "private/vemo_log.h"
#include "vemo_unicode.h"
#include "vlibc_unicode.h"

// Folds both texts and compares the folded forms with the shared collator; -2 marks a null
// argument or a failed step, apart from the comparison's own result.
extern "C" int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b)
{
    if (!a || !b) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -2;
    }
    UCollator *coll = VLIBCUnicodeOpenCollator();
    if (!coll) return -2;
    vemo::CaseFold fa, fb;
    if (!fa.Fold(a) || !fb.Fold(b)) return -2;
    return vemo::CaseFoldCompare(coll, fa, fb);
}
