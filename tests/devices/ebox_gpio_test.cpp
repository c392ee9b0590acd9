// Expansion units: the command words written to a chip's gpio attribute,
// the read-back, and the per-host semaphore across processes.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the gpio and semaphore calls against a chip emulated in /sys and judges them by the command
// words left in vemo_pm_gpio. A case first gets a handle here, which writes the BIOS answer and
// the chip's files before ebox_handle_get reads them, then sets the chip's answers, makes its
// calls and compares the recorded words. The words pile up in the file until ClearWords, so
// expectations depend on the order of calls. The semaphore is kernel state found by
// EBOX_SEM_KEY_BASE plus the host number, which is how separate processes meet on one set.
EBOX_HANDLE ChipHandle(const std::string &model, unsigned host = 1)
{
    SupportUnits();
    WriteUnit(model, host, 1, 'g');
    EBOX_HANDLE h;
    EXPECT_EQ(ebox_handle_get(HostDir(host).c_str(), &h, host), 1);
    return h;
}

// Looks the set up without IPC_CREAT, so asking never makes one. A missing set gives -100, which
// stays distinct from the -1 of a failed semctl.
int SemValue(unsigned host)
{
    int id = semget(static_cast<key_t>(EBOX_SEM_KEY_BASE + host), 1, 0);
    return id < 0 ? -100 : semctl(id, 0, GETVAL);
}

}  // namespace

TEST(EboxGpio, Sequences3xxx)
{
    EBOX_HANDLE h = ChipHandle("ZK4A");
    // The answer is keyed by the command word, not the register: register 4 is sent as 4 << 7 =
    // 0x200.
    SetAnswers(1, {{0x200, 0x1b}});
    unsigned int value = 0;
    ASSERT_EQ(ebox_3xxx_read_gpio(&h, 4, &value), 1);
    EXPECT_EQ(value, 0x1bu);
    EXPECT_EQ(Words(1), (Words_t{"0x200"}));

    ClearWords(1);
    // A write has no register part here: the value goes out unchanged as one word.
    ASSERT_EQ(ebox_3xxx_write_gpio(&h, 0x8421), 1);
    EXPECT_EQ(Words(1), (Words_t{"0x8421"}));

    // Register 0 is never read.
    ClearWords(1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ebox_3xxx_read_gpio(&h, 0, &value), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(Words(1).empty());

    // No gpio key after the command: the read fails.
    EXPECT_EQ(ebox_3xxx_read_gpio(&h, 5, &value), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2A00);
    // Register 5 becomes 5 << 7 = 0x280. The word is on record although the read failed, so the
    // failure comes after the command was sent.
    EXPECT_EQ(Words(1), (Words_t{"0x280"}));
}

TEST(EboxGpio, Sequences9705)
{
    EBOX_HANDLE h = ChipHandle("ZK4B");
    // Keyed by the word with the strobe low. Register 17 gives (17 - 16) << 10 = 0x400; with 0x300
    // added that is 0x700, and dropping bit 0x200 for the read leaves 0x500.
    SetAnswers(1, {{0x500, 0x3}, {0x1ff, 0x7}});
    struct Case {
        unsigned int reg;
        Words_t words;
        int ok;
        unsigned int value;
    } reads[] = {
        {17, {"0x700", "0x500", "0x700"}, 1, 0x3},
        // A register the chip lacks: command 255.
        {40, {"0x3ff", "0x1ff", "0x3ff"}, 1, 0x7},
        // No answer: the strobe still goes high again.
        {18, {"0xb00", "0x900", "0xb00"}, 0, 0},
    };
    for (const Case &c : reads) {
        ClearWords(1);
        VLIBCErrorStateSetCode(0);
        unsigned int value = 0;
        EXPECT_EQ(ebox_9705_read_gpio(&h, c.reg, &value), c.ok) << c.reg;
        EXPECT_EQ(Words(1), c.words) << c.reg;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.reg;
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), 0x2A00) << c.reg;
        }
    }
    ClearWords(1);
    ASSERT_EQ(ebox_9705_write_gpio(&h, 0x6), 1);
    // A write pulses the other strobe: bit 0x100 drops while 0x200 stays high, so 0x306 goes to
    // 0x206 and back.
    EXPECT_EQ(Words(1), (Words_t{"0x306", "0x206", "0x306"}));
    EXPECT_EQ(ebox_9705_gpio_cmd_get(&h, 16), 0u);
    EXPECT_EQ(ebox_9705_gpio_cmd_get(&h, 30), 14u << 10);
    // 31 and 15 lie just outside the mapped ends 16 and 30 and fall back to command 255.
    EXPECT_EQ(ebox_9705_gpio_cmd_get(&h, 31), 255u);
    EXPECT_EQ(ebox_9705_gpio_cmd_get(&h, 15), 255u);
}

