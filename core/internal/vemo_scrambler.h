// The state of the text scrambler, built by VEMOCryptTableInit.
#ifndef VEMO_PRIVATE_SCRAMBLER_H
#define VEMO_PRIVATE_SCRAMBLER_H

#include <stddef.h>

#include "vemo_scrambler_key.h"

namespace vemo {

constexpr size_t kScramblerKeyLength = kScramblerKeyBytes;

struct ScramblerTables {
    unsigned char perm[256];  // a permutation; 0 stays 0
    unsigned char inv[256];   // its inverse
    unsigned char pair[256];  // pairs the values with each other; pair[pair[x]] == x, 0 stays 0
    char key[kScramblerKeyLength + 1];
    bool ready;  // false when the key could not be had: nothing is scrambled
};

extern ScramblerTables g_scrambler;

// Scrambles one byte at position `pos` with the built tables; applying it
// twice at the same position gives the byte back. 0 maps to 0 and only 0.
unsigned char ScrambleByte(unsigned char b, size_t pos);

}  // namespace vemo

#endif
