// The md tool of a machine without the md driver. It keeps each array where
// the storage library reads it (the tree /sys/block/mdN with md/level,
// raid_disks, metadata_version, array_state, sync_action, sync_completed,
// component_size, degraded, auto_remap, dev-<name>/state and slot, and
// /sys/block/mdN/size), writes real 0.90 and 1.x superblocks on the members
// (name "<hostname>:N", preferred minor N, the array UUID, roles, events) and
// stands /dev/mdN for the array. Where the sandbox has loop devices, /dev/mdN
// is a block node of a loop device over the array's bytes (a file in
// /dev/.md-kept), held open by a small background process and detached by
// the kernel once the array stops and nobody uses it any more, so LVM and
// file systems can sit on it. Without loop devices /dev/mdN is a regular file
// of the array's size whose bytes move to /dev/.md-kept while the array is
// stopped.
//
//   mdadm -C MD -e META -amd [--assume-clean] -R -lLEVEL [-f] -nN [-pn2] [-xK] [-zKiB]
//         [--data-offset=KiB] DEV|missing...
//   mdadm MD -A [-f] [-u UUID] --run DEV...    assemble from the members' superblocks
//   mdadm MD -a DEV                            add (rebuilds a missing slot, else a spare)
//   mdadm --grow MD -a DEV                     add to a linear array
//   mdadm --grow MD -nN [--backup-file=F] [--force]
//                                              grow the raid devices from the spares (a
//                                              mirror also without, with --force: the
//                                              slots stay missing)
//   mdadm MD -f DEV | MD --remove DEV          fail, remove (faulty or spare only; DEV
//                                              "detached": a member whose node is gone);
//                                              "MD -r DEV" does nothing and ends 0, as
//                                              Debian's mdadm 4.2 does
//   mdadm -S MD                                stop
// Anything else (-E, --zero-superblock ...) runs Debian's mdadm, kept at
// /run/vemo_platform/debian-mdadm.
//
// A new array over a member of a stopped one, with the same data offset,
// keeps that array's bytes, as the md driver finds them on the member.
//
// Writing "raid5" to md/level of a two-device RAID 1 switches its level, as
// the md driver does: the next run of the tool (any mode, -E too) takes the
// new level into the array's state and superblocks. Other level words
// written there are undone.
//
// A resync, rebuild or reshape runs in the background for the seconds in
// /run/vemo_platform/md/sync_seconds (through the time scale of the
// platform); without that file it is done at once. A mode named on a line of
// /run/vemo_platform/md/faults (create, assemble, add, fail, remove, grow,
// stop) fails once. Exit status 0, or 1 with a message on standard error.
#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/raid/md_p.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "loop_hold.h"
#include "platform/block_device.h"
#include "platform/scaled_sleep.h"

namespace fs = std::filesystem;

namespace {

// Keeps md arrays as plain files: one state file per array, a sysfs-like tree rendered from it,
// superblocks on the members and a node whose bytes live in a kept file. main takes StateLock and
// calls the function of the mode, which changes an Array in memory and then writes superblocks,
// state file and tree, mostly in that order. Slow syncs go on in a forked child that reloads the
// state at each step. The state file decides whether an array runs; from the tree, the word in
// md/level is read back.
constexpr const char *kStateDir = "/run/vemo_platform/md";
constexpr const char *kDebianMdadm = "/run/vemo_platform/debian-mdadm";
constexpr int kMaxDev = 128;
// 2048 sectors of 512 bytes are 1 MiB. This is the default place of the data and also sets the
// least member size in UsableKiB.
constexpr uint64_t kDataOffsetSectors = 2048;

// Ends the process through exit, so destructors of local objects do not run. The kernel closes the
// lock's descriptor at that point, which frees the lock.
[[noreturn]] void Fail(const std::string &msg)
{
    fprintf(stderr, "mdadm: %s\n", msg.c_str());
    exit(1);
}

// role and state are read together: role 1 with in_sync is a working slot, role 1 with spare is
// one being rebuilt, and role -1 with spare is a waiting spare. A failed member keeps its role and
// is told apart by faulty.
struct Member {
    std::string path;
    int role = -1;      // slot, -1 for a spare
    std::string state;  // in_sync, faulty, spare (with role >= 0: rebuilding)
};

// num is not saved in the state file but comes from its name. A missing slot has no Member; it
// shows as a role below raidDisks that nobody holds. holderPid and syncPid must be saved after
// they change, because the next run knows those processes by nothing else.
struct Array {
    int num = -1;
    int level = 1;  // md level number; -1 linear
    int metaMajor = 1, metaMinor = 2;
    int raidDisks = 0;
    unsigned char uuid[16] = {0};
    uint64_t ctime = 0;
    uint64_t events = 0;
    uint64_t componentKiB = 0;
    uint64_t dataOffset = kDataOffsetSectors;  // sectors, for 1.1 and 1.2
    std::string sync = "idle";                 // idle, resync, recover, reshape
    pid_t syncPid = 0;
    pid_t holderPid = 0;  // keeps the loop device of /dev/mdN open
    std::vector<Member> members;
};

std::string StatePath(int num) { return std::string(kStateDir) + "/md" + std::to_string(num) + ".state"; }
std::string SysDir(int num) { return "/sys/block/md" + std::to_string(num); }
std::string NodePath(int num) { return "/dev/md" + std::to_string(num); }

std::string UuidHex(const unsigned char u[16])
{
    char buf[40];
    for (int i = 0; i < 16; ++i) snprintf(buf + 2 * i, 3, "%02x", u[i]);
    return buf;
}

// Takes 32 hex digits with colons or dashes at whatever places, so the grouped form and the plain
// form of UuidHex both work. On false, out has not been touched, which leaves a loaded array with
// its zero default.
bool ParseUuid(const std::string &text, unsigned char out[16])
{
    std::string hex;
    for (char c : text)
        if (isxdigit(static_cast<unsigned char>(c))) hex += c;
        else if (c != ':' && c != '-') return false;
    if (hex.size() != 32) return false;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return true;
}

// %n records where the number ended, and the text must end there too: /dev/md12 gives 12, while
// /dev/md12p1 gives -1.
int MdNumber(const std::string &path)
{
    int n = -1, end = 0;
    if (sscanf(path.c_str(), "/dev/md%d%n", &n, &end) != 1 || n < 0 || path[end] != '\0') return -1;
    return n;
}

std::string LevelName(int level) { return level == -1 ? "linear" : "raid" + std::to_string(level); }

void WriteText(const std::string &path, const std::string &text)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) Fail("cannot write " + path);
}

