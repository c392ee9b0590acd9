// Helpers shared by the account sources.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "private/vemo_rewrite.h"
#include "private/vemo_run.h"
#include "vemo_accounts.h"
#include "vlibc_file.h"
#include "vlibc_unicode.h"

namespace vemo::accounts {

// False means a read error only. A callback that stops the walk also gives true, so a caller that
// stops because of a failure must note it in a variable of its own.
bool ForEachLine(FILE *fp, const std::function<bool(std::string_view, size_t)> &fn)
{
    std::string line;
    size_t number = 0;
    // Cleared so that an errno logged after a failed read is not left over from an earlier call.
    errno = 0;
    while (vemo::ReadLine(fp, line)) {
        ++number;
        std::string_view text(line);
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (!fn(text, number)) return true;
    }
    return !ferror(fp);
}

// Returns -1 if the file cannot be opened or read, or if fn returns false. In the last case no
// error code is set here: that is left to fn. A null read_fail only turns off the log line.
int ForEachSourceLine(const char *path, const char *read_fail, const std::function<bool(std::string_view, size_t)> &fn,
                      SourcePos pos)
{
    UniqueFile fp(vemo::OpenTextFile(path));
    if (!fp) {
        VLIBCErrorStateSet(VLIBERR_OPEN, pos.file, pos.line);
        return -1;
    }
    bool failed = false;
    bool read_ok = ForEachLine(fp.get(), [&](std::string_view line, size_t number) {
        // Comment lines are skipped but still counted, so the number given to fn is the line's
        // place in the file. Empty lines do reach fn.
        if (!line.empty() && line[0] == '#') return true;
        if (fn(line, number)) return true;
        failed = true;
        return false;
    });
    if (!read_ok) {
        if (read_fail) syslog(LOG_ERR, "%s:%d %s. errno=%d/%m", pos.file, pos.line, read_fail, errno);
        VLIBCErrorStateSet(VLIBERR_READ, pos.file, pos.line);
        return -1;
    }
    return failed ? -1 : 0;
}

void SkipLine(const char *path, size_t number, const char *why)
{
    // Prints the error state as it is now, so call this before anything else can change it.
    VEMO_LOG("%s line %zu skipped: %s (vemoerr=0x%04X)", path, number, why, VLIBCErrorStateCode());
}

// cap counts the closing NUL, so the longest result is cap - 1 bytes. out is left as it was on
// failure.
bool UpperName(std::string_view text, size_t cap, std::string &out)
{
    // A NUL byte would end the name early: the line would stand for
    // another name.
    if (text.find('\0') != std::string_view::npos) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return false;
    }
    // Names are short: both texts on the stack unless they are not.
    constexpr size_t kLocal = 512;
    char inLocal[kLocal], outLocal[kLocal];
    std::string inHeap, outHeap;
    const char *in = inLocal;
    // The converter gets a NUL-terminated copy, since a view need not end in one. Up to 511 bytes
    // fit on the stack with the NUL; 512 go to the heap.
    if (text.size() < kLocal) {
        memcpy(inLocal, text.data(), text.size());
        inLocal[text.size()] = '\0';
    } else {
        inHeap.assign(text);
        in = inHeap.c_str();
    }
    char *buf = outLocal;
    if (cap > kLocal) {
        outHeap.assign(cap, '\0');
        buf = outHeap.data();
    }
    int len = VLIBCUnicodeUTF8StrUpper(in, buf, static_cast<int>(cap));
    // A length of cap or more leaves no room for the NUL, so the name is refused rather than cut
    // to another name.
    if (len < 0 || static_cast<size_t>(len) >= cap) {
        if (len >= 0) VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return false;
    }
    out.assign(buf, static_cast<size_t>(len));
    return true;
}

