// The load test: many processes of a box calling the SDK at once, writers
// killed at random points and a full folder, then every store read back
// with the SDK's own readers. Runs inside the sandbox (vemo-sandbox, or a
// test program), where it may write the box's real paths.
//
//   vemo-loadtest [--procs N] [--ops M] [--kills K] [--stores a,b,...] [--list]
//
// Prints one row per store: operations tried, changes reported as done
// that are missing (lost), stores found damaged or left with debris,
// failures reported as success (an id handed out twice, a refused change
// kept). Exits 0 only when every number but "tried" is zero.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "share_request.h"
#include "vemo_crontab.h"
#include "vemo_group.h"
#include "vemo_sched.h"
#include "vemo_share.h"
#include "vemo_share_set.h"
#include "vemo_user.h"
#include "vemo_valid_user.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"
#include "vlibc_mresult.h"

namespace {

const std::string kWork = "/tmp/loadtest";
const std::string kVol = "/volumeUSB1/usbshare";
const std::string kKeys = "/etc/loadtest/keys.conf";
const std::string kSections = "/etc/loadtest/sections.conf";
const std::string kFull = "/etc/loadtest-full";
// The lock the test's own writers of its key and section files take: a
// bit no product code takes.
constexpr int kFileLock = FILE_LOCK_RC;

struct Row {
    long tried = 0, lost = 0, damaged = 0, false_success = 0;
};

struct Options {
    int procs = 8, ops = 50, kills = 80;
};

// ---- small helpers ------------------------------------------------------

void Write(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    std::string dir = path.substr(0, path.rfind('/'));
    for (size_t i = 1; i <= dir.size(); i++)
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    std::ofstream(path, std::ios::trunc) << text;
    chmod(path.c_str(), mode);
}

std::vector<std::string> Lines(const std::string &path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// What one worker process reported as done: a line per change.
std::string JournalOf(const std::string &store, int p) { return kWork + "/" + store + "." + std::to_string(p); }

void Journal(const std::string &store, int p, const std::string &entry)
{
    std::ofstream(JournalOf(store, p), std::ios::app) << entry << "\n";
}

std::vector<std::string> Journals(const std::string &store, int procs)
{
    std::vector<std::string> all;
    for (int p = 0; p < procs; p++)
        for (auto &l : Lines(JournalOf(store, p))) all.push_back(l);
    return all;
}

// Runs fn(p) in `procs` processes at once, each pinned to core 0 as the
// box's one CPU would run them.
void RunProcs(int procs, const std::function<void(int)> &fn)
{
    std::vector<pid_t> pids;
    for (int p = 0; p < procs; p++) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            sched_setaffinity(0, sizeof set, &set);
            srand(static_cast<unsigned>(getpid()));
            fn(p);
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

// Starts fn in a child and kills it after a random delay below spanUs.
void KillAtRandom(long spanUs, const std::function<void()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    usleep(static_cast<useconds_t>(rand() % std::max(1L, spanUs)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Names in a folder that a writer left behind: temporaries of the rewrite
// and folders of a share, user or group cache rebuild.
long Debris(const std::string &dir)
{
    long n = 0;
    DIR *d = opendir(dir.c_str());
    if (!d) return 0;
    while (struct dirent *e = readdir(d))
        if (strstr(e->d_name, ".vemotmp.") || strncmp(e->d_name, ".db.vemoshare.tmp.", 18) == 0 ||
            strncmp(e->d_name, ".db.user.tmp.", 13) == 0 || strncmp(e->d_name, ".db.group.tmp.", 14) == 0) {
            fprintf(stderr, "debris: %s/%s\n", dir.c_str(), e->d_name);
            n++;
        }
    closedir(d);
    return n;
}

// Counts a fault of the damaged column and says what it was, so that a bad
// row of the table can be followed up.
__attribute__((format(printf, 2, 3))) long Damaged(bool bad, const char *fmt, ...)
{
    if (!bad) return 0;
    va_list ap;
    va_start(ap, fmt);
    fputs("damaged: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputs("\n", stderr);
    va_end(ap);
    return 1;
}

std::string KeyValue(const std::string &file, const std::string &key)
{
    char value[512] = "";
    if (VLIBCFileGetKeyValue(file.c_str(), key.c_str(), value, sizeof value, 0) <= 0) return "";
    return value;
}

long ElapsedUs(const struct timespec &t0)
{
    struct timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
}

void FillFolder(const std::string &dir)
{
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

// ---- the box ------------------------------------------------------------

// Whether this process's root is the sandbox's copy of the machine (the
// overlay vemo-sandbox and the test kit mount over /): the load test
// writes /etc and must never do so on the machine itself.
bool InSandbox()
{
    std::string type, source;
    for (const std::string &line : Lines("/proc/self/mountinfo")) {
        std::istringstream in(line);
        std::string id, parent, dev, root, point;
        in >> id >> parent >> dev >> root >> point;
        const size_t dash = line.find(" - ");
        if (point != "/" || dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        rest >> type >> source;  // the last mount on / is the one in use
    }
    return type == "overlay" && source == "vemo-root";
}

bool SetUpBox()
{
    Write("/etc/passwd", "root:x:0:0::/root:/bin/sh\nalice:x:1026:100::/var/services/homes/alice:/bin/sh\n");
    Write("/etc/shadow", "root:*:15000::::::\nalice:*:15000::::::\n", 0600);
    Write("/etc/vemouser.conf", "");
    Write("/usr/vemo/etc/private/smbpasswd", "", 0600);
    Write("/etc/vemoappprivilege.conf", "");
    Write("/etc/group", "users:x:100:alice\n");
    Write("/etc/group_desc", "");
    Write("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    Write(VLIBC_INFO_CONF, "");
    Write("/etc/crontab", "SHELL=/bin/sh\n");
    std::ifstream shipped(VEMO_LOADTEST_CONFIG_DIR "/etc.defaults/vemo_scrambler.conf");
    std::stringstream text;
    text << shipped.rdbuf();
    Write("/etc.defaults/vemo_scrambler.conf", text.str());
    mkdir("/volumeUSB1", 0755);
    mkdir(kVol.c_str(), 0755);
    if (mount("/dev/sdq1", kVol.c_str(), "tmpfs", 0, "size=64m") != 0) {
        perror("mount the share volume");
        return false;
    }
    Write(VEMO_SHARE_SMB_CONF, "");
    mkdir(kWork.c_str(), 0755);
    return true;
}

using vemo::test::ShareRequest;

int ShareCreate(const std::string &name)
{
    ShareRequest r(name, kVol + "/" + name);
    return VEMOShareSet(nullptr, &r.share, nullptr);
}

int ShareRename(const std::string &from, const std::string &to)
{
    ShareRequest r(to, kVol + "/" + to);
    r.path = kVol + "/" + from;  // the name changes, the folder stays
    r.share.szPath = r.path.data();
    return VEMOShareSet(from.c_str(), &r.share, nullptr);
}

int ShareDelete(const std::string &name)
{
    const char *names[] = {name.c_str()};
    MResult *result = VLIBCMResultAlloc();
    int r = VEMOShareDelete(names, 1, 0, &result);
    VLIBCMResultFree(result);
    return r;
}

bool ShareThere(const std::string &name)
{
    VEMOSHARE *p = nullptr;
    bool there = VEMOShareGet(name.c_str(), &p) == 0 && name == p->szName;
    VEMOShareFree(p);
    return there;
}

std::set<std::string> SmbSections()
{
    SzList *list = VLIBCSzListAlloc(512);
    std::set<std::string> names;
    if (VLIBCFileEnumSection(VEMO_SHARE_SMB_CONF, &list) >= 0)
        for (int i = 0; i < list->nItem; i++) names.insert(VLIBCSzListGet(list, i));
    VLIBCSzListFree(list);
    return names;
}

// ---- the stores -----------------------------------------------------------

struct Store {
    const char *name;
    std::function<Row(const Options &)> run;
};

// Key file: every process sets keys of its own under the file's lock.
Row KeyFile(const Options &o)
{
    Write(kKeys, "# keys\n");
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < o.ops; j++) {
            const std::string key = "p" + std::to_string(p) + "_" + std::to_string(j);
            if (VLIBCFileLock(kFileLock | FILE_LOCK_EXCLUSIVE, 10) != 0) continue;
            int r = VLIBCFileSetKeyValue(kKeys.c_str(), key.c_str(), "v", nullptr);
            VLIBCFileUnlock(kFileLock);
            if (r == 1) Journal("keys", p, key);
        }
    });
    Row row;
    row.tried = static_cast<long>(o.procs) * o.ops;
    for (auto &key : Journals("keys", o.procs)) row.lost += KeyValue(kKeys, key) != "v";
    row.damaged = Debris("/etc/loadtest");
    return row;
}

// Section file: sections added and replaced under the file's lock.
Row SectionFile(const Options &o)
{
    Write(kSections, "[global]\nx=1\n");
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < o.ops; j++) {
            const std::string sec = "s" + std::to_string(p) + "_" + std::to_string(j);
            SzHash *h = VLIBCSzHashAlloc(512);
            VLIBCSzHashSetValue(&h, "owner", std::to_string(p).c_str());
            if (VLIBCFileLock(kFileLock | FILE_LOCK_EXCLUSIVE, 10) == 0) {
                int r = j % 2 ? VLIBCFileAddSection(kSections.c_str(), sec.c_str(), h, nullptr)
                              : (VLIBCFileAddSection(kSections.c_str(), sec.c_str(), h, nullptr) == 1 &&
                                         VLIBCFileSetSectionValue(kSections.c_str(), sec.c_str(), "owner", "set",
                                                                  "%s=%s\n") == 0
                                     ? 2
                                     : -1);
                VLIBCFileUnlock(kFileLock);
                if (r == 1) Journal("sections", p, sec + " " + std::to_string(p));
                if (r == 2) Journal("sections", p, sec + " set");
            }
            VLIBCSzHashFree(h);
        }
    });
    Row row;
    row.tried = static_cast<long>(o.procs) * o.ops;
    for (auto &entry : Journals("sections", o.procs)) {
        std::string sec = entry.substr(0, entry.find(' ')), want = entry.substr(entry.find(' ') + 1);
        char value[64] = "";
        if (VLIBCFileGetSectionValue(kSections.c_str(), sec.c_str(), "owner", value, sizeof value) != 0 ||
            want != value)
            row.lost++;
    }
    row.damaged = Debris("/etc/loadtest");
    return row;
}

// /etc/vemoinfo.conf through its writer, keys of each process's own.
Row VemoInfo(const Options &o)
{
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < o.ops; j++) {
            const std::string key = "lt_p" + std::to_string(p) + "_" + std::to_string(j);
            if (VLIBCINFOSetKeyValue(key.c_str(), "yes") == 0) Journal("info", p, key);
        }
    });
    Row row;
    row.tried = static_cast<long>(o.procs) * o.ops;
    for (auto &key : Journals("info", o.procs)) row.lost += KeyValue(VLIBC_INFO_CONF, key) != "yes";
    row.damaged = Debris("/etc");
    return row;
}

// Shares created, renamed and deleted by every process; process 0 also
// makes its share the anonymous FTP root and the default share before the
// rename and delete, while the others write /etc/vemoinfo.conf.
Row Shares(const Options &o)
{
    Row row;
    const int ops = std::max(1, o.ops / 5);
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < ops; j++) {
            const std::string a = "a" + std::to_string(p) + "_" + std::to_string(j);
            const std::string b = "b" + std::to_string(p) + "_" + std::to_string(j);
            if (p > 0) VLIBCINFOSetKeyValue(("lt_share_" + std::to_string(p)).c_str(), a.c_str());
            if (ShareCreate(a) != 0) continue;
            if (p == 0) {
                VLIBCINFOSetKeyValue("ftpanonymousroot", a.c_str());
                VLIBCINFOSetKeyValue("defshare", a.c_str());
            }
            if (ShareRename(a, b) != 0) {
                Journal("shares", p, "keep " + a);
                continue;
            }
            if (p == 0) {
                Journal("shares", p, (KeyValue(VLIBC_INFO_CONF, "ftpanonymousroot") == b ? "followed " : "lost ") + b);
                Journal("shares", p, (KeyValue(VLIBC_INFO_CONF, "defshare") == b ? "followed " : "lost ") + b);
            }
            if (j % 2 && ShareDelete(b) == 0) {
                Journal("shares", p, "gone " + b);
                if (p == 0)
                    Journal("shares", p,
                            (KeyValue(VLIBC_INFO_CONF, "ftpanonymousroot").empty() ? "followed " : "lost ") + b);
                continue;
            }
            Journal("shares", p, "keep " + b);
        }
    });
    row.tried = static_cast<long>(o.procs) * ops * 3;
    const std::set<std::string> smb = SmbSections();
    for (auto &entry : Journals("shares", o.procs)) {
        std::string what = entry.substr(0, entry.find(' ')), name = entry.substr(entry.find(' ') + 1);
        if (what == "keep") row.lost += !ShareThere(name) || !smb.count(name);
        if (what == "gone") row.false_success += ShareThere(name) || smb.count(name);
        if (what == "lost") row.lost++;
    }
    for (const std::string &name : smb) row.damaged += !ShareThere(name);
    row.damaged += Debris("/tmp") + Debris("/usr/vemo/etc");
    return row;
}