std::optional<std::string> ReadText(const std::string &path)
{
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Serialises the stand-in's runs and its background syncs.
class StateLock {
public:
    // Blocks until the lock is free. flock belongs to the open file and not to the process: a
    // forked child shares the lock until its copy of the descriptor is closed, and a second
    // StateLock in the same process would wait for the first one forever.
    StateLock()
    {
        std::error_code ec;
        fs::create_directories(kStateDir, ec);
        fd_ = open((std::string(kStateDir) + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) Fail("cannot lock the array state");
    }
    ~StateLock() { close(fd_); }
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;

private:
    int fd_ = -1;
};

// Takes out the first line that equals the mode and writes the others back, so two lines "add"
// make two runs fail. It reads and rewrites the file, so the caller has to hold the lock.
bool FaultOnce(const std::string &mode)
{
    const std::string path = std::string(kStateDir) + "/faults";
    auto text = ReadText(path);
    if (!text) return false;
    std::istringstream in(*text);
    std::string line, rest;
    bool hit = false;
    while (std::getline(in, line)) {
        if (!hit && line == mode) {
            hit = true;
            continue;
        }
        rest += line + "\n";
    }
    if (hit) WriteText(path, rest);
    return hit;
}

// "2.5" gives 2500. A missing file, zero, or text that is not a number gives 0, which StartSync
// takes as no background run.
unsigned long long SyncMs()
{
    auto text = ReadText(std::string(kStateDir) + "/sync_seconds");
    if (!text) return 0;
    const double s = atof(text->c_str());
    return s > 0 ? static_cast<unsigned long long>(s * 1000) : 0;
}

// ---- state file -----------------------------------------------------------

void Save(const Array &a)
{
    std::ostringstream o;
    o << "level=" << a.level << "\nmeta=" << a.metaMajor << "." << a.metaMinor << "\nraid_disks=" << a.raidDisks
      << "\nuuid=" << UuidHex(a.uuid) << "\nctime=" << a.ctime << "\nevents=" << a.events
      << "\ncomponent_kib=" << a.componentKiB << "\ndata_offset=" << a.dataOffset << "\nsync=" << a.sync
      << "\nsync_pid=" << a.syncPid << "\nholder_pid=" << a.holderPid << "\n";
    // The path goes last because Load takes the rest of the line for it, so blanks inside a path
    // survive.
    for (const Member &m : a.members) o << "member=" << m.role << " " << m.state << " " << m.path << "\n";
    WriteText(StatePath(a.num), o.str());
}

// Starts from the defaults of Array, so a key absent from the file keeps its default and an
// unknown key is passed over. An empty optional means that there is no state file to read.
std::optional<Array> Load(int num)
{
    auto text = ReadText(StatePath(num));
    if (!text) return std::nullopt;
    Array a;
    a.num = num;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "level") a.level = atoi(v.c_str());
        else if (k == "meta") sscanf(v.c_str(), "%d.%d", &a.metaMajor, &a.metaMinor);
        else if (k == "raid_disks") a.raidDisks = atoi(v.c_str());
        else if (k == "uuid") ParseUuid(v, a.uuid);
        else if (k == "ctime") a.ctime = strtoull(v.c_str(), nullptr, 10);
        else if (k == "events") a.events = strtoull(v.c_str(), nullptr, 10);
        else if (k == "component_kib") a.componentKiB = strtoull(v.c_str(), nullptr, 10);
        else if (k == "data_offset") a.dataOffset = strtoull(v.c_str(), nullptr, 10);
        else if (k == "sync") a.sync = v;
        else if (k == "sync_pid") a.syncPid = atoi(v.c_str());
        else if (k == "holder_pid") a.holderPid = atoi(v.c_str());
        else if (k == "member") {
            Member m;
            std::istringstream ms(v);
            ms >> m.role >> m.state;
            std::getline(ms, m.path);
            if (!m.path.empty() && m.path[0] == ' ') m.path.erase(0, 1);
            a.members.push_back(m);
        }
    }
    return a;
}

// ---- sizes ------------------------------------------------------------------

uint64_t DeviceBytes(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) Fail("cannot open " + path + ": " + strerror(errno));
    if (S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t bytes = 0;
    if (fd < 0 || vemo::platform::BlockDeviceSize64(fd, &bytes) != 0) {
        if (fd >= 0) close(fd);
        Fail("cannot get size of " + path);
    }
    close(fd);
    return bytes;
}

// Where the superblock of a member of `sectors` sectors lies (sectors).
uint64_t SuperOffset(int major, int minor, uint64_t sectors)
{
    // 0.90 rounds down to a multiple of MD_RESERVED_SECTORS (128) and goes back one such unit:
    // 204900 sectors become 204800, then 204672. 1.0 goes 16 sectors back and rounds down to 8:
    // 204884, then 204880. The major number is tested first because 0.90 is kept with minor 90.
    if (major == 0) return (sectors & ~static_cast<uint64_t>(MD_RESERVED_SECTORS - 1)) - MD_RESERVED_SECTORS;
    if (minor == 0) return (sectors - 8 * 2) & ~static_cast<uint64_t>(4 * 2 - 1);
    if (minor == 1) return 0;
    return 8;
}

// 0.90 and 1.0 put the superblock behind the data, so the data begins at sector 0 whatever
// dataOffset holds.
uint64_t DataOffset(const Array &a) { return (a.metaMajor == 0 || a.metaMinor == 0) ? 0 : a.dataOffset; }

// KiB of data a member of `bytes` bytes can give.
uint64_t UsableKiB(const Array &a, uint64_t bytes)
{
    const uint64_t sectors = bytes / 512;
    // The result 0 means too small. It is returned before the subtractions below, which on
    // unsigned numbers would wrap. With the default offset a member needs 2 * 2048 + 256 = 4352
    // sectors.
    if (sectors < 2 * DataOffset(a) + 256 || sectors < 2 * kDataOffsetSectors + 256) return 0;
    uint64_t end = sectors;
    if (a.metaMajor == 0 || a.metaMinor == 0) end = SuperOffset(a.metaMajor, a.metaMinor, sectors);
    const uint64_t usable = (end - DataOffset(a)) / 2;
    // Rounds down to 64 KiB. A member of 204800 sectors gives (204800 - 2048) / 2 = 101376 KiB
    // with 1.2, and 204672 / 2 = 102336 KiB with 0.90.
    return usable & ~static_cast<uint64_t>(63);
}

// Counts raidDisks and not the members present, so a degraded array keeps its size. Three devices
// of 101376 KiB in RAID 5 give 202752 * 2 = 405504 sectors.
uint64_t ArraySectors(const Array &a)
{
    const uint64_t c = a.componentKiB * 2;
    const uint64_t n = static_cast<uint64_t>(a.raidDisks);
    switch (a.level) {
    case 0:
    case -1:
        return c * n;
    case 1:
        return c;
    case 4:
    case 5:
        return n > 1 ? c * (n - 1) : 0;
    case 6:
        return n > 2 ? c * (n - 2) : 0;
    case 10:
        return c * n / 2;
    default:
        return c;
    }
}

