// The keys of the database value scrambler and the text scrambler are
// settings of the box, in /etc.defaults/vemo_scrambler.conf, not constants of
// the program.
#ifndef VEMO_PRIVATE_SCRAMBLER_KEY_H
#define VEMO_PRIVATE_SCRAMBLER_KEY_H

#include <stddef.h>
#include <stdint.h>

namespace vemo {

constexpr char kScramblerConf[] = "/etc.defaults/vemo_scrambler.conf";
constexpr size_t kScramblerKeyBytes = 12;

// Reads the key `name` (24 hexadecimal digits) into `key`. A key read once
// is kept for the rest of the process. False when it cannot be had, with a
// log line and the error state: 0x0900 the file cannot be read, 0x2000 the
// key is missing, 0x4000 it is not 24 hexadecimal digits.
bool ScramblerKeyRead(const char *name, unsigned char key[kScramblerKeyBytes]);

// The start of a key's table shuffles: FNV-1a of its bytes, never 0.
uint32_t ScramblerSeed(const unsigned char *key, size_t len);

// Fills v[0..count-1] with first, first + 1, ... and shuffles them
// (Fisher-Yates driven by xorshift32 from *state): the same on every build.
void ScramblerShuffle(unsigned char *v, int count, int first, uint32_t *state);

}  // namespace vemo

#endif
