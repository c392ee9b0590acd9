// Root's service links and the removal and move of service data, against
// what a local user can leave in /var/services while an older build kept it
// open to everyone, and in a volume's @tmp.
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "../testkit/internal_volumes.h"
#include "testkit.h"
#include "vemo_service_share.h"
#include "vlibc_error.h"

using namespace vemo::test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

bool AsUser(const std::function<bool()> &fn)
{
    int st = RunAsUser(kOtherUid, kOtherGid, [&] { return fn() ? 0 : 1; });
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

std::string LinkOf(const std::string &path)
{
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// /var/services as an older build left it: every user may add or replace
// links in it.
void OpenToAll()
{
    MakeDirs("/var/services");
    ASSERT_EQ(chmod("/var/services", 0777), 0);
}

// A user's link in /var/services, as `name` leading to `target`.
void Plant(const std::string &name, const std::string &target)
{
    ASSERT_TRUE(AsUser([&] { return symlink(target.c_str(), ("/var/services/" + name).c_str()) == 0; })) << name;
}

// A folder of root's outside every volume with a file in it.
void MakeVictim(const std::string &dir)
{
    RemoveTree(dir);
    WriteFile(dir + "/keep", "root's");
}

// A share folder every user may write, where the user makes links.
void MakeOpenShare()
{
    MakeDirs("/volume1/pub");
    ASSERT_EQ(chmod("/volume1/pub", 0777), 0);
}

void ExpectRootOnly(const char *when)
{
    struct stat st;
    ASSERT_EQ(lstat("/var/services", &st), 0) << when;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << when;
    EXPECT_EQ(st.st_mode & 07777, 0755u) << when;
    EXPECT_EQ(st.st_uid, 0u) << when;
    EXPECT_EQ(st.st_gid, 0u) << when;
    // The user can neither add a link nor take root's away.
    EXPECT_FALSE(AsUser([] { return symlink("/srv", "/var/services/extra") == 0; })) << when;
    EXPECT_FALSE(AsUser([] { return unlink("/var/services/download") == 0; })) << when;
    EXPECT_FALSE(AsUser([] { return rename("/var/services/download", "/var/services/x") == 0; })) << when;
    EXPECT_FALSE(Exists("/var/services/extra")) << when;
}

}  // namespace

TEST(ServiceDataAttack, RemovalOfAPlantedLinkRemovesNothingOutsideAVolume)
{
    MountTmpfs("/volume1", 4 << 20);
    MakeOpenShare();
    WriteFile("/volume1/other/keep", "another folder of the volume");
    OpenToAll();
    struct {
        const char *what;
        const char *target;
        std::function<bool()> prepare;  // as the user, before the link is planted
    } cases[] = {
        {"a folder outside any volume", "/srv/victim", [] { return true; }},
        {"a volume path through the user's link to a folder", "/volume1/pub/way/victim",
         [] { return symlink("/srv", "/volume1/pub/way") == 0; }},
        {"a volume path whose last part is the user's link", "/volume1/pub/last",
         [] { return symlink("/srv/victim", "/volume1/pub/last") == 0; }},
        {"a volume path with .. out of it", "/volume1/../srv/victim", [] { return true; }},
        {"the volume root", "/volume1", [] { return true; }},
    };
    for (const auto &c : cases) {
        MakeVictim("/srv/victim");
        ASSERT_TRUE(AsUser(c.prepare)) << c.what;
        Plant("download", c.target);
        VEMO_SERVICE_SETTING s;
        ASSERT_GE(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 0) << c.what;
        ASSERT_STREQ(s.szLinkTarget, c.target) << c.what;
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOServiceVolumeRemove(&s), -1) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_REMOVE) << c.what;
        EXPECT_EQ(ReadFile("/srv/victim/keep"), "root's") << c.what;
        EXPECT_EQ(ReadFile("/volume1/other/keep"), "another folder of the volume") << c.what;
        unlink("/var/services/download");
        unlink("/volume1/pub/way");
        unlink("/volume1/pub/last");
    }

    // A link root made into a volume: its folder goes, its neighbours stay.
    WriteTree("/volume1/@download", {{"a/b", "data"}, {"c", "data"}});
    ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_DOWNLOAD, "/volume1/@download"), 0);
    VEMO_SERVICE_SETTING s;
    ASSERT_EQ(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 1);
    EXPECT_EQ(VEMOServiceVolumeRemove(&s), 0);
    EXPECT_FALSE(Exists("/volume1/@download"));
    EXPECT_EQ(ReadFile("/volume1/other/keep"), "another folder of the volume");
    EXPECT_EQ(ReadFile("/srv/victim/keep"), "root's");
}

