// The configuration of the simulated box (tools/simbox.d/config.sh and its
// trees): the box made in the test's sandbox, what its configuration holds
// (to compare the box before and after a run), the list of changed files
// that the box's report shows, and the migration runner's lines.
#ifndef VEMO_TESTS_UPDATER_BOX_CONFIG_H
#define VEMO_TESTS_UPDATER_BOX_CONFIG_H

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"

namespace box_config {

struct BoxRun {
    int status = -1;
    std::string out;  // the box's report
};

// Makes a fresh box with tools/simbox.d/box.sh (an earlier box of this
// process is taken down first) and, unless --setup-only is among the
// arguments, runs the patch's updater on it.
inline BoxRun MakeBox(const std::vector<std::string> &args)
{
    vemo::test::AddLoopDevices();
    std::vector<std::string> argv = {"/bin/bash", vemo::test::SourceDir() + "/tools/simbox.d/box.sh", "--quiet",
                                     "--build", vemo::test::BinaryDir()};
    argv.insert(argv.end(), args.begin(), args.end());
    BoxRun run;
    vemo::RunOptions opt;
    opt.output = &run.out;
    opt.merge_stderr = true;
    run.status = vemo::RunCommand(argv, opt);
    return run;
}

// One entry of the configuration: its kind and mode, and its bytes (a
// file's content, a link's target).
struct Entry {
    char kind = '?';  // 'f', 'l', 'd'
    mode_t mode = 0;
    std::string bytes;
    bool operator==(const Entry &o) const { return std::tie(kind, mode, bytes) == std::tie(o.kind, o.mode, o.bytes); }
};
using Files = std::map<std::string, Entry>;

// Everything under the places where the box keeps its configuration and
// the migration writes, but the update's own log; below `root` (the box's
// copy of them before the run is /tmp/simbox/config.before), keyed by the
// path on the box.
inline Files Take(const std::string &root = "")
{
    namespace fs = std::filesystem;
    static const char *const kPlaces[] = {"/.WEBINST_OK",
                                          "/etc",
                                          "/etc.defaults",
                                          "/usr/vemo/etc",
                                          "/usr/vemo/etc.defaults",
                                          "/usr/vemo/ipsec",
                                          "/usr/local/etc",
                                          "/usr/share/zoneinfo/Timezone",
                                          "/var/log",
                                          "/var/lib/dpkg/status",
                                          "/var/packages",
                                          "/volume1/photo",
                                          "/volume1/backup"};
    Files files;
    auto add = [&](const fs::path &p) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) return;
        Entry e;
        e.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            e.kind = 'l';
            e.bytes = fs::read_symlink(p).string();
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = 'd';
        } else if (S_ISREG(st.st_mode)) {
            e.kind = 'f';
            e.bytes = vemo::test::ReadFile(p).value_or("<unreadable>");
        }
        files[p.string().substr(root.size())] = e;
    };
    for (const char *place : kPlaces) {
        const std::string top = root + place;
        std::error_code ec;
        add(top);
        if (!fs::is_directory(fs::symlink_status(top, ec))) continue;
        for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string p = it->path().string().substr(root.size());
            if (p == "/var/log/vemoupdate.log" || p == "/var/log/journal") {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            add(it->path());
        }
    }
    return files;
}

// The paths whose entries differ between two takes, with what became of
// them.
inline std::map<std::string, std::string> Differences(const Files &before, const Files &after)
{
    std::map<std::string, std::string> out;
    for (const auto &[path, e] : before) {
        auto it = after.find(path);
        if (it == after.end()) out[path] = "removed";
        else if (!(it->second == e)) out[path] = "changed";
    }
    for (const auto &[path, e] : after)
        if (!before.count(path)) out[path] = "new";
    return out;
}

// The box report's lines of a section ("== configuration files the update
// changed" ...), without their indent.
inline std::vector<std::string> Section(const std::string &report, const std::string &title)
{
    std::vector<std::string> lines;
    std::istringstream in(report);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("== ", 0) == 0) {
            inside = line == "== " + title;
            continue;
        }
        if (inside) lines.push_back(line.substr(line.find_first_not_of(' ')));
    }
    return lines;
}

// The report's changed files: the path and the first word of what became
// of it ("new", "removed", "+2", "binary" ...).
inline std::map<std::string, std::string> ReportedChanges(const std::string &report)
{
    std::map<std::string, std::string> out;
    for (const std::string &line : Section(report, "configuration files the update changed")) {
        std::istringstream words(line);
        std::string path, first;
        words >> path >> first;
        if (!first.empty() && first.back() == ',') first.pop_back();
        out[path] = first;
    }
    return out;
}

// The runner's lines of the syslog of the box: the row builds it ran and
// its failure lines.
struct Runner {
    std::vector<unsigned> rows;
    std::vector<std::string> failures;
};

inline Runner RunnerLines(const std::string &syslog)
{
    Runner r;
    std::istringstream in(syslog);
    for (std::string line; std::getline(in, line);) {
        for (const char *failure : {"failed to exec ", "failed to update config", "faile to do config update"})
            if (line.find(failure) != std::string::npos) r.failures.push_back(line);
        const std::string row = "update config for version: ";
        size_t at = line.find(row);
        if (at != std::string::npos && line.find("failed to update config") == std::string::npos)
            r.rows.push_back(static_cast<unsigned>(std::stoul(line.substr(at + row.size()))));
    }
    return r;
}

inline std::string BoxSyslog() { return vemo::test::ReadFile("/tmp/simbox/syslog").value_or(""); }

}  // namespace box_config

#endif
