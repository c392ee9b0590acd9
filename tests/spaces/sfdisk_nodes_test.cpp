// Partition nodes of the box's sfdisk: where the sandbox has loop devices,
// each table change of a disk in /dev (an image file or a loop device's
// node) makes /dev/<disk><n> a loop device at the partition's place and
// rewrites the partition list bound over /proc/partitions. Debian's sfdisk
// checks the tables.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "../devices/disk_fixtures.h"
#include "testkit.h"

using namespace vemo::test;

namespace {

void Sfdisk(const std::string &args)
{
    int status = -1;
    const std::string out = ShellOutput("/sbin/sfdisk " + args + " 2>&1", &status);
    ASSERT_EQ(status, 0) << args << ": " << out;
}

// Start sectors by partition node, from Debian's sfdisk --dump.
std::map<std::string, unsigned long long> DumpStarts(const std::string &disk)
{
    std::map<std::string, unsigned long long> starts;
    std::istringstream in(ShellOutput(std::string(disk_fixtures::kRealSfdisk) + " --dump " + disk));
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long start = 0;
        const size_t colon = line.find(" : start=");
        if (colon == std::string::npos) continue;
        sscanf(line.c_str() + colon, " : start= %llu", &start);
        starts[line.substr(0, line.find(' '))] = start;
    }
    return starts;
}

// Bytes of a block node (0 when it is none), and its device number.
unsigned long long NodeBytes(const std::string &node, dev_t *rdev = nullptr)
{
    struct stat st;
    if (lstat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
    if (rdev) *rdev = st.st_rdev;
    int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned long long bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) bytes = 0;
    close(fd);
    return bytes;
}

// "#blocks" of each name in /proc/partitions.
std::map<std::string, unsigned long long> Listed()
{
    std::map<std::string, unsigned long long> blocks;
    std::istringstream in(ReadFile("/proc/partitions").value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        unsigned major = 0, minor = 0;
        unsigned long long n = 0;
        char name[64];
        if (sscanf(line.c_str(), "%u %u %llu %63s", &major, &minor, &n, name) == 4) blocks[name] = n;
    }
    return blocks;
}

void WriteAt(const std::string &path, off_t offset, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    fsync(fd);
    close(fd);
}

std::string ReadAt(const std::string &path, off_t offset, size_t n)
{
    std::string buf(n, '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    ssize_t got = pread(fd, buf.data(), n, offset);
    close(fd);
    return got == static_cast<ssize_t>(n) ? buf : "";
}

class SfdiskNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk_fixtures::InstallBoxSfdisk();
        AddLoopDevices();
        BindFileOver("/proc/partitions", "major minor  #blocks  name\n\n   8        0    1048576 sda\n");
    }
};

}  // namespace

