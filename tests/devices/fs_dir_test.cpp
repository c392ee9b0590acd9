// Directory helpers: creating a path with its parents, summing a tree.
#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testkit.h"
#include "vemo_fs.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Uses lstat so that a symbolic link reports itself and not its target; the link test below
// depends on that.
mode_t ModeOf(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

}  // namespace

TEST(FSMkdirP, CreatesParentsWithModeAndOwner)
{
    // Under this mask a plain mkdir with 0770 would give 0750. The test expects 0770 on each
    // level, so the mode has to be applied regardless of the mask.
    umask(022);
    char *end = nullptr;
    const char *path = "/volume1/@database/svc/data";
    ASSERT_EQ(fs_mkdir_p(path, &end, 0, 1024, 100, 0770), 0);
    // On success the end pointer stands at the end of the path, here on its closing zero byte.
    EXPECT_EQ(end, path + strlen(path));
    for (const char *p : {"/volume1", "/volume1/@database", "/volume1/@database/svc", path}) {
        struct stat st;
        ASSERT_EQ(stat(p, &st), 0) << p;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0770u) << p;  // exact, not under the umask
        EXPECT_EQ(st.st_uid, 1024u) << p;
        EXPECT_EQ(st.st_gid, 100u) << p;
    }
    EXPECT_EQ(umask(022), 022u);  // put back

    // Default mode under the umask, only uid given (gid the caller's).
    ASSERT_EQ(fs_mkdir_p("/tmp/m/n/", &end, 0, 1025, static_cast<gid_t>(-1), static_cast<mode_t>(-1)), 0);
    // No mode was given, so 0777 less the mask 022 leaves 0755.
    EXPECT_EQ(ModeOf("/tmp/m/n") & 07777, 0755u);
    struct stat st;
    ASSERT_EQ(stat("/tmp/m/n", &st), 0);
    EXPECT_EQ(st.st_uid, 1025u);
    EXPECT_EQ(st.st_gid, getegid());
    // With a trailing slash the pointer stops on that slash, right after the last name.
    EXPECT_EQ(*end, '/');

    // Existing directories are left as they are.
    ASSERT_EQ(chmod("/tmp/m", 0700), 0);
    // The mode goes to new directories only: /tmp/m keeps its 0700 and just the new "o" gets 0711.
    // An id of -1 means that none is given.
    ASSERT_EQ(fs_mkdir_p("/tmp/m/n/o", nullptr, 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0711), 0);
    EXPECT_EQ(ModeOf("/tmp/m") & 07777, 0700u);
    EXPECT_EQ(ModeOf("/tmp/m/n/o") & 07777, 0711u);

    // Relative paths start at the current directory.
    ASSERT_EQ(chdir("/tmp"), 0);
    // The doubled slash in the path below counts as one and makes no empty component.
    ASSERT_EQ(
        fs_mkdir_p("rel//a/b", nullptr, 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1), static_cast<mode_t>(-1)), 0);
    EXPECT_TRUE(S_ISDIR(ModeOf("/tmp/rel/a/b")));
}

TEST(FSMkdirP, NonDirectoryInTheWay)
{
    WriteFile("/tmp/a/b", "file");
    const char *path = "/tmp/a/b/c";
    char *end = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_mkdir_p(path, &end, 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1), static_cast<mode_t>(-1)), -1);
    // A file in the middle of the path gives ENOTDIR, while a file as the last component, further
    // down, gives EEXIST and another library code.
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_PATH_COMPONENT);
    // After a failure the pointer stands just behind the component in the way, so the caller can
    // tell that /tmp/a/b was the obstacle.
    EXPECT_EQ(end, path + strlen("/tmp/a/b"));
    EXPECT_EQ(*end, '/');

    WriteFile("/tmp/x/last", "file");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(
        fs_mkdir_p("/tmp/x/last", nullptr, 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1), static_cast<mode_t>(-1)),
        -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_EXISTS);

    // With the replace flag the file gives way to a directory.
    ASSERT_EQ(fs_mkdir_p(path, &end, 1, static_cast<uid_t>(-1), static_cast<gid_t>(-1), static_cast<mode_t>(-1)), 0);
    EXPECT_TRUE(S_ISDIR(ModeOf("/tmp/a/b")));
    EXPECT_TRUE(S_ISDIR(ModeOf("/tmp/a/b/c")));
}

