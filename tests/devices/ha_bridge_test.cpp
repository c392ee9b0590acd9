// The HA library bridge, without the library and with small fake libraries
// built here (g++) at the library's real path.
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vemo_hadl.h"
#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_ha.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// The fake library appends what happens to it to /tmp/ha.events: "open",
// "init", "close" and one line per call; VEMOHAGetPartitionSize also notes
// the priorities it ran with.
const char *kFakeLibrary = R"(
#include <stdio.h>
#include <stdint.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

static void Note(const char *fmt, const char *a = "", long b = 0, long c = 0)
{
    FILE *f = fopen("/tmp/ha.events", "a");
    if (!f) return;
    fprintf(f, fmt, a, b, c);
    fputc('\n', f);
    fclose(f);
}

__attribute__((constructor)) static void Opened() { Note("open"); }
__attribute__((destructor)) static void Closed() { Note("close"); }

extern "C" {
#ifndef INIT_RESULT
#define INIT_RESULT 0
#endif
#ifndef NO_INIT
int HAEnvPathInit(void)
{
    Note("init");
    return INIT_RESULT;
}
#endif
int HAGetHeartbeatIF(char *buf, size_t size)
{
    snprintf(buf, size, "eth1");
    Note("heartbeat %s %ld", "", (long)size);
    return 0;
}
int HALogMessageSend(int category, int severity, const char *text, const char *user)
{
    Note("send %s %ld %ld", text, category, severity);
    Note("user %s", user);
    return 5;
}
int HALogMessageWrite(int category, int severity, const char *text, const char *user)
{
    Note("write %s %ld %ld", text, category, severity);
    (void)user;
    return -4;
}
int HANodeRoleGet(void) { return 3; }
#ifndef NO_PARTITION_SIZE
uint64_t VEMOHAGetPartitionSize(const char *disk, int selector)
{
    Note("size %s %ld %ld", disk, getpriority(PRIO_PROCESS, 0), syscall(SYS_ioprio_get, 1, 0));
    return 0x100000000ULL + (uint64_t)selector;
}
#endif
}
)";

// Each define becomes a -D option that selects a variant of the library: without its initialiser,
// with a failing one, or without the partition size function.
void BuildFakeLibrary(const std::vector<std::string> &defines = {})
{
    WriteFile("/tmp/fakeha.cpp", kFakeLibrary);
    MakeDirs("/usr/vemo/vemoha/lib");
    std::vector<std::string> argv = SharedLibraryCompiler();
    for (const std::string &d : defines) argv.push_back("-D" + d);
    // Compiled under another name first, so a failed build leaves the library in place untouched.
    // The rename then puts a new file at the path instead of overwriting one that may still be
    // mapped.
    const std::string fresh = std::string(VEMO_HA_LIB_PATH) + ".new";
    argv.insert(argv.end(), {"-o", fresh, "/tmp/fakeha.cpp"});
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    // The compiler's messages are collected with its output and shown if the build fails.
    opt.merge_stderr = true;
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
    // Replaced by rename, as a package update would.
    ASSERT_EQ(rename(fresh.c_str(), VEMO_HA_LIB_PATH), 0);
}

void EnableHa()
{
    // HA counts as running only with both settings: support_ha in the defaults and runha in the
    // live file.
    WriteFile("/etc.defaults/vemoinfo.conf", "support_ha=\"yes\"\n");
    WriteFile("/etc/vemoinfo.conf", "runha=\"yes\"\n");
}

