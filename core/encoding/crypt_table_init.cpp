// VEMOCryptTableInit: build the scrambler's key and tables.
//
// The scrambler substitutes every byte through
//     inv[ rot(-c, pair[ rot(c, perm[b]) ]) ]
// where rot turns the 255 non-zero values and c depends on the byte's
// position. Because pair is an involution the whole substitution is its own
// inverse, and because 0 is left alone by every step a scrambled text never
// holds a NUL byte.
#include <stdint.h>
#include <string.h>

#include "vlibc_encoding.h"

#include "vemo_scrambler.h"
#include "vemo_scrambler_key.h"

namespace vemo {

ScramblerTables g_scrambler;

namespace {

// Rotates a non-zero value by k (0..254) among the 255 non-zero values.
inline unsigned Rot(unsigned v, unsigned k) { return (v - 1 + k) % 255 + 1; }

}  // namespace

unsigned char ScrambleByte(unsigned char b, size_t pos)
{
    if (b == 0) return 0;
    const unsigned n1 = pos & 0xff;         // counts the bytes
    const unsigned n2 = (pos >> 8) & 0xff;  // counts the wraps of the first
    const unsigned char *k = reinterpret_cast<const unsigned char *>(g_scrambler.key);
    const unsigned c =
        (k[n1 % kScramblerKeyLength] * 7u + n1 * 31u + n2 * 101u + k[(n2 + 5) % kScramblerKeyLength]) % 255u;
    unsigned v = Rot(g_scrambler.perm[b], c);
    v = Rot(g_scrambler.pair[v], 255 - c);
    return g_scrambler.inv[v];
}

}  // namespace vemo

extern "C" void VEMOCryptTableInit(void)
{
    using vemo::g_scrambler;
    unsigned char key[vemo::kScramblerKeyBytes];
    g_scrambler.ready = vemo::ScramblerKeyRead("text_key", key);
    if (!g_scrambler.ready) return;
    memcpy(g_scrambler.key, key, vemo::kScramblerKeyLength);
    g_scrambler.key[vemo::kScramblerKeyLength] = '\0';

    uint32_t seed = vemo::ScramblerSeed(key, vemo::kScramblerKeyLength);

    unsigned char v[255];
    vemo::ScramblerShuffle(v, 255, 1, &seed);
    g_scrambler.perm[0] = 0;
    g_scrambler.inv[0] = 0;
    for (int i = 1; i < 256; i++) {
        g_scrambler.perm[i] = v[i - 1];
        g_scrambler.inv[v[i - 1]] = static_cast<unsigned char>(i);
    }
    // 255 non-zero values: 127 pairs and one value that pairs with itself.
    vemo::ScramblerShuffle(v, 255, 1, &seed);
    g_scrambler.pair[0] = 0;
    for (int i = 0; i + 1 < 255; i += 2) {
        g_scrambler.pair[v[i]] = v[i + 1];
        g_scrambler.pair[v[i + 1]] = v[i];
    }
    g_scrambler.pair[v[254]] = v[254];
}