TEST(ServiceDataAttack, MoveOfAPlantedLinkTakesNothingFromOutsideAVolume)
{
    MountInternalVolumes({{1, 2, 4 << 20}, {2, 3, 4 << 20}});
    OpenToAll();
    struct {
        const char *what;
        int id;
        const char *name;
        const char *source;  // the user's link leads here, a folder of root's
    } cases[] = {
        {"a hidden data folder", SERV_SHARE_ID_DOWNLOAD, "download", "/srv/@download"},
        {"a database folder", SERV_SHARE_ID_MYSQL, "mysql", "/srv/@database/mysql"},
    };
    for (const auto &c : cases) {
        MakeVictim(c.source);
        Plant(c.name, c.source);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(service_set(c.id, "/volume2"), -1) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MOVE_DATA) << c.what;
        EXPECT_EQ(ReadFile(std::string(c.source) + "/keep"), "root's") << c.what;
        EXPECT_FALSE(Exists(std::string("/volume2/") + (c.source + 5) + "/keep")) << c.what;
        EXPECT_EQ(LinkOf(std::string("/var/services/") + c.name), c.source) << c.what;
    }

    // Root's link into a volume: the data moves and the link follows it.
    WriteTree("/volume1/@download", {{"a/b", "data"}});
    ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_DOWNLOAD, "/volume1/@download"), 0);
    ASSERT_EQ(service_set(SERV_SHARE_ID_DOWNLOAD, "/volume2"), 0);
    EXPECT_EQ(ReadFile("/volume2/@download/a/b"), "data");
    EXPECT_FALSE(Exists("/volume1/@download"));
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume2/@download");
}

TEST(ServiceDataAttack, LinkFolderIsMadeAndKeptRootsOnly)
{
    MakeDirs("/srv/users", 0777);
    ASSERT_EQ(chmod("/srv/users", 0777), 0);
    struct {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] { RemoveTree("/var/services"); }},
        {"open to all", [] { OpenToAll(); }},
        {"open to all with the sticky bit", [] { ASSERT_EQ(chmod("/var/services", 01777), 0); }},
        {"the user's own folder",
         [] {
             MakeDirs("/var/services");
             ASSERT_EQ(chown("/var/services", kOtherUid, kOtherGid), 0);
             ASSERT_EQ(chmod("/var/services", 0755), 0);
         }},
        {"group writable", [] { ASSERT_EQ(chmod("/var/services", 0775), 0); }},
        {"a link to the user's folder",
         [] {
             RemoveTree("/var/services");
             ASSERT_EQ(symlink("/srv/users", "/var/services"), 0);
         }},
        {"a file",
         [] {
             RemoveTree("/var/services");
             WriteFile("/var/services", "junk");
         }},
    };
    for (const auto &c : cases) {
        c.make();
        ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_DOWNLOAD, "/volume1/@download"), 0) << c.what;
        EXPECT_EQ(LinkOf("/var/services/download"), "/volume1/@download") << c.what;
        ExpectRootOnly(c.what);
        EXPECT_EQ(ListDir("/srv/users"), std::vector<std::string>{}) << c.what;
    }

    // Removing a link repairs the folder too; a folder that is not there is
    // not made for it.
    OpenToAll();
    EXPECT_EQ(VEMOServiceLinkRemove(SERV_SHARE_ID_PHOTO), 0);
    ExpectRootOnly("after a removal");
    EXPECT_EQ(VEMOServiceLinkRemove(SERV_SHARE_ID_DOWNLOAD), 0);
    EXPECT_EQ(ListDir("/var/services"), std::vector<std::string>{});
    RemoveTree("/var/services");
    ASSERT_EQ(symlink("/srv/users", "/var/services"), 0);
    ASSERT_TRUE(AsUser([] { return symlink("/volume1/x", "/srv/users/download") == 0; }));
    EXPECT_EQ(VEMOServiceLinkRemove(SERV_SHARE_ID_DOWNLOAD), 0);
    EXPECT_EQ(LinkOf("/srv/users/download"), "/volume1/x");
    unlink("/var/services");
    EXPECT_EQ(VEMOServiceLinkRemove(SERV_SHARE_ID_DOWNLOAD), 0);
    EXPECT_FALSE(Exists("/var/services"));
}

