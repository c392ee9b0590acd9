// The Berkeley DB wrapper's value scrambler and small shared helpers.
#include "vemo_bdb.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_scrambler_key.h"

namespace vemo {
namespace {

constexpr size_t kKeyLen = kScramblerKeyBytes;
// Positions whose key byte is kept ready (values are shorter as a rule).
constexpr size_t kReady = 4096;

struct Tables {
    unsigned char key[kKeyLen];
    unsigned char at[kReady];  // the position key of each of the first bytes
    // step[k][c]: byte c scrambled under position key k. Conjugating the
    // pairing (shifted by the position key) with the permutation keeps
    // each step its own inverse.
    unsigned char step[256][256];
};

unsigned char PositionKey(const unsigned char *key, size_t i)
{
    return static_cast<unsigned char>(key[i % kKeyLen] ^ (i * 0x3B) ^ (i >> 8));
}

// The tables of the key; false when the key cannot be had.
bool Build(Tables &t)
{
    if (!ScramblerKeyRead("bdb_value_key", t.key)) return false;
    uint32_t state = ScramblerSeed(t.key, kKeyLen);
    unsigned char perm[256], inverse[256], pair[256];
    ScramblerShuffle(perm, 256, 0, &state);
    for (int i = 0; i < 256; i++) inverse[perm[i]] = static_cast<unsigned char>(i);
    // The pairing: consecutive values of a second shuffle are each other's
    // partner, so no value is its own.
    unsigned char order[256];
    ScramblerShuffle(order, 256, 0, &state);
    for (int i = 0; i < 256; i += 2) {
        pair[order[i]] = order[i + 1];
        pair[order[i + 1]] = order[i];
    }
    for (int k = 0; k < 256; k++)
        for (int c = 0; c < 256; c++) t.step[k][c] = inverse[static_cast<unsigned char>(pair[perm[c] ^ k] ^ k)];
    for (size_t i = 0; i < kReady; i++) t.at[i] = PositionKey(t.key, i);
    return true;
}

// Built at the first use, once per process; tried again while the key is
// missing.
const Tables *Get()
{
    static Tables tables;
    static bool built = false;
    if (!built) built = Build(tables);
    return built ? &tables : nullptr;
}

}  // namespace

bool BdbScramble(const unsigned char *in, unsigned char *out, size_t n)
{
    const Tables *tables = Get();
    if (!tables) return false;
    const Tables &t = *tables;
    const size_t ready = n < kReady ? n : kReady;
    for (size_t i = 0; i < ready; i++) out[i] = t.step[t.at[i]][in[i]];
    for (size_t i = ready; i < n; i++) out[i] = t.step[PositionKey(t.key, i)][in[i]];
    return true;
}

int BdbErrnoCode(int err, int fallback, bool with_nospc, bool with_rofs)
{
    switch (err) {
    case EIO:
        return VLIBERR_IO;
    case EINTR:
        return VLIBERR_INTERRUPTED;
    case ENOSPC:
        return with_nospc ? VLIBERR_NO_SPACE : fallback;
    case EROFS:
        return with_rofs ? VLIBERR_READ_ONLY_FS : fallback;
    default:
        return fallback;
    }
}

void BdbStoreInt32(unsigned char out[4], int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t BdbLoadInt32(const unsigned char in[4])
{
    uint32_t u = 0;
    for (int i = 0; i < 4; i++) u |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

int BdbGetInt32(BdbHandle *db, const void *key, size_t key_size, int32_t *value)
{
    void *data = nullptr;
    size_t size = 0;
    if (VLIBCBdbGet(db, key, key_size, &data, &size) != 0) {
        free(data);
        return -1;
    }
    if (size != 4) {
        free(data);
        VEMO_LOG("bookkeeping record of %zu bytes refused", size);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    *value = BdbLoadInt32(static_cast<unsigned char *>(data));
    free(data);
    return 0;
}

int BdbSetInt32(BdbHandle *db, const void *key, size_t key_size, int32_t value)
{
    unsigned char buf[4];
    BdbStoreInt32(buf, value);
    return VLIBCBdbSet(db, key, key_size, buf, sizeof buf);
}

}  // namespace vemo
