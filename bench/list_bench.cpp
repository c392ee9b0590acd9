// The caseless list with names as boxes abroad have them: 13% Greek,
// Cyrillic and CJK among Latin ones (ASCII and Latin-1). Find and sorted
// insertion of SzList against a peer that folds each text once into an
// ICU collation key (upper-cased by ICU, the root collator's sort key):
// a std::map keyed by them. The list keeps its items in one array of
// offsets, so every insertion moves the offsets after it; that memmove is
// measured on its own (the same insertions into a vector of 32-bit
// offsets) and a row compares the insertion with the peer plus it. Each
// side runs in a child of its own; the last columns are the memory each
// child's run added at its peak.
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_table.h"
#include "list_bench.h"
#include "vlibc_szlist.h"

namespace {

volatile size_t gKeep;

std::string Key(const std::string &text) { return PeerCaseKey(text); }

std::vector<std::string> MixedNames(size_t n)
{
    static const char *const kLatin[] = {"Photo",
                                         "photo",
                                         "Music",
                                         "DOCS",
                                         "\xc3\x84rger",
                                         "donn\xc3\xa9"
                                         "es"};
    static const char *const kBeyond[] = {
        "\xce\xa6\xcf\x89\xcf\x84\xce\xbf\xce\xb3\xcf\x81\xce\xb1\xcf\x86\xce\xaf\xce\xb5\xcf\x82",  // Greek
        "\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b",                  // Cyrillic
        "\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0",
        "\xe5\x86\x99\xe7\x9c\x9f",  // CJK
        "\xe6\x96\x87\xe6\x9b\xb8\xe8\xb3\x87\xe6\x96\x99"};
    std::vector<std::string> names;
    unsigned long long x = 2463534242ull;
    for (size_t i = 0; i < n; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const bool beyond = x % 100 < 13;
        const std::string stem = beyond ? kBeyond[(x >> 8) % 5] : kLatin[(x >> 8) % 6];
        names.push_back(stem + "_" + std::to_string((x >> 16) % 100000000000ull));
    }
    return names;
}

double Seconds(const std::function<void()> &fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// fn timed in a child of its own: its seconds (sent back through a pipe)
// and how far the child's resident memory rose above where it stood when fn
// began. The child first hands the heap it inherited but does not use back
// and starts its high-water mark afresh (clear_refs), so the rise is what
// fn itself held, not pages the parent left behind.
struct Measured {
    double seconds = -1;
    double peakKiB = 0;
};

long StatusKiB(const char *field)
{
    FILE *f = fopen("/proc/self/status", "re");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    const size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0) kib = atol(line + n);
    fclose(f);
    return kib;
}

Measured InChild(const std::function<void()> &fn)
{
    int p[2];
    if (pipe(p) != 0) return {};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        malloc_trim(0);
        if (FILE *f = fopen("/proc/self/clear_refs", "we")) {
            fputs("5", f);
            fclose(f);
        }
        const long before = StatusKiB("VmRSS:");
        double s = Seconds(fn);
        const long peak = StatusKiB("VmHWM:");
        double out[2] = {s, static_cast<double>(std::max(0L, peak - before))};
        ssize_t w = write(p[1], out, sizeof out);
        _exit(w == sizeof out ? 0 : 1);
    }
    close(p[1]);
    Measured m;
    double in[2];
    if (pid > 0 && read(p[0], in, sizeof in) == sizeof in) {
        m.seconds = in[0];
        m.peakKiB = in[1];
    }
    close(p[0]);
    int status;
    if (pid > 0) waitpid(pid, &status, 0);
    return m;
}

void Row(const std::string &name, int repeats, const std::function<void()> &ours,
         const std::vector<std::function<void()>> &peer)
{
    std::vector<double> a, b, pa, pb;
    for (int r = 0; r < repeats; r++) {
        Measured o = InChild(ours);
        double s = 0, k = 0;
        for (const auto &fn : peer) {
            Measured m = InChild(fn);
            s += m.seconds;
            k = std::max(k, m.peakKiB);
        }
        a.push_back(o.seconds);
        pa.push_back(o.peakKiB);
        b.push_back(s);
        pb.push_back(k);
    }
    bench::PrintRowPeak(name, bench::Median(a), bench::Median(b), bench::Median(pa), bench::Median(pb));
}

}  // namespace

void MixedListCases(int repeats)
{
    for (size_t n : {1000, 10000, 100000}) {
        const std::vector<std::string> texts = MixedNames(n);
        const std::string size = " " + std::to_string(n);
        // Where each text goes among those before it: the offsets the list
        // moves for it.
        std::vector<size_t> at;
        {
            std::vector<std::string> keys;
            for (const auto &t : texts) {
                const std::string k = Key(t);
                auto it = std::lower_bound(keys.begin(), keys.end(), k);
                at.push_back(static_cast<size_t>(it - keys.begin()));
                keys.insert(it, k);
            }
        }
        auto insertList = [&] {
            SzList *list = VLIBCSzListAlloc(0);
            VLIBCSzListSort(list, SZLIST_SORT_CASE);
            for (const auto &t : texts) VLIBCSzListPush(&list, t.c_str());
            gKeep = static_cast<size_t>(list->nItem);
            VLIBCSzListFree(list);
        };
        auto insertMap = [&] {
            std::map<std::string, std::string> map;
            for (const auto &t : texts) map.emplace(Key(t), t);
            gKeep = map.size();
        };
        auto memmoves = [&] {
            std::vector<int32_t> offsets;
            offsets.reserve(texts.size());
            for (size_t i : at) offsets.insert(offsets.begin() + static_cast<ptrdiff_t>(i), static_cast<int32_t>(i));
            gKeep = offsets.size();
        };
        Row("SzList case insert mixed" + size + " (vs ICU keys)", repeats, insertList, {insertMap});
        Row("  ... (vs ICU keys + offset memmove)", repeats, insertList, {insertMap, memmoves});
        Row("  offset memmove alone" + size + " (vs ICU keys)", repeats, memmoves, {insertMap});
        // Found in another case than stored.
        std::vector<std::string> wanted;
        for (const auto &t : texts) {
            std::string w = t;
            for (char &c : w)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            wanted.push_back(w);
        }
        SzList *list = VLIBCSzListAlloc(0);
        VLIBCSzListSort(list, SZLIST_SORT_CASE);
        for (const auto &t : texts) VLIBCSzListPush(&list, t.c_str());
        std::map<std::string, std::string> map;
        for (const auto &t : texts) map.emplace(Key(t), t);
        Row("SzList case find mixed" + size + " (vs ICU keys)", repeats,
            [&] {
                size_t found = 0;
                for (const auto &w : wanted) found += VLIBCSzListCaseFind(list, w.c_str()) >= 0;
                gKeep = found;
            },
            {[&] {
                size_t found = 0;
                for (const auto &w : wanted) found += map.find(Key(w)) != map.end();
                gKeep = found;
            }});
        VLIBCSzListFree(list);
    }
}
