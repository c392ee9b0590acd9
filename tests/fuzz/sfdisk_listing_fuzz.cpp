// The partition listing of sfdisk: the input is what the tool prints (a
// stand-in in the sandbox's /sbin prints it), read for a partition's start,
// id and size.
#include <sys/stat.h>

#include "fuzz_kit.h"
#include "vemo_partition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        vemo::fuzz::WriteInput(PARTITION_SFDISK, "#!/bin/sh\nexec cat /tmp/fuzz.sfdisk\n");
        return chmod(PARTITION_SFDISK, 0755) == 0;
    }();
    if (!installed) return 0;
    vemo::fuzz::WriteInput("/tmp/fuzz.sfdisk", std::string_view(reinterpret_cast<const char *>(data), size));
    unsigned long long start = 0;
    int id = 0;
    RCPartitionConfigs(1, "/dev/sda", &start, &id);
    return 0;
}
