// The box of the size users have: the whole plain update from old build 2000
// on a box of 200, 1 000 and 2 000 shares with 20 000 users, 5 000 groups
// and 10 000 scheduled tasks, against the same update on the small box; and
// on the same big box the share writers and readers against plain work:
// the recycle-bin upgrade (against sed -i of every share's line and one
// rebuild of the share database), shares created one after another
// (against the folder made, smb.conf copied with one more section, synced
// and renamed) and every share read with its lists (against a plain parser
// of smb.conf and /etc/group). Each run is a process of its own on a fresh
// box (tools/simbox.d/box.sh --setup-only, untimed); the table gives the
// medians and the peak memory of each side.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_table.h"
#include "bigbox_bench.h"
#include "sched_bench.h"
#include "share_request.h"
#include "update_bench.h"
#include "sandbox.h"
#include "vemo_sched.h"
#include "vemo_sched_backend.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

namespace {

using bench::ChildRun;
using bench::InChild;
using bench::RunProgram;

constexpr int kUsers = 20000;
constexpr int kGroups = 5000;
constexpr int kTasks = 10000;

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteText(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    FILE *fp = fopen(path.c_str(), "we");
    if (!fp) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), fp) == text.size();
    if (fclose(fp) != 0) return false;
    chmod(path.c_str(), mode);
    return ok;
}

bool AppendText(const std::string &path, const std::string &text) { return WriteText(path, ReadText(path) + text); }

// One share section as the dump writes it; every third share lets a group in.
std::string ShareSection(int i)
{
    const std::string name = "share" + std::to_string(i);
    const std::string group = "@group" + std::to_string(i % kGroups);
    return "[" + name + "]\n\tinvalid users=nobody,nobody\n\tvalid users=nobody,user" + std::to_string(i % kUsers) +
           (i % 3 ? "" : "," + group) + ",nobody\n\tcomment=\"folder " + std::to_string(i) + "\"\n\tpath=/volume1/" +
           name +
           "\n\tguest ok=no\n\tbrowseable=yes\n\tfileindex=no\n\tmediaindex=no\n\tedit vemoacl=no\n"
           "\tenable recycle bin=no\n\trecycle bin admin only=no\n\thide unreadable=no\n"
           "\tftp disable list=no\n\tftp disable modify=no\n\tftp disable download=no\n"
           "\tread list=nobody,nobody\n\twrite list=nobody,user" +
           std::to_string(i % kUsers) + (i % 3 ? "" : "," + group) + ",nobody\n\twriteable=no\n";
}

std::string TaskStore(int n) { return DailyTaskStore(static_cast<size_t>(n), "Task", "/usr/bin/true"); }

// A fresh box of old build 2000; a big one gets `shares` more shares (their
// folders on /volume1), the users, the groups and the tasks.
bool MakeBox(const std::string &boxBuild, int shares)
{
    if (RunProgram({"/bin/bash", VEMO_SOURCE_DIR "/tools/simbox.d/box.sh", "--build", boxBuild, "--setup-only",
                    "--quiet", "--system-build", "2000"}) != 0) {
        fprintf(stderr, "big box case: the simulated box could not be made\n");
        return false;
    }
    if (shares == 0) return true;
    std::string conf;
    for (int i = 0; i < shares; i++) {
        conf += ShareSection(i);
        mkdir(("/volume1/share" + std::to_string(i)).c_str(), 0777);
    }
    std::string passwd, shadow, smbpasswd, group;
    for (int i = 0; i < kUsers; i++) {
        const std::string u = "user" + std::to_string(i), uid = std::to_string(1026 + i);
        passwd += u + ":x:" + uid + ":100::/var/services/homes/" + u + ":/bin/sh\n";
        shadow += u + ":*:15000:0:99999:7:::\n";
        smbpasswd += u + ":" + uid +
                     ":XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:0123456789ABCDEF0123456789ABCDEF:[U          ]:LCT-51234567:\n";
    }
    for (int g = 0; g < kGroups; g++) {
        group += "group" + std::to_string(g) + ":x:" + std::to_string(65536 + g) + ":";
        for (int m = 0; m < 8; m++)
            group += (m ? "," : "") + std::string("user") + std::to_string((g * 8 + m) % kUsers);
        group += "\n";
    }
    return AppendText(VEMO_SHARE_SMB_CONF, conf) && AppendText("/etc/passwd", passwd) &&
           AppendText("/etc/shadow", shadow) && AppendText("/usr/vemo/etc/private/smbpasswd", smbpasswd) &&
           AppendText("/etc/group", group) && WriteText(VEMO_SCHED_STORE_PATH, TaskStore(kTasks), 0600) &&
           WriteText(VEMO_SCHED_WORK_PATH, TaskStore(kTasks), 0600);
}

