// VEMOZoneSet: sets the box's time zone everywhere it is kept.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/kernel_timezone.h"
#include "vemo_by_name_allowed.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_time.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

namespace {

// Switches the time zone under an exclusive lock in each place written here: /etc/localtime, the
// timezone key, /etc/TZ, the clock file and the kernel, in that order. SetZone checks the name and
// the zone file before it writes anything. Failures of the key, /etc/TZ and the kernel are logged
// and passed over, while a failure of /etc/localtime or the clock file ends with -1. Nothing
// already written is rolled back, and success is 1, not 0.
const char kLocaltime[] = "/etc/localtime";
const char kTZFile[] = "/etc/TZ";
const char kClockTmp[] = "/etc/sysconfig/clock.tmp";

// Components of [A-Za-z0-9_+-] joined by single '/': no "..", no leading
// or trailing '/', nothing that leaves the collection or breaks a line.
bool IsZoneName(std::string_view name)
{
    // The limit of 200 leaves 55 bytes for VEMO_ZONE_DIR in SetZone's 256-byte szPath, besides the
    // ending zero.
    if (name.empty() || name.size() > 200) return false;
    size_t start = 0;
    // The loop also runs when start equals the size, so that a trailing '/' shows up as an empty
    // part: "Asia/" has size 5, the second round starts at 5 and is refused. For "Asia/Tokyo"
    // start goes 0, 5, 11 and the loop ends, as 11 > 10.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty()) return false;
        for (char c : part) {
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '+' || c == '-';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

// Used for /etc/localtime and /etc/TZ: a missing file is created with 0644 whatever the umask, so
// that every user can read it.
vemo::RewriteOptions NewFileOptions()
{
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    options.create_apply_umask = false;
    return options;
}

// Writes the clock file through its temporary; false with 0x0B00. The new
// file is this process's, with the mode a new file gets from the umask.
bool WriteClock(const char *szZone, bool blDaylight)
{
    const std::string text =
        std::string("ZONE=Timezone/") + szZone + "\nUTC=" + (blDaylight ? "true" : "false") + "\nARC=false\n";
    vemo::RewriteOptions options;
    options.create_missing = true;
    // The umask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives the mode 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    options.mode = 0666 & ~mask;
    options.owner = geteuid();
    options.group = getegid();
    options.temp_path = kClockTmp;
    if (vemo::RewriteFileContent(VEMO_CLOCK_CONF, text, options) == 1) return true;
    VEMO_LOGF("write %s failed: %s", VEMO_CLOCK_CONF, strerror(errno));
    VEMO_SET_ERR(VLIBERR_WRITE);
    return false;
}

int SetZone(const char *szZone)
{
    if (!szZone) {
        VEMO_LOGF("szZone input null");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // From here on Kwajalein is handled as Fiji, so the copied data, the key and the clock file
    // all follow Fiji.
    if (strcmp(szZone, "Kwajalein") == 0) szZone = "Fiji";
    if (!IsZoneName(szZone)) {
        VEMO_LOGF("bad zone name");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szPath[256];
    snprintf(szPath, sizeof szPath, "%s%s", VEMO_ZONE_DIR, szZone);
    struct stat st;
    if (vemo::services::ZoneFileStat(szPath, &st) != 0 || !S_ISREG(st.st_mode)) {
        VEMO_LOGF("stat [%s] failed", szPath);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }

    // A copy replaced by rename: a link at /etc/localtime is replaced, not
    // written through into the collection.
    std::string zoneData;
    if (!vemo::ReadWholeFile(szPath, zoneData) ||
        vemo::RewriteFileContent(kLocaltime, zoneData, NewFileOptions()) != 1) {
        VEMO_LOGF("copy [%s] to [%s] failed", szPath, kLocaltime);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }

    if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "timezone", szZone, VLIBC_INFO_PAIR_FORMAT) != 1)
        VEMO_LOGF("set key value failed for timezone [%s]", szZone);

    // When the list has no short zone for the name, or one that is empty or holds a line break,
    // /etc/TZ keeps its old content and the work goes on.
    char szShort[80] = "";
    if (VLIBCFileGetKeyValue(VEMO_ZONE_LIST, szZone, szShort, sizeof szShort, 0) <= 0 || !szShort[0] ||
        strpbrk(szShort, "\r\n")) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to get the short zone [%s] from [%s]", __func__, __LINE__, szZone,
                     VEMO_ZONE_LIST);
    } else if (vemo::RewriteFileContent(kTZFile, std::string(szShort) + "\n", NewFileOptions()) != 1) {
        VEMO_LOGF("write [%s] failed", kTZFile);
    }

    // The daylight-saving mark is the new zone's.
    tzset();
    // daylight and timezone come from the tzset above, which must follow the replacing of
    // /etc/localtime, or they could still describe the old zone.
    if (!WriteClock(szZone, daylight == 1)) return -1;

    // timezone counts seconds west of UTC and is turned into minutes: a zone nine hours ahead of
    // UTC has -32400, which gives -540.
    if (vemo::platform::SetKernelTimezone(static_cast<int>(timezone / 60), 0) != 0)
        VEMO_LOGF("settimeofday failed: %s", strerror(errno));
    return 1;
}

}  // namespace

extern "C" int VEMOZoneSet(const char *szZone)
{
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE, 5) != 0) {
        VEMO_LOGF("lock file failed");
        return -1;
    }
    // SetZone runs inside Guarded so that an exception does not skip the unlock below.
    int ret = vemo::Guarded(-1, VEMO_HERE, [&] { return SetZone(szZone); });
    VLIBCFileUnlock(FILE_LOCK_VEMOINFO);
    return ret;
}
