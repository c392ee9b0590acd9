// Whole-file reads with a limit, and regular files opened without following
// a link: what each gives for a file, a link, a FIFO and a folder.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_file.h"
#include "testkit.h"

using namespace vemo::test;

namespace {

const char kDir[] = "/tmp/filetest";
const std::string kFile = std::string(kDir) + "/file";
const std::string kLink = std::string(kDir) + "/link";
const std::string kFifo = std::string(kDir) + "/fifo";
const std::string kSub = std::string(kDir) + "/sub";
const std::string kMissing = std::string(kDir) + "/missing";

void Fixture(const std::string &content)
{
    RemoveTree(kDir);
    MakeDirs(kSub);
    WriteFile(kFile, content, 0600);
    ASSERT_EQ(symlink(kFile.c_str(), kLink.c_str()), 0);
    ASSERT_EQ(mkfifo(kFifo.c_str(), 0600), 0);
}

}  // namespace

TEST(WholeFile, ReadsUpToTheLimit)
{
    // Larger than one read of the helper, to cross its buffer's edge.
    const std::string big(40000, 'x');
    struct Case {
        std::string content;
        size_t limit;
        bool ok;
    } cases[] = {
        {"", 0, true},
        {"abc", 3, true},
        {"abc", 2, false},
        {big, big.size(), true},
        {big, big.size() - 1, false},
        {std::string("a\0b", 3), SIZE_MAX, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.content.size()) + " bytes, limit " + std::to_string(c.limit));
        Fixture(c.content);
        std::string out = "left over";
        errno = 0;
        EXPECT_EQ(vemo::ReadWholeFile(kFile.c_str(), out, c.limit), c.ok);
        EXPECT_EQ(out, c.ok ? c.content : "");
        if (!c.ok) {
            EXPECT_EQ(errno, EFBIG);
        }
    }

    Fixture("through\n");
    std::string out;
    EXPECT_TRUE(vemo::ReadWholeFile(kLink.c_str(), out));
    EXPECT_EQ(out, "through\n");
    errno = 0;
    EXPECT_FALSE(vemo::ReadWholeFile(kMissing.c_str(), out));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(vemo::ReadWholeFile(kSub.c_str(), out));
    EXPECT_EQ(errno, EISDIR);

    // From where the descriptor stands.
    vemo::UniqueFd fd(open(kFile.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(lseek(fd.get(), 4, SEEK_SET), 4);
    EXPECT_TRUE(vemo::ReadWholeFd(fd.get(), out));
    EXPECT_EQ(out, "ugh\n");
}

TEST(RegularNoFollow, OnlyARegularFileAtTheNameOpens)
{
    Fixture("text\n");
    struct Case {
        std::string path;
        int err;  // 0: opens
    } cases[] = {
        {kFile, 0}, {kLink, ELOOP}, {kFifo, EINVAL}, {kSub, EINVAL}, {kMissing, ENOENT}, {"/dev/null", EINVAL},
    };
    for (const Case &c : cases) {
        for (int flags : {O_RDONLY, O_RDONLY | O_NONBLOCK, O_RDWR}) {
            SCOPED_TRACE(c.path + " flags " + std::to_string(flags));
            struct stat st {};
            errno = 0;
            // A FIFO without a writer would block a plain open here.
            vemo::UniqueFd fd = vemo::OpenRegularNoFollow(c.path.c_str(), flags, &st);
            EXPECT_EQ(fd.valid(), c.err == 0);
            if (c.err) {
                // A folder refuses write access in the open itself.
                EXPECT_EQ(errno, c.path == kSub && flags == O_RDWR ? EISDIR : c.err);
                continue;
            }
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_size, 5);
            const int fl = fcntl(fd.get(), F_GETFL);
            EXPECT_EQ(fl & O_ACCMODE, flags & O_ACCMODE);
            EXPECT_EQ(fl & O_NONBLOCK, flags & O_NONBLOCK);
            EXPECT_NE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
        }
    }

    // The same below a folder held open; O_TRUNC empties the file it opens
    // and leaves a link's target alone.
    vemo::UniqueFd dir(open(kDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir.valid());
    EXPECT_FALSE(vemo::OpenRegularNoFollowAt(dir.get(), "link", O_WRONLY | O_TRUNC).valid());
    EXPECT_EQ(ReadFile(kFile).value_or("(none)"), "text\n");
    EXPECT_FALSE(vemo::OpenRegularNoFollowAt(dir.get(), "fifo", O_WRONLY).valid());
    EXPECT_TRUE(vemo::OpenRegularNoFollowAt(dir.get(), "file", O_WRONLY | O_TRUNC).valid());
    EXPECT_EQ(ReadFile(kFile).value_or("(none)"), "");
}