// Writers killed at random points: the key file, share creates and share
// database rebuilds. The next writer must find every store whole, the
// share database not behind smb.conf, and no debris.
Row Kills(const Options &o)
{
    Row row;
    Write(kKeys, "pad=" + std::string(128 * 1024, 'x') + "\nname=box\n");
    for (int i = 0; i < o.kills; i++) {
        row.tried++;
        KillAtRandom(4000, [] {
            for (int n = 0;; n++) VLIBCFileSetKeyValue(kKeys.c_str(), "name", std::to_string(n).c_str(), nullptr);
        });
    }
    row.lost += VLIBCFileSetKeyValue(kKeys.c_str(), "name", "last", nullptr) != 1 || KeyValue(kKeys, "name") != "last";
    row.damaged += Debris("/etc/loadtest");

    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    ShareCreate("kill_probe");
    const long span = std::max(2000L, ElapsedUs(t0) * 2);
    for (int i = 0; i < o.kills; i++) {
        row.tried++;
        const std::string killed = "k" + std::to_string(i), next = "n" + std::to_string(i);
        KillAtRandom(span, [&] { ShareCreate(killed); });
        std::set<std::string> want = SmbSections();
        if (ShareCreate(next) != 0) {
            row.lost++;
            continue;
        }
        want.insert(next);
        const std::set<std::string> after = SmbSections();
        row.lost += after != want;
        for (const std::string &name : after)
            row.damaged += Damaged(!ShareThere(name), "share %s in smb.conf, not in the share database", name.c_str());
    }
    for (int i = 0; i < o.kills / 2; i++) {
        row.tried++;
        KillAtRandom(3000, [] {
            for (;;) VEMOShareDBRebuild();
        });
    }
    row.damaged +=
        Damaged(VEMOShareDBRebuild() != 0, "share database rebuild failed, error 0x%04X", VLIBCErrorStateCode());
    // A killed create may have been rebuilding the user or group cache, which
    // a share's lists read: killed after its renames, its folder is the next
    // rebuild's to remove, and nothing above changed the caches' sources.
    row.damaged += Damaged(VEMOUserDBRebuild() != 0, "user cache rebuild failed, error 0x%04X", VLIBCErrorStateCode());
    row.damaged +=
        Damaged(VEMOGroupDBRebuild() != 0, "group cache rebuild failed, error 0x%04X", VLIBCErrorStateCode());
    row.damaged += Debris("/tmp") + Debris("/usr/vemo/etc");
    return row;
}

