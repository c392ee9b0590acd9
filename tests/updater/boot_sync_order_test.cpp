// The order in which the plain update of a USB-boot box puts its files on
// the media: the simulated box (tools/simbox.d/box.sh) is made in this
// test's sandbox and the patch's updater runs on it under strace, which
// records every write, flush and rename of the updater and of its children
// with the file each one went to. A power cut can only keep what was
// flushed, so each image must be flushed before its name points at it, the
// images before the checksum list, the staged set for the next boot on the
// volume (each item synced, renamed, the volume's folder synced) before the
// first image gets its name, and the list and the file system before the
// run reports C 100; the backup before the first write to the boot
// partition. On a flash box the staged set is on the volume before the
// first partition is erased.
#include <stdlib.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "updater_fixture.h"

namespace {

// The environment of the traced updater: a plain PATH; the sanitized build's
// programs keep their options, without LeakSanitizer, which cannot run under
// a tracer and would end each of them.
std::vector<std::string> TracedEnv()
{
    std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
#if defined(__SANITIZE_ADDRESS__)
    const char *asan = getenv("ASAN_OPTIONS"), *ubsan = getenv("UBSAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    if (ubsan) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
#endif
    return env;
}

struct Call {
    std::string name;   // the system call
    std::string path;   // its file (descriptor annotation, or the first path argument)
    std::string path2;  // a rename's new name
    std::string text;   // the whole line
};

std::vector<Call> ParseTrace(const std::string &text)
{
    static const std::regex fdCall(R"(^\d+ +(\w+)\(\d+<([^>]*)>)");
    static const std::regex renameCall(
        R"(^\d+ +(rename|renameat2?)\((?:[^,]*, )?\"([^\"]*)\", (?:[^,]*, )?\"([^\"]*)\")");
    std::vector<Call> calls;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        // A failed call did nothing.
        if (line.find(" = -1 ") != std::string::npos) continue;
        std::smatch m;
        if (std::regex_search(line, m, renameCall)) {
            calls.push_back({"rename", m[2], m[3], line});
        } else if (std::regex_search(line, m, fdCall)) {
            std::string name = m[1];
            std::string path = m[2];
            // copy_file_range(in, off, out, ...) writes its second descriptor.
            if (name == "copy_file_range") {
                static const std::regex out(R"(, (\d+)<([^>]*)>)");
                std::smatch o;
                std::string rest = line.substr(static_cast<size_t>(m.length(0)));
                if (std::regex_search(rest, o, out)) path = o[2];
            }
            calls.push_back({name, path, "", line});
        }
    }
    return calls;
}

bool IsWrite(const Call &c)
{
    return c.name == "write" || c.name == "pwrite64" || c.name == "writev" || c.name == "copy_file_range" ||
           c.name == "sendfile";
}

// Index of the first/last call matching `pred`; -1 when none.
template <typename P>
int First(const std::vector<Call> &calls, P pred, int from = 0)
{
    for (int i = from; i < static_cast<int>(calls.size()); i++)
        if (pred(calls[i])) return i;
    return -1;
}
template <typename P>
int Last(const std::vector<Call> &calls, P pred)
{
    for (int i = static_cast<int>(calls.size()) - 1; i >= 0; i--)
        if (pred(calls[i])) return i;
    return -1;
}

// The staged set in CALLS: each item synced under its temporary name, then
// renamed, then the volume's folder synced; the index of that sync.
int StagedSetSynced(const std::vector<Call> &calls)
{
    int lastStagedRename = -1;
    for (const char *name : {"VemoUpgrade.tar", "VemoUpgradePackages", "VemoUpgradeIndexdb.tgz"}) {
        SCOPED_TRACE(name);
        std::string temp = std::string("/volume1/.") + name + ".tmp", target = std::string("/volume1/") + name;
        int f = Last(calls, [&](const Call &c) { return c.name == "fsync" && c.path == temp; });
        int r = Last(calls, [&](const Call &c) { return c.name == "rename" && c.path == temp && c.path2 == target; });
        EXPECT_GE(f, 0);
        EXPECT_GT(r, f);
        lastStagedRename = std::max(lastStagedRename, r);
    }
    int volumeSync = First(
        calls, [&](const Call &c) { return c.name == "fsync" && c.path == "/volume1"; }, lastStagedRename);
    EXPECT_GT(volumeSync, lastStagedRename);
    return volumeSync;
}

// A simulated box made with BOX_ARGS and its plain update run under strace:
// the writes, flushes and renames of the updater and its children.
void TracedUpdate(const std::vector<std::string> &boxArgs, std::vector<Call> *calls)
{
    vemo::test::AddLoopDevices();
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    std::vector<std::string> box = {"/bin/bash", vemo::test::SourceDir() + "/tools/simbox.d/box.sh",
                                    "--build",   vemo::test::BinaryDir(),
                                    "--quiet",   "--setup-only"};
    box.insert(box.end(), boxArgs.begin(), boxArgs.end());
    ASSERT_EQ(vemo::RunCommand(box, opt), 0) << out;

    const std::vector<std::string> env = TracedEnv();
    vemo::RunOptions run;
    run.env = &env;
    std::string runOut;
    run.output = &runOut;
    run.merge_stderr = true;
    int status = vemo::RunCommand({"/usr/bin/strace", "-f", "-y", "-qq", "-s", "16", "-o", "/tmp/trace", "-e",
                                   "trace=write,pwrite64,writev,copy_file_range,sendfile,fsync,fdatasync,syncfs,"
                                   "rename,renameat,renameat2",
                                   "/volume1/upd@te/updater"},
                                  run);
    ASSERT_EQ(status, 0) << runOut << vemo::test::ReadFile("/tmp/simbox/syslog").value_or("");
    *calls = ParseTrace(vemo::test::ReadFile("/tmp/trace").value_or(""));
    ASSERT_FALSE(calls->empty());
}

}  // namespace

