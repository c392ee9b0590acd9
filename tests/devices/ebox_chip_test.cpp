// Expansion units: the chip operations of both kinds, as the command words
// they leave in the chip's emulation, in normal operation, while the host is
// in error handling, with an empty slot and with a failing read.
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

// Builds one unit of the given model on host 1 and returns its handle. The operations under test
// are function pointers in that handle, and some of them stay null on some models. The host's
// files come first, since ebox_handle_get works from the host's directory and answers 1 when it
// has filled the handle.
EBOX_HANDLE ChipHandle(const std::string &model, const std::string &emid = "0")
{
    SupportUnits();
    WriteUnit(model, 1, 1, 'g');
    SetInfo(1, "EMID", emid);
    EBOX_HANDLE h;
    EXPECT_EQ(ebox_handle_get(HostDir(1).c_str(), &h, 1), 1);
    return h;
}

// Reads the semaphore of host 1. Without IPC_CREAT semget finds an existing semaphore but makes
// none, and -100 then stands for a missing one, apart from the -1 of a failing semctl. The tests
// expect 1 after an operation: the semaphore is free again, where one still held would read 0.
int SemValue()
{
    int id = semget(static_cast<key_t>(EBOX_SEM_KEY_BASE + 1), 1, 0);
    return id < 0 ? -100 : semctl(id, 0, GETVAL);
}

// A 3726/3826 master whose rebuilt output word is 0x421: register 3 reads
// 0x4 (bit 0 of the word), register 4 0x18 (bits 10 and 5, unit on),
// register 5 0.
const std::vector<std::pair<unsigned, unsigned>> kWord421 = {{0x180, 0x4}, {0x200, 0x18}, {0x280, 0x0}};
// Each rebuild of the output word sends these reads for registers 3, 4 and 5, in this order. A
// read command is the register number times 0x80, so register 4 is 0x200.
const Words_t kRebuild = {"0x180", "0x200", "0x280"};

// The list is taken by value, so the shared kRebuild stays as it is.
Words_t Then(Words_t words, std::initializer_list<const char *> more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

}  // namespace