// The fields are views into text and must not outlive it. Empty fields are kept: "a::b" gives
// three, and an empty text gives one.
std::vector<std::string_view> SplitFields(std::string_view text, char sep)
{
    std::vector<std::string_view> fields;
    // The account files' lines have up to nine fields: one allocation.
    fields.reserve(9);
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The zeros in front make bytewise order the same as numeric order, so the last key in such order
// is the highest id. 1000 becomes "0000000000001000"; the NUL is part of the key's 17 bytes.
std::string IdKey(uint32_t id)
{
    // Sixteen decimal digits, zeros in front, and the NUL ("%016u").
    std::string key(17, '\0');
    for (int i = 15; i >= 0; --i, id /= 10) key[static_cast<size_t>(i)] = static_cast<char>('0' + id % 10);
    return key;
}

bool GetText(BdbHandle *db, std::string_view key, std::string &out)
{
    void *data = nullptr;
    size_t size = 0;
    if (VLIBCBdbGet(db, key.data(), key.size(), &data, &size) != 0) {
        VLIBCBdbDataFree(data);
        return false;
    }
    const char *text = static_cast<const char *>(data);
    // SetText stores the NUL with the value; strnlen drops it and stays within size if there is
    // none.
    out.assign(text, strnlen(text, size));
    VLIBCBdbDataFree(data);
    return true;
}

int SetText(BdbHandle *db, std::string_view key, std::string_view value)
{
    std::string v(value);
    return VLIBCBdbSet(db, key.data(), key.size(), v.c_str(), v.size() + 1);
}

int SetU32(BdbHandle *db, std::string_view key, uint32_t value)
{
    // Lowest byte first, so the record does not depend on the machine: 1000 (0x3E8) is stored as
    // E8 03 00 00. GetU32 must read the same order.
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return VLIBCBdbSet(db, key.data(), key.size(), b, sizeof b);
}

bool GetU32(BdbHandle *db, std::string_view key, uint32_t &value)
{
    void *data = nullptr;
    size_t size = 0;
    if (VLIBCBdbGet(db, key.data(), key.size(), &data, &size) != 0) {
        VLIBCBdbDataFree(data);
        return false;
    }
    bool ok = size == 4;
    if (ok) {
        const unsigned char *b = static_cast<const unsigned char *>(data);
        // The top byte is widened to unsigned before the shift; as an int, 0x80 or more would run
        // into the sign bit.
        value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    } else {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
    }
    VLIBCBdbDataFree(data);
    return ok;
}

bool LdapBound() { return VLIBCFileCheckKeyValue(kInfoConf, "ldapbinded", "yes", 0) == 1; }

void LogLdapBuildFailure() { vemo::RunCommand({kLogSet, "sys", "err", "0x1180050A"}); }

// A failed switch is only logged, so the caller goes on and must check the calls that needed root.
RootEuid::RootEuid(SourcePos pos) : pos_(pos), saved_(geteuid())
{
    if (saved_ == 0) return;
    if (seteuid(0) != 0) VEMO_LOG_RAW(LOG_ERR, "%s:%d Fail to seteuid(0).", pos_.file, pos_.line);
    else switched_ = true;
}

RootEuid::~RootEuid()
{
    // Goes back only if the constructor switched, so a process that was already root is left
    // alone.
    if (switched_ && seteuid(saved_) != 0)
        VEMO_LOG_RAW(LOG_ERR, "%s:%d Fail to seteuid(%u).", pos_.file, pos_.line, saved_);
}

// Looks for "#$word$N$" from the first '#' of each line. True with index -1 means that no such
// marker was found; false means the file could not be opened.
bool ReadIdIndex(const char *path, const char *word, long long &index)
{
    vemo::UniqueFile fp(vemo::OpenTextFile(path));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    std::string marker = std::string("#$") + word + "$";
    index = -1;
    ForEachLine(fp.get(), [&](std::string_view line, size_t) {
        size_t hash = line.find('#');
        if (hash == std::string_view::npos) return true;
        std::string_view rest = line.substr(hash);
        if (rest.substr(0, marker.size()) != marker) return true;
        rest.remove_prefix(marker.size());
        uint64_t value = 0;
        size_t used = 0;
        if (!vemo::ParseLeadingDecimal(rest, UINT32_MAX, value, &used)) return true;
        index = static_cast<long long>(value);
        // A number closed by '$' ends the search. For the word "id", "#$id$1030$" stops at 1030,
        // while "#$id$1030" is kept but a later marker may replace it.
        return !(used < rest.size() && rest[used] == '$');
    });
    return true;
}

bool HighestIdKey(BdbHandle *db, uint32_t &id)
{
    if (VLIBCBdbCursorSetType(db, BDB_CURSOR_LAST) != 0) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return false;
    }
    void *key = nullptr, *data = nullptr;
    size_t cbKey = 0, cbData = 0;
    bool ok = VLIBCBdbCursorGet(db, 1, &key, &cbKey, &data, &cbData) == 0;
    if (!ok) VEMO_SET_ERR(VLIBERR_DB_GET);
    uint64_t value = 0;
    if (ok) {
        // The length may count a stored NUL, which ParseDecimal must not see.
        std::string_view text(static_cast<const char *>(key), strnlen(static_cast<const char *>(key), cbKey));
        ok = vemo::ParseDecimal(text, UINT32_MAX, value);
        if (!ok) VEMO_SET_ERR(VLIBERR_BAD_DATA);
    }
    VLIBCBdbDataFree(key);
    VLIBCBdbDataFree(data);
    // The handle is shared with later users, so the cursor is set back to stepping forward, also
    // after a failure.
    VLIBCBdbCursorSetType(db, BDB_CURSOR_NEXT);
    id = static_cast<uint32_t>(value);
    return ok;
}

