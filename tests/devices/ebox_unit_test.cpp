// Expansion units: the operations of a unit handle, which pass calls on to
// the chips of the unit, on fixture units.
#include <sys/sem.h>

#include <string>
#include <vector>

#include "ebox_fixtures.h"
#include "testkit.h"
#include "vemo_ebox.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace ebox_fixtures;

namespace {

using Words_t = std::vector<std::string>;

// The units of the fixture tree; freed at the end of the test.
struct Units {
    // Stays null when the enumeration stores no list; the destructor passes it to the free call
    // either way.
    EBOX_HOST_INFO *pList = nullptr;
    int count = 0;
    // The enumeration runs here, so a test writes its unit files and register answers before it
    // declares a Units object. The handles belong to this list and are gone once the object leaves
    // scope.
    Units() { count = ebox_host_info_enum(&pList); }
    ~Units() { ebox_host_info_free(pList); }
    // Reads through pList without a check, so at least one unit must have been found.
    EBOX_HANDLE *Unit() { return &pList->handle; }
};

// Value of the semaphore of one host. Flags 0 make semget look the semaphore up without creating
// it, and -100 marks a missing one, which can't be mixed up with a real value or with the -1 of
// semctl.
int SemValue(unsigned host)
{
    int id = semget(static_cast<key_t>(EBOX_SEM_KEY_BASE + host), 1, 0);
    return id < 0 ? -100 : semctl(id, 0, GETVAL);
}

}  // namespace

TEST(EboxUnit, BayIndexCountsOverTheChips)
{
    SupportUnits();
    WriteUnit("ZT12A", 1, 4, 'g');
    // The secondary on host 2 rebuilds its word from registers 6, 4 and 5.
    SetAnswers(2, {{0x300, 0x0}, {0x200, 0x0}, {0x280, 0x0}});
    Units units;
    ASSERT_EQ(units.count, 1);
    EBOX_HANDLE *u = units.Unit();
    // The last argument is the bay, counted from 0 over the whole unit. Bay 4 lies past the bays
    // of host 1, so host 2 gets the words and host 1 none.
    EXPECT_EQ(u->LedDiskStatusControl(u, 4, 4), 1);
    EXPECT_TRUE(Words(1).empty());
    // A register is read with its number shifted left by 7: 6 gives 0x300, 4 gives 0x200 and 5
    // gives 0x280. The fourth word is the one built from the answers.
    EXPECT_EQ(Words(2), (Words_t{"0x300", "0x200", "0x280", "0x2"}));
    // Host 2 still holds the words of the call above; without clearing them the check for
    // untouched hosts below would fail.
    for (unsigned host : {1u, 2u, 3u, 4u}) ClearWords(host);
    EXPECT_EQ(u->LedDiskStatusControl(u, 4, 12), 0);
    EXPECT_EQ(u->LedDiskStatusControl(u, 4, -1), 0);
    for (unsigned host : {1u, 2u, 3u, 4u}) EXPECT_TRUE(Words(host).empty()) << host;
}

TEST(EboxUnit, DiskCountOverTheChips)
{
    SupportUnits();
    WriteUnit("ZK12B", 1, 4, 'g');
    Units units;
    ASSERT_EQ(units.count, 1);
    EBOX_HANDLE *u = units.Unit();
    // The total over four chips, not the count of the first one.
    EXPECT_EQ(u->MaxDiskGet(u), 12);
    EXPECT_EQ(u->FanCountGet(u), 4);
    SetInfo(3, "Unique", "ZK99");
    SyslogCapture log;
    // One chip with an unknown model fails the whole count; no partial sum of the other three
    // comes back.
    EXPECT_EQ(u->MaxDiskGet(u), -1);
    EXPECT_TRUE(log.Contains("failed to get disk number of host 3"));
    EXPECT_EQ(ebox_unit_disk_count_get(nullptr), -1);
}

TEST(EboxUnit, WaitAndSignalTouchNoSemaphore)
{
    SupportUnits();
    WriteUnit("ZK12A", 1, 2, 'g');
    Units units;
    EBOX_HANDLE *u = units.Unit();
    SyslogCapture log;
    // Two waits stand against one signal. If they reached the semaphores of the chips, the second
    // wait would block or the values would end one lower than they began.
    EXPECT_EQ(u->Wait(u), 1);
    EXPECT_EQ(u->Wait(u), 1);
    EXPECT_EQ(u->Signal(u), 1);
    EXPECT_TRUE(log.Contains("This function should not be called!!!"));
    EXPECT_TRUE(log.Contains("This function should not be called!!!."));
    EXPECT_EQ(SemValue(1), 1);
    EXPECT_EQ(SemValue(2), 1);
}