std::vector<std::string> Events()
{
    std::vector<std::string> lines;
    // No event file means that no library was ever loaded, which reads as an empty list.
    std::string all = ReadFile("/tmp/ha.events").value_or("");
    size_t pos = 0;
    while (pos < all.size()) {
        size_t nl = all.find('\n', pos);
        lines.push_back(all.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

// glibc has no wrapper for this call. The 1 selects a single process and the 0 the caller, the
// same arguments the fake library uses, so both values can be compared.
int IoPrio() { return static_cast<int>(syscall(SYS_ioprio_get, 1, 0)); }

}  // namespace

TEST(HaIsRunning, MarkersAndSettings)
{
    // Either setting missing or not "yes" gives 0 and writes the not-running marker; a positive
    // answer does not. The value is compared without regard to case, as "YES" shows.
    struct Case {
        const char *defaults;  // nullptr: no file
        const char *settings;
        int answer;
        bool marks;  // /tmp/.ha.not.running written
    } cases[] = {
        {nullptr, nullptr, 0, true},
        {"support_ha=\"no\"\n", "runha=\"yes\"\n", 0, true},
        {"support_ha=\"YES\"\n", "runha=\"yes\"\n", 1, false},
        {"support_ha=\"yes\"\n", "runha=\"no\"\n", 0, true},
        {"support_ha=\"yes\"\n", nullptr, 0, true},
    };
    for (const Case &c : cases) {
        unlink("/etc.defaults/vemoinfo.conf");
        unlink("/etc/vemoinfo.conf");
        // A marker left by the previous row would decide the answer before the settings are read.
        unlink(VEMO_HA_NOT_RUNNING_FILE);
        if (c.defaults) WriteFile("/etc.defaults/vemoinfo.conf", c.defaults);
        if (c.settings) WriteFile("/etc/vemoinfo.conf", c.settings);
        EXPECT_EQ(ha_is_running(), c.answer) << (c.defaults ? c.defaults : "-");
        EXPECT_EQ(Exists(VEMO_HA_NOT_RUNNING_FILE), c.marks) << (c.defaults ? c.defaults : "-");
    }

    // The markers win over the settings.
    EnableHa();
    WriteFile(VEMO_HA_NOT_RUNNING_FILE, "");
    EXPECT_EQ(ha_is_running(), 0);
    unlink("/etc.defaults/vemoinfo.conf");
    // The not-running marker was written above and the test does not remove it, and the defaults
    // file is gone. The running marker alone is enough for 1.
    WriteFile(VEMO_HA_RUNNING_FILE, "");
    EXPECT_EQ(ha_is_running(), 1);
}

TEST(HaBridge, WithoutHaTheLibraryIsNeverOpened)
{
    // The library is there on purpose: the missing event file at the end then proves that it was
    // not opened, not merely that it could not be found.
    BuildFakeLibrary();
    WriteFile("/etc.defaults/vemoinfo.conf", "maxdisks=\"4\"\n");
    EXPECT_EQ(ha_node_role_get(), 0);
    EXPECT_TRUE(Exists(VEMO_HA_NOT_RUNNING_FILE));
    EXPECT_EQ(ha_partition_size_get("/dev/sda", 3), 0u);
    char buf[16] = "";
    EXPECT_EQ(ha_heartbeat_if_get(buf, sizeof(buf)), -1);
    EXPECT_EQ(ha_log_message_send(1, 2, "text", "admin"), -1);
    EXPECT_EQ(ha_log_message_write(1, 2, "text", "admin"), -1);
    // -2 means that HA does not run, while -1 stands for a library that could not be loaded or
    // initialised.
    EXPECT_EQ(ha_dl_init(), -2);
    void *fp = &fp;
    EXPECT_EQ(VEMOHADlGetFP("HANodeRoleGet", &fp), -2);
    EXPECT_FALSE(Exists("/tmp/ha.events"));
    EXPECT_EQ(vemo::gHADLHandleRef, 0);
}

TEST(HaBridge, WithoutTheLibraryEveryWrapperGivesItsDefault)
{
    // HA is enabled but no library is built, so the attempt gets as far as dlopen and fails there.
    EnableHa();
    SyslogCapture log;
    EXPECT_EQ(ha_node_role_get(), 0);
    EXPECT_EQ(ha_partition_size_get("/dev/sda", 3), 0u);
    char buf[16];
    EXPECT_EQ(ha_heartbeat_if_get(buf, sizeof(buf)), -1);
    EXPECT_EQ(ha_dl_init(), -1);
    EXPECT_TRUE(log.Contains("Failed to dlopen."));
    EXPECT_TRUE(log.Contains("Failed to VEMOHADlGetFP: HANodeRoleGet."));
    // A failed open must leave no reference, or the count would claim a library that is not
    // loaded.
    EXPECT_EQ(vemo::gHADLHandleRef, 0);
}

TEST(HaBridge, WrappersPassArgumentsAndAnswers)
{
    EnableHa();
    BuildFakeLibrary();
    char buf[16] = "";
    EXPECT_EQ(ha_heartbeat_if_get(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "eth1");
    // The 5 here and the -4 below are the fake's own answers; the wrappers must hand on positive
    // and negative values unchanged.
    EXPECT_EQ(ha_log_message_send(1, 2, "volume crashed", "admin"), 5);
    EXPECT_EQ(ha_log_message_write(3, 4, "disk added", "root"), -4);
    EXPECT_EQ(ha_node_role_get(), 3);
    // The fake adds the selector to 0x100000000, so a result cut to 32 bits would show as 2.
    EXPECT_EQ(ha_partition_size_get("/dev/sdb", 2), 0x100000002ULL);

    // Each call opens, initialises and closes the library again.
    std::vector<std::string> ev = Events();
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev[0], "open");
    EXPECT_EQ(ev[1], "init");
    // The two blanks surround an empty string argument in the fake's format; 16 is the size of
    // buf.
    EXPECT_EQ(ev[2], "heartbeat  16");
    EXPECT_EQ(ev[3], "close");
    EXPECT_NE(std::find(ev.begin(), ev.end(), "send volume crashed 1 2"), ev.end());
    EXPECT_NE(std::find(ev.begin(), ev.end(), "user admin"), ev.end());
    EXPECT_NE(std::find(ev.begin(), ev.end(), "write disk added 3 4"), ev.end());
    // Five wrapper calls were made, each with its own open and close, because nobody held a
    // reference in between.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "open"), 5);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "close"), 5);
    EXPECT_EQ(vemo::gHADLHandleRef, 0);
    EXPECT_EQ(vemo::gHADLHandle, nullptr);
}

TEST(HaBridge, NestedReferencesOpenOnceAndCloseOnce)
{
    EnableHa();
    BuildFakeLibrary();
    // This reference keeps the library loaded. Each wrapper below raises the count from 1 to 2 and
    // drops it again, so no second open or init takes place.
    ASSERT_EQ(ha_dl_init(), 0);
    EXPECT_EQ(ha_node_role_get(), 3);
    EXPECT_EQ(ha_partition_size_get("/dev/sda", 3), 0x100000003ULL);
    EXPECT_EQ(vemo::gHADLHandleRef, 1);
    void *fp = nullptr;
    // A successful lookup takes a reference of its own, which the caller must give back. With the
    // one from ha_dl_init the count is 2, hence two closes.
    ASSERT_EQ(VEMOHADlGetFP("HANodeRoleGet", &fp), 0);
    ASSERT_NE(fp, nullptr);
    // The pointer may be called only while a reference is held, since the last close unloads the
    // code behind it.
    EXPECT_EQ(reinterpret_cast<HA_NODE_ROLE_GET_FN>(fp)(), 3);
    ha_dl_close();
    ha_dl_close();
    std::vector<std::string> ev = Events();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "open"), 1);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "init"), 1);
    EXPECT_EQ(ev.back(), "close");

    // A further close finds nothing to give back.
    ha_dl_close();
    EXPECT_EQ(vemo::gHADLHandleRef, 0);
    SyslogCapture log;
    // A negative count is logged and started afresh, so the next open ends at 1 and not at -1.
    vemo::gHADLHandleRef = -2;
    ASSERT_EQ(ha_dl_init(), 0);
    EXPECT_TRUE(log.Contains("gHADLHandleRef < 0."));
    EXPECT_EQ(vemo::gHADLHandleRef, 1);
    ha_dl_close();
}