// A full folder: a refused change leaves the file as it was, and a change
// reported as done is there.
Row FullFolder(const Options &o)
{
    Row row;
    mkdir(kFull.c_str(), 0755);
    if (mount("tmpfs", kFull.c_str(), "tmpfs", 0, "size=64k") != 0) {
        perror("mount the small folder");
        row.damaged++;
        return row;
    }
    const std::string keys = kFull + "/keys.conf", secs = kFull + "/sections.conf";
    Write(keys, "name=box\n");
    Write(secs, "[a]\nx=1\n");
    FillFolder(kFull);
    auto content = [](const std::string &path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (int i = 0; i < o.ops; i++) {
        if (i == o.ops / 2) unlink((kFull + "/filler").c_str());  // room again
        const std::string sec = "f" + std::to_string(i), comment(2048 + 97 * i, 'c');
        SzHash *h = VLIBCSzHashAlloc(512);
        VLIBCSzHashSetValue(&h, "comment", comment.c_str());
        std::string before = content(secs);
        row.tried++;
        if (VLIBCFileAddSection(secs.c_str(), sec.c_str(), h, nullptr) == 1) {
            std::vector<char> value(comment.size() + 16);
            row.lost += VLIBCFileGetSectionValue(secs.c_str(), sec.c_str(), "comment", value.data(),
                                                 static_cast<int>(value.size())) != 0 ||
                        comment != value.data();
        } else {
            row.false_success += content(secs) != before;
        }
        VLIBCSzHashFree(h);

        const std::string value(3000 + 50 * i, 'k');
        before = content(keys);
        row.tried++;
        if (VLIBCFileSetKeyValue(keys.c_str(), "name", value.c_str(), nullptr) == 1)
            row.lost += content(keys) != "name=" + value + "\n";
        else row.false_success += content(keys) != before;
    }
    row.damaged += Debris(kFull);
    umount(kFull.c_str());
    return row;
}

// The task store: ids taken and tasks saved by every process at once.
Row TaskStore(const Options &o)
{
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < o.ops; j++) {
            VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
            if (!t) continue;
            const std::string name = "lt " + std::to_string(p) + " " + std::to_string(j);
            VEMOSchedTaskSetName(t, name.c_str());
            VEMOSchedTaskSetTypeDaily(t);
            if (VEMOSchedTaskSave(t) == 0) Journal("tasks", p, std::to_string(t->id) + " " + name);
            VEMOSchedTaskFree(t);
        }
    });
    Row row;
    row.tried = static_cast<long>(o.procs) * o.ops;
    std::set<std::string> ids;
    for (auto &entry : Journals("tasks", o.procs)) {
        std::string id = entry.substr(0, entry.find(' ')), name = entry.substr(entry.find(' ') + 1);
        if (!ids.insert(id).second) row.false_success++;
        VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
        row.lost += !t || VEMOSchedTaskLoad(atoi(id.c_str()), t) != 0 || name != t->szName;
        VEMOSchedTaskFree(t);
    }
    return row;
}

