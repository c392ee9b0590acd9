// A fake flash-cache library built here (g++) at the library's real path.
// The library stays in the process once opened, so its answers come from a
// control file read at every call: /tmp/fcache.ctl, lines "key=value"
// (the last line of a key counts) and any number of lines
// "entry=<ssd uuid>|<ssd path>|<raid uuid>|<device>|<reference>|<word 5>|<name>"
// making up the configuration. Every call appends a line to /tmp/fcache.calls.
#ifndef FLASHCACHE_FAKE_H
#define FLASHCACHE_FAKE_H

#include <stdio.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_flashcache.h"

namespace flashcache_fake {

inline const char *kSource = R"FAKE(
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "vemo_flashcache.h"

namespace {

struct Control {
    std::map<std::string, std::string> keys;
    std::vector<std::string> entries;
};

Control Read()
{
    Control c;
    FILE *f = fopen("/tmp/fcache.ctl", "re");
    if (!f) return c;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t eq = s.find('=');
        if (eq == std::string::npos) continue;
        if (s.compare(0, eq, "entry") == 0)
            c.entries.push_back(s.substr(eq + 1));
        else
            c.keys[s.substr(0, eq)] = s.substr(eq + 1);
    }
    fclose(f);
    return c;
}

long long Num(const char *key, long long dflt)
{
    Control c = Read();
    auto it = c.keys.find(key);
    return it == c.keys.end() ? dflt : strtoll(it->second.c_str(), nullptr, 10);
}

std::string Text(const char *key, const char *dflt)
{
    Control c = Read();
    auto it = c.keys.find(key);
    return it == c.keys.end() ? dflt : it->second;
}

void Note(const std::string &text)
{
    FILE *f = fopen("/tmp/fcache.calls", "ae");
    if (!f) return;
    fprintf(f, "%s\n", text.c_str());
    fclose(f);
}

const char *S(const char *s) { return s ? s : "(null)"; }

std::string Words(const FLASH_CACHE_ENTRY *e)
{
    return std::string("ssd=") + S(e->szSsdPath) + " raid=" + S(e->szRaidUUID) + " dev=" + S(e->szDevPath) +
           " ref=" + S(e->szReference) + " disks=" + S(e->szDiskLocations) +
           " healthy=" + std::to_string(e->healthy);
}

char *Dup(const std::string &s) { return strdup(s.c_str()); }

}  // namespace

