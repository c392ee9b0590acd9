// The LUN backup task file and the DDNS section list.
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_ddns.h"
#include "vemo_lunbkp.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;

// Checks two readers of sectioned settings files, one filling a fixed record from a named section
// and the other returning the section names as a linked list. Both answer with a count, where 0
// means nothing was found and -1 a failure. Neither touches the caller's data for what it does not
// find, so the tests put marker values there first and look for them afterwards.
TEST(LunBackupTask, PresentKeysFillTheRecordAndMissingOnesKeepIt)
{
    std::string longPath(5000, 'p');
    WriteFile(LUNBKP_TASK_CONF,
              "[other]\nlunname=\"wrong\"\n"
              "[task1]\n"
              "lunname=\"LUN-1\"\n"
              "full_path=\"" +
                  longPath +
                  "\"\n"
                  "bkp_server=\"backup.example\"\n"
                  "bkp_ip=\"192.168.1.20 and far too long for the field\"\n"
                  "server_passwd=\"s3cret\"\n"
                  "last_bkp_result=\"-2\"\n"
                  "stage=\"3\"\n"
                  "schedule_id=\"17\"\n");
    LUNBKP_TASK task;
    memset(&task, 0, sizeof task);
    strcpy(task.backup_user, "keep-me");
    task.lunsize = 4242;
    task.dest_type = 9;
    SyslogCapture log;
    // The count is of keys found in [task1], 8 here; values cut to fit their fields count too, and
    // [other] adds nothing.
    EXPECT_EQ(iscsi_lunbkp_taskconfig_get("task1", &task), 8);
    EXPECT_STREQ(task.lunname, "LUN-1");
    EXPECT_EQ(strlen(task.full_path), 4094u);
    EXPECT_STREQ(task.bkp_server, "backup.example");
    // Cut to 19 characters, with the terminator kept inside the field.
    EXPECT_STREQ(task.bkp_ip, "192.168.1.20 and fa");
    EXPECT_STREQ(task.server_passwd, "s3cret");
    EXPECT_EQ(task.last_bkp_result, -2);
    EXPECT_EQ(task.stage, 3);
    EXPECT_EQ(task.schedule_id, 17);
    // Keys the section lacks keep the caller's values.
    EXPECT_STREQ(task.backup_user, "keep-me");
    EXPECT_EQ(task.lunsize, 4242);
    EXPECT_EQ(task.dest_type, 9);
    EXPECT_FALSE(log.Contains("s3cret"));

    WriteFile(LUNBKP_TASK_CONF, "[task1]\nlunsize=\"8796093022208\"\n");
    EXPECT_EQ(iscsi_lunbkp_taskconfig_get("task1", &task), 1);
    // This is 2 to the power 43, which a 32-bit conversion would lose.
    EXPECT_EQ(task.lunsize, 8796093022208LL);
    EXPECT_EQ(iscsi_lunbkp_taskconfig_get("none", &task), 0);
}

// A missing file is an ordinary 0, while a null section name is an error.
TEST(LunBackupTask, MissingFileAndBadArguments)
{
    LUNBKP_TASK task;
    memset(&task, 0, sizeof task);
    // A missing file answers 0 without the lock: a holder elsewhere does not matter.
    BackgroundChild holder([] { return VLIBCFileLock(FILE_LOCK_LUNBKPTASK | FILE_LOCK_EXCLUSIVE, 0); });
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(iscsi_lunbkp_taskconfig_get("task1", &task), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(iscsi_lunbkp_taskconfig_get(nullptr, &task), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(DdnsSections, ReverseOrderCutNamesAndPercent)
{
    // The second name holds printf conversions, which must come through as plain text.
    WriteFile("/etc/ddns.conf", "[A]\nprovider=x\n[B%s%n]\nuser=y\n[Twenty-characters-xx]\n[C]\n");
    VEMO_DDNS_SECTION *list = nullptr;
    ASSERT_EQ(VEMODDNSEnumSection("/etc/ddns.conf", &list), 4);
    std::vector<std::string> names;
    for (VEMO_DDNS_SECTION *p = list; p; p = p->pNext) names.push_back(p->szName);
    // The last section comes first, and the 20-character name is cut to 15.
    EXPECT_EQ(names, (std::vector<std::string>{"C", "Twenty-characte", "B%s%n", "A"}));
    VEMODDNSSectionListFree(list);
    VEMODDNSSectionListFree(nullptr);

    WriteFile("/etc/ddns.conf", "no sections here\n");
    // The marker is only compared, never followed. With no section found the pointer stays
    // unwritten, so callers must set it to null themselves before walking or freeing the list.
    VEMO_DDNS_SECTION *untouched = reinterpret_cast<VEMO_DDNS_SECTION *>(0x1);
    EXPECT_EQ(VEMODDNSEnumSection("/etc/ddns.conf", &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<VEMO_DDNS_SECTION *>(0x1));

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMODDNSEnumSection(nullptr, &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VEMODDNSEnumSection("/etc/missing.conf", &list), -1);
}
