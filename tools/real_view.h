// What the kernel's md driver and device mapper say through Debian's own
// tools (mdadm -D and -E, /proc/mdstat, pvs, vgs, lvs), read into plain
// records and set beside the SDK's view of the same arrays and volume
// groups. For the tools that run on a box with the real drivers (the
// virtual storage box): each difference is one line of text.
#ifndef VEMO_TOOLS_REAL_VIEW_H
#define VEMO_TOOLS_REAL_VIEW_H

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space.h"

namespace realview {

inline std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A program's output (standard error too); its exit status in `*rc`.
inline std::string Output(const std::vector<std::string> &argv, int *rc = nullptr)
{
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    const int r = vemo::RunCommand(argv, opt);
    if (rc) *rc = r;
    return out;
}

// "Key : value" lines of mdadm's reports.
inline std::map<std::string, std::string> Fields(const std::string &text)
{
    std::map<std::string, std::string> f;
    for (const std::string &line : Lines(text)) {
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos) continue;
        f[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 3));
    }
    return f;
}

inline long long Num(const std::string &s, long long fallback = -1)
{
    char *end = nullptr;
    const long long v = strtoll(s.c_str(), &end, 10);
    return end == s.c_str() ? fallback : v;
}

struct RealMember {
    std::string path;
    int slot = -1;      // RaidDevice, -1 for "-"
    std::string state;  // "active sync", "spare rebuilding", "spare", "faulty", ...
};

// mdadm -D of an array.
struct RealArray {
    bool found = false;
    std::string level, state, uuid, version;
    long long raidDevices = -1, activeDevices = -1, spareDevices = -1, failedDevices = -1;
    unsigned long long arrayKiB = 0;
    std::vector<RealMember> members;
};

inline RealArray Detail(const std::string &md)
{
    RealArray a;
    int rc = 0;
    const std::string text = Output({"/sbin/mdadm", "-D", md}, &rc);
    if (rc != 0) return a;
    a.found = true;
    std::map<std::string, std::string> f = Fields(text);
    a.level = f["Raid Level"];
    a.state = f["State"];
    a.uuid = f["UUID"];
    a.version = f["Version"];
    a.raidDevices = Num(f["Raid Devices"]);
    a.activeDevices = Num(f["Active Devices"]);
    a.spareDevices = Num(f["Spare Devices"]);
    a.failedDevices = Num(f["Failed Devices"]);
    a.arrayKiB = static_cast<unsigned long long>(Num(f["Array Size"], 0));
    bool table = false;
    for (const std::string &line : Lines(text)) {
        std::vector<std::string> w = Words(line);
        if (w.size() >= 4 && w[0] == "Number" && w[3] == "RaidDevice") {
            table = true;
            continue;
        }
        if (!table || w.size() < 5) continue;
        // Number Major Minor RaidDevice State... [device]
        RealMember m;
        m.slot = w[3] == "-" ? -1 : static_cast<int>(Num(w[3]));
        size_t last = w.size();
        if (w.back().rfind("/dev/", 0) == 0) {
            m.path = w.back();
            --last;
        }
        for (size_t i = 4; i < last; ++i) m.state += (m.state.empty() ? "" : " ") + w[i];
        // A row without a device: a removed slot ("- 0 0 N removed"), or a
        // member whose disk is gone (its node with it).
        if (!m.path.empty() || (w[0] != "-" && m.state != "removed")) a.members.push_back(m);
    }
    return a;
}

// mdadm -E of a member.
struct RealSuper {
    bool found = false;
    std::string arrayUuid, level, role;
    long long raidDevices = -1;
};

inline RealSuper Examine(const std::string &dev)
{
    RealSuper s;
    int rc = 0;
    const std::string text = Output({"/sbin/mdadm", "-E", dev}, &rc);
    if (rc != 0) return s;
    std::map<std::string, std::string> f = Fields(text);
    s.found = true;
    s.arrayUuid = f.count("Array UUID") ? f["Array UUID"] : f["UUID"];
    s.level = f["Raid Level"];
    s.raidDevices = Num(f["Raid Devices"]);
    s.role = f["Device Role"];
    return s;
}

