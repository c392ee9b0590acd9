// Folders opened without following links on the way, and the descriptor
// path a program run by this process works in.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_run.h"
#include "testkit.h"

using namespace vemo::test;

TEST(DirFd, OpensOnlyAPathWithoutLinks)
{
    WriteFile("/srv/walk/real/inner/file", "x");
    ASSERT_EQ(symlink("/srv/walk/real", "/srv/walk/link"), 0);
    ASSERT_EQ(symlink("inner", "/srv/walk/real/last"), 0);
    struct {
        const char *path;
        int err;  // 0: opened
    } cases[] = {
        {"/srv/walk/real/inner", 0},
        {"//srv/walk//real/inner/", 0},
        {"/srv/walk/link/inner", ENOTDIR},
        {"/srv/walk/real/last", ENOTDIR},
        {"/srv/walk/real/inner/file", ENOTDIR},
        {"/srv/walk/missing", ENOENT},
        {"/srv/walk/real/../real", EINVAL},
        {"/srv/walk/./real", EINVAL},
        {"srv/walk/real", EINVAL},
        {"", EINVAL},
    };
    struct stat want;
    ASSERT_EQ(stat("/srv/walk/real/inner", &want), 0);
    for (const auto &c : cases) {
        errno = 0;
        vemo::UniqueFd fd = vemo::OpenDirNoLinks(c.path);
        EXPECT_EQ(fd.valid(), c.err == 0) << c.path;
        if (c.err != 0) {
            EXPECT_EQ(errno, c.err) << c.path;
            continue;
        }
        struct stat st;
        ASSERT_EQ(fstat(fd.get(), &st), 0);
        EXPECT_EQ(st.st_ino, want.st_ino) << c.path;
    }
}

TEST(DirFd, ProgramWorksInTheHeldFolderAfterARename)
{
    MakeDirs("/srv/held/dir");
    vemo::UniqueFd fd = vemo::OpenDirNoLinks("/srv/held/dir");
    ASSERT_TRUE(fd.valid());
    // The name now leads elsewhere; the program still works in the folder held.
    ASSERT_EQ(rename("/srv/held/dir", "/srv/held/moved"), 0);
    MakeDirs("/srv/other");
    ASSERT_EQ(symlink("/srv/other", "/srv/held/dir"), 0);
    const std::string cwd = vemo::ProcessDescriptorPath(fd.get());
    vemo::RunOptions opt;
    opt.cwd = cwd.c_str();
    ASSERT_EQ(vemo::RunCommand({"/bin/touch", "made"}, opt), 0);
    EXPECT_TRUE(Exists("/srv/held/moved/made"));
    EXPECT_FALSE(Exists("/srv/other/made"));
}