ChildRun MedianOf(std::vector<ChildRun> runs)
{
    std::sort(runs.begin(), runs.end(), [](const ChildRun &a, const ChildRun &b) { return a.seconds < b.seconds; });
    return runs.empty() ? ChildRun{} : runs[runs.size() / 2];
}

void Row(const std::string &name, const ChildRun &ours, const ChildRun &peer)
{
    printf("%-46s %10.1f %10.1f %7.2f %10ld %10ld\n", name.c_str(), ours.seconds * 1e3, peer.seconds * 1e3,
           peer.seconds > 0 ? ours.seconds / peer.seconds : 0.0, ours.peakKiB, peer.peakKiB);
    fflush(stdout);
}

int Fail(const char *what)
{
    fprintf(stderr, "%s failed: 0x%04X %s:%d\n", what, VLIBCErrorStateCode(), VLIBCErrorStateFile(),
            VLIBCErrorStateLine());
    return 1;
}

// The share database brought up to smb.conf (untimed).
void BuildShareDb()
{
    InChild([] {
        VEMO_SHARE_DB *db = VEMOShareDBOpen();
        VEMOShareDBClose(db);
        return db ? 0 : 1;
    });
}

// A share section appended to smb.conf, as a plain writer does it: a copy
// with the section at its end, synced, renamed over the file.
int PlainCreate(int i)
{
    const std::string name = "more" + std::to_string(i);
    if (mkdir(("/volume1/" + name).c_str(), 0777) != 0) return 1;
    const std::string tmp = std::string(VEMO_SHARE_SMB_CONF) + ".plain";
    std::string text = ReadText(VEMO_SHARE_SMB_CONF) + ShareSection(100000 + i);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    return ok && rename(tmp.c_str(), VEMO_SHARE_SMB_CONF) == 0 ? 0 : 1;
}

using Request = vemo::test::ShareRequest;

constexpr int kCreates = 20;

// Every share and its lists, read plainly: smb.conf into sections of
// pairs, /etc/group into members, each share's lists with their groups
// opened up.
int PlainReads()
{
    std::map<std::string, std::vector<std::string>> groups;
    {
        std::ifstream in("/etc/group");
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string part;
            while (std::getline(ss, part, ':')) f.push_back(part);
            if (f.size() < 4) continue;
            std::stringstream ms(f[3]);
            while (std::getline(ms, part, ',')) groups[f[0]].push_back(part);
        }
    }
    std::map<std::string, std::map<std::string, std::string>> sections;
    {
        std::ifstream in(VEMO_SHARE_SMB_CONF);
        std::string line;
        std::map<std::string, std::string> *cur = nullptr;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                cur = &sections[line.substr(1, line.find(']') - 1)];
                continue;
            }
            const size_t eq = line.find('=');
            if (cur && eq != std::string::npos) {
                size_t k0 = line.find_first_not_of(" \t");
                (*cur)[line.substr(k0, eq - k0)] = line.substr(eq + 1);
            }
        }
    }
    size_t members = 0;
    for (const auto &[name, pairs] : sections) {
        for (const char *key : {"valid users", "invalid users", "read list", "write list"}) {
            auto it = pairs.find(key);
            if (it == pairs.end()) continue;
            std::stringstream ls(it->second);
            std::string item;
            while (std::getline(ls, item, ',')) {
                if (!item.empty() && item[0] == '@') {
                    auto g = groups.find(item.substr(1));
                    if (g != groups.end()) members += g->second.size();
                } else {
                    members++;
                }
            }
        }
    }
    return members > 0 ? 0 : 1;
}

long long KiBOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_size + 1023) / 1024 : -1;
}