// ---- superblocks --------------------------------------------------------------

int Layout(int level) { return level == 5 || level == 6 ? 2 : level == 10 ? 0x102 : 0; }

std::string HostName()
{
    char host[65] = {0};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) snprintf(host, sizeof host, "localhost");
    return host;
}

void PWriteAll(const std::string &path, const void *buf, size_t size, uint64_t offset)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open " + path + ": " + strerror(errno));
    const ssize_t n = pwrite(fd, buf, size, static_cast<off_t>(offset));
    close(fd);
    if (n != static_cast<ssize_t>(size)) Fail("cannot write the superblock of " + path);
}

// 0xfffe stands for a faulty device and 0xffff for one without a slot; ReadSuper decodes the same
// two. A rebuilding member is entered under its slot number.
uint16_t Role1(const Member &m)
{
    if (m.state == "faulty") return 0xfffe;
    if (m.role < 0) return 0xffff;
    return static_cast<uint16_t>(m.role);
}

void WriteSuper1(const Array &a, size_t index)
{
    const Member &me = a.members[index];
    const uint64_t sectors = DeviceBytes(me.path) / 512;
    std::vector<unsigned char> buf(sizeof(mdp_superblock_1) + kMaxDev * 2, 0);
    auto *sb = reinterpret_cast<mdp_superblock_1 *>(buf.data());
    sb->magic = htole32(MD_SB_MAGIC);
    sb->major_version = htole32(1);
    memcpy(sb->set_uuid, a.uuid, 16);
    // The host part is cut to 20 characters so that the colon and the array number still fit the
    // 32-byte name field.
    snprintf(sb->set_name, sizeof sb->set_name, "%s:%d", HostName().substr(0, 20).c_str(), a.num);
    sb->ctime = htole64(a.ctime);
    sb->level = htole32(static_cast<uint32_t>(a.level));
    sb->layout = htole32(static_cast<uint32_t>(Layout(a.level)));
    sb->size = htole64(a.componentKiB * 2);
    // Counted in sectors here: 1024 is 512 KiB, the value that WriteSuper090 gives in bytes.
    // Mirrors and linear arrays get 0.
    sb->chunksize = htole32(a.level == 1 || a.level == -1 ? 0 : 1024);
    sb->raid_disks = htole32(static_cast<uint32_t>(a.raidDisks));
    const uint64_t superOff = SuperOffset(1, a.metaMinor, sectors);
    const uint64_t dataOff = DataOffset(a);
    sb->data_offset = htole64(dataOff);
    sb->data_size = htole64((a.metaMinor == 0 ? superOff : sectors) - dataOff);
    sb->super_offset = htole64(superOff);
    // Index into the role table below. ReadSuper uses it to find the member's own role, so both
    // have to follow the order of a.members.
    sb->dev_number = htole32(static_cast<uint32_t>(index));
    memcpy(sb->device_uuid, a.uuid, 16);
    sb->device_uuid[15] ^= static_cast<unsigned char>(index + 1);
    sb->device_uuid[0] ^= 0x5a;
    sb->utime = htole64(static_cast<uint64_t>(time(nullptr)));
    sb->events = htole64(a.events);
    // 0 says that the resync has yet to start, the highest value that nothing is left to do.
    sb->resync_offset = htole64(a.sync == "resync" ? 0 : ~0ull);
    sb->max_dev = htole32(kMaxDev);
    auto *roles = reinterpret_cast<uint16_t *>(buf.data() + sizeof(mdp_superblock_1));
    for (int i = 0; i < kMaxDev; ++i) roles[i] = htole16(0xffff);
    for (size_t i = 0; i < a.members.size() && i < kMaxDev; ++i) roles[i] = htole16(Role1(a.members[i]));
    // The sum runs over header and role table while sb_csum is still zero, so the fields above
    // must be filled in first. What exceeds 32 bits is added back: a sum of 0x100000005 is stored
    // as 6.
    unsigned long long sum = 0;
    for (size_t i = 0; i + 4 <= buf.size(); i += 4) {
        uint32_t w;
        memcpy(&w, buf.data() + i, 4);
        sum += le32toh(w);
    }
    sb->sb_csum = htole32(static_cast<uint32_t>((sum & 0xffffffffull) + (sum >> 32)));
    PWriteAll(me.path, buf.data(), buf.size(), superOff * 512);
}

// A spare has no slot, so its own number goes into raid_disk; ReadSuper therefore uses that field
// only with the active bit set. A rebuilding member gets state 0, like a spare.
void Descriptor(mdp_disk_t &d, const Member &m, int number)
{
    d.number = static_cast<uint32_t>(number);
    d.raid_disk = static_cast<uint32_t>(m.role < 0 ? number : m.role);
    if (m.state == "faulty") d.state = 1u << MD_DISK_FAULTY;
    else if (m.role >= 0 && m.state == "in_sync") d.state = (1u << MD_DISK_ACTIVE) | (1u << MD_DISK_SYNC);
    else d.state = 0;
}

void WriteSuper090(const Array &a, size_t index)
{
    const Member &me = a.members[index];
    const uint64_t sectors = DeviceBytes(me.path) / 512;
    mdp_super_t sb;
    memset(&sb, 0, sizeof sb);
    sb.md_magic = MD_SB_MAGIC;
    sb.major_version = 0;
    sb.minor_version = 90;
    memcpy(&sb.set_uuid0, a.uuid, 4);
    memcpy(&sb.set_uuid1, a.uuid + 4, 4);
    memcpy(&sb.set_uuid2, a.uuid + 8, 4);
    memcpy(&sb.set_uuid3, a.uuid + 12, 4);
    sb.ctime = static_cast<uint32_t>(a.ctime);
    sb.level = static_cast<uint32_t>(a.level);
    sb.size = static_cast<uint32_t>(a.componentKiB);
    sb.raid_disks = static_cast<uint32_t>(a.raidDisks);
    sb.md_minor = static_cast<uint32_t>(a.num);
    sb.utime = static_cast<uint32_t>(time(nullptr));
    sb.state = a.sync == "resync" ? 0 : 1u << MD_SB_CLEAN;
    sb.layout = static_cast<uint32_t>(Layout(a.level));
    sb.chunk_size = a.level == 1 || a.level == -1 ? 0 : 512 * 1024;
    sb.events_lo = static_cast<uint32_t>(a.events);
    sb.events_hi = static_cast<uint32_t>(a.events >> 32);
    uint32_t active = 0, working = 0, failed = 0, spare = 0;
    for (size_t i = 0; i < a.members.size() && i < MD_SB_DISKS; ++i) {
        const Member &m = a.members[i];
        Descriptor(sb.disks[i], m, static_cast<int>(i));
        // Two members in sync, one spare and one faulty count as active 2, working 3, failed 1,
        // spare 1. A rebuilding member counts as a spare.
        if (m.state == "faulty") ++failed;
        else if (m.role >= 0 && m.state == "in_sync") ++active, ++working;
        else ++spare, ++working;
    }
    sb.nr_disks = static_cast<uint32_t>(a.members.size());
    sb.active_disks = active;
    sb.working_disks = working;
    sb.failed_disks = failed;
    sb.spare_disks = spare;
    // A copy of the entry that the loop filled in, so it has to come after the loop.
    sb.this_disk = sb.disks[index];
    sb.sb_csum = 0;
    unsigned long long sum = 0;
    const auto *words = reinterpret_cast<const uint32_t *>(&sb);
    for (size_t i = 0; i < MD_SB_BYTES / 4; ++i) sum += words[i];
    sb.sb_csum = static_cast<uint32_t>((sum & 0xffffffffull) + (sum >> 32));
    PWriteAll(me.path, &sb, sizeof sb, SuperOffset(0, 90, sectors) * 512);
}