TEST(EboxUnit, LedDiskLightStopsAtTheFirstFailingChip)
{
    SupportUnits();
    WriteUnit("ZK12B", 1, 3, 'g');
    SetAnswers(1, {{0x500, 0x0}});  // host 2 answers nothing
    Units units;
    EBOX_HANDLE *u = units.Unit();
    EXPECT_EQ(u->LedDiskLight(u, 0), 0);
    // Host 1 answers 0x500 and so runs through all six words. Host 2 stays silent, stops after
    // three, and host 3 is then not asked at all.
    EXPECT_EQ(Words(1), (Words_t{"0x700", "0x500", "0x700", "0x740", "0x640", "0x740"}));
    EXPECT_EQ(Words(2), (Words_t{"0x700", "0x500", "0x700"}));
    EXPECT_TRUE(Words(3).empty());
    SetAnswers(2, {{0x500, 0x0}});
    SetAnswers(3, {{0x500, 0x0}});
    EXPECT_EQ(u->LedDiskLight(u, 0), 1);
    // Cleared first, so that the code checked below must come from the call with the null handle.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ebox_unit_led_disk_light(nullptr, 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(EboxUnit, DeviceListAndErrorHandlingOverTheChips)
{
    SupportUnits();
    WriteUnit("ZK12A", 1, 2, 'g');
    Units units;
    EBOX_HANDLE *u = units.Unit();
    char szList[128] = "";
    ASSERT_EQ(u->DiskPathGet(u, szList, sizeof szList), 1);
    EXPECT_STREQ(szList, "/dev/sdga,/dev/sdgb,/dev/sdgc,/dev/sdgd,/dev/sdge,/dev/sdgf");
    // The finished list takes 6 names of 9 characters, 5 commas and the end byte, 60 in all. 64
    // bytes are still refused, so a caller must offer more room than the text itself needs.
    char szSmall[64];
    EXPECT_EQ(u->DiskPathGet(u, szSmall, sizeof szSmall), 0);

    // Starts at -1 so that the 0 expected next must have been written by the call.
    int blInError = -1;
    EXPECT_EQ(u->ErrorProcessGet(u, &blInError), 1);
    EXPECT_EQ(blInError, 0);
    SetInfo(2, "error_handle", "yes");
    // One chip in error handling is enough to report it for the unit.
    EXPECT_EQ(u->ErrorProcessGet(u, &blInError), 1);
    EXPECT_EQ(blInError, 1);
    SetInfo(1, "error_handle", "what");
    // A value that can't be understood fails the call, and blInError still reads 1 as it did
    // before.
    EXPECT_EQ(u->ErrorProcessGet(u, &blInError), 0);
    EXPECT_EQ(blInError, 1);

    // Without chips the defaults answer.
    EBOX_HANDLE bare{};
    // This handle did not come from the enumeration, so the unit functions are called by name and
    // not through its pointers.
    EXPECT_EQ(ebox_unit_error_process_get(&bare, &blInError), 1);
    EXPECT_EQ(ebox_unit_fanspeed_get(&bare), 1);
    EXPECT_EQ(ebox_unit_power_on_get(&bare, nullptr), -1);
    EXPECT_EQ(ebox_unit_gpio_cmd_get(&bare, 17), 17u);
    // No chips is a valid count of 0, unlike the -1 for a null handle.
    EXPECT_EQ(ebox_unit_disk_count_get(&bare), 0);
    EXPECT_EQ(ebox_unit_deep_sleep_led_ctl(&bare, 1), 1);
    char szModel[32];
    EXPECT_EQ(ebox_unit_unique_get(&bare, szModel, sizeof szModel), 0);
    EXPECT_STREQ(szModel, "Unknown");
    int status = 0;
    EXPECT_EQ(ebox_unit_redundant_power_stat_get(&bare, &status), -1);
}

TEST(EboxUnit, PowerButtonSupportAndForwardedCalls)
{
    SupportUnits();
    WriteUnit("ZK4A", 1, 1, 'g', "1");
    WriteUnit("ZT5B", 2, 1, 'h', "2");
    // The ZT5B unit: register 4 on, fan flag; register 5 button disabled.
    SetAnswers(2, {{0x200, 0x8}, {0x280, 0x10}});
    Units units;
    // Must hold before the next line, which follows pNext to the second unit.
    ASSERT_EQ(units.count, 2);
    EBOX_HANDLE *zk4a = &units.pList->handle, *zt5b = &units.pList->pNext->handle;
    EXPECT_EQ(zk4a->IsSupportPowerBtnDisable(zk4a), 0);
    EXPECT_EQ(zt5b->IsSupportPowerBtnDisable(zt5b), 1);
    EXPECT_EQ(zk4a->IsPowerBtnDisabled(zk4a), 0);
    // Comes from the 0x10 that host 2 answers to 0x280, the read of register 5.
    EXPECT_EQ(zt5b->IsPowerBtnDisabled(zt5b), 1);
    EXPECT_EQ(zt5b->FanSpeedGet(zt5b), 4);
    EXPECT_EQ(zt5b->IsPowerOn(zt5b, nullptr), 1);
    int status = -1;
    EXPECT_EQ(zt5b->RedundantPowerStatGet(zt5b, &status), 0);  // the chip has no such slot
    EXPECT_EQ(zk4a->PsuBuzzerMute(zk4a), -1);
    char szModel[32];
    EXPECT_EQ(zt5b->UniqueGet(zt5b, szModel, sizeof szModel), 1);
    EXPECT_STREQ(szModel, "Vemotrix-ZT5B");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ebox_unit_is_support_power_btn_disable(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}
