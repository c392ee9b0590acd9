// vemo-bench: the project's hot paths against their peers, in one run.
// The share database is measured beside testparm (share_bench.cpp), the
// task store beside a shell loop and crontab -n (sched_bench.cpp), the copy
// engine beside cp -a (copy_bench.cpp).
//
//   vemo-bench [--repeats N] [--cksum PATH-OF-STANDIN-CKSUM] [--box BUILD_DIR]
//              [--shares | --update | --sched | --copy | --accounts | --lists |
//               --space | --keys]
//
// --box names a build with the updater, the sandbox and the stand-in tools:
// the update case runs its updater on a simulated box (update_bench.cpp).
// --shares, --update, --sched and --copy run only those cases; --accounts
// only the user and group cache rebuild, --lists the lists (also of names
// beyond Latin-1, list_bench.cpp), --space the space listing beside a
// plain parser (space_bench.cpp), --keys the key reads.
//
// Each case runs this system's code and the peer's on the same input, one
// after the other, N times (default 5); the table gives the median time of
// each, the ratio (this system / peer) and the median number of minor page
// faults each caused (getrusage of this process and of the tools it ran).
// Times are wall-clock.
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "account_bench.h"
#include "bigbox_bench.h"
#include "bench_table.h"
#include "copy_bench.h"
#include "list_bench.h"
#include "sched_bench.h"
#include "share_bench.h"
#include "space_bench.h"
#include "update_bench.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"
#include "vlibc_unicode.h"

namespace {

using Clock = std::chrono::steady_clock;

// Of this process and of the children it has waited for (the tools a case
// runs).
long MinorFaults()
{
    struct rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return self.ru_minflt + children.ru_minflt;
}

// The wall time of fn; the minor page faults of this process during it go
// to *faults.
double Seconds(const std::function<void()> &fn, double *faults)
{
    const long f0 = MinorFaults();
    auto t0 = Clock::now();
    fn();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    *faults = static_cast<double>(MinorFaults() - f0);
    return s;
}

int gRepeats = 5;

// Runs ours and the peer's interleaved; prints a row.
void Case(const std::string &name, const std::function<void()> &ours, const std::function<void()> &peer)
{
    std::vector<double> a, b, fa, fb;
    for (int i = 0; i < gRepeats; i++) {
        double f;
        a.push_back(Seconds(ours, &f));
        fa.push_back(f);
        b.push_back(Seconds(peer, &f));
        fb.push_back(f);
    }
    bench::PrintRow(name, bench::Median(a), bench::Median(b), bench::Median(fa), bench::Median(fb));
}

volatile size_t gSink;

// Runs fn with this process pinned to the core it is on, then lets it move
// again (a process that moves between cores pays for every TLB flush on
// each core it ran on; pinned it does not).
void Pinned(const std::function<void()> &fn)
{
    cpu_set_t all, one;
    if (sched_getaffinity(0, sizeof all, &all) != 0) return fn();
    const int cpu = sched_getcpu();
    CPU_ZERO(&one);
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    fn();
    if (pinned) sched_setaffinity(0, sizeof all, &all);
}

// suffix tells how the cases run (" pinned" on one core).
void MapCases(const char *label, const std::vector<std::string> &keys, const std::string &suffix)
{
    const std::string n = std::to_string(keys.size());
    Case(
        std::string("SzHash set ") + label + " " + n + suffix,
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
    // Looked up in the order of insertion, then in a shuffled order (each
    // lookup lands elsewhere in the block).
    std::vector<const std::string *> shuffled;
    for (const auto &k : keys) shuffled.push_back(&k);
    unsigned long long x = 0x9e3779b97f4a7c15ull;
    for (size_t i = shuffled.size(); i > 1; i--) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::swap(shuffled[i - 1], shuffled[x % i]);
    }
    Case(
        std::string("SzHash get ") + label + " " + n + suffix,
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
    Case(
        std::string("SzHash get shuf ") + label + " " + n + suffix,
        [&] {
            size_t found = 0;
            for (const auto *k : shuffled) found += VLIBCSzHashGetValue(h, k->c_str()) != nullptr;
            gSink = found;
        },
        [&] {
            size_t found = 0;
            for (const auto *k : shuffled) found += m.find(*k) != m.end();
            gSink = found;
        });
    VLIBCSzHashFree(h);
}

}  // namespace

// The peer's caseless key of a text: upper-cased once by ICU (root locale)
// and made into the root collator's sort key, compared as bytes.
std::string PeerCaseKey(const std::string &text)
{
    static UCollator *coll = [] {
        UErrorCode err = U_ZERO_ERROR;
        return ucol_open("", &err);
    }();
    UChar wide[512], upper[1024];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(wide, 512, &n, text.data(), static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err)) return std::string();
    err = U_ZERO_ERROR;
    const int32_t m = u_strToUpper(upper, 1024, wide, n, "", &err);
    if (U_FAILURE(err)) return std::string();
    char key[2048];
    const int32_t k = ucol_getSortKey(coll, upper, m, reinterpret_cast<uint8_t *>(key), sizeof key);
    return std::string(key, k > 0 && k <= static_cast<int32_t>(sizeof key) ? static_cast<size_t>(k - 1) : 0);
}