// The file's marker wins if it lies within low to high; otherwise the highest id key is used, so
// the id records must be stored before this call. An empty database without a usable marker is a
// failure.
int NextIdBuild(BdbHandle *id, const char *path, const char *word, long long low, long long high, const char *key,
                SourcePos pos)
{
    long long index = -1;
    if (!ReadIdIndex(path, word, index)) return -1;
    uint32_t current = 0;
    if (index >= low && index <= high) current = static_cast<uint32_t>(index);
    else if (!HighestIdKey(id, current)) return -1;
    // This key goes in without its NUL, unlike the name keys, so a reader must pass the same
    // length.
    if (SetU32(id, std::string_view(key, strlen(key)), current) != 0) {
        VLIBCErrorStateSet(VLIBERR_DB_PUT, pos.file, pos.line);
        return -1;
    }
    return 0;
}

// Fills the name database with upper-case keys whose values keep the name as written, plus
// value_tail. One name that cannot be converted or stored fails the whole build.
int LdapNamesBuild(BdbHandle *name, const char *path, size_t cap, const char *value_tail, const char *errno_word,
                   const char *what, SourcePos pos)
{
    UniqueFile fp(vemo::OpenTextFile(path));
    if (!fp) {
        syslog(LOG_ERR, "%s:%d fopen(%s) failed. %s%m", pos.file, pos.line, path, errno_word);
        VLIBCErrorStateSet(VLIBERR_OPEN, pos.file, pos.line);
        return -1;
    }
    int stored = 0, ret = 0;
    bool read_ok = ForEachLine(fp.get(), [&](std::string_view line, size_t) {
        // Cut at the last colon, so a name may hold colons itself: "a:b:5" gives "a:b".
        size_t colon = line.rfind(':');
        if (colon == std::string_view::npos) return true;
        std::string_view entry = line.substr(0, colon);
        std::string upper;
        if (!UpperName(entry, cap, upper)) {
            syslog(LOG_ERR, "%s:%d VLIBCUnicodeUTF8StrUpper failed [%.*s]", pos.file, pos.line,
                   static_cast<int>(entry.size()), entry.data());
            ret = -1;
            return false;
        }
        // The key's length takes in the NUL: "Dev:7" is stored under "DEV" and a NUL, four bytes.
        if (SetText(name, std::string(upper.c_str(), upper.size() + 1), std::string(entry) + value_tail) != 0) {
            ret = -1;
            return false;
        }
        ++stored;
        return true;
    });
    if (!read_ok) {
        VLIBCErrorStateSet(VLIBERR_READ, pos.file, pos.line);
        return -1;
    }
    if (ret != 0) return -1;
    if (stored == 0) syslog(LOG_ERR, "%s:%d %s build nothing", pos.file, pos.line, what);
    // Done last, after all records are in, so a build that failed on the way never records its
    // source's status. An empty result is logged but still counts as built.
    return VLIBCBdbFileSyncTimeSet(name, path);
}

}  // namespace vemo::accounts