TEST(FSMkdirP, RefusesAPlantedSymbolicLink)
{
    MakeDirs("/etc/target");
    MakeDirs("/volume1/share");
    ASSERT_EQ(symlink("/etc/target", "/volume1/share/link"), 0);
    ASSERT_EQ(symlink("/etc/target", "/volume1/share/last"), 0);

    const char *path = "/volume1/share/link/sub";
    char *end = nullptr;
    VLIBCErrorStateSetCode(0);
    // Run with and without the replace flag: it lets a directory take the place of a file, but
    // must not do so for a link.
    for (int replace : {0, 1}) {
        EXPECT_EQ(fs_mkdir_p(path, &end, replace, 1024, 100, 0777), -1);
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_PATH_COMPONENT);
        EXPECT_EQ(end, path + strlen("/volume1/share/link"));
        // A link as the last component is refused too, although it leads to an existing directory.
        EXPECT_EQ(fs_mkdir_p("/volume1/share/last", nullptr, replace, 1024, 100, 0777), -1);
    }
    // Nothing was made, replaced or given away through the links.
    EXPECT_FALSE(Exists("/etc/target/sub"));
    EXPECT_TRUE(S_ISLNK(ModeOf("/volume1/share/link")));
    EXPECT_TRUE(S_ISLNK(ModeOf("/volume1/share/last")));
    struct stat st;
    ASSERT_EQ(stat("/etc/target", &st), 0);
    // The calls asked for owner 1024, so a change of owner that followed the link would show here.
    EXPECT_EQ(st.st_uid, 0u);
}

TEST(FSMkdirP, BadArguments)
{
    SyslogCapture log;
    char *end = nullptr;
    // Kept in a variable so that the end pointer can be compared with the very address passed in.
    const char *empty = "";
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_mkdir_p(empty, &end, 0, 0, 0, 0755), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(end, empty);
    EXPECT_TRUE(log.Contains("Invaild Argument (0 != *szPath)=[0]"));
    EXPECT_EQ(fs_mkdir_p(nullptr, &end, 0, 0, 0, 0755), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szPath)=[0]"));
}

TEST(FSFullDirSize, SumsRegularFilesWithoutFollowingLinks)
{
    // The visible files make 1000 + 200 + 30 = 1230. Hidden files, and files below hidden
    // directories, don't count, and their sizes differ so that a wrong total tells which one
    // slipped in: 6230 would mean .hidden.
    WriteTree("/tmp/tree", {{"a", std::string(1000, 'a')},
                            {"sub/b", std::string(200, 'b')},
                            {"sub/deeper/c", std::string(30, 'c')},
                            {".hidden", std::string(5000, 'h')},
                            {".hiddendir/d", std::string(7000, 'd')},
                            {"sub/.e", std::string(9000, 'e')}});
    // Lies outside the tree and can be reached only through the link; following it would add
    // 100000.
    WriteFile("/tmp/big", std::string(100000, 'x'));
    ASSERT_EQ(symlink("/tmp/big", "/tmp/tree/link-to-file"), 0);
    // Points back to the top of the tree, so a walk that followed links would go round in circles.
    ASSERT_EQ(symlink("/tmp/tree", "/tmp/tree/sub/loop"), 0);
    // Sets a known current directory; the check after the sums shows that the walk leaves it
    // unchanged.
    ASSERT_EQ(chdir("/"), 0);

    EXPECT_EQ(fs_get_full_dir_size("/tmp/tree"), 1230u);
    EXPECT_EQ(fs_get_full_dir_size("/tmp/tree/"), 1230u);
    char cwd[256];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_STREQ(cwd, "/");

    // A bind mount of an ancestor inside the tree does not make it endless.
    MakeDirs("/tmp/tree/sub/again");
    // The mount shows the same files a second time below sub/again; counting them again would give
    // 2460.
    ASSERT_EQ(mount("/tmp/tree", "/tmp/tree/sub/again", nullptr, MS_BIND, nullptr), 0);
    EXPECT_EQ(fs_get_full_dir_size("/tmp/tree"), 1230u);
}

TEST(FSFullDirSize, OnlyHiddenFilesAndBadPaths)
{
    WriteFile("/tmp/only/.hidden", "12345");
    // Here 0 is a true total. It is also what a failure returns, so a caller has to look at the
    // error code to tell the two apart, as the next checks do.
    EXPECT_EQ(fs_get_full_dir_size("/tmp/only"), 0u);
    WriteFile("/tmp/plain", "12345");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_get_full_dir_size("/tmp/plain"), 0u);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_VOLUME);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_get_full_dir_size(""), 0u);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(fs_get_full_dir_size(nullptr), 0u);
}
