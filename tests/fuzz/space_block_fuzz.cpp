// The space super block of a disk: the input is what the disk holds from
// byte 20480 on (the image /dev/sdb of an internal bay), read as a block of
// any version.
#include "fuzz_kit.h"
#include "vemo_space_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        vemo::fuzz::WriteInput("/etc.defaults/vemoinfo.conf",
                               "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x0\"\n");
        return true;
    }();
    (void)installed;
    std::string disk(VEMO_BLOCK_OFFSET, '\0');
    disk.append(reinterpret_cast<const char *>(data), size);
    vemo::fuzz::WriteInput("/dev/sdb", disk);
    VEMO_BLOCK *block = space_block_alloc();
    if (!block) return 0;
    space_disk_block_get("/dev/sdb", block);
    space_block_free(block);
    return 0;
}
