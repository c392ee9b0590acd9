// The service table, the /var/services links and the service data places.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../shares/shares_fixture.h"
#include "testkit.h"
#include "vemo_fs.h"
#include "vemo_service_share.h"
#include "vlibc_error.h"
#include "vlibc_info.h"

using namespace vemo::test;

// Follows a service from its table row to its data: an id selects the row, the link in
// /var/services tells which volume holds the data, and placing or moving the data ends with that
// link pointing at the new folder. The tests build the configuration files, folders, links and
// small tmpfs volumes they need, call the library, and then check the file system as well as the
// return value. Several answers look alike by return value alone, so the error state is checked
// beside them, and cleared first where an old code could be mistaken for a new one.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Each call supplies the whole file, so a key set by an earlier call and not repeated is gone
// afterwards.
void WriteDefaults(const std::string &pairs) { WriteFile(VLIBC_INFO_DEFAULTS_CONF, pairs); }

// A missing path and a path that is no link both give an empty string, so a comparison with a real
// target fails instead of stopping the test.
std::string LinkOf(const std::string &path)
{
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    // readlink writes no terminating NUL; the string has to be built from the returned length.
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The node is plain memory and needs no mounted volume behind its path. Clearing it first leaves
// next null, so a single node is a complete list until the caller chains it.
VEMOVOLINFOLIST Node(const char *szMount, int volType, int fsType, int usable = 1)
{
    VEMOVOLINFOLIST n;
    memset(&n, 0, sizeof n);
    snprintf(n.szMountPath, sizeof n.szMountPath, "%s", szMount);
    n.volType = volType;
    n.fsType = fsType;
    n.mounted = 1;
    n.usable = usable;
    return n;
}

}  // namespace

