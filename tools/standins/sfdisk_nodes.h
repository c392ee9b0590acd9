// Partition nodes for the box's sfdisk on a kernel that makes no partitions
// of loop devices. After a table change of a disk in /dev that is an image
// file or the block node of a loop device, every partition gets its node
// /dev/<disk><n>: a loop device over the disk at the partition's offset and
// size (an extended partition, as the kernel does, covers only its first
// 1 KiB), held open by a background process and set to detach itself after
// its last user. Nodes made earlier for partitions that are gone or moved
// are removed; a node someone else made is left alone. What was made is
// recorded in /run/vemo_platform/sfdisk/<disk>, one line per node:
// "<n> <holder pid> <device number> <offset> <bytes>".
//
// When /proc/partitions is a file bound over the kernel's (as the simulated
// box and tests do), its lines of the disk are rewritten in place: the disk
// and each partition that has a block node, "major minor #blocks name" as
// the kernel writes them.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "loop_hold.h"

namespace standin {

// One partition of the table as the nodes need it.
struct TablePart {
    int n = 0;
    unsigned long long offset = 0;  // bytes
    unsigned long long bytes = 0;
};

struct NodeRecord {
    pid_t pid = 0;
    unsigned long long rdev = 0;
    unsigned long long offset = 0;
    unsigned long long bytes = 0;
};

constexpr const char *kNodeStateDir = "/run/vemo_platform/sfdisk";
constexpr unsigned int kLoopMajor = 7;

// Whether the nodes of `dev` are this tool's to make: a name directly in
// /dev that is no loop device's own name, for an image file or a block node
// of a loop device.
inline bool WantsPartitionNodes(const std::string &dev)
{
    if (dev.rfind("/dev/", 0) != 0 || dev.find('/', 5) != std::string::npos) return false;
    const std::string name = dev.substr(5);
    if (name.empty() || name.rfind("loop", 0) == 0) return false;
    if (access("/dev/loop-control", F_OK) != 0) return false;
    struct stat st;
    if (lstat(dev.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) || (S_ISBLK(st.st_mode) && major(st.st_rdev) == kLoopMajor);
}

inline std::map<int, NodeRecord> LoadNodeRecords(int fd)
{
    std::map<int, NodeRecord> records;
    std::string text;
    char buf[4096];
    ssize_t got;
    lseek(fd, 0, SEEK_SET);
    while ((got = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int n = 0;
        NodeRecord r;
        if (fields >> n >> r.pid >> r.rdev >> r.offset >> r.bytes) records[n] = r;
    }
    return records;
}

inline void SaveNodeRecords(int fd, const std::map<int, NodeRecord> &records)
{
    std::string text;
    for (const auto &[n, r] : records)
        text += std::to_string(n) + " " + std::to_string(r.pid) + " " + std::to_string(r.rdev) + " " +
                std::to_string(r.offset) + " " + std::to_string(r.bytes) + "\n";
    if (ftruncate(fd, 0) == 0) {
        ssize_t rc = pwrite(fd, text.data(), text.size(), 0);
        (void)rc;
    }
}

// Whether the node still is the one recorded, with its holder alive.
inline bool NodeIsOurs(const std::string &node, const NodeRecord &r)
{
    struct stat st;
    return Holds(r.pid, node) && lstat(node.c_str(), &st) == 0 && st.st_rdev == r.rdev;
}

inline void DropNode(const std::string &node, const NodeRecord &r)
{
    struct stat st;
    if (lstat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == r.rdev) unlink(node.c_str());
    if (r.pid > 0) kill(r.pid, SIGKILL);
}

// The kernel's line of one block device in /proc/partitions.
inline std::string PartitionsLine(unsigned long long rdev, unsigned long long bytes, const std::string &name)
{
    char line[256];
    snprintf(line, sizeof line, "%4u  %7u %10llu %s\n", major(rdev), minor(rdev), bytes / 1024, name.c_str());
    return line;
}

// Rewrites the lines of the disk `name` in /proc/partitions when that is a
// file bound over the kernel's.
inline void RewritePartitionList(const std::string &name, unsigned long long diskBytes,
                                 const std::vector<std::pair<std::string, std::string>> &partLines,
                                 unsigned long long diskRdev)
{
    const char *list = "/proc/partitions";
    struct statfs fs;
    if (statfs(list, &fs) != 0 || fs.f_type == PROC_SUPER_MAGIC) return;
    std::ifstream in(list);
    if (!in) return;
    auto nameOf = [](const std::string &line) {
        std::istringstream f(line);
        std::string a, b, c, n;
        return (f >> a >> b >> c >> n) ? n : std::string();
    };
    auto isPartOf = [&name](const std::string &n) {
        if (n.size() <= name.size() || n.compare(0, name.size(), name) != 0) return false;
        return n.find_first_not_of("0123456789", name.size()) == std::string::npos;
    };
    std::string parts;
    for (const auto &p : partLines) parts += p.second;
    std::string out, line;
    bool sawHeader = false, sawDisk = false;
    while (std::getline(in, line)) {
        const std::string n = nameOf(line);
        if (line.rfind("major", 0) == 0) sawHeader = true;
        if (!n.empty() && isPartOf(n)) continue;
        out += line + "\n";
        if (n == name) {
            sawDisk = true;
            out += parts;
        }
    }
    if (!sawHeader) out = "major minor  #blocks  name\n\n" + out;
    if (!sawDisk) out += PartitionsLine(diskRdev, diskBytes, name) + parts;
    int fd = open(list, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t rc = write(fd, out.data(), out.size());
    (void)rc;
    close(fd);
}

// Makes the nodes of the partitions `parts` of `dev` (their node names in
// `names`) and removes the ones of partitions that are gone.
inline void UpdatePartitionNodes(const std::string &dev, const std::vector<TablePart> &parts,
                                 const std::map<int, std::string> &names, unsigned long long diskBytes)
{
    if (!WantsPartitionNodes(dev)) return;
    const std::string name = dev.substr(5);
    mkdir("/run/vemo_platform", 0755);
    mkdir(kNodeStateDir, 0700);
    const std::string state = std::string(kNodeStateDir) + "/" + name;
    int fd = open(state.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    flock(fd, LOCK_EX);
    std::map<int, NodeRecord> records = LoadNodeRecords(fd);

    std::map<int, TablePart> wanted;
    for (const TablePart &p : parts) wanted[p.n] = p;
    for (auto it = records.begin(); it != records.end();) {
        const auto w = wanted.find(it->first);
        const auto nm = names.find(it->first);
        const std::string node = nm != names.end() ? nm->second : dev + std::to_string(it->first);
        const bool keep = w != wanted.end() && w->second.offset == it->second.offset &&
                          w->second.bytes == it->second.bytes && NodeIsOurs(node, it->second);
        if (keep) {
            ++it;
            continue;
        }
        DropNode(node, it->second);
        it = records.erase(it);
    }
    for (const TablePart &p : parts) {
        if (records.count(p.n)) continue;
        const std::string &node = names.at(p.n);
        struct stat st;
        if (lstat(node.c_str(), &st) == 0) continue;  // someone else's
        const int loop = AttachLoop(dev, p.offset, p.bytes);
        if (loop < 0) continue;
        struct stat lst;
        if (fstat(loop, &lst) != 0) {
            close(loop);
            continue;
        }
        const pid_t pid = HoldLoopAt(loop, node);
        if (pid < 0) continue;
        records[p.n] = NodeRecord{pid, static_cast<unsigned long long>(lst.st_rdev), p.offset, p.bytes};
    }
    SaveNodeRecords(fd, records);

    std::vector<std::pair<std::string, std::string>> lines;
    for (const TablePart &p : parts) {
        const std::string &node = names.at(p.n);
        struct stat st;
        if (lstat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        const unsigned long long bytes = records.count(p.n) ? records[p.n].bytes : p.bytes;
        lines.emplace_back(node, PartitionsLine(st.st_rdev, bytes, node.substr(5)));
    }
    struct stat dst;
    const unsigned long long diskRdev = lstat(dev.c_str(), &dst) == 0 && S_ISBLK(dst.st_mode) ? dst.st_rdev : 0;
    RewritePartitionList(name, diskBytes, lines, diskRdev);
    flock(fd, LOCK_UN);
    close(fd);
}

}  // namespace standin
