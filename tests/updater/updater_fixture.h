// Helpers of the updater tests: fixture systems and patches, running the
// updater program as a user would, and reading its reports.
#ifndef VEMO_TESTS_UPDATER_FIXTURE_H
#define VEMO_TESTS_UPDATER_FIXTURE_H

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "testkit.h"

namespace updt_test {

using vemo::test::ReadFile;
using vemo::test::WriteFile;

// One system or patch version.
struct Version {
    std::string unique = "vemo_x86_ds";
    int major = 4;
    int minor = 2;
    int phase = 0;
    int build = 3700;
    long long extract = 300000;  // kilobytes
    long long package = 1000;
    long long indexdb = 100;
};

inline std::string VersionText(const Version &v)
{
    return "majorversion=\"" + std::to_string(v.major) + "\"\nminorversion=\"" + std::to_string(v.minor) +
           "\"\nbuildphase=\"" + std::to_string(v.phase) + "\"\nbuildnumber=\"" + std::to_string(v.build) + "\"\n";
}

// root/etc.defaults/VERSION and root/etc.defaults/vemoinfo.conf; extra
// capability lines may be added.
inline void WriteSystem(const std::string &root, const Version &v, const std::string &extraInfo = "")
{
    WriteFile(root + "/etc.defaults/VERSION", VersionText(v));
    WriteFile(root + "/etc.defaults/vemoinfo.conf", "unique=\"" + v.unique + "\"\nmaxdisks=\"4\"\n" + extraInfo);
}

inline std::string PatchText(const Version &v)
{
    return "unique=\"" + v.unique + "\"\n" + VersionText(v) + "extractsize=\"" + std::to_string(v.extract) +
           "\"\npackageextractsize=\"" + std::to_string(v.package) + "\"\nindexdbextractsize=\"" +
           std::to_string(v.indexdb) + "\"\n";
}

inline void WritePatch(const std::string &dir, const Version &v) { WriteFile(dir + "/VERSION", PatchText(v)); }

struct RunResult {
    int status = -1;  // the exit status 0..255, or -1 when killed
    std::string out;  // standard output
};

inline std::string UpdaterBinary() { return vemo::test::BinaryDir() + "/updater"; }

// Starts `program` (the build's updater by default) with argv[0] = `argv0`
// (the program's path by default) and `args`, PATH set to `path` when
// given, standard output to `outFile`; `inChild` runs in the child just
// before the program starts. Its pid, or -1.
inline pid_t StartUpdater(const std::vector<std::string> &args, const std::string &program = "",
                          const std::string &argv0 = "", const std::string &path = "",
                          const std::function<void()> &inChild = {},
                          const std::string &outFile = "/tmp/.updater-test.out")
{
    std::string prog = program.empty() ? UpdaterBinary() : program;
    std::string name = argv0.empty() ? prog : argv0;
    std::vector<std::string> all = {name};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::string pathEnv = "PATH=" + (path.empty() ? std::string("/usr/sbin:/usr/bin:/sbin:/bin") : path);
    char *envp[] = {const_cast<char *>(pathEnv.c_str()), nullptr};
    unlink(outFile.c_str());

    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 1);
        if (inChild) inChild();
        // argv[0] may be a bare name, as when a shell found the program in PATH.
        execve(prog.c_str(), argv.data(), envp);
        _exit(127);
    }
    return pid;
}