TEST(HaBridge, MissingFunctionGivesTheDefaultAndTheReferenceBack)
{
    EnableHa();
    BuildFakeLibrary({"NO_PARTITION_SIZE"});
    // Starts non-null to show that the lookup clears it. A missing function still answers 0 and
    // keeps the reference, so a caller must test the pointer as well as the result, and close in
    // either case.
    void *fp = &fp;
    ASSERT_EQ(VEMOHADlGetFP("VEMOHAGetPartitionSize", &fp), 0);
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(vemo::gHADLHandleRef, 1);
    ha_dl_close();
    // The wrapper does both itself: it turns the null pointer into its default 0 and returns the
    // reference, as the two checks below show.
    EXPECT_EQ(ha_partition_size_get("/dev/sda", 3), 0u);
    EXPECT_EQ(vemo::gHADLHandleRef, 0);
    EXPECT_EQ(vemo::gHADLHandle, nullptr);
    EXPECT_EQ(ha_node_role_get(), 3);

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOHADlGetFP("HANodeRoleGet", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(HaBridge, FailedInitialiserIsForgottenAndTriedAgain)
{
    EnableHa();
    SyslogCapture log;
    // The library opens but has no HAEnvPathInit, so the lookup of the initialiser fails and the
    // handle must be dropped again.
    BuildFakeLibrary({"NO_INIT"});
    EXPECT_EQ(ha_dl_init(), -1);
    EXPECT_TRUE(log.Contains("Failed to dlsym: "));
    EXPECT_EQ(vemo::gHADLHandle, nullptr);

    // Here the initialiser exists and reports failure. The wrapper falls back to its default role
    // 0, and no half-initialised library stays loaded.
    BuildFakeLibrary({"INIT_RESULT=-1"});
    EXPECT_EQ(ha_node_role_get(), 0);
    EXPECT_TRUE(log.Contains("Failed to HAEnvPathInit."));
    EXPECT_EQ(vemo::gHADLHandle, nullptr);
    EXPECT_EQ(vemo::gHADLHandleRef, 0);

    // The package is repaired: the next call initialises it afresh.
    BuildFakeLibrary();
    EXPECT_EQ(ha_node_role_get(), 3);
    // The first build has no initialiser to log, so the two entries are the failed one and the
    // repaired one. Equal opens and closes show that the failed attempts were unloaded too.
    std::vector<std::string> ev = Events();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "init"), 2);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "open"), std::count(ev.begin(), ev.end(), "close"));
}