// Raises the event count in the Array too, so the caller has to Save afterwards or the next run
// would use the number again. Faulty members are passed over: their superblock stays behind with
// an older count, and a failed device that has vanished is not opened.
void WriteSuperblocks(Array &a)
{
    ++a.events;
    for (size_t i = 0; i < a.members.size(); ++i) {
        if (a.members[i].state == "faulty") continue;
        if (a.metaMajor == 0) WriteSuper090(a, i);
        else WriteSuper1(a, i);
    }
}

// A superblock this tool (or the md driver) wrote on a device.
struct FoundSuper {
    // Filled from the superblock alone: num stays -1 and members stays empty until the caller sets
    // them.
    Array array;
    int role = -1;
    bool faulty = false;
};

std::optional<FoundSuper> ReadSuper(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const uint64_t sectors = DeviceBytes(path) / 512;
    FoundSuper f;
    // The 1.x places are tried in the order 1.2, 1.1, 1.0, and the first with matching magic and
    // major version wins, before the 0.90 place is looked at.
    for (int minor : {2, 1, 0}) {
        std::vector<unsigned char> buf(sizeof(mdp_superblock_1) + kMaxDev * 2, 0);
        const uint64_t off = SuperOffset(1, minor, sectors) * 512;
        if (pread(fd, buf.data(), buf.size(), static_cast<off_t>(off)) != static_cast<ssize_t>(buf.size())) continue;
        auto *sb = reinterpret_cast<mdp_superblock_1 *>(buf.data());
        if (le32toh(sb->magic) != MD_SB_MAGIC || le32toh(sb->major_version) != 1) continue;
        Array &a = f.array;
        a.metaMajor = 1;
        a.metaMinor = minor;
        memcpy(a.uuid, sb->set_uuid, 16);
        a.level = static_cast<int32_t>(le32toh(sb->level));
        a.raidDisks = static_cast<int>(le32toh(sb->raid_disks));
        a.componentKiB = le64toh(sb->size) / 2;
        a.dataOffset = le64toh(sb->data_offset);
        a.ctime = le64toh(sb->ctime) & 0xffffffffffull;
        a.events = le64toh(sb->events);
        const uint32_t dev = le32toh(sb->dev_number);
        const auto *roles = reinterpret_cast<const uint16_t *>(buf.data() + sizeof(mdp_superblock_1));
        // dev_number comes from the disk, so it is checked against the table length; one beyond it
        // is treated as a spare.
        const uint16_t role = dev < kMaxDev ? le16toh(roles[dev]) : 0xffff;
        f.faulty = role == 0xfffe;
        f.role = role >= 0xfffe ? -1 : role;
        close(fd);
        return f;
    }
    mdp_super_t sb;
    const uint64_t off = SuperOffset(0, 90, sectors) * 512;
    if (pread(fd, &sb, sizeof sb, static_cast<off_t>(off)) == static_cast<ssize_t>(sizeof sb) &&
        sb.md_magic == MD_SB_MAGIC && sb.major_version == 0) {
        Array &a = f.array;
        a.metaMajor = 0;
        a.metaMinor = 90;
        memcpy(a.uuid, &sb.set_uuid0, 4);
        memcpy(a.uuid + 4, &sb.set_uuid1, 4);
        memcpy(a.uuid + 8, &sb.set_uuid2, 4);
        memcpy(a.uuid + 12, &sb.set_uuid3, 4);
        a.level = static_cast<int32_t>(sb.level);
        a.raidDisks = static_cast<int>(sb.raid_disks);
        a.componentKiB = sb.size;
        a.ctime = sb.ctime;
        a.events = (static_cast<uint64_t>(sb.events_hi) << 32) | sb.events_lo;
        f.faulty = sb.this_disk.state & (1u << MD_DISK_FAULTY);
        const bool active = sb.this_disk.state & (1u << MD_DISK_ACTIVE);
        f.role = active ? static_cast<int>(sb.this_disk.raid_disk) : -1;
        close(fd);
        return f;
    }
    close(fd);
    return std::nullopt;
}

// ---- the sysfs tree and the node --------------------------------------------

int Degraded(const Array &a)
{
    if (a.level == 0 || a.level == -1) return 0;
    // Rebuilding members count as missing: a two-way mirror with one member in_sync and one
    // rebuilding gives 1.
    int inSync = 0;
    for (const Member &m : a.members)
        if (m.role >= 0 && m.state == "in_sync") ++inSync;
    return std::max(0, a.raidDisks - inSync);
}

// Writes the tree from the Array without regard to the level word already there, so a word written
// to md/level has to be taken up by AdoptLevel before this runs. syncDone is in sectors.
void Render(const Array &a, uint64_t syncDone = 0)
{
    const std::string dir = SysDir(a.num);
    WriteText(dir + "/size", std::to_string(ArraySectors(a)) + "\n");
    WriteText(dir + "/md/level", LevelName(a.level) + "\n");
    WriteText(dir + "/md/raid_disks", std::to_string(a.raidDisks) + "\n");
    WriteText(dir + "/md/metadata_version",
              (a.metaMajor == 0 ? std::string("0.90") : "1." + std::to_string(a.metaMinor)) + "\n");
    WriteText(dir + "/md/array_state", a.sync == "idle" ? "clean\n" : "active\n");
    WriteText(dir + "/md/sync_action", a.sync + "\n");
    const uint64_t total = a.componentKiB * 2;
    // With a component of 101376 KiB, step 3 of 10 shows "60825 / 202752".
    WriteText(dir + "/md/sync_completed",
              a.sync == "idle" ? "none\n" : std::to_string(syncDone) + " / " + std::to_string(total) + "\n");
    WriteText(dir + "/md/component_size", std::to_string(a.componentKiB) + "\n");
    WriteText(dir + "/md/degraded", std::to_string(Degraded(a)) + "\n");
    // Written just once, so a value set there later survives each new rendering.
    if (!fs::exists(dir + "/md/auto_remap")) WriteText(dir + "/md/auto_remap", "0\n");
    std::vector<std::string> keep;
    for (const Member &m : a.members) {
        const std::string name = "dev-" + fs::path(m.path).filename().string();
        keep.push_back(name);
        WriteText(dir + "/md/" + name + "/state", m.state + "\n");
        WriteText(dir + "/md/" + name + "/slot", (m.role < 0 ? std::string("none") : std::to_string(m.role)) + "\n");
    }
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir + "/md", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("dev-", 0) == 0 && std::find(keep.begin(), keep.end(), name) == keep.end())
            fs::remove_all(e.path(), ec);
    }
}

