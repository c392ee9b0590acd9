// The source records of a database built from a file.
#include <stdint.h>
#include <string.h>

#include "private/vemo_bdb_source.h"
#include "private/vemo_errkeep.h"
#include "vlibc_error.h"

namespace vemo {

namespace {

constexpr unsigned char kMagic[4] = {'V', 'S', 'S', '1'};
constexpr size_t kRecordSize = 44;

void PutLe(unsigned char *out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

void RecordOf(const struct stat &st, unsigned char out[kRecordSize])
{
    memcpy(out, kMagic, sizeof kMagic);
    PutLe(out + 4, static_cast<uint64_t>(st.st_ino), 8);
    PutLe(out + 12, static_cast<uint64_t>(st.st_size), 8);
    PutLe(out + 20, static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec)), 8);
    PutLe(out + 28, static_cast<uint64_t>(st.st_mtim.tv_nsec), 4);
    PutLe(out + 32, static_cast<uint64_t>(static_cast<int64_t>(st.st_ctim.tv_sec)), 8);
    PutLe(out + 40, static_cast<uint64_t>(st.st_ctim.tv_nsec), 4);
}

}  // namespace

int BdbSourceStampSet(BdbHandle *db, const struct stat &source)
{
    if (VLIBCBdbConfSyncTimeSet(db, static_cast<int>(source.st_mtime)) != 0) return -1;
    unsigned char record[kRecordSize];
    RecordOf(source, record);
    return VLIBCBdbSet(db, kBdbSourceKey, sizeof kBdbSourceKey - 1, record, sizeof record);
}

int BdbSourceChanged(BdbHandle *db, const struct stat &source)
{
    const int need = VLIBCBdbIsNeedToRebuild(db, static_cast<int>(source.st_mtime));
    if (need != 0) return need;
    unsigned char want[kRecordSize];
    RecordOf(source, want);
    void *data = nullptr;
    size_t size = 0;
    bool read;
    {
        // An absent record is an answer, not an error of the caller's.
        ErrorStateKeeper keep;
        read = VLIBCBdbGet(db, kBdbSourceKey, sizeof kBdbSourceKey - 1, &data, &size) == 0;
    }
    // No record (or one of another form) is no proof: built again.
    const bool same = read && size == kRecordSize && memcmp(data, want, kRecordSize) == 0;
    VLIBCBdbDataFree(data);
    return same ? 0 : 1;
}

}  // namespace vemo