extern "C" {

int VEMOFlashCacheCountByMemSize(uint64_t budget, int block, int, int, uint64_t *capacity)
{
    Note("CountByMemSize " + std::to_string(budget) + " " + std::to_string(block));
    *capacity = static_cast<uint64_t>(Num("capacity", 0));
    return static_cast<int>(Num("count_ret", 0));
}

int VEMOFlashCacheCacheSizeGet(int, uint64_t *inUse)
{
    Note("CacheSizeGet");
    *inUse = static_cast<uint64_t>(Num("in_use", 0));
    return static_cast<int>(Num("size_ret", 0));
}

int VEMOFlashCacheStatGet(const FLASH_CACHE_QUERY *q, FLASH_CACHE_STAT **stat)
{
    Note("StatGet " + std::to_string(q->kind) + " " + S(q->szKey));
    const int ret = static_cast<int>(Num("stat_ret", 1));
    if (ret > 0) {
        *stat = static_cast<FLASH_CACHE_STAT *>(calloc(1, sizeof(FLASH_CACHE_STAT)));
        (*stat)->szName = Dup(Text("stat_name", "/dev/md9"));
        (*stat)->fastRemove = Num("fast_remove", 0);
    }
    return ret;
}

void VEMOFlashCacheStatFree(FLASH_CACHE_STAT **stat)
{
    Note("StatFree");
    if (!*stat) return;
    free((*stat)->szName);
    free(*stat);
    *stat = nullptr;
}

int VEMOFlashCacheConfigGet(int, FLASH_CACHE_ENTRY **conf)
{
    Note("ConfigGet");
    const int ret = static_cast<int>(Num("config_ret", 0));
    if (ret < 0) return ret;
    FLASH_CACHE_ENTRY **tail = conf;
    for (const std::string &line : Read().entries) {
        std::vector<std::string> w;
        size_t pos = 0;
        for (;;) {
            const size_t bar = line.find('|', pos);
            w.push_back(line.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
            if (bar == std::string::npos) break;
            pos = bar + 1;
        }
        w.resize(7);
        auto *e = static_cast<FLASH_CACHE_ENTRY *>(calloc(1, sizeof(FLASH_CACHE_ENTRY)));
        e->szSsdUUID = Dup(w[0]);
        e->szSsdPath = Dup(w[1]);
        e->szRaidUUID = Dup(w[2]);
        e->szDevPath = Dup(w[3]);
        e->szReference = Dup(w[4]);
        e->createWord[0] = strtoll(w[5].c_str(), nullptr, 10);
        e->szName = Dup(w[6]);
        *tail = e;
        tail = &e->next;
    }
    return ret;
}

int VEMOFlashCacheConfSearch(const FLASH_CACHE_QUERY *q, FLASH_CACHE_ENTRY *conf, FLASH_CACHE_ENTRY **entry)
{
    Note("ConfSearch " + std::to_string(q->kind) + " " + S(q->szReference));
    for (FLASH_CACHE_ENTRY *e = conf; e; e = e->next) {
        if (q->szReference && e->szReference && strcmp(q->szReference, e->szReference) == 0) {
            *entry = e;
            return 1;
        }
    }
    return 0;
}

int VEMOFlashCacheConfigSet(const FLASH_CACHE_ENTRY *entries)
{
    std::string text = "ConfigSet";
    for (const FLASH_CACHE_ENTRY *e = entries; e; e = e->next) text += " {" + Words(e) + "}";
    Note(text);
    return static_cast<int>(Num("set_ret", 0));
}

int VEMOFlashCacheConfigDelete(const FLASH_CACHE_QUERY *q)
{
    Note("ConfigDelete " + std::to_string(q->kind) + " " + S(q->kind == 5 ? q->szReference : q->szKey));
    return static_cast<int>(Num("delete_ret", 0));
}

void VEMOFlashCacheConfigFree(FLASH_CACHE_ENTRY *conf)
{
    Note("ConfigFree");
    while (conf) {
        FLASH_CACHE_ENTRY *next = conf->next;
        for (char *t : {conf->szSsdUUID, conf->szSsdPath, conf->szRaidUUID, conf->szDevPath, conf->szReference,
                        conf->szName, conf->szDiskLocations})
            free(t);
        free(conf);
        conf = next;
    }
}

int VEMOFlashCacheCreate(const FLASH_CACHE_CREATE *r, char *device, int size)
{
    Note("Create " + std::string(S(r->szSsdPath)) + " " + S(r->szDevice) + " " + std::to_string(r->ullSizeKiB) +
         " " + std::to_string(r->createWord[0]));
    snprintf(device, static_cast<size_t>(size), "%s", Text("cache_device", "/dev/mapper/cachedev").c_str());
    return static_cast<int>(Num("create_ret", 0));
}

int VEMOFlashCacheLoad(const char *ssd, const char *under, char *device, int size)
{
    Note("Load " + std::string(S(ssd)) + " " + S(under));
    snprintf(device, static_cast<size_t>(size), "%s", Text("cache_device", "/dev/mapper/cachedev").c_str());
    return static_cast<int>(Num("load_ret", 0));
}

int VEMOFlashCacheUnload(const char *device)
{
    Note("Unload " + std::string(S(device)));
    return static_cast<int>(Num("unload_ret", 0));
}

int VEMOFlashCacheDestroy(const char *name)
{
    Note("Destroy " + std::string(S(name)));
    return static_cast<int>(Num("destroy_ret", 0));
}

int VEMOFlashCacheDoSysctls(int what, int value, const char *name, const char *under)
{
    Note("DoSysctls " + std::to_string(what) + " " + std::to_string(value) + " " + S(name) + " " + S(under));
    return static_cast<int>(Num("sysctl_ret", 0));
}

}
)FAKE";

