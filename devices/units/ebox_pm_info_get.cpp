// One key of a chip's vemo_pm_info.
#include "vemo_ebox.h"

#include "vlibc_file.h"

extern "C" int ebox_pm_info_get(const char *szKey, const char *szInfoPath, char *szBuf, size_t cbBuf)
{
    if (!szKey || !szInfoPath || !szBuf || cbBuf == 0) return 0;
    return VLIBCFileGetKeyValue(szInfoPath, szKey, szBuf, cbBuf, 0) > 1 ? 1 : 0;
}
