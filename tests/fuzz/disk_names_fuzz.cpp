// Disk and partition names as callers pass them on: split into disk and
// number, and a partition's name and path made from a disk name, into
// buffers of several sizes. A name handed back is never a cut one.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "vemo_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const int partNum = in.Byte();
    const std::string name(in.Rest());
    for (size_t room : {static_cast<size_t>(2), static_cast<size_t>(8), static_cast<size_t>(32), name.size() + 8}) {
        std::vector<char> buf(room);
        disk_partition_num_get(name.c_str(), buf.data(), room);
        disk_partition_num_remove(name.c_str(), buf.data(), room);
        if (disk_device_partition_name_get(name.c_str(), partNum, buf.data(), room) == 0) {
            const char *disk = strncmp(name.c_str(), "/dev/", 5) == 0 ? name.c_str() + 5 : name.c_str();
            if (strncmp(buf.data(), disk, strlen(disk)) != 0) __builtin_trap();
        }
        if (disk_device_partition_path_get(name.c_str(), partNum, buf.data(), room) == 0 &&
            strncmp(buf.data(), "/dev/", 5) != 0)
            __builtin_trap();
    }
    return 0;
}
