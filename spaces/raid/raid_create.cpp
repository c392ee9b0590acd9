// raid_create: creates an md array with mdadm from a fixed template.
#include <stdio.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_mdadm.h"
#include "vemo_raid_array.h"
#include "devices/vemo_raid_create.h"

namespace {

// Builds one mdadm create command from the request and runs it. The level picks a set of words,
// the request or the system's cap picks the member size, and the devices come last, followed by
// placeholders for slots without one. The plain entry point passes a data offset of 0, which adds
// no offset word.
struct LevelWords {
    std::string level;
    bool assumeCleanAllowed = true;
    bool spareOption = false;
    std::string layout;
};

LevelWords WordsOf(int level)
{
    switch (level) {
    case RAID_LEVEL_0:
        // Striping keeps no redundancy that could be out of step, so it gets no "--assume-clean";
        // linear is treated alike.
        return {"0", false, false, ""};
    case RAID_LEVEL_1:
        return {"1", true, true, ""};
    case RAID_LEVEL_5:
        return {"5", true, true, ""};
    case RAID_LEVEL_6:
        return {"6", true, true, ""};
    case RAID_LEVEL_10:
        // The layout word asks for two near copies of each block.
        return {"10", true, false, "-pn2"};
    case RAID_LEVEL_LINEAR:
        return {"linear", false, false, ""};
    default:
        return {"", true, false, ""};
    }
}

// The "-z" word, or "" for none.
std::string SizeWord(const RAID_CREATE_INFO &req, int nDevices)
{
    // mdadm takes this size in KiB, so 1073741824 bytes become "-z1048576".
    if (req.ullSize != 0) return "-z" + std::to_string(req.ullSize / 1024);
    uint64_t capKiB = 0;
    raid_size_cap_get(&capKiB);
    // A cap of 0 stands for no cap.
    if (capKiB == 0 || nDevices == 0) return "";
    bool known = false;
    unsigned long long smallestKiB = 0;
    for (int i = 0; i < nDevices; ++i) {
        unsigned long long sectors = 0;
        // A disk whose size cannot be read is left out of the minimum; if none can be read, no
        // size word is given.
        if (disk_size_get(VLIBCSzListGet(req.pDevices, i), &sectors) != 1) continue;
        const unsigned long long kib = sectors / 2;
        if (!known || kib < smallestKiB) smallestKiB = kib;
        known = true;
    }
    // The cap is used only when the smallest member reaches it. With a cap of 1000 KiB, disks of
    // 4000 and 3000 sectors give 2000 and 1500 KiB and so "-z1000"; a disk of 1800 sectors gives
    // 900 and leaves the choice to mdadm.
    if (known && smallestKiB >= capKiB) return "-z" + std::to_string(capKiB);
    return "";
}

}  // namespace

int vemo::raid::CreateArray(const RAID_CREATE_INFO *pCreate, uint64_t dataOffsetKiB)
try {
    if (!pCreate || !pCreate->szMdPath || !pCreate->pDevices || pCreate->spareCount < 0 || pCreate->raidDevCount <= 0) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const RAID_CREATE_INFO &req = *pCreate;
    const int nDevices = req.pDevices->nItem;
    // Slots left without a device: 4 raid devices, no spares and 3 paths give 1. The wider type
    // keeps the sum from overflowing.
    const long long missing = static_cast<long long>(req.raidDevCount) + req.spareCount - nDevices;
    // More paths than slots is an error, and at least one path must remain beyond the spares,
    // which also refuses an empty list.
    if (missing < 0 || req.spareCount >= nDevices) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const LevelWords lw = WordsOf(req.level);
    std::string metadata = "1.2";
    if (req.pVersion) metadata = std::to_string(req.pVersion[0]) + "." + std::to_string(req.pVersion[1]);

    std::vector<std::string> args{"-C", req.szMdPath, "-e", metadata, "-amd"};
    if (req.noAssumeClean == 0 && lw.assumeCleanAllowed) args.push_back("--assume-clean");
    args.push_back("-R");
    args.push_back("-l" + lw.level);
    // mdadm does not make an array of a single device unless forced.
    if (req.raidDevCount == 1) args.push_back("-f");
    args.push_back("-n" + std::to_string(req.raidDevCount));
    if (!lw.layout.empty()) args.push_back(lw.layout);
    if (lw.spareOption) args.push_back("-x" + std::to_string(req.spareCount));
    const std::string size = SizeWord(req, nDevices);
    if (!size.empty()) args.push_back(size);
    if (dataOffsetKiB != 0) args.push_back("--data-offset=" + std::to_string(dataOffsetKiB));
    for (int i = 0; i < nDevices; ++i) args.push_back(VLIBCSzListGet(req.pDevices, i));
    for (long long i = 0; i < missing; ++i) args.push_back("missing");

    std::string cmd;
    if (vemo::raid::RunMdadm(args, &cmd) != 0) {
        VEMO_LOG("Failed to do '%s'", cmd.c_str());
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)

extern "C" int raid_create(const RAID_CREATE_INFO *pCreate) { return vemo::raid::CreateArray(pCreate, 0); }
