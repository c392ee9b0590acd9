// Port kinds of disks and the disks of one port kind, against fixture
// capability files, SCSI hosts and block devices.
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_external.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

namespace {

// sda-sdd and sdg internal, sdg also eSATA, sdq/sdr USB, sdi cache.
void WritePortConfig(bool withCache = true)
{
    // Bit n of each mask stands for the nth disk letter, counted from sda as 0. 0x4f sets bits 0
    // to 3 and 6 (sda-sdd, sdg), 0x40 bit 6 (sdg), 0x30000 bits 16 and 17 (sdq, sdr) and 0x100 bit
    // 8 (sdi).
    WriteFile("/etc.defaults/vemoinfo.conf",
              std::string("internalportcfg=\"0x4f\"\nesataportcfg=\"0x40\"\nusbportcfg=\"0x30000\"\n") +
                  (withCache ? "cacheportcfg=\"0x100\"\n" : ""));
}

void WriteHost(const std::string &host, const std::string &list)
{
    WriteFile("/sys/class/scsi_host/" + host + "/vemo_pm_info",
              "deviceid=\"3726\"\nvemo_device_list=\"" + list + "\"\n");
}

// Copies the items in list order, so a comparison checks the order too and the result outlives a
// reset of the list.
std::vector<std::string> ListItems(const SzList *p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p->nItem; ++i) out.emplace_back(VLIBCSzListGet(p, i));
    return out;
}

}  // namespace

TEST(ExternalPortCheck, KindsByName)
{
    WritePortConfig();
    // The /dev/ prefix and a partition number don't change the kind: /dev/sdr3 is judged as sdr.
    // sdg is in both the internal and the eSATA mask, and eSATA wins. sdz is a well-formed name
    // whose bit 25 no mask sets, so it is NONE, while names of another shape are INVALID.
    struct Case {
        const char *name;
        DISK_PORT_TYPE type;
    } cases[] = {
        {"sdq", DISK_PORT_TYPE_USB},
        {"/dev/sdr3", DISK_PORT_TYPE_USB},
        {"isd1", DISK_PORT_TYPE_ISD},
        {"vemoboot", DISK_PORT_TYPE_VEMOBOOT},
        {"/dev/vemoboot1", DISK_PORT_TYPE_VEMOBOOT},
        {"sda", DISK_PORT_TYPE_INTERNAL},
        {"/dev/sdb2", DISK_PORT_TYPE_INTERNAL},
        {"sdg", DISK_PORT_TYPE_ESATA},
        {"sdi", DISK_PORT_TYPE_CACHE},
        {"/dev/sdz", DISK_PORT_TYPE_NONE},
        {"hda", DISK_PORT_TYPE_INVALID},
        {"sd", DISK_PORT_TYPE_INVALID},
        {"/dev", DISK_PORT_TYPE_INVALID},
        {"/dev/sdA", DISK_PORT_TYPE_INVALID},
        {"/dev/a-name-far-too-long-for-any-disk", DISK_PORT_TYPE_INVALID},
    };
    for (const Case &c : cases) EXPECT_EQ(external_disk_port_check(c.name), c.type) << c.name;

    SyslogCapture log;
    EXPECT_EQ(external_disk_port_check(nullptr), DISK_PORT_TYPE_INVALID);
    EXPECT_TRUE(log.Contains("device path should not be NULL"));
    EXPECT_EQ(external_disk_port_check_by_name("hda"), DISK_PORT_TYPE_INVALID);
    EXPECT_TRUE(log.Contains("expected sdx or /dev/sdx, not hda, not match any port type"));
}

TEST(ExternalPortCheck, ExpansionUnitDisksMatchWholeItems)
{
    WritePortConfig();
    // The listed names begin with "sdg", which is itself an eSATA disk here. A match on part of an
    // item would turn sdg into a unit disk; sdgc, which is not listed, gets the kind of sdg.
    WriteHost("host3", "/dev/sdga,/dev/sdgb");
    struct Case {
        const char *name;
        DISK_PORT_TYPE type;
    } cases[] = {
        {"sdga", DISK_PORT_TYPE_EUNIT},      {"/dev/sdgb1", DISK_PORT_TYPE_EUNIT}, {"sdg", DISK_PORT_TYPE_ESATA},
        {"/dev/sdg2", DISK_PORT_TYPE_ESATA}, {"sdgc", DISK_PORT_TYPE_ESATA},       {"sda", DISK_PORT_TYPE_INTERNAL},
    };
    for (const Case &c : cases) EXPECT_EQ(external_disk_port_check(c.name), c.type) << c.name;
}