TEST(Ebox3xxxSetters, RebuiltWordChangedAndWrittenWhole)
{
    EBOX_HANDLE h = ChipHandle("ZK4A");
    EXPECT_EQ(ebox_3xxx_all_input_info_get(&h), -1);  // no answers yet
    SetAnswers(1, kWord421);
    ClearWords(1);
    // The three answers combine to 0x400 + 0x20 + 0x1. The cases below start from this value, as
    // the emulation keeps giving the same answers whatever is written.
    EXPECT_EQ(ebox_3xxx_all_input_info_get(&h), 0x421);
    // Each setter changes its own bits and writes the rest back as read. The fan mode sits in bits
    // 10 and 5: mode 3 clears bit 5 (0x401), mode 5 clears bit 10 (0x21), mode 9 clears both
    // (0x1). The raid LED sets bit 12, and bay n is bit n, with code 4 for on and 3 for off. The
    // all-bays call covers bits 0 to 4, so 0x421 becomes 0x43f or 0x420. A refused argument leaves
    // no word at all, not even a read.
    struct Case {
        const char *what;
        // The calls go through the handle's slots, so the cases also check which function the
        // model was given.
        int (*op)(EBOX_HANDLE *);
        int result;
        Words_t words;
    } cases[] = {
        {"fan mode 3", [](EBOX_HANDLE *p) { return p->FanControl(p, 3); }, 1, Then(kRebuild, {"0x401"})},
        {"fan mode 1", [](EBOX_HANDLE *p) { return p->FanControl(p, 1); }, 1, Then(kRebuild, {"0x421"})},
        {"fan mode 5", [](EBOX_HANDLE *p) { return p->FanControl(p, 5); }, 1, Then(kRebuild, {"0x21"})},
        {"fan mode 9", [](EBOX_HANDLE *p) { return p->FanControl(p, 9); }, 1, Then(kRebuild, {"0x1"})},
        {"fan mode 10", [](EBOX_HANDLE *p) { return p->FanControl(p, 10); }, 0, {}},
        {"raid led 2", [](EBOX_HANDLE *p) { return p->LedRaidReadyControl(p, 2); }, 1, Then(kRebuild, {"0x1421"})},
        {"raid led 3", [](EBOX_HANDLE *p) { return p->LedRaidReadyControl(p, 3); }, 0, {}},
        {"bay 2 on", [](EBOX_HANDLE *p) { return p->LedDiskStatusControl(p, 4, 2); }, 1, Then(kRebuild, {"0x425"})},
        {"bay 0 off", [](EBOX_HANDLE *p) { return p->LedDiskStatusControl(p, 3, 0); }, 1, Then(kRebuild, {"0x420"})},
        {"bay 4 of 4", [](EBOX_HANDLE *p) { return p->LedDiskStatusControl(p, 4, 4); }, 0, {}},
        {"bay code 5", [](EBOX_HANDLE *p) { return p->LedDiskStatusControl(p, 5, 1); }, 0, {}},
        {"all bays on", [](EBOX_HANDLE *p) { return p->LedDiskStatusAllControl(p, 4); }, 1, Then(kRebuild, {"0x43f"})},
        {"all bays off", [](EBOX_HANDLE *p) { return p->LedDiskStatusAllControl(p, 3); }, 1, Then(kRebuild, {"0x420"})},
        // Already on: nothing but the power-state read.
        {"power on", [](EBOX_HANDLE *p) { return p->PowerControl(p, 1); }, 0, {"0x200"}},
    };
    for (const Case &c : cases) {
        // The words pile up in the emulation, so they are cleared to leave those of this case
        // alone.
        ClearWords(1);
        SyslogCapture log;
        EXPECT_EQ(c.op(&h), c.result) << c.what;
        // The whole list is compared, so an extra read, a missing write or another order fails.
        EXPECT_EQ(Words(1), c.words) << c.what;
        // Refused calls have to leave the semaphore free as well.
        EXPECT_EQ(SemValue(), 1) << c.what;
        // The case's name selects the log check, so a name changed in the table must be changed
        // here too.
        if (std::string(c.what) == "fan mode 10") {
            EXPECT_TRUE(log.Contains("Unsupport fan control"));
        }
        if (std::string(c.what) == "raid led 3") {
            EXPECT_TRUE(log.Contains("Unsupport raid ready led control"));
        }
        if (std::string(c.what) == "bay code 5") {
            EXPECT_TRUE(log.Contains("Unsupport disk status led control"));
        }
    }
}

