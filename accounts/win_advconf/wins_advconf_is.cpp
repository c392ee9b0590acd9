// wins_advconf_is: whether a key of the [global] map holds exactly a text.
#include <string.h>

#include "vemo_win_advconf.h"

extern "C" int wins_advconf_is(const SzHash *pHash, const char *szKey, const char *szText)
{
    const char *value = VLIBCSzHashGetValue(pHash, szKey);
    return value && szText && strcmp(value, szText) == 0 ? 1 : 0;
}
