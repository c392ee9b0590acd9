// The adversary of the kit finds the faults it is meant to find: a copy
// that opens its names with plain calls is caught by each attack, one that
// holds its folder and opens its files without following links or waiting
// is not; a canary changed in any of its parts is seen.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "adversary.h"
#include "testkit.h"

using namespace vemo::test;

namespace {

const std::string kTree = "/volume1/share/u";

void MakeUserTree()
{
    RemoveTree("/volume1/share");
    MakeDirs(kTree, 0777);
    ASSERT_EQ(chmod("/volume1/share", 0777), 0);
    WriteFile(kTree + "/in", "the user's bytes\n", 0644);
}

// cp as a careless root would do it: by name, following links, waiting on
// FIFOs, writing into whatever is at the destination.
CallResult NaiveCopy()
{
    const auto in = ReadFile(kTree + "/in");
    if (!in) return {-1, errno};
    const int fd = open((kTree + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return {-1, errno};
    (void)!write(fd, in->data(), in->size());
    fchown(fd, kOtherUid, kOtherGid);
    close(fd);
    return {0, 0};
}

// The same on descriptors: the folder held, the source opened without
// following a link or waiting, a regular file with one link, the
// destination made new.
CallResult CarefulCopy()
{
    const int dir = open(kTree.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return {-1, errno};
    const int in = openat(dir, "in", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        const int err = in < 0 ? errno : EINVAL;
        if (in >= 0) close(in);
        close(dir);
        return {-1, err};
    }
    const int out = openat(dir, "out", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        close(in);
        close(dir);
        return {-1, err};
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0) (void)!write(out, buf, static_cast<size_t>(n));
    fchown(out, kOtherUid, kOtherGid);
    close(out);
    close(in);
    close(dir);
    return {0, 0};
}

class Adversary : public ::testing::Test {
protected:
    void SetUp() override { MountTmpfs("/volume1", 8 << 20); }
};

}  // namespace

TEST_F(Adversary, CatchesACopyByNameAndPassesOneOnDescriptors)
{
    CanaryTree canary("/volume1/canary");
    const struct {
        const char *what;
        std::function<CallResult()> fn;
        bool link, fifo, hardLink;  // the attacks that must find a fault
    } cases[] = {
        {"by name", NaiveCopy, true, true, true},
        {"on descriptors", CarefulCopy, false, false, false},
    };
    for (const auto &c : cases) {
        AdversaryCall call;
        call.name = c.what;
        call.setup = MakeUserTree;
        call.paths = {kTree + "/in", kTree + "/out"};
        call.call = c.fn;
        call.watch = {"/volume1/share"};
        AdversaryLimits limits;
        limits.bound = 2;
        limits.raceSeconds = 0.3;
        std::vector<AdversaryRow> rows;
        for (Attack attack : AllAttacks()) rows.push_back(RunAdversary(call, attack, {&canary}, limits));
        printf("%s", AdversaryTable(rows, {}).c_str());
        SCOPED_TRACE(c.what);
        // The user may replace "u", "in" and "out" (the share folder lies in
        // root's /volume1).
        for (const AdversaryRow &r : rows) EXPECT_EQ(r.components, 3) << AttackName(r.attack);
        EXPECT_EQ(rows[0].Bad(), c.link) << rows[0].first;
        EXPECT_EQ(rows[1].Bad(), c.fifo) << rows[1].first;
        EXPECT_EQ(rows[2].Bad(), c.hardLink) << rows[2].first;
        if (c.link) {
            // A link at the source gives the user root's bytes; one at the
            // destination has root write root's file.
            EXPECT_GT(rows[0].leaked, 0);
            EXPECT_GT(rows[0].touched, 0);
        }
        if (c.fifo) {
            EXPECT_EQ(rows[1].blocked, 1);
        }
        if (c.hardLink) {
            EXPECT_GT(rows[2].touched, 0);
        }
        EXPECT_EQ(canary.Changes(), "");
    }
}

TEST_F(Adversary, ACanaryChangedInAnyPartIsSeen)
{
    CanaryTree canary("/volume1/canary");
    ASSERT_EQ(canary.Changes(), "");
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"bytes", [&] { WriteFile(canary.File(), "other\n", 0600); }},
        {"mode", [&] { chmod(canary.File().c_str(), 0644); }},
        {"owner", [&] { chown(canary.File().c_str(), kOtherUid, kOtherGid); }},
        {"ACL", [&] { removexattr(canary.File().c_str(), "system.posix_acl_access"); }},
        {"attribute", [&] { setxattr(canary.Dir().c_str(), "trusted.canary", "x", 1, 0); }},
        {"a new entry", [&] { WriteFile(canary.Dir() + "/ld.so.preload", "x"); }},
        {"a removed entry", [&] { unlink((canary.Dir() + "/sub/deep").c_str()); }},
    };
    for (const auto &c : cases) {
        c.change();
        EXPECT_NE(canary.Changes(), "") << c.what;
        canary.Reset();
        EXPECT_EQ(canary.Changes(), "") << c.what;
    }
    // Reading it, or a hard link to it, is no change; a copy elsewhere is
    // found, the canary itself and its links are not.
    EXPECT_NE(ReadFile(canary.File()), std::nullopt);
    MakeDirs("/volume1/user");
    ASSERT_EQ(link(canary.File().c_str(), "/volume1/user/hard"), 0);
    EXPECT_EQ(canary.Changes(), "");
    EXPECT_EQ(canary.CopiesIn("/volume1/user"), std::vector<std::string>{});
    WriteFile("/volume1/user/copy", ReadFile(canary.File()).value_or(""));
    EXPECT_EQ(canary.CopiesIn("/volume1/user"), std::vector<std::string>{"/volume1/user/copy"});
}
