// net_set_bridge_config: the bridge and address keys of an interface file.
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_net.h"
#include "network/vemo_netname.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

// Collects the keys to write and the keys to delete; the destructor frees both tables on every way
// out of SetBridge.
struct Maps {
    SzHash *set = nullptr;
    SzHash *remove = nullptr;
    ~Maps()
    {
        VLIBCSzHashFree(set);
        VLIBCSzHashFree(remove);
    }
};

bool Set(Maps &m, const char *k, const char *v) { return VLIBCSzHashSetValue(&m.set, k, v) >= 0; }
bool Drop(Maps &m, const char *k) { return VLIBCSzHashSetValue(&m.remove, k, "") >= 0; }

// Checks all input, gathers the changes in memory, keeps a copy of the old file and then applies
// everything in one VLIBCFileSetKeys call, so bad input leaves the disk untouched. A null pIP
// leaves the boot and address keys out of the change. Returns 0 or -1.
int SetBridge(const NET_IP_CONF *pIP, const NET_BRIDGE_CONF *pBridge)
{
    if (!pBridge) {
        VEMO_LOG("Wrong Parameter.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The names go into a path and a file the network scripts source.
    bool named = pBridge->type >= NET_BRIDGE_BRIDGE && pBridge->type <= NET_BRIDGE_MEMBER;
    // szName is checked only for the types that write it; a plain interface may leave it unset.
    if (!vemo::IsNetName(pBridge->szDevice, vemo::kIfNameMax) ||
        (named && !vemo::IsNetName(pBridge->szName, vemo::kIfNameMax))) {
        VEMO_LOG("Wrong Parameter.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szIP[20] = "", szMask[20] = "";
    if (pIP && pIP->blStatic) {
        // Local copies are needed because net_is_ip_mask rewrites its argument in normal form,
        // while pIP is const. The precision also limits how much is read from the record.
        snprintf(szIP, sizeof szIP, "%.19s", pIP->szIP);
        snprintf(szMask, sizeof szMask, "%.19s", pIP->szMask);
        if (!net_is_ip_addr(szIP) || !net_is_ip_mask(szMask)) {
            VEMO_LOG("Wrong Parameter.");
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
    }
    Maps m;
    m.set = VLIBCSzHashAlloc(512);
    m.remove = VLIBCSzHashAlloc(512);
    if (!m.set || !m.remove) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    char szFile[54];
    snprintf(szFile, sizeof szFile, NET_IFCFG_DIR "ifcfg-%s", pBridge->szDevice);
    // From here on a failure in ok skips the later calls through the && chains, and one check
    // after the last key reports it.
    bool ok = Set(m, "DEVICE", pBridge->szDevice);
    switch (pBridge->type) {
    case NET_BRIDGE_PLAIN:
        // Each type also drops the keys of the other roles, so an interface that changes its role
        // keeps no leftover from the earlier one.
        ok = ok && Drop(m, "TYPE") && Drop(m, "PRIMARY") && Drop(m, "BRIDGE");
        break;
    case NET_BRIDGE_BRIDGE:
    case NET_BRIDGE_LOCAL_LAN:
        ok = ok && Set(m, "TYPE", "bridge") && Set(m, "PRIMARY", pBridge->szName) && Drop(m, "BRIDGE");
        break;
    case NET_BRIDGE_MEMBER:
        ok = ok && Set(m, "BRIDGE", pBridge->szName) && Drop(m, "TYPE") && Drop(m, "PRIMARY");
        break;
    default:
        VEMO_LOG("Failed to set bridge config with wrong type.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    ok = ok && (pBridge->type == NET_BRIDGE_LOCAL_LAN ? Set(m, "LOCAL_LAN", "yes") : Drop(m, "LOCAL_LAN"));
    if (pIP) {
        ok = ok && Set(m, "ONBOOT", pIP->blOnBoot ? "yes" : "no");
        // Going to DHCP drops the old address and mask; otherwise they would stay in the file
        // beside BOOTPROTO=dhcp.
        if (pIP->blStatic)
            ok = ok && Set(m, "IPADDR", szIP) && Set(m, "NETMASK", szMask) && Set(m, "BOOTPROTO", "static");
        else ok = ok && Set(m, "BOOTPROTO", "dhcp") && Drop(m, "IPADDR") && Drop(m, "NETMASK");
    }
    if (!ok) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }

    struct stat st;
    if (vemo::EntryStat(szFile, &st) == 0) {
        // The copy taken before the change.
        std::string old;
        std::string saved = std::string(szFile) + ".saved";
        vemo::RewriteOptions options;
        options.create_missing = true;
        // The mask removes the file type bits: 0100640 becomes 0640. With the umask off as well, a
        // newly created copy gets the mode of the original.
        options.create_mode = st.st_mode & 07777;
        options.create_apply_umask = false;
        // A failed read skips the write, so no empty copy replaces an earlier one. Losing the copy
        // is only logged and does not stop the change.
        if (!vemo::ReadWholeFile(szFile, old) || vemo::RewriteFileContent(saved.c_str(), old, options) != 1)
            VEMO_LOG("Failed to keep a copy of %s", szFile);
    }
    if (VLIBCFileSetKeys(szFile, m.set, m.remove, "%s=%s\n") < 0) return -1;
    return 0;
}

}  // namespace

// The function try block takes its handlers from VEMO_GUARD_END, as the string work below can
// throw and this is a C entry point.
extern "C" int net_set_bridge_config(const NET_IP_CONF *pIP, const NET_BRIDGE_CONF *pBridge)
try {
    return SetBridge(pIP, pBridge);
}
VEMO_GUARD_END(-1)