TEST(ExternalPortCheck, WithoutCacheKeyAndWithoutUsbKey)
{
    WritePortConfig(false);
    // The cache key is optional: without it sdi merely has no kind, and the other masks go on
    // working.
    EXPECT_EQ(external_disk_port_check("sdi"), DISK_PORT_TYPE_NONE);
    EXPECT_EQ(external_disk_port_check("sdq"), DISK_PORT_TYPE_USB);
}

TEST(ExternalPortCheck, MissingUsbKeyMakesEveryDiskUnknownUntilItIsThere)
{
    WriteFile("/etc.defaults/vemoinfo.conf", "internalportcfg=\"0xf\"\n");
    SyslogCapture log;
    EXPECT_EQ(external_disk_port_check("sda"), DISK_PORT_TYPE_INVALID);
    // isd1 needs no mask to be recognised, yet it fails too, so the USB key is a condition for
    // every lookup and not just for sd names.
    EXPECT_EQ(external_disk_port_check("isd1"), DISK_PORT_TYPE_INVALID);
    EXPECT_TRUE(log.Contains("Get usbportcfg key from /etc.defaults/vemoinfo.conf Error"));
    WritePortConfig();
    // The same process gets the right answer once the key exists, so a failed read must not be
    // remembered.
    EXPECT_EQ(external_disk_port_check("sda"), DISK_PORT_TYPE_INTERNAL);
}