TEST(ServiceDataAttack, DatabaseMoveWritesNothingThroughLinksInTmp)
{
    MountInternalVolumes({{1, 2, 8 << 20}, {2, 3, 8 << 20}});
    MakeDirs("/srv/catch");
    for (const char *tmp : {"/volume1/@tmp", "/volume2/@tmp"}) {
        MakeDirs(tmp);
        ASSERT_EQ(chmod(tmp, 0777), 0);
    }
    WriteTree("/volume1/@database/mysql", {{"ibdata", "rows"}, {"db/t.frm", "frm"}});
    ASSERT_EQ(chown("/volume1/@database/mysql", 1024, 100), 0);
    ASSERT_EQ(chmod("/volume1/@database/mysql", 0750), 0);
    ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_MYSQL, "/volume1/@database/mysql"), 0);

    // The name of the temporary copy is the user's link to a folder root
    // may write: it is removed, and the copy is made in root's own folder.
    ASSERT_TRUE(AsUser([] { return symlink("/srv/catch", "/volume2/@tmp/mysql") == 0; }));
    ASSERT_EQ(service_set(SERV_SHARE_ID_MYSQL, "/volume2"), 0);
    EXPECT_EQ(ListDir("/srv/catch"), std::vector<std::string>{});
    struct stat st;
    ASSERT_EQ(lstat("/volume2/@database/mysql", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_uid, 1024u);
    EXPECT_EQ(ReadFile("/volume2/@database/mysql/db/t.frm"), "frm");
    EXPECT_FALSE(Exists("/volume1/@database/mysql"));
    EXPECT_EQ(ListDir("/volume2/@tmp"), std::vector<std::string>{});
    EXPECT_EQ(LinkOf("/var/services/mysql"), "/volume2/@database/mysql");

    // The user keeps putting the link back while the data moves to and fro:
    // a move may fail, but nothing lands behind the link and the data is
    // always in one real folder.
    {
        UserLoop loop(kOtherUid, kOtherGid, [] {
            for (const char *name : {"/volume1/@tmp/mysql", "/volume2/@tmp/mysql"}) {
                unlink(name);
                symlink("/srv/catch", name);
            }
        });
        ASSERT_TRUE(loop.Ready());
        const char *volumes[] = {"/volume1", "/volume2"};
        for (int i = 0; i < 20; ++i) {
            VEMO_SERVICE_SETTING s;
            ASSERT_EQ(service_setting_get(SERV_SHARE_ID_MYSQL, &s), 1);
            const std::string to = strcmp(s.szVolume, "/volume1") == 0 ? volumes[1] : volumes[0];
            service_set(SERV_SHARE_ID_MYSQL, to.c_str());
            ASSERT_EQ(service_setting_get(SERV_SHARE_ID_MYSQL, &s), 1);
            ASSERT_EQ(lstat(s.szLinkTarget, &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << s.szLinkTarget;
            EXPECT_EQ(ReadFile(std::string(s.szLinkTarget) + "/db/t.frm"), "frm") << i;
        }
    }
    EXPECT_EQ(ListDir("/srv/catch"), std::vector<std::string>{});
}
