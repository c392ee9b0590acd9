// The task store read in one pass: every section name in file order with
// the pairs of the first section of that name, as the section reader of
// the core library gives them for each name on its own. The listing made
// to name a new task is kept for the create that follows.
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

namespace vemo {
namespace {

// Longest header line (its newline included) that the section list takes.
constexpr size_t kHeaderMax = 1023;

// A pair line as the section reader takes it: false for a line without
// '=' or with an empty key.
bool ParsePair(std::string_view line, std::pair<std::string, std::string> &pair)
{
    const size_t equal = line.find('=');
    if (equal == std::string_view::npos) return false;
    const std::string_view key = TrimmedView(line.substr(0, equal));
    if (key.empty()) return false;
    pair.first.assign(key);
    pair.second.assign(TrimmedView(line.substr(equal + 1)));
    return true;
}

std::string_view NextLine(std::string_view text, size_t &pos)
{
    const size_t end = text.find('\n', pos);
    const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, stop - pos);
    pos = stop;
    return line;
}

// The store's text under a shared hold; "" when there is none. 0, or -1.
int StoreText(std::string &text)
{
    SchedStoreHold hold(false);
    if (!hold.held()) return -1;
    return SchedStoreLoad(text);
}

// Hands each section name in file order to `visit` with the pairs of the
// first section of that name; with `only`, just the first section of that
// name (its pairs are read, the others' are not).
int ParseStore(const std::string &text, const std::function<int(const std::string &name, const SzHash *pairs)> &visit,
               const std::string *only = nullptr)
{
    // The body of a section runs from its header to the next line that
    // opens with '['; only the first section of a name is ever read.
    struct Span {
        size_t begin, end;
    };
    std::vector<Span> bodies;
    std::unordered_map<std::string, size_t> firstOfName;
    std::vector<std::pair<std::string, size_t>> sections;  // name, body
    const size_t kNone = static_cast<size_t>(-1);
    size_t current = kNone;
    // Only lines that open with '[' matter here: they are found by their
    // '[' (rare in pair lines), not line by line.
    for (size_t at = 0; (at = text.find('[', at)) != std::string::npos; at++) {
        if (at > 0 && text[at - 1] != '\n') continue;
        const size_t begin = at;
        size_t pos = at;
        const std::string_view line = NextLine(text, pos);
        if (current != kNone) bodies[current].end = begin;
        current = kNone;
        if (!VLIBCFileIsSectionLine(line.data(), line.size())) continue;
        if (line.size() > kHeaderMax) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        const std::string header = TrimmedText(line);
        const size_t open = header.find('[');
        const size_t close = header.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close <= open) continue;
        std::string name = header.substr(open + 1, close - open - 1);
        auto [it, fresh] = firstOfName.emplace(name, bodies.size());
        if (fresh) {
            current = bodies.size();
            bodies.push_back({pos, text.size()});
        }
        sections.emplace_back(std::move(name), it->second);
    }
    if (current != kNone) bodies[current].end = text.size();
    firstOfName.clear();

    SzHash *hash = VLIBCSzHashAlloc(0);
    if (!hash) return -1;
    int ret = 0;
    std::pair<std::string, std::string> pair;
    for (const auto &[name, body] : sections) {
        if (only && name != *only) continue;
        hash = VLIBCSzHashClear(hash);
        bool filled = true;
        const std::string_view lines = std::string_view(text).substr(0, bodies[body].end);
        for (size_t pos = bodies[body].begin; filled && pos < lines.size();) {
            if (!ParsePair(NextLine(lines, pos), pair)) continue;
            if (VLIBCSzHashSetValue(&hash, pair.first.c_str(), pair.second.c_str()) < 0) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                VEMO_LOG_ERRSTATE("Get section [%s] from [%s] failed. ", name.c_str(), VEMO_SCHED_WORK_PATH);
                filled = false;
            }
        }
        if (visit(name, filled ? hash : nullptr) < 0) {
            ret = -1;
            break;
        }
        if (only) break;
    }
    VLIBCSzHashFree(hash);
    return ret;
}

// The entries of the last listing that asked to be kept, with the text
// they were read from: the next listing takes them when the store still
// holds that text byte for byte, and drops them either way.
struct KeptListing {
    std::mutex lock;
    std::string text;
    std::vector<SchedStoreEntry> entries;
    bool held = false;
};

KeptListing &Kept()
{
    static KeptListing *kept = new KeptListing;  // never freed: used until exit
    return *kept;
}

}  // namespace

