// A share database damaged on disk (cut short, a page of zeros) or failing
// under an open handle: rebuilt from smb.conf, every share found, no reader
// hung, the file and the reason in the log.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace shares_test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const std::string kDb = VEMO_SHARE_DB_PATH;
constexpr int kShares = 400;

std::string ShareName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "share%03d", i);
    return name;
}

// smb.conf of kShares shares and a [global]; the database built from it.
// The database's page size.
uint32_t BuildDatabase()
{
    WriteAccounts();
    std::string conf = "[global]\n\tworkgroup = WG\n";
    for (int i = 0; i < kShares; ++i) conf += Section(ShareName(i), "/volume1/" + ShareName(i));
    WriteSmbConf(conf);
    unlink(kDb.c_str());
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    EXPECT_NE(db, nullptr);
    VEMOShareDBClose(db);
    std::string meta = ReadFile(kDb).value_or("");
    uint32_t page = 0;
    for (int i = 23; i >= 20 && meta.size() > 23; i--) page = page << 8 | static_cast<unsigned char>(meta[i]);
    return page;
}

off_t SizeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Runs the reads in a child that may take 60 s in all; the child's own
// verdict (0 good), or a text for what went wrong.
std::string Within60s(const std::function<std::string()> &reads)
{
    int status = RunInChildWithin(60, [&] {
        std::string why = reads();
        if (why.empty()) return 0;
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    });
    if (status == kChildTimedOut) return "a read hung";
    if (!WIFEXITED(status)) return "the child died";
    return WEXITSTATUS(status) == 0 ? "" : "a read failed (see its standard error)";
}

double SecondsOf(const std::function<void()> &fn)
{
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every share by name and the enumeration of all: "" when each is there
// with its path and no call took a second.
std::string EveryShareFound()
{
    for (int i = 0; i < kShares; ++i) {
        std::string name = ShareName(i);
        VEMOSHARE *p = nullptr;
        int r = -1;
        double s = SecondsOf([&] { r = VEMOShareGet(name.c_str(), &p); });
        std::string path = r == 0 && p && p->szPath ? p->szPath : "";
        VEMOShareFree(p);
        if (r != 0) return name + ": not found, vemoerr " + std::to_string(VLIBCErrorStateCode());
        if (path != "/volume1/" + name) return name + ": path " + path;
        if (s > 1.0) return name + ": the read took " + std::to_string(s) + " s";
    }
    SzList *list = VLIBCSzListAlloc(512);
    int count = -1;
    double s = SecondsOf([&] { count = VEMOShareEnum(&list, 0x307); });
    VLIBCSzListFree(list);
    if (count != kShares) return "the enumeration found " + std::to_string(count);
    if (s > 1.0) return "the enumeration took " + std::to_string(s) + " s";
    return "";
}

}  // namespace

