// Shared main of every test binary: enter the sandbox, then run the cases.
// Listing the tests (test discovery) never enters it.
#include <stdio.h>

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

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        if (!vemo::sandbox::EnterSandbox({vemo::test::SourceDir(), vemo::test::BinaryDir()}, &g_why))
            fprintf(stderr, "sandbox unavailable: %s\n", g_why.c_str());
        ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
    }
    return RUN_ALL_TESTS();
}
