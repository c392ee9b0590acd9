// The share-to-share backup watches: which tools run after a share change
// or before a delete.
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_info.h"

using namespace vemo::test;

namespace {

// Checks which of the three share-backup tools run, and with what arguments, when a share changes
// or is deleted. Rec builds a share record, Tools puts recording fakes in place of the tools, and
// All turns their command lines into one list to compare. An update compares the old and new
// record: a new name, path or encryption state runs rm and add, and newly gained auto-decryption
// runs sync. The support_s2s key must be written before the calls, as it decides whether tools run
// at all.
struct Rec {
    std::string name, path;
    int status;
    VEMOSHARE share;
    // share points into this object's own strings, so a Rec has to be used where it was built: a
    // copy would still point at the strings of the source.
    Rec(const char *n, const char *p, int s) : name(n), path(p), status(s)
    {
        memset(&share, 0, sizeof share);
        share.szName = name.data();
        share.szPath = path.data();
        share.status = status;
    }
};

struct Tools {
    FakeTool rm, add, sync;
    Tools()
        : rm(InstallFakeTool(VEMO_S2S_RM_WATCHED)),
          add(InstallFakeTool(VEMO_S2S_ADD_WATCHED)),
          sync(InstallFakeTool(VEMO_S2S_SYNC_REALTIME))
    {
    }
    // Lines are grouped by tool and not by time, so a match does not prove that rm ran before add.
    std::vector<std::string> All() const
    {
        std::vector<std::string> out;
        for (const auto &l : rm.CommandLines()) out.push_back("rm " + l);
        for (const auto &l : add.CommandLines()) out.push_back("add " + l);
        for (const auto &l : sync.CommandLines()) out.push_back("sync " + l);
        return out;
    }
};

constexpr int kEnc = VEMO_SHARE_STATUS_ENCRYPTED;
constexpr int kLocked = VEMO_SHARE_STATUS_LOCKED;
constexpr int kAuto = VEMO_SHARE_STATUS_AUTODECRYPT;

}  // namespace

TEST(S2SWatch, UpdateRunsToolsForWhatChanged)
{
    WriteFile(VLIBC_INFO_DEFAULTS_CONF, "support_s2s=\"yes\"\n");
    // rm gets name, path, an encrypted flag and 0 for an update or 1 for a delete; add gets old
    // name, new name, new path and the flag. Renaming encrypted s to t thus gives "rm s /volume1/s
    // 1 0" and "add s t /volume1/t 1".
    struct {
        const char *what;
        Rec oldRec, newRec;
        std::vector<std::string> calls;
    } cases[] = {
        {"rename", {"a", "/volume1/a", 0}, {"b", "/volume1/b", 0}, {"rm a /volume1/a 0 0", "add a b /volume1/b 0"}},
        {"move", {"a", "/volume1/a", 0}, {"a", "/volume2/a", 0}, {"rm a /volume1/a 0 0", "add a a /volume2/a 0"}},
        {"encrypt", {"a", "/volume1/a", 0}, {"a", "/volume1/a", kEnc}, {"rm a /volume1/a 0 0", "add a a /volume1/a 1"}},
        {"comment only", {"a", "/volume1/a", 0}, {"a", "/volume1/a", VEMO_SHARE_STATUS_RECYCLE_BIN}, {}},
        {"lock", {"s", "/volume1/s", kEnc}, {"s", "/volume1/s", kEnc | kLocked}, {}},
        {"auto unlock", {"s", "/volume1/s", kEnc}, {"s", "/volume1/s", kEnc | kAuto}, {"sync s"}},
        {"rename encrypted",
         {"s", "/volume1/s", kEnc | kAuto},
         {"t", "/volume1/t", kEnc},
         {"rm s /volume1/s 1 0", "add s t /volume1/t 1"}},
    };
    for (auto &c : cases) {
        Tools tools;
        EXPECT_EQ(backup_s2s_watchedshare_update(&c.oldRec.share, &c.newRec.share), 0) << c.what;
        EXPECT_EQ(tools.All(), c.calls) << c.what;
    }
}

TEST(S2SWatch, DeleteAndBoxesWithoutTheService)
{
    Rec enc("s", "/volume1/s", kEnc | kLocked), a("a", "/volume1/a", 0), b("b", "/volume1/b", 0);
    Tools tools;
    WriteFile(VLIBC_INFO_DEFAULTS_CONF, "support_s2s=\"no\"\n");
    EXPECT_EQ(backup_s2s_watchedshare_update(&a.share, &b.share), 0);
    EXPECT_EQ(backup_s2s_watchedshare_delete(&enc.share), 0);
    EXPECT_TRUE(tools.All().empty());

    WriteFile(VLIBC_INFO_DEFAULTS_CONF, "support_s2s=\"yes\"\n");
    EXPECT_EQ(backup_s2s_watchedshare_delete(&enc.share), 0);
    // The share is encrypted and locked, but the third argument is a plain 1 and not the status
    // bits.
    EXPECT_EQ(tools.All(), std::vector<std::string>{"rm s /volume1/s 1 1"});

    // Without the add tool an update does nothing; a tool that fails still
    // counts as run.
    tools.rm.Clear();
    // rm is still installed but must not run either, so a watch is not removed when it cannot be
    // added again.
    unlink(VEMO_S2S_ADD_WATCHED);
    EXPECT_EQ(backup_s2s_watchedshare_update(&a.share, &b.share), 0);
    EXPECT_TRUE(tools.All().empty());
    FakeToolOptions opt;
    opt.status = 3;
    FakeTool failing = InstallFakeTool(VEMO_S2S_RM_WATCHED, opt);
    EXPECT_EQ(backup_s2s_watchedshare_delete(&a.share), 0);
    EXPECT_EQ(failing.CommandLines(), std::vector<std::string>{"a /volume1/a 0 1"});

    EXPECT_EQ(backup_s2s_watchedshare_update(nullptr, &b.share), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(backup_s2s_watchedshare_delete(nullptr), -1);
}