// /etc/crontab: schedule lines and task saves at once.
Row Crontab(const Options &o)
{
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < o.ops; j++) {
            if (p % 2) {
                VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
                if (t) {
                    VEMOSchedTaskSetName(t, "cron task");
                    VEMOSchedTaskSetTypeDaily(t);
                    VEMOSchedTaskSave(t);
                    VEMOSchedTaskFree(t);
                }
                continue;
            }
            VEMOSCHEDULE s{};
            s.wdayMask = VEMO_SCHEDULE_EVERY_DAY;
            s.firstHour = s.lastHour = 3;
            s.minute = j % 60;
            snprintf(s.szCommand, sizeof s.szCommand, "/usr/bin/lt-%d-%d", p, j);
            if (VEMOScheduleSetNoHup(&s, 0) == 0) Journal("cron", p, s.szCommand);
        }
    });
    Row row;
    row.tried = static_cast<long>((o.procs + 1) / 2) * o.ops;
    for (auto &cmd : Journals("cron", o.procs)) {
        VEMOSCHEDULE s{};
        row.lost += VEMOScheduleGet(cmd.c_str(), &s) != 1;
    }
    return row;
}

// The user cache: a user appended to /etc/passwd and /etc/shadow by a tool
// and looked up at once.
Row UserCache(const Options &o)
{
    Row row;
    RunProcs(o.procs, [&](int p) {
        for (int j = 0; j < o.ops / 5 + 1; j++) {
            const std::string name = "ltu" + std::to_string(p) + "x" + std::to_string(j);
            const std::string line = name + ":x:" + std::to_string(20000 + p * 1000 + j) + ":100::/:/bin/sh";
            if (VLIBCFileLock(FILE_LOCK_PW | FILE_LOCK_EXCLUSIVE, 10) != 0) continue;
            // As a tool that adds a user: its passwd line and its shadow line.
            const std::string shadow = name + ":*:15000::::::";
            int r = VLIBCFileAddLine("/etc/passwd", nullptr, line.c_str(), FILE_INSERT_AFTER);
            if (r >= 0) r = VLIBCFileAddLine("/etc/shadow", nullptr, shadow.c_str(), FILE_INSERT_AFTER);
            VLIBCFileUnlock(FILE_LOCK_PW);
            if (r < 0) continue;
            VEMOUSER *u = nullptr;
            int found = user_get(name.c_str(), &u);
            user_free(u);
            Journal("users", p, (found == 0 ? "found " : "missing ") + name);
        }
    });
    row.tried = static_cast<long>(o.procs) * (o.ops / 5 + 1);
    for (auto &entry : Journals("users", o.procs)) row.lost += entry.rfind("missing ", 0) == 0;
    return row;
}

