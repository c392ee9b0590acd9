// Internal volumes of the box on tmpfs: each /volumeN is a tmpfs mount over
// the RAID 1 array /dev/mdM of the internal disks sda and sdb, listed in the
// space map and shown in sysfs (both members failed for a crashed volume),
// so that the storage-space enumeration, and the mounted-volume records built
// on it, know the volume.
#ifndef INTERNAL_VOLUMES_H
#define INTERNAL_VOLUMES_H

#include <string>
#include <vector>

#include "testkit.h"

namespace vemo::test {

struct InternalVolume {
    int num;                   // /volumeN
    int md;                    // /dev/mdM
    unsigned long long bytes;  // size of the tmpfs
    bool crashed = false;      // both members of the array have failed
};

// Writes the space map of exactly these volumes and mounts each of them;
// the box's port layout is added to /etc.defaults/vemoinfo.conf.
inline void MountInternalVolumes(const std::vector<InternalVolume> &volumes)
{
    const char *kDefaults = "/etc.defaults/vemoinfo.conf";
    WriteFile(kDefaults, ReadFile(kDefaults).value_or("") +
                             "internalportcfg=\"0x3f\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n");
    std::string spaces;
    for (const InternalVolume &v : volumes) {
        const std::string md = "/dev/md" + std::to_string(v.md);
        const std::string root = "/volume" + std::to_string(v.num);
        const std::string sys = "/sys/block/md" + std::to_string(v.md);
        WriteFile(sys + "/size", "2048\n");
        const std::pair<const char *, const char *> attrs[] = {
            {"level", "raid1"},      {"raid_disks", "2"},        {"metadata_version", "1.2"}, {"array_state", "clean"},
            {"sync_action", "idle"}, {"sync_completed", "none"}, {"component_size", "1024"},  {"degraded", "0"},
        };
        for (const auto &[name, value] : attrs) WriteFile(sys + "/md/" + name, std::string(value) + "\n");
        for (int slot = 0; slot < 2; ++slot) {
            const std::string member =
                sys + "/md/dev-sd" + std::string(1, static_cast<char>('a' + slot)) + std::to_string(v.md + 1);
            WriteFile(member + "/state", v.crashed ? "faulty\n" : "in_sync\n");
            WriteFile(member + "/slot", std::to_string(slot) + "\n");
        }
        WriteFile(md, "");
        spaces += "<space path=\"" + md + "\" reference=\"" + root + "\" >\n<device>\n<raid path=\"" + md +
                  "\" uuid=\"u-md" + std::to_string(v.md) + "\" level=\"raid1\" version=\"1.2\">\n</raid>\n" +
                  "</device>\n<reference>\n<volume path=\"" + root + "\" dev_path=\"" + md +
                  "\">\n</volume>\n</reference>\n</space>\n";
    }
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n");
    for (const InternalVolume &v : volumes)
        MountTmpfs("/volume" + std::to_string(v.num), v.bytes, "/dev/md" + std::to_string(v.md));
}

}  // namespace vemo::test

#endif
