// Guarded public functions: out of memory inside the body is 0x0200 at the
// function's own file, and the body logs under the function's own name.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "flash_box.h"
#include "updater/boot/flash/updt_flash.h"
#include "updater_fixture.h"
#include "vlibc_error.h"

using namespace flash_test;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

// While set, every operator new of this program fails.
std::atomic<bool> gNoMemory{false};

}  // namespace

void *operator new(size_t n)
{
    if (gNoMemory.load()) throw std::bad_alloc();
    if (void *p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n) { return operator new(n); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

namespace {

const char kImage[] = "/tmp/img";

class Guarded : public ::testing::Test {
protected:
    void SetUp() override
    {
        box_.Install();
        ASSERT_EQ(VEMOMTDUnlock("/dev/mtd1"), 0);
        WriteFile(kImage, Pattern(2 * kBlock, 9));
    }
    FlashBox box_ = FlashBox::Standard();
};

}  // namespace

TEST_F(Guarded, OutOfMemoryIsTheFunctionsOwnFailure)
{
    struct Case {
        const char *file;
        std::function<int()> call;
    } cases[] = {
        {"updt_copy_file.cpp", [] { return UPDTCopyFile(kImage, "/dev/mtd1", 2 * kBlock, 16384, nullptr); }},
        {"updt_verify_file.cpp", [] { return UPDTVerifyFile(kImage, "/dev/mtd1", 2 * kBlock, 8192, nullptr); }},
    };
    for (const Case &c : cases) {
        VLIBCErrorStateSetCode(0);
        gNoMemory = true;
        int ret = c.call();
        gNoMemory = false;
        EXPECT_EQ(ret, -1) << c.file;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OUT_OF_MEMORY) << c.file;
        EXPECT_STREQ(VLIBCErrorStateFile(), c.file);
        EXPECT_GT(VLIBCErrorStateLine(), 0) << c.file;
    }
    // With memory, the same calls work.
    EXPECT_EQ(VEMOMTDErasePartition("/dev/mtd1"), 0);
    for (const Case &c : cases) EXPECT_EQ(c.call(), 0) << c.file;
}

TEST_F(Guarded, LogLinesNameTheFunction)
{
    SyslogCapture log;
    // Straight in the body, and in its chunk callback (the partition holds
    // other bytes than the image).
    EXPECT_EQ(UPDTCopyFile("/tmp/none", "/dev/mtd1", kBlock, 16384, nullptr), -1);
    EXPECT_EQ(UPDTVerifyFile(kImage, "/dev/mtd1", kBlock, 8192, nullptr), -1);
    EXPECT_TRUE(log.Contains("(UPDTCopyFile) open [/tmp/none] error: (2) ")) << log.Joined();
    EXPECT_TRUE(log.Contains("(UPDTVerifyFile) compare file [/tmp/img] vs [/dev/mtd1] error at offset 0x0"))
        << log.Joined();
    EXPECT_FALSE(log.Contains("operator()")) << log.Joined();
}
