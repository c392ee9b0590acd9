// raid_assemble: starts an md array from its members with mdadm.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_mdadm.h"
#include "vemo_raid_array.h"

// Turns the request into an mdadm assemble command, runs it and reports success only for exit
// status 0. The "-f" and "-u" words go in only when the request sets force or carries a UUID.
// Member paths end the command in list order.
extern "C" int raid_assemble(const RAID_ASSEMBLE_INFO *pAssemble)
try {
    if (!pAssemble || !pAssemble->szMdPath || !pAssemble->pDevices || pAssemble->pDevices->nItem < 1) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::vector<std::string> args{pAssemble->szMdPath, "-A"};
    if (pAssemble->force) args.push_back("-f");
    if (pAssemble->szUUID) {
        args.push_back("-u");
        args.push_back(pAssemble->szUUID);
    }
    // With this word mdadm starts the array even when fewer members are given than it last ran
    // with.
    args.push_back("--run");
    for (int i = 0; i < pAssemble->pDevices->nItem; ++i) args.push_back(VLIBCSzListGet(pAssemble->pDevices, i));
    // The program name goes first, and the same vector serves both the run and the logged text.
    std::vector<std::string> argv{vemo::raid::kMdadm};
    argv.insert(argv.end(), args.begin(), args.end());
    VEMO_LOG_PRI(LOG_DEBUG, "Do cmd: '%s'", vemo::CommandText(argv).c_str());
    const int rc = vemo::RunCommand(argv);
    if (rc != 0) {
        VEMO_LOG("Failed to do '%s', exit status %d", vemo::CommandText(argv).c_str(), rc);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
