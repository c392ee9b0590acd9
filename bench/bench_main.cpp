// vemo-bench: the project's hot paths against their peers, in one run.
// The share database is measured beside testparm (share_bench.cpp).
//
//   vemo-bench [--repeats N] [--cksum PATH-OF-STANDIN-CKSUM] [--shares]
//
// Each case runs this system's code and the peer's on the same input, one
// after the other, N times (default 5); the table gives the median time of
// each and the ratio (this system / peer). Times are wall-clock.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "share_bench.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()> &fn)
{
    auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int gRepeats = 5;

// Runs setup once, then ours and the peer's interleaved; prints a row.
void Case(const std::string &name, const std::function<void()> &ours, const std::function<void()> &peer)
{
    std::vector<double> a, b;
    for (int i = 0; i < gRepeats; i++) {
        a.push_back(Seconds(ours));
        b.push_back(Seconds(peer));
    }
    double ma = Median(a), mb = Median(b);
    printf("%-34s %12.3f %12.3f %8.2f\n", name.c_str(), ma * 1e3, mb * 1e3, mb > 0 ? ma / mb : 0.0);
    fflush(stdout);
}

volatile size_t gSink;

void MapCases(const char *label, const std::vector<std::string> &keys)
{
    const std::string n = std::to_string(keys.size());
    Case(
        std::string("SzHash set ") + label + " " + n,
        [&] {
            SzHash *h = VLIBCSzHashAlloc(0);
            for (const auto &k : keys) VLIBCSzHashSetValue(&h, k.c_str(), "value");
            gSink = static_cast<size_t>(h->nItems);
            VLIBCSzHashFree(h);
        },
        [&] {
            std::unordered_map<std::string, std::string> m;
            for (const auto &k : keys) m[k] = "value";
            gSink = m.size();
        });
    SzHash *h = VLIBCSzHashAlloc(0);
    std::unordered_map<std::string, std::string> m;
    for (const auto &k : keys) {
        VLIBCSzHashSetValue(&h, k.c_str(), "value");
        m[k] = "value";
    }
    Case(
        std::string("SzHash get ") + label + " " + n,
        [&] {
            size_t found = 0;
            for (const auto &k : keys) found += VLIBCSzHashGetValue(h, k.c_str()) != nullptr;
            gSink = found;
        },
        [&] {
            size_t found = 0;
            for (const auto &k : keys) found += m.find(k) != m.end();
            gSink = found;
        });
    VLIBCSzHashFree(h);
}

// The stand-in cksum tool on a file against zlib's crc32 reading the same
// file in this process.
void CrcCase(const std::string &tool, size_t mib)
{
    char path[] = "/tmp/vemo-bench-XXXXXX";
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) return;
    std::vector<unsigned char> buf(1 << 20);
    unsigned x = 12345;
    for (auto &c : buf) c = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
    for (size_t i = 0; i < mib; i++)
        if (write(fd, buf.data(), buf.size()) != static_cast<ssize_t>(buf.size())) break;
    close(fd);
    Case(
        "cksum -o 3 " + std::to_string(mib) + " MiB (vs zlib crc32)",
        [&] {
            pid_t pid = fork();
            if (pid == 0) {
                int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (null >= 0) dup2(null, STDOUT_FILENO);
                execl(tool.c_str(), tool.c_str(), "-o", "3", path, static_cast<char *>(nullptr));
                _exit(127);
            }
            int status;
            if (pid > 0) waitpid(pid, &status, 0);
        },
        [&] {
            int in = open(path, O_RDONLY | O_CLOEXEC);
            uLong c = crc32(0L, Z_NULL, 0);
            ssize_t got;
            while ((got = read(in, buf.data(), buf.size())) > 0) c = crc32(c, buf.data(), static_cast<uInt>(got));
            close(in);
            gSink = c;
        });
    unlink(path);
}

// The last key of a key=value file of about mib MiB read with
// VLIBCFileGetKeyValue against grep -m1 finding the same line.
void KeyReadCase(size_t mib)
{
    char path[] = "/tmp/vemo-bench-XXXXXX";
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) return;
    std::string text;
    for (size_t i = 0; text.size() < (mib << 20); i++) text += "key_" + std::to_string(i) + " = value of the key\n";
    text += "last_key = found\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(fd);
        unlink(path);
        return;
    }
    close(fd);
    Case(
        "key read, last of " + std::to_string(mib) + " MiB (vs grep -m1)",
        [&] {
            char value[64];
            gSink = static_cast<size_t>(VLIBCFileGetKeyValue(path, "last_key", value, sizeof value, 0));
        },
        [&] {
            pid_t pid = fork();
            if (pid == 0) {
                int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (null >= 0) dup2(null, STDOUT_FILENO);
                execlp("grep", "grep", "-m1", "^last_key", path, static_cast<char *>(nullptr));
                _exit(127);
            }
            int status;
            if (pid > 0) waitpid(pid, &status, 0);
        });
    unlink(path);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string cksum;
    bool sharesOnly = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) gRepeats = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "--cksum") == 0 && i + 1 < argc) cksum = argv[++i];
        else if (strcmp(argv[i], "--shares") == 0) sharesOnly = true;
        else {
            fprintf(stderr, "usage: %s [--repeats N] [--cksum PATH] [--shares]\n", argv[0]);
            return 2;
        }
    }
    if (sharesOnly) {
        ShareCases(gRepeats);
        return 0;
    }
    printf("%-34s %12s %12s %8s\n", "case (median of repeats)", "ours ms", "peer ms", "ratio");
    for (size_t n : {1000, 10000, 100000}) {
        std::vector<std::string> seq, rnd;
        unsigned long long x = 88172645463325252ull;
        for (size_t i = 0; i < n; i++) {
            char key[32];
            snprintf(key, sizeof key, "key_%zu", i);
            seq.push_back(key);
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            snprintf(key, sizeof key, "k%llu", x);
            rnd.push_back(key);
        }
        MapCases("key_<i>", seq);
        MapCases("random", rnd);
    }
    for (size_t mib : {1, 10}) KeyReadCase(mib);
    if (!cksum.empty())
        for (size_t mib : {16, 64, 256}) CrcCase(cksum, mib);
    ShareCases(gRepeats);
    return 0;
}
