// The user and group cache rebuild against db5.3_load. In the sandbox (a
// private /etc and /tmp) the sources are written for a number of users
// and groups; this system's rebuild (VEMOUserDBRebuild, then
// VEMOGroupDBRebuild, which checks every member against the user cache) is
// timed against db5.3_load filling B-tree files with the same keys and
// values: user name -> passwd line, uid -> name, name -> shadow line, group
// name -> group line, gid -> group name.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "account_bench.h"
#include "bench_table.h"
#include "sandbox.h"
#include "vlibc_error.h"
#include "vemo_group.h"
#include "vemo_user.h"

namespace {

bool WriteText(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

// A text in db_dump's print form: printable bytes as they are (a
// backslash doubled), others as \xx.
std::string Printable(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "\\%02x", c);
            out += hex;
        }
    }
    return out;
}

// A db_dump print-form B-tree image of key/value pairs.
struct DumpFile {
    std::string text = "VERSION=3\nformat=print\ntype=btree\nHEADER=END\n";
    void Add(const std::string &key, const std::string &value)
    {
        text += " " + Printable(key) + "\n " + Printable(value) + "\n";
    }
    std::string Done() const { return text + "DATA=END\n"; }
};

std::string IdKey(unsigned id)
{
    char key[32];
    int n = snprintf(key, sizeof key, "%016u", id);
    return std::string(key, static_cast<size_t>(n) + 1);
}

std::string Upper(const std::string &name)
{
    std::string u = name;
    for (char &c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

const char *const kDumps[] = {"user.name", "user.uid", "user.shadow", "group.name", "group.id"};

// Writes the sources for nUsers users and nUsers / 10 groups of up to five
// members, and the peer's dump files of the same keys.
bool WriteSources(size_t nUsers)
{
    std::string passwd, shadow, group, groupDesc;
    DumpFile dumps[5];
    for (size_t i = 0; i < nUsers; i++) {
        const std::string name = "user" + std::to_string(i);
        const unsigned uid = 1026 + static_cast<unsigned>(i);
        const std::string pw = name + ":x:" + std::to_string(uid) + ":100:User " + std::to_string(i) +
                               ":/var/services/homes/" + name + ":/bin/sh";
        const std::string sh = name + ":$6$salt$hash" + std::to_string(i) + ":15000:0:99999:7:::";
        passwd += pw + "\n";
        shadow += sh + "\n";
        const std::string key = Upper(name) + std::string(1, '\0');
        dumps[0].Add(key, pw);
        dumps[1].Add(IdKey(uid), Upper(name) + std::string(1, '\0'));
        dumps[2].Add(key, sh);
    }
    group = "users:x:100:\n";
    for (size_t g = 0; g < nUsers / 10; g++) {
        const std::string name = "group" + std::to_string(g);
        const unsigned gid = 65536 + static_cast<unsigned>(g);
        std::string line = name + ":x:" + std::to_string(gid) + ":";
        for (size_t m = 0; m < 5; m++) line += (m ? "," : "") + std::string("user") + std::to_string(g * 10 + m);
        group += line + "\n";
        groupDesc += name + ":group " + std::to_string(g) + "\n";
        dumps[3].Add(Upper(name) + std::string(1, '\0'), line);
        dumps[4].Add(IdKey(gid), Upper(name) + std::string(1, '\0'));
    }
    // The box's shipped scrambler settings, which the shadow cache needs.
    std::string conf;
    if (FILE *fp = fopen(VEMO_SOURCE_DIR "/config/etc.defaults/vemo_scrambler.conf", "re")) {
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, fp)) > 0) conf.append(buf, got);
        fclose(fp);
    }
    mkdir("/etc.defaults", 0755);
    if (!WriteText("/etc.defaults/vemo_scrambler.conf", conf)) return false;
    mkdir("/usr/vemo", 0755);
    mkdir("/usr/vemo/etc", 0755);
    mkdir("/usr/vemo/etc/private", 0700);
    mkdir("/tmp/account-bench", 0700);
    bool ok = WriteText("/etc/passwd", passwd) && WriteText("/etc/shadow", shadow, 0600) &&
              WriteText("/etc/vemouser.conf", "") && WriteText("/usr/vemo/etc/private/smbpasswd", "", 0600) &&
              WriteText("/etc/vemoappprivilege.conf", "") && WriteText("/etc/group", group) &&
              WriteText("/etc/group_desc", groupDesc) &&
              WriteText("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n") &&
              WriteText("/etc/vemoinfo.conf", "");
    for (size_t i = 0; i < 5 && ok; i++)
        ok = WriteText(std::string("/tmp/account-bench/") + kDumps[i] + ".txt", dumps[i].Done());
    return ok;
}

long MinorFaults()
{
    struct rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return self.ru_minflt + children.ru_minflt;
}

// db5.3_load of every dump file into a new B-tree file, one process each.
bool PeerLoad()
{
    for (const char *name : kDumps) {
        const std::string db = std::string("/tmp/account-bench/") + name + ".db";
        const std::string in = std::string("/tmp/account-bench/") + name + ".txt";
        unlink(db.c_str());
        pid_t pid = fork();
        if (pid == 0) {
            execlp("db5.3_load", "db5.3_load", "-f", in.c_str(), db.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    }
    return true;
}

int Cases(int repeats)
{
    for (size_t n : {1000, 10000, 50000}) {
        if (!WriteSources(n)) {
            fprintf(stderr, "account case: the sources could not be written\n");
            return 1;
        }
        std::vector<double> ours, peer, fo, fp;
        for (int r = 0; r < repeats; r++) {
            long f0 = MinorFaults();
            auto t0 = std::chrono::steady_clock::now();
            if (VEMOUserDBRebuild() != 0 || VEMOGroupDBRebuild() != 0) {
                fprintf(stderr, "account case: the rebuild failed (0x%04X)\n", VLIBCErrorStateCode());
                return 1;
            }
            ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            fo.push_back(static_cast<double>(MinorFaults() - f0));
            f0 = MinorFaults();
            t0 = std::chrono::steady_clock::now();
            if (!PeerLoad()) {
                fprintf(stderr, "account case: db5.3_load failed\n");
                return 1;
            }
            peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            fp.push_back(static_cast<double>(MinorFaults() - f0));
        }
        bench::PrintRow("user+group cache " + std::to_string(n) + " (vs db5.3_load)", bench::Median(ours),
                        bench::Median(peer), bench::Median(fo), bench::Median(fp));
    }
    return 0;
}

}  // namespace

void AccountCases(int repeats)
{
    bench::InSandbox("account case", [&] { return Cases(repeats); });
}
