// VEMOEARemoveKeepEAStream: removes a file's store but its attribute stream.
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEARemoveKeepEAStream(const char *szPath, int fsType)
{
    vemo::ea::g_keepEAStream = true;
    int rc = VEMOEARemove(szPath, fsType, nullptr);
    vemo::ea::g_keepEAStream = false;
    return rc;
}
