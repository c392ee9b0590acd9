// The member superblock listing of mdadm -E: the input is what the tool
// prints (a script in the sandbox's /sbin prints it), read for the version,
// UUID, md number, level, devices, role and events.
#include <sys/stat.h>

#include "fuzz_kit.h"
#include "vemo_raid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        vemo::fuzz::WriteInput("/sbin/mdadm", "#!/bin/sh\nexec cat /tmp/fuzz.mdadm\n");
        return chmod("/sbin/mdadm", 0755) == 0;
    }();
    if (!installed) return 0;
    vemo::fuzz::WriteInput("/tmp/fuzz.mdadm", std::string_view(reinterpret_cast<const char *>(data), size));
    RAID_SUPERBLOCK sb{};
    raid_superblock_get("/dev/sdb3", &sb);
    return 0;
}
