// The mount table: the input is a /proc/mounts text, read and searched the
// way the disk and volume code does.
#include <vector>

#include "fuzz_kit.h"
#include "private/vemo_mounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string path = in.Line();
    vemo::fuzz::WriteInput("/tmp/fuzz.mounts", in.Rest());
    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table, true, "/tmp/fuzz.mounts")) return 0;
    for (const vemo::MountEntry &e : table) {
        vemo::MountOptionsReadOnly(e.options);
        vemo::MountDeviceIsDisk(e.device, path);
        vemo::PathIsAtOrBelow(path, e.dir);
    }
    vemo::FindLongestMount(table, path, [](const vemo::MountEntry &) { return true; });
    vemo::DecodeMountField(path);
    return 0;
}
