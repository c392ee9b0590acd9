// VEMOShareNameClassGet: the class of a share name (reserved, external,
// eSATA, supported service).
#include <strings.h>

#include <cstring>

#include "vemo_share.h"
#include "vemo_share_info_reads.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

#include <initializer_list>

namespace {

// A capability of the box, read once per process (-1 unknown).
bool Capable(int &cached, const char *szKey)
{
    // A negative value means not read yet, so the file is read once for each variable; a failed
    // read is cached as 0 too and stays so until the process ends.
    if (cached < 0) {
        char szValue[8] = "";
        cached = (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, szKey, szValue, sizeof szValue, 0) > 0 &&
                  strcasecmp(szValue, "yes") == 0)
                     ? 1
                     : 0;
    }
    return cached == 1;
}

// One cache per capability key; music and video share gMedia because both ask for
// supportmediaservice.
int gWeb = -1, gMedia = -1, gItunes = -1, gPhoto = -1, gNetBackup = -1, gSurveillance = -1;

// Compares case-sensitively, so "netbackup" is not matched while "NetBackup" is.
bool SupportedServiceName(const char *szName)
{
    if (std::strcmp(szName, "web") == 0) return Capable(gWeb, "supportweb");
    // Either capability is enough, and supportitunes is read only when the media service is
    // missing.
    if (std::strcmp(szName, "music") == 0)
        return Capable(gMedia, "supportmediaservice") || Capable(gItunes, "supportitunes");
    if (std::strcmp(szName, "video") == 0) return Capable(gMedia, "supportmediaservice");
    if (std::strcmp(szName, "photo") == 0) return Capable(gPhoto, "supportphoto");
    if (std::strcmp(szName, "NetBackup") == 0) return Capable(gNetBackup, "netbkp");
    if (std::strcmp(szName, "surveillance") == 0) return Capable(gSurveillance, "supportsurveillance");
    return false;
}

}  // namespace

// The tests run from most to least specific and the first match wins, so their order decides the
// class. A null name gives -1, an ordinary name 0.
extern "C" int VEMOShareNameClassGet(const char *szName)
{
    if (!szName) return -1;
    // The first nine characters decide, so "satashare1" matches as well.
    if (std::strncmp(szName, "satashare", 9) == 0 || std::strcmp(szName, "satabackup") == 0)
        return VEMO_SHARE_NAME_ESATA | VEMO_SHARE_NAME_RESERVED;
    if (std::strncmp(szName, "usbshare", 8) == 0 || std::strcmp(szName, "usbbackup") == 0)
        return VEMO_SHARE_NAME_EXTERNAL | VEMO_SHARE_NAME_RESERVED;
    if (vemo::ShareInfoMaxDisksGet() == 0) return VEMO_SHARE_NAME_EXTERNAL;
    for (const char *reserved : {"home", "homes", "printers", "global"})
        if (std::strcmp(szName, reserved) == 0) return VEMO_SHARE_NAME_RESERVED;
    size_t len = std::strlen(szName);
    // "a@b" is reserved, while "@x@" passes this test. An empty name holds no '@', so the index
    // len - 1 is never reached with len 0.
    if (std::strchr(szName, '@') && !(szName[0] == '@' && szName[len - 1] == '@')) return VEMO_SHARE_NAME_RESERVED;
    for (const char *reserved : {"lost+found", ".", ".."})
        if (std::strcmp(szName, reserved) == 0) return VEMO_SHARE_NAME_RESERVED;
    if (SupportedServiceName(szName)) return VEMO_SHARE_NAME_SERVICE;
    return 0;
}
