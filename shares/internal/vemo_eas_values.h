// The values of an open attribute stream, one entry at a time.
#ifndef VEMO_EAS_VALUES_H
#define VEMO_EAS_VALUES_H

#include <new>
#include <vector>

#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_eas.h"
#include "vlibc_error.h"

namespace vemo::eas {

// Reads the value of every entry of `h` from `fd` and hands it to
// write(entry, data), which answers whether it took it. An entry whose value
// cannot be held (0x0100) or read (the read error), or that write refuses,
// counts as failed; the number of failed entries is returned.
template <class Write>
int ForEachValue(int fd, const EAS_HANDLE *h, Write write)
{
    int failed = 0;
    std::vector<unsigned char> value(1024);
    for (int i = 0; i < h->nAttrs; ++i) {
        const EAS_ENTRY &e = h->entries[i];
        if (value.size() < e.length) {
            try {
                value.resize(e.length);
            } catch (const std::bad_alloc &) {
                VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
                ++failed;
                continue;
            }
        }
        if (e.length && vemo::PreadFull(fd, value.data(), e.length, e.offset) != static_cast<ssize_t>(e.length)) {
            VEMO_SET_ERR(VLIBERR_READ);
            ++failed;
            continue;
        }
        if (!write(e, value.data())) ++failed;
    }
    return failed;
}

}  // namespace vemo::eas

#endif