int Cases(int repeats, const std::string &boxBuild)
{
    printf("patch updater: %lld KiB (the build's program %lld KiB, its debug information %lld KiB)\n",
           KiBOf(boxBuild + "/patch/updater"), KiBOf(boxBuild + "/updater"), KiBOf(boxBuild + "/updater.debug"));
    printf("%-46s %10s %10s %7s %10s %10s\n", "big box case (median)", "ours ms", "peer ms", "ratio", "ours KiB",
           "peer KiB");
    for (int shares : {200, 1000, 2000}) {
        const std::string n = std::to_string(shares);
        std::vector<ChildRun> big, small;
        for (int i = 0; i < repeats; i++) {
            if (!MakeBox(boxBuild, shares)) return 1;
            big.push_back(InChild([] { return RunBoxUpdater(nullptr) == 0 ? 0 : 1; }));
            if (!MakeBox(boxBuild, 0)) return 1;
            small.push_back(InChild([] { return RunBoxUpdater(nullptr) == 0 ? 0 : 1; }));
            if (big.back().seconds < 0 || small.back().seconds < 0) {
                fprintf(stderr, "big box case: the update failed (%s box)\n", big.back().seconds < 0 ? "big" : "small");
                return 1;
            }
        }
        Row("update from 2000, " + n + " shares (vs small box)", MedianOf(big), MedianOf(small));
    }
    for (int shares : {200, 1000, 2000}) {
        const std::string n = std::to_string(shares);
        if (!MakeBox(boxBuild, shares)) return 1;
        const std::string conf = ReadText(VEMO_SHARE_SMB_CONF), info = ReadText("/etc/vemoinfo.conf");
        auto reset = [&] {
            WriteText(VEMO_SHARE_SMB_CONF, conf);
            WriteText("/etc/vemoinfo.conf", info);
            unlink(VEMO_SHARE_DB_PATH);
            BuildShareDb();
        };
        std::vector<ChildRun> ours, peer;
        for (int i = 0; i < repeats; i++) {
            reset();
            ours.push_back(InChild([] { return VEMOShareRecycleBinConfUpgrade() == 0 ? 0 : Fail("upgrade"); }));
            reset();
            peer.push_back(InChild([] {
                if (RunProgram({"/bin/sed", "-i", "s/^\tenable recycle bin=no$/\tenable recycle bin=yes/",
                                VEMO_SHARE_SMB_CONF}) != 0)
                    return 1;
                return VEMOShareDBRebuild() == 0 ? 0 : Fail("rebuild");
            }));
        }
        Row("recycle upgrade, " + n + " shares (vs sed+rebuild)", MedianOf(ours), MedianOf(peer));

        ours.clear(), peer.clear();
        for (int i = 0; i < repeats; i++) {
            reset();
            ours.push_back(InChild([] {
                for (int k = 0; k < kCreates; k++) {
                    Request req("more" + std::to_string(k), "/volume1/more" + std::to_string(k));
                    if (VEMOShareSet(nullptr, &req.share, nullptr) != 0) return Fail("create");
                }
                return 0;
            }));
            for (int k = 0; k < kCreates; k++) rmdir(("/volume1/more" + std::to_string(k)).c_str());
            reset();
            peer.push_back(InChild([] {
                for (int k = 0; k < kCreates; k++)
                    if (PlainCreate(k) != 0) return 1;
                return 0;
            }));
            for (int k = 0; k < kCreates; k++) rmdir(("/volume1/more" + std::to_string(k)).c_str());
        }
        Row(std::to_string(kCreates) + " creates after " + n + " shares (vs plain)", MedianOf(ours), MedianOf(peer));

        ours.clear(), peer.clear();
        reset();
        for (int i = 0; i < repeats; i++) {
            ours.push_back(InChild([] {
                SzList *list = VLIBCSzListAlloc(1024);
                if (VEMOShareEnum(&list, VEMO_SHARE_ENUM_ALL) < 0) return Fail("enum");
                VEMOSHARE *share = nullptr;
                for (int k = 0; k < list->nItem; k++)
                    if (VEMOShareGet(VLIBCSzListGet(list, k), &share) != 0) return Fail("get");
                VEMOShareFree(share);
                VLIBCSzListFree(list);
                return 0;
            }));
            peer.push_back(InChild(PlainReads));
        }
        Row("read every share, " + n + " shares (vs parser)", MedianOf(ours), MedianOf(peer));
    }
    return 0;
}

}  // namespace

void BigBoxCases(int repeats, const std::string &boxBuild)
{
    CasesInBoxSandbox("big box cases", repeats, boxBuild, Cases);
}