// A file cut at a page boundary, cut to 8192 bytes, to one page or inside a
// page, or with a page of zeros in its middle (where the library loops for
// ever in its tree search): the next read rebuilds it from smb.conf and
// finds every share.
TEST(ShareDbDamage, EveryDamagedFileIsRebuiltAndNoReadHangs)
{
    struct Case {
        const char *what;
        std::function<void(int fd, off_t size, uint32_t page)> damage;
        std::string reason;  // in the log line that names the file ({db}, {page})
    } cases[] = {
        {"cut at a page boundary",
         [](int fd, off_t size, uint32_t page) { ASSERT_EQ(ftruncate(fd, size / page / 2 * page), 0); },
         "{db} failed its check (0xB100), so rebuild db from /usr/vemo/etc/smb.conf."},
        {"cut to 8192 bytes", [](int fd, off_t, uint32_t) { ASSERT_EQ(ftruncate(fd, 8192), 0); },
         "{db} failed its check (0xB100), so rebuild db from /usr/vemo/etc/smb.conf."},
        {"cut to one page", [](int fd, off_t, uint32_t page) { ASSERT_EQ(ftruncate(fd, page), 0); },
         "st_size({db})={page}, so rebuild db."},
        {"cut inside a page", [](int fd, off_t size, uint32_t) { ASSERT_EQ(ftruncate(fd, size - 100), 0); },
         "[{db}] format error, remove it."},
        {"a page of zeros in the middle",
         [](int fd, off_t size, uint32_t page) {
             std::string zeros(page, '\0');
             ASSERT_EQ(pwrite(fd, zeros.data(), page, size / page / 2 * page), static_cast<ssize_t>(page));
         },
         "{db} failed its check (0xB100), so rebuild db from /usr/vemo/etc/smb.conf."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t page = BuildDatabase();
        ASSERT_GE(page, 512u);
        off_t size = SizeOf(kDb);
        ASSERT_GE(size, 8 * static_cast<off_t>(page));
        const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value_or("");
        int fd = open(kDb.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        c.damage(fd, size, page);
        close(fd);

        SyslogCapture log;
        EXPECT_EQ(Within60s(EveryShareFound), "");
        std::string reason = c.reason;
        reason.replace(reason.find("{db}"), 4, kDb);
        if (reason.find("{page}") != std::string::npos) reason.replace(reason.find("{page}"), 6, std::to_string(page));
        EXPECT_TRUE(log.Contains(reason)) << reason << "\n" << log.Joined();
        EXPECT_TRUE(DbVerifies(kDb));
        EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value_or(""), conf);
    }
}

// A read through a handle whose file is cut under it fails inside the
// library: the handle is moved to a file rebuilt from smb.conf and the read
// answers; every kind of read does so.
TEST(ShareDbDamage, AReadThatFailsUnderAnOpenHandleRebuildsOnce)
{
    struct Case {
        const char *what;
        const char *logged;
        std::function<std::string(VEMO_SHARE_DB *)> read;
    } cases[] = {
        {"get", "the read of a share failed",
         [](VEMO_SHARE_DB *db) -> std::string {
             VEMOSHARE *p = nullptr;
             int r = VEMOShareDBGet(db, "SHARE399", &p);
             std::string path = r == 0 ? p->szPath : "";
             VEMOShareFree(p);
             return path == "/volume1/share399" ? "" : "not found: " + std::to_string(VLIBCErrorStateCode());
         }},
        {"existence check", "the existence check of a share failed",
         [](VEMO_SHARE_DB *db) -> std::string {
             char name[32];
             int r = VEMOShareDBCheckExists(db, "SHARE398", 8, name, sizeof name);
             return r == 1 && std::string(name) == "share398" ? "" : "not there";
         }},
        {"walk", "the walk over the shares failed",
         [](VEMO_SHARE_DB *db) -> std::string {
             VEMO_SHARE_ENUM_CB cb = {nullptr, [](const VEMO_SHARE_ENUM_CB *, const VEMOSHARE *, int) { return 0; },
                                      nullptr};
             SzList *list = VLIBCSzListAlloc(512);
             int count = VEMOShareDBEnumInternal(db, &list, &cb, nullptr, 0x307);
             int items = list ? list->nItem : -1;
             VLIBCSzListFree(list);
             return count == kShares && items == kShares ? "" : "walked " + std::to_string(count);
         }},
        {"search by path", "the search of a share by path failed",
         [](VEMO_SHARE_DB *db) -> std::string {
             VEMOSHARE *p = nullptr;
             int r = VEMOShareDBGetByAttrStr(db, "/volume1/share397/photos", VEMO_SHARE_ATTR_PATH, &p);
             std::string name = r == 0 ? p->szName : "";
             VEMOShareFree(p);
             return name == "share397" ? "" : "not found";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t page = BuildDatabase();
        ASSERT_GE(page, 512u);
        VEMO_SHARE_DB *db = VEMOShareDBOpen();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(truncate(kDb.c_str(), SizeOf(kDb) / page / 2 * page), 0);
        SyslogCapture log;
        EXPECT_EQ(Within60s([&] { return c.read(db); }), "");
        VEMOShareDBClose(db);
        EXPECT_TRUE(log.Contains(kDb + ": " + c.logged)) << log.Joined();
        EXPECT_TRUE(log.Contains("so rebuild db from /usr/vemo/etc/smb.conf.")) << log.Joined();
        EXPECT_TRUE(DbVerifies(kDb));
    }

    // Without smb.conf there is nothing to rebuild from: the read fails with
    // the library's code, not as a share that is not there.
    BuildDatabase();
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(truncate(kDb.c_str(), 8192), 0);
    unlink(VEMO_SHARE_SMB_CONF);
    SyslogCapture log;
    EXPECT_EQ(Within60s([&]() -> std::string {
                  VEMOSHARE *p = nullptr;
                  int r = VEMOShareDBGet(db, "SHARE399", &p);
                  VEMOShareFree(p);
                  if (r == 0) return "found";
                  int code = VLIBCErrorStateCode();
                  return code == VLIBERR_DB_GET || code == VLIBERR_IO ? "" : "code " + std::to_string(code);
              }),
              "");
    VEMOShareDBClose(db);
    EXPECT_TRUE(log.Contains(kDb + ": the read of a share failed")) << log.Joined();
}
