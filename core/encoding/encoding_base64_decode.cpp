// VEMOEncodingBase64Decode: base64 text to bytes.
#include <string.h>

#include "vlibc_encoding.h"

#include "vemo_base64.h"

namespace {

// Marks a byte outside the alphabet; real values stop at 63, so it cannot be mistaken for one.
constexpr unsigned char kInvalid = 0xff;

struct DecodeTable {
    unsigned char v[256];
    DecodeTable()
    {
        memset(v, kInvalid, sizeof v);
        for (int i = 0; i < 64; i++) v[static_cast<unsigned char>(vemo::kBase64Alphabet[i])] = i;
    }
};

}  // namespace

// Returns 1 only when the whole input was decoded. Once the arguments pass, *pcbOut is set to the
// bytes written even if the result is 0. An empty input succeeds with no bytes.
extern "C" int VEMOEncodingBase64Decode(const char *szIn, size_t cbIn, void *pOut, size_t *pcbOut)
{
    if (!szIn || !pOut || !pcbOut) return 0;
    static const DecodeTable table;
    const unsigned char *in = reinterpret_cast<const unsigned char *>(szIn);
    unsigned char *out = static_cast<unsigned char *>(pOut);
    const size_t cap = *pcbOut;
    size_t pos = 0, o = 0;
    bool complete = false;

    auto put = [&](unsigned b) {
        if (o >= cap) return false;  // output full
        out[o++] = static_cast<unsigned char>(b);
        return true;
    };
    // Four characters at a time while at least two are left; a short last
    // group still yields its bytes but leaves the input incomplete.
    while (cbIn - pos >= 2) {
        const size_t left = cbIn - pos;
        const unsigned v0 = table.v[in[pos]], v1 = table.v[in[pos + 1]];
        if (v0 == kInvalid || v1 == kInvalid) break;
        // For "TWE=" the values are 19, 22 and 4: 76 + 1 gives 77 ('M') here, then 96 + 1 gives 97
        // ('a') below.
        if (!put((v0 << 2) | (v1 >> 4))) break;
        if (left < 3) break;
        const unsigned char c2 = in[pos + 2];
        if (c2 == '=') {
            // Padding counts only in the final group, hence left must be exactly 4; pos does not
            // move past that group, so complete is set here.
            if (left == 4 && in[pos + 3] == '=') complete = true;
            break;
        }
        const unsigned v2 = table.v[c2];
        if (v2 == kInvalid || !put(((v1 & 0x0f) << 4) | (v2 >> 2))) break;
        if (left < 4) break;
        const unsigned char c3 = in[pos + 3];
        if (c3 == '=') {
            if (left == 4) complete = true;
            break;
        }
        const unsigned v3 = table.v[c3];
        if (v3 == kInvalid || !put(((v2 & 0x03) << 6) | v3)) break;
        pos += 4;
    }
    if (pos == cbIn) complete = true;
    *pcbOut = o;
    return complete ? 1 : 0;
}
