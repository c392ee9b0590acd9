// Fixtures of external disks for the USB, SD and eSATA tests: the port
// configuration and hot-plug tables, disk images at /dev/sdX (backup disks
// included), and shares of the box standing behind the share operations.
#ifndef VEMO_TESTS_EXT_FIXTURES_H
#define VEMO_TESTS_EXT_FIXTURES_H

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_ext_disks.h"
#include "vemo_share.h"
#include "vlibc_error.h"

namespace ext_fixtures {

// sda-sdd internal, sdg eSATA, sdq-sdt USB.
inline void WritePortConfig(const std::string &extra = "")
{
    vemo::test::WriteFile("/etc.defaults/vemoinfo.conf",
                          "internalportcfg=\"0xf\"\nesataportcfg=\"0x40\"\n"
                          "usbportcfg=\"0xf0000\"\n" + extra);
}

// The numbers the box shows: each {device, number} gets the GUID
// "GUID-<device>" in the device's GUID table and the number map.
inline void WriteNumbers(const std::vector<std::pair<std::string, int>> &usb,
                         const std::vector<std::pair<std::string, int>> &sata = {})
{
    std::string tab, map, stab, smap;
    for (auto &[dev, n] : usb) {
        tab += dev + "=GUID-" + dev + "\n";
        map += std::to_string(n) + "=GUID-" + dev + "\n";
    }
    for (auto &[dev, n] : sata) {
        stab += dev + "=GUID-" + dev + "\n";
        smap += std::to_string(n) + "=GUID-" + dev + "\n";
    }
    vemo::test::WriteFile("/tmp/usbguidtab", tab);
    vemo::test::WriteFile("/usr/vemo/etc/usbno_guid.map", map);
    vemo::test::WriteFile("/tmp/esataguidtab", stab);
    vemo::test::WriteFile("/usr/vemo/etc/esatano_guid.map", smap);
}

// A disk image of `mib` MiB at /dev/<name> with an empty first sector.
inline void MakeDisk(const std::string &name, unsigned long long mib = 16)
{
    disk_fixtures::MakeImage("/dev/" + name, mib << 20);
}

// A DOS partition table made by Debian's sfdisk from `script`
// ("start=16065, type=b").
inline void Partition(const std::string &name, const std::string &script)
{
    std::string in = script + "\n", out;
    vemo::RunOptions opt;
    opt.input = &in;
    opt.output = &out;
    opt.merge_stderr = true;
    ASSERT_EQ(vemo::RunCommand({"sfdisk", "--no-reread", "-q", "/dev/" + name}, opt), 0) << out;
}

// The backup-disk tag in sector 16064.
inline void WriteBackupTag(const std::string &name)
{
    disk_fixtures::WriteAt("/dev/" + name, 16064ull * 512, std::string("U6S5B4B3K2P1M0G", 16));
}

// A prepared backup disk: partition 1 of `type` at 16065 and the tag.
inline void MakeBackupDisk(const std::string &name, const std::string &type = "b")
{
    MakeDisk(name);
    Partition(name, "start=16065, type=" + type);
    WriteBackupTag(name);
}

// The shares of the box as the external-disk code sees them: the shares
// listed for the eSATA kind (in order) and the entries of the share map.
struct FakeShare {
    std::string name, path;
};

struct FakeShares {
    std::vector<FakeShare> esata;
    std::map<std::string, FakeShare> map;
    std::vector<std::string> mapKeys;  // keys asked for, in order
    int enumMask = -1;
};

inline FakeShares &Shares()
{
    static FakeShares s;
    return s;
}

inline VEMOSHARE *MakeRecord(const FakeShare &f)
{
    VEMOSHARE t;
    memset(&t, 0, sizeof t);
    t.szName = const_cast<char *>(f.name.c_str());
    t.szPath = const_cast<char *>(f.path.c_str());
    t.fType = VEMO_SHARE_FTYPE_RW;
    t.fBrowseable = 1;
    return VEMOShareAlloc(&t);
}

// Puts the fake shares in place of the share library for this process.
inline void UseFakeShares()
{
    vemo::ExtShareOps &ops = vemo::ExtShares();
    ops.enumerate = [](SzList **ppList, int mask) -> int {
        Shares().enumMask = mask;
        int n = 0;
        if (mask & 0x4)
            for (const FakeShare &f : Shares().esata)
                if (VLIBCSzListPush(ppList, f.name.c_str()) >= 0) ++n;
        return n;
    };
    ops.get = [](const char *szName, VEMOSHARE **ppShare) -> int {
        for (const FakeShare &f : Shares().esata) {
            if (f.name != szName) continue;
            VEMOShareFree(*ppShare);
            *ppShare = MakeRecord(f);
            return *ppShare ? 0 : -1;
        }
        VLIBCErrorStateSetCode(VLIBERR_SHARE_NOT_FOUND);
        return -1;
    };
    ops.mapGet = [](const char *szKey, VEMOSHARE **ppShare) -> int {
        Shares().mapKeys.push_back(szKey);
        auto it = Shares().map.find(szKey);
        if (it == Shares().map.end()) return 0;
        *ppShare = MakeRecord(it->second);
        return *ppShare ? 1 : -1;
    };
}

}  // namespace ext_fixtures

#endif
