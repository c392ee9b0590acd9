// Attribute stream files from clients (._ files, streams copied in): a
// stream that opens must have every value inside the file, take a write
// and an overwrite, and open again with one more attribute.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "fuzz_kit.h"
#include "vemo_eas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = "/tmp/fuzz/a@VemoEAStream";
    vemo::fuzz::WriteInput(path, std::string_view(reinterpret_cast<const char *>(data), size));
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) abort();
    EAS_HANDLE *h = VEMOEASOpen(fd, EAS_LOCK_WRITE);
    if (h) {
        off_t end = lseek(fd, 0, SEEK_END);
        std::vector<char> value;
        for (int i = 0; i < h->nAttrs; ++i) {
            const EAS_ENTRY &e = h->entries[i];
            if (static_cast<off_t>(e.offset) + e.length > end) abort();
            value.resize(e.length + 1);
            if (pread(fd, value.data(), e.length, e.offset) != static_cast<ssize_t>(e.length)) abort();
        }
        int before = h->nAttrs;
        int added = VEMOEASSearch(h, "fuzz.added") < 0;
        if (VEMOEASWrite(h, "fuzz.added", "value", 5, 0, EAS_WRITE_OVERWRITE) != 5) abort();
        if (h->nAttrs > 0 && VEMOEASWrite(h, h->entries[0].szName, "x", 1, 2, EAS_WRITE_OVERWRITE) != 1) abort();
        VEMOEASClose(h);
        h = VEMOEASOpen(fd, EAS_LOCK_READ);
        if (!h || h->nAttrs != before + added) abort();
        VEMOEASClose(h);
    }
    VEMOEASGetCount(fd);
    close(fd);
    return 0;
}