TEST(Ebox3xxxSetters, ErrorHandlingEmptySlotAndFailedRead)
{
    EBOX_HANDLE h = ChipHandle("ZK12A");
    SetAnswers(1, kWord421);
    // The buzzer pulse: low, high, low.
    ClearWords(1);
    EXPECT_EQ(h.PsuBuzzerMute(&h), 1);
    // The pulse is bit 13, 0x2000, on top of the rebuilt 0x421. The other bits are repeated in all
    // three writes, so the fan mode and the LEDs keep their state during the pulse.
    EXPECT_EQ(Words(1), Then(kRebuild, {"0x421", "0x2421", "0x421"}));

    // A failed read ends the setter before any write; the semaphore is back.
    SetAnswers(1, {{0x180, 0x4}});
    // With an answer for register 3 alone, the second read fails; 0x280 is then never sent, and no
    // word is written from a half-built value.
    ClearWords(1);
    EXPECT_EQ(h.FanControl(&h, 3), 0);
    EXPECT_EQ(Words(1), (Words_t{"0x180", "0x200"}));
    EXPECT_EQ(SemValue(), 1);

    // An empty slot.
    SetAnswers(1, kWord421);
    // The slots are emptied in copies, so h keeps its full set for the checks further down.
    EBOX_HANDLE noMax = h;
    noMax.MaxDiskGet = nullptr;
    ClearWords(1);
    {
        SyslogCapture log;
        EXPECT_EQ(noMax.LedDiskStatusControl(&noMax, 4, 0), 0);
        EXPECT_TRUE(log.Contains("MaxDiskGet is not implemented"));
    }
    EBOX_HANDLE noPower = h;
    noPower.IsPowerOn = nullptr;
    {
        SyslogCapture log;
        EXPECT_EQ(noPower.FanControl(&noPower, 3), 0);
        EXPECT_EQ(noPower.PowerControl(&noPower, 0), 0);
        EXPECT_TRUE(log.Contains("IsPowerOn is not implemented"));
    }
    // The refused calls of both blocks together leave this single read. It is the first step of
    // the fan setter's rebuild, which ends where it needs IsPowerOn for register 4.
    EXPECT_EQ(Words(1), (Words_t{"0x180"}));

    // In error handling every setter answers 1 and touches nothing.
    SetInfo(1, "error_handle", "yes");
    ClearWords(1);
    EXPECT_EQ(h.FanControl(&h, 3), 1);
    EXPECT_EQ(h.LedRaidReadyControl(&h, 1), 1);
    EXPECT_EQ(h.LedDiskStatusControl(&h, 4, 1), 1);
    EXPECT_EQ(h.LedDiskStatusAllControl(&h, 4), 1);
    EXPECT_EQ(h.PowerControl(&h, 0), 1);
    EXPECT_EQ(h.PsuBuzzerMute(&h), 1);
    // The power-off above is answered with 1 as well, yet it sends neither the state read nor the
    // pulse.
    EXPECT_TRUE(Words(1).empty());
}

TEST(Ebox3xxxPower, PowerOffPulseWaitsSevenSeconds)
{
    EBOX_HANDLE h = ChipHandle("ZK4A");
    SetAnswers(1, {{0x200, 0x18}});
    ClearWords(1);
    EXPECT_EQ(h.PowerControl(&h, 0), 1);
    // The state is read first, as the unit has to be on for a power-off. The pulse then raises bit
    // 6 and drops it again; its words are written as they are, without rebuilding the output word.
    EXPECT_EQ(Words(1), (Words_t{"0x200", "0x40", "0x0"}));
    EXPECT_EQ(SemValue(), 1);
}

