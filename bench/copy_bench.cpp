// The copy engine against cp -a on the machine's own disk: trees of small
// files (VEMOCopyDirectory) and one large file (VEMOCopyFile), each at three
// sizes, in a folder of its own under /var/tmp. Every run copies into a
// fresh destination (the last one removed untimed); the source is read once
// before, so the runs compare warm copies.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "copy_bench.h"
#include "vemo_copy.h"

namespace {

using bench::RunProgram;

bool WriteBytes(const std::string &path, size_t size, unsigned seed)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<unsigned char> buf(std::min<size_t>(size, 1 << 20));
    bool ok = true;
    for (size_t left = size; ok && left > 0;) {
        for (auto &c : buf) c = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
        size_t n = std::min(left, buf.size());
        ok = write(fd, buf.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    return close(fd) == 0 && ok;
}

// A tree of `files` small files, 100 to a folder.
bool MakeTree(const std::string &root, int files)
{
    if (mkdir(root.c_str(), 0755) != 0) return false;
    for (int i = 0; i < files; i++) {
        std::string dir = root + "/d" + std::to_string(i / 100);
        if (i % 100 == 0 && mkdir(dir.c_str(), 0755) != 0) return false;
        if (!WriteBytes(dir + "/f" + std::to_string(i) + ".txt", 64 + i % 900, static_cast<unsigned>(i))) return false;
    }
    return true;
}

// Reads every file under path once (the page cache holds them after).
void Warm(const std::string &path)
{
    RunProgram({"/bin/sh", "-c", "find '" + path + "' -type f -exec cat {} + >/dev/null"});
}

// Ours and cp -a copying src to a fresh dst each, interleaved.
void CopyCase(const std::string &name, int repeats, const std::string &src, const std::string &dst, bool tree)
{
    std::vector<double> a, b, fa, fb;
    for (int i = 0; i < repeats; i++) {
        RunProgram({"/bin/rm", "-rf", dst});
        bench::ChildRun ours = bench::InChild([&] {
            VEMO_COPY_OPTION opt{};
            opt.overwrite = 1;
            opt.keepOwner = 1;
            opt.noMediaIndex = 1;
            int rc =
                tree ? VEMOCopyDirectory(src.c_str(), dst.c_str(), &opt) : VEMOCopyFile(src.c_str(), dst.c_str(), &opt);
            return rc == 0 ? 0 : 1;
        });
        RunProgram({"/bin/rm", "-rf", dst});
        bench::ChildRun peer = bench::InChild([&] { return RunProgram({"/bin/cp", "-a", src, dst}); });
        if (ours.seconds < 0 || peer.seconds < 0) {
            fprintf(stderr, "copy case (%s): the %s failed\n", name.c_str(), ours.seconds < 0 ? "copy" : "cp -a");
            return;
        }
        a.push_back(ours.seconds);
        fa.push_back(ours.faults);
        b.push_back(peer.seconds);
        fb.push_back(peer.faults);
    }
    RunProgram({"/bin/rm", "-rf", dst});
    bench::PrintRow(name, bench::Median(a), bench::Median(b), bench::Median(fa), bench::Median(fb));
}

}  // namespace

void CopyCases(int repeats)
{
    char top[] = "/var/tmp/vemo-copy-bench-XXXXXX";
    if (!mkdtemp(top)) {
        printf("copy cases skipped: no folder under /var/tmp\n");
        return;
    }
    const std::string dir = top;
    for (int files : {1000, 10000, 30000}) {
        const std::string src = dir + "/tree";
        if (!MakeTree(src, files)) {
            printf("copy cases skipped: the tree could not be made\n");
            break;
        }
        Warm(src);
        CopyCase("copy tree, " + std::to_string(files) + " small files (vs cp -a)", repeats, src, dir + "/tree.copy",
                 true);
        RunProgram({"/bin/rm", "-rf", src});
    }
    for (size_t mib : {64, 256, 1024}) {
        const std::string src = dir + "/large";
        if (!WriteBytes(src, mib << 20, 2463534242u)) {
            printf("copy cases skipped: the large file could not be made\n");
            break;
        }
        Warm(src);
        CopyCase("copy file, " + std::to_string(mib) + " MiB (vs cp -a)", repeats, src, dir + "/large.copy", false);
        unlink(src.c_str());
    }
    RunProgram({"/bin/rm", "-rf", dir});
}
