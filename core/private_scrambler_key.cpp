// Reading the scramblers' keys from the box's settings.
#include "vemo_scrambler_key.h"

#include <string.h>

#include <map>
#include <string>

#include "private/vemo_log.h"
#include "vlibc_file.h"

namespace vemo {
namespace {

// Gives -1 for anything but a hexadecimal digit, the closing NUL included.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Decodes into a local buffer, so key is written only on success. A key read once is served from
// the cache for the life of the process, whatever the settings say later; a failure is not cached,
// so the next call reads the file again.
bool ScramblerKeyRead(const char *name, unsigned char key[kScramblerKeyBytes])
{
    static std::map<std::string, std::string> cache;
    auto hit = cache.find(name);
    if (hit != cache.end()) {
        memcpy(key, hit->second.data(), kScramblerKeyBytes);
        return true;
    }
    char text[2 * kScramblerKeyBytes + 2] = {};
    int got = VLIBCFileGetKeyValue(kScramblerConf, name, text, sizeof text, 0);
    if (got <= 0) {
        // Missing (0), longer than a key (0x0100), or the file unreadable.
        int code = got == 0                                            ? VLIBERR_NOT_FOUND
                   : VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL ? VLIBERR_BAD_DATA
                                                                       : VLIBERR_OPEN;
        VEMO_LOG("scrambler key [%s] cannot be read from [%s]", name, kScramblerConf);
        VEMO_SET_ERR(code);
        return false;
    }
    unsigned char bytes[kScramblerKeyBytes];
    bool ok = strlen(text) == 2 * kScramblerKeyBytes;
    for (size_t i = 0; ok && i < kScramblerKeyBytes; i++) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        ok = hi >= 0 && lo >= 0;
        // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    if (!ok) {
        VEMO_LOG("scrambler key [%s] in [%s] is not %zu hexadecimal digits", name, kScramblerConf,
                 2 * kScramblerKeyBytes);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return false;
    }
    cache[name] = std::string(reinterpret_cast<char *>(bytes), kScramblerKeyBytes);
    memcpy(key, bytes, kScramblerKeyBytes);
    return true;
}

// FNV-1a with 32-bit wraparound; the result is never 0, as ScramblerShuffle needs.
uint32_t ScramblerSeed(const unsigned char *key, size_t len)
{
    uint32_t state = 2166136261u;
    for (size_t i = 0; i < len; i++) state = (state ^ key[i]) * 16777619u;
    return state == 0 ? 0x9E3779B9u : state;  // xorshift would stay at 0
}

// A Fisher-Yates shuffle of the values from first upwards, taking count - 1 random numbers. The
// advanced state goes back to the caller, so shuffles that share a state give the same tables only
// when run in the same order.
void ScramblerShuffle(unsigned char *v, int count, int first, uint32_t *state)
{
    for (int i = 0; i < count; i++) v[i] = static_cast<unsigned char>(first + i);
    for (int i = count - 1; i > 0; i--) {
        // xorshift32: small, fixed, the same on every build.
        uint32_t x = *state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        *state = x;
        // With i = 3 and x = 10, j is 10 % 4 = 2; j may equal i, which leaves that item in place.
        int j = static_cast<int>(x % static_cast<uint32_t>(i + 1));
        unsigned char t = v[i];
        v[i] = v[j];
        v[j] = t;
    }
}

}  // namespace vemo
