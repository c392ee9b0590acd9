// The SDK as the box's image takes it: `cmake --install` into a staging
// tree, then a caller of the SDK (a C program of the box, of this build's
// target) built against that tree through pkg-config and run, and each
// installed header compiled alone with the same flags.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vlibc_stat.h"

using namespace vemo::test;

namespace {

const std::string kImage = "/tmp/image";

// Runs argv with its output (and errors) in *out; the exit status.
int RunTool(const std::vector<std::string> &argv, std::string *out)
{
    vemo::RunOptions opt;
    opt.output = out;
    opt.merge_stderr = true;
    return vemo::RunCommand(argv, opt);
}

// The caller: reads the extended stat record of its argument and prints
// what a 32-bit program sees of it, then the code of a failing call.
const char kCaller[] = R"(#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "vlibc_error.h"
#include "vlibc_stat.h"

int main(int argc, char **argv)
{
    VEMOStat st;
    memset(&st, 0, sizeof st);
    if (argc != 3 || VLIBCFileStat(argv[1], VEMOST_STAT | VEMOST_CRTIME, &st) != 0) return 1;
    printf("record %u crtime@%u extra@%u size %lld crtime %ld mtime %ld pointer %u\n", (unsigned)sizeof st,
           (unsigned)offsetof(VEMOStat, st_crtim), (unsigned)offsetof(VEMOStat, st_extra0), (long long)st.st_size,
           (long)st.st_crtim.tv_sec, (long)st.st_mtime, (unsigned)sizeof(void *));
    memset(&st, 0, sizeof st);
    int rc = VLIBCFileStat(argv[2], VEMOST_STAT, &st);
    printf("missing %d 0x%04X\n", rc, (unsigned)VLIBCErrorStateCode());
    return 0;
}
)";

}  // namespace

TEST(Install, ACallerBuildsAgainstTheInstalledSdk)
{
    std::string out;
    ASSERT_EQ(RunTool({"/usr/bin/env", "DESTDIR=" + kImage, "cmake", "--install", BinaryDir()}, &out), 0) << out;
#if defined(__i386__)
    const std::string arch = "i386-linux-gnu";
    std::vector<std::string> cc = {"gcc", "-m32", "-march=i686"};
#else
    const std::string arch = "x86_64-linux-gnu";
    std::vector<std::string> cc = {"gcc"};
#endif
#if defined(__SANITIZE_ADDRESS__)
    // The sanitized build's archives need the sanitizers' run-time in the
    // caller too.
    cc.push_back("-fsanitize=address,undefined");
#endif
    // Where the build's prefix put the library folder (lib, or lib/<arch>
    // under /usr).
    std::string lib;
    for (const auto &e : std::filesystem::recursive_directory_iterator(kImage))
        if (e.path().filename() == "libvemosdk.a") lib = e.path().parent_path();
    ASSERT_FALSE(lib.empty());
    const std::string prefix = std::filesystem::path(lib).parent_path().filename() == "lib"
                                   ? std::filesystem::path(lib).parent_path().parent_path().string()
                                   : std::filesystem::path(lib).parent_path().string();
    for (const std::string &path :
         {prefix + "/bin/updater", prefix + "/include/vemo/vlibc_stat.h", prefix + "/include/vemo/vemo_share.h",
          lib + "/libvemocore.a", lib + "/pkgconfig/vemosdk.pc"})
        EXPECT_TRUE(Exists(path)) << path;
    // The helpers of the SDK's own folders are not part of it.
    EXPECT_FALSE(Exists(prefix + "/include/vemo/private"));

    // A caller of the SDK built from the installed tree alone.
    std::string flags;
    ASSERT_EQ(RunTool({"/usr/bin/env", "PKG_CONFIG_PATH=" + lib + "/pkgconfig",
                       "PKG_CONFIG_LIBDIR=/usr/lib/" + arch + "/pkgconfig:/usr/share/pkgconfig", "pkg-config",
                       "--cflags", "--libs", "vemosdk"},
                      &flags),
              0)
        << flags;
    EXPECT_NE(flags.find("-lvemosdk"), std::string::npos) << flags;
    auto add_words = [](std::vector<std::string> *argv, const std::string &words) {
        size_t at = 0;
        while ((at = words.find_first_not_of(" \n", at)) != std::string::npos) {
            size_t end = words.find_first_of(" \n", at);
            argv->push_back(words.substr(at, end - at));
            at = end;
        }
    };
    WriteFile("/tmp/caller.c", kCaller);
    std::vector<std::string> argv = cc;
    argv.insert(argv.end(), {"-Wall", "-Werror", "-o", "/tmp/caller", "/tmp/caller.c"});
    add_words(&argv, flags);
    ASSERT_EQ(RunTool(argv, &out), 0) << out;

    // Every installed header compiles alone in a C caller with the SDK's
    // flags: a header made of parts finds each part installed, and each part
    // includes what its declarations need.
    std::string cflags;
    ASSERT_EQ(RunTool({"/usr/bin/env", "PKG_CONFIG_PATH=" + lib + "/pkgconfig",
                       "PKG_CONFIG_LIBDIR=/usr/lib/" + arch + "/pkgconfig:/usr/share/pkgconfig", "pkg-config",
                       "--cflags", "vemosdk"},
                      &cflags),
              0)
        << cflags;
    std::vector<std::string> headers = cc;
    headers.insert(headers.end(), {"-Wall", "-Werror", "-fsyntax-only"});
    add_words(&headers, cflags);
    std::filesystem::create_directories("/tmp/headers");
    size_t units = 0;
    for (const auto &e : std::filesystem::directory_iterator(prefix + "/include/vemo")) {
        if (e.path().extension() != ".h") continue;
        const std::string unit = "/tmp/headers/" + e.path().stem().string() + ".c";
        WriteFile(unit, "#include \"" + e.path().filename().string() + "\"\n");
        headers.push_back(unit);
        units++;
    }
    ASSERT_GT(units, 1u);
    out.clear();
    EXPECT_EQ(RunTool(headers, &out), 0) << out;

    // A file past 4 GiB with a creation time older than its other times.
    WriteFile("/tmp/data", "");
    ASSERT_EQ(truncate("/tmp/data", (off_t(5) << 30) + 1), 0);
    VEMOTimeSpec times[3] = {{2000000000, 0}, {2000000000, 0}, {1500000000, 0}};
    ASSERT_EQ(VLIBCFileUTime("/tmp/data", VEMO_UTIME_ATIME_MTIME | VEMO_UTIME_CRTIME, times), 0);
    out.clear();
    ASSERT_EQ(RunTool({"/tmp/caller", "/tmp/data", "/tmp/none"}, &out), 0) << out;
    EXPECT_EQ(out, "record 116 crtime@96 extra@104 size 5368709121 crtime 1500000000 mtime 2000000000 pointer " +
                       std::to_string(sizeof(void *)) + "\nmissing -1 0x0A00\n");
}