TEST_F(SfdiskNodes, NodesFollowTheTableOfAnImageDisk)
{
    disk_fixtures::MakeImage("/dev/sdb", 64ull << 20);
    Sfdisk("-M1 /dev/sdb");
    Sfdisk("-N1 -o2048 -z8192 -tfd /dev/sdb");
    Sfdisk("-N3 -j0 -z-1 -E /dev/sdb");
    Sfdisk("-N5 -j2048 -z20480 -tfd /dev/sdb");
    Sfdisk("-N6 -j2048 -z20480 -tfd /dev/sdb");

    const auto starts = DumpStarts("/dev/sdb");
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts.at("/dev/sdb1"), 2048u);
    EXPECT_EQ(NodeBytes("/dev/sdb1"), 8192ull * 512);
    EXPECT_EQ(NodeBytes("/dev/sdb3"), 1024u) << "an extended partition's node covers 1 KiB";
    EXPECT_EQ(NodeBytes("/dev/sdb5"), 20480ull * 512);
    EXPECT_EQ(NodeBytes("/dev/sdb6"), 20480ull * 512);

    // Bytes written through a node land at the partition's place.
    WriteAt("/dev/sdb6", 512, "through partition 6");
    EXPECT_EQ(ReadAt("/dev/sdb", static_cast<off_t>(starts.at("/dev/sdb6") * 512 + 512), 19), "through partition 6");

    const std::map<std::string, unsigned long long> listed = {{"sda", 1048576}, {"sdb", 65536},  {"sdb1", 4096},
                                                              {"sdb3", 1},      {"sdb5", 10240}, {"sdb6", 10240}};
    EXPECT_EQ(Listed(), listed);

    // Deleting and replacing: gone partitions lose their nodes, a partition
    // that stays keeps its loop device.
    dev_t rdev1 = 0, rdev1After = 0;
    NodeBytes("/dev/sdb1", &rdev1);
    Sfdisk("-N6 -D /dev/sdb");
    EXPECT_FALSE(Exists("/dev/sdb6"));
    EXPECT_EQ(Listed().count("sdb6"), 0u);
    Sfdisk("--fast-delete 3:128 /dev/sdb");
    for (const char *gone : {"/dev/sdb3", "/dev/sdb5"}) EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_EQ(NodeBytes("/dev/sdb1", &rdev1After), 8192ull * 512);
    EXPECT_EQ(rdev1After, rdev1);
    Sfdisk("-N1 -o2048 -z4096 -tfd /dev/sdb");
    EXPECT_EQ(NodeBytes("/dev/sdb1"), 4096ull * 512);
    EXPECT_EQ(Listed(), (std::map<std::string, unsigned long long>{{"sda", 1048576}, {"sdb", 65536}, {"sdb1", 2048}}));
    Sfdisk("--fast-delete -1 /dev/sdb");
    EXPECT_FALSE(Exists("/dev/sdb1"));
    EXPECT_EQ(Listed(), (std::map<std::string, unsigned long long>{{"sda", 1048576}, {"sdb", 65536}}));
}

TEST_F(SfdiskNodes, ALoopDeviceDiskAndNodesOfOthers)
{
    // /dev/sdc is the node of a loop device over an image.
    disk_fixtures::MakeImage("/tmp/sdc.img", 32ull << 20);
    LoopDevice loop("/tmp/sdc.img");
    ASSERT_TRUE(loop.Ok());
    struct stat st;
    ASSERT_EQ(stat(loop.Path().c_str(), &st), 0);
    ASSERT_EQ(mknod("/dev/sdc", S_IFBLK | 0660, st.st_rdev), 0);
    // Someone else's file at /dev/sdc2 is left alone.
    WriteFile("/dev/sdc2", "not a partition");

    Sfdisk("-M1 /dev/sdc");
    Sfdisk("-N1 -o2048 -z4096 -tfd /dev/sdc");
    Sfdisk("-N2 -j0 -z4096 -t82 /dev/sdc");
    EXPECT_EQ(DumpStarts("/dev/sdc").at("/dev/sdc2"), 6144u);
    EXPECT_EQ(NodeBytes("/dev/sdc1"), 4096ull * 512);
    WriteAt("/dev/sdc1", 0, "system partition");
    EXPECT_EQ(ReadAt("/tmp/sdc.img", 2048 * 512, 16), "system partition");
    EXPECT_EQ(ReadFile("/dev/sdc2"), "not a partition");
    const auto listed = Listed();
    EXPECT_EQ(listed.count("sdc1"), 1u);
    EXPECT_EQ(listed.count("sdc2"), 0u) << "no block node, no line";

    Sfdisk("--fast-delete -1 /dev/sdc");
    EXPECT_FALSE(Exists("/dev/sdc1"));
    EXPECT_EQ(ReadFile("/dev/sdc2"), "not a partition");

    // An image outside /dev gets no nodes.
    disk_fixtures::MakeImage("/tmp/other.img", 16ull << 20);
    Sfdisk("-M1 /tmp/other.img");
    Sfdisk("-N1 -o2048 -z2048 /tmp/other.img");
    EXPECT_FALSE(Exists("/tmp/other.img1"));
}

TEST(SfdiskNodesWithoutLoopDevices, TablesOnly)
{
    disk_fixtures::InstallBoxSfdisk();
    disk_fixtures::MakeImage("/dev/sdb", 16ull << 20);
    Sfdisk("-M1 /dev/sdb");
    Sfdisk("-N1 -o2048 -z2048 -tfd /dev/sdb");
    EXPECT_EQ(DumpStarts("/dev/sdb").count("/dev/sdb1"), 1u);
    EXPECT_FALSE(Exists("/dev/sdb1"));
}