// Where the bytes of a stopped array wait (beside /dev/mdN, so that moving
// them is a rename).
std::string KeptData(const Array &a) { return "/dev/.md-kept/" + UuidHex(a.uuid); }

// Whether /dev/mdN is the block node of the loop device this tool attached
// for the array (its holder still runs).
bool OwnLoopNode(const Array &a) { return standin::Holds(a.holderPid, NodePath(a.num)); }

// Sizes the array's bytes in /dev/.md-kept, creating them when missing.
void SizeKeptData(const Array &a)
{
    std::error_code ec;
    fs::create_directories(fs::path(KeptData(a)).parent_path(), ec);
    // No O_TRUNC: the bytes kept from an earlier run must survive, and ftruncate then cuts them or
    // extends them with zeros to the array's size.
    int fd = open(KeptData(a).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot create " + KeptData(a) + ": " + strerror(errno));
    const int rc = ftruncate(fd, static_cast<off_t>(ArraySectors(a) * 512));
    close(fd);
    if (rc != 0) Fail("cannot size " + KeptData(a));
}

void StopHolder(Array &a)
{
    // Killing the holder closes its loop descriptor. The device is marked autoclear, so the kernel
    // detaches it once its last other user is gone.
    if (a.holderPid > 0) kill(a.holderPid, SIGKILL);
    a.holderPid = 0;
}

// /dev/mdN: the bytes kept from the last run of the array, sized to it. A
// block node put there by someone else (a loop device) is left alone.
void MakeNode(Array &a)
{
    const std::string node = NodePath(a.num);
    struct stat st;
    // The array runs on its own loop device, so it is resized in place: first the file behind it,
    // then LOOP_SET_CAPACITY lets the device take the new length. The node and its users stay.
    if (OwnLoopNode(a)) {
        SizeKeptData(a);
        int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ioctl(fd, LOOP_SET_CAPACITY, 0) != 0) Fail("cannot resize " + node + ": " + strerror(errno));
        close(fd);
        return;
    }
    if (lstat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        // A block node without a recorded holder belongs to someone else. An assembled array
        // arrives with holderPid 0, as superblocks do not carry it.
        if (a.holderPid <= 0) return;
        unlink(node.c_str());  // ours, from a holder that is gone
    }
    a.holderPid = 0;
    std::error_code ec;
    if (lstat(node.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (fs::exists(KeptData(a))) {
            unlink(node.c_str());  // the bytes of the last run win
        } else {
            // Takes the bytes of a regular node back into the kept file, so that the steps below
            // are the same for a new array and a growing one.
            fs::create_directories(fs::path(KeptData(a)).parent_path(), ec);
            fs::rename(node, KeptData(a), ec);
        }
    }
    SizeKeptData(a);
    // HoldLoopAt needs the path to be free; the branches above have removed or renamed a block or
    // regular node. The new pid lives in the Array until the caller saves it.
    const int loop = standin::AttachLoop(KeptData(a));
    if (loop >= 0) {
        a.holderPid = standin::HoldLoopAt(loop, node);
        if (a.holderPid < 0) Fail("cannot make " + node + ": " + strerror(errno));
        return;
    }
    // Without a loop device the sized file itself becomes the node, and DropNode moves it back at
    // the stop.
    fs::rename(KeptData(a), node, ec);
    if (ec) Fail("cannot create " + node + ": " + ec.message());
}

void DropNode(Array &a)
{
    const std::string node = NodePath(a.num);
    struct stat st;
    if (a.holderPid > 0) {
        // Asked before the kill, since Holds looks for a living process. The bytes need no move on
        // this path: the kept file was behind the loop device the whole time.
        const bool own = OwnLoopNode(a);
        StopHolder(a);
        if (own) unlink(node.c_str());
        return;
    }
    if (lstat(node.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::error_code ec;
    fs::create_directories(fs::path(KeptData(a)).parent_path(), ec);
    fs::rename(node, KeptData(a), ec);
    if (ec) Fail("cannot keep the bytes of " + node + ": " + ec.message());
}

// ---- background sync ------------------------------------------------------------

void AdoptLevel(Array &a);

// Rebuilding members become in_sync, spares without a slot stay spares. This changes the Array in
// memory; the callers write it out.
void FinishSync(Array &a)
{
    for (Member &m : a.members)
        if (m.role >= 0 && m.state == "spare") m.state = "in_sync";
    a.sync = "idle";
    a.syncPid = 0;
}

// Body of the background child; it does not return. The sync time is cut into ten steps and the
// lock is taken anew for each, after the sleep, so other runs can work in between and the fresh
// Load picks up their changes.
void SyncChild(int num)
{
    const unsigned long long ms = SyncMs();
    const int steps = 10;
    for (int step = 1; step <= steps; ++step) {
        vemo::platform::ScaledSleepMs(ms / steps);
        StateLock lock;
        auto a = Load(num);
        // The array was stopped, or its sync was ended or replaced by another child. The state is
        // no longer this child's to change, and _exit leaves without flushing stdio buffers copied
        // from the parent.
        if (!a || a->syncPid != getpid()) _exit(0);
        // A level switch written meanwhile holds at once, as in the md
        // driver: the state rendered below must not undo it.
        AdoptLevel(*a);
        if (step < steps) {
            Render(*a, a->componentKiB * 2 * static_cast<uint64_t>(step) / steps);
            continue;
        }
        // The last step ends the sync under the same lock as its Load, so a member added during
        // the sync is taken in as well.
        FinishSync(*a);
        WriteSuperblocks(*a);
        Save(*a);
        Render(*a);
    }
    _exit(0);
}

// Starts `action` over the array: at once without sync_seconds, else in a
// background child. The array is saved and rendered.
void StartSync(Array &a, const std::string &action)
{
    // action is not used on this path: the array goes straight to idle, and the state shows no
    // running sync.
    if (SyncMs() == 0) {
        FinishSync(a);
        WriteSuperblocks(a);
        Save(a);
        Render(a);
        return;
    }
    a.sync = action;
    // a.sync has to be set before this, because "resync" marks the superblocks as not clean.
    WriteSuperblocks(a);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) Fail("cannot fork");
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Closes the inherited copy of the lock's descriptor among others. With it open the lock
        // would stay taken after the parent ends, and SyncChild's own StateLock would wait
        // forever.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        // Wait for the parent's lock to go before the first step.
        SyncChild(a.num);
    }
    // The parent still holds the lock, so the child cannot look at the state before its pid is in
    // it.
    a.syncPid = pid;
    Save(a);
    Render(a);
}

bool Running(int num) { return fs::exists(StatePath(num)); }

// Takes a level switch written to md/level into the array (the md driver
// turns a two-device RAID 1 into a RAID 5); any other word is undone.
void AdoptLevel(Array &a)
{
    auto text = ReadText(SysDir(a.num) + "/md/level");
    if (!text) return;
    const std::string word = text->substr(0, text->find('\n'));
    if (word == LevelName(a.level)) return;
    // A RAID 5 of two devices has the size of one component, the same as the mirror before, so the
    // node needs no new size.
    if (word == "raid5" && a.level == 1 && a.raidDisks == 2) {
        a.level = 5;
        WriteSuperblocks(a);
        Save(a);
    }
    Render(a);
}

// Ends the run when the path is not an md device or the array does not run. The caller must hold
// the lock, since a pending level switch is written out here; the Array returned already carries
// it.
Array Need(const std::string &md)
{
    const int num = MdNumber(md);
    if (num < 0) Fail(md + " is not an md device");
    auto a = Load(num);
    if (!a) Fail(md + " is not active");
    AdoptLevel(*a);
    return *a;
}

// Every running array takes its level switch (before its superblocks are
// read by Debian's mdadm).
void AdoptLevels()
{
    StateLock lock;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(kStateDir, ec)) {
        int num = -1, end = 0;
        const std::string name = e.path().filename().string();
        // sscanf reports 1 as soon as the number is read, even when ".state" does not follow. end
        // then stays 0 and differs from the length, so a name like md3.tmp is passed over.
        if (sscanf(name.c_str(), "md%d.state%n", &num, &end) != 1 || static_cast<size_t>(end) != name.size()) continue;
        auto a = Load(num);
        if (a) AdoptLevel(*a);
    }
}