TEST(ExternalPortEnumEunit, HostsInCollatingOrderAndOpenCheck)
{
    WriteHost("host2", "/dev/sdha");
    WriteHost("host10", "/dev/sdga,/dev/sdgb");
    // A host whose file has no device list adds nothing and does not fail the listing.
    WriteFile("/sys/class/scsi_host/host5/vemo_pm_info", "deviceid=\"3726\"\n");
    // An item that is no /dev/ path ends its host's list.
    WriteHost("host7", "/dev/sdia,sdib,/dev/sdic");
    // The directory name does not begin with "host", so sdza must not turn up.
    WriteFile("/sys/class/scsi_host/other/vemo_pm_info", "vemo_device_list=\"/dev/sdza\"\n");

    char buf[256];
    ASSERT_EQ(external_disk_port_enum_eunit(0, buf, sizeof(buf)), 0);
    // Names are compared as text, so host10 comes before host2 and sdga before sdha. Of host7 only
    // sdia is left, as sdib ends its list before sdic. Each name loses its /dev/ and is followed
    // by a blank, the last one too.
    EXPECT_STREQ(buf, "sdga sdgb sdha sdia ");

    // With the open check only disks whose device opens count.
    WriteFile("/dev/sdgb", "");
    // An empty plain file is enough, since the device only has to open. sdga and sdha have no file
    // and drop out.
    WriteFile("/dev/sdia", "");
    ASSERT_EQ(external_disk_port_enum_eunit(1, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdgb sdia ");
}

TEST(ExternalPortEnumEunit, FailsWhenNothingListedOrNoRoom)
{
    // Filled beforehand to show that a failing call empties the buffer as well.
    char buf[16] = "stale";
    EXPECT_EQ(external_disk_port_enum_eunit(0, buf, sizeof(buf)), -1);  // no hosts at all
    EXPECT_STREQ(buf, "");

    WriteHost("host1", "/dev/sdga,/dev/sdgb,/dev/sdgc");
    VLIBCErrorStateSetCode(0);
    // Each name takes 5 bytes with its blank. Two names and the end byte make 11 and fit in 12, a
    // third would need 16, so the call fails but leaves the two whole names.
    char small[12];
    EXPECT_EQ(external_disk_port_enum_eunit(0, small, sizeof(small)), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_VOLUME);
    EXPECT_STREQ(small, "sdga sdgb ");

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(external_disk_port_enum_eunit(0, nullptr, 16), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ExternalPortEnum, ListsDisksOfOneKind)
{
    WritePortConfig();
    // sdr is made before sdq to show that the listing is sorted. loop0 belongs to no kind and must
    // not appear in the listings below.
    for (const char *d : {"sdr", "sdq", "sda", "sdb", "sdi", "vemoboot", "isd1", "isd2", "loop0"})
        MakeDirs(std::string("/sys/block/") + d);

    SzList *p = VLIBCSzListAlloc(512);
    ASSERT_EQ(external_disk_port_enum(DISK_PORT_TYPE_USB, &p), 0);
    EXPECT_EQ(ListItems(p), (std::vector<std::string>{"sdq", "sdr"}));
    // Emptied between calls so that each comparison sees the disks of one kind alone.
    VLIBCSzListReset(p);
    ASSERT_EQ(external_disk_port_enum(DISK_PORT_TYPE_VEMOBOOT, &p), 0);
    EXPECT_EQ(ListItems(p), (std::vector<std::string>{"vemoboot"}));
    VLIBCSzListReset(p);
    ASSERT_EQ(external_disk_port_enum(DISK_PORT_TYPE_ISD, &p), 0);
    EXPECT_EQ(ListItems(p), (std::vector<std::string>{"isd1", "isd2"}));
    VLIBCSzListReset(p);
    ASSERT_EQ(external_disk_port_enum(DISK_PORT_TYPE_ESATA, &p), 0);
    // The eSATA port is configured but sdg has no block device, which is an empty listing and not
    // a failure.
    EXPECT_EQ(p->nItem, 0);

    SyslogCapture log;
    EXPECT_EQ(external_disk_port_enum(static_cast<DISK_PORT_TYPE>(9), &p), -1);
    EXPECT_TRUE(log.Contains("disk port type doesn't exist"));
    EXPECT_EQ(external_disk_port_enum(DISK_PORT_TYPE_INVALID, &p), -1);
    EXPECT_TRUE(log.Contains("device name list can not be NULL"));
    // The caller has to allocate the list; a null one is refused, not created.
    SzList *none = nullptr;
    EXPECT_EQ(external_disk_port_enum(DISK_PORT_TYPE_USB, &none), -1);
    VLIBCSzListFree(p);

    char buf[64];
    ASSERT_EQ(external_disk_port_enum_simple(DISK_PORT_TYPE_INTERNAL, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sda sdb ");
    ASSERT_EQ(external_disk_port_enum_simple(DISK_PORT_TYPE_CACHE, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdi ");
    // A listing without a match still clears the buffer.
    strcpy(buf, "stale");
    ASSERT_EQ(external_disk_port_enum_simple(DISK_PORT_TYPE_ESATA, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    // No cut names: a listing that does not fit fails with the whole names
    // that did.
    char small[7];
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(external_disk_port_enum_simple(DISK_PORT_TYPE_INTERNAL, small, sizeof(small)), -1);
    // "sda " and the end byte take 5 of the 7 bytes; with "sdb " it would be 9.
    EXPECT_STREQ(small, "sda ");
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(external_disk_port_enum_simple(DISK_PORT_TYPE_USB, buf, 0), -1);
    EXPECT_TRUE(log.Contains("return buf can not be NULL"));
}

TEST(ExternalPortEnum, NoBlockDevicesIsAnEmptyListing)
{
    WritePortConfig();
    char buf[16] = "stale";
    // Here /sys/block has no disks and the call still succeeds, unlike
    // external_disk_port_enum_eunit, which returns -1 when it finds nothing.
    ASSERT_EQ(external_disk_port_enum_simple(DISK_PORT_TYPE_USB, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    SzList *p = VLIBCSzListAlloc(512);
    ASSERT_EQ(external_disk_port_enum(DISK_PORT_TYPE_VEMOBOOT, &p), 0);
    EXPECT_EQ(p->nItem, 0);
    VLIBCSzListFree(p);
}