// Waits for an updater of StartUpdater. With `timeoutSeconds` one that has
// not ended by then is killed (status -1).
inline RunResult WaitUpdater(pid_t pid, const std::string &outFile = "/tmp/.updater-test.out", int timeoutSeconds = 0)
{
    RunResult r;
    if (pid < 0) return r;
    int status = 0;
    pid_t w = 0;
    for (int i = 0; timeoutSeconds > 0 && i < timeoutSeconds * 20 && w == 0; i++) {
        w = waitpid(pid, &status, WNOHANG);
        if (w == 0) usleep(50000);
    }
    if (w == 0 && timeoutSeconds > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return r;
    }
    if (w == 0 && waitpid(pid, &status, 0) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(outFile).value_or("");
    return r;
}

// Runs an updater as StartUpdater starts it and waits for it.
inline RunResult RunUpdater(const std::vector<std::string> &args, const std::string &program = "",
                            const std::string &argv0 = "", const std::string &path = "",
                            const std::function<void()> &inChild = {})
{
    return WaitUpdater(StartUpdater(args, program, argv0, path, inChild));
}

// Two updaters of the patch in `patch` (its own updater), the second
// started while the first runs: the first is held at P 0 by a boot-loader
// script that waits for a gate. Before that, an updater killed at that
// point shows that a dead holder's lock is no obstacle. Expects the second
// to stop at once with 21 and to leave the reports as the first had them;
// then opens the gate and returns what the first ended with.
inline RunResult SecondUpdaterWhileTheFirstRuns(const std::string &patch)
{
    const std::string waiting = "/tmp/.first-updater-waits", gate = "/tmp/.first-updater-may-go";
    WriteFile(patch + "/uboot_do_upd.sh", "touch " + waiting + "\nwhile [ ! -e " + gate + " ]; do sleep 0.05; done\n",
              0755);
    auto heldAtTheGate = [&](pid_t pid) {
        for (int i = 0; i < 600 && !vemo::test::Exists(waiting); i++) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
            usleep(50000);
        }
        return vemo::test::Exists(waiting);
    };
    unlink(waiting.c_str());
    unlink(gate.c_str());
    pid_t killed = StartUpdater({}, patch + "/updater");
    EXPECT_TRUE(heldAtTheGate(killed));
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);

    unlink(waiting.c_str());
    pid_t first = StartUpdater({}, patch + "/updater");
    if (!heldAtTheGate(first)) {
        ADD_FAILURE() << "the first updater did not get to its boot-loader script";
        return WaitUpdater(first, "/tmp/.updater-test.out", 1);
    }
    const char *reports[] = {"/tmp/update.progress", "/var/log/vemoupdate.log", "/tmp/update.message"};
    std::vector<std::optional<std::string>> before;
    for (const char *f : reports) before.push_back(ReadFile(f));

    RunResult second = WaitUpdater(StartUpdater({}, patch + "/updater", "", "", {}, "/tmp/.second-updater.out"),
                                   "/tmp/.second-updater.out", 20);
    EXPECT_EQ(second.status, 21);
    for (size_t i = 0; i < std::size(reports); i++) EXPECT_EQ(ReadFile(reports[i]), before[i]) << reports[i];
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first updater must still run";

    WriteFile(gate, "");
    RunResult r = WaitUpdater(first, "/tmp/.updater-test.out", 300);
    unlink((patch + "/uboot_do_upd.sh").c_str());
    return r;
}

// A copy of the updater inside a patch directory, as a patch carries it.
inline std::string InstallUpdaterIn(const std::string &dir)
{
    vemo::test::MakeDirs(dir);
    std::string target = dir + "/updater";
    std::filesystem::copy_file(UpdaterBinary(), target, std::filesystem::copy_options::overwrite_existing);
    chmod(target.c_str(), 0755);
    return target;
}

inline std::string Progress() { return ReadFile("/tmp/update.progress").value_or("<missing>"); }

// The event texts of the update log; every line must carry its time stamp.
inline std::vector<std::string> UpdateLogEvents()
{
    std::vector<std::string> events;
    std::string log = ReadFile("/var/log/vemoupdate.log").value_or("");
    static const std::regex line(R"(^(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})\t(.*)$)");
    size_t pos = 0;
    while (pos < log.size()) {
        size_t nl = log.find('\n', pos);
        std::string l = log.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? log.size() : nl + 1;
        std::smatch m;
        if (std::regex_match(l, m, line)) events.push_back(m[2]);
        else events.push_back("<no time stamp> " + l);
    }
    return events;
}

// Syslog texts without their "file:line " lead.
inline std::vector<std::string> Texts(vemo::test::SyslogCapture &log)
{
    std::vector<std::string> out;
    static const std::regex lead(R"(^[A-Za-z0-9_.]+:\d+ )");
    for (auto &l : log.Lines()) out.push_back(std::regex_replace(l, lead, "", std::regex_constants::format_first_only));
    return out;
}

inline bool HasText(vemo::test::SyslogCapture &log, const std::string &text)
{
    for (auto &t : Texts(log))
        if (t == text) return true;
    return false;
}

inline std::string Advice() { return ReadFile("/tmp/update.message").value_or("<missing>"); }

}  // namespace updt_test

#endif