// Compares the spelling of the path and does not follow links. The pointer leads into a.members,
// so adding or erasing a member can make it invalid.
Member *Find(Array &a, const std::string &dev)
{
    for (Member &m : a.members)
        if (m.path == dev) return &m;
    return nullptr;
}

// ---- modes --------------------------------------------------------------------

int ParseLevel(const std::string &text)
{
    if (text == "linear") return -1;
    if (text == "0" || text == "1" || text == "4" || text == "5" || text == "6" || text == "10")
        return atoi(text.c_str());
    Fail("invalid raid level: " + text);
}

// The bytes of a stopped array stay on its members: a new array over a
// member of it, with the data at the same offset, finds them there.
void TakeOverBytes(const Array &a)
{
    // Must run before WriteSuperblocks, which replaces the old UUID on the members, and before
    // MakeNode, which creates the new array's kept file. The first member with a matching offset
    // and a kept file decides.
    for (const Member &m : a.members) {
        auto f = ReadSuper(m.path);
        if (!f || DataOffset(f->array) != DataOffset(a)) continue;
        const std::string old = KeptData(f->array);
        if (!fs::exists(old) || fs::exists(KeptData(a))) continue;
        std::error_code ec;
        fs::rename(old, KeptData(a), ec);
        return;
    }
}

// A size in KiB: digits with an optional K suffix.
uint64_t ParseKiB(const std::string &text)
{
    char *end = nullptr;
    const unsigned long long v = strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || (*end && strcmp(end, "K") != 0 && strcmp(end, "k") != 0) || v == 0)
        Fail("invalid data offset: " + text);
    return v;
}

// Parses and checks the request first; kept bytes, node, superblocks and state are touched from
// TakeOverBytes on. The order after that counts: MakeNode sets holderPid, which the Save at the
// end has to record.
int Create(const std::vector<std::string> &args)
{
    std::string md, meta = "1.2";
    // -100 marks a level that was not given, because -1 already means linear.
    int level = -100, n = 0, x = 0;
    uint64_t sizeKiB = 0, dataOffsetKiB = 0;
    bool assumeClean = false;
    std::vector<std::string> devs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &w = args[i];
        if (w == "-C") continue;
        if (w == "-e" && i + 1 < args.size()) meta = args[++i];
        else if (w == "-amd" || w == "-R" || w == "-f" || w == "--run" || w == "--force") continue;
        else if (w == "--assume-clean") assumeClean = true;
        else if (w.rfind("-l", 0) == 0) level = ParseLevel(w.substr(2));
        else if (w.rfind("-n", 0) == 0) n = atoi(w.c_str() + 2);
        else if (w.rfind("-x", 0) == 0) x = atoi(w.c_str() + 2);
        else if (w.rfind("-z", 0) == 0) sizeKiB = strtoull(w.c_str() + 2, nullptr, 10);
        else if (w.rfind("-p", 0) == 0) continue;
        else if (w.rfind("--data-offset=", 0) == 0) dataOffsetKiB = ParseKiB(w.substr(strlen("--data-offset=")));
        else if (w == "--data-offset" && i + 1 < args.size()) dataOffsetKiB = ParseKiB(args[++i]);
        else if (w[0] == '-') Fail("unknown option " + w);
        else if (md.empty()) md = w;
        else devs.push_back(w);
    }
    if (FaultOnce("create")) Fail("unexpected failure creating " + md);
    const int num = MdNumber(md);
    if (num < 0) Fail(md + " is not an md device");
    if (level == -100 || n < 1) Fail("a level and a device count are needed");
    if (devs.size() != static_cast<size_t>(n + x)) Fail("wrong number of devices");
    if (Running(num)) Fail(md + " is already in use");
    Array a;
    a.num = num;
    a.level = level;
    a.raidDisks = n;
    if (meta == "0.90" || meta == "0.9" || meta == "0") a.metaMajor = 0, a.metaMinor = 90;
    else if (sscanf(meta.c_str(), "1.%d", &a.metaMinor) != 1 || a.metaMinor < 0 || a.metaMinor > 2)
        Fail("unknown metadata " + meta);
    if (dataOffsetKiB != 0) {
        if (a.metaMajor == 0 || a.metaMinor == 0) Fail("--data-offset needs metadata 1.1 or 1.2");
        a.dataOffset = dataOffsetKiB * 2;
    }
    if (getrandom(a.uuid, sizeof a.uuid, 0) != static_cast<ssize_t>(sizeof a.uuid)) Fail("no random bytes");
    a.ctime = static_cast<uint64_t>(time(nullptr));
    uint64_t smallest = 0;
    bool first = true;
    for (size_t i = 0; i < devs.size(); ++i) {
        // The position in the list is the slot, so a missing device leaves a gap in the roles:
        // "missing /dev/sdb" gives one member with role 1.
        if (devs[i] == "missing") {
            if (static_cast<int>(i) >= n) Fail("a spare cannot be missing");
            continue;
        }
        for (int other = 0; other < 1024; ++other) {
            auto b = other == num ? std::nullopt : Load(other);
            if (b && Find(*b, devs[i])) Fail(devs[i] + " is busy in md" + std::to_string(other));
        }
        const uint64_t kib = UsableKiB(a, DeviceBytes(devs[i]));
        // The flag is needed because 0 is a real result of UsableKiB: it has to stay the smallest
        // and lead to the refusal below.
        if (first || kib < smallest) smallest = kib;
        first = false;
        a.members.push_back({devs[i], static_cast<int>(i) < n ? static_cast<int>(i) : -1,
                             static_cast<int>(i) < n ? "in_sync" : "spare"});
    }
    if (a.members.empty()) Fail("no devices");
    if (sizeKiB == 0) sizeKiB = smallest;
    if (sizeKiB == 0 || sizeKiB > smallest) Fail("devices too small");
    a.componentKiB = sizeKiB;
    TakeOverBytes(a);
    const bool redundant = level == 1 || level == 4 || level == 5 || level == 6 || level == 10;
    // True when no slot was given as missing: -n2 -x1 with three devices gives 3 - 1 = 2. An array
    // with a gap is written out without a resync.
    const bool whole = a.members.size() - static_cast<size_t>(x) == static_cast<size_t>(n);
    MakeNode(a);
    if (redundant && whole && !assumeClean) {
        StartSync(a, "resync");
    } else {
        WriteSuperblocks(a);
        Save(a);
        Render(a);
    }
    return 0;
}

