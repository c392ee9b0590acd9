// md arrays as the md driver shows them in sysfs: /sys/block/mdN/md and
// /sys/block/mdN/size, with /dev/mdN a regular file standing for the node.
#ifndef MD_FIXTURES_H
#define MD_FIXTURES_H

#include <endian.h>
#include <fcntl.h>
#include <linux/raid/md_p.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace md_fixtures {

struct Member {
    std::string name;   // sda3
    std::string state;  // in_sync, faulty, spare, ...
    std::string slot;   // a number or "none"
};

struct Array {
    int num = 0;
    std::string level = "raid1";
    int raidDisks = 2;
    std::string metadata = "1.2";
    std::string arrayState = "clean";
    std::string syncAction = "idle";
    std::string syncCompleted = "none";
    unsigned long long componentKiB = 1024;
    unsigned long long sizeSectors = 2048;
    int degraded = 0;
    std::vector<Member> members;
};

inline void WriteArray(const Array &a)
{
    using vemo::test::WriteFile;
    const std::string dir = "/sys/block/md" + std::to_string(a.num);
    WriteFile(dir + "/size", std::to_string(a.sizeSectors) + "\n");
    WriteFile(dir + "/md/level", a.level + "\n");
    WriteFile(dir + "/md/raid_disks", std::to_string(a.raidDisks) + "\n");
    WriteFile(dir + "/md/metadata_version", a.metadata + "\n");
    WriteFile(dir + "/md/array_state", a.arrayState + "\n");
    WriteFile(dir + "/md/sync_action", a.syncAction + "\n");
    WriteFile(dir + "/md/sync_completed", a.syncCompleted + "\n");
    WriteFile(dir + "/md/component_size", std::to_string(a.componentKiB) + "\n");
    WriteFile(dir + "/md/degraded", std::to_string(a.degraded) + "\n");
    for (const Member &m : a.members) {
        WriteFile(dir + "/md/dev-" + m.name + "/state", m.state + "\n");
        WriteFile(dir + "/md/dev-" + m.name + "/slot", m.slot + "\n");
    }
    WriteFile("/dev/md" + std::to_string(a.num), "");
}

// A version-1.2 member superblock (4 KiB into the device) on an image of
// 8 MiB at `path`: array `uuid` (16 bytes), name "box:<md>", this device
// being role `role` of `raidDisks` (-1: spare).
inline void WriteSuperblock12(const std::string &path, const unsigned char uuid[16], int md, int level, int raidDisks,
                              int role)
{
    const unsigned long long bytes = 8ull << 20;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
    const int maxDev = 128;
    std::vector<unsigned char> buf(sizeof(mdp_superblock_1) + maxDev * 2, 0);
    auto *sb = reinterpret_cast<mdp_superblock_1 *>(buf.data());
    sb->magic = htole32(MD_SB_MAGIC);
    sb->major_version = htole32(1);
    memcpy(sb->set_uuid, uuid, 16);
    snprintf(sb->set_name, sizeof sb->set_name, "box:%d", md);
    sb->ctime = htole64(1700000000);
    sb->level = htole32(static_cast<uint32_t>(level));
    sb->size = htole64(8192);
    sb->chunksize = htole32(level == 1 ? 0 : 128);
    sb->raid_disks = htole32(static_cast<uint32_t>(raidDisks));
    sb->data_offset = htole64(2048);
    sb->data_size = htole64(bytes / 512 - 2048);
    sb->super_offset = htole64(8);
    sb->dev_number = htole32(role < 0 ? static_cast<uint32_t>(raidDisks) : static_cast<uint32_t>(role));
    memcpy(sb->device_uuid, uuid, 16);
    sb->device_uuid[0] ^= 0x5a;
    sb->utime = htole64(1700000000);
    sb->events = htole64(7);
    sb->max_dev = htole32(maxDev);
    auto *roles = reinterpret_cast<uint16_t *>(buf.data() + sizeof(mdp_superblock_1));
    for (int i = 0; i < maxDev; ++i) roles[i] = htole16(0xffff);
    for (int i = 0; i < raidDisks; ++i) roles[i] = htole16(static_cast<uint16_t>(i));
    if (role < 0) roles[raidDisks] = htole16(0xfffe);
    unsigned long long sum = 0;
    for (size_t i = 0; i + 4 <= buf.size(); i += 4) {
        uint32_t w;
        memcpy(&w, buf.data() + i, 4);
        sum += le32toh(w);
    }
    sb->sb_csum = htole32(static_cast<uint32_t>((sum & 0xffffffffull) + (sum >> 32)));
    ASSERT_EQ(pwrite(fd, buf.data(), buf.size(), 4096), static_cast<ssize_t>(buf.size()));
    close(fd);
}

// Options of a fake: what it prints and its exit status.
inline vemo::test::FakeToolOptions Out(const std::string &output, int status = 0)
{
    vemo::test::FakeToolOptions o;
    o.output = output;
    o.status = status;
    return o;
}
inline vemo::test::FakeToolOptions Status(int status) { return Out("", status); }

// Debian's mdadm, kept by the stand-in for -E and --zero-superblock.
inline const char *kDebianMdadm = "/run/vemo_platform/debian-mdadm";

// The stand-in mdadm at /sbin/mdadm, with waits divided by 1000 (a resync
// of `syncSeconds` then passes in milliseconds; 0: resyncs end at once).
inline void InstallMdadmStandin(int syncSeconds = 0)
{
    vemo::test::InstallStandin("mdadm", "/sbin/mdadm", kDebianMdadm);
    vemo::test::WriteFile("/run/vemo_platform/time_scale", "1000\n");
    if (syncSeconds > 0)
        vemo::test::WriteFile("/run/vemo_platform/md/sync_seconds", std::to_string(syncSeconds) + "\n");
}

// After InstallMdadmStandin: /sbin/mdadm records every call and hands it to
// the stand-in (copied to /run/vemo_platform/standin-mdadm).
inline vemo::test::FakeTool RecordMdadm()
{
    const char *kMoved = "/run/vemo_platform/standin-mdadm";
    const auto program = vemo::test::ReadFile("/sbin/mdadm");
    if (!program) ADD_FAILURE() << "no stand-in mdadm";
    vemo::test::WriteFile(kMoved, program.value_or(""), 0755);
    vemo::test::FakeToolOptions opt;
    opt.shell = std::string("exec ") + kMoved + " \"$@\"";
    return vemo::test::InstallFakeTool("/sbin/mdadm", opt);
}

// A sparse image file of `bytes` bytes at `path` (a disk or partition).
inline void WriteImage(const std::string &path, unsigned long long bytes)
{
    vemo::test::WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0) << path;
}

}  // namespace md_fixtures

#endif