namespace {

// A list that keeps itself in sortType order, filled text by text.
SzList *SortedList(int sortType, const std::vector<std::string> &texts)
{
    SzList *list = VLIBCSzListAlloc(0);
    VLIBCSzListSort(list, sortType);
    for (const auto &t : texts) VLIBCSzListPush(&list, t.c_str());
    return list;
}

// The caseless order of SzList (the UTF-8 collator) against a peer that
// folds each text once into an ICU collation key: a sorted vector of keys
// and a std::map keyed by them.
void CaseListCases(const std::vector<std::string> &texts)
{
    const std::string n = " " + std::to_string(texts.size());
    Case(
        "SzList case sort" + n + " (vs ICU keys)",
        [&] {
            SzList *list = VLIBCSzListAlloc(0);
            for (const auto &t : texts) VLIBCSzListPush(&list, t.c_str());
            VLIBCSzListSort(list, SZLIST_SORT_CASE);
            gSink = static_cast<size_t>(list->nItem);
            VLIBCSzListFree(list);
        },
        [&] {
            std::vector<std::pair<std::string, const std::string *>> v;
            v.reserve(texts.size());
            for (const auto &t : texts) v.emplace_back(PeerCaseKey(t), &t);
            std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            gSink = v.size();
        });
    Case(
        "SzList case insert" + n + " (vs ICU keys)",
        [&] {
            SzList *list = SortedList(SZLIST_SORT_CASE, texts);
            gSink = static_cast<size_t>(list->nItem);
            VLIBCSzListFree(list);
        },
        [&] {
            std::map<std::string, std::string> map;
            for (const auto &t : texts) map.emplace(PeerCaseKey(t), t);
            gSink = map.size();
        });
    SzList *list = SortedList(SZLIST_SORT_CASE, texts);
    std::map<std::string, std::string> map;
    for (const auto &t : texts) map.emplace(PeerCaseKey(t), t);
    // Looked up in another case than stored.
    std::vector<std::string> wanted;
    for (const auto &t : texts) {
        std::string w = t;
        for (char &c : w)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        wanted.push_back(w);
    }
    Case(
        "SzList case find" + n + " (vs ICU keys)",
        [&] {
            size_t found = 0;
            for (const auto &w : wanted) found += VLIBCSzListCaseFind(list, w.c_str()) >= 0;
            gSink = found;
        },
        [&] {
            size_t found = 0;
            for (const auto &w : wanted) found += map.find(PeerCaseKey(w)) != map.end();
            gSink = found;
        });
    VLIBCSzListFree(list);
}

// The byte-order list kept sorted while filled, against std::set.
void ByteListCases(const std::vector<std::string> &texts)
{
    const std::string n = " " + std::to_string(texts.size());
    Case(
        "SzList strcmp insert" + n + " (vs set)",
        [&] {
            SzList *list = SortedList(SZLIST_SORT_STRCMP, texts);
            gSink = static_cast<size_t>(list->nItem);
            VLIBCSzListFree(list);
        },
        [&] {
            std::set<std::string> set;
            for (const auto &t : texts) set.insert(t);
            gSink = set.size();
        });
    SzList *list = SortedList(SZLIST_SORT_STRCMP, texts);
    std::set<std::string> set(texts.begin(), texts.end());
    Case(
        "SzList strcmp find" + n + " (vs set)",
        [&] {
            size_t found = 0;
            for (const auto &t : texts) found += VLIBCSzListFind(list, t.c_str()) >= 0;
            gSink = found;
        },
        [&] {
            size_t found = 0;
            for (const auto &t : texts) found += set.find(t) != set.end();
            gSink = found;
        });
    VLIBCSzListFree(list);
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
// VLIBCFileGetKeyValue against grep -m1 finding the same line, each in a
// process of its own.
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
    // The text goes before the runs: a process's peak counts what it had
    // before its exec, this program's copy of the text among it.
    std::string().swap(text);
    // Both sides are whole processes, started, run and waited for: this
    // program in its key-reading mode against grep.
    // The peak memory of each side's process goes to *peak.
    auto run = [](const std::vector<const char *> &argv, std::vector<double> *peak) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) dup2(null, STDOUT_FILENO);
            execvp(argv[0], const_cast<char *const *>(argv.data()));
            _exit(127);
        }
        int status;
        struct rusage ru;
        if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) peak->push_back(static_cast<double>(ru.ru_maxrss));
    };
    std::vector<double> peakOurs, peakPeer;
    Case(
        "key read, last of " + std::to_string(mib) + " MiB (vs grep -m1)",
        [&] {
            run({"/proc/self/exe", "--get-key", path, "last_key", nullptr}, &peakOurs);
        },
        [&] {
            run({"grep", "-m1", "^last_key", path, nullptr}, &peakPeer);
        });
    printf("  peak memory %.0fK (grep %.0fK)\n", bench::Median(peakOurs), bench::Median(peakPeer));
    unlink(path);
}

}  // namespace

