// Attribute stream files for tests, written and read here from the layout
// of the format alone (never through the product's code): a builder of
// streams and an independent reader that checks every field it reads.
#ifndef SHARES_TEST_EAS_FIXTURE_H
#define SHARES_TEST_EAS_FIXTURE_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace eas_test {

// Build and Parse mirror each other over one big-endian layout: a header, two descriptors,
// FinderInfo, and then optionally an ATTR header, an entry table and packed values, with the fork
// last. Build computes the offsets and Parse checks them independently, returning the first rule
// that is broken as text. The Be and Put helpers do no bounds checks, so callers must make sure
// the bytes exist. Each byte is read as unsigned, because a sign-extended 0x80 would spill into
// the higher bits.
inline uint32_t Be32(const std::string &b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
}
inline uint16_t Be16(const std::string &b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]));
}
inline void Put32(std::string &b, size_t at, uint32_t v)
{
    // The highest byte goes first: 0x00051607 is stored as 00 05 16 07. The string must already be
    // long enough.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
inline void Put16(std::string &b, size_t at, uint16_t v)
{
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}

struct Attr {
    std::string name;
    std::string value;
    // Counted from the start of the stream file, not from the data area.
    uint32_t offset = 0;
    uint16_t flags = 0;
};

struct Stream {
    std::string filler;
    std::string finderInfo;  // 32 bytes
    // 32 in a plain file; with an attribute block it also spans the ATTR header, the table and the
    // values.
    uint32_t finderInfoLength = 0;
    uint32_t forkOffset = 0;
    std::string fork;
    bool attrBlock = false;
    // Filled only when there is an attribute block; Parse leaves them untouched for a plain file.
    uint32_t totalSize = 0, dataStart = 0, dataLength = 0;
    std::vector<Attr> attrs;
};

// Reads a whole stream file; "" when it keeps to the layout, else why not.
inline std::string Parse(const std::string &b, Stream *s)
{
    // A 26-byte header and two 12-byte descriptors end at 50, and 32 bytes of FinderInfo end at
    // 82.
    if (b.size() < 82) return "shorter than 82 bytes";
    if (Be32(b, 0) != 0x00051607) return "magic";
    if (Be32(b, 4) != 0x00020000) return "version";
    if (Be16(b, 24) != 2) return "descriptor count";
    // Streams written by the product put FinderInfo first.
    if (Be32(b, 26) != 9 || Be32(b, 38) != 2) return "descriptor order";
    if (Be32(b, 30) != 50) return "FinderInfo offset";
    s->filler = b.substr(8, 16);
    s->finderInfo = b.substr(50, 32);
    s->finderInfoLength = Be32(b, 34);
    s->forkOffset = Be32(b, 42);
    uint32_t forkLength = Be32(b, 46);
    // Adding in 64 bits keeps two large 32-bit fields from wrapping to a small sum that would
    // pass.
    if (static_cast<uint64_t>(s->forkOffset) + forkLength > b.size()) return "fork outside the file";
    s->fork = b.substr(s->forkOffset, forkLength);
    s->attrs.clear();
    s->attrBlock = s->finderInfoLength != 32;
    if (!s->attrBlock) return "";
    if (b.size() < 120) return "shorter than the ATTR header";
    if (b.substr(84, 4) != "ATTR") return "ATTR magic";
    s->totalSize = Be32(b, 92);
    s->dataStart = Be32(b, 96);
    s->dataLength = Be32(b, 100);
    if (s->totalSize != s->dataStart + s->dataLength) return "total size";
    // FinderInfo starts at 50 and its declared length reaches to the end of the values, where the
    // fork begins.
    if (50 + s->finderInfoLength != s->totalSize) return "FinderInfo length";
    if (s->forkOffset != s->totalSize) return "fork offset";
    size_t at = 120;
    uint32_t next = s->dataStart;
    for (uint16_t n = Be16(b, 118), i = 0; i < n; ++i) {
        if (at + 11 > b.size()) return "entry table";
        Attr a;
        a.offset = Be32(b, at);
        uint32_t length = Be32(b, at + 4);
        a.flags = Be16(b, at + 8);
        unsigned nameLen = static_cast<unsigned char>(b[at + 10]);
        // The stored length includes the closing NUL, so 0 is invalid and the last byte must be
        // NUL.
        if (nameLen == 0 || at + 11 + nameLen > b.size() || b[at + 11 + nameLen - 1] != '\0') return "entry name";
        a.name = b.substr(at + 11, nameLen - 1);
        // Rounds the 11 fixed bytes plus the name up to a multiple of 4: "red" has length 4 with
        // its NUL, 15 bytes in all, and takes 16.
        size_t entryLength = (nameLen + 14) & ~size_t{3};
        for (size_t p = at + 11 + nameLen; p < at + entryLength; ++p)
            if (b[p] != '\0') return "entry padding";
        // Values must follow one another without gaps or overlap, so each offset is the end of the
        // value before.
        if (a.offset != next) return "values not packed in entry order";
        if (static_cast<uint64_t>(a.offset) + length > b.size()) return "value outside the file";
        a.value = b.substr(a.offset, length);
        next += length;
        at += entryLength;
        s->attrs.push_back(a);
    }
    if (at != s->dataStart) return "data start";
    if (next != s->dataStart + s->dataLength) return "data length";
    return "";
}

// A stream with these attributes and this fork; without `attrBlock` a
// plain AppleDouble file (FinderInfo length 32) with the fork at 82.
inline std::string Build(const std::vector<std::pair<std::string, std::string>> &attrs, const std::string &fork,
                         bool attrBlock = true, const std::string &finderInfo = std::string(32, '\0'))
{
    std::string b(attrBlock ? 120 : 82, '\0');
    Put32(b, 0, 0x00051607);
    Put32(b, 4, 0x00020000);
    b.replace(8, 16, "Mac OS X        ");
    Put16(b, 24, 2);
    Put32(b, 26, 9);
    Put32(b, 30, 50);
    Put32(b, 38, 2);
    // The FinderInfo passed in must be 32 bytes long, or everything behind it would shift.
    b.replace(50, 32, finderInfo);
    // In the plain form the attributes passed in are ignored.
    if (!attrBlock) {
        Put32(b, 34, 32);
        Put32(b, 42, 82);
        Put32(b, 46, static_cast<uint32_t>(fork.size()));
        return b + fork;
    }
    std::string table, values;
    uint32_t tableLength = 0;
    // The table's size is needed first, because the entries hold offsets from the file start. One
    // attribute "a" with value "xyz" takes a 16-byte entry, so its data starts at 136 and the
    // total is 139.
    for (const auto &a : attrs) tableLength += (a.first.size() + 1 + 14) & ~size_t{3};
    uint32_t dataStart = 120 + tableLength;
    for (const auto &a : attrs) {
        std::string e(11, '\0');
        Put32(e, 0, dataStart + static_cast<uint32_t>(values.size()));
        Put32(e, 4, static_cast<uint32_t>(a.second.size()));
        // The length has one byte, so a name may have at most 254 characters before its NUL.
        e[10] = static_cast<char>(a.first.size() + 1);
        e += a.first;
        // The zero fill both ends the name and pads the entry.
        e.resize((a.first.size() + 1 + 14) & ~size_t{3}, '\0');
        table += e;
        values += a.second;
    }
    uint32_t total = dataStart + static_cast<uint32_t>(values.size());
    // In the example above this is 139 - 50 = 89.
    Put32(b, 34, total - 50);
    Put32(b, 42, total);
    Put32(b, 46, static_cast<uint32_t>(fork.size()));
    b.replace(84, 4, "ATTR");
    Put32(b, 92, total);
    Put32(b, 96, dataStart);
    Put32(b, 100, static_cast<uint32_t>(values.size()));
    Put16(b, 118, static_cast<uint16_t>(attrs.size()));
    return b + table + values + fork;
}

// Bytes of a recognisable pattern.
inline std::string Pattern(size_t n, unsigned seed = 7)
{
    std::string s(n, '\0');
    // With the default seed the bytes start 7, 138, 18. As 251 is prime, the pattern repeats only
    // after 251 bytes, so data shifted by a power of two does not match.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
    return s;
}

}  // namespace eas_test

#endif
