// VEMOMTDGetPartitionInfo: the records of a RedBoot FIS directory.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_io.h"
#include "updater/boot/mtd/vemo_mtd.h"

namespace {

// Reads one whole record; false on an error or a short read.
bool ReadRecord(int fd, unsigned char *rec)
{
    ssize_t n = vemo::ReadFull(fd, rec, VEMO_MTD_FIS_RECORD_SIZE);
    if (n == static_cast<ssize_t>(VEMO_MTD_FIS_RECORD_SIZE)) return true;
    // A short read is no system error, so errno is cleared and the caller's log shows 0 instead of
    // a stale code.
    if (n >= 0) errno = 0;
    return false;
}

}  // namespace

// Reads record by record up to the end mark; input that ends before a mark is a read failure.
// *pcbTotal is written only on success, so it is unchanged after -1.
extern "C" int VEMOMTDGetPartitionInfo(const char *szDevice, void *pBuf, size_t cbBuf, size_t *pcbTotal)
{
    // Counting takes neither buffer nor size; copying takes both.
    if (!pcbTotal || !szDevice || (pBuf && cbBuf == 0) || (!pBuf && cbBuf != 0)) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("fail to open mtd device, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    unsigned char *out = static_cast<unsigned char *>(pBuf);
    size_t counted = 0;
    int count = 0;
    for (;;) {
        unsigned char rec[VEMO_MTD_FIS_RECORD_SIZE] = {};
        if (!ReadRecord(fd.get(), rec)) {
            VEMO_LOGF("failed to read from %s(errno = %d)", szDevice, errno);
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        // The end mark is neither counted nor copied: a directory that starts with it gives 0
        // records and a total of 0.
        if (rec[0] == 0xFF) break;
        counted += VEMO_MTD_FIS_RECORD_SIZE;
        count++;
        if (!out) continue;
        // counted already includes this record, so an exact fit passes: with cbBuf 512 the second
        // record is copied, and a third (768) fails with the first two already in the buffer.
        if (counted > cbBuf) {
            VEMO_LOGF("not enough memory");
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        // Steps back to where this record starts: for the third, 768 - 256 = 512.
        memcpy(out + counted - VEMO_MTD_FIS_RECORD_SIZE, rec, sizeof rec);
    }
    *pcbTotal = counted;
    return count;
}
