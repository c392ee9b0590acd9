// Shared main of every test binary: enter the sandbox, then run the cases.
// Listing the tests (test discovery) never enters it.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "sandbox.h"
#include "testkit.h"

namespace {

std::string g_why;

class SandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!vemo::test::SandboxReady())
            GTEST_SKIP() << "no sandbox (" << g_why << "): tests never run on the machine itself";
    }
};

// A program that wants the fixed clock starts itself again with libfaketime
// preloaded (on the i386 build with the kit's library of the 64-bit clock
// calls beside it); the clock runs free until a test freezes it.
void PreloadFixedClock(char **argv)
{
    if (!vemo::test::FixedClockWanted() || vemo::test::FixedClockAvailable() || !*VEMO_FAKETIME_LIBRARY) return;
    // Behind what is preloaded already (the i386 build's exec hand-over).
    const char *preload = getenv("LD_PRELOAD");
    std::string wanted = VEMO_FAKETIME_LIBRARY;
    if (*VEMO_CLOCK64_LIBRARY) wanted += std::string(":") + VEMO_CLOCK64_LIBRARY;
    if (preload && *preload) wanted = std::string(preload) + ":" + wanted;
    setenv("LD_PRELOAD", wanted.c_str(), 1);
    setenv("FAKETIME_TIMESTAMP_FILE", "/run/vemo_faketime", 1);
    setenv("FAKETIME_FMT", "%s", 1);
    setenv("FAKETIME_NO_CACHE", "1", 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    execv("/proc/self/exe", argv);
    perror("re-exec with libfaketime");
}

}  // namespace

int main(int argc, char **argv)
{
    PreloadFixedClock(argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        if (!vemo::sandbox::EnterSandbox({vemo::test::SourceDir(), vemo::test::BinaryDir()}, &g_why))
            fprintf(stderr, "sandbox unavailable: %s\n", g_why.c_str());
        ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
    }
    return RUN_ALL_TESTS();
}
