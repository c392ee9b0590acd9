/*
 * Checks the library's error state, a code with a source file and line, and its log file. The two
 * meet in the append, which leaves the reason for a failure in the state as a code. The state
 * outlives a call, so a stale code has to be reset before a check can rely on it.
 */
#include "testkit.h"
#include "vlibc_error.h"

using namespace vemo::test;

TEST(ErrorState, SetAndSetCode)
{
    VLIBCErrorStateSet(0x0900, "file_get_key_value.cpp", 12);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_STREQ(VLIBCErrorStateFile(), "file_get_key_value.cpp");
    EXPECT_EQ(VLIBCErrorStateLine(), 12);
    VLIBCErrorStateSetCode(0x0D00);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCErrorStateFile(), nullptr);
    EXPECT_EQ(VLIBCErrorStateLine(), 0);
}

TEST(ErrorLog, ClearAndAppend)
{
    const char *log = "/var/log/vemoupdate.log";
    WriteFile(log, "old\n");
    EXPECT_EQ(VLIBCErrorLogClear(log), 0);
    EXPECT_EQ(ReadFile(log).value(), "");
    // The text is written as it stands, so its percent signs are not taken as a format.
    EXPECT_EQ(VLIBCErrorLogSet(log, "100% done %s"), 0);
    EXPECT_EQ(VLIBCErrorLogSet(log, "second"), 0);
    EXPECT_EQ(ReadFile(log).value(), "100% done %s\nsecond\n");
}

TEST(ErrorLog, Failures)
{
    VLIBCErrorStateSetCode(0);
    // Clearing reports 0 and leaves the code alone, even for a null path or one that cannot be
    // opened.
    EXPECT_EQ(VLIBCErrorLogClear(nullptr), 0);
    EXPECT_EQ(VLIBCErrorLogClear("/no/such/dir/log"), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    EXPECT_EQ(VLIBCErrorLogSet(nullptr, "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCErrorLogSet("/tmp/log", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCErrorLogSet("/no/such/dir/log", "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    // The line reaches the file only when the stream is flushed: a device
    // that refuses it (here one that is always full) is a write failure.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCErrorLogSet("/dev/full", "lost line"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0B00);
}
