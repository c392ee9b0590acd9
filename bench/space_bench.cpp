// space_info_enum against a plain parser of the same files. In the sandbox
// (a private /tmp, /dev and an empty /sys) a space map of N volumes, each
// on an md array of two members, and the arrays' sysfs files are written;
// this system lists every space, the peer reads the map's text for the
// arrays and, for each, the attributes and member states the listing
// reports. Each run lists 20 times in a child of its own (its peak memory
// is the child's); the row gives the time per array.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_table.h"
#include "space_bench.h"
#include "vemo_space.h"

namespace {

// Listings per child. The times are divided by this and by the number of arrays, so both sides
// must loop exactly this often.
constexpr int kLists = 20;

// Writes a file and makes the folders above it. The path must be absolute: the search starts at
// index 1 to skip the leading slash, so /sys/block/md2/size makes /sys, /sys/block and
// /sys/block/md2 in turn. mkdir fails on folders that exist, which is expected; one that is really
// missing shows up when the open fails.
bool WriteText(const std::string &path, const std::string &text)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that the descriptor is released even after a short write, which counts
    // as a failure.
    return close(fd) == 0 && ok;
}

// Writes the map and the sysfs files from the same loop, so both sides find the same arrays. The
// first write that fails clears ok, which ends the loops and makes the result false.
bool WriteBox(int arrays)
{
    bool ok =
        WriteText("/etc.defaults/vemoinfo.conf",
                  "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\nsupportraid=\"yes\"\n");
    std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n";
    for (int i = 0; ok && i < arrays; i++) {
        // Array numbers start at 2 and volumes at 1: i = 0 gives md2 on /volume1, i = 1 gives md3
        // on /volume2.
        const std::string md = "md" + std::to_string(2 + i), dev = "/dev/" + md,
                          vol = "/volume" + std::to_string(i + 1);
        map += "<space path=\"" + dev + "\" reference=\"" + vol + "\" >\n<device>\n<raid path=\"" + dev +
               "\" uuid=\"uuid-" + md +
               "\" level=\"raid1\" version=\"1.2\">\n</raid>\n</device>\n<reference>\n<volume path=\"" + vol +
               "\" dev_path=\"" + dev + "\">\n</volume>\n</reference>\n</space>\n";
        const std::string dir = "/sys/block/" + md;
        ok = WriteText(dir + "/size", "2048\n") && WriteText(dir + "/md/level", "raid1\n") &&
             WriteText(dir + "/md/raid_disks", "2\n") && WriteText(dir + "/md/metadata_version", "1.2\n") &&
             WriteText(dir + "/md/array_state", "clean\n") && WriteText(dir + "/md/sync_action", "idle\n") &&
             WriteText(dir + "/md/sync_completed", "none\n") && WriteText(dir + "/md/component_size", "1024\n") &&
             WriteText(dir + "/md/degraded", "0\n") && WriteText(dev, "");
        // Two members for each array, on sda and sdb, with slots 0 and 1. The partition number
        // follows the array: md2 has dev-sda5 and dev-sdb5, md3 has dev-sda6 and dev-sdb6.
        for (int m = 0; ok && m < 2; m++) {
            const std::string member =
                dir + "/md/dev-sd" + std::string(1, static_cast<char>('a' + m)) + std::to_string(5 + i);
            ok = WriteText(member + "/state", "in_sync\n") && WriteText(member + "/slot", std::to_string(m) + "\n");
        }
    }
    // The map goes last, and only when everything it names has been written.
    return ok && WriteText("/tmp/space/space_mapping.xml", map + "</spaces>\n");
}

