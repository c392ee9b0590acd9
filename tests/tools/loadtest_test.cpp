// The load test in small: a few processes on each store, kills and a full
// folder; every row of its table must be zero.
#include <sys/wait.h>

#include <iostream>
#include <sstream>
#include <string>

#include "testkit.h"

using namespace vemo::test;

TEST(LoadTest, SmallRunLosesNothing)
{
    const std::string exe = BinaryDir() + "/tools/vemo-loadtest";
    std::stringstream names(ShellOutput(exe + " --list"));
    std::string stores;
    for (std::string name; std::getline(names, name);) stores += (stores.empty() ? "" : ",") + name;
    ASSERT_FALSE(stores.empty());
    int status = -1;
    const std::string table = ShellOutput(exe + " --procs 4 --ops 12 --kills 12 --stores " + stores + " 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << table;
    std::cout << table;
}