// One array of /proc/mdstat.
struct MdstatArray {
    bool found = false;
    std::string line, level;
    std::vector<std::string> members;  // "sdb5[0]" with "(F)" or "(S)" as written
    long long designed = -1, working = -1;
    std::string action;  // "recovery", "resync", "reshape", "check", or ""
    unsigned long long done = 0, total = 0;
};

inline std::string ReadFile(const char *path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline MdstatArray Mdstat(const std::string &md)
{
    MdstatArray a;
    const std::string name = md.substr(md.rfind('/') + 1);
    const std::vector<std::string> lines = Lines(ReadFile("/proc/mdstat"));
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> w = Words(lines[i]);
        if (w.size() < 3 || w[0] != name || w[1] != ":") continue;
        a.found = true;
        a.line = lines[i];
        size_t k = 3;
        if (k < w.size() && w[k].rfind("(", 0) == 0) ++k;  // (auto-read-only)
        if (k < w.size() && w[k].find('[') == std::string::npos) a.level = w[k++];
        for (; k < w.size(); ++k) a.members.push_back(w[k]);
        for (size_t j = i + 1; j < lines.size() && !Trim(lines[j]).empty(); ++j) {
            const std::string &l = lines[j];
            unsigned d = 0, wk = 0;
            const size_t br = l.find(" [");
            if (br != std::string::npos && sscanf(l.c_str() + br, " [%u/%u]", &d, &wk) == 2) {
                a.designed = d;
                a.working = wk;
            }
            static const std::regex sync("(recovery|resync|reshape|check|repair) = *[0-9.]+% \\(([0-9]+)/([0-9]+)\\)");
            std::smatch m;
            if (std::regex_search(l, m, sync)) {
                a.action = m[1];
                a.done = strtoull(m[2].str().c_str(), nullptr, 10);
                a.total = strtoull(m[3].str().c_str(), nullptr, 10);
            } else if (l.find("resync=DELAYED") != std::string::npos ||
                       l.find("recovery=DELAYED") != std::string::npos ||
                       l.find("resync=PENDING") != std::string::npos) {
                a.action = l.find("recovery") != std::string::npos ? "recovery" : "resync";
            }
        }
        break;
    }
    return a;
}

// Rows of an lvm report (--noheadings, fields split at '|').
inline std::vector<std::vector<std::string>> Report(const std::string &tool, const std::string &fields)
{
    std::vector<std::vector<std::string>> rows;
    int rc = 0;
    const std::string text =
        Output({"/sbin/" + tool, "--noheadings", "--units", "b", "--nosuffix", "--separator", "|", "-o", fields}, &rc);
    if (rc != 0) return rows;
    for (const std::string &line : Lines(text)) {
        const std::string t = Trim(line);
        if (t.empty() || t.find('|') == std::string::npos) continue;
        std::vector<std::string> row;
        std::string cell;
        std::istringstream in(t);
        while (std::getline(in, cell, '|')) row.push_back(Trim(cell));
        rows.push_back(row);
    }
    return rows;
}

inline const char *LevelWord(int level)
{
    switch (level) {
    case RAID_LEVEL_0:
        return "raid0";
    case RAID_LEVEL_1:
        return "raid1";
    case RAID_LEVEL_5:
        return "raid5";
    case RAID_LEVEL_6:
        return "raid6";
    case RAID_LEVEL_10:
        return "raid10";
    case RAID_LEVEL_LINEAR:
        return "linear";
    default:
        return "?";
    }
}

// The SDK's reading of an array's sync progress against /proc/mdstat,
// sampled in a child process while a step runs: each sample reads the
// SDK, then /proc/mdstat, then the SDK again. They agree when both see a
// sync at once, with the same total (the SDK counts sectors, /proc/mdstat
// KiB), and the SDK's figure (the driver's last checkpoint) is not ahead
// of /proc/mdstat's (what it has in flight). The watch's own lines and
// differences go to the step's comparison.
struct Watch {
    pid_t pid = -1;
    int stop = -1;
    std::string file;
};
inline std::vector<std::string> g_watchLines;
inline int g_watchChecks = 0;

