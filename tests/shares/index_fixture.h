// Fixtures of the index-client tests: a box with file-indexed and media
// shares, a file-index daemon on its socket and a media daemon that records
// its wake-up signals.
#ifndef INDEX_FIXTURE_H
#define INDEX_FIXTURE_H

#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"

namespace index_test {

using vemo::test::ReadFile;
using vemo::test::WriteFile;

// The daemon's schema is not the system's; a small one stands for it.
inline const char kSchema[] =
    "CREATE TABLE files(path TEXT PRIMARY KEY, size INTEGER);\n"
    "CREATE INDEX files_size ON files(size);\n";

// The account sources, shares and tools of the file-index tests. `info`
// is /etc.defaults/vemoinfo.conf.
inline void Box(const std::string &info, const std::string &shares)
{
    shares_test::WriteAccounts();
    WriteFile("/etc.defaults/vemoinfo.conf", info);
    shares_test::WriteSmbConf(shares);
    WriteFile("/usr/vemo/etc.defaults/fileindex.sql", kSchema);
    vemo::test::MakeDirs("/usr/vemo/bin");
    unlink("/usr/vemo/bin/sqlite3");
    EXPECT_EQ(symlink("/usr/bin/sqlite3", "/usr/vemo/bin/sqlite3"), 0);
    vemo::test::InstallFakeTool("/usr/vemo/bin/vemoacltool");
}

// A request the file-index daemon received.
struct Request {
    int32_t op;
    std::string name;
    std::string raw;  // all bytes of the request
};

// The file-index daemon: a child listening on /tmp/fileindexd.sck that
// records every request (500 bytes) and answers `reply`, or nothing at all.
class FakeFindexDaemon {
public:
    explicit FakeFindexDaemon(std::optional<int32_t> reply)
    {
        unlink(kSocket);
        unlink(kRecord);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        strcpy(addr.sun_path, kSocket);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(fd, 8), 0);
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) Serve(fd, reply);
        close(fd);
    }
    ~FakeFindexDaemon()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    FakeFindexDaemon(const FakeFindexDaemon &) = delete;
    FakeFindexDaemon &operator=(const FakeFindexDaemon &) = delete;

    std::vector<Request> Requests() const
    {
        std::vector<Request> got;
        const std::string all = ReadFile(kRecord).value_or("");
        for (size_t at = 0; at + 500 <= all.size(); at += 500) {
            Request r;
            r.raw = all.substr(at, 500);
            const auto *p = reinterpret_cast<const unsigned char *>(r.raw.data());
            r.op = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
            r.name = r.raw.substr(4, r.raw.find('\0', 4) - 4);
            got.push_back(r);
        }
        EXPECT_EQ(all.size() % 500, 0u) << "a request of another size";
        return got;
    }

    static constexpr const char *kSocket = "/tmp/fileindexd.sck";
    static constexpr const char *kRecord = "/tmp/fileindexd.requests";

private:
    [[noreturn]] static void Serve(int listener, std::optional<int32_t> reply)
    {
        for (;;) {
            int conn = accept(listener, nullptr, nullptr);
            if (conn < 0) continue;
            std::string request;
            char buf[1024];
            ssize_t n;
            while (request.size() < 500 && (n = read(conn, buf, sizeof buf)) > 0) request.append(buf, n);
            int rec = open(kRecord, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            (void)!write(rec, request.data(), request.size());
            close(rec);
            if (reply) {
                unsigned char le[4];
                for (int i = 0; i < 4; ++i)
                    le[i] = static_cast<unsigned char>(static_cast<uint32_t>(*reply) >> (8 * i));
                (void)!write(conn, le, sizeof le);
            } else {
                while (read(conn, buf, sizeof buf) > 0) {
                }
            }
            close(conn);
        }
    }
    pid_t pid_ = -1;
};

// The media daemon: a child recording each SIGUSR1 as a '1' in a file, its
// pid in /var/run/vemoindexd.pid.
class FakeMediaDaemon {
public:
    FakeMediaDaemon()
        : child_([] {
              struct sigaction sa {};
              sa.sa_handler = Record;
              sigfillset(&sa.sa_mask);
              for (int sig : {SIGUSR1, SIGWINCH}) sigaction(sig, &sa, nullptr);
              return 0;
          })
    {
        unlink(kSignals);
        WriteFile("/var/run/vemoindexd.pid", std::to_string(child_.Pid()) + "\n");
    }
    pid_t Pid() const { return child_.Pid(); }
    // The SIGUSR1 count so far: a marker signal sent last and waited for
    // makes sure the earlier ones were handled.
    size_t Wakeups()
    {
        kill(child_.Pid(), SIGWINCH);
        std::string got;
        for (int i = 0; i < 6000; ++i) {
            got = ReadFile(kSignals).value_or("");
            if (!got.empty() && got.back() == 'W') break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        unlink(kSignals);
        size_t count = 0;
        for (char c : got) count += c == '1';
        return count;
    }
    void Stop() { child_.Stop(); }

private:
    static constexpr const char *kSignals = "/tmp/vemoindexd.signals";
    static void Record(int sig)
    {
        char c = sig == SIGUSR1 ? '1' : 'W';
        int fd = open(kSignals, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        (void)!write(fd, &c, 1);
        close(fd);
    }
    vemo::test::BackgroundChild child_;
};

}  // namespace index_test

#endif