// Builds the fake at /lib/libvemoflashcache.so; names in `leaveOut` are
// not defined by it.
inline void Build(const std::vector<std::string> &leaveOut = {})
{
    // Works on a copy, so names left out in one build are back in the next.
    std::string source = kSource;
    for (const std::string &name : leaveOut) {
        // The leading space and the opening parenthesis make the match exact. "
        // VEMOFlashCacheLoad(" finds that definition but not VEMOFlashCacheUnload, and a mere
        // prefix such as VEMOFlashCacheStat finds nothing.
        const std::string from = " " + name + "(";
        const size_t at = source.find(from);
        // A misspelt name stops the build here instead of quietly producing a complete library. As
        // with the other ASSERT checks in this function, failure returns from Build only, so the
        // calling test goes on unless it checks for fatal failures.
        ASSERT_NE(at, std::string::npos) << name;
        // Renaming keeps the source compilable: the function becomes MissingVEMOFlashCacheLoad,
        // for example, and a symbol lookup for VEMOFlashCacheLoad then fails. The first match is
        // enough, because the exported functions do not call one another and each name is followed
        // by a parenthesis only at its definition.
        source.replace(at, from.size(), " Missing" + name + "(");
    }
    vemo::test::WriteFile("/tmp/fakefcache.cpp", source);
    // The output goes next to the final path, so the rename below stays within one directory and
    // replaces the library in a single step. Compiling straight onto the final path could alter a
    // file that a process has already mapped.
    const std::string fresh = std::string(VEMO_FLASHCACHE_LIB_PATH) + ".new";
    std::vector<std::string> argv = vemo::test::SharedLibraryCompiler();
    // The source is compiled from /tmp, so it needs the include directory to find
    // vemo_flashcache.h. Using the project's own header gives the fake the same structure layouts
    // as the code that calls it.
    argv.insert(argv.end(),
                {"-std=c++17", "-I" + vemo::test::SourceDir() + "/include", "-o", fresh, "/tmp/fakefcache.cpp"});
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    // Compiler errors go to stderr, so merging the streams puts them into `out`, which the
    // assertion below prints when the build fails.
    opt.merge_stderr = true;
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
    // Reached only after a successful compile, so a failed build leaves whatever library was at
    // the path before. A process that already has the old file open keeps using it, and only a
    // later open finds the new one.
    ASSERT_EQ(rename(fresh.c_str(), VEMO_FLASHCACHE_LIB_PATH), 0);
}

// The answers of the fake, as the control file's lines.
inline void Control(const std::string &lines) { vemo::test::WriteFile("/tmp/fcache.ctl", lines); }

// The calls the fake saw, oldest first.
inline std::vector<std::string> Calls()
{
    std::vector<std::string> lines;
    // Without a log file, as after ClearCalls, the text is empty and the result is an empty list
    // rather than an error.
    const std::string all = vemo::test::ReadFile("/tmp/fcache.calls").value_or("");
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t nl = all.find('\n', pos);
        // For "ConfigGet\nStatFree\n" the newlines are at 9 and 18, which gives the two names; pos
        // then becomes 19, the size of the text, and the loop ends without an extra empty entry.
        // If the last line has no newline, the count is oversized and substr stops at the end of
        // the text.
        lines.push_back(all.substr(pos, nl - pos));
        // This must come before pos is advanced: npos + 1 wraps to 0 and the loop would start
        // again from the first line.
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

// Clears the trace alone; the answers in the control file stay in force. The fake opens its log in
// append mode at each call, so the next call creates the file again. When there is no log,
// remove() fails and the result is ignored, so this can be called at any time.
inline void ClearCalls() { remove("/tmp/fcache.calls"); }

}  // namespace flashcache_fake

#endif
