// VemoWinNetwork: starts or stops the Samba service.
#include "vemo_netservice.h"
#include "vemo_win_join.h"

extern "C" int VemoWinNetwork(int blStart)
{
    int done = VLIBNetService(NET_SERVICE_SMB, blStart == 1 ? NET_SERVICE_START : NET_SERVICE_STOP, nullptr);
    return done >= 0 && static_cast<NET_SERVICE_RESULT>(done) == NET_SERVICE_DONE_SMB ? 1 : -1;
}
