// UpdateLogConvert: converts the old binary ring logs under /var/log into
// the text logs under /var/log/vemolog, one line per record.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/log_convert.h"
#include "vemo_eventlog.h"

namespace {

constexpr char kNewDir[] = "/var/log/vemolog";
// Offsets are 64-bit: the box is 32-bit and a log can pass 2 GiB.
constexpr off_t kRecordArea = 16;

uint16_t U16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// How one stretch of records ended.
enum class Stop { kLimit, kEndOfData, kDamage, kWriteFailed };

struct Converter {
    FILE *in;
    FILE *out;
    std::vector<unsigned char> body;

    // Reads and converts records from the current offset while their offset
    // is below `limit` (or, with limit < 0, up to the end of the data).
    Stop Run(off_t limit)
    {
        for (;;) {
            off_t off = ftello(in);
            if (off < 0) return Stop::kDamage;
            if (limit >= 0 && off >= limit) return Stop::kLimit;
            unsigned char head[2];
            if (fread(head, 1, 2, in) != 2) return limit >= 0 ? Stop::kDamage : Stop::kEndOfData;
            uint16_t L = U16(head);
            if (L == 0) return limit >= 0 ? Stop::kDamage : Stop::kEndOfData;
            if (L == 1) return Stop::kDamage;
            body.resize(L - 2u + 1u);
            if (L > 2 && fread(body.data(), 1, L - 2u, in) != L - 2u) return Stop::kDamage;
            if (vemo::migrate::LogConvertRecord(out, body.data(), L - 2u) < 0) return Stop::kWriteFailed;
        }
    }
};

// Converts one old file. The old file is removed only when the new one
// holds every record it had: one cut short by a power cut (its end past the
// end of the file) or damaged on the way gives the records up to the first
// that cannot be read, and the old file is kept beside them.
bool ConvertFile(const std::string &oldPath, const std::string &newPath)
{
    FILE *out = fopen(newPath.c_str(), "w+e");
    if (!out) {
        VEMO_LOG("output log file open failed [%d]", errno);
        return false;
    }
    FILE *in = fopen(oldPath.c_str(), "re");
    if (!in) {
        VEMO_LOG("input log file open failed [%d]", errno);
        fclose(out);
        return false;
    }
    bool written = true, whole = false;
    struct stat st;
    unsigned char hdr[16];
    if (fstat(fileno(in), &st) != 0) {
        VEMO_LOG("%s: stat failed: %m", oldPath.c_str());
    } else if (st.st_size < kRecordArea) {
        whole = true;  // no room for a record
    } else if (fread(hdr, 1, sizeof hdr, in) != sizeof hdr) {
        VEMO_LOG("%s: read failed: %m", oldPath.c_str());
    } else {
        const off_t size = st.st_size;
        const off_t begin = static_cast<int32_t>(U32(hdr + 8)), end = static_cast<int32_t>(U32(hdr + 12));
        // An end past the end of the file is a file cut short: its records
        // are read up to where it stops.
        if (begin >= kRecordArea && begin <= size && end >= kRecordArea && fseeko(in, begin, SEEK_SET) == 0) {
            Converter c{in, out, {}};
            Stop stop;
            if (begin <= end) {
                stop = c.Run(end);
            } else {
                stop = c.Run(-1);
                if (stop == Stop::kEndOfData && end != kRecordArea) {
                    stop = fseeko(in, kRecordArea, SEEK_SET) == 0 ? c.Run(end) : Stop::kDamage;
                }
            }
            if (stop == Stop::kWriteFailed) written = false;
            if (stop == Stop::kDamage) VEMO_LOG("%s: damaged record, converted up to it", oldPath.c_str());
            whole = stop == Stop::kLimit || stop == Stop::kEndOfData;
        } else {
            VEMO_LOG("%s: damaged header, no records", oldPath.c_str());
        }
    }
    fclose(in);
    if (fflush(out) != 0 || ferror(out) || fsync(fileno(out)) != 0) written = false;
    if (fclose(out) != 0) written = false;
    if (!written) {
        VEMO_LOG("write [%s] failed, [%s] kept", newPath.c_str(), oldPath.c_str());
        return false;
    }
    if (!whole) {
        VEMO_LOG("[%s] kept: not every record could be read", oldPath.c_str());
        return false;
    }
    unlink(oldPath.c_str());
    return true;
}

}  // namespace

namespace vemo::migrate {

int LogConvertRecord(FILE *out, const unsigned char *body, size_t cbBody)
{
    if (cbBody < 22) return 0;
    const unsigned level = U16(body);
    // The old record's time: unsigned 32-bit seconds (to 2106).
    const int64_t t = U32(body + 2);
    const uint32_t eventId = U32(body + 10);
    const size_t lens[6] = {U16(body + 6),  U16(body + 8),  U16(body + 14),
                            U16(body + 16), U16(body + 18), U16(body + 20)};
    size_t total = 22;
    for (size_t n : lens) total += n;
    if (total > cbBody) return 0;
    std::string texts[6];
    size_t at = 22;
    for (int i = 0; i < 6; i++) {
        texts[i].assign(reinterpret_cast<const char *>(body + at), lens[i]);
        at += lens[i];
    }
    char *szEvent =
        log_event_text_get(eventId, "enu", texts[2].c_str(), texts[3].c_str(), texts[4].c_str(), texts[5].c_str());
    if (!szEvent) return 0;
    int ret = 0;
    if (*szEvent) {
        const char *szLevel = level == 3 ? "err" : level == 2 ? "warning" : "info";
        if (fprintf(out, "%s\t%s\t%s:\t%s\n", szLevel, log_time_str_get(t), texts[1].c_str(), szEvent) < 0) ret = -1;
    }
    free(szEvent);
    return ret;
}

}  // namespace vemo::migrate

extern "C" int UpdateLogConvert(void)
try {
    if (mkdir(kNewDir, 0700) != 0 && errno != EEXIST) return -1;
    for (const char *szName : {"vemosys", "vemoconn", "vemobackup", "vemocopy", "vemonetbkp", "vemosur"}) {
        const std::string oldPath = std::string("/var/log/") + szName + ".log";
        const std::string newPath = std::string(kNewDir) + "/" + szName + ".log";
        struct stat st;
        if (lstat(oldPath.c_str(), &st) != 0) continue;
        VEMO_LOG("Log Convert %s to %s", oldPath.c_str(), newPath.c_str());
        ConvertFile(oldPath, newPath);
    }
    return 0;
}
VEMO_GUARD_END(-1)