// Builds the Array from the superblocks, since Stop removed the state file. The first device with
// a fitting superblock supplies level, counts and sizes, and the following ones must carry its
// UUID. No sync is started.
int Assemble(const std::string &md, const std::vector<std::string> &args)
{
    bool force = false;
    std::optional<std::string> uuid;
    std::vector<std::string> devs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &w = args[i];
        if (w == "-A" || w == "--run" || w == "-R") continue;
        if (w == "-f" || w == "--force") force = true;
        else if (w == "-u" && i + 1 < args.size()) uuid = args[++i];
        else if (w[0] == '-') Fail("unknown option " + w);
        else devs.push_back(w);
    }
    if (FaultOnce("assemble")) Fail("failed to assemble " + md);
    const int num = MdNumber(md);
    if (num < 0) Fail(md + " is not an md device");
    if (Running(num)) Fail(md + " is already in use");
    unsigned char want[16];
    if (uuid && !ParseUuid(*uuid, want)) Fail("bad uuid " + *uuid);
    std::optional<Array> a;
    for (const std::string &dev : devs) {
        auto f = ReadSuper(dev);
        if (!f) {
            fprintf(stderr, "mdadm: no superblock on %s\n", dev.c_str());
            continue;
        }
        if (uuid && memcmp(f->array.uuid, want, 16) != 0) continue;
        if (!a) {
            a = f->array;
            a->num = num;
        } else if (memcmp(a->uuid, f->array.uuid, 16) != 0) {
            fprintf(stderr, "mdadm: %s belongs to another array\n", dev.c_str());
            continue;
        }
        // A device marked faulty may have supplied the level and sizes above, but it does not
        // become a member.
        if (f->faulty) continue;
        // WriteSuperblocks then counts on from the highest number found, so no member's old count
        // is above the new one.
        a->events = std::max(a->events, f->array.events);
        a->members.push_back({dev, f->role, f->role >= 0 ? "in_sync" : "spare"});
    }
    if (!a || a->members.empty()) Fail("no devices found for " + md);
    const int inSync = a->raidDisks - Degraded(*a);
    // How many slots must be in sync: a RAID 5 of three devices needs 2, a RAID 10 of three needs
    // (3 + 1) / 2 = 2, a mirror 1.
    int needed = a->raidDisks;
    if (a->level == 1) needed = 1;
    else if (a->level == 4 || a->level == 5) needed = a->raidDisks - 1;
    else if (a->level == 6) needed = a->raidDisks - 2;
    else if (a->level == 10) needed = (a->raidDisks + 1) / 2;
    if (inSync < needed && !force) Fail("not enough devices to start " + md);
    if (inSync < needed) Fail(md + " cannot be started even with --force");
    MakeNode(*a);
    WriteSuperblocks(*a);
    Save(*a);
    Render(*a);
    return 0;
}

int Add(Array &a, const std::string &dev, bool grow)
{
    if (FaultOnce(grow ? "grow" : "add")) Fail("failed to add " + dev);
    if (Find(a, dev)) Fail(dev + " is already a member");
    const uint64_t kib = UsableKiB(a, DeviceBytes(dev));
    if (grow) {
        if (a.level != -1) Fail("only linear arrays grow by -a");
        // The new device takes the next slot and is in use at once. The array size is componentKiB
        // times raidDisks, so a smaller device lowers the share counted for each member.
        a.members.push_back({dev, a.raidDisks, "in_sync"});
        ++a.raidDisks;
        a.componentKiB = std::min(a.componentKiB, kib ? kib : a.componentKiB);
        MakeNode(a);
        WriteSuperblocks(a);
        Save(a);
        Render(a);
        return 0;
    }
    if (a.level == 0 || a.level == -1) Fail("cannot add to a raid0 or linear array");
    if (kib < a.componentKiB) Fail(dev + " is too small");
    int freeSlot = -1;
    for (int slot = 0; slot < a.raidDisks && freeSlot < 0; ++slot) {
        // A faulty member does not occupy its slot. With slot 0 in_sync and slot 1 faulty, the new
        // device gets slot 1, while the faulty one stays listed until it is removed.
        bool used = false;
        for (const Member &m : a.members)
            if (m.role == slot && m.state != "faulty") used = true;
        if (!used) freeSlot = slot;
    }
    a.members.push_back({dev, freeSlot, "spare"});
    // If a sync runs already, the device is just saved with its slot; the running child finds it
    // in its next Load, and FinishSync makes it in_sync.
    if (freeSlot >= 0 && a.sync == "idle") {
        StartSync(a, "recover");
        return 0;
    }
    WriteSuperblocks(a);
    Save(a);
    Render(a);
    return 0;
}

