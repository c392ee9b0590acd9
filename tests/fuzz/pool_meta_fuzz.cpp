// The pool meta area of a pool: the input is the whole reserved LV
// (/dev/vg1/vemo_vg_reserved_area), enumerated, looked up and changed.
#include <fcntl.h>

#include "fuzz_kit.h"
#include "vemo_pool_meta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::WriteInput("/dev/vg1/vemo_vg_reserved_area",
                           std::string_view(reinterpret_cast<const char *>(data), size));
    SzHash *hash = VLIBCSzHashAlloc(1024);
    if (hash) space_pool_meta_enum("/dev/vg1", &hash);
    VLIBCSzHashFree(hash);
    char buf[64];
    POOL_META_QUERY byValue{nullptr, "/lun/a"};
    space_pool_meta_get("/dev/vg1", &byValue, buf, sizeof buf);
    POOL_META_HANDLE handle{};
    POOL_META_OPERATORS ops{};
    if (space_pool_meta_open("/dev/vg1", O_RDWR, &handle, &ops) == 0) {
        ops.insert(&handle, "iscsi_9", "/lun/a");
        space_pool_meta_close(&handle);
    }
    space_pool_meta_delete("/dev/vg1", "volume_1");
    return 0;
}