// The group cache: groups appended to /etc/group by a tool and looked up at
// once, while every fourth process rebuilds the cache as many times (a
// failed rebuild counts as damage).
Row GroupCache(const Options &o)
{
    Row row;
    auto found = [](const std::string &name) {
        std::string upper = name;
        for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        VEMO_GROUP_DB *db = group_db_open();
        bool there = db && group_db_check_exists(db, upper.c_str(), upper.size(), nullptr, 0) == 1;
        group_db_close(db);
        return there;
    };
    const int adds = o.ops / 5 + 1;
    RunProcs(o.procs, [&](int p) {
        if (p % 4 == 3) {
            long failed = 0;
            for (int j = 0; j < adds; j++) failed += VEMOGroupDBRebuild() != 0;
            Journal("rebuilds", p, std::to_string(failed));
            return;
        }
        for (int j = 0; j < adds; j++) {
            const std::string name = "ltg" + std::to_string(p) + "x" + std::to_string(j);
            const std::string line = name + ":x:" + std::to_string(30000 + p * 1000 + j) + ":alice";
            if (VLIBCFileLock(FILE_LOCK_GR | FILE_LOCK_EXCLUSIVE, 10) != 0) continue;
            int r = VLIBCFileAddLine("/etc/group", nullptr, line.c_str(), FILE_INSERT_AFTER);
            VLIBCFileUnlock(FILE_LOCK_GR);
            if (r < 0) continue;
            Journal("groups", p, (found(name) ? "found " : "missing ") + name);
        }
    });
    row.tried = static_cast<long>(o.procs) * adds;
    for (auto &entry : Journals("groups", o.procs)) {
        const bool missing = entry.rfind("missing ", 0) == 0;
        // Found at once, and still there once every process is done.
        row.lost += missing || !found(entry.substr(entry.find(' ') + 1));
    }
    for (auto &entry : Journals("rebuilds", o.procs)) row.damaged += atol(entry.c_str());
    row.damaged += Debris("/tmp");
    return row;
}