TEST(EboxGetters, AnswersPerKindAndState)
{
    struct Case {
        const char *model;
        std::vector<std::pair<unsigned, unsigned>> answers;
        // The supplies' status is a mask and psuCount the number of its bits: both give 2 and 3,
        // the second alone 1 and 2. -100 marks an operation the model's handle lacks; should its
        // slot become filled, the comparison with -100 fails instead of being skipped. For the
        // 3726/3826 kind, the off row sets bit 1 of register 4, which the rows of running units
        // leave clear.
        int fanSpeed, fanErr, psuCount, psuStatus, switchMode, btnDisabled, powerOn;
    } cases[] = {
        // 3726/3826: register 4 = on, fan flag (bit 3), both supplies (bits 5, 6);
        // register 1: fan 1 faulty; register 5: button disabled, switch 1.
        {"ZT5B", {{0x200, 0x68}, {0x280, 0x30}, {0x80, 0x8}}, 4, 0x2, 2, 3, 1, 1, 1},
        // Fan fault on a one-fan unit; first supply only.
        {"ZK4A", {{0x200, 0x21}}, 1, 1, 1, 1, -100, -100, 1},
        // Off.
        {"ZK12A", {{0x200, 0x2}, {0x300, 0x2}}, 1, 0, 0, 0, -100, -100, 0},
        // 9705: register 18 on with fan 1 faulty and the second supply, 20 = speed 1, button disabled.
        {"ZK12B", {{0x900, 0xA2}, {0x1100, 0x21}, {0xD00, 0x1}}, 1, 0x2, 1, 2, 1, 1, 1},
        {"ZK4B", {{0x900, 0x20}, {0x1100, 0x2}, {0xD00, 0x0}}, 4, 0, 0, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        // A new handle for each row writes the host's files again, which the steps at the end of
        // the loop body have changed.
        EBOX_HANDLE h = ChipHandle(c.model);
        SetAnswers(1, c.answers);
        EXPECT_EQ(h.FanSpeedGet(&h), c.fanSpeed) << c.model;
        EXPECT_EQ(h.WhichFanErr(&h, nullptr), c.fanErr) << c.model;
        EXPECT_EQ(h.IsPowerOn(&h, nullptr), c.powerOn) << c.model;
        if (h.RedundantPowerStatGet) {
            int status = -1;
            EXPECT_EQ(h.RedundantPowerStatGet(&h, &status), c.psuCount) << c.model;
            EXPECT_EQ(status, c.psuStatus) << c.model;
        }
        if (h.SwitchModeGet) {
            EXPECT_EQ(h.SwitchModeGet(&h), c.switchMode) << c.model;
        }
        if (h.IsPowerBtnDisabled) {
            EXPECT_EQ(h.IsPowerBtnDisabled(&h), c.btnDisabled) << c.model;
        }
        EXPECT_EQ(SemValue(), 1) << c.model;

        // In error handling: neutral answers, no register touched.
        SetInfo(1, "error_handle", "yes");
        ClearWords(1);
        VLIBCErrorStateSetCode(0);
        // The neutral answers describe a healthy unit that is on: no fan fault, both supplies
        // present. Speed 6 appears in no row of the table, so it can be told from a measured
        // speed.
        EXPECT_EQ(h.FanSpeedGet(&h), 6) << c.model;
        EXPECT_EQ(h.WhichFanErr(&h, nullptr), 0) << c.model;
        EXPECT_EQ(h.IsPowerOn(&h, nullptr), 1) << c.model;
        if (h.RedundantPowerStatGet) {
            int status = -1;
            EXPECT_EQ(h.RedundantPowerStatGet(&h, &status), 2) << c.model;
            EXPECT_EQ(status, 3) << c.model;
        }
        if (h.SwitchModeGet) {
            // -2 stands for a host in error handling and -1, below, for a host whose state is
            // unknown.
            EXPECT_EQ(h.SwitchModeGet(&h), -2) << c.model;
        }
        if (h.IsPowerBtnDisabled) {
            EXPECT_EQ(h.IsPowerBtnDisabled(&h), 0) << c.model;
        }
        EXPECT_TRUE(Words(1).empty()) << c.model;

        // A host whose state cannot be told answers the failure values.
        SetInfo(1, "error_handle", "");
        // 1 is also a measured speed in the table above, so this answer alone does not show a
        // failure.
        EXPECT_EQ(h.FanSpeedGet(&h), 1) << c.model;
        EXPECT_EQ(h.IsPowerOn(&h, nullptr), -1) << c.model;
        if (h.SwitchModeGet) {
            EXPECT_EQ(h.SwitchModeGet(&h), -1) << c.model;
        }
        EXPECT_TRUE(Words(1).empty()) << c.model;
    }
}

TEST(EboxGetters, FanMaskOfTheTwelveBayModels)
{
    // Register 6 (command 0x300) of the master: on, fan 0 faulty (bit 2).
    struct Case {
        // The same register value gives two masks: the ZK12A and ZK12AP report the bit where it
        // stands, 0x4, while the ZT12A moves it down by two, so fan 0 becomes bit 0.
        const char *model;
        int mask;
    } cases[] = {{"ZK12A", 0x4}, {"ZK12AP", 0x4}, {"ZT12A", 0x1}};
    for (const Case &c : cases) {
        EBOX_HANDLE h = ChipHandle(c.model);
        SetAnswers(1, {{0x300, 0x4}});
        ClearWords(1);
        EXPECT_EQ(h.WhichFanErr(&h, nullptr), c.mask) << c.model;
        // The register is sampled three times for one answer, so a single call leaves three equal
        // words.
        EXPECT_EQ(Words(1), (Words_t{"0x300", "0x300", "0x300"})) << c.model;
    }
    // A ZT5B samples register 1; the unit off ends the sampling with 0.
    EBOX_HANDLE h = ChipHandle("ZT5B");
    SetAnswers(1, {{0x80, 0x6}});
    // 0x6 holds the fault bit of fan 0, bit 2, together with bit 1, which marks the unit as off.
    // The off state wins, and the fault is not reported.
    EXPECT_EQ(h.WhichFanErr(&h, nullptr), 0);
    SetAnswers(1, {{0x80, 0x8}});
    // Bit 3 alone is fan 1 of a running unit; moved down by two it gives the mask 0x2.
    EXPECT_EQ(h.WhichFanErr(&h, nullptr), 0x2);
}

// A 9705 register is reached by three words that differ in bits 8 and 9: both set, one dropped,
// both set again. Dropping bit 9 reads (0x700, 0x500, 0x700) and dropping bit 8 writes (0x745,
// 0x645, 0x745), with the data in the low byte. The register is chosen by the bits above: 0x400
// for 17, 0x800 for 18, 0x1000 for 20.
TEST(Ebox9705Setters, RegisterWordsPerOperation)
{
    EBOX_HANDLE h = ChipHandle("ZK12B");
    // Register 17 reads 0x41 (bay 0 lit, lights off); 18 on; 20 reads 0x1.
    SetAnswers(1, {{0x500, 0x41}, {0x900, 0x20}, {0x1100, 0x1}});
    const Words_t read17 = {"0x700", "0x500", "0x700"};
    const Words_t read18 = {"0xb00", "0x900", "0xb00"};
    const Words_t read20 = {"0x1300", "0x1100", "0x1300"};
    // Joins two sequences; the first is copied, so the read lists can be used again in each row.
    auto w = [](Words_t a, const Words_t &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The setters change single bits of the value read. In register 17, 0x41 becomes 0x45 for bay
    // 2, 0x01 for the lights, which are on while bit 6 is clear, and 0xc1 for the deep sleep LED;
    // the buzzer pulses bit 5. In register 20 the fan mode replaces the lowest bits, 0x1 by 0x2,
    // and the raid LED adds 0x4. Disabling the button reads twice, once to learn the state and
    // once to change the register, and a state already reached ends after the first read.
    struct Case {
        const char *what;
        int (*op)(EBOX_HANDLE *);
        int result;
        Words_t words;
    } cases[] = {
        {"bay 2 on", [](EBOX_HANDLE *p) { return p->LedDiskStatusControl(p, 4, 2); }, 1,
         w(read17, {"0x745", "0x645", "0x745"})},
        {"bay 3 of 3", [](EBOX_HANDLE *p) { return p->LedDiskStatusControl(p, 4, 3); }, 0, {}},
        {"all off", [](EBOX_HANDLE *p) { return p->LedDiskStatusAllControl(p, 3); }, 1,
         w(read17, {"0x740", "0x640", "0x740"})},
        {"lights on", [](EBOX_HANDLE *p) { return p->LedDiskLight(p, 1); }, 1, w(read17, {"0x701", "0x601", "0x701"})},
        {"deep sleep led", [](EBOX_HANDLE *p) { return p->DeepSleepLedCtl(p, 1); }, 1,
         w(read17, {"0x7c1", "0x6c1", "0x7c1"})},
        {"buzzer", [](EBOX_HANDLE *p) { return p->PsuBuzzerMute(p); }, 1,
         w(read17, {"0x741", "0x641", "0x741", "0x761", "0x661", "0x761", "0x741", "0x641", "0x741"})},
        {"fan mode 2", [](EBOX_HANDLE *p) { return p->FanControl(p, 2); }, 1,
         w(read20, {"0x1302", "0x1202", "0x1302"})},
        {"fan mode 0", [](EBOX_HANDLE *p) { return p->FanControl(p, 0); }, 0, {}},
        {"raid led 1", [](EBOX_HANDLE *p) { return p->LedRaidReadyControl(p, 1); }, 1,
         w(read20, {"0x1305", "0x1205", "0x1305"})},
        {"button disable", [](EBOX_HANDLE *p) { return p->PowerBtnDisableSet(p, 1); }, 1,
         w(w(read20, read20), {"0x1321", "0x1221", "0x1321"})},
        {"button enable (already)", [](EBOX_HANDLE *p) { return p->PowerBtnDisableSet(p, 0); }, 1, read20},
        {"power on (already)", [](EBOX_HANDLE *p) { return p->PowerControl(p, 1); }, 0, read18},
    };
    for (const Case &c : cases) {
        ClearWords(1);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(c.op(&h), c.result) << c.what;
        EXPECT_EQ(Words(1), c.words) << c.what;
        // Operations of several steps, such as the buzzer's three writes, must also end with the
        // semaphore free.
        EXPECT_EQ(SemValue(), 1) << c.what;
    }
    // Arguments out of range are refused with 0x0D00 before anything is read.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(h.FanControl(&h, 10), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);

    // Powered off, a power-on pulse of bit 4 on register 20, without a read of it.
    SetAnswers(1, {{0x900, 0x0}});
    ClearWords(1);
    EXPECT_EQ(h.PowerControl(&h, 1), 1);
    // The pulse is 0x10 and then 0x00 in the low byte. The other writers of register 20 keep the
    // bits they read, but these words carry bit 4 alone.
    EXPECT_EQ(Words(1), w(read18, {"0x1310", "0x1210", "0x1310", "0x1300", "0x1200", "0x1300"}));

    // An empty slot and a failing read.
    EBOX_HANDLE noBtn = h;
    noBtn.IsPowerBtnDisabled = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(noBtn.PowerBtnDisableSet(&noBtn, 1), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2D00);
    // Without the answers file each read fails, while the command words are still recorded.
    unlink((GpioPath(1) + ".answers").c_str());
    ClearWords(1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(h.LedDiskLight(&h, 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2A00);
    // The read sequence is sent in full, but no write follows a value that could not be read.
    EXPECT_EQ(Words(1), read17);
    EXPECT_EQ(SemValue(), 1);

    // In error handling: the neutral answers, nothing written.
    SetInfo(1, "error_handle", "yes");
    ClearWords(1);
    EXPECT_EQ(h.FanControl(&h, 2), 1);
    EXPECT_EQ(h.PowerBtnDisableSet(&h, 1), 1);
    // The lights and the deep sleep LED answer 0 in error handling where the other two setters
    // answer 1, so their 0 does not always mean a failed access.
    EXPECT_EQ(h.LedDiskLight(&h, 1), 0);
    EXPECT_EQ(h.DeepSleepLedCtl(&h, 1), 0);
    EXPECT_TRUE(Words(1).empty());
}

// Each chip operation's own answers while its host handles an error and
// while the host's state cannot be read, with the code it leaves then; no
// register is read or written in either state.
TEST(EboxHostGate, AnswersAndCodesPerOperation)
{
    // Each row holds the answer and code for both states: host in error handling, then state
    // unknown. A code of 0 means that the operation sets none itself, and the loop then expects
    // the code left by reading the state.
    struct Case {
        const char *what;
        // The functions are called by name and not through the slots, so a function can be tested
        // on a handle whose model uses another one.
        int (*op)(EBOX_HANDLE *);
        int inError, inErrorCode;
        int unknown, unknownCode;
    } cases9705[] =
        {
            {"9705 led status", [](EBOX_HANDLE *p) { return ebox_9705_led_disk_status_control(p, 4, 1); }, 1, 0, 0,
             0x2D00},
            {"9705 led status all", [](EBOX_HANDLE *p) { return ebox_9705_led_disk_status_all_control(p, 4); }, 1, 0, 0,
             0},
            {"9705 lights", [](EBOX_HANDLE *p) { return ebox_9705_led_disk_light(p, 1); }, 0, 0, 0, 0x2A00},
            {"9705 deep sleep led", [](EBOX_HANDLE *p) { return ebox_9705_deep_sleep_led_ctl(p, 1); }, 0, 0, 0, 0x2A00},
            {"9705 fan speed", [](EBOX_HANDLE *p) { return ebox_9705_fanspeed_get(p); }, 6, 0, 1, 0},
            {"9705 fan mode", [](EBOX_HANDLE *p) { return ebox_9705_fan_control(p, 2); }, 1, 0, 0, 0x2A00},
            {"9705 fan error", [](EBOX_HANDLE *p) { return ebox_9705_which_fan_err(p, nullptr); }, 0, 0, -1, 0x2A00},
        },
      cases3826[] = {
          {"3826 button", [](EBOX_HANDLE *p) { return ebox_3826_power_btn_disable_set(p, 1); }, 1, 0, 0, 0},
          {"3826 button state", [](EBOX_HANDLE *p) { return ebox_3826_is_powerbtn_disabled(p); }, 0, 0, -1, 0},
          {"3826 switch", [](EBOX_HANDLE *p) { return ebox_3826_switch_mode_get(p); }, -2, 0x2A00, -1, 0},
          {"3xxx power", [](EBOX_HANDLE *p) { return ebox_3xxx_is_power_on(p, nullptr); }, 1, 0, -1, 0},
          {"3xxx fan speed", [](EBOX_HANDLE *p) { return ebox_3xxx_fanspeed_get(p); }, 6, 0, 1, 0},
          {"3xxx fan error", [](EBOX_HANDLE *p) { return ebox_3xxx_which_fan_err(p, nullptr); }, 0, 0, -1, 0},
          {"3xxx small fan error", [](EBOX_HANDLE *p) { return ebox_3xxx_small_fan_err(p, nullptr); }, 0, 0, -1, 0},
          {"3xxx supplies",
           [](EBOX_HANDLE *p) {
               // The row has room for one number, so the count and the status are folded into it:
               // a count of 2 with a status other than 3 becomes -100, which no row expects.
               int status = -1;
               const int n = ebox_3xxx_redandant_power_stat_get(p, &status);
               return n == 2 && status != 3 ? -100 : n;  // in error: both supplies, status 3
           },
           2, 0, -1, 0x2A00},
          {"3xxx led status", [](EBOX_HANDLE *p) { return ebox_3xxx_led_disk_status_control(p, 4, 1); }, 1, 0, 0,
           0x2A00},
      };
    // The vectors let two tables of different length share one loop, each with a model of the
    // matching chip kind.
    const struct {
        const char *model;
        const std::vector<Case> cases;
    } chips[] = {{"ZK12B", {std::begin(cases9705), std::end(cases9705)}},
                 {"ZT5B", {std::begin(cases3826), std::end(cases3826)}}};
    for (const auto &chip : chips) {
        EBOX_HANDLE h = ChipHandle(chip.model);
        // The value yes puts the host in error handling; an empty value is a state that cannot be
        // told.
        for (const char *state : {"yes", ""}) {
            SetInfo(1, "error_handle", state);
            const bool inError = *state != '\0';
            // An operation that sets no code of its own leaves the one of the
            // state's reading.
            int blInError = 0;
            // The state is read once on its own to learn which code that reading leaves. It serves
            // as the expected value for operations that add none.
            VLIBCErrorStateSetCode(0);
            h.ErrorProcessGet(&h, &blInError);
            const int readCode = VLIBCErrorStateCode();
            for (const Case &c : chip.cases) {
                ClearWords(1);
                // Cleared before each operation, so a code left by the previous row cannot satisfy
                // this one.
                VLIBCErrorStateSetCode(0);
                EXPECT_EQ(c.op(&h), inError ? c.inError : c.unknown) << c.what << " " << state;
                const int code = inError ? c.inErrorCode : c.unknownCode;
                // For example, with an unknown state the single-bay LED call of the 9705 leaves
                // its own 0x2D00, while the all-bays call has 0 in the table and must leave
                // readCode.
                EXPECT_EQ(VLIBCErrorStateCode(), code ? code : readCode) << c.what << " " << state;
                EXPECT_TRUE(Words(1).empty()) << c.what << " " << state;
            }
        }
    }
}