// The caseless and the byte-order list at three sizes.
void ListCases()
{
    for (size_t n : {1000, 10000, 100000}) {
        // Share-like names in mixed case, some with letters beyond ASCII.
        static const char *const kStems[] = {"Photo",
                                             "photo",
                                             "Music",
                                             "DOCS",
                                             "\xc3\x84rger",
                                             "donn\xc3\xa9"
                                             "es"};
        std::vector<std::string> texts;
        unsigned long long x = 2463534242ull;
        for (size_t i = 0; i < n; i++) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            texts.push_back(std::string(kStems[i % 6]) + "_" + std::to_string(x % 100000000000ull));
        }
        CaseListCases(texts);
        ByteListCases(texts);
    }
    MixedListCases(gRepeats);
}

int main(int argc, char **argv)
{
    std::string cksum, box;
    bool sharesOnly = false, updateOnly = false, schedOnly = false, copyOnly = false, accountsOnly = false,
         listsOnly = false, bigBoxOnly = false, spaceOnly = false, keysOnly = false;
    if (argc == 4 && strcmp(argv[1], "--get-key") == 0) {
        // The key-read case's own process: prints the value of a key.
        char value[256];
        if (VLIBCFileGetKeyValue(argv[2], argv[3], value, sizeof value, 0) < 0) return 1;
        printf("%s\n", value);
        return 0;
    }
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) gRepeats = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "--cksum") == 0 && i + 1 < argc) cksum = argv[++i];
        else if (strcmp(argv[i], "--box") == 0 && i + 1 < argc) box = argv[++i];
        else if (strcmp(argv[i], "--shares") == 0) sharesOnly = true;
        else if (strcmp(argv[i], "--update") == 0) updateOnly = true;
        else if (strcmp(argv[i], "--sched") == 0) schedOnly = true;
        else if (strcmp(argv[i], "--copy") == 0) copyOnly = true;
        else if (strcmp(argv[i], "--accounts") == 0) accountsOnly = true;
        else if (strcmp(argv[i], "--lists") == 0) listsOnly = true;
        else if (strcmp(argv[i], "--bigbox") == 0) bigBoxOnly = true;
        else if (strcmp(argv[i], "--space") == 0) spaceOnly = true;
        else if (strcmp(argv[i], "--keys") == 0) keysOnly = true;
        else {
            fprintf(stderr,
                    "usage: %s [--repeats N] [--cksum PATH] [--box BUILD_DIR] [--shares | --update | --sched | "
                    "--copy | --accounts | --lists | --bigbox | --space | --keys]\n",
                    argv[0]);
            return 2;
        }
    }
    if (sharesOnly) {
        ShareCases(gRepeats);
        return 0;
    }
    if (schedOnly) {
        SchedCases(gRepeats);
        return 0;
    }
    bench::PrintHeader();
    if (listsOnly) {
        ListCases();
        return 0;
    }
    if (spaceOnly) {
        SpaceCases(gRepeats);
        return 0;
    }
    if (keysOnly) {
        for (size_t mib : {1, 10, 100}) KeyReadCase(mib);
        return 0;
    }
    if (accountsOnly) {
        AccountCases(gRepeats);
        return 0;
    }
    if (copyOnly) {
        CopyCases(gRepeats);
        return 0;
    }
    if (bigBoxOnly || updateOnly) {
        if (box.empty()) {
            fprintf(stderr, "%s: --update and --bigbox need --box BUILD_DIR\n", argv[0]);
            return 2;
        }
    }
    if (bigBoxOnly) {
        BigBoxCases(gRepeats, box);
        return 0;
    }
    if (updateOnly) {
        if (box.empty()) {
            fprintf(stderr, "%s: --update needs --box BUILD_DIR\n", argv[0]);
            return 2;
        }
        UpdateCases(gRepeats, box);
        return 0;
    }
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
        MapCases("key_<i>", seq, "");
        MapCases("random", rnd, "");
        Pinned([&] {
            MapCases("key_<i>", seq, " pinned");
            MapCases("random", rnd, " pinned");
        });
    }
    ListCases();
    for (size_t mib : {1, 10, 100}) KeyReadCase(mib);
    AccountCases(gRepeats);
    SpaceCases(gRepeats);
    if (!cksum.empty())
        for (size_t mib : {16, 64, 256}) CrcCase(cksum, mib);
    CopyCases(gRepeats);
    if (!box.empty()) UpdateCases(gRepeats, box);
    if (!box.empty()) BigBoxCases(gRepeats, box);
    ShareCases(gRepeats);
    SchedCases(gRepeats);
    return 0;
}
