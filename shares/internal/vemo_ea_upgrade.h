// The conversions of the old per-file layout, one per stream kind (results
// as VEMOEAUpgrade's).
#ifndef VEMO_EA_UPGRADE_H
#define VEMO_EA_UPGRADE_H

#include <string.h>

#include <string>

extern "C" {
int EAUpgradeEAStream(const char *szPath);
int EAUpgradeResource(const char *szPath);
int EAUpgradeName(const char *szStream, const char *szPath);
}

namespace vemo::ea {

// An entry of the old per-file directory that is an attribute file: a name
// beginning with "VEMO" without ':'.
inline bool IsOldAttrName(const char *name)
{
    return strncmp(name, "VEMO", 4) == 0 && !strchr(name, ':') && strlen(name) <= 255;
}

// Removes the per-file directory when it is empty. 0, or -1 (0x3900).
int RemoveEmptyPerFileDir(const std::string &dir);

}  // namespace vemo::ea

#endif