int SchedStoreRead(const std::function<int(const std::string &name, const SzHash *pairs)> &visit)
{
    std::string text;
    if (StoreText(text) < 0) return -1;
    return ParseStore(text, visit);
}

bool SchedTaskFromSection(VEMO_SCHED_TASK *pTask, const SzHash *pairs)
{
    if (VEMOSchedTaskFromHash(pTask, pairs) < 0) {
        VEMO_LOG_ERRSTATE("Init task from hash failed. ");
        return false;
    }
    if (VEMOSchedTaskNextTriggerSet(pTask) < 0) {
        VEMO_LOG_ERRSTATE("Failed to obtain next trigger time. id:[%ld]. ", (long)pTask->id);
        return false;
    }
    return true;
}

int SchedStoreEntries(std::vector<SchedStoreEntry> &entries, bool keep)
{
    std::string text;
    if (StoreText(text) < 0) return -1;
    // Whatever was kept is taken out (and freed on return), then compared.
    std::string keptText;
    std::vector<SchedStoreEntry> keptEntries;
    bool held = false;
    {
        KeptListing &kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        keptText.swap(kept.text);
        keptEntries.swap(kept.entries);
        std::swap(held, kept.held);
    }
    if (held && keptText == text) {
        entries.insert(entries.end(), std::make_move_iterator(keptEntries.begin()),
                       std::make_move_iterator(keptEntries.end()));
        return 0;
    }
    const int ret = SchedEntriesOf(text, entries);
    if (ret == 0 && keep) {
        KeptListing &kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        kept.text = std::move(text);
        kept.entries = entries;
        kept.held = true;
    }
    return ret;
}

int SchedEntriesOf(const std::string &text, std::vector<SchedStoreEntry> &entries)
{
    // One record serves every section: what a section does not set is
    // what a zeroed record holds (the state and the type of unknown names).
    auto scratch = std::make_unique<VEMO_SCHED_TASK>();
    return ParseStore(text, [&](const std::string &name, const SzHash *pairs) -> int {
        SchedStoreEntry entry{name, false, {}};
        scratch->state = 0;
        scratch->type = 0;
        if (pairs && SchedTaskFromSection(scratch.get(), pairs)) {
            entry.read = true;
            entry.task = SchedCronOf(scratch.get());
        }
        entries.push_back(std::move(entry));
        return 0;
    });
}

bool SchedStoreParses(const std::string &text)
{
    return ParseStore(text, [](const std::string &, const SzHash *) { return 0; }) == 0;
}

int SchedStoreSection(const std::string &text, const std::string &name, SzHash **pairs)
{
    int count = 0;
    const int ret = ParseStore(
        text,
        [&](const std::string &, const SzHash *found) -> int {
            if (!found) return -1;
            for (int i = 0; i < found->nSlots; i++) {
                const SzHashSlot &slot = found->slots[i];
                if (!slot.key) continue;
                if (VLIBCSzHashSetValue(pairs, slot.key, slot.value) < 0) {
                    VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                    return -1;
                }
                count++;
            }
            return 0;
        },
        &name);
    return ret < 0 ? -1 : count;
}

SchedStoreEntry SchedStoreReadBack(const VEMO_SCHED_TASK *pTask)
{
    SchedStoreEntry entry{std::to_string(pTask->id), false, {}};
    SzHash *stored = VLIBCSzHashAlloc(0);
    SzHash *back = VLIBCSzHashAlloc(0);
    bool ok = stored && back && VEMOSchedTaskToHash(&stored, pTask) == 0;
    std::string line;
    std::pair<std::string, std::string> pair;
    for (int i = 0; ok && i < stored->nSlots; i++) {
        const SzHashSlot &slot = stored->slots[i];
        if (!slot.key) continue;
        ok = FormatPair(VEMO_SCHED_PAIR_FORMAT, slot.key, slot.value, line);
        if (ok && ParsePair(line, pair)) ok = VLIBCSzHashSetValue(&back, pair.first.c_str(), pair.second.c_str()) >= 0;
    }
    if (ok) {
        auto scratch = std::make_unique<VEMO_SCHED_TASK>();
        if (SchedTaskFromSection(scratch.get(), back)) {
            entry.read = true;
            entry.task = SchedCronOf(scratch.get());
        }
    }
    VLIBCSzHashFree(stored);
    VLIBCSzHashFree(back);
    return entry;
}

}  // namespace vemo