// The SDK's progress: -1 when the array cannot be read (stopped), 0 idle,
// 1 with `done` and `total` (sectors).
inline int SdkProgress(const std::string &md, uint64_t *done, uint64_t *total)
{
    *done = *total = 0;
    if (access(md.c_str(), F_OK) != 0 || !Mdstat(md).found) return -1;
    SzList *paths = VLIBCSzListAlloc(0);
    if (!paths || VLIBCSzListPush(&paths, md.c_str()) < 0) {
        VLIBCSzListFree(paths);
        return -1;
    }
    const int rc = raid_rebuild_progress_caculate(paths, done, total);
    VLIBCSzListFree(paths);
    if (rc != 0) return -1;
    return *total != 0 ? 1 : 0;
}

inline Watch StartWatch(const std::string &md, const std::string &file)
{
    Watch w;
    int fds[2];
    if (pipe(fds) != 0) return w;
    w.file = file;
    fflush(stdout);
    w.pid = fork();
    if (w.pid != 0) {
        close(fds[0]);
        w.stop = fds[1];
        return w;
    }
    close(fds[1]);
    FILE *out = fopen(file.c_str(), "we");
    if (!out) _exit(2);
    long samples = 0, syncing = 0, bad = 0;
    unsigned long long maxLag = 0, lagTotal = 0, first = 0, last = 0;
    std::string actions;
    for (;;) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) != 0) break;
        uint64_t d1, t1, d2, t2;
        const int a = SdkProgress(md, &d1, &t1);
        const MdstatArray m = Mdstat(md);
        const int b = SdkProgress(md, &d2, &t2);
        if (a < 0 || b < 0 || a != b) continue;  // the array stopped or the sync changed between the reads
        ++samples;
        const bool realSync = m.found && !m.action.empty();
        std::string why;
        if ((a == 1) != realSync)
            why = std::string("SDK ") + (a == 1 ? "syncing" : "idle") + ", /proc/mdstat " +
                  (realSync ? m.action : "idle");
        else if (a == 1 && m.total != 0 && t1 / 2 != m.total)
            why = "total: SDK " + std::to_string(t1 / 2) + " KiB, /proc/mdstat " + std::to_string(m.total);
        else if (a == 1 && m.total != 0 && d1 / 2 > m.done)
            why = "done: SDK " + std::to_string(d1 / 2) + " KiB ahead of /proc/mdstat " + std::to_string(m.done);
        if (a == 1) {
            ++syncing;
            if (actions.find(m.action) == std::string::npos) actions += (actions.empty() ? "" : ",") + m.action;
            if (first == 0) first = d1 / 2 + 1;
            last = d2 / 2;
            if (m.done > d1 / 2 && m.total) {
                const unsigned long long lag = (m.done - d1 / 2) * 1000 / m.total;
                maxLag = lag > maxLag ? lag : maxLag;
                lagTotal = m.total;
            }
        }
        if (!why.empty()) {
            if (bad < 5) fprintf(out, "differs: progress of %s: %s\n", md.c_str(), why.c_str());
            ++bad;
        }
    }
    fprintf(out,
            "line: progress of %s watched %ld times, %ld while it synced (%s, %llu of %llu KiB first seen, "
            "%llu last; the SDK behind /proc/mdstat by at most %.1f%%), %ld disagreeing\n",
            md.c_str(), samples, syncing, actions.empty() ? "-" : actions.c_str(), first ? first - 1 : 0, lagTotal,
            last, maxLag / 10.0, bad);
    fprintf(out, "checks: %ld\n", samples);
    fclose(out);
    _exit(0);
}

inline void StopWatch(Watch &w)
{
    if (w.pid <= 0) return;
    close(w.stop);
    int status = 0;
    waitpid(w.pid, &status, 0);
    w.pid = -1;
    for (const std::string &l : Lines(ReadFile(w.file.c_str()))) {
        if (l.rfind("checks: ", 0) == 0) g_watchChecks += static_cast<int>(Num(l.substr(8), 0));
        else g_watchLines.push_back(l);
    }
    unlink(w.file.c_str());
}

// The differences between the SDK's record of an array and the tools'.
class Compare {
public:
    std::vector<std::string> diffs;
    int checks = 0;