// The answer 0 covers an unknown name as well as a known service whose support is off:
// surveillance is set to "no", and webx merely begins with a known name. Letter case of the name
// does not matter.
TEST(ServiceId, NamesAndSupport)
{
    WriteDefaults("supportweb=\"yes\"\nsupportmediaservice=\"YES\"\nsupportsurveillance=\"no\"\n");
    struct {
        const char *name;
        int id;
    } cases[] = {
        {"WEB", 1},     {"web", 1},          {"photo", 2},     {"Music", 6}, {"video", 5}, {"homes", 0},
        {"printer", 0}, {"surveillance", 0}, {"NetBackup", 0}, {"mysql", 0}, {"webx", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(service_id_get(c.name), c.id) << c.name;
    // An empty name also returns 0, so only the error code sets it apart from an unsupported
    // service; the code is cleared so that it must come from this call.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(service_id_get(""), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

// The result is 1 for a link whose target exists, 0 for a link that is missing or leads nowhere,
// and -1 for a path that is something other than a link.
TEST(ServiceLink, TargetsAndVolumes)
{
    MakeDirs("/var/services");
    MakeDirs("/volume2/web");
    MakeDirs("/volume1/@database/mysql");
    MakeDirs("/volume1/mydatabase");
    ASSERT_EQ(symlink("/volume2/web", "/var/services/web"), 0);
    ASSERT_EQ(symlink("/volume1/@database/mysql", "/var/services/mysql"), 0);
    // The folder name contains "database" without being the @database folder, so the volume must
    // still be cut to /volume1 in the ordinary way.
    ASSERT_EQ(symlink("/volume1/mydatabase", "/var/services/a"), 0);
    // /volume3/@download is not created, so this link dangles: the result is 0, yet target and
    // volume are still filled in from the link's text.
    ASSERT_EQ(symlink("/volume3/@download", "/var/services/download"), 0);
    WriteFile("/var/services/plain", "");
    struct {
        const char *link;
        int result;
        const char *target;
        const char *volume;
    } cases[] = {
        {"/var/services/web", 1, "/volume2/web", "/volume2"},
        {"/var/services/mysql", 1, "/volume1/@database/mysql", "/volume1"},
        {"/var/services/a", 1, "/volume1/mydatabase", "/volume1"},
        {"/var/services/download", 0, "/volume3/@download", "/volume3"},
        {"/var/services/none", 0, "", ""},
    };
    for (const auto &c : cases) {
        // The buffers start uninitialised. The empty strings expected for /var/services/none
        // therefore show that both are terminated even when there is no link to read.
        char szTarget[52], szVolume[52];
        EXPECT_EQ(service_volume_getby_link(c.link, szTarget, sizeof szTarget, szVolume, sizeof szVolume), c.result)
            << c.link;
        EXPECT_STREQ(szTarget, c.target) << c.link;
        EXPECT_STREQ(szVolume, c.volume) << c.link;
    }
    char szTarget[52], szVolume[52];
    EXPECT_EQ(service_volume_getby_link("/var/services/plain", szTarget, sizeof szTarget, szVolume, sizeof szVolume),
              -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_SYMLINK);
}

TEST(ServiceSetting, RowLinkAndDirectory)
{
    shares_test::WriteAccounts();
    // The share lies on /volume1 while the service link leads to the USB volume. The volume
    // reported below comes from the link, and only the spelling "Photo" comes from the share.
    shares_test::WriteSmbConf(shares_test::Section("Photo", "/volume1/Photo"));
    WriteDefaults("supportphoto=\"yes\"\n");
    MakeDirs("/volumeUSB1/usbshare/Photo");
    MakeDirs("/var/services");
    ASSERT_EQ(symlink("/volumeUSB1/usbshare/Photo", "/var/services/photo"), 0);

    VEMO_SERVICE_SETTING s;
    // The return value repeats the link's state: 1 with a working link, 0 when the row was filled
    // but no link works, -1 for an id that has no row.
    ASSERT_EQ(service_setting_get(SERV_SHARE_ID_PHOTO, &s), 1);
    EXPECT_EQ(s.blLinkOk, 1);
    EXPECT_EQ(s.blSupported, 1);
    EXPECT_EQ(s.blExternal, 1);
    EXPECT_STREQ(s.szDir, "Photo");  // as the share database holds it
    // A USB volume's path has two parts, so the volume is cut after "usbshare" and not after the
    // first folder.
    EXPECT_STREQ(s.szVolume, "/volumeUSB1/usbshare");

    ASSERT_EQ(service_setting_get(SERV_SHARE_ID_MYSQL, &s), 0);
    EXPECT_STREQ(s.szDir, "@database/mysql");
    EXPECT_EQ(s.blSupported, 0);
    EXPECT_EQ(s.blLinkOk, 0);
    ASSERT_EQ(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 0);
    EXPECT_STREQ(s.szDir, "@download");
    EXPECT_EQ(s.volTypes, 13);
    ASSERT_EQ(service_setting_get(SERV_SHARE_ID_HOMES, &s), 0);
    EXPECT_EQ(s.blSupported, 1);  // the table's column stands

    EXPECT_EQ(service_setting_get(0, &s), -1);
    EXPECT_EQ(service_setting_get(12, &s), -1);

    // The record still holds the homes row, because the two refused ids above left it alone. The
    // return value is the size needed, 5 letters and the NUL, not the number of bytes that fit in
    // the 4 given.
    char szBuf[4];
    EXPECT_EQ(service_dir_name_get(&s, szBuf, sizeof szBuf), 6);  // "homes" + NUL: no such share
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OUT_OF_MEMORY);

    // On a box that keeps service data on USB volumes the table changes
    // for the rest of the process, pgsql keeping internal volumes.
    WriteDefaults("support_usb_volume=\"yes\"\n");
    // The row has to be fetched again, since a record filled earlier is a copy that keeps its old
    // volTypes.
    ASSERT_GE(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 0);
    EXPECT_EQ(s.volTypes, VOLUME_TYPE_USB);
    EXPECT_EQ(s.excludedFs, 0x1F7);
    ASSERT_GE(service_setting_get(SERV_SHARE_ID_PGSQL, &s), 0);
    EXPECT_EQ(s.volTypes, VOLUME_TYPE_INTERNAL);
    EXPECT_EQ(s.excludedFs, 0x1F7);
}

// Setting a link does not need its target: none of the folders named here is created. The steps
// build on each other, each starting from the links the one before left.
TEST(ServiceLink, SetRemoveAndShareUpdate)
{
    WriteDefaults("supportmediaservice=\"yes\"\n");
    // Something that is no directory stands at /var/services.
    RemoveTree("/var/services");
    // The file in the way must be replaced by a folder with mode 0755, or no link could be made
    // below it.
    WriteFile("/var/services", "junk");
    ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_PHOTO, "/volume1/photo"), 0);
    struct stat st;
    ASSERT_EQ(stat("/var/services", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume1/photo");
    // Setting again replaces the old link.
    ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_PHOTO, "/volume2/photo"), 0);
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume2/photo");

    // Renaming the share "photo" to "video" moves the link to the video
    // service; a name of no service changes nothing.
    EXPECT_EQ(VEMOServiceShareUpdate("photo", "video", "/volume2/video"), 0);
    EXPECT_FALSE(Exists("/var/services/photo"));
    EXPECT_EQ(LinkOf("/var/services/video"), "/volume2/video");
    EXPECT_EQ(VEMOServiceShareUpdate("docs", "more", "/volume2/more"), 0);
    EXPECT_EQ(ListDir("/var/services"), std::vector<std::string>{"video"});
    EXPECT_EQ(VEMOServiceShareUpdate(nullptr, "video", "/x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    EXPECT_EQ(VEMOServiceLinkRemove(SERV_SHARE_ID_VIDEO), 0);
    EXPECT_FALSE(Exists("/var/services/video"));
    EXPECT_EQ(VEMOServiceLinkRemove(SERV_SHARE_ID_VIDEO), 0);  // already gone
    // An empty target is refused instead of becoming a link.
    EXPECT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_VIDEO, ""), -1);
}

