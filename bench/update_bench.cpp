// The plain update on the simulated box against its raw work: the same data
// decompressed, unpacked, copied and synced by the tools alone, measured in
// the same sandbox on a box made the same way. Each run gets a fresh box
// (made untimed by tools/simbox.d/box.sh --setup-only); the update runs as
// the update service starts it. A first run under strace lists the child
// commands the update starts on the default box; they are then run alone,
// in its order, on fresh default boxes: what the programs cost without the
// updater around them, against the raw work and the update. Last runs under
// strace count the child commands on each box.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_table.h"
#include "sandbox.h"
#include "update_bench.h"

namespace {

const char kVolume[] = "/volume1";
const char kPatch[] = "/volume1/upd@te";
const char kPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

struct Box {
    const char *label;
    int payloadMiB;          // 0: the box's own root archive; else one with a payload of this size
    const char *volumeSize;  // of the data volume that holds the patch and the unpacked archive
    const char *systemSize;  // of the system partition, which must hold the unpacked archive
};

using Measure = bench::ChildRun;

// Runs argv (stdout to outFile when given, else /dev/null) and waits.
using bench::RunProgram;

using bench::InChild;

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

long long KiBOf(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (st.st_size + 1023) / 1024 : -1;
}

std::string BigTgz(int mib) { return "/tmp/update-bench/hda1-" + std::to_string(mib) + "M.tgz"; }

// A large root archive, once per size: the box's own root tree plus a file
// of `mib` MiB (half of every 4 KiB block random, so it packs to about
// half). Its unpacked size in KiB, or -1.
std::map<int, long long> gBigExtractKiB;

long long MakeBigArchive(int mib)
{
    if (gBigExtractKiB.count(mib)) return gBigExtractKiB[mib];
    const std::string dir = "/tmp/update-bench", tree = dir + "/tree", tar = dir + "/hda1.tar";
    if (RunProgram({"/bin/mkdir", "-p", tree + "/bin"}) != 0) return -1;
    if (RunProgram({"/bin/sh", "-c", std::string("xz -cd ") + kPatch + "/hda1.tgz | tar -x -C " + tree}) != 0)
        return -1;
    std::vector<unsigned char> block(4096, 0);
    unsigned x = 2463534242u;
    FILE *fp = fopen((tree + "/bin/payload").c_str(), "we");
    if (!fp) return -1;
    for (int i = 0; i < mib * 256; i++) {
        for (size_t k = 0; k < 2048; k++) block[k] = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
        fwrite(block.data(), 1, block.size(), fp);
    }
    if (fclose(fp) != 0) return -1;
    if (RunProgram({"/bin/tar", "-C", tree, "-cf", tar, "etc.defaults", "bin", "sbin", "usr", "lib"}) != 0) return -1;
    if (RunProgram({"/usr/bin/xz", "-c", "-1", "-T1", tar}, BigTgz(mib).c_str()) != 0) return -1;
    long long kib = KiBOf(tar.c_str());
    RunProgram({"/bin/rm", "-rf", tree, tar});
    if (kib > 0) gBigExtractKiB[mib] = kib;
    return kib;
}

// A fresh box; a big one carries its large root archive.
bool MakeBox(const std::string &boxBuild, const Box &box)
{
    std::vector<std::string> argv = {
        "/bin/bash", VEMO_SOURCE_DIR "/tools/simbox.d/box.sh", "--build", boxBuild, "--setup-only", "--quiet"};
    if (box.payloadMiB) argv.insert(argv.end(), {"--volume-size", box.volumeSize, "--system-size", box.systemSize});
    if (RunProgram(argv) != 0) {
        fprintf(stderr, "update case: the simulated box could not be made\n");
        return false;
    }
    if (!box.payloadMiB) return true;
    long long kib = MakeBigArchive(box.payloadMiB);
    if (kib <= 0) {
        fprintf(stderr, "update case: the %d MiB root archive could not be made\n", box.payloadMiB);
        return false;
    }
    const std::string version = std::string(kPatch) + "/VERSION";
    // The line of the root archive's unpacked size (not those of the
    // packages and the index database).
    std::string text = std::regex_replace(ReadText(version), std::regex("(^|\n)extractsize=\"[0-9]+\""),
                                          "$1extractsize=\"" + std::to_string(kib) + "\"");
    return RunProgram({"/bin/cp", "-f", BigTgz(box.payloadMiB), std::string(kPatch) + "/hda1.tgz"}) == 0 &&
           WriteText(version, text);
}

// Flushes the file system holding path (what the update wrote there; a
// sync() would flush every file system of the machine as well).
void SyncFs(const char *path)
{
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncfs(fd);
    close(fd);
}

// What the update stands for, done by the tools alone: the root archive
// decompressed and its module taken out, the boot images backed up and
// replaced on the boot medium, the images and the updater copied to the
// system partition, and what was written synced.
int RawWork()
{
    const std::string raw = std::string(kVolume) + "/raw", p = kPatch;
    mkdir(raw.c_str(), 0755);
    mkdir("/tmp/rawboot", 0755);
    mkdir("/tmp/rawroot", 0755);
    if (RunProgram({"/usr/bin/xz", "-cd", p + "/hda1.tgz"}, (raw + "/VemoUpgrade.tar").c_str()) != 0) return 1;
    if (RunProgram({"/bin/tar", "-xf", raw + "/VemoUpgrade.tar", "-C", raw, "lib/modules/dm-mod.ko"}) != 0) return 2;
    if (RunProgram({"/bin/mount", "/dev/vemoboot2", "/tmp/rawboot"}) != 0) return 3;
    int rc = RunProgram({"/bin/cp", "-f", "/tmp/rawboot/zImage", "/tmp/rawboot/rd.bin", "/tmp/rawboot/vendor",
                         "/tmp/rawboot/checksum.vemo", raw});
    if (rc == 0)
        rc = RunProgram(
            {"/bin/cp", "-f", p + "/zImage", p + "/rd.bin", p + "/vendor", p + "/checksum.vemo", "/tmp/rawboot"});
    SyncFs("/tmp/rawboot");
    if (RunProgram({"/bin/umount", "/tmp/rawboot"}) != 0 || rc != 0) return 4;
    if (RunProgram({"/bin/mount", "/dev/sda1", "/tmp/rawroot"}) != 0) return 5;
    mkdir("/tmp/rawroot/.vemo", 0755);
    mkdir("/tmp/rawroot/.vemo/patch", 0755);
    rc = RunProgram(
        {"/bin/cp", "-f", p + "/zImage", p + "/rd.bin", p + "/updater", p + "/VERSION", "/tmp/rawroot/.vemo/patch"});
    SyncFs("/tmp/rawroot");
    if (RunProgram({"/bin/umount", "/tmp/rawroot"}) != 0 || rc != 0) return 6;
    SyncFs(kVolume);
    return 0;
}

using ProgramLine = std::vector<std::string>;

// The argument lists of the execve calls of the run that succeeded, in
// their order, the updater's own start left out.
std::vector<ProgramLine> ProgramLines(const char *log)
{
    std::ifstream in(log);
    std::string line;
    std::vector<ProgramLine> lines;
    const std::regex word("\"((?:[^\"\\\\]|\\\\.)*)\"");
    while (std::getline(in, line)) {
        if (line.find("execve(") == std::string::npos || line.find(") = 0") == std::string::npos) continue;
        const size_t open = line.find('['), close = line.find(']', open);
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string list = line.substr(open, close - open);
        ProgramLine argv;
        for (std::sregex_iterator it(list.begin(), list.end(), word), end; it != end; ++it) {
            std::string arg, quoted = (*it)[1];
            for (size_t k = 0; k < quoted.size(); k++)
                arg += quoted[k] == '\\' && k + 1 < quoted.size() ? quoted[++k] : quoted[k];
            argv.push_back(arg);
        }
        if (!argv.empty()) lines.push_back(argv);
    }
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

bool NamesBootMount(const ProgramLine &argv)
{
    for (const std::string &a : argv)
        if (a.rfind("/tmp/bootmnt/", 0) == 0) return true;
    return false;
}

// Untimed, on a fresh box: what the update has made before its programs
// use it (the mount points, the new images it checks on the boot
// partition under their temporary names).
bool PrepareProgramsAlone(const std::vector<ProgramLine> &lines)
{
    mkdir("/tmp/bootmnt", 0755);
    mkdir("/tmpRoot", 0755);
    if (mount("/dev/vemoboot2", "/tmp/bootmnt", "ext2", MS_SILENT, nullptr) != 0) return false;
    mkdir("/tmp/bootmnt/.new", 0755);
    const std::regex temporary("^/tmp/bootmnt/\\.(.+)\\.tmp$");
    int rc = 0;
    for (const ProgramLine &argv : lines)
        for (const std::string &a : argv) {
            std::smatch m;
            if (std::regex_match(a, m, temporary))
                rc |= RunProgram({"/bin/cp", "-f", std::string(kPatch) + "/" + m[1].str(), a});
        }
    SyncFs("/tmp/bootmnt");
    return umount2("/tmp/bootmnt", 0) == 0 && rc == 0;
}

// The update's programs alone, in its order, with the one piece of the raw
// work that none of them does (the new images written to the boot
// partition): the boot partition mounted for the lines that use it, xz's
// output in the update's file on the volume.
int ProgramsAlone(const std::vector<ProgramLine> &lines)
{
    size_t first = lines.size(), last = 0;
    for (size_t i = 0; i < lines.size(); i++)
        if (NamesBootMount(lines[i])) {
            first = std::min(first, i);
            last = i;
        }
    const std::string tar = std::string(kVolume) + "/.VemoUpgrade.tar.tmp";
    for (size_t i = 0; i < lines.size(); i++) {
        if (i == first) {
            if (mount("/dev/vemoboot2", "/tmp/bootmnt", "ext2", MS_SILENT, nullptr) != 0) return 1;
            // The images written to the boot partition, as the raw work
            // writes them (the update does it in the process).
            const std::string p = kPatch;
            if (RunProgram({"/bin/cp", "-f", p + "/zImage", p + "/rd.bin", p + "/vendor", p + "/checksum.vemo",
                            "/tmp/bootmnt/.new"}) != 0)
                return 1;
        }
        // A line that fails here failed in the update as well or lacks
        // what the update made for it: shown, so that the row is read with it.
        const int rc = RunProgram(lines[i], lines[i][0] == "/usr/bin/xz" ? tar.c_str() : nullptr);
        if (rc != 0) fprintf(stderr, "update case: alone, %s exited with %d\n", lines[i][0].c_str(), rc);
        if (i == last && first < lines.size()) {
            SyncFs("/tmp/bootmnt");
            if (umount2("/tmp/bootmnt", 0) != 0) return 1;
        }
    }
    SyncFs(kVolume);
    return 0;
}

int Cases(int repeats, const std::string &boxBuild)
{
    const Box boxes[] = {{"default box", 0, nullptr, nullptr},
                         {"80 MiB root archive", 80, "400M", "160M"},
                         {"200 MiB root archive", 200, "800M", "400M"}};
    // The default box's programs, from one counted run.
    std::vector<ProgramLine> lines;
    if (access("/usr/bin/strace", X_OK) == 0) {
        const char log[] = "/tmp/update-bench/execve-lines.log";
        mkdir("/tmp/update-bench", 0755);
        if (!MakeBox(boxBuild, boxes[0]) || RunBoxUpdater(log) != 0) {
            fprintf(stderr, "update case: the run that lists the programs failed\n");
            return 1;
        }
        lines = ProgramLines(log);
    }
    for (const Box &box : boxes) {
        std::vector<double> a, b, c, fa, fb, fc;
        const bool alone = !box.payloadMiB && !lines.empty();
        for (int i = 0; i < repeats; i++) {
            if (!MakeBox(boxBuild, box)) return 1;
            Measure ours = InChild([] { return RunBoxUpdater(nullptr) == 0 ? 0 : 1; });
            if (!MakeBox(boxBuild, box)) return 1;
            Measure peer = InChild(RawWork);
            if (ours.seconds < 0 || peer.seconds < 0) {
                fprintf(stderr, "update case (%s): the %s failed\n", box.label,
                        ours.seconds < 0 ? "update" : "raw work");
                return 1;
            }
            a.push_back(ours.seconds);
            fa.push_back(ours.faults);
            b.push_back(peer.seconds);
            fb.push_back(peer.faults);
            if (!alone) continue;
            if (!MakeBox(boxBuild, box)) return 1;
            if (!PrepareProgramsAlone(lines)) {
                fprintf(stderr, "update case (%s): the box could not be made ready for the programs alone\n",
                        box.label);
                return 1;
            }
            Measure programs = InChild([&lines] { return ProgramsAlone(lines); });
            if (programs.seconds < 0) {
                fprintf(stderr, "update case (%s): the programs alone failed\n", box.label);
                return 1;
            }
            c.push_back(programs.seconds);
            fc.push_back(programs.faults);
        }
        bench::PrintRow(std::string("update, ") + box.label + " (vs raw work)", bench::Median(a), bench::Median(b),
                        bench::Median(fa), bench::Median(fb));
        if (!alone) continue;
        bench::PrintRow("update's " + std::to_string(lines.size()) + " programs and image copy alone, " + box.label +
                            " (vs raw work)",
                        bench::Median(c), bench::Median(b), bench::Median(fc), bench::Median(fb));
        bench::PrintRow(std::string("update, ") + box.label + " (vs its programs alone)", bench::Median(a),
                        bench::Median(c), bench::Median(fa), bench::Median(fc));
    }
    for (const Box &box : boxes) {
        const char log[] = "/tmp/update-bench/execve.log";
        if (access("/usr/bin/strace", X_OK) != 0) {
            printf("update child commands: not counted (no strace)\n");
            break;
        }
        if (!MakeBox(boxBuild, box)) return 1;
        mkdir("/tmp/update-bench", 0755);
        if (RunBoxUpdater(log) != 0) {
            fprintf(stderr, "update case (%s): the counted run failed\n", box.label);
            return 1;
        }
        printf("update child commands, %s: %d\n", box.label, static_cast<int>(ProgramLines(log).size()));
    }
    return 0;
}

}  // namespace

int RunBoxUpdater(const char *straceLog)
{
    const std::string updater = std::string(kPatch) + "/updater";
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (chdir("/") != 0) _exit(127);
        char *envp[] = {const_cast<char *>(kPath), nullptr};
        if (straceLog) {
            const char *argv[] = {"/usr/bin/strace", "-f",   "-qq", "-e", "trace=execve", "-o", straceLog,
                                  updater.c_str(),   nullptr};
            execve(argv[0], const_cast<char **>(argv), envp);
        } else {
            const char *argv[] = {updater.c_str(), nullptr};
            execve(argv[0], const_cast<char **>(argv), envp);
        }
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CasesInBoxSandbox(const char *what, int repeats, const std::string &boxBuild,
                       int (*cases)(int repeats, const std::string &boxBuild))
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::string why;
        if (!vemo::sandbox::EnterSandbox({VEMO_SOURCE_DIR, boxBuild}, &why) || !vemo::sandbox::AddLoopDevices(&why)) {
            printf("%s skipped: %s\n", what, why.c_str());
            _exit(0);
        }
        const int rc = cases(repeats, boxBuild);
        fflush(nullptr);
        _exit(rc);
    }
    int status;
    if (pid > 0) waitpid(pid, &status, 0);
}

void UpdateCases(int repeats, const std::string &boxBuild)
{
    CasesInBoxSandbox("update case", repeats, boxBuild, Cases);
}
