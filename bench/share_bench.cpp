// The share database against testparm on the same smb.conf: rebuild, dump,
// enumeration and one get (also of a file that must be verified first) for
// 1 000, 10 000 and 20 000 shares, each timed
// and its peak memory taken in a process of its own. Runs in the sandbox,
// so the box's paths it writes are a throwaway copy.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "sandbox.h"
#include "share_bench.h"
#include "vemo_share.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"

namespace {

using Measure = bench::ChildRun;
using bench::InChild;

// Runs fn the given number of times, each in its own child, and returns one whole run, so the time
// and the peak memory printed in a row belong to the same process. The middle is taken by time: of
// three runs it is index 1, of two it is the slower. repeats must be at least 1, since the element
// is taken without a check.
Measure Median(int repeats, const std::function<int()> &fn)
{
    std::vector<Measure> all;
    for (int i = 0; i < repeats; ++i) all.push_back(InChild(fn));
    std::sort(all.begin(), all.end(), [](const Measure &a, const Measure &b) { return a.seconds < b.seconds; });
    return all[all.size() / 2];
}

// Replaces the whole file. The folder above it must already exist, which is why Accounts makes its
// folders before it writes into them.
void WriteText(const char *path, const std::string &text)
{
    FILE *fp = fopen(path, "we");
    if (!fp) return;
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
}

// Writes the users and groups that the shares of SmbConf name in their access lists. It replaces
// the system's own account files, so it may run only inside the sandbox.
void Accounts()
{
    std::string passwd, shadow;
    for (const char *u : {"alice", "bob", "carol", "dave"}) {
        // Static, so the number carries on from one user to the next: alice gets 1026, bob 1027,
        // carol 1028 and dave 1029.
        static int uid = 1026;
        passwd += std::string(u) + ":x:" + std::to_string(uid++) + ":100::/var/services/homes/" + u + ":/bin/sh\n";
        shadow += std::string(u) + ":*:15000::::::\n";
    }
    // Parents come first, because mkdir makes only the last folder of a path. A folder that
    // already exists makes the call fail harmlessly, so the results are not looked at.
    mkdir("/usr/vemo", 0755);
    mkdir("/usr/vemo/etc", 0755);
    mkdir("/usr/vemo/etc/private", 0700);
    WriteText("/etc/passwd", passwd);
    WriteText("/etc/shadow", shadow);
    WriteText("/etc/vemouser.conf", "");
    WriteText("/usr/vemo/etc/private/smbpasswd", "");
    WriteText("/etc/vemoappprivilege.conf", "");
    WriteText("/etc/group", "users:x:100:alice,bob,carol,dave\nstaff:x:101:alice\n");
    WriteText("/etc/group_desc", "");
    // Keeps the C library's account lookups to the files written here, with no other source asked.
    WriteText("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    WriteText("/etc/vemoinfo.conf", "");
}

// Builds n sections named share0 to share(n-1). Only the name, comment and path differ between
// them, so the text and the work per share grow evenly with n.
std::string SmbConf(size_t n)
{
    std::string text = "[global]\n\tworkgroup = WG\n\tserver string = box\n";
    for (size_t i = 0; i < n; ++i) {
        std::string name = "share" + std::to_string(i);
        text += "[" + name +
                "]\n\tinvalid users=nobody,carol,nobody\n\tvalid users=nobody,alice,@staff,nobody\n"
                "\tcomment=\"folder " +
                std::to_string(i) + "\"\n\tpath=/volume1/" + name +
                "\n\tguest ok=no\n\tbrowseable=yes\n\tfileindex=no\n\tmediaindex=no\n\tedit vemoacl=no\n"
                "\tenable recycle bin=yes\n\trecycle bin admin only=no\n\thide unreadable=no\n"
                "\tftp disable list=no\n\tftp disable modify=no\n\tftp disable download=no\n"
                "\tread list=nobody,alice,nobody\n\twrite list=nobody,@staff,nobody\n\twriteable=no\n";
    }
    return text;
}

void Row(const char *what, size_t n, const Measure &m)
{
    printf("%-30s %7zu %10.1f %9.2f %10ld\n", what, n, m.seconds * 1e3,
           n ? m.seconds * 1e6 / static_cast<double>(n) : 0.0, m.peakKiB);
}

int Cases(int repeats)
{
    // The box's shipped settings (the value scrambler's among them).
    if (system("cp -a " VEMO_SOURCE_DIR "/config/. /") != 0) fprintf(stderr, "shipped settings not copied\n");
    // Comes after the settings are copied, so that no file from that copy can replace the
    // accounts.
    Accounts();
    printf("%-30s %7s %10s %9s %10s\n", "share case (median)", "shares", "ms", "us/share", "peak KiB");
    // The order within one size matters: the rebuild makes the database from the new smb.conf, and
    // the dump, enumeration, gets and verify after it all work on that database.
    for (size_t n : {1000, 10000, 20000}) {
        WriteText(VEMO_SHARE_SMB_CONF, SmbConf(n));
        Measure testparm = Median(repeats, [] {
            // The copies made by dup2 do not inherit close-on-exec, so testparm starts with its
            // output and errors going to /dev/null, while the spare descriptor closes at the exec.
            // The 127 below is reached only when the exec fails.
            int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl("/usr/bin/testparm", "testparm", "-s", VEMO_SHARE_SMB_CONF, static_cast<char *>(nullptr));
            return 127;
        });
        Measure rebuild = Median(repeats, [] {
            if (VEMOShareDBRebuild() == 0) return 0;
            fprintf(stderr, "rebuild failed: 0x%04X %s:%d\n", VLIBCErrorStateCode(), VLIBCErrorStateFile(),
                    VLIBCErrorStateLine());
            return 1;
        });
        // Opening and closing the database are part of the time, not the dump alone.
        Measure dump = Median(repeats, [] {
            VEMO_SHARE_DB *db = VEMOShareDBOpen();
            int ret = db && VEMOShareDBDump(db) == 0 ? 0 : 1;
            VEMOShareDBClose(db);
            return ret;
        });
        // The dump moved smb.conf's time: bring the database up to it once.
        InChild([] {
            VEMO_SHARE_DB *db = VEMOShareDBOpen();
            VEMOShareDBClose(db);
            return 0;
        });
        // A listing that returns any count other than n is a failed run, so a fast but incomplete
        // enumeration does not pass as a result.
        Measure enumAll = Median(repeats, [n] {
            SzList *list = VLIBCSzListAlloc(512);
            int count = VEMOShareEnum(&list, 0x307);
            VLIBCSzListFree(list);
            return count == static_cast<int>(n) ? 0 : 1;
        });
        // In capitals, while the file has the name in small letters: for 1 000 shares SHARE500
        // must find share500, so the get succeeds only when names match regardless of case.
        std::string middle = "SHARE" + std::to_string(n / 2);
        Measure get = Median(repeats, [&middle] {
            VEMOSHARE *p = nullptr;
            int ret = VEMOShareGet(middle.c_str(), &p);
            VEMOShareFree(p);
            return ret == 0 ? 0 : 1;
        });
        // Another writer's time on the file: the clean mark no longer
        // matches, so the open runs the library's verify over the whole file.
        Measure getUnmarked = Median(repeats, [&middle] {
            // UTIME_NOW sets both times to the present and leaves the contents alone. The touch is
            // inside the timed function, so every repeat starts from a file whose time has just
            // moved, and its small cost is counted.
            struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
            if (utimensat(AT_FDCWD, VEMO_SHARE_DB_PATH, now, 0) != 0) return 1;
            VEMOSHARE *p = nullptr;
            int ret = VEMOShareGet(middle.c_str(), &p);
            VEMOShareFree(p);
            return ret == 0 ? 0 : 1;
        });
        // The library's verify alone, ten times over the same open file (the
        // "us/share" column is then microseconds a call).
        Measure verify = Median(repeats, [] {
            BdbHandle *db = VLIBCBdbOpen(VEMO_SHARE_DB_PATH, O_RDONLY, 0);
            int ret = db ? 0 : 1;
            // All ten calls share one open handle, and the file is touched before each of them.
            // The first failure ends the loop and fails the run.
            for (int i = 0; ret == 0 && i < 10; ++i) {
                struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
                if (utimensat(AT_FDCWD, VEMO_SHARE_DB_PATH, now, 0) != 0 || VLIBCBdbVerify(db) != 0) ret = 1;
            }
            if (db) VLIBCBdbClose(db);
            return ret;
        });
        Row("testparm -s", n, testparm);
        Row("VEMOShareDBRebuild", n, rebuild);
        Row("VEMOShareDBDump", n, dump);
        Row("VEMOShareEnum 0x307", n, enumAll);
        // A single get has no share count to divide by, so 0 is passed and only the milliseconds
        // count.
        Row("VEMOShareGet (one)", 0, get);
        Row("VEMOShareGet, file verified", 0, getUnmarked);
        Row("VLIBCBdbVerify, 10 calls", 10, verify);
        // Empties the buffer before the next size starts more children, which could otherwise
        // inherit the unprinted rows.
        fflush(stdout);
    }
    return 0;
}

}  // namespace

void ShareCases(int repeats)
{
    // At most three repeats are run however many are asked for. Cases must stay inside the
    // sandbox, since it overwrites /etc/passwd, /etc/group and smb.conf.
    bench::InSandbox("share cases", [&] { return Cases(std::min(repeats, 3)); });
}
