// What the Samba tools print and leave for the domain join: the winbind
// account line of "net getauthuser", the name table of "nmblookup -A", and
// the files pdc_ip, workgroup and kdc_ip. Scripts in the sandbox print the
// input in place of the tools.
#include <sys/stat.h>

#include "fuzz_kit.h"
#include "vemo_win_join.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        vemo::fuzz::WriteInput("/usr/vemo/bin/net", "#!/bin/sh\nexec cat /tmp/fuzz.tool\n");
        vemo::fuzz::WriteInput("/usr/vemo/bin/nmblookup", "#!/bin/sh\nexec cat /tmp/fuzz.tool\n");
        return chmod("/usr/vemo/bin/net", 0755) == 0 && chmod("/usr/vemo/bin/nmblookup", 0755) == 0;
    }();
    if (!installed) return 0;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    vemo::fuzz::WriteInput("/tmp/fuzz.tool", bytes);
    for (const char *file :
         {"/usr/vemo/etc/private/pdc_ip", "/usr/vemo/etc/private/workgroup", "/usr/vemo/etc/private/kdc_ip"})
        vemo::fuzz::WriteInput(file, bytes);
    char domain[64], account[64], password[64], name[64], pdc[16], kdc[256];
    wins_get_wbinfo_auth_user(domain, sizeof domain, account, sizeof account, password, sizeof password);
    WINIReadADSWorkgroup(name, sizeof name);
    wins_get_pdcip(pdc);
    VEMOWinIGetKDCIP(kdc, sizeof kdc);
    WINIWorkgroup(name, sizeof name, "127.0.0.1");
    return 0;
}
