// Removes one [section] and its pairs from a file.
#include "vlibc_file.h"

extern "C" int VLIBCFileRemoveSection(const char *szFile, const char *szSection)
{
    return VLIBCFileModifySection(szFile, szSection, nullptr, nullptr, 0, nullptr);
}
