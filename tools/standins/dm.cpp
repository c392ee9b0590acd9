// The device mapper of a machine without it. Installed as /sbin/dmsetup it
// keeps device-mapper tables; installed as /sbin/vgchange, lvcreate,
// lvextend, lvremove or vgremove it runs Debian's /sbin/lvm with the same
// words (configured with activation off) and then makes the LV nodes follow
// the LVM metadata: /dev/mapper/<vg>-<lv> a regular file of the LV's size
// (its bytes kept while the VG is inactive) and /dev/<vg>/<lv> a link to it.
//
//   dmsetup create NAME [--table TABLE]   (the table on standard input without --table)
//   dmsetup reload NAME [--table TABLE]   dmsetup suspend|resume NAME
//   dmsetup remove NAME                   dmsetup table NAME
//   dmsetup info NAME                     dmsetup ls
// A table of one linear or snapshot-origin line over a block device maps it:
// where the machine has loop devices, /dev/mapper/NAME is then the block node
// of a loop device over that part of the device beneath, so what is written
// through it lands there. Any other table's node is a regular file of the
// table's length. State lives in /run/vemo_platform/dm. Exit status 0, or 1
// with a message.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "loop_hold.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kLvm = "/sbin/lvm";
const std::string kState = "/run/vemo_platform/dm";
// The nodes of inactive VGs wait beside /dev/mapper (a rename away).
const std::string kKept = "/dev/.dm-kept";

[[noreturn]] void Fail(const std::string &msg)
{
    fprintf(stderr, "%s\n", msg.c_str());
    exit(1);
}

std::string Read(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string &path, const std::string &text)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) Fail("cannot write " + path);
}

bool SafeName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A regular file of `bytes` at `node`, keeping what it holds.
void SizeNode(const std::string &node, unsigned long long bytes)
{
    std::error_code ec;
    fs::create_directories(fs::path(node).parent_path(), ec);
    int fd = open(node.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) Fail("cannot create " + node);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) != bytes &&
        ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        Fail("cannot size " + node);
    }
    close(fd);
}

// ---- dmsetup ---------------------------------------------------------------

unsigned long long TableBytes(const std::string &table)
{
    unsigned long long end = 0;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long start = 0, len = 0;
        if (sscanf(line.c_str(), "%llu %llu", &start, &len) == 2) end = std::max(end, start + len);
    }
    return end * 512;
}

std::string TableArg(const std::vector<std::string> &args, size_t from)
{
    for (size_t i = from; i + 1 < args.size(); ++i)
        if (args[i] == "--table") return args[i + 1] + "\n";
    std::stringstream ss;
    ss << std::cin.rdbuf();
    return ss.str();
}

std::string HolderFile(const std::string &name) { return kState + "/holders/" + name; }

// Ends the loop device behind a mapped node, if any, and removes that node.
void Unmap(const std::string &name, const std::string &node)
{
    const pid_t pid = static_cast<pid_t>(atoi(Read(HolderFile(name)).c_str()));
    if (standin::Holds(pid, node)) unlink(node.c_str());
    if (pid > 0) kill(pid, SIGKILL);
    std::error_code ec;
    fs::remove(HolderFile(name), ec);
}