const std::vector<Store> &Stores()
{
    static const std::vector<Store> stores = {
        {"keys", KeyFile},         {"sections", SectionFile},   {"vemoinfo", VemoInfo},    {"shares", Shares},
        {"kills", Kills},          {"full-folder", FullFolder}, {"task-store", TaskStore}, {"crontab", Crontab},
        {"user-cache", UserCache}, {"group-cache", GroupCache},
    };
    return stores;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    std::set<std::string> only;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--procs") o.procs = atoi(next().c_str());
        else if (a == "--ops") o.ops = atoi(next().c_str());
        else if (a == "--kills") o.kills = atoi(next().c_str());
        else if (a == "--stores") {
            std::stringstream list(next());
            for (std::string s; std::getline(list, s, ',');) only.insert(s);
        } else if (a == "--list") {
            for (auto &s : Stores()) printf("%s\n", s.name);
            return 0;
        } else {
            fprintf(stderr, "usage: %s [--procs N] [--ops M] [--kills K] [--stores a,b,...] [--list]\n", argv[0]);
            return 2;
        }
    }
    if (o.procs < 1 || o.ops < 1 || o.kills < 0) {
        fprintf(stderr, "--procs and --ops must be at least 1\n");
        return 2;
    }
    for (auto &name : only)
        if (std::none_of(Stores().begin(), Stores().end(), [&](const Store &s) { return name == s.name; })) {
            fprintf(stderr, "no store named %s (--list names them)\n", name.c_str());
            return 2;
        }
    if (!InSandbox()) {
        fprintf(stderr, "%s writes the box's files: run it in the sandbox (vemo-sandbox -- %s)\n", argv[0], argv[0]);
        return 2;
    }
    if (!SetUpBox()) return 1;
    srand(static_cast<unsigned>(time(nullptr)));
    // The product's log lines go to syslog; the table is what counts here.
    printf("%d processes x %d operations, %d kills\n", o.procs, o.ops, o.kills);
    printf("%-12s %8s %6s %8s %16s\n", "store", "tried", "lost", "damaged", "false-success");
    bool bad = false;
    for (const Store &s : Stores()) {
        if (!only.empty() && !only.count(s.name)) continue;
        struct timespec t0;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        Row r = s.run(o);
        printf("%-12s %8ld %6ld %8ld %16ld   (%.1f s)\n", s.name, r.tried, r.lost, r.damaged, r.false_success,
               ElapsedUs(t0) / 1e6);
        fflush(stdout);
        bad = bad || r.lost || r.damaged || r.false_success;
    }
    return bad ? 1 : 0;
}