TEST(EboxGpio, WrappersLockAndRefuseEmptySlots)
{
    EBOX_HANDLE h = ChipHandle("ZK4A");
    SetAnswers(1, {{0x200, 0x10}});
    unsigned int value = 0;
    ASSERT_EQ(ebox_gpio_info_get(4, &h, &value, 1), 1);
    EXPECT_EQ(value, 0x10u);
    EXPECT_EQ(SemValue(1), 1);
    ASSERT_EQ(ebox_gpio_info_set(&h, 0x21, 1), 1);
    // Nothing was cleared between the two wrapper calls, so the read's word still stands before
    // the written one.
    EXPECT_EQ(Words(1), (Words_t{"0x200", "0x21"}));
    EXPECT_EQ(ebox_gpio_info_get(0, &h, &value, 1), 0);

    // Without the slots nothing is read or written, and no value is claimed.
    ClearWords(1);
    h.ReadGpio = nullptr;
    h.WriteGpio = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ebox_gpio_info_get(4, &h, &value, 1), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2D00);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ebox_gpio_info_set(&h, 0x21, 1), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2D00);
    EXPECT_TRUE(Words(1).empty());

    // A failed access is logged and the semaphore given back.
    h = ChipHandle("ZK4A");
    // ChipHandle rewrites the info and gpio files but leaves the answers file, so the old answer
    // for 0x200 must go for the read to fail.
    unlink((GpioPath(1) + ".answers").c_str());
    SyslogCapture log;
    EXPECT_EQ(ebox_gpio_info_get(4, &h, &value, 1), 0);
    EXPECT_TRUE(log.Contains("Read GPIO fail"));
    EXPECT_EQ(SemValue(1), 1);
}

TEST(EboxSemaphore, OneSetPerHostKeptAcrossProcesses)
{
    EBOX_HANDLE h = ChipHandle("ZK4A", 6);
    int id = semget(static_cast<key_t>(EBOX_SEM_KEY_BASE + 6), 1, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(h.semId, id);
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
    // Held here: a second process attaches the same set without resetting it.
    ASSERT_EQ(ebox_3xxx_wait(&h), 1);
    // The count is 0 while the parent holds it. If attaching set the value again, the child would
    // see 1 and exit with 2; exit code 1 means it got no set.
    int status = RunInChild([] {
        EBOX_HANDLE other{};
        other.hostNo = 6;
        int otherId = -1;
        if (!VEMOEBox3xxxSemGet(&other, &otherId)) return 1;
        int semId = semget(static_cast<key_t>(EBOX_SEM_KEY_BASE + 6), 1, 0);
        return otherId == semId && semctl(otherId, 0, GETVAL) == 0 ? 0 : 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ebox_3xxx_signal(&h), 1);
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
}

TEST(EboxSemaphore, ReaderWaitsForTheHolderAndAKilledHolderReleases)
{
    EBOX_HANDLE h = ChipHandle("ZK4A", 2);
    SetAnswers(2, {{0x200, 0x18}});
    int id = semget(static_cast<key_t>(EBOX_SEM_KEY_BASE + 2), 1, 0);
    ASSERT_GE(id, 0);

    // The holder takes the semaphore in its own process and never signals. The later release
    // therefore rests on the kernel undoing the wait at process death, as SEM_UNDO does.
    BackgroundChild holder([&] { return ebox_3xxx_wait(&h) == 1 ? 0 : 1; });
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(semctl(id, 0, GETVAL), 0);

    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        unsigned int value = 0;
        // _exit keeps the forked copy from running the test program's exit handlers. The value is
        // checked here because the parent cannot see the child's variable.
        _exit(ebox_gpio_info_get(4, &h, &value, 1) == 1 && value == 0x18 ? 0 : 1);
    }
    // The reader waits on the semaphore and has touched no chip yet.
    while (semctl(id, 0, GETNCNT) < 1) usleep(10 * 1000);
    int status = 0;
    // With WNOHANG a result of 0 means that the reader is still running, so it is blocked rather
    // than failed.
    EXPECT_EQ(waitpid(reader, &status, WNOHANG), 0);
    EXPECT_TRUE(Words(2).empty());

    // The kernel gives the killed holder's semaphore back.
    holder.Stop();
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Words(2), (Words_t{"0x200"}));
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
}
