// VEMOShareRecycleBinConfUpgrade: turns the old global recycle-bin switch
// into the switches of every share.
#include <cstddef>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_info_reads.h"
#include "vemo_share_read.h"
#include "vemo_share_set_pass.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_szlist.h"

namespace {

constexpr const char *kOldKey = "cifs_recycle_bin_enabled";

// Every listed share with its recycle bin on, as VEMOShareRecycleStatusSet
// switches one, in list order; the records are read under one hold of the
// lock and stored, and smb.conf written, under another. The first share
// that fails ends it: the shares before it keep the change. 0, or -1.
int SwitchOnAll(const SzList *pList)
{
    const size_t n = static_cast<size_t>(pList->nItem);
    std::vector<vemo::ShareSetChange> changes(n);
    // The stored records, up to the first that cannot be read.
    size_t read = 0;
    int code = 0;
    vemo::WithShareDbRead(
        [&](VEMO_SHARE_DB *pShareDb) {
            for (; read < n; read++) {
                vemo::ShareSetChange &c = changes[read];
                c.oldName = VLIBCSzListGet(pList, static_cast<int>(read));
                VEMOSHARE *pRaw = nullptr;
                if (VEMOShareDBGet(pShareDb, c.oldName.c_str(), &pRaw) != 0) {
                    VEMOShareFree(pRaw);
                    break;
                }
                c.pOld.reset(pRaw);
            }
            return 0;
        },
        VEMO_HERE);
    if (read < n) code = VLIBCErrorStateCode();
    // Each change's request and volumes checked (the stored record with the
    // bit set is the request), up to the first share that cannot be changed.
    size_t usable = 0;
    vemo::ShareVolumeChecks volumes;
    for (; usable < read; usable++) {
        vemo::ShareSetChange &c = changes[usable];
        vemo::ShareRecordPtr pWanted(VEMOShareAlloc(c.pOld.get()));
        if (!pWanted) break;
        pWanted->status |= VEMO_SHARE_STATUS_RECYCLE_BIN;
        if (!vemo::ShareSetRequest(c, pWanted.get()) || !vemo::ShareSetVolumes(c, &volumes)) break;
    }
    if (usable < read) code = VLIBCErrorStateCode();
    // Indexing and the plug-ins before the change, for each share in turn.
    std::vector<vemo::ShareSetChange *> set;
    size_t before = 0;
    for (; before < usable; before++) {
        if (!vemo::ShareSetBefore(changes[before])) {
            code = VLIBCErrorStateCode();
            break;
        }
        set.push_back(&changes[before]);
    }
    // The records stored once for all, then what follows the change for
    // each share that got so far.
    const size_t stored = set.empty() ? 0 : vemo::ShareSetStore(set);
    if (stored < set.size()) code = set[stored]->code;
    {
        // The settings keys each share's follow-up asks are read once.
        vemo::ShareInfoReadsOnce once;
        for (size_t i = 0; i < before + (before < usable ? 1 : 0); i++) vemo::ShareSetFinish(changes[i]);
    }
    if (stored == n) return 0;
    VLIBCErrorStateSetCode(code);
    return -1;
}

}  // namespace

extern "C" int VEMOShareRecycleBinConfUpgrade(void)
try {
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, kOldKey, "yes", 0) == 1) {
        SzList *pList = VLIBCSzListAlloc(1024);
        if (!pList) return -1;
        int ret = VEMOShareEnum(&pList, VEMO_SHARE_ENUM_ALL) < 0 ? -1 : 0;
        if (ret == 0 && VEMOShareRecycleStatusSet("home", 1) != 0) ret = -1;
        if (ret == 0 && SwitchOnAll(pList) != 0) ret = -1;
        VLIBCSzListFree(pList);
        if (ret != 0) return -1;  // the key stays for the next try
    }
    VLIBCFileRemoveKey(VLIBC_INFO_CONF, kOldKey);
    return 0;
}
VEMO_GUARD_END(-1)