TEST(HaPriority, StorageHandlerRunsRaisedAndGetsItsValuesBack)
{
    EnableHa();
    BuildFakeLibrary();
    ASSERT_EQ(prctl(PR_SET_NAME, "volumehandler.cgi"), 0);  // the kernel keeps 15 characters
    // A value other than the default 0 tells a true restore from a mere reset.
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 5), 0);
    const int ioBefore = IoPrio();
    // The 17-character name is kept as "volumehandler.c", so the match must work on the cut form.
    ASSERT_EQ(ha_is_storage_cgi(), 1);

    EXPECT_EQ(ha_partition_size_get("/dev/sdc", 1), 0x100000001ULL);
    // The fake notes the priorities while it runs, which is the only moment the raised values of
    // -15 and VEMO_HA_RAISED_IOPRIO can be seen.
    std::vector<std::string> ev = Events();
    char expected[64];
    snprintf(expected, sizeof(expected), "size /dev/sdc -15 %d", VEMO_HA_RAISED_IOPRIO);
    EXPECT_NE(std::find(ev.begin(), ev.end(), expected), ev.end());
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
    EXPECT_EQ(IoPrio(), ioBefore);

    // Restored also when the function is missing.
    BuildFakeLibrary({"NO_PARTITION_SIZE"});
    EXPECT_EQ(ha_partition_size_get("/dev/sdc", 1), 0u);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
    EXPECT_EQ(IoPrio(), ioBefore);

    int nice = 0, io = 0;
    // This function answers 1 for success and 0 for failure, unlike the wrappers that use 0 and
    // -1.
    ASSERT_EQ(ha_get_priority(&nice, &io), 1);
    EXPECT_EQ(nice, 5);
    EXPECT_EQ(io, ioBefore);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ha_get_priority(nullptr, &io), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(HaPriority, OnlyWholeHandlerNamesMatch)
{
    EnableHa();
    BuildFakeLibrary();
    // "storagehandler." is what the 15-character limit leaves of storagehandler.cgi, while
    // poolhandler.cgi just fits. "storagehandlerX" has the same length but differs in its last
    // character, and "iscsi.cgi.old" only begins with a handler's name.
    struct Case {
        const char *name;
        int answer;
    } cases[] = {
        {"iscsi.cgi", 1}, {"storagehandler.", 1}, {"poolhandler.cgi", 1}, {"iscsi", 0},
        {"volume", 0},    {"iscsi.cgi.old", 0},   {"storagehandlerX", 0}, {"test_devices_ha", 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(prctl(PR_SET_NAME, c.name), 0);
        EXPECT_EQ(ha_is_storage_cgi(), c.answer) << c.name;
    }

    // Not a handler: the library runs at the caller's priority.
    ASSERT_EQ(prctl(PR_SET_NAME, "iscsi"), 0);
    EXPECT_EQ(ha_partition_size_get("/dev/sdd", 0), 0x100000000ULL);
    std::vector<std::string> ev = Events();
    char expected[64];
    // The expected line is built from the caller's present values, so it holds whatever priority
    // the test was started with.
    snprintf(expected, sizeof(expected), "size /dev/sdd %d %d", getpriority(PRIO_PROCESS, 0), IoPrio());
    EXPECT_NE(std::find(ev.begin(), ev.end(), expected), ev.end());

    // A running marker would win over the settings, so it goes before support_ha is emptied. The
    // process name then matches a handler and the answer must still be 0.
    unlink(VEMO_HA_RUNNING_FILE);
    WriteFile("/etc.defaults/vemoinfo.conf", "");
    ASSERT_EQ(prctl(PR_SET_NAME, "iscsi.cgi"), 0);
    EXPECT_EQ(ha_is_storage_cgi(), 0);  // HA does not run
}