TEST(BootSyncOrder, StagedSetThenImagesThenListThenFileSystem)
{
    std::vector<Call> calls;
    ASSERT_NO_FATAL_FAILURE(TracedUpdate({}, &calls));

    const std::string boot = "/tmp/bootmnt/";
    auto onBoot = [&](const Call &c) { return c.path.rfind(boot, 0) == 0 || c.path2.rfind(boot, 0) == 0; };
    int firstBootWrite = First(calls, [&](const Call &c) { return IsWrite(c) && onBoot(c); });
    ASSERT_GE(firstBootWrite, 0);

    // The backup is on the volume before the boot partition is written: a
    // copy written at its name, or under a temporary one and renamed.
    for (const char *name : {"zImage", "rd.bin", "vendor", "checksum.vemo"}) {
        SCOPED_TRACE(name);
        std::string saved = std::string("/volume1/vemob@ckup/") + name;
        std::string temp = std::string("/volume1/vemob@ckup/.") + name + ".copy.";
        int w =
            Last(calls, [&](const Call &c) { return IsWrite(c) && (c.path == saved || c.path.rfind(temp, 0) == 0); });
        int f = Last(calls, [&](const Call &c) { return c.name == "fsync" && c.path == saved; });
        EXPECT_GE(w, 0);
        EXPECT_GT(f, w);
        EXPECT_LT(f, firstBootWrite);
        if (w >= 0 && calls[w].path != saved) {
            int r = First(
                calls, [&](const Call &c) { return c.name == "rename" && c.path2 == name; }, w);
            EXPECT_GT(r, w);
            EXPECT_LT(r, f);
        }
    }

    // Each file is flushed under its temporary name, then renamed; the
    // images before the list.
    int lastImageRename = -1;
    int listRename = -1;
    for (const char *name : {"zImage", "rd.bin", "vendor", "checksum.vemo"}) {
        SCOPED_TRACE(name);
        std::string temp = boot + "." + name + ".tmp", target = boot + name;
        int w = Last(calls, [&](const Call &c) { return IsWrite(c) && c.path == temp; });
        int f = Last(calls, [&](const Call &c) { return c.name == "fsync" && c.path == temp; });
        int r = Last(calls, [&](const Call &c) { return c.name == "rename" && c.path == temp && c.path2 == target; });
        EXPECT_GE(w, 0);
        EXPECT_GT(f, w);
        EXPECT_GT(r, f);
        // Nothing writes the file under its own name.
        EXPECT_EQ(First(calls, [&](const Call &c) { return IsWrite(c) && c.path == target; }), -1);
        if (std::string(name) == "checksum.vemo") listRename = r;
        else lastImageRename = std::max(lastImageRename, r);
    }
    EXPECT_GT(listRename, lastImageRename);

    int dirSync = First(
        calls, [&](const Call &c) { return c.name == "fsync" && c.path == "/tmp/bootmnt"; }, listRename);
    int fsSync = First(
        calls, [&](const Call &c) { return c.name == "syncfs" && c.path == "/tmp/bootmnt"; }, listRename);
    int c100 = First(calls, [&](const Call &c) {
        return c.name == "pwrite64" && c.path == "/tmp/update.progress" && c.text.find("\"C:100:") != std::string::npos;
    });
    EXPECT_GT(dirSync, listRename);
    EXPECT_GT(fsSync, dirSync);
    EXPECT_GT(c100, fsSync);

    // The staged set: each item synced under its temporary name, renamed,
    // then the volume's folder synced; all of it before the first image
    // gets its name.
    int firstImageRename = First(calls, [&](const Call &c) {
        return c.name == "rename" && c.path2.rfind(boot, 0) == 0 &&
               c.path2.find("/.", boot.size() - 1) == std::string::npos;
    });
    int volumeSync = StagedSetSynced(calls);
    EXPECT_GT(firstImageRename, volumeSync);
}

// On the flash the set for the next boot is staged (each item synced,
// renamed, the volume's folder synced) before the first partition is
// erased, while the progress lines keep their order: A, P up to P 100,
// then C and R.
TEST(BootSyncOrder, FlashStagedSetBeforeTheFirstErase)
{
    std::vector<Call> calls;
    ASSERT_NO_FATAL_FAILURE(TracedUpdate({"--model", "flash"}, &calls));

    static const std::regex partition(R"(^/dev/mtd\d+$)");
    int firstErase = First(calls, [&](const Call &c) { return IsWrite(c) && std::regex_match(c.path, partition); });
    ASSERT_GE(firstErase, 0);
    int volumeSync = StagedSetSynced(calls);
    EXPECT_GT(firstErase, volumeSync);

    // The progress lines, in the order written.
    static const std::regex line(R"re("([APCR]):(-?\d+):)re");
    std::vector<std::string> progress;
    for (const Call &c : calls) {
        std::smatch m;
        if (IsWrite(c) && c.path == "/tmp/update.progress" && std::regex_search(c.text, m, line))
            progress.push_back(m[1].str() + " " + m[2].str());
    }
    auto at = [&](const std::string &p) {
        return static_cast<int>(std::find(progress.begin(), progress.end(), p) - progress.begin());
    };
    std::string order = "APCR";
    for (size_t i = 1; i < progress.size(); i++)
        EXPECT_LE(order.find(progress[i - 1][0]), order.find(progress[i][0])) << progress[i - 1] << ", " << progress[i];
    for (const char *p : {"P 20", "P 60", "P 100", "C 0", "C 70", "C 100", "R 0"})
        EXPECT_LT(at(p), static_cast<int>(progress.size())) << p;
    EXPECT_LT(at("P 100"), at("C 0"));
}