int Grow(Array &a, int count, bool force)
{
    if (FaultOnce("grow")) Fail("failed to grow");
    if (count <= a.raidDisks) Fail("cannot shrink the raid devices here");
    // Pointers into a.members, valid because this function neither adds nor erases members.
    std::vector<Member *> spares;
    for (Member &m : a.members)
        if (m.role < 0 && m.state == "spare") spares.push_back(&m);
    if (a.level == 1) {
        // A mirror grows at once: spares fill the new slots, the others
        // stay missing until devices are added; a mirror left degraded so
        // only when forced.
        if (static_cast<int>(spares.size()) < count - a.raidDisks && !force)
            Fail("Need " + std::to_string(count - a.raidDisks) + " spare" + (count - a.raidDisks == 1 ? "" : "s") +
                 " to avoid degraded array, and only have " + std::to_string(spares.size()) +
                 ".\n       Use --force to over-ride this check.");
        size_t used = 0;
        // Going from 2 to 4 devices with one spare and --force gives the spare slot 2 and leaves
        // slot 3 empty. The state stays spare, which together with a slot means rebuilding.
        for (int slot = a.raidDisks; slot < count && used < spares.size(); ++slot) spares[used++]->role = slot;
        // A mirror's size does not depend on raidDisks, so this path needs no MakeNode.
        a.raidDisks = count;
        if (used > 0 && a.sync == "idle") {
            StartSync(a, "recover");
            return 0;
        }
        WriteSuperblocks(a);
        Save(a);
        Render(a);
        return 0;
    }
    if (static_cast<int>(spares.size()) < count - a.raidDisks) Fail("not enough spares to grow");
    for (int slot = a.raidDisks; slot < count; ++slot) {
        // At the other levels the spares count as in_sync from the start of the reshape, so the
        // new slots are not shown as degraded meanwhile.
        spares[static_cast<size_t>(slot - a.raidDisks)]->role = slot;
        spares[static_cast<size_t>(slot - a.raidDisks)]->state = "in_sync";
    }
    // Has to be set before MakeNode, which sizes the node from it: a RAID 5 going from 3 to 4
    // devices of 101376 KiB grows from 405504 to 608256 sectors.
    a.raidDisks = count;
    MakeNode(a);
    StartSync(a, "reshape");
    return 0;
}

int Stop(const std::string &md)
{
    if (FaultOnce("stop")) Fail("failed to stop " + md);
    Array a = Need(md);
    // The child works on the array only under the lock, which this run holds, so the kill cannot
    // catch it halfway through a step.
    if (a.syncPid > 0) kill(a.syncPid, SIGKILL);
    DropNode(a);
    std::error_code ec;
    fs::remove_all(SysDir(a.num), ec);
    // Until this file is gone the array counts as running. The superblocks stay as they were last
    // written, for Assemble to find.
    fs::remove(StatePath(a.num), ec);
    return 0;
}

[[noreturn]] void RunDebian(char **argv)
{
    argv[0] = const_cast<char *>(kDebianMdadm);
    execv(kDebianMdadm, argv);
    Fail(std::string("cannot run ") + kDebianMdadm + ": " + strerror(errno));
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    auto has = [&](const char *w) { return std::find(args.begin(), args.end(), w) != args.end(); };
    // Debian's mdadm reads the superblocks directly, so pending level switches have to reach them
    // first. AdoptLevels gives the lock back before the exec.
    if (has("-E") || has("--examine")) {
        try {
            AdoptLevels();
        } catch (const std::exception &e) {
            Fail(e.what());
        }
    }
    if (args.empty() || has("-E") || has("--examine") || has("--zero-superblock")) RunDebian(argv);
    try {
        if (args[0] == "-C") {
            // The modes take the lock in their own scope and keep it until they have returned. A
            // command that falls through to RunDebian has left that scope, so the other tool does
            // not run under the lock.
            StateLock lock;
            return Create(args);
        }
        if (args[0] == "-S" && args.size() == 2) {
            StateLock lock;
            return Stop(args[1]);
        }
        if (args[0] == "--grow" && args.size() >= 3) {
            StateLock lock;
            Array a = Need(args[1]);
            if (args[2] == "-a" && args.size() == 4) return Add(a, args[3], true);
            if (args[2].rfind("-n", 0) == 0) {
                const std::string n = args[2] == "-n" && args.size() > 3 ? args[3] : args[2].substr(2);
                return Grow(a, atoi(n.c_str()), has("--force") || has("-f"));
            }
            Fail("unsupported grow");
        }
        if (args.size() >= 2 && args[0].rfind("/dev/md", 0) == 0) {
            StateLock lock;
            if (args[1] == "-A") return Assemble(args[0], args);
            if (args.size() != 3) Fail("one device is expected");
            Array a = Need(args[0]);
            if (args[1] == "-a") return Add(a, args[2], false);
            // "detached": the member whose device node is gone (the first).
            Member *m = nullptr;
            if (args[2] == "detached") {
                for (Member &d : a.members)
                    if (!m && access(d.path.c_str(), F_OK) != 0) m = &d;
                if (!m) return 0;
            } else {
                m = Find(a, args[2]);
            }
            if (args[1] == "-f") {
                if (FaultOnce("fail")) Fail("failed to set " + args[2] + " faulty");
                if (!m) Fail(args[2] + " is not a member of " + args[0]);
                // Set before WriteSuperblocks, which skips faulty members. This matters for a
                // device whose node is gone: opening it would end the run with an error.
                m->state = "faulty";
                bool rebuilding = false;
                for (const Member &o : a.members)
                    if (o.role >= 0 && o.state == "spare") rebuilding = true;
                // The failed member was the last one being rebuilt. Clearing syncPid is what ends
                // the child: its next Load shows a different pid and it exits.
                if (!rebuilding && a.sync == "recover") a.sync = "idle", a.syncPid = 0;
                WriteSuperblocks(a);
                Save(a);
                Render(a);
                return 0;
            }
            if (args[1] == "-r") return 0;
            if (args[1] == "--remove") {
                if (FaultOnce("remove")) Fail("failed to remove " + args[2]);
                if (!m) Fail(args[2] + " is not a member of " + args[0]);
                // Members in use or being rebuilt have to be failed first; a faulty member or a
                // spare without a slot may go.
                if (m->state == "in_sync" || (m->role >= 0 && m->state == "spare"))
                    Fail("hot remove failed for " + args[2] + ": Device or resource busy");
                a.members.erase(a.members.begin() + (m - a.members.data()));
                Save(a);
                Render(a);
                return 0;
            }
        }
    } catch (const std::exception &e) {
        Fail(e.what());
    }
    RunDebian(argv);
}