// With neither a link nor data to start from, placing the service creates the folder with the
// owner, group and mode checked below, and then the link to it.
TEST(ServiceSet, DatabaseFolderCreatedThenLinkedVolumeLeftAlone)
{
    MountTmpfs("/volume1", 8 << 20);
    ASSERT_EQ(service_set(SERV_SHARE_ID_MYSQL, "/volume1"), 0);
    struct stat st;
    ASSERT_EQ(stat("/volume1/@database/mysql", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 1024u);
    EXPECT_EQ(st.st_gid, 100u);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(LinkOf("/var/services/mysql"), "/volume1/@database/mysql");

    // Already there: neither a move nor a new link.
    const ino_t link = Inode("/var/services/mysql");
    ASSERT_EQ(service_set(SERV_SHARE_ID_MYSQL, "/volume1"), 0);
    EXPECT_EQ(Inode("/var/services/mysql"), link);
    // A move would have used @tmp on the volume, so its absence shows that the second call never
    // started one.
    EXPECT_FALSE(Exists("/volume1/@tmp"));

    EXPECT_EQ(service_set(SERV_SHARE_ID_MYSQL, ""), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

// The two volumes are separate file systems, and a rename cannot cross from one to the other, so
// the data has to be copied. Afterwards the copy stands in its final place, nothing is left in
// @tmp and the link names the new volume.
TEST(ServiceSet, DatabaseMovesThroughTmpOfTheNewVolume)
{
    MountTmpfs("/volume1", 8 << 20);
    MountTmpfs("/volume2", 8 << 20);
    WriteTree("/volume1/@database/mysql", {{"ibdata", std::string(4096, 'x')}, {"db/t.frm", "frm"}});
    MakeDirs("/var/services");
    // Made directly, so that the starting state does not depend on the library's own link code.
    ASSERT_EQ(symlink("/volume1/@database/mysql", "/var/services/mysql"), 0);

    ASSERT_EQ(service_set(SERV_SHARE_ID_MYSQL, "/volume2"), 0);
    EXPECT_EQ(ReadFile("/volume2/@database/mysql/db/t.frm"), "frm");
    EXPECT_EQ(ReadFile("/volume2/@database/mysql/ibdata")->size(), 4096u);
    EXPECT_EQ(ListDir("/volume2/@tmp"), std::vector<std::string>{});
    EXPECT_EQ(LinkOf("/var/services/mysql"), "/volume2/@database/mysql");
}

// The 2 MiB file cannot fit on the 1 MiB volume. The change must be refused before anything is
// created on the target, with the source left whole.
TEST(ServiceVolumeChange, NoRoomLeavesTheData)
{
    MountTmpfs("/volume1", 8 << 20);
    MountTmpfs("/volume2", 1 << 20);
    WriteFile("/volume1/@download/big", std::string(2 << 20, 'd'));
    VEMO_SERVICE_SETTING s;
    ASSERT_GE(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 0);
    // No link exists to supply the volume, so the place where the data lies now is filled in by
    // hand; the change takes its source from this field.
    snprintf(s.szVolume, sizeof s.szVolume, "/volume1");
    EXPECT_EQ(service_volume_change(&s, "/volume2"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_VOLUME_NO_SPACE);
    EXPECT_TRUE(Exists("/volume1/@download/big"));
    EXPECT_FALSE(Exists("/volume2/@download"));
    // Here 1 means too little room and -1 an unusable argument, so a caller must not treat the
    // result as a plain yes or no.
    EXPECT_EQ(CheckTargetFolderSize("@download", nullptr, "/volume1", "/volume2"), 1);
    EXPECT_EQ(CheckTargetFolderSize("", nullptr, "/volume1", "/volume2"), -1);

    // Without a source folder the target is only created.
    RemoveTree("/volume1/@download");
    EXPECT_EQ(service_volume_change(&s, "/volume2"), 0);
    EXPECT_TRUE(Exists("/volume2/@download"));
    EXPECT_EQ(ListDir("/volume2/@download"), std::vector<std::string>{});
}

// The choice goes by list order among the volumes that pass, except that one already holding the
// service's folder comes first. The steps change one condition at a time on the same four nodes.
TEST(ServiceNewVolume, ChoiceByKindFileSystemAndSpace)
{
    VEMO_SERVICE_SETTING s;
    ASSERT_GE(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 0);
    // Internal volume first in the list; the USB vfat one and an unusable
    // ext4 one are passed over on a box that takes USB volumes for data.
    VEMOVOLINFOLIST nodes[] = {
        Node("/volume1", VOLUME_TYPE_INTERNAL, FS_TYPE_EXT4),
        Node("/volumeUSB1/usbshare", VOLUME_TYPE_USB, FS_TYPE_VFAT),
        Node("/volumeUSB2/usbshare", VOLUME_TYPE_USB, FS_TYPE_EXT4, 0),
        Node("/volumeUSB3/usbshare", VOLUME_TYPE_USB, FS_TYPE_EXT4),
    };
    // Links 0 to 1, 1 to 2 and 2 to 3; the last node keeps the null next that Node gave it.
    for (size_t i = 0; i + 1 < sizeof nodes / sizeof nodes[0]; ++i) nodes[i].next = &nodes[i + 1];

    // Kinds 13 (internal, eSATA, USB) and no file system excluded: the
    // internal volume needs a space of internal disks, and no space is
    // known, so the first USB volume is chosen.
    char szVol[52];
    ASSERT_EQ(service_new_volume_decide(nodes, &s, szVol, sizeof szVol), 1);
    EXPECT_STREQ(szVol, "/volumeUSB1/usbshare");
    // With this key the internal volume no longer needs a known space, so the first node in the
    // list wins.
    WriteDefaults("supportraidcross=\"yes\"\n");
    ASSERT_EQ(service_new_volume_decide(nodes, &s, szVol, sizeof szVol), 1);
    EXPECT_STREQ(szVol, "/volume1");

    // A volume that holds the data already wins.
    MakeDirs("/volumeUSB2/usbshare/@download");
    MakeDirs("/volumeUSB3/usbshare/@download");
    ASSERT_EQ(service_new_volume_decide(nodes, &s, szVol, sizeof szVol), 1);
    EXPECT_STREQ(szVol, "/volumeUSB3/usbshare");
    // Without the folder, the next choice rests on kind and file system alone.
    RemoveTree("/volumeUSB3/usbshare/@download");

    WriteDefaults("support_usb_volume=\"yes\"\n");
    // Fetched again to pick up the changed row: /volume1 now fails by kind, the vfat volume by
    // file system and /volumeUSB2 as unusable, which leaves /volumeUSB3.
    ASSERT_GE(service_setting_get(SERV_SHARE_ID_DOWNLOAD, &s), 0);
    ASSERT_EQ(service_new_volume_decide(nodes, &s, szVol, sizeof szVol), 1);
    EXPECT_STREQ(szVol, "/volumeUSB3/usbshare");

    // This takes away the last candidate. Finding no volume is answered with 0 and an error code,
    // not with -1.
    nodes[3].fsType = FS_TYPE_NTFS;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(service_new_volume_decide(nodes, &s, szVol, sizeof szVol), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_VOLUME);
}

// A folder with entries and a path that cannot be listed both give 0, so a caller has to look at
// the error code before taking 0 as "holds data".
TEST(ServiceDir, IsEmpty)
{
    MakeDirs("/srv/empty");
    WriteFile("/srv/full/a", "");
    WriteFile("/srv/file", "");
    struct {
        const char *path;
        int result;
        int code;
    } cases[] = {
        {"/srv/empty", 1, 0},
        {"/srv/full", 0, 0},
        {"/srv/missing", 0, VLIBERR_PATH_COMPONENT},
        {"/srv/file", 0, VLIBERR_PATH_COMPONENT},
        {"", 0, VLIBERR_BAD_PARAMETER},
    };
    for (const auto &c : cases) {
        // The full folder expects code 0, which a code left by another case would spoil.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(service_dir_is_empty(c.path), c.result) << c.path;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.path;
    }
}

// Unlike a database folder, this service's folder is also registered as a share, which starts out
// read-only for admin with nobody allowed to write.
TEST(ServiceSet, SharedFolderOfAServiceBecomesAShare)
{
    shares_test::WriteAccounts();
    shares_test::WriteSmbConf("");
    WriteDefaults("supportsurveillance=\"yes\"\n");
    MountTmpfs("/volumeUSB1/usbshare", 4 << 20, "/dev/sdq1");
    ASSERT_EQ(service_set(SERV_SHARE_ID_SURVEILLANCE, "/volumeUSB1/usbshare"), 0);
    // The share is handed out through the pointer and has to be released with VEMOShareFree once
    // the checks are done.
    VEMOSHARE *pShare = nullptr;
    ASSERT_EQ(VEMOShareGet("surveillance", &pShare), 0);
    EXPECT_STREQ(pShare->szPath, "/volumeUSB1/usbshare/surveillance");
    EXPECT_STREQ(pShare->szComment, "System default shared folder");
    EXPECT_STREQ(pShare->szROList, "admin");
    EXPECT_STREQ(pShare->szRWList, "");
    EXPECT_EQ(pShare->fType, VEMO_SHARE_FTYPE_RO);
    EXPECT_NE(pShare->status & VEMO_SHARE_STATUS_SERVICE, 0);
    VEMOShareFree(pShare);
    EXPECT_TRUE(Exists("/volumeUSB1/usbshare/surveillance"));
    EXPECT_EQ(LinkOf("/var/services/surveillance"), "/volumeUSB1/usbshare/surveillance");

    // Its link now names a USB volume; placing it there again does nothing.
    VEMO_SERVICE_SETTING s;
    ASSERT_EQ(service_setting_get(SERV_SHARE_ID_SURVEILLANCE, &s), 1);
    EXPECT_EQ(s.blExternal, 1);
    EXPECT_EQ(VEMOServiceShareSet("surveillance"), 0);
    // A name that belongs to no service is an error here, whereas VEMOServiceShareUpdate accepts
    // such names and does nothing.
    EXPECT_EQ(VEMOServiceShareSet("nosuch"), -1);
}