    template <class A, class B>
    void Same(const std::string &what, const A &sdk, const B &real)
    {
        ++checks;
        std::ostringstream s, r;
        s << sdk;
        r << real;
        if (s.str() != r.str()) diffs.push_back(what + ": SDK " + s.str() + ", tools " + r.str());
    }
    void Note(const std::string &what) { diffs.push_back(what); }

    // What the watches since the last comparison saw: their lines printed,
    // their differences taken in.
    void TakeWatch()
    {
        checks += g_watchChecks;
        for (const std::string &l : g_watchLines) {
            if (l.rfind("differs: ", 0) == 0) Note(l.substr(9));
            else printf("-- %s\n", l.substr(6).c_str());
        }
        g_watchLines.clear();
        g_watchChecks = 0;
    }

    // The SDK's array against mdadm -D, -E of each member and /proc/mdstat.
    void Array(const RAID_INFO &md)
    {
        const std::string p = md.szPath;
        const RealArray d = Detail(p);
        if (!d.found) {
            Note(p + ": the SDK has the array, mdadm -D does not");
            return;
        }
        Same(p + " level", LevelWord(md.level), d.level);
        Same(p + " raid devices", md.raidDisks, d.raidDevices);
        Same(p + " active devices", md.activeDisks, d.activeDevices);
        Same(p + " size (KiB)", md.ullSize / 1024, d.arrayKiB);
        Same(p + " UUID", md.szUUID, d.uuid);
        const bool realDegraded = d.state.find("degraded") != std::string::npos;
        Same(p + " degraded", md.status == RAID_STATUS_DEGRADED, realDegraded);
        Same(p + " metadata", std::to_string(md.sbMajor) + "." + std::to_string(md.sbMinor),
             d.version == "0.90" ? "0.90" : d.version);
        std::map<std::string, RealMember> real;
        std::vector<RealMember> unnamed;
        for (const RealMember &m : d.members) {
            if (m.path.empty()) unnamed.push_back(m);
            else real[m.path] = m;
        }
        int sdkMembers = 0;
        for (const RAID_DISK *disk = md.pDisks; disk; disk = disk->next) {
            ++sdkMembers;
            auto it = real.find(disk->szPath);
            // The SDK names a member by its sysfs entry, mdadm by its node:
            // one whose disk is gone is a row without a name there.
            if (it == real.end() && access(disk->szPath, F_OK) != 0 && !unnamed.empty()) {
                it = real.emplace(disk->szPath, unnamed.back()).first;
                unnamed.pop_back();
            }
            if (it == real.end()) {
                Note(p + ": the SDK has member " + std::string(disk->szPath) + ", mdadm -D does not");
                continue;
            }
            const RealMember &m = it->second;
            const bool inSync =
                m.state.find("active sync") != std::string::npos || m.state == "active" || m.state.find("sync") == 0;
            const bool faulty = m.state.find("faulty") != std::string::npos;
            const bool spare = m.state.find("spare") != std::string::npos;
            Same(std::string(disk->szPath) + " in sync", (disk->state & RAID_DISK_IN_SYNC) != 0, inSync);
            Same(std::string(disk->szPath) + " faulty", (disk->state & RAID_DISK_FAULTY) != 0, faulty);
            Same(std::string(disk->szPath) + " spare", (disk->state & (RAID_DISK_SPARE | RAID_DISK_SPARE_SLOT)) != 0,
                 spare);
            if (!faulty) Same(std::string(disk->szPath) + " slot", disk->slot, m.slot);
            const RealSuper e = Examine(disk->szPath);
            if (!faulty) {
                Same(std::string(disk->szPath) + " superblock's array UUID", md.szUUID, e.arrayUuid);
                Same(std::string(disk->szPath) + " superblock's level", LevelWord(md.level), e.level);
                Same(std::string(disk->szPath) + " superblock's raid devices", md.raidDisks, e.raidDevices);
                if (md.sbMajor == 1 && (disk->state & RAID_DISK_IN_SYNC))
                    Same(std::string(disk->szPath) + " role", "Active device " + std::to_string(disk->slot), e.role);
            }
        }
        Same(p + " members", sdkMembers, d.members.size());
        const MdstatArray s = Mdstat(p);
        if (!s.found) {
            Note(p + ": not in /proc/mdstat");
            return;
        }
        Same(p + " level in /proc/mdstat", LevelWord(md.level), s.level);
        Same(p + " designed devices in /proc/mdstat", md.raidDisks, s.designed);
        Same(p + " members in /proc/mdstat", sdkMembers, s.members.size());
        const bool syncing = md.sync.state != 0;
        Same(p + " sync running (/proc/mdstat)", syncing, !s.action.empty());
    }