// A single read of up to 4096 bytes, enough for the short attributes written above. A file that is
// missing, unreadable or empty gives an empty string.
std::string ReadSmall(const std::string &path)
{
    char buf[4096];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// The peer: the arrays named in the map, each with its level, disks,
// state, size and members (state and slot).
size_t PlainParse()
{
    std::string map;
    {
        // Reads on until the end, as the map may be larger than the buffer. If it cannot be opened
        // the text stays empty and the function returns 0, which Cases takes as a failure.
        int fd = open("/tmp/space/space_mapping.xml", O_RDONLY | O_CLOEXEC);
        char buf[65536];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) map.append(buf, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
    }
    size_t seen = 0;
    const std::string tag = "<raid path=\"/dev/";
    // The tag matches only the raid element, not the space or volume elements that name the same
    // device, so each array is met once.
    for (size_t at = map.find(tag); at != std::string::npos; at = map.find(tag, at + 1)) {
        // Takes the name up to the closing quote: /dev/md2 in the map leads to /sys/block/md2.
        const size_t start = at + tag.size(), end = map.find('"', start);
        const std::string dir = "/sys/block/" + map.substr(start, end - start);
        std::string all;
        for (const char *f : {"/md/level", "/md/raid_disks", "/md/metadata_version", "/md/array_state", "/md/degraded",
                              "/md/sync_action", "/md/component_size", "/size"})
            all += ReadSmall(dir + f);
        if (DIR *d = opendir((dir + "/md").c_str())) {
            while (struct dirent *e = readdir(d)) {
                // Passes over the array's own attributes and the dot entries; only member folders
                // begin with dev-.
                if (strncmp(e->d_name, "dev-", 4) != 0) continue;
                all += ReadSmall(dir + "/md/" + e->d_name + "/state");
                all += ReadSmall(dir + "/md/" + e->d_name + "/slot");
            }
            closedir(d);
        }
        // An array counts if at least one of its files gave text, so the total can be checked
        // against the number written.
        seen += all.size() > 0;
    }
    return seen;
}

int Cases(int repeats)
{
    // Sizes must rise: WriteBox removes nothing, so a smaller size after a larger one would leave
    // arrays in /sys that the new map does not name.
    for (int arrays : {16, 64, 256}) {
        if (!WriteBox(arrays)) {
            fprintf(stderr, "space case: the box could not be written\n");
            return 1;
        }
        std::vector<double> a, b, pa, pb;
        for (int r = 0; r < repeats; r++) {
            // Ours and the peer take turns within each repeat, so a slow spell of the machine
            // tends to fall on both.
            bench::ChildRun ours = bench::InChild([&] {
                for (int i = 0; i < kLists; i++) {
                    SPACE_FILTER filter{};
                    SPACE_INFO *list = nullptr;
                    const int n = space_info_enum(&filter, &list);
                    // Freed before the count is compared, so a wrong count does not skip it.
                    space_info_free(list);
                    if (n != arrays) return 1;
                }
                return 0;
            });
            bench::ChildRun peer = bench::InChild([&] {
                for (int i = 0; i < kLists; i++)
                    if (PlainParse() != static_cast<size_t>(arrays)) return 1;
                return 0;
            });
            // A negative time marks a failed child. One failure ends all the cases, since the
            // medians would otherwise include it.
            if (ours.seconds < 0 || peer.seconds < 0) {
                fprintf(stderr, "space case: the %s failed\n", ours.seconds < 0 ? "listing" : "plain parser");
                return 1;
            }
            // With 256 arrays the divisor is 20 * 256 = 5120, so a run of 0.512 s becomes 0.0001 s
            // per array. Peak memory is not divided.
            a.push_back(ours.seconds / (kLists * arrays));
            b.push_back(peer.seconds / (kLists * arrays));
            pa.push_back(static_cast<double>(ours.peakKiB));
            pb.push_back(static_cast<double>(peer.peakKiB));
        }
        bench::PrintRowPeak("space_info_enum, per array of " + std::to_string(arrays) + " (vs plain parser)",
                            bench::Median(a), bench::Median(b), bench::Median(pa), bench::Median(pb));
    }
    return 0;
}

}  // namespace

void SpaceCases(int repeats)
{
    // The sandbox is required, because WriteBox writes under /dev, /sys and /etc.defaults.
    bench::InSandbox("space case", [&] { return Cases(repeats); });
}
