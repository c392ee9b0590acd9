// Samba password files: the input is the file whose system accounts the
// migration drops.
#include "fuzz_kit.h"
#include "updater/migration/config_update_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::WriteInput("/usr/vemo/etc/private/smbpasswd",
                           std::string_view(reinterpret_cast<const char *>(data), size));
    UpdateSmbPasswd();
    return 0;
}