    // The SDK's VG against vgs, pvs and lvs.
    void Vg(const LVM_VG_INFO &vg)
    {
        const std::string name = vg.szName[0] ? vg.szName : std::string(vg.szPath).substr(strlen("/dev/"));
        bool found = false;
        for (const auto &row : Report("vgs", "vg_name,vg_uuid,vg_size,vg_free,vg_extent_size")) {
            if (row.size() < 5 || row[0] != name) continue;
            found = true;
            Same(name + " VG UUID", vg.szUUID, row[1]);
            Same(name + " VG size", vg.ullTotalSize, row[2]);
            Same(name + " VG free", vg.ullFreeSize, row[3]);
        }
        if (!found) {
            Note(name + ": the SDK has the VG, vgs does not");
            return;
        }
        std::vector<std::string> realPvs;
        for (const auto &row : Report("pvs", "pv_name,vg_name"))
            if (row.size() >= 2 && row[1] == name) realPvs.push_back(row[0]);
        std::vector<std::string> sdkPvs;
        for (int i = 0; vg.pPVList && i < vg.pPVList->nItem; ++i) sdkPvs.push_back(VLIBCSzListGet(vg.pPVList, i));
        Same(name + " PVs", Join(sdkPvs), Join(realPvs));
        std::map<std::string, std::string> realLvs;
        for (const auto &row : Report("lvs", "vg_name,lv_name,lv_size"))
            if (row.size() >= 3 && row[0] == name) realLvs[row[1]] = row[2];
        // The LVs the SDK lists with the VG (those of a storage pool; a
        // volume on an LV is a space of its own: see Lv).
        int sdkLvs = 0;
        for (const LVM_LV_INFO *lv = vg.pLVList; lv; lv = lv->next) {
            ++sdkLvs;
            auto it = realLvs.find(lv->szName);
            if (it == realLvs.end()) {
                Note(name + ": the SDK has LV " + std::string(lv->szName) + ", lvs does not");
                continue;
            }
            Same(name + "/" + lv->szName + " LV size", lv->ullSize, it->second);
        }
        if (sdkLvs) Same(name + " LVs", sdkLvs, realLvs.size());
    }

    // A space that is an LV ("/dev/<vg>/<lv>") against lvs.
    void Lv(const std::string &path, uint64_t bytes)
    {
        const size_t slash = path.rfind('/');
        if (path.rfind("/dev/", 0) != 0 || slash <= strlen("/dev/")) return;
        const std::string vg = path.substr(strlen("/dev/"), slash - strlen("/dev/")), lv = path.substr(slash + 1);
        for (const auto &row : Report("lvs", "vg_name,lv_name,lv_size,lv_active"))
            if (row.size() >= 3 && row[0] == vg && row[1] == lv) {
                Same(path + " size", bytes, row[2]);
                return;
            }
        Note("the SDK has the space " + path + ", lvs does not");
    }

    static std::string Join(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        std::string s;
        for (const std::string &x : v) s += (s.empty() ? "" : " ") + x;
        return s.empty() ? "(none)" : s;
    }
};

// The data arrays the kernel runs (not the system's md0 and md1).
inline std::vector<std::string> RunningDataArrays()
{
    std::vector<std::string> out;
    for (const std::string &line : Lines(ReadFile("/proc/mdstat"))) {
        std::vector<std::string> w = Words(line);
        if (w.size() >= 3 && w[1] == ":" && w[0].rfind("md", 0) == 0 && w[0] != "md0" && w[0] != "md1")
            out.push_back("/dev/" + w[0]);
    }
    return out;
}

}  // namespace realview

#endif