// Maps a table of one "START LEN linear DEV OFFSET" or "START LEN
// snapshot-origin DEV" line over a block device: true when the node is now
// the loop device's.
bool Map(const std::string &name, const std::string &node, const std::string &table)
{
    std::istringstream in(table);
    std::string line, kind, dev, extra;
    if (!std::getline(in, line)) return false;
    std::string rest;
    while (std::getline(in, rest))
        if (rest.find_first_not_of(" \t\r") != std::string::npos) return false;
    std::istringstream words(line);
    unsigned long long start = 0, len = 0, offset = 0;
    if (!(words >> start >> len >> kind >> dev) || start != 0 || len == 0) return false;
    if (kind == "linear") {
        if (!(words >> offset)) return false;
    } else if (kind != "snapshot-origin") {
        return false;
    }
    if (words >> extra) return false;
    struct stat st;
    if (stat(dev.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
    const int loop = standin::AttachLoop(dev, offset * 512, len * 512);
    if (loop < 0) return false;
    std::error_code ec;
    fs::create_directories(fs::path(node).parent_path(), ec);
    fs::remove(node, ec);
    const pid_t pid = standin::HoldLoopAt(loop, node);
    if (pid < 0) Fail("cannot make " + node + ": " + strerror(errno));
    Write(HolderFile(name), std::to_string(pid) + "\n");
    return true;
}

// Puts the node of a loaded table in place: mapped where it can be, else a
// regular file of the table's length.
void PlaceNode(const std::string &name, const std::string &node, const std::string &table)
{
    Unmap(name, node);
    if (!Map(name, node, table)) SizeNode(node, TableBytes(table));
}

int Dmsetup(const std::vector<std::string> &args)
{
    if (args.empty()) Fail("dmsetup: no command");
    const std::string &cmd = args[0];
    if (cmd == "ls") {
        std::error_code ec;
        bool any = false;
        for (const auto &e : fs::directory_iterator(kState + "/tables", ec)) {
            printf("%s\t(253:0)\n", e.path().filename().c_str());
            any = true;
        }
        if (!any) printf("No devices found\n");
        return 0;
    }
    if (args.size() < 2 || !SafeName(args[1])) Fail("dmsetup: a device name is needed");
    const std::string name = args[1], table = kState + "/tables/" + name, node = "/dev/mapper/" + name;
    const bool exists = fs::exists(table);
    if (cmd == "create") {
        if (exists) Fail("device-mapper: create ioctl on " + name + " failed: Device or resource busy");
        const std::string t = TableArg(args, 2);
        Write(table, t);
        PlaceNode(name, node, t);
        return 0;
    }
    if (!exists) Fail("Device " + name + " not found");
    if (cmd == "reload") {
        const std::string t = TableArg(args, 2);
        Write(table, t);
        PlaceNode(name, node, t);
        return 0;
    }
    if (cmd == "suspend" || cmd == "resume") return 0;
    if (cmd == "table") {
        printf("%s", Read(table).c_str());
        return 0;
    }
    if (cmd == "info") {
        printf("Name:              %s\nState:             ACTIVE\n", name.c_str());
        return 0;
    }
    if (cmd == "remove") {
        std::error_code ec;
        fs::remove(table, ec);
        Unmap(name, node);
        struct stat st;
        if (lstat(node.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fs::remove(node, ec);
        return 0;
    }
    Fail("dmsetup: unknown command " + cmd);
}

// ---- LV nodes ------------------------------------------------------------------

struct Lv {
    std::string vg, lv;
    unsigned long long bytes = 0;
};

// The device-mapper name of an LV: hyphens doubled, joined by one hyphen.
std::string DmName(const std::string &vg, const std::string &lv)
{
    auto mangle = [](const std::string &s) {
        std::string out;
        for (char c : s) out += c == '-' ? std::string("--") : std::string(1, c);
        return out;
    };
    return mangle(vg) + "-" + mangle(lv);
}

std::string RunLvm(const std::vector<std::string> &words, int *status)
{
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) Fail("cannot pipe");
    const pid_t pid = fork();
    if (pid < 0) Fail("cannot fork");
    if (pid == 0) {
        dup2(pipefd[1], 1);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, 2);
        std::vector<char *> argv{const_cast<char *>(kLvm)};
        for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(nullptr);
        execv(kLvm, argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    if (status) *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
    return out;
}

std::vector<Lv> ListLvs()
{
    int status = 0;
    const std::string out = RunLvm(
        {"lvs", "--noheadings", "--nosuffix", "--units", "b", "--separator", "|", "-o", "vg_name,lv_name,lv_size"},
        &status);
    std::vector<Lv> lvs;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('|'), b = line.find('|', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        Lv lv;
        std::istringstream vg(line.substr(0, a));
        vg >> lv.vg;
        lv.lv = line.substr(a + 1, b - a - 1);
        lv.bytes = strtoull(line.c_str() + b + 1, nullptr, 10);
        if (SafeName(lv.vg) && SafeName(lv.lv)) lvs.push_back(lv);
    }
    return lvs;
}

bool Inactive(const std::string &vg) { return fs::exists(kState + "/inactive/" + vg); }

void DropLink(const std::string &vg, const std::string &lv)
{
    std::error_code ec;
    fs::remove("/dev/" + vg + "/" + lv, ec);
    if (fs::is_empty("/dev/" + vg, ec)) fs::remove("/dev/" + vg, ec);
}

// Makes the nodes follow the metadata: nodes of active LVs exist with their
// sizes; those of inactive VGs are kept aside; those of removed LVs go.
void SyncNodes()
{
    const std::vector<Lv> lvs = ListLvs();
    std::set<std::string> current;
    for (const Lv &lv : lvs) {
        const std::string name = DmName(lv.vg, lv.lv), node = "/dev/mapper/" + name, kept = kKept + "/" + name;
        current.insert(name);
        std::error_code ec;
        if (Inactive(lv.vg)) {
            if (fs::exists(node)) {
                fs::create_directories(kKept, ec);
                fs::rename(node, kept, ec);
            }
            DropLink(lv.vg, lv.lv);
            continue;
        }
        if (fs::exists(kept)) {
            fs::create_directories("/dev/mapper", ec);
            fs::rename(kept, node, ec);
        }
        SizeNode(node, lv.bytes);
        const std::string link = "/dev/" + lv.vg + "/" + lv.lv;
        fs::create_directories("/dev/" + lv.vg, ec);
        fs::remove(link, ec);
        fs::create_symlink(node, link, ec);
        Write(kState + "/lvs/" + name, lv.vg + "\n" + lv.lv + "\n");
    }
    std::error_code ec;
    std::vector<fs::path> gone;
    for (const auto &e : fs::directory_iterator(kState + "/lvs", ec))
        if (!current.count(e.path().filename().string())) gone.push_back(e.path());
    for (const fs::path &p : gone) {
        std::istringstream in(Read(p.string()));
        std::string vg, lv;
        std::getline(in, vg);
        std::getline(in, lv);
        const std::string name = p.filename().string();
        struct stat st;
        if (lstat(("/dev/mapper/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            fs::remove("/dev/mapper/" + name, ec);
        fs::remove(kKept + "/" + name, ec);
        if (SafeName(vg) && SafeName(lv)) DropLink(vg, lv);
        fs::remove(p, ec);
    }
}

// The VG names that "vgchange -a" words concern (all when none is named).
std::vector<std::string> NamedVgs(const std::vector<std::string> &args)
{
    std::vector<std::string> vgs;
    for (const std::string &a : args) {
        if (a.empty() || a[0] == '-') continue;
        std::string vg = a.rfind("/dev/", 0) == 0 ? a.substr(5) : a;
        if (SafeName(vg)) vgs.push_back(vg);
    }
    if (vgs.empty())
        for (const Lv &lv : ListLvs()) vgs.push_back(lv.vg);
    return vgs;
}

int LvmWrapper(const std::string &tool, const std::vector<std::string> &args)
{
    std::vector<std::string> words{tool};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv{const_cast<char *>(kLvm)};
    for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) Fail("cannot fork");
    if (pid == 0) {
        execv(kLvm, argv.data());
        _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    const int status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
    if (status == 0 && tool == "vgchange") {
        bool on = false, off = false;
        for (const std::string &a : args) {
            on = on || a == "-ay" || a == "-aay";
            off = off || a == "-an";
        }
        if (on || off)
            for (const std::string &vg : NamedVgs(args)) {
                if (off) Write(kState + "/inactive/" + vg, "");
                else {
                    std::error_code ec;
                    fs::remove(kState + "/inactive/" + vg, ec);
                }
            }
    }
    SyncNodes();
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string self = fs::path(argv[0]).filename().string();
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (self == "dmsetup") return Dmsetup(args);
        if (self == "vgchange" || self == "lvcreate" || self == "lvextend" || self == "lvremove" || self == "vgremove")
            return LvmWrapper(self, args);
    } catch (const std::exception &e) {
        Fail(e.what());
    }
    Fail("dm stand-in: run as dmsetup, vgchange, lvcreate, lvextend, lvremove or vgremove, not " + self);
}
