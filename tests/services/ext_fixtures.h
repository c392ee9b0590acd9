// Fixtures of external disks for the USB, SD and eSATA tests: the port
// configuration and hot-plug tables, disk images at /dev/sdX (backup disks
// included), and the shares of the box in smb.conf and the share map.
#ifndef VEMO_TESTS_EXT_FIXTURES_H
#define VEMO_TESTS_EXT_FIXTURES_H

#include <map>
#include <string>
#include <vector>

#include "../shares/shares_fixture.h"
#include "../devices/disk_fixtures.h"
#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

namespace ext_fixtures {

// sda-sdd internal, sdg eSATA, sdq-sdt USB.
inline void WritePortConfig(const std::string &extra = "")
{
    vemo::test::WriteFile("/etc.defaults/vemoinfo.conf",
                          "internalportcfg=\"0xf\"\nesataportcfg=\"0x40\"\n"
                          "usbportcfg=\"0xf0000\"\n" +
                              extra);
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

// Shares of the box: a share of `name` on the folder `path`.
struct ShareDef {
    std::string name, path;
};

// The shares of smb.conf (the share database is built from it on first
// use) and the sections of the external disks' share map, each under its
// key ("<GUID>|<partition>").
inline void WriteShares(const std::vector<ShareDef> &shares, const std::map<std::string, ShareDef> &mapped = {})
{
    shares_test::WriteAccounts();  // the user lists are read against them
    std::string conf, map;
    for (const ShareDef &s : shares)
        conf += "[" + s.name + "]\n\tpath=" + s.path + "\n\tguest ok=yes\n\twriteable=yes\n";
    for (const auto &[key, s] : mapped)
        map += "[" + key + "]\n\tpath=" + s.path + "\n\tdisplay name=" + s.name + "\n\tguest ok=yes\n\twriteable=yes\n";
    vemo::test::WriteFile(VEMO_SHARE_SMB_CONF, conf);
    vemo::test::WriteFile(VEMO_SHARE_MAP_PATH, map);
}

}  // namespace ext_fixtures

#endif
